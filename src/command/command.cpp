/*
 * Runs command lines in the DOS manner, typed or read from batch files, with built-ins, batch
 * files and host programs behind one dispatcher. RunCommandLine takes the redirections off a line
 * and points interp.out and interp.in at them while RunSimpleCommand picks a drive change, a
 * built-in or a program. Put writes to the redirected output, while Message goes to the console
 * regardless. Batch files sit on the stack interp.batches, and RunBatchLines feeds their expanded
 * lines back into RunCommandLine. The state is shared through the global interp, so
 * InitInterpreter has to run before the first line does.
 */
#include "command/command.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "command/lineedit.h"
#include "platform/dos.h"
#include "platform/printer.h"
#include "platform/process.h"
#include "platform/teletype.h"

CommandInterpreter interp;

namespace {

constexpr std::size_t kLineWidth = 255;       // a command line, and a batch line, at most
constexpr std::size_t kMaxBatchDepth = 64;    // CALLs within CALLs before the interpreter stops
constexpr std::string_view kDefaultPrompt = "$P$G";
// The slash ends a name, so DIR/W splits into DIR and /W. The backslash, colon and dot are left
// out, because they may belong to a path or an extension; RunSimpleCommand looks at them
// separately.
constexpr std::string_view kNameDelimiters = " \t;,=/+<>|\"";

// The extensions a command name without one is tried with, in this order.
constexpr std::string_view kProgramExtensions[] = {".COM", ".EXE", ".BAT"};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}

std::string_view Trim(std::string_view s) {
  s = TrimLeft(s);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}


// ---------------------------------------------------------------------------------------------
// Output and input of a command

uint16_t OpenOutputFile(Output& o, bool append) {
  uint16_t err = TextOpen(o.file, o.to.path, append ? FileMode::append : FileMode::create);
  // Appending to a file that does not exist yet creates it, so >> works as > does the first time.
  // Other errors go back to the caller.
  if (err == doserr::kFileNotFound && append) err = TextOpen(o.file, o.to.path, FileMode::create);
  return err;
}

// Opens the output for a built-in's first write; false when it failed.
bool OpenOutput(Output& o) {
  // A failed output stays failed: later writes are dropped instead of trying the file again, and
  // the first error is kept for FinishOutput to report.
  if (o.failed) return false;
  if (o.opened || o.to.device != Device::file) return true;
  // A file already touched by this command is opened for append even after a plain >. Creating it
  // again would throw away what was written before a program ran in between.
  if (const uint16_t err = OpenOutputFile(o, o.touched || o.to.append); err != 0) {
    o.failed = true;
    o.error = err;
    return false;
  }
  // The two flags part ways later: opened is reset when the file is closed, touched stays set for
  // the rest of the command.
  o.opened = o.touched = true;
  return true;
}

}  // namespace

// Closes what the command wrote and reports errors that were only noted until now. The caller gets
// false when any part of the output failed and turns that into errorlevel 1.
bool FinishOutput(Output& o) {
  bool ok = !o.failed;
  // A command that wrote nothing still leaves its file behind, empty for > and unchanged for >>.
  if (o.to.device == Device::file && ok && !o.touched) ok = OpenOutput(o);
  if (o.to.device == Device::file && o.opened) {
    o.opened = false;
    const uint16_t err = TextClose(o.file);
    // An error on closing counts only when none came before, so the message names the first cause.
    if (err != 0 && ok) {
      o.error = err;
      ok = false;
    }
  } else if (o.to.device == Device::printer && o.opened) {
    o.opened = false;
    if (!PrinterEndJob() && ok) {
      Message(msg::kPrinterFault);
      return false;
    }
  }
  if (!ok && o.to.device == Device::file)
    Message(o.error == doserr::kDiskFull ? msg::kDiskFull : o.error == doserr::kWriteFault ? msg::kWriteFault : msg::kCannotCreate);
  return ok;
}

