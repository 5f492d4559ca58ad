// kelm4-command, the command interpreter of the DOS world: command lines with redirection, the
// built-in commands, batch files, and host programs started along PATH. Paths are DOS paths over
// the drive map of the platform; texts are code page 437; messages are German, as the DOS of the
// time gave them. Error messages go to the console; what a command reports goes to its output,
// which > and >> redirect.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "platform/dosfile.h"

// Where a command's output or input is.
enum class Device : uint8_t {
  console,  // CON: the terminal (or, in tests, the captured text)
  file,     // a DOS file
  null,     // NUL
  printer,  // PRN, LPT1
};

struct Redirect {
  Device device = Device::console;  // where it goes
  std::string path;                 // the DOS file of Device::file
  bool append = false;              // >> (output only)
};

// The output of the running command, opened when it first writes.
struct Output {
  Redirect to;            // where it goes
  TextFile file;          // the open file of Device::file
  bool opened = false;    // the file or printer job is open
  bool touched = false;   // the file was written or given to a program: what follows is
                          // written behind
  bool failed = false;    // a write or the opening failed
  uint16_t error = 0;     // the DOS error of that failure
};

// The input of the running command.
struct Input {
  Redirect from;          // where it comes from
  TextFile file;          // the open file of Device::file
  bool opened = false;    // the file was opened
};

// A batch file being run.
struct Batch {
  std::string path;                // its DOS path, as %0 shows it
  std::vector<std::string> args;   // %0 (the name as called) and its arguments
  std::size_t shift = 0;           // arguments SHIFT has moved away
  std::vector<std::string> lines;  // its lines
  std::size_t next = 0;            // the line that runs next
};

struct CommandInterpreter {
  std::vector<std::string> env;      // the environment: NAME=value, as the host holds them
  std::string host_path;             // the host's PATH when the interpreter started
  int errorlevel;                    // ERRORLEVEL: the status of the last command
  bool echo;                         // batch lines are shown before they run (ECHO ON)
  bool exit_requested;               // EXIT was given
  std::vector<Batch> batches;        // the batch files running; the one running last (CALL)
  std::vector<std::string> history;  // lines typed at the prompt, oldest first
  Output* out;                       // the running command's output
  Input* in;                         // the running command's input
  std::string* captured;             // tests: console output collected here, not shown
  std::string* typed;                // tests: console input (keys, lines) taken from here
  long batch_lines_left;             // tests: batch lines that may still run before every batch
                                     // file stops, as after Ctrl-C and J (negative: no limit)
};
extern CommandInterpreter interp;

// The environment of the host, ECHO ON, ERRORLEVEL 0, no batch running.
void InitInterpreter();

// Runs one command line (a batch file it names runs to its end) and returns ERRORLEVEL.
int RunCommandLine(std::string_view line);
// The interactive prompt until EXIT or the end of input; returns ERRORLEVEL.
int InteractiveLoop();
// The prompt as PROMPT (default $P$G) gives it.
std::string PromptText();

// Console output of messages (never redirected) and of the command's output.
void ToConsole(std::string_view cp437);
void Message(std::string_view cp437);   // the text and a line end
void Put(std::string_view cp437);       // to the command's output
void PutLine(std::string_view cp437 = {});
// Ends what an output holds open: a file takes effect (one nothing was written to is made empty,
// as > makes it), a print job is sent. False (with a message) when it could not.
bool FinishOutput(Output& o);
// One key from the console (or the command's input): its character, 0 at the end of input.
int ReadConsoleKey();
// Asks until J or N; true for J.
bool AskYesNo(std::string_view question);

// Environment values by name in capitals (a name as stored, compared without case).
bool GetVariable(std::string_view name, std::string& value);  // value in code page 437
void SetVariable(std::string_view name, std::string_view cp437_value);

// The built-in commands. Each takes the rest of the line after its name and returns the status.
using Builtin = int (*)(std::string_view args);
Builtin FindBuiltin(std::string_view name);

