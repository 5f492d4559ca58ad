// The built-in commands of the interpreter.
#include <cstdio>
#include <ctime>

#include "command/command.h"
#include "platform/dos.h"
#include "platform/teletype.h"

namespace {

constexpr std::size_t kCopyBlock = 64 * 1024;  // bytes a copy moves at once
constexpr int kPageLines = 23;                 // DIR /P pauses after this many lines
constexpr int kWideColumns = 5;                // DIR /W: names a row
constexpr uint8_t kFileAttrs = dosattr::kReadOnly | dosattr::kArchive;  // what the commands see
constexpr char kCtrlZ = '\x1a';

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Strips more at the front than at the back: leading blanks, ",", ";" and "=" go, but at the end
// only blanks do. " =C:\DOS " becomes "C:\DOS".
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (IsBlank(s.front()) || s.front() == ',' || s.front() == ';' || s.front() == '='))
    s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Words and switches (/X) of an argument text; a switch may follow a word directly (DIR/W).
struct Args {
  std::vector<std::string> words;
  std::vector<std::string> switches;  // in capitals, without the '/'
};

// Splits each word at its slashes. "A/P/W" gives the word "A" and the switches "P" and "W"; "/W"
// gives no word, because its slash is at index 0. A lone "/" gives an empty switch, which
// SwitchesAllowed refuses unless the caller lists it.
Args ParseArgs(std::string_view text) {
  Args a;
  for (const std::string& w : SplitWords(text)) {
    std::string_view rest = w;
    const std::size_t slash = rest.find('/');
    if (slash != 0) a.words.emplace_back(rest.substr(0, slash));
    while (slash != std::string_view::npos && !rest.empty()) {
      rest.remove_prefix(rest.find('/') + 1);
      const std::size_t next = rest.find('/');
      a.switches.push_back(DosUpper(rest.substr(0, next)));
      if (next == std::string_view::npos) break;
      rest.remove_prefix(next);
    }
  }
  return a;
}

// False (with the message) when a switch is not one of the allowed.
bool SwitchesAllowed(const Args& a, std::initializer_list<std::string_view> allowed) {
  // The comparison is exact, so the allowed names must be written in capitals, as ParseArgs stores
  // them. The first unknown switch ends the check, so there is one message even for several bad
  // ones.
  for (const std::string& s : a.switches) {
    bool ok = false;
    for (std::string_view x : allowed) ok = ok || s == x;
    if (!ok) {
      Message(msg::kBadParameter);
      return false;
    }
  }
  return true;
}

// The words and switches of a command that needs a word; false (with the message) for a switch
// it does not know, or no word.
bool ParseRequired(std::string_view text, std::initializer_list<std::string_view> allowed, Args& a) {
  // Switches are checked before words, so a command with a bad switch and no word reports the
  // switch. On success a.words[0] exists, which OneDirectoryArgument relies on.
  a = ParseArgs(text);
  if (!SwitchesAllowed(a, allowed)) return false;
  if (a.words.empty()) {
    Message(msg::kMissingParameter);
    return false;
  }
  return true;
}

bool HasSwitch(const Args& a, std::string_view s) {
  for (const std::string& x : a.switches)
    if (x == s) return true;
  return false;
}

// The names a pattern finds in its directory (files, and directories when asked).
std::vector<DosDirEntry> Matches(std::string_view pattern, uint8_t attr) {
  std::vector<DosDirEntry> out;
  SearchRec rec;
  // The search reports through dos.dos_error, and any error ends the loop. A bad path therefore
  // looks the same to the caller as a pattern without matches: an empty list. The whole list is
  // collected before it is returned, so callers can delete or rename the files without disturbing
  // a running search.
  for (DosFindFirst(pattern, attr, rec); dos.dos_error == 0; DosFindNext(rec))
    if (rec.name != "." && rec.name != "..") out.push_back({rec.name, rec.attr, rec.time, rec.size});
  return out;
}

// False (with the message) when a path names a drive that does not exist.
bool DriveExists(std::string_view path) {
  // A path without a drive letter passes, since it refers to the current drive.
  if (path.size() < 2 || path[1] != ':' || DosDriveExists(path[0])) return true;
  Message(msg::kInvalidDrive);
  return false;
}

bool AllFiles(std::string_view name) { return name == "*.*" || name == "*" || name == "????????.???"; }

// The full DOS name of a directory, as DIR shows it.
std::string FullDirectory(std::string_view dir) {
  char drive = DosCurrentDrive();
  if (dir.size() >= 2 && dir[1] == ':') drive = static_cast<char>(DosUpperChar(static_cast<uint8_t>(dir[0])));
  std::string saved, full;
  if (DosDriveDirectory(drive, saved) != 0) return std::string(dir);
  std::string_view target = dir;
  // Trailing separators go, but the one that makes a root stays: "C:\TMP\" becomes "C:\TMP", while
  // "C:\" and "\" are left as they are.
  while (target.size() > 1 && (target.back() == '\\' || target.back() == '/') && target[target.size() - 2] != ':')
    target.remove_suffix(1);
  // The full name is found by changing into the directory, asking for the drive's current
  // directory and changing back. The return to `saved` must stay, or a mere DIR would move the
  // user. An empty target or a bare "C:" already means the drive's current directory and needs no
  // change. If the change fails, the name is returned as it was given.
  if (target.empty() || (target.size() == 2 && target[1] == ':') || DosChDir(target) == 0) {
    DosDriveDirectory(drive, full);
    DosChDir(saved);
    return full;
  }
  return std::string(dir);
}

