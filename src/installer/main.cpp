// installer: the installation program. It runs the installation script it carries, with the
// words of its command line as %1, %2, ..., on the terminal, and ends with the script's exit code.
// The environment the script leaves goes back to the command interpreter that started it.
#include <string>

#include "installer/dosside.h"
#include "installer/interpreter.h"
#include "installer/script.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/input.h"
#include "platform/memory.h"
#include "platform/process.h"
#include "platform/video.h"

namespace {

bool BlankRow(int row) {
  for (int c = 1; c <= kScreenCols; ++c) {
    const uint8_t ch = VideoCell(c, row).ch;
    if (ch != ' ' && ch != 0 && ch != 0xFF) return false;
  }
  return true;
}

// What the screen showed at the end stays readable on the terminal, as on DOS.
void LeaveScreenText() {
  int first = 1, last = kScreenRows;
  while (first <= last && BlankRow(first)) ++first;
  while (last >= first && BlankRow(last)) --last;
  for (int r = first; r <= last; ++r) {
    std::string row;
    for (int c = 1; c <= kScreenCols; ++c) row.push_back(static_cast<char>(VideoCell(c, r).ch));
    while (!row.empty() && (row.back() == ' ' || row.back() == '\0' || row.back() == '\xFF')) row.pop_back();
    WriteHostLine(row);
  }
}

}  // namespace

int main(int argc, char** argv) {
  InitVideo();
  InitConsole();
  InitMemory();
  InitDos();
  ProvideCommandInterpreter();
  std::string command_line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) command_line.push_back(' ');
    command_line += cp437::FromUtf8(argv[i]);
  }
  const std::string self = argc > 0 ? argv[0] : "installer";
  StartInterpreter(InstallScript(), cp437::FromUtf8(self.substr(self.rfind('/') + 1)), command_line);
  InitMasterEnvironment(ProgramEnvironment());
  // The installer takes no mouse input: the terminal keeps its own selection with the mouse.
  if (!StartBackend(kTerminalBackend, BackendOptions{.mouse = false})) return 1;
  InitInput(false);
  const int code = RunScript();
  PresentNow();
  StopBackend();
  LeaveScreenText();
  HandBackMasterEnvironment();
  return code;
}