namespace {

// Where a started program's standard output goes; what a built-in wrote before is closed first,
// so that the program writes behind it.
void OutputForProgram(ProcessStart& start) {
  Output* o = interp.out;
  if (o == nullptr) return;
  switch (o->to.device) {
    case Device::console: return;
    case Device::null: start.out = Stream::null; return;
    case Device::printer:
      if (o->opened) {
        o->opened = false;
        // The print job of the built-in has to end before the program starts its own output; a
        // failure is noted here and makes FinishOutput return false.
        if (!PrinterEndJob()) o->failed = true;
      }
      start.out = Stream::printer;
      return;
    case Device::file:
      if (o->opened) {
        o->opened = false;
        if (const uint16_t err = TextClose(o->file); err != 0) {
          o->failed = true;
          o->error = err;
        }
      }
      // Plain > starts the file afresh only for the first writer. If a built-in wrote first, or
      // for >>, the program appends.
      start.out = o->touched || o->to.append ? Stream::append : Stream::file;
      start.out_path = o->to.path;
      // Set although nothing was written through this Output: the program has made the file, so
      // FinishOutput must not create it again and a later built-in has to append.
      o->touched = true;
      return;
  }
}

void InputForProgram(ProcessStart& start) {
  Input* in = interp.in;
  if (in == nullptr || in->from.device == Device::console) return;
  if (in->from.device == Device::file) {
    start.in = Stream::file;
    start.in_path = in->from.path;
  } else {
    // Input from a device other than a file or the console gives the program an empty stream.
    start.in = Stream::null;
  }
}

// ---------------------------------------------------------------------------------------------
// Redirection

struct Line {
  std::string command;  // the line without its redirections
  bool has_out = false, has_in = false;
  Redirect out, in;
};

// Takes > file, >> file and < file off the line (outside double quotes); false on a redirection
// without a file.
bool TakeRedirections(std::string_view text, Line& line) {
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') quoted = !quoted;
    // Inside quotes < and > are ordinary characters, and the quotes themselves stay in the command
    // for SplitWords to handle.
    if (quoted || (c != '>' && c != '<')) {
      line.command.push_back(c);
      continue;
    }
    const bool append = c == '>' && i + 1 < text.size() && text[i + 1] == '>';
    i += append ? 2 : 1;
    while (i < text.size() && IsBlank(text[i])) ++i;
    std::string file;
    while (i < text.size() && !IsBlank(text[i]) && text[i] != '<' && text[i] != '>' && text[i] != '|') file.push_back(text[i++]);
    // The loop's own ++i follows, so step back to keep the character that ended the file name. In
    // "DIR >>A.TXT /W" the name ends at the blank, and the command becomes "DIR  /W" with both
    // blanks.
    --i;
    if (file.empty()) return false;
    // A second redirection in the same direction overwrites the first, so with "> A > B" the
    // output goes to B.
    Redirect& r = c == '>' ? line.out : line.in;
    (c == '>' ? line.has_out : line.has_in) = true;
    r.device = DeviceOf(file);
    r.path = file;
    r.append = append;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Programs

enum class Found : uint8_t { none, batch, dos, host };

struct Program {
  Found kind = Found::none;
  std::string path;  // DOS path (batch, dos, or a host program on a drive) or host path
  bool on_drive = false;  // path is a DOS path
};

bool FileExists(const std::string& dos_path) {
  SearchRec rec;
  DosFindFirst(dos_path, dosattr::kReadOnly | dosattr::kHidden | dosattr::kSystem | dosattr::kArchive, rec);
  // dos.dos_error holds the result of the latest DOS call, so it must be read before another one
  // is made.
  return dos.dos_error == 0 && (rec.attr & dosattr::kDirectory) == 0;
}

// The program a file on a drive is, when it is one.
bool ProgramOnDrive(const std::string& dos_path, Program& p) {
  if (!FileExists(dos_path)) return false;
  const std::string up = DosUpper(NamePart(dos_path));
  p.path = dos_path;
  p.on_drive = true;
  // A batch file is known by its extension alone; for other files ExamineProgram decides, so a
  // file that is no program is passed over even when its name fits.
  if (up.ends_with(".BAT")) {
    p.kind = Found::batch;
    return true;
  }
  switch (ExamineProgram(dos_path, true)) {
    case ProgramFile::dos: p.kind = Found::dos; return true;
    case ProgramFile::host: p.kind = Found::host; return true;
    case ProgramFile::none: return false;
  }
  return false;
}

// Tries the name in a DOS directory: with .COM, .EXE and .BAT when it has no extension, then as
// it is.
bool FindInDosDirectory(std::string_view dir, std::string_view name, Program& p) {
  const std::string base = dir.empty() ? std::string(name) : JoinPath(dir, name);
  // A name with a dot is tried only as written. EDIT is tried as EDIT.COM, EDIT.EXE, EDIT.BAT and
  // then EDIT, so a .COM wins over a .BAT in the same directory.
  if (NamePart(name).find('.') == std::string_view::npos)
    for (std::string_view ext : kProgramExtensions)
      if (ProgramOnDrive(base + std::string(ext), p)) return true;
  return ProgramOnDrive(base, p);
}

// The host directories of PATH: its host entries, or the host's own PATH when it has none.
std::string HostSearchPath() {
  std::string value;
  EnvironmentValue(interp.env, "PATH", value);
  std::string host;
  for (const std::string& e : PathEntries(value))
    if (e.front() == '/') host += (host.empty() ? "" : ":") + e;
  // Entries beginning with a slash are host directories, joined with colons. Without any, the PATH
  // saved by InitInterpreter stands in, so host commands are still found after PATH was set to DOS
  // directories only.
  return host.empty() ? interp.host_path : host;
}

// A command name along the current directory, the DOS directories of PATH and then the host's.
Program FindProgram(std::string_view name) {
  Program p;
  if (name.starts_with('/')) {  // a host path
    p.path = cp437::ToUtf8Text(name);
    const ProgramFile f = ExamineProgram(p.path, false);
    p.kind = f == ProgramFile::host ? Found::host : f == ProgramFile::dos ? Found::dos : Found::none;
    return p;
  }
  // A name with a directory or drive is looked up just there, not along PATH.
  if (name.find_first_of("\\:") != std::string_view::npos) {
    FindInDosDirectory({}, name, p);
    return p;
  }
  // The current directory comes before PATH, as in DOS.
  if (FindInDosDirectory({}, name, p)) return p;
  std::string value;
  EnvironmentValue(interp.env, "PATH", value);
  for (const std::string& e : PathEntries(value))
    if (e.front() != '/' && FindInDosDirectory(cp437::FromUtf8(e), name, p)) return p;
  const std::string host_name = cp437::ToUtf8Text(name);
  std::string lower = host_name;
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  const std::string list = HostSearchPath();
  // The name as typed goes first, then in lower case, because host names distinguish case: LS is
  // tried as LS and then found as ls.
  for (const std::string& n : {host_name, lower}) {
    const std::string found = FindHostProgram(n, list);
    if (found.empty()) continue;
    p.path = found;
    // FindHostProgram has already found the file, so whatever is not a DOS program is started as a
    // host program.
    p.kind = ExamineProgram(found, false) == ProgramFile::dos ? Found::dos : Found::host;
    return p;
  }
  return p;
}

// The environment a started program gets: PATH in the host's form.
std::vector<std::string> ProgramEnvironmentOf() {
  std::vector<std::string> env = interp.env;
  std::string value;
  EnvironmentValue(env, "PATH", value);
  std::string host = HostPathList(value);
  bool has_host = false;
  for (const std::string& e : PathEntries(value)) has_host = has_host || e.front() == '/';
  // When PATH names no host directory, the saved host PATH is added behind the converted DOS
  // entries, so the program can still start host commands itself.
  if (!has_host && !interp.host_path.empty()) host += (host.empty() ? "" : ":") + interp.host_path;
  SetEnvironmentValue(env, "PATH", host);
  return env;
}

// An argument of a host program: DOS paths (X:..., or a name here that exists) go as host paths.
ProcessArg ProgramArgument(const std::string& word) {
  ProcessArg a{word, false};
  // Words beginning with / or - are host paths or options and go through unchanged.
  if (word.empty() || word[0] == '/' || word[0] == '-') return a;
  const bool drive = word.size() >= 2 && word[1] == ':' &&
                     ((word[0] >= 'A' && word[0] <= 'Z') || (word[0] >= 'a' && word[0] <= 'z'));
  if (drive) {
    // With a drive letter only the drive has to exist, not the file, so a program can be given the
    // name of a file it is to create.
    a.dos_path = DosDriveExists(word[0]);
    return a;
  }
  // A pattern would match some file in the search below and be taken for its name, so it goes as
  // plain text.
  if (HasWildcards(word)) return a;
  SearchRec rec;
  DosFindFirst(word, dosattr::kAnyFile, rec);
  a.dos_path = dos.dos_error == 0 || word == "." || word == ".." || IsDirectory(word);
  return a;
}

int RunHostProgram(const Program& p, std::string_view name, std::string_view args) {
  ProcessStart start;
  start.program = p.path;
  start.dos_program = p.on_drive;
  // A program that reads DOS paths itself gets its words untouched; for others ProgramArgument
  // marks the words to be converted.
  const bool dos_paths = !p.on_drive && ReadsDosPaths(p.path);
  // Without the DOS delimiters, commas, semicolons and equals signs stay in the words, so A=B
  // arrives as one argument.
  for (const std::string& w : SplitWords(args, false))
    start.args.push_back(dos_paths ? ProcessArg{w, false} : ProgramArgument(w));
  start.own_environment = false;
  start.env = ProgramEnvironmentOf();
  start.collect_environment = true;
  // This closes any output file a built-in has open, so it must come before RunProcess.
  OutputForProgram(start);
  InputForProgram(start);
  const ProcessResult r = RunProcess(start);
  if (r.dos_error != 0) {
    Message(r.dos_error == doserr::kFileNotFound || r.dos_error == doserr::kPathNotFound ? msg::kBadCommand
            : r.dos_error == doserr::kAccessDenied                                      ? msg::kAccessDenied
                                                                                        : msg::kCannotRun);
    (void)name;
    return 1;
  }
  // The program's whole final environment: what it removed goes, what it set is taken over.
  if (r.environment_returned) ApplyReturnedEnvironment(interp.env, start.env, r.environment);
  if (r.output_failed && interp.out != nullptr) interp.out->failed = true;
  // Keeps the errorlevel within 0 to 255; an exit code of 256 becomes 0.
  return r.exit_code & 0xFF;
}

int RunProgramNamed(std::string_view name, std::string_view args) {
  const Program p = FindProgram(name);
  switch (p.kind) {
    case Found::none:
      Message(msg::kBadCommand);
      return 1;
    case Found::dos:
      Message(std::string(name) + ": " + std::string(msg::kDosProgram));
      return 1;
    case Found::batch: {
      std::vector<std::string> words = SplitWords(args);
      // The name as typed becomes %0, which makes the first argument %1.
      words.insert(words.begin(), std::string(name));
      return RunBatch(p.path, words, false);
    }
    case Found::host:
      return RunHostProgram(p, name, args);
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Batch files

// %0..%9, %% and %NAME% of a batch line.
std::string ExpandBatchLine(std::string_view line, const Batch& b) {
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    // A % at the very end of the line has nothing to introduce and is dropped.
    if (c != '%' || i + 1 >= line.size()) {
      if (c != '%') out.push_back(c);
      continue;
    }
    const char n = line[i + 1];
    if (n == '%') {
      out.push_back('%');
      ++i;
    } else if (n >= '0' && n <= '9') {
      // SHIFT moves the window, not the words: with shift 2, %1 is args[3]. Numbers past the last
      // word expand to nothing.
      const std::size_t k = b.shift + static_cast<std::size_t>(n - '0');
      if (k < b.args.size()) out += b.args[k];
      ++i;
    } else {
      const std::size_t close = line.find('%', i + 1);
      // Only the % goes and the text behind it stays: "100% sure" becomes "100 sure". With a
      // second % later in the line, everything between the two is taken as a variable name.
      if (close == std::string_view::npos) continue;  // a lone % is dropped
      std::string value;
      GetVariable(line.substr(i + 1, close - i - 1), value);
      out += value;
      i = close;
    }
  }
  return out;
}

// Asks after Ctrl-C whether the batch files stop; true when they do.
bool BatchInterrupted() {
  if (!TtyInterrupted()) return false;
  ToConsole("^C\r\n");
  if (!AskYesNo(msg::kAbortBatch)) return false;
  // Emptying the stack ends nested RunBatchLines calls too, since each one stops when the stack is
  // smaller than its depth.
  interp.batches.clear();
  return true;
}

// Runs the batch lines until the batch at depth `depth` has ended.
void RunBatchLines(std::size_t depth) {
  // Each CALL runs its own loop. With depth 2 it ends as soon as the called batch is popped and
  // one is left, and the outer loop goes on with the caller's next line.
  while (interp.batches.size() >= depth && !interp.exit_requested) {
    Batch& b = interp.batches.back();
    if (b.next >= b.lines.size()) {
      interp.batches.pop_back();
      continue;
    }
    if (BatchInterrupted()) return;
    // Zero means the allowance of batch lines is used up and stops all batches. A negative value
    // means no limit and is not counted down.
    if (interp.batch_lines_left == 0) {
      interp.batches.clear();
      return;
    }
    if (interp.batch_lines_left > 0) --interp.batch_lines_left;
    // The position moves on before the line runs, so a command that looks at the batch finds it at
    // the following line.
    std::string_view raw = TrimLeft(b.lines[b.next++]);
    if (raw.starts_with(':')) continue;  // a label
    const bool quiet = raw.starts_with('@');
    if (quiet) raw.remove_prefix(1);
    const std::string line = ExpandBatchLine(raw, b);
    if (interp.echo && !quiet && !Trim(line).empty()) {
      ToConsole("\r\n" + PromptText() + line + "\r\n");
    }
    // The command may push, pop or replace batches, so b and raw must not be used after this call;
    // line is a string of its own for that reason.
    RunCommandLine(line);
  }
  if (interp.batches.empty()) interp.echo = true;  // the prompt after a batch shows again
}

// ---------------------------------------------------------------------------------------------
// Dispatch

int ChangeDrive(char letter) {
  if (DosSetCurrentDrive(letter) != 0) {
    Message(msg::kInvalidDrive);
    return 1;
  }
  return 0;
}

}  // namespace

// -----------------------------------------------------------------------------------------------
// Console

void ToConsole(std::string_view text) {
  // While interp.captured is set, console text is collected there instead of reaching the
  // terminal.
  if (interp.captured != nullptr)
    interp.captured->append(text);
  else
    TtyWrite(text);
}

// Bypasses interp.out, so an error message is still seen when the command's output is redirected.
void Message(std::string_view text) { ToConsole(std::string(text) + "\r\n"); }

void Put(std::string_view text) {
  Output* o = interp.out;
  if (o == nullptr || o->to.device == Device::console) return ToConsole(text);
  if (o->to.device == Device::null || !OpenOutput(*o)) return;
  if (o->to.device == Device::file) {
    if (!TextWrite(o->file, text)) {
      // Only noted here; the message comes once, from FinishOutput, and further writes are
      // skipped.
      o->failed = true;
      o->error = DosLastError();
    }
    return;
  }
  // Marks that a print job has begun, so that FinishOutput or OutputForProgram ends it.
  o->opened = true;  // the printer
  for (char c : text)
    if (!PrinterWrite(static_cast<uint8_t>(c))) o->failed = true;
}

void PutLine(std::string_view text) { Put(std::string(text) + "\r\n"); }

// Returns one character from wherever the command's input comes from, and 0 when there is no more.
// The order matters: a redirection goes before supplied text, and that before the keyboard.
int ReadConsoleKey() {
  Input* in = interp.in;
  if (in != nullptr && in->from.device == Device::null) return 0;
  if (in != nullptr && in->from.device == Device::file) {
    if (!in->opened) {
      if (TextOpen(in->file, in->from.path, FileMode::read) != 0) return 0;
      in->opened = true;
    }
    char c;
    return TextReadChar(in->file, c) ? static_cast<unsigned char>(c) : 0;
  }
  if (interp.typed != nullptr) {
    // Supplied text that has run out counts as the end of input; it does not fall through to the
    // keyboard.
    if (interp.typed->empty()) return 0;
    const auto c = static_cast<unsigned char>(interp.typed->front());
    interp.typed->erase(0, 1);
    return c;
  }
  if (tty.in_terminal) {
    RawKey k;
    do k = TtyReadKey();
    while (k != 0 && (k & 0xFF) == 0);  // keys without a character
    TtyRaw(false);
    return k & 0xFF;
  }
  const int b = TtyReadByte();
  return b < 0 ? 0 : b;
}

// J is yes and N is no, in either case. Any other key asks again, while the end of input answers
// no, so the loop cannot hang on an exhausted file.
bool AskYesNo(std::string_view question) {
  for (;;) {
    ToConsole(question);
    const int k = ReadConsoleKey();
    if (k == 0) {  // no more input: no
      ToConsole("\r\n");
      return false;
    }
    const char c = static_cast<char>(k >= 'a' && k <= 'z' ? k - 32 : k);
    ToConsole((k >= 0x20 ? std::string(1, static_cast<char>(k)) : std::string()) + "\r\n");
    if (c == 'J' || c == 'N') return c == 'J';
  }
}

// -----------------------------------------------------------------------------------------------
// Environment

bool GetVariable(std::string_view name, std::string& value) {
  // Names are compared in upper case, so Path and PATH are the same variable. The entries are held
  // as UTF-8 and converted to code page 437 for the DOS side.
  const std::string up = DosUpper(name);
  for (const std::string& e : interp.env) {
    const std::size_t eq = e.find('=');
    if (eq != std::string::npos && DosUpper(cp437::FromUtf8(std::string_view(e).substr(0, eq))) == up) {
      value = cp437::FromUtf8(std::string_view(e).substr(eq + 1));
      return true;
    }
  }
  // An unknown name also empties value, so callers may ignore the result and use the string.
  value.clear();
  return false;
}

void SetVariable(std::string_view name, std::string_view value) {
  const std::string up = cp437::ToUtf8Text(DosUpper(name));
  std::erase_if(interp.env, [&](const std::string& e) {
    const std::size_t eq = e.find('=');
    return eq != std::string::npos && DosUpper(std::string_view(e).substr(0, eq)) == DosUpper(up);
  });
  // The old entry is already gone, so an empty value simply deletes the variable, as SET NAME=
  // does in DOS.
  if (!value.empty()) interp.env.push_back(up + "=" + cp437::ToUtf8Text(value));
}

// -----------------------------------------------------------------------------------------------
// Helpers

Device DeviceOf(std::string_view path) {
  std::string_view name = NamePart(path);
  // Directory and extension do not count: C:\TMP\NUL.TXT is still the null device, as in DOS.
  name = name.substr(0, name.find('.'));
  const std::string up = DosUpper(name);
  if (up == "NUL") return Device::null;
  if (up == "CON") return Device::console;
  if (up == "PRN" || up == "LPT1") return Device::printer;
  return Device::file;
}

std::vector<std::string> SplitWords(std::string_view text, bool dos_delimiters) {
  std::vector<std::string> words;
  std::string w;
  bool in_word = false, quoted = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      // A quote starts a word even if nothing follows, so "" yields an empty word. Quotes are
      // removed and join what they touch: A"B C"D is the single word AB CD.
      in_word = true;
      continue;
    }
    if (!quoted && (IsBlank(c) || (dos_delimiters && (c == ',' || c == ';' || c == '=')))) {
      // Only a word in progress is stored, so runs of delimiters give no empty words.
      if (in_word) words.push_back(w);
      w.clear();
      in_word = false;
      continue;
    }
    w.push_back(c);
    in_word = true;
  }
  if (in_word) words.push_back(w);
  return words;
}

