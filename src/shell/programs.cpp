#include "shell/programs.h"

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/dosfile.h"
#include "platform/input.h"
#include "platform/process.h"
#include "platform/teletype.h"
#include "shell/config.h"
#include "shell/dialog.h"
#include "ui/draw.h"
#include "ui/keyboard.h"

namespace {

constexpr std::size_t kLineWidth = 255;  // a batch line, and an environment value, at most
constexpr std::string_view kBookPlaceholder = "<BUCH>";
constexpr std::string_view kFilePlaceholder = "<DATEI>";
constexpr std::string_view kPressKey = "Bitte Taste drücken."_cp;
constexpr std::string_view kShellBanner = "Mit EXIT kehren Sie in das KELM-Programm zurück"_cp;
constexpr uint8_t kBannerAttr = 112;

// Hands the terminal to started programs (the normal screen), cleared when asked; false when
// there is no terminal to hand over.
bool ShowHostScreen(bool clear) {
  const bool was = TerminalHandedOver();
  if (!HandOverTerminal()) return false;
  if (!was) TtyInit();
  if (clear) TtyClearScreen();
  return true;
}

// The interpreter's failure, shown on kelm4's own screen.
void CommandInterpreterMissing() {
  TakeBackTerminal();
  ShowError(err::kNoCommandInterpreter);
}

// A placeholder's path as the interpreter reads it: a DOS path, or for a POSIX shell the host
// path as one quoted word.
std::string PlaceholderText(std::string_view comspec, std::string_view dos_path) {
  return IsPosixShell(comspec) ? HostShellWord(dos_path) : std::string(dos_path);
}

// Runs one batch line through COMSPEC; error 3 when it could not start.
void RunBatchLine(std::string line, std::string_view placeholder, std::string_view path) {
  const std::string comspec = GetEnvValue("COMSPEC");
  const std::size_t at = line.find(placeholder);
  if (at != std::string::npos) {
    line.replace(at, placeholder.size(), PlaceholderText(comspec, path));
    if (line.size() > kLineWidth) line.resize(kLineWidth);
  }
  if (line.empty()) return;
  ShowHostScreen(false);
  RunProgram(comspec, "/C " + line);
  if (dos.dos_error != 0) CommandInterpreterMissing();
}

// "Bitte Taste drücken." at the cursor and one key; on the terminal below what the programs
// wrote.
void PressKeyAfterPrograms() {
  ConsoleWrite(kPressKey);
  if (ShowHostScreen(false)) {
    TtyWrite(kPressKey);
    const RawKey k = TtyReadKey();
    TtyRaw(false);
    TtyWrite("\r\n");
    TakeBackTerminal();
    if (k != 0) PushKey(k);
    else PushKey(key::kEnter);  // the terminal has gone: nothing more to wait for
  }
  GetKeyCode();
}

// Runs every line of a batch file, then asks for a key; 0, or the error of opening the file
// (then nothing runs). The placeholder's path comes from path_of once the file is open.
template <typename PathOf>
uint16_t RunBatchFile(std::string_view batch, std::string_view placeholder, PathOf path_of) {
  TextFile f;
  if (const uint16_t err = TextOpen(f, batch, FileMode::read); err != 0) return err;
  ShowHostScreen(true);
  const std::string path = path_of();
  std::string line;
  while (TextReadLine(f, line, kLineWidth)) RunBatchLine(line, placeholder, path);
  TextClose(f);
  PressKeyAfterPrograms();
  TakeBackTerminal();
  return 0;
}

}  // namespace

std::string GetEnvValue(std::string_view name) {
  std::string wanted;
  for (char c : name) wanted.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
  dos.dos_error = 0;
  for (const std::string& e : ProgramEnvironment()) {
    if (e.size() > wanted.size() && e[wanted.size()] == '=' && e.compare(0, wanted.size(), wanted) == 0)
      return e.substr(wanted.size() + 1, kLineWidth);
  }
  dos.dos_error = 1;
  return {};
}

void RunProgram(std::string_view path, std::string_view tail) {
  dos.dos_error = 1;
  ProcessStart start;
  start.program = path;
  start.hand_over_terminal = true;
  while (tail.starts_with(' ')) tail.remove_prefix(1);
  if (tail.size() >= 2 && tail[0] == '/' && (tail[1] == 'C' || tail[1] == 'c') && (tail.size() == 2 || tail[2] == ' ')) {
    start.args.push_back({IsPosixShell(path) ? "-c" : "/C"});
    start.args.push_back({std::string(tail.substr(tail.size() == 2 ? 2 : 3))});
  } else if (!tail.empty()) {
    start.args.push_back({std::string(tail)});
  }
  dos.dos_error = RunProcess(start).dos_error;
}

void RunCommand(std::string_view line) {
  ConsoleClearArea();
  ShowHostScreen(true);
  RunProgram(GetEnvValue("COMSPEC"), "/C " + std::string(line));
  if (dos.dos_error != 0)
    CommandInterpreterMissing();
  else
    TakeBackTerminal();
}

void RunBookBatch() {
  ConsoleClearArea();
  RunBatchFile(config.book_batch, kBookPlaceholder, [] { return config.bible_directory + "\\" + config.book_file; });
  RestoreMainScreen();
}

uint16_t RunFileBatch(std::string_view file_name) {
  ConsoleClearArea();
  return RunBatchFile(config.file_batch, kFilePlaceholder,
                      [&] { return DosCurrentDirectory() + "\\" + std::string(file_name); });
}

void DosShell() {
  ResetTextAttr();
  ConsoleClearArea();
  SetTextAttr(kBannerAttr);
  ConsoleWriteLn(kShellBanner);
  ConsoleGotoXY(1, 3);
  ResetTextAttr();
  if (ShowHostScreen(true)) {
    TtyWriteColoured(kShellBanner, kBannerAttr);
    TtyWrite("\r\n\r\n");
  }
  RunProgram(GetEnvValue("COMSPEC"), "");
  // The message closes the dialogs but leaves the cleared screen; the main screen is drawn
  // again either way.
  if (dos.dos_error != 0)
    CommandInterpreterMissing();
  else
    TakeBackTerminal();
  RestoreMainScreen();
}
