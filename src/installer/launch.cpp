// Starting programs and the command interpreter. A started program runs in the host directory of
// the current DOS directory with the master environment; what it writes appears on the
// installer's screen at the cursor, in the colours already there, as DOS output would.
#include <string>
#include <vector>

#include "installer/dosio.h"
#include "installer/dosside.h"
#include "installer/interpreter.h"
#include "platform/backend.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/input.h"
#include "platform/process.h"

namespace {

constexpr int kOwnEnvironmentFrom = 30720;  // a master block this large is not handed to programs

// A program found for a run command.
struct Found {
  std::string path;      // its DOS path, or its host path when host is set
  bool host = false;     // found in a host directory of PATH
  bool batch = false;    // a batch file: it runs through the command interpreter
};

bool EndsWithBat(std::string_view name) {
  return name.size() >= 4 && SameText(name.substr(name.size() - 4), ".BAT");
}

bool DosFileExists(const std::string& path) {
  SearchRec rec;
  DosFindFirst(path, dosattr::kReadOnly | dosattr::kHidden | dosattr::kSystem, rec);
  return dos.dos_error == 0;
}

// The name with .COM, .EXE and .BAT, then as written, in a DOS directory (empty: the current one).
bool FindInDosDirectory(std::string dir, std::string_view name, Found& found) {
  if (!dir.empty() && dir.back() != '\\' && dir.back() != ':') dir.push_back('\\');
  for (std::string_view ext : {".COM", ".EXE", ".BAT"}) {
    const std::string path = dir + std::string(name) + std::string(ext);
    if (DosFileExists(path)) {
      found = {path, false, ext == ".BAT"};
      return true;
    }
  }
  const std::string path = dir + std::string(name);
  if (!DosFileExists(path)) return false;
  found = {path, false, EndsWithBat(name)};
  return true;
}

// The same in a host directory, the name as written and in small letters.
bool FindInHostDirectory(const std::string& dir, std::string_view name, Found& found) {
  std::string lower;
  for (char c : name) lower.push_back(static_cast<char>(LowerChar(static_cast<uint8_t>(c))));
  for (const std::string& n : {std::string(name), lower}) {
    const std::string host = cp437::ToUtf8Text(n);
    for (std::string_view ext : {".COM", ".EXE", ".com", ".exe", ""}) {
      const std::string path = FindHostProgram(host + std::string(ext), dir);
      if (!path.empty()) {
        found = {path, true, false};
        return true;
      }
    }
  }
  return false;
}

bool FindProgram(std::string_view name, Found& found) {
  if (FindInDosDirectory({}, name, found)) return true;
  if (name.find('\\') != std::string_view::npos || (name.size() >= 2 && name[1] == ':')) return false;
  std::string path;
  if (LookupEnv("PATH", path)) {
    for (const std::string& entry : PathEntries(cp437::ToUtf8Text(path))) {
      if (entry.front() != '/') {
        if (FindInDosDirectory(cp437::FromUtf8(entry), name, found)) return true;
        continue;
      }
      for (const std::string& dir : PathEntries(entry))  // host directories, ':' between them
        if (FindInHostDirectory(dir, name, found)) return true;
    }
  }
  // The programs of the project (pkunzip, the command interpreter) ship beside the installer.
  const std::string beside = FindProgramBeside(cp437::ToUtf8Text(name));
  if (beside.empty()) return false;
  found = {beside, true, false};
  return true;
}

// The device a redirection names (NUL, CON, PRN, LPT1, with any extension), or none.
enum class Device { none, nul, con, printer };
Device DeviceOf(std::string_view name) {
  const std::size_t cut = name.find_last_of("\\:");
  std::string base(cut == std::string_view::npos ? name : name.substr(cut + 1));
  base = DosUpper(base.substr(0, base.find('.')));
  if (base == "NUL") return Device::nul;
  if (base == "CON") return Device::con;
  if (base == "PRN" || base == "LPT1") return Device::printer;
  return Device::none;
}

// The arguments of a command tail as a DOS program's start-up code splits them: at blanks and
// tabs, double quotes holding blanks together.
std::vector<ProcessArg> SplitTail(std::string_view tail) {
  std::vector<ProcessArg> args;
  std::size_t i = 0;
  while (i < tail.size()) {
    while (i < tail.size() && (tail[i] == ' ' || tail[i] == '\t')) ++i;
    if (i >= tail.size()) break;
    std::string word;
    bool quoted = false;
    for (; i < tail.size() && (quoted || (tail[i] != ' ' && tail[i] != '\t')); ++i) {
      if (tail[i] == '"')
        quoted = !quoted;
      else
        word.push_back(tail[i]);
    }
    args.push_back({word});
  }
  return args;
}

// What a program writes, shown at the cursor: UTF-8 into code page 437 (a byte that starts no
// UTF-8 character as it is), a line end as CR LF, terminal control sequences left out.
struct OutputShown {
  std::string pending;  // bytes of a character or a control sequence not yet complete
};

void ShowOutput(OutputShown& o, std::string_view bytes) {
  o.pending.append(bytes);
  std::string_view s = o.pending;
  std::size_t i = 0;
  std::string cp;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == 0x1B) {  // ESC [ ... final byte, or ESC and one more byte
      std::size_t j = i + 1;
      if (j >= s.size()) break;
      if (s[j] == '[') {
        ++j;
        while (j < s.size() && (static_cast<unsigned char>(s[j]) < 0x40 || static_cast<unsigned char>(s[j]) > 0x7E)) ++j;
        if (j >= s.size()) break;
      }
      i = j + 1;
      continue;
    }
    if (c == '\n') {
      cp += "\r\n";
      ++i;
      continue;
    }
    if (c < 0x80) {
      cp.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    const int need = (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 0;
    if (i + static_cast<std::size_t>(need) >= s.size() && need > 0) break;
    std::size_t k = i;
    const char32_t code_point = cp437::DecodeUtf8(s, k);
    if (code_point == 0xFFFD && k == i + 1) {
      // No UTF-8 character starts here: a DOS-world program (the command interpreter with its
      // output on no terminal) wrote the code page 437 character itself.
      cp.push_back(static_cast<char>(c));
    } else {
      const int b = cp437::FromCodePoint(code_point);
      cp.push_back(b > 0 ? static_cast<char>(b) : '?');
    }
    i = k;
  }
  o.pending.erase(0, i);
  for (char ch : cp) DosPutChar(static_cast<uint8_t>(ch));
}

// While a program runs: a Ctrl-C typed is DOS's Ctrl-C check; with the break flag "1" it ends
// the program and the run, otherwise it is ignored.
bool KeepGoing() {
  PresentIfDue();
  if (!KeyWaiting()) return true;
  for (auto k = input.keys.begin(); k != input.keys.end(); ++k) {
    if ((*k & 0xFF) != 3) continue;
    input.keys.erase(k);
    return inst.break_flag != '1';
  }
  return true;
}

void Run(ProcessStart& start) {
  if (inst.env.size >= kOwnEnvironmentFrom) {
    start.env = inst.env.own;
  } else {
    start.env = HostEnvironmentForPrograms();
  }
  start.own_environment = false;
  OutputShown shown;
  start.show = [&](std::string_view bytes) { ShowOutput(shown, bytes); };
  start.keep_going = KeepGoing;
  PresentNow();
  ProcessResult r = RunProcess(start);
  if (r.dos_error != 0 && (start.out == Stream::file || start.out == Stream::append)) {
    // A redirection file that cannot be created or opened means no redirection; a program that
    // cannot start fails the same way again, and nothing has run.
    start.out = Stream::inherit;
    r = RunProcess(start);
  }
  if (r.dos_error != 0) {
    DosWriteLn("Ungültiger Befehl"_cp);
    return;
  }
  if (r.stopped) {
    DosWriteLn("^C");
    CtrlCHandler();
    return;
  }
  if (r.signal == 0) SetReg('A', static_cast<uint16_t>((Reg('A') & 0xFF00) | (r.exit_code & 0xFF)));
}

}  // namespace