// The format must hold exactly one conversion, for a long long (such as "%9lld"). The result is
// cut at 63 characters.
std::string Format(const char* fmt, long long a) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, a);
  return buf;
}

std::string CopiedReport(int n) { return Format("%9lld", n) + " Datei(en) kopiert"; }

// ---------------------------------------------------------------------------------------------
// COPY

enum class Mode : uint8_t { unset, ascii, binary };

struct CopyItem {
  std::string name;  // as written
  Mode mode;         // /A or /B for it
};

// Filled by ParseCopy, read by Copy. The mode of `target` has no initial value, so it may be read
// only when has_target is true.
struct CopyPlan {
  std::vector<CopyItem> sources;
  bool joined = false;        // sources were joined with '+'
  bool has_target = false;
  CopyItem target;
};

// COPY's words: sources joined by '+', the target after them; /A and /B for the file before them
// and those after.
bool ParseCopy(std::string_view text, CopyPlan& plan) {
  // First the text is cut into tokens, then the tokens into groups. "a+b/b c" gives the tokens
  // "a", "+", "b", "/b", "c" and the groups {a, b} and {c}: the first group is the sources, the
  // second the target.
  std::vector<std::string> tokens;
  std::string cur;
  auto flush = [&] {
    // Empty tokens are not stored, so the t[0] below always has a character to look at.
    if (!cur.empty()) tokens.push_back(cur);
    cur.clear();
  };
  for (char c : text) {
    if (IsBlank(c) || c == ',' || c == ';') {
      flush();
    } else if (c == '+' || c == '/') {
      flush();
      if (c == '+') tokens.emplace_back("+");
      else cur.push_back('/');
    } else {
      cur.push_back(c);
    }
  }
  flush();
  Mode mode = Mode::unset;
  std::vector<std::vector<CopyItem>> groups;  // runs of names joined by '+'
  bool join_next = false;
  for (const std::string& t : tokens) {
    if (t == "+") {
      join_next = true;
      continue;
    }
    if (t[0] == '/') {
      const std::string s = DosUpper(t.substr(1));
      if (s == "A" || s == "B") {
        mode = s == "A" ? Mode::ascii : Mode::binary;
        // A switch works backwards on the last name and, through `mode`, forwards on the names
        // after it. Directly after a "+" it leaves the name before it alone and counts only for
        // those that follow.
        if (!groups.empty() && !join_next) groups.back().back().mode = mode;
      } else if (s != "V" && s != "Y" && s != "-Y") {
        Message(msg::kBadParameter);
        return false;
      }
      continue;
    }
    if (join_next && !groups.empty())
      groups.back().push_back({t, mode});
    else
      groups.push_back({{t, mode}});
    join_next = false;
  }
  if (groups.empty()) {
    Message(msg::kMissingParameter);
    return false;
  }
  // Each name not joined by "+" opens a group of its own, so a third group means a second target.
  if (groups.size() > 2) {
    Message(msg::kBadParameter);
    return false;
  }
  plan.sources = groups[0];
  plan.joined = groups[0].size() > 1;
  if (groups.size() == 2) {
    if (groups[1].size() > 1) {
      Message(msg::kBadParameter);
      return false;
    }
    plan.has_target = true;
    plan.target = groups[1][0];
  }
  return true;
}

// The bytes of a source, in ASCII mode up to its first Ctrl-Z, appended through `sink`; false
// when it could not be read.
template <typename Sink>
bool ReadSource(const std::string& path, bool ascii, Sink sink) {
  // The null device delivers no bytes but counts as read, so copying from it makes an empty
  // target.
  if (DeviceOf(path) == Device::null) return true;
  // Console input is gathered until Ctrl-Z or a key value of 0 and goes to the sink in one piece.
  // Each key is echoed here.
  if (DeviceOf(path) == Device::console) {
    std::string line;
    for (;;) {
      const int k = ReadConsoleKey();
      if (k == 0 || k == kCtrlZ) break;
      if (k == '\r' || k == '\n') {
        line += "\r\n";
        ToConsole("\r\n");
      } else if (k == 8) {
        // Backspace stops at the start of the current line: lines already ended with Enter can no
        // longer be changed.
        if (!line.empty() && line.back() != '\n') {
          line.pop_back();
          ToConsole("\b \b");
        }
      } else {
        line.push_back(static_cast<char>(k));
        ToConsole(std::string(1, static_cast<char>(k)));
      }
    }
    ToConsole("^Z\r\n");
    return sink(line);
  }
  TextFile f;
  const uint16_t err = ascii ? TextOpen(f, path, FileMode::read) : BinaryOpen(f, path);
  if (err != 0) return false;
  std::string buf(kCopyBlock, '\0');
  bool ok = true;
  for (;;) {
    const std::size_t n = TextReadRaw(f, buf.data(), buf.size());
    if (n == 0) break;
    // A sink that returns false stops the reading, and the caller sees the same false as for a
    // file that did not open. Callers that must tell the two apart keep a flag of their own, as
    // WriteTarget does with out.write_failed and Type with `stopped`.
    if (!sink(std::string_view(buf.data(), n))) {
      ok = false;
      break;
    }
  }
  TextClose(f);
  return ok;
}

