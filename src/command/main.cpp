// kelm4-command: "/C line" runs one command line and exits with its ERRORLEVEL; without
// arguments the interpreter shows its prompt until EXIT.
#include <string>

#include "command/command.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/dosfile.h"
#include "platform/process.h"
#include "platform/teletype.h"

int main(int argc, char** argv) {
  InitDos();
  CatchFileSizeLimit();  // a COPY past ulimit -f says so instead of ending the interpreter
  ProvideCommandInterpreter();
  InitInterpreter();
  TtyCatchInterrupt();
  if (argc < 2) return InteractiveLoop() & 0xFF;
  const std::string first = DosUpper(argv[1]);
  std::string line;
  if (first == "/C" || first == "-C") {
    for (int i = 2; i < argc; ++i) line += (i > 2 ? " " : "") + cp437::FromUtf8(argv[i]);
  } else if (first.starts_with("/C")) {
    line = cp437::FromUtf8(argv[1] + 2);
    for (int i = 2; i < argc; ++i) line += " " + cp437::FromUtf8(argv[i]);
  } else {
    Message(msg::kBadParameter);
    return 1;
  }
  return RunCommandLine(line) & 0xFF;
}
