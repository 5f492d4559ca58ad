// The installer's DOS side: the master environment (the environment of the command interpreter
// that started the installer, which SET changes and started programs see), Ctrl-C and the abort
// question, and the start of programs and of the command interpreter.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// The master environment from the host's process environment: the strings code page 437 holds
// become the block (in a block of their size and some room), the others stay host strings that
// programs get unchanged; KELM_ENVFILE is taken out and names the hand-back file.
void InitMasterEnvironment(const std::vector<std::string>& host_strings);
// The same from code page 437 strings, in a block of size bytes (tests).
void InitMasterEnvironment(const std::vector<std::string>& strings, int size);

// The value of a variable: the name (up to a blank, a control character or "=") in capitals,
// compared with the stored names; a stored name matches only when "=" follows it.
bool LookupEnv(std::string_view name, std::string& value);
// The name and value of the string at a 1-based index.
bool EnvStringAt(int index, std::string& name, std::string& value);
// SET storage: the old string removed, name (capitals, blanks left out) "=" value appended when
// the value is not empty and it fits the room (block size minus used bytes minus 3).
void SetEnv(std::string_view name, std::string_view value);
void ListEnv();  // every string and CR LF
// Used bytes of the block (strings with their NULs) and the room for a new string.
int EnvUsed();
int EnvRoom();
// The environment for started programs, as host strings.
std::vector<std::string> HostEnvironmentForPrograms();
// Hands the final environment to the command interpreter that started the installer (the file
// of KELM_ENVFILE); nothing when it is not set.
void HandBackMasterEnvironment();

// DOS's Ctrl-C check: a Ctrl-C at the front of the keyboard buffer is taken, "^C" written and the
// Ctrl-C handler called.
void CheckCtrlC();
// The Ctrl-C handler: with the break flag "1" the run ends with 255 after "Strg_Untbr".
void CtrlCHandler();
// The abort question after a Ctrl-C at a key wait: true when the user ended the run.
bool AskAbort();

// Starts a program (text: variant letter, program name, arguments) or a line through the
// command interpreter of COMSPEC; register A takes the exit code.
void LaunchProgram(std::string_view text);
void LaunchShellCommand(std::string_view line);