// One target written from its sources. Devices take the bytes at once; a file takes effect only
// whole (a failure leaves the old one, or none). False with a message when it failed.
bool WriteTarget(const std::string& target, const std::vector<std::string>& sources, const std::vector<bool>& ascii,
                 bool end_with_ctrl_z) {
  // `sources` and `ascii` run in parallel, one mode for each source. A file target is written
  // through `out` and settled at the end by TextClose or TextAbandon; for a device, the
  // interpreter's output is switched to `device_out` while the sources are read.
  const Device dev = DeviceOf(target);
  TextFile out;
  if (dev == Device::file) {
    if (const uint16_t err = TextOpen(out, target, FileMode::create); err != 0) {
      Message(err == doserr::kAccessDenied ? msg::kAccessDenied : msg::kCannotCreate);
      return false;
    }
  }
  Output device_out;
  device_out.to.device = dev;
  Output* saved = interp.out;
  // Put writes to the interpreter's current output, so that is redirected for the time of the
  // copy. Nothing between here and the restoring line may return, or later commands would keep
  // writing to a local object that is gone.
  if (dev != Device::file) interp.out = &device_out;
  bool ok = true;
  auto sink = [&](std::string_view bytes) {
    if (dev == Device::file) return TextWrite(out, bytes);
    Put(bytes);
    return true;
  };
  for (std::size_t i = 0; i < sources.size() && ok; ++i) {
    if (!ReadSource(sources[i], ascii[i], sink)) {
      ok = false;
      // A failed write also makes ReadSource return false. It is sorted out here, so that a full
      // disk is not reported as a missing source; its own message follows after the loop.
      if (dev == Device::file && out.write_failed) break;
      Message(std::string(msg::kFileNotFound) + " - " + sources[i]);
    }
  }
  if (ok && end_with_ctrl_z) ok = sink(std::string_view(&kCtrlZ, 1));
  interp.out = saved;
  // FinishOutput stands first in the condition so that it runs even when a source has failed.
  if (dev != Device::file) return FinishOutput(device_out) && ok;
  if (!ok) {
    // Both values are taken before TextAbandon, so that the message depends on the failed write
    // and not on the abandoning of the file.
    const bool write_failed = out.write_failed;
    const uint16_t err = DosLastError();
    TextAbandon(out);
    if (write_failed) Message(err == doserr::kDiskFull ? msg::kDiskFull : msg::kWriteFault);
    return false;
  }
  // Closing can still fail, and only a successful close makes the copy count.
  if (const uint16_t err = TextClose(out); err != 0) {
    Message(err == doserr::kDiskFull ? msg::kDiskFull : err == doserr::kAccessDenied ? msg::kAccessDenied : msg::kWriteFault);
    return false;
  }
  return true;
}

// The files a source names: a device as it is, a directory's files, a pattern's matches.
std::vector<std::string> ExpandSource(const std::string& spec, bool& wild) {
  // `wild` tells Copy that the list comes from a search, so it may be empty. A plain name is
  // returned without a look at the disk, and Copy checks that it exists. A directory is turned
  // into "*.*" inside it and so counts as wild too.
  wild = false;
  if (DeviceOf(spec) != Device::file) return {spec};
  std::string pattern = spec;
  if (!HasWildcards(spec) && IsDirectory(spec)) pattern = JoinPath(spec, "*.*");
  if (!HasWildcards(pattern)) return {spec};
  wild = true;
  std::vector<std::string> out;
  // A search yields bare names, so the directory of the pattern is put in front of each again.
  for (const DosDirEntry& e : Matches(pattern, kFileAttrs)) out.push_back(JoinPath(DirectoryPart(pattern), e.name));
  return out;
}

