// Starting host programs. A program gets its arguments as an argument vector, never through a
// host shell; it runs in the host directory of a DOS directory, with an environment, with its
// standard input and output where the caller says (the terminal, a DOS file, NUL, the printer),
// and is waited for. While it runs the terminal can be handed to it: the normal screen in cooked
// mode with mouse reporting off, as the terminal was before the program started; afterwards the
// terminal is taken back and the screen repainted.
//
// The environment is the host's: strings NAME=value as the host holds them (UTF-8). Arguments
// and DOS paths are code page 437 texts, converted for the host.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"

// The DOS error codes of a program start beside those of dos.h.
namespace doserr {
inline constexpr uint16_t kNotEnoughMemory = 8;  // the host could not make the process
inline constexpr uint16_t kBadEnvironment = 10;  // arguments and environment beyond the host's limit
inline constexpr uint16_t kBadFormat = 11;       // the file is no program the host can run
}  // namespace doserr

// Where a started program's standard input or output is.
enum class Stream : uint8_t {
  inherit,  // this program's own (the terminal)
  null,     // the device NUL
  file,     // a DOS file: read from its start, or (output) created anew
  append,   // a DOS file written at its end (output only; created when missing)
  printer,  // LPT1 (output only): what the program writes is printed
};

struct ProcessArg {
  std::string text;      // the argument (code page 437)
  bool dos_path = false; // a DOS path: the program gets the host path it names (when it names
                         // one; otherwise the text as it is)
};

struct ProcessStart {
  std::string program;            // host program: a path with '/', or a name looked up along the
                                  // PATH of the environment given (never the current directory)
  bool dos_program = false;       // program is a DOS path instead
  std::vector<ProcessArg> args;   // the arguments after the program's own name
  std::string directory;          // DOS directory it runs in; empty: the current one
  bool own_environment = true;    // the program's environment is this program's own
  std::vector<std::string> env;   // otherwise these NAME=value strings
  Stream in = Stream::inherit;    // standard input
  std::string in_path;            // its DOS file
  Stream out = Stream::inherit;   // standard output (standard error stays where it is)
  std::string out_path;           // its DOS file
  bool hand_over_terminal = false;  // the terminal is handed over for the run (unless it is
                                    // already) and taken back afterwards
  bool collect_environment = false; // the program may hand its final environment back: it finds
                                    // the file in KELM_ENVFILE (see HandBackEnvironment)
  // When set, the caller shows the program's output (a full-screen program that keeps the
  // terminal): standard error, and standard output unless it is redirected, come here as the
  // program writes them (host bytes), and standard input is NUL unless it is redirected.
  std::function<void(std::string_view)> show;
  // With show: asked while the program runs (after each piece of output, at least every 50 ms);
  // false ends the program and what it started (SIGTERM, SIGKILL a second later).
  std::function<bool()> keep_going;
};

struct ProcessResult {
  uint16_t dos_error = 0;         // 0: the program ran; otherwise why it could not start:
                                  // 2 not found, 3 directory not found, 5 access denied,
                                  // 8 no process, 10 arguments too long, 11 no program, or the
                                  // error of opening a redirection file
  int exit_code = 0;              // its exit status, 128 + n when signal n ended it
  int signal = 0;                 // the signal that ended it, 0 when it exited
  bool output_failed = false;     // its redirected output could not all be stored or printed
  bool stopped = false;           // keep_going ended it
  bool environment_returned = false;     // it handed an environment back
  std::vector<std::string> environment;  // that environment, NAME=value strings
};

// Starts the program, waits for its end and reports. Nothing is started when an argument or the
// arguments and environment together are more than the host takes (error 10): nothing is cut.
ProcessResult RunProcess(const ProcessStart& start);

// The longest argument, and the most bytes of arguments and environment together, that the host
// takes for a new program.
std::size_t HostArgumentLimit();
std::size_t HostArgumentsTotalLimit();

// The host path of the executable regular file `name` in the first directory of `path_list` (host
// directories separated by ':'; empty entries are skipped) that holds one; a name with '/' is
// taken as it is. Empty when there is none.
std::string FindHostProgram(std::string_view name, std::string_view path_list);

// What a program file is. A DOS program is an .EXE or .COM with the MZ header, or any .COM.
enum class ProgramFile : uint8_t { none, host, dos };
ProgramFile ExamineProgram(std::string_view program, bool dos_path);

// A PATH value as the host wants it: DOS directories (entries separated by ';', with a drive or a
// backslash) become the host directories they name, host directories stay; ':' between them. A
// value of host directories alone (separated by ':') is returned as it is.
std::string HostPathList(std::string_view path_value);
// The entries of a PATH value, DOS or host form.
std::vector<std::string> PathEntries(std::string_view path_value);

// This program's environment: NAME=value strings in their order.
std::vector<std::string> ProgramEnvironment();
// The value of one variable of an environment (exact name), and whether it is there.
bool EnvironmentValue(const std::vector<std::string>& env, std::string_view name, std::string& value);
// Sets (or with an empty value removes) a variable of an environment; the name as given.
void SetEnvironmentValue(std::vector<std::string>& env, std::string_view name, std::string_view value);

// When COMSPEC is not set, sets it to the project's command interpreter beside the running
// program (kelm4-command), when that exists.
void ProvideCommandInterpreter();
// The host path of a program of the project that lies beside the running program (an executable
// regular file), empty when there is none.
std::string FindProgramBeside(std::string_view name);
// The host program is one of the project's that read DOS paths through the drive map themselves
// (the installer, pkunzip, the command interpreter, beside the running program): its arguments
// go to it as they are written.
bool ReadsDosPaths(std::string_view program);
// The program is a POSIX shell (sh, bash, dash, ...): it takes "-c" where a DOS interpreter
// takes "/C".
bool IsPosixShell(std::string_view program);
// A DOS path as one word of a POSIX shell command line: the host path it names (or the text when
// it names none), in single quotes.
std::string HostShellWord(std::string_view dos_path);

// For a program started with collect_environment: writes the final environment to the file
// named by KELM_ENVFILE as lines export NAME='value' (a POSIX shell can source it; names that are
// no shell names are left out). False when KELM_ENVFILE is not set or the file cannot be written.
bool HandBackEnvironment(const std::vector<std::string>& env);
// Reads such a file: the NAME=value strings of its export statements (a quoted value may hold
// line ends; a name exported twice has its last value); other lines are skipped. False when it cannot be read or holds no export statement
// at all (it is no environment then).
bool ReadEnvironmentFile(const std::string& host_path, std::vector<std::string>& env);
// Applies the final environment a program handed back to env, the caller's own, where `given` is
// what the program was started with: the file holds the program's whole environment, so a
// variable of `given` missing from it was removed and goes, one it changed or added is set, and
// one it left as it got it keeps the caller's value (a value the caller translated for the
// program, such as PATH, stays in the caller's form). Variables the file cannot carry (names
// that are no shell names) and KELM_ENVFILE stay as the caller holds them.
void ApplyReturnedEnvironment(std::vector<std::string>& env, const std::vector<std::string>& given,
                              const std::vector<std::string>& returned);

// The terminal handed to a started program and taken back. HandOverTerminal is false when there
// is no terminal to hand over (the headless backend). Taking it back repaints the whole screen.
bool HandOverTerminal();
void TakeBackTerminal();
bool TerminalHandedOver();
