// Starting programs from the main program: the environment lookup, the program start, single
// commands through the command interpreter named by COMSPEC, the user's two batch files (the
// book batch with its placeholder "<BUCH>", the file batch with "<DATEI>") and the DOS shell.
//
// While a started program runs the terminal is its own: the normal screen in cooked mode, mouse
// reporting off, as it was before kelm4 started. The batch files keep it so from line to line
// (what the lines wrote stays readable up to "Bitte Taste drücken."); afterwards kelm4 takes the
// terminal back and repaints.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The value of an environment variable (at most 255 characters), or an empty text. The name is
// compared in capitals with the environment's names as they stand. DOS error 0 when found, 1 when
// not.
std::string GetEnvValue(std::string_view name);
// Starts the program with the command tail and waits for it. DOS error 0 when it ran, otherwise
// why it could not start (a tail beyond what the host takes is refused, never cut). The tail
// "/C line" gives the program the two arguments "/C" (for a POSIX shell "-c") and the line; any
// other tail is one argument, an empty tail none.
void RunProgram(std::string_view path, std::string_view tail);
// One command line through the command interpreter; error 3 when it could not start.
void RunCommand(std::string_view line);
// The main menu's "Batch ausführen": every line of the book batch file through the command
// interpreter, "<BUCH>" replaced by the current book's path; then "Bitte Taste drücken.".
void RunBookBatch();
// The file batch for a file of the current directory: 0 when it ran, otherwise the error of
// opening the batch file (nothing is shown then). The caller repaints.
uint16_t RunFileBatch(std::string_view file_name);
// "DOS-Shell": the command interpreter at its prompt until EXIT.
void DosShell();