int Copy(std::string_view text) {
  CopyPlan plan;
  if (!ParseCopy(text, plan)) return 1;
  // Every source file, in order, with its mode.
  std::vector<std::string> files;
  std::vector<Mode> modes;
  bool any_wild = false, missing = false;
  for (const CopyItem& s : plan.sources) {
    bool wild = false;
    const std::vector<std::string> found = ExpandSource(s.name, wild);
    any_wild = any_wild || wild;
    // A missing source is reported and skipped, and the others are still copied; `missing` then
    // makes the final status 1.
    if (found.empty() || (!wild && DeviceOf(s.name) == Device::file && !IsDirectory(s.name) &&
                          Matches(s.name, kFileAttrs).empty())) {
      Message(std::string(msg::kFileNotFound) + " - " + s.name);
      missing = true;
      continue;
    }
    for (const std::string& f : found) {
      files.push_back(f);
      modes.push_back(s.mode);
    }
  }
  if (files.empty()) {
    PutLine(CopiedReport(0));
    return 1;
  }
  const std::string target = plan.has_target ? plan.target.name : std::string();
  // No target means the current directory, so an empty name counts as a directory here.
  const bool target_dir = target.empty() || (DeviceOf(target) == Device::file && !HasWildcards(target) && IsDirectory(target));
  // Several files going to one plain name are joined even without a "+": "COPY *.TXT ALL.DOC"
  // makes one file. With a directory or a pattern as target, each file gets its own copy.
  const bool joining = plan.joined || (any_wild && !target_dir && !HasWildcards(target));
  const bool list_names = plan.joined || any_wild;
  int copied = 0;
  bool failed = missing;
  if (joining) {
    // One target from every source: ASCII unless /B, a Ctrl-Z at its end unless /B.
    std::string dest = target;
    // "COPY A+B" without a target appends B to A. A is source and target at once, which works
    // because WriteTarget lets the new file take effect only when it is complete.
    if (!plan.has_target) dest = files[0];
    else if (target_dir) dest = JoinPath(target, NamePart(files[0]));
    std::vector<std::string> use;
    std::vector<bool> ascii;
    for (std::size_t i = 0; i < files.size(); ++i) {
      // With A, B and C.TXT, "COPY *.TXT B.TXT" joins only A and C, because B's old text must not
      // flow into the new B. The first file is exempt: it may be the target that the others are
      // appended to.
      if (i > 0 && any_wild && DosSameFile(files[i], dest)) continue;  // the target itself
      if (list_names) PutLine(DosUpper(NamePart(files[i])));
      use.push_back(files[i]);
      ascii.push_back(modes[i] != Mode::binary);
    }
    const Mode target_mode = plan.has_target ? plan.target.mode : modes[0];
    // The target's own switch decides; without one, the last source does. For "COPY A+B/B", A has
    // no mode and stands for the target, but B is binary, so no Ctrl-Z is written.
    const bool ctrl_z = target_mode == Mode::ascii || (target_mode == Mode::unset && modes.back() != Mode::binary);
    if (use.size() == 1 && DosSameFile(use[0], dest) && plan.has_target) {
      Message(msg::kCopySelf);
      failed = true;
    } else if (WriteTarget(dest, use, ascii, ctrl_z)) {
      copied = 1;
    } else {
      failed = true;
    }
  } else {
    for (std::size_t i = 0; i < files.size(); ++i) {
      const std::string& src = files[i];
      std::string dest;
      if (target_dir) dest = JoinPath(target, NamePart(src));
      else if (HasWildcards(target)) dest = JoinPath(DirectoryPart(target), ApplyPattern(NamePart(target), NamePart(src)));
      else dest = target;
      if (list_names) PutLine(DosUpper(NamePart(src)));
      // Opening a file as its own target is refused before anything is written. Devices are left
      // out of the test, since names such as CON do not stand for files.
      if (DeviceOf(src) == Device::file && DeviceOf(dest) == Device::file && DosSameFile(src, dest)) {
        Message(msg::kCopySelf);
        failed = true;
        continue;
      }
      // The default is the reverse of the joined case: a file copied singly is binary unless /A is
      // given, so a Ctrl-Z inside it does not end the copy.
      const bool ascii = modes[i] == Mode::ascii;
      const bool ctrl_z = plan.has_target && plan.target.mode == Mode::ascii;
      if (WriteTarget(dest, {src}, {ascii}, ctrl_z))
        ++copied;
      else
        failed = true;
    }
  }
  // A join counts as one file, however many sources went into it.
  PutLine(CopiedReport(copied));
  return failed ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// DEL, TYPE, REN, MD, RD, CD

int Del(std::string_view text) {
  Args a;
  if (!ParseRequired(text, {"P"}, a)) return 1;
  int status = 0;
  for (const std::string& w : a.words) {
    if (!DriveExists(w)) {
      status = 1;
      continue;
    }
    std::string spec = w;
    // Naming a directory means the files in it; the directory itself stays.
    if (!HasWildcards(spec) && IsDirectory(spec)) spec = JoinPath(spec, "*.*");
    // The question for the whole directory is left out with /P, which asks for each file anyway.
    // Answering no skips this word but is not an error, so the status stays as it was.
    if (AllFiles(NamePart(spec)) && !HasSwitch(a, "P") && !AskYesNo(msg::kDeleteAll)) continue;
    const std::vector<DosDirEntry> found = Matches(spec, kFileAttrs);
    if (found.empty()) {
      Message(msg::kFileNotFound);
      status = 1;
      continue;
    }
    for (const DosDirEntry& e : found) {
      const std::string path = JoinPath(DirectoryPart(spec), e.name);
      if (HasSwitch(a, "P") && !AskYesNo(path + ",    L\x94schen (J/N)?")) continue;
      // A file that cannot be deleted is reported and the loop goes on with the next one.
      if (const uint16_t err = DosDelete(path); err != 0) {
        Message(FileErrorMessage(err));
        status = 1;
      }
    }
  }
  return status;
}

int Type(std::string_view text) {
  Args a;
  if (!ParseRequired(text, {}, a)) return 1;
  int status = 0;
  for (const std::string& w : a.words) {
    if (!DriveExists(w)) {
      status = 1;
      continue;
    }
    if (HasWildcards(w)) {
      Message(msg::kFileNotFound);
      status = 1;
      continue;
    }
    if (DeviceOf(w) == Device::file && IsDirectory(w)) {
      Message(msg::kAccessDenied);
      status = 1;
      continue;
    }
    // Opened only to learn the DOS error for the message, as ReadSource returns no more than
    // false. It is closed again before ReadSource opens the file itself.
    TextFile probe;
    if (DeviceOf(w) == Device::file) {
      if (const uint16_t err = TextOpen(probe, w, FileMode::read); err != 0) {
        const bool missing = err == doserr::kFileNotFound || err == doserr::kPathNotFound;
        Message(std::string(FileErrorMessage(err)) + (missing ? " - " + w : std::string()));
        status = 1;
        continue;
      }
      TextClose(probe);
    }
    bool stopped = false;
    ReadSource(w, true, [&](std::string_view bytes) {
      // The interrupt is tested once for each block handed over, before the block is shown.
      // Stopping also drops the words that are left, and the status is 1.
      if (TtyInterrupted()) {
        stopped = true;
        return false;
      }
      Put(bytes);
      return true;
    });
    if (stopped) {
      ToConsole("^C\r\n");
      return 1;
    }
  }
  return status;
}

int Ren(std::string_view text) {
  const Args a = ParseArgs(text);
  if (!SwitchesAllowed(a, {})) return 1;
  if (a.words.size() != 2) {
    Message(a.words.empty() ? msg::kMissingParameter : msg::kSyntax);
    return 1;
  }
  const std::string& from = a.words[0];
  const std::string& to = a.words[1];
  // The new name may not carry a directory or drive: REN changes the name within the directory of
  // the old one and moves nothing.
  if (!DirectoryPart(to).empty()) {
    Message(msg::kBadParameter);
    return 1;
  }
  // Directories are searched for as well, so REN can rename them too, unlike DEL, which looks for
  // files only.
  const std::vector<DosDirEntry> found = Matches(from, kFileAttrs | dosattr::kDirectory);
  if (found.empty()) {
    // The same message serves for a name not found and, below, for one already taken.
    Message(msg::kDuplicateName);
    return 1;
  }
  int status = 0;
  for (const DosDirEntry& e : found) {
    const std::string new_name = HasWildcards(to) ? ApplyPattern(to, e.name) : to;
    const uint16_t err = DosRename(JoinPath(DirectoryPart(from), e.name), JoinPath(DirectoryPart(from), new_name));
    if (err != 0) {
      Message(err == doserr::kAccessDenied || err == doserr::kFileExists || err == doserr::kFileNotFound
                  ? msg::kDuplicateName
                  : FileErrorMessage(err));
      status = 1;
    }
  }
  return status;
}

// Returns a command status, not a success flag: 0 when `path` is set, 1 when the message has been
// written. Words after the first are ignored.
int OneDirectoryArgument(std::string_view text, std::string& path) {
  Args a;
  if (!ParseRequired(text, {}, a)) return 1;
  path = a.words[0];
  return 0;
}

int Md(std::string_view text) {
  std::string path;
  if (OneDirectoryArgument(text, path) != 0) return 1;
  if (DosMkDir(path) != 0) {
    Message(msg::kCannotMakeDirectory);
    return 1;
  }
  return 0;
}

int Rd(std::string_view text) {
  std::string path;
  if (OneDirectoryArgument(text, path) != 0) return 1;
  if (const uint16_t err = DosRmDir(path); err != 0) {
    Message(err == doserr::kCurrentDirectory ? msg::kCurrentDirectory : msg::kCannotRemoveDirectory);
    return 1;
  }
  return 0;
}

int Cd(std::string_view text) {
  const Args a = ParseArgs(text);
  if (!SwitchesAllowed(a, {})) return 1;
  std::string dir;
  // No argument, or a bare drive such as "D:", only shows the current directory of that drive and
  // changes nothing.
  if (a.words.empty() || (a.words[0].size() == 2 && a.words[0][1] == ':')) {
    const char drive = a.words.empty() ? DosCurrentDrive() : a.words[0][0];
    if (DosDriveDirectory(drive, dir) != 0) {
      Message(msg::kInvalidDrive);
      return 1;
    }
    PutLine(dir);
    return 0;
  }
  const std::string& path = a.words[0];
  // Tested ahead of DosChDir so that a wrong drive letter gets its own message instead of the one
  // for a wrong directory.
  if (path.size() >= 2 && path[1] == ':' && !DosDriveExists(path[0])) {
    Message(msg::kInvalidDrive);
    return 1;
  }
  if (const uint16_t err = DosChDir(path); err != 0) {
    Message(err == doserr::kAccessDenied ? msg::kAccessDenied : msg::kInvalidDirectory);
    return 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// DIR

std::string DateText(uint32_t t) {
  // The DOS packed form: the high word holds day (5 bits), month (4 bits) and years since 1980 (7
  // bits), the low word seconds, minutes and hours from the lowest bit up. 0x586F6DA0 has day 15,
  // month 3, year 44 and time 13:45, and prints as "15.03.24  13:45", since (80 + 44) % 100 is 24.
  const unsigned date = t >> 16, time = t & 0xFFFF;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02u.%02u.%02u  %02u:%02u", date & 31, (date >> 5) & 15, (80 + (date >> 9)) % 100,
                time >> 11, (time >> 5) & 63);
  return buf;
}

std::string EntryLine(const DosDirEntry& e) {
  // The dots of "." and ".." do not separate an extension, so these names stay whole in the first
  // column.
  const std::size_t dot = e.name == "." || e.name == ".." ? std::string::npos : e.name.find('.');
  std::string base = e.name.substr(0, dot), ext = dot == std::string::npos ? std::string() : e.name.substr(dot + 1);
  // resize pads short parts and also cuts long ones, so the columns hold for any name: 8
  // characters, then 3. "<DIR>" is padded to 9 characters to match the width of a size.
  base.resize(8, ' ');
  ext.resize(3, ' ');
  const std::string size = (e.attr & dosattr::kDirectory) ? std::string("<DIR>    ") : Format("%9lld", e.size);
  return base + " " + ext + " " + size + " " + DateText(e.time);
}

int Dir(std::string_view text) {
  const Args a = ParseArgs(text);
  if (!SwitchesAllowed(a, {"W", "P"})) return 1;
  const bool wide = HasSwitch(a, "W"), paged = HasSwitch(a, "P");
  std::string spec = a.words.empty() ? std::string() : a.words[0];
  if (!DriveExists(spec)) return 1;
  // An empty argument or a directory lists everything in it, and a name without a dot gets any
  // extension: "README" becomes "README.*".
  if (spec.empty() || (!HasWildcards(spec) && IsDirectory(spec))) spec = JoinPath(spec, "*.*");
  else if (!HasWildcards(spec) && NamePart(spec).find('.') == std::string_view::npos) spec += ".*";
  const std::string_view dir = DirectoryPart(spec);
  if (!IsDirectory(dir)) {
    Message(msg::kFileNotFound);
    return 1;
  }
  const std::string full = FullDirectory(dir);
  int lines = 0;
  auto line = [&](const std::string& s) {
    PutLine(s);
    // Each line printed through this lambda counts, headings included, so the lines of a page must
    // not bypass it with PutLine.
    if (paged && ++lines % kPageLines == 0) {
      Put(msg::kPause);
      ReadConsoleKey();
      PutLine();
    }
  };
  line("");
  line(std::string(" Datentr\x84ger in Laufwerk ") + full.substr(0, 1) + " hat keine Bezeichnung");
  line(" Verzeichnis von " + full);
  line("");
  std::vector<DosDirEntry> found;
  SearchRec rec;
  // Matches is not used here because it drops "." and "..", which DIR shows.
  for (DosFindFirst(spec, kFileAttrs | dosattr::kDirectory, rec); dos.dos_error == 0; DosFindNext(rec))
    found.push_back({rec.name, rec.attr, rec.time, rec.size});
  if (found.empty()) {
    Message(msg::kFileNotFound);
    return 1;
  }
  long long bytes = 0;
  std::string row;
  int in_row = 0;
  for (const DosDirEntry& e : found) {
    if (!(e.attr & dosattr::kDirectory)) bytes += e.size;
    if (!wide) {
      line(EntryLine(e));
      continue;
    }
    // Padding comes before the next name, not after the last, so a row has no trailing blanks. The
    // third name starts at column 2 * 16 = 32, and five names fill 80 columns.
    if (in_row > 0) row.resize(static_cast<std::size_t>(in_row) * 16, ' ');
    row += (e.attr & dosattr::kDirectory) ? "[" + e.name + "]" : e.name;
    if (++in_row == kWideColumns) {
      line(row);
      row.clear();
      in_row = 0;
    }
  }
  if (!row.empty()) line(row);
  line(Format("%9lld", static_cast<long long>(found.size())) + " Datei(en)" + Format("%14lld", bytes) + " Byte");
  const long long free_bytes = DosDiskFree(full[0]);
  // A negative result from DosDiskFree is shown as 0 bytes.
  line(std::string(19, ' ') + Format("%14lld", free_bytes < 0 ? 0 : free_bytes) + " Byte frei");
  return 0;
}

// ---------------------------------------------------------------------------------------------
// ECHO, SET, PATH, PROMPT, CLS, VER, REM, PAUSE, EXIT

int Echo(std::string_view text) {
  // Only a missing text or one that begins with a blank shows the state. "ECHO," also trims to
  // nothing, but its first character is no blank, so it prints an empty line.
  if (Trim(text).empty() && (text.empty() || IsBlank(text[0]))) {
    PutLine(interp.echo ? msg::kEchoOn : msg::kEchoOff);
    return kLevelUnchanged;
  }
  const std::string_view said = text.substr(1);  // the delimiter after ECHO is not shown
  const std::string up = DosUpper(Trim(said));
  // Blanks around ON or OFF are ignored for this test, while an ordinary text is printed with its
  // blanks.
  if (up == "ON" || up == "OFF") {
    interp.echo = up == "ON";
    return kLevelUnchanged;
  }
  PutLine(said);
  return kLevelUnchanged;
}

int Set(std::string_view text) {
  std::string_view s = text;
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  if (s.empty()) {
    // The environment is held in UTF-8 and is converted to code page 437 for the screen.
    for (const std::string& e : interp.env) PutLine(cp437::FromUtf8(e));
    return kLevelUnchanged;
  }
  const std::size_t eq = s.find('=');
  std::string_view name = eq == std::string_view::npos ? s : s.substr(0, eq);
  while (!name.empty() && IsBlank(name.back())) name.remove_suffix(1);
  if (eq == std::string_view::npos || name.empty()) {
    Message(msg::kSyntax);
    return 1;
  }
  // Blanks before the "=" are dropped, those after it belong to the value: "A = B" sets A to " B".
  SetVariable(name, s.substr(eq + 1));
  return kLevelUnchanged;
}

int Path(std::string_view text) {
  const std::string_view s = Trim(text);
  if (s.empty()) {
    std::string value;
    if (GetVariable("PATH", value))
      PutLine("PATH=" + value);
    else
      PutLine(msg::kNoPath);
  } else if (s == ";") {
    SetVariable("PATH", "");
  } else {
    SetVariable("PATH", s);
  }
  return kLevelUnchanged;
}

int Prompt(std::string_view text) {
  SetVariable("PROMPT", Trim(text));
  return kLevelUnchanged;
}

int Cls(std::string_view) {
  // Clears the screen only when the output goes to the console and is not being captured;
  // redirected, CLS writes nothing.
  if (interp.out == nullptr || interp.out->to.device == Device::console) {
    if (interp.captured == nullptr) TtyClearScreen();
  }
  return kLevelUnchanged;
}

int Ver(std::string_view) {
  PutLine();
  PutLine(msg::kVersion);
  PutLine();
  return kLevelUnchanged;
}

int Rem(std::string_view) { return kLevelUnchanged; }

int Pause(std::string_view) {
  Put(msg::kPause);
  ReadConsoleKey();
  PutLine();
  return kLevelUnchanged;
}

int Exit(std::string_view text) {
  interp.exit_requested = true;
  const std::string_view s = Trim(text);
  if (!s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos)
    return std::stoi(std::string(s.substr(0, 5))) & 0xFF;
  return kLevelUnchanged;
}

// ---------------------------------------------------------------------------------------------
// Batch commands: GOTO, IF, CALL, SHIFT, FOR

int Goto(std::string_view text) {
  Batch* b = CurrentBatch();
  if (b == nullptr) return kLevelUnchanged;
  std::string_view label = Trim(text);
  if (label.starts_with(':')) label.remove_prefix(1);
  label = label.substr(0, label.find_first_of(" \t"));
  const std::string want = DosUpper(label.substr(0, kLabelWidth));
  // The search starts at the top of the batch each time, so jumps work in both directions and the
  // first of two equal labels wins. Labels are equal when their first kLabelWidth characters
  // agree, whatever their case.
  for (std::size_t i = 0; i < b->lines.size(); ++i) {
    std::string_view l = b->lines[i];
    while (!l.empty() && IsBlank(l.front())) l.remove_prefix(1);
    if (!l.starts_with(':')) continue;
    l.remove_prefix(1);
    l = l.substr(0, l.find_first_of(" \t"));
    // An empty label matches nothing, not even a line with just ":".
    if (DosUpper(l.substr(0, kLabelWidth)) == want && !want.empty()) {
      b->next = i + 1;
      return kLevelUnchanged;
    }
  }
  Message(msg::kLabelNotFound);
  b->next = b->lines.size();  // the batch ends
  return kLevelUnchanged;
}

// The next word of a text (blanks skipped), and what follows it.
std::string_view NextWord(std::string_view& s) {
  while (!s.empty() && (IsBlank(s.front()) || s.front() == ',' || s.front() == ';')) s.remove_prefix(1);
  // Commas and semicolons are skipped before a word but do not end it; only blanks do. `s` is
  // moved past the word, so repeated calls walk through the text.
  std::size_t end = 0;
  while (end < s.size() && !IsBlank(s[end])) ++end;
  const std::string_view w = s.substr(0, end);
  s.remove_prefix(end);
  return w;
}

bool ExistsForIf(std::string_view path) {
  // "dir\NUL" is there when the directory is.
  if (DeviceOf(path) == Device::null) return IsDirectory(DirectoryPart(path));
  return !Matches(path, kFileAttrs).empty();
}

int If(std::string_view text) {
  // Each form of condition leaves `s` at the command behind it; that rest is then run or dropped.
  // NOT is taken off first and only inverts the result.
  std::string_view s = text;
  std::string_view w = NextWord(s);
  bool negate = false;
  if (DosUpper(w) == "NOT") {
    negate = true;
    w = NextWord(s);
  }
  bool cond = false;
  const std::string up = DosUpper(w);
  if (up == "EXIST") {
    const std::string_view file = NextWord(s);
    if (file.empty()) {
      Message(msg::kSyntax);
      return 1;
    }
    cond = ExistsForIf(file);
  } else if (up == "ERRORLEVEL") {
    const std::string_view n = NextWord(s);
    if (n.empty() || n.find_first_not_of("0123456789") != std::string_view::npos) {
      Message(msg::kSyntax);
      return 1;
    }
    // True for any level from n upwards, so a batch that tells levels apart must test the highest
    // first.
    cond = interp.errorlevel >= std::stoi(std::string(n.substr(0, 5)));
  } else {
    // s1==s2: the text up to "==" and the word after it.
    std::string_view all = text;
    while (!all.empty() && IsBlank(all.front())) all.remove_prefix(1);
    // The comparison is read afresh from the whole text, since the words taken so far may have cut
    // through it. For "NOT a == b DIR" NOT is removed again, leaving "a" and "b" to compare and "
    // DIR" as the command; the texts differ, so DIR runs.
    if (negate) {
      NextWord(all);
      while (!all.empty() && IsBlank(all.front())) all.remove_prefix(1);
    }
    const std::size_t eq = all.find("==");
    if (eq == std::string_view::npos) {
      Message(msg::kSyntax);
      return 1;
    }
    std::string_view left = all.substr(0, eq);
    while (!left.empty() && IsBlank(left.back())) left.remove_suffix(1);
    s = all.substr(eq + 2);
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    const std::string_view right = NextWord(s);
    // Unlike the keywords, the two texts are compared with regard to case.
    cond = left == right;
  }
  // A missing command is a syntax error even when the condition is false.
  if (Trim(s).empty()) {
    Message(msg::kSyntax);
    return 1;
  }
  if (cond != negate) return RunSimpleCommand(s);
  return kLevelUnchanged;
}

int Call(std::string_view text) {
  std::string_view s = text;
  const std::string_view name = NextWord(s);
  if (name.empty()) return kLevelUnchanged;
  const std::string up = DosUpper(NamePart(name));
  std::string path(name);
  bool batch = up.ends_with(".BAT");
  // The extension is added only when the name has none and such a file is there. The dot is looked
  // for in the name part alone, so one in a directory name does not count. Anything that is no
  // batch file goes to RunSimpleCommand with its text unchanged.
  if (!batch && up.find('.') == std::string::npos && !Matches(path + ".BAT", kFileAttrs).empty()) {
    path += ".BAT";
    batch = true;
  }
  if (!batch) return RunSimpleCommand(text);
  std::vector<std::string> words = SplitWords(s);
  // The batch gets its name as typed in front, so its arguments begin at index 1.
  words.insert(words.begin(), std::string(name));
  return RunBatch(path, words, true);
}

int Shift(std::string_view) {
  // Only a counter moves; the words of the batch stay as they are. Outside a batch nothing
  // happens.
  if (Batch* b = CurrentBatch()) ++b->shift;
  return kLevelUnchanged;
}

// FOR %V IN (set) DO command: the command once for each word of the set, a pattern's matches
// one by one, %V replaced by it.
int For(std::string_view text) {
  std::string_view s = text;
  const std::string_view var = NextWord(s);
  const std::string_view in = NextWord(s);
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  // The variable is exactly "%" and one character. A blank is needed between IN and the
  // parenthesis, because NextWord would otherwise take "IN(" as part of one word.
  if (var.size() != 2 || var[0] != '%' || DosUpper(in) != "IN" || !s.starts_with('(')) {
    Message(msg::kSyntax);
    return 1;
  }
  const std::size_t close = s.find(')');
  if (close == std::string_view::npos) {
    Message(msg::kSyntax);
    return 1;
  }
  // The set ends at the first ")". For "(A B) DO X" that is index 4, and substr(1, 3) gives "A B".
  const std::vector<std::string> set = SplitWords(s.substr(1, close - 1));
  s.remove_prefix(close + 1);
  if (DosUpper(NextWord(s)) != "DO" || Trim(s).empty()) {
    Message(msg::kSyntax);
    return 1;
  }
  int status = kLevelUnchanged;
  for (const std::string& item : set) {
    std::vector<std::string> values;
    if (HasWildcards(item)) {
      // A pattern without matches adds no values, so the command does not run for it.
      for (const DosDirEntry& e : Matches(item, kFileAttrs)) values.push_back(JoinPath(DirectoryPart(item), e.name));
    } else {
      values.push_back(item);
    }
    for (const std::string& v : values) {
      std::string command(s);
      // The search goes on behind the inserted value, so a value that itself contains "%V" is not
      // replaced again and the loop comes to an end.
      for (std::size_t at = 0; (at = command.find(var, at)) != std::string::npos; at += v.size())
        command.replace(at, var.size(), v);
      status = RunSimpleCommand(command);
      // EXIT only sets a flag, so the loop has to look at it to stop before the next value.
      if (interp.exit_requested) return status;
    }
  }
  return status;
}

struct BuiltinEntry {
  std::string_view name;  // in capitals
  Builtin run;
};

// Two names for one command share a function, such as DEL and ERASE. The order has no effect on
// the lookup, but names must be in capitals, as FindBuiltin compares them with the capitalised
// input.
constexpr BuiltinEntry kBuiltins[] = {
    {"CALL", Call},   {"CD", Cd},       {"CHDIR", Cd},       {"CLS", Cls},   {"COPY", Copy},
    {"DEL", Del},     {"DIR", Dir},     {"ECHO", Echo},      {"ERASE", Del}, {"EXIT", Exit},
    {"FOR", For},     {"GOTO", Goto},   {"IF", If},          {"MD", Md},     {"MKDIR", Md},
    {"PATH", Path},   {"PAUSE", Pause}, {"PROMPT", Prompt},  {"RD", Rd},     {"REM", Rem},
    {"REN", Ren},     {"RENAME", Ren},  {"RMDIR", Rd},       {"SET", Set},   {"SHIFT", Shift},
    {"TYPE", Type},   {"VER", Ver},
};

}  // namespace

// Returns nullptr for a name that is not built in, so the result must be tested before it is
// called.
Builtin FindBuiltin(std::string_view name) {
  const std::string up = DosUpper(name);
  for (const BuiltinEntry& b : kBuiltins)
    if (b.name == up) return b.run;
  return nullptr;
}