// The messages of the interpreter.
namespace msg {
inline constexpr std::string_view kBadCommand = "Befehl oder Dateiname nicht gefunden."_cp;
inline constexpr std::string_view kFileNotFound = "Datei nicht gefunden"_cp;
inline constexpr std::string_view kDuplicateName = "Doppelter Dateiname oder Datei nicht gefunden"_cp;
inline constexpr std::string_view kInvalidDrive = "Ungültiges Laufwerk angegeben"_cp;
inline constexpr std::string_view kInvalidDirectory = "Ungültiges Verzeichnis"_cp;
inline constexpr std::string_view kCannotMakeDirectory = "Verzeichnis kann nicht erstellt werden"_cp;
inline constexpr std::string_view kCannotRemoveDirectory =
    "Ungültiger Pfad, kein Verzeichnis oder Verzeichnis nicht leer"_cp;
inline constexpr std::string_view kCurrentDirectory = "Aktuelles Verzeichnis kann nicht entfernt werden"_cp;
inline constexpr std::string_view kAccessDenied = "Zugriff verweigert"_cp;
inline constexpr std::string_view kDeleteAll =
    "Alle Dateien im Verzeichnis werden gelöscht! Sind Sie sicher (J/N)?"_cp;
inline constexpr std::string_view kBadParameter = "Ungültiger Parameter"_cp;
inline constexpr std::string_view kMissingParameter = "Erforderlicher Parameter fehlt"_cp;
inline constexpr std::string_view kPause = "Eine beliebige Taste drücken, um fortzusetzen . . ."_cp;
inline constexpr std::string_view kCopySelf = "Datei kann nicht auf sich selbst kopiert werden"_cp;
inline constexpr std::string_view kDiskFull = "Nicht genügend Speicherplatz auf dem Datenträger"_cp;
inline constexpr std::string_view kWriteFault = "Schreibfehler auf dem Datenträger"_cp;
inline constexpr std::string_view kCannotCreate = "Datei kann nicht erstellt werden"_cp;
inline constexpr std::string_view kSyntax = "Syntaxfehler"_cp;
inline constexpr std::string_view kLabelNotFound = "Sprungmarke nicht gefunden"_cp;
inline constexpr std::string_view kBatchMissing = "Stapelverarbeitungsdatei fehlt"_cp;
inline constexpr std::string_view kAbortBatch = "Stapelverarbeitung abbrechen (J/N)?"_cp;
inline constexpr std::string_view kNoPath = "Kein Pfad"_cp;
inline constexpr std::string_view kEchoOn = "ECHO ist eingeschaltet"_cp;
inline constexpr std::string_view kEchoOff = "ECHO ist ausgeschaltet"_cp;
inline constexpr std::string_view kDosProgram = "DOS-Programme können hier nicht ausgeführt werden"_cp;
inline constexpr std::string_view kCannotRun = "Programm kann nicht ausgeführt werden"_cp;
inline constexpr std::string_view kPrinterFault = "Fehler beim Schreiben auf Gerät PRN"_cp;
inline constexpr std::string_view kVersion = "KELM Befehlsinterpreter Version 4.0"_cp;
}  // namespace msg

// Helpers the built-ins share.
// The device a name stands for (NUL, CON, PRN, LPT1 in any directory, with any extension), or
// Device::file.
Device DeviceOf(std::string_view path);
// The words of an argument text: blanks and tabs separate, and with dos_delimiters commas,
// semicolons and '=' too (as batch arguments are split; a host program gets them in its words);
// double quotes keep blanks inside a word (and are dropped).
std::vector<std::string> SplitWords(std::string_view text, bool dos_delimiters = true);
// The text of a DOS message for a file operation's error code.
std::string_view FileErrorMessage(uint16_t err);
// Whether a DOS path names an existing directory (a drive's root included).
bool IsDirectory(std::string_view path);
// The directory part of a path (up to and with its last '\' or the drive's ':'), and the name.
std::string_view DirectoryPart(std::string_view path);
std::string_view NamePart(std::string_view path);
// dir + name with one backslash between them (none after a bare drive "C:").
std::string JoinPath(std::string_view dir, std::string_view name);
bool HasWildcards(std::string_view s);
// A name made from a wildcard pattern and a name: '?' takes the name's character, '*' the rest
// of its part (base or extension).
std::string ApplyPattern(std::string_view pattern, std::string_view name);
inline constexpr std::size_t kLabelWidth = 8;  // significant characters of a batch label
// The status a built-in returns when it leaves ERRORLEVEL as it was (ECHO, REM, IF, GOTO, ...).
inline constexpr int kLevelUnchanged = -1;
// Runs a command whose redirection has been taken off (IF, FOR and CALL run their command so).
int RunSimpleCommand(std::string_view command);
// Runs a batch file with its arguments (words[0] as called); CALL returns to the batch that
// called, otherwise a running batch is replaced.
int RunBatch(std::string_view path, const std::vector<std::string>& words, bool call);
// Batch control: the running batch, or nullptr at the prompt.
Batch* CurrentBatch();