std::string_view FileErrorMessage(uint16_t err) {
  switch (err) {
    case doserr::kFileNotFound: return msg::kFileNotFound;
    case doserr::kPathNotFound: return msg::kFileNotFound;
    case doserr::kInvalidDrive: return msg::kInvalidDrive;
    case doserr::kDiskFull: return msg::kDiskFull;
    case doserr::kWriteFault: return msg::kWriteFault;
    default: return msg::kAccessDenied;
  }
}

bool IsDirectory(std::string_view path) {
  // An empty path stands for the current directory.
  if (path.empty()) return true;
  SearchRec rec;
  const std::string pattern = JoinPath(path, "*.*");
  DosFindFirst(pattern, dosattr::kAnyFile, rec);
  // Only "path not found" means no. A search that merely matches nothing still proves that the
  // directory is there.
  return dos.dos_error != doserr::kPathNotFound;
}

std::string_view DirectoryPart(std::string_view path) {
  const std::size_t at = path.find_last_of("\\/:");
  // The separator stays with the directory, so DirectoryPart and NamePart together give the path
  // again: A:X splits into A: and X.
  return at == std::string_view::npos ? std::string_view() : path.substr(0, at + 1);
}

std::string_view NamePart(std::string_view path) { return path.substr(DirectoryPart(path).size()); }