void LaunchProgram(std::string_view text) {
  if (inst.stopped || text.empty()) return;
  std::string_view rest = text.substr(1);  // the variant letter
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  std::size_t end = 0;
  while (end < rest.size() && static_cast<uint8_t>(rest[end]) > ' ' && rest[end] != '=' && rest[end] != ',' &&
         rest[end] != '/')
    ++end;
  const std::string_view name = rest.substr(0, end);
  Found found;
  if (name.empty() || name.find_first_of("*?") != std::string_view::npos || !FindProgram(name, found)) {
    DosWriteLn("Ungültiger Befehl"_cp);
    return;
  }
  if (found.batch) {
    LaunchShellCommand(rest);
    return;
  }
  std::string_view tail = rest.substr(end);
  ProcessStart start;
  const std::size_t gt = tail.find('>');
  if (gt != std::string_view::npos) {
    const bool append = gt + 1 < tail.size() && tail[gt + 1] == '>';
    std::string_view file = tail.substr(gt + (append ? 2 : 1));
    while (!file.empty() && file.front() == ' ') file.remove_prefix(1);
    file = file.substr(0, file.find(' '));
    tail = tail.substr(0, gt);
    switch (file.empty() ? Device::con : DeviceOf(file)) {
      case Device::con: break;
      case Device::nul: start.out = Stream::null; break;
      case Device::printer: start.out = Stream::printer; break;
      case Device::none:
        start.out = append ? Stream::append : Stream::file;
        start.out_path = std::string(file);
        break;
    }
  }
  start.program = found.path;
  start.dos_program = !found.host;
  start.args = SplitTail(tail);
  Run(start);
}

void LaunchShellCommand(std::string_view line) {
  if (inst.stopped) return;
  std::string comspec;
  if (!LookupEnv("COMSPEC", comspec) || comspec.empty()) {
    DosWriteLn("Ungültiger Befehl"_cp);
    return;
  }
  ProcessStart start;
  const bool dos_path = comspec.size() >= 2 && comspec[1] == ':';
  start.program = dos_path ? comspec : cp437::ToUtf8Text(comspec);
  start.dos_program = dos_path;
  start.args.push_back({IsPosixShell(start.program) ? "-c" : "/C"});
  start.args.push_back({std::string(line)});
  Run(start);
}