std::string JoinPath(std::string_view dir, std::string_view name) {
  std::string out(dir);
  // Nothing is added after a colon, because A:X and A:\X differ: the first is relative to the
  // current directory of drive A.
  if (!out.empty() && out.back() != '\\' && out.back() != '/' && out.back() != ':') out.push_back('\\');
  out += name;
  return out;
}

bool HasWildcards(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// Builds a target name from a pattern, base and extension separately. *.BAK with LETTER.TXT gives
// LETTER.BAK, and ?X* with ABCD gives AXCD: ? takes the character at its own position, * the rest
// from there.
std::string ApplyPattern(std::string_view pattern, std::string_view name) {
  auto part = [](std::string_view pat, std::string_view src) {
    std::string out;
    for (std::size_t i = 0; i < pat.size(); ++i) {
      if (pat[i] == '*') {
        if (i < src.size()) out += src.substr(i);
        break;
      }
      if (pat[i] == '?') {
        if (i < src.size()) out.push_back(src[i]);
      } else {
        out.push_back(pat[i]);
      }
    }
    return out;
  };
  const std::size_t pd = pattern.find('.'), nd = name.find('.');
  const std::string base = part(pattern.substr(0, pd), name.substr(0, nd));
  if (pd == std::string_view::npos) return base;
  const std::string ext = part(pattern.substr(pd + 1), nd == std::string_view::npos ? std::string_view() : name.substr(nd + 1));
  // An empty extension drops the dot as well, so the pattern *. strips the extension.
  return ext.empty() ? base : base + "." + ext;
}

// -----------------------------------------------------------------------------------------------

void InitInterpreter() {
  TtyInit();
  interp.env = ProgramEnvironment();
  // Saved before any command can change PATH; the program search and the environment of started
  // programs fall back on it.
  EnvironmentValue(interp.env, "PATH", interp.host_path);
  interp.errorlevel = 0;
  interp.echo = true;
  interp.exit_requested = false;
  interp.batches.clear();
  interp.out = nullptr;
  interp.in = nullptr;
  // Negative: batch lines are not limited.
  interp.batch_lines_left = -1;
}

Batch* CurrentBatch() { return interp.batches.empty() ? nullptr : &interp.batches.back(); }

int RunBatch(std::string_view path, const std::vector<std::string>& words, bool call) {
  Batch b;
  b.path = path;
  b.args = words;
  TextFile f;
  if (const uint16_t err = TextOpen(f, path, FileMode::read); err != 0) {
    Message(err == doserr::kFileNotFound ? msg::kBatchMissing : FileErrorMessage(err));
    return 1;
  }
  std::string line;
  // The whole file is read before its first line runs, so it is not held open meanwhile, and
  // changes to it do not affect this run.
  while (TextReadLine(f, line, kLineWidth)) {
    const std::size_t nul = line.find('\0');
    if (nul != std::string::npos) line.resize(nul);
    b.lines.push_back(line);
  }
  TextClose(f);
  // The RunBatchLines loop already running picks up the replacement at the same depth, so a chain
  // of such batches needs no deeper recursion. The first batch's remaining lines are lost.
  if (!call && !interp.batches.empty()) {  // a batch started from a batch without CALL replaces it
    interp.batches.back() = std::move(b);
    return interp.errorlevel;
  }
  if (interp.batches.size() >= kMaxBatchDepth) {
    Message(msg::kSyntax);
    return 1;
  }
  interp.batches.push_back(std::move(b));
  RunBatchLines(interp.batches.size());
  return interp.errorlevel;
}

int RunSimpleCommand(std::string_view command) {
  std::string_view s = Trim(command);
  while (s.starts_with('@')) s = TrimLeft(s.substr(1));
  // Blank lines and labels leave the errorlevel as it was.
  if (s.empty() || s.starts_with(':')) return kLevelUnchanged;
  if (s.size() == 2 && s[1] == ':' && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z')))
    return ChangeDrive(s[0]);
  std::size_t end = s.find_first_of(kNameDelimiters);
  // Otherwise the name would be empty: ",X" gives the name "," with X as its arguments.
  if (end == 0) end = 1;  // a command that begins with a delimiter: the delimiter alone
  std::string_view name = s.substr(0, end);
  std::string_view args = end == std::string_view::npos ? std::string_view() : s.substr(end);
  // A built-in name directly followed by '.', '\' or ':' (CD.., CD\, ECHO.) is that command.
  const std::size_t k = name.find_first_of(".\\:");
  // CD.. becomes CD with "..". The part before the mark must be a built-in, so EDIT.COM stays
  // whole unless EDIT is one.
  if (k != std::string_view::npos && k > 0 && FindBuiltin(name.substr(0, k)) != nullptr) {
    args = s.substr(k);
    name = name.substr(0, k);
  }
  // Built-ins go first, so a program file of the same name does not hide them.
  if (Builtin b = FindBuiltin(name)) return b(args);
  return RunProgramNamed(name, args);
}

int RunCommandLine(std::string_view text) {
  if (text.size() > kLineWidth) text = text.substr(0, kLineWidth);
  Line line;
  if (!TakeRedirections(text, line)) {
    Message(msg::kSyntax);
    return interp.errorlevel = 1;
  }
  Output out;
  Input in;
  Output* saved_out = interp.out;
  Input* saved_in = interp.in;
  if (line.has_out) {
    out.to = line.out;
    interp.out = &out;
    if (out.to.device == Device::file) {  // a file that cannot be made stops the command
      const uint16_t err = OpenOutputFile(out, out.to.append);
      // This opening is only a test. Since touched stays false, the first write opens the file
      // again in the mode the line asked for.
      if (err == 0) TextAbandon(out.file);
      if (err != 0) {
        Message(err == doserr::kAccessDenied ? msg::kAccessDenied : msg::kCannotCreate);
        interp.out = saved_out;
        return interp.errorlevel = 1;
      }
    }
  }
  if (line.has_in) {
    in.from = line.in;
    interp.in = &in;
    if (in.from.device == Device::file) {
      if (TextOpen(in.file, in.from.path, FileMode::read) != 0) {
        Message(msg::kFileNotFound);
        interp.out = saved_out;
        interp.in = saved_in;
        return interp.errorlevel = 1;
      }
      TextClose(in.file);  // opened again by whoever reads it
    }
  }
  int status = RunSimpleCommand(line.command);
  // Must come before out leaves scope, and it overrides the command's own status: a command that
  // succeeded but could not write its output sets errorlevel 1.
  if (line.has_out && !FinishOutput(out)) status = 1;
  if (in.opened) TextClose(in.file);
  // Restoring rather than clearing matters for batches: in "GO > X" the batch's lines run inside
  // this call and, unless redirected themselves, write to X through the outer output.
  interp.out = saved_out;
  interp.in = saved_in;
  if (status != kLevelUnchanged) interp.errorlevel = status;
  return interp.errorlevel;
}

std::string PromptText() {
  std::string p;
  // With the default $P$G and the directory C:\DOS the prompt is C:\DOS>.
  if (!GetVariable("PROMPT", p) || p.empty()) p = kDefaultPrompt;
  std::string out;
  for (std::size_t i = 0; i < p.size(); ++i) {
    // A $ at the very end has no letter after it and is shown as it is.
    if (p[i] != '$' || i + 1 >= p.size()) {
      out.push_back(p[i]);
      continue;
    }
    const char c = static_cast<char>(DosUpperChar(static_cast<uint8_t>(p[++i])));
    switch (c) {
      case 'P': {
        std::string dir;
        // When the directory cannot be read, for instance because the drive is gone, the prompt
        // simply lacks it.
        if (DosDriveDirectory(DosCurrentDrive(), dir) == 0) out += dir;
        break;
      }
      case 'N': out.push_back(DosCurrentDrive()); break;
      case 'G': out.push_back('>'); break;
      case 'L': out.push_back('<'); break;
      case 'B': out.push_back('|'); break;
      case 'Q': out.push_back('='); break;
      case '$': out.push_back('$'); break;
      case '_': out += "\r\n"; break;
      case 'E': out.push_back('\x1b'); break;
      case 'H': out.push_back('\b'); break;
      case 'V': out += msg::kVersion; break;
      case 'D': case 'T': {
        char buf[32];
        const std::time_t now = std::time(nullptr);
        std::tm tm{};
        // tm_mon counts from 0 and tm_year from 1900, hence the additions when the date is
        // printed.
        localtime_r(&now, &tm);
        if (c == 'D')
          std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
        else
          std::snprintf(buf, sizeof buf, "%2d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
        out += buf;
        break;
      }
      // An unknown letter disappears together with its $.
      default: break;
    }
  }
  return out;
}

int InteractiveLoop() {
  TtyCatchInterrupt();
  bool ran = false;
  while (!interp.exit_requested) {
    // The empty line separates a command's output from the next prompt; after a blank input line
    // it is left out.
    if (ran) ToConsole("\r\n");
    std::string line;
    // The end of input leaves the loop just as a requested exit does, with the last errorlevel as
    // the result.
    if (!ReadCommandLine(PromptText(), line)) break;
    TtyInterrupted();  // a Ctrl-C while typing was the line's own
    ran = !Trim(line).empty();
    if (ran) RunCommandLine(line);
  }
  return interp.errorlevel;
}
