// The file manager: the current directory as a grid of names, and the commands on the entry the
// user picks: list, edit, create, copy, rename, print, delete and clean text files, change the
// directory and the drive, run programs and the user's file batch. The directory and the drive
// it leaves current stay so after it ends.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cp437.h"

inline constexpr std::size_t kNameFieldWidth = 20;  // characters typed at a prompt

// The two markers a picked entry becomes: the entry of "." (Enter does nothing on it) and
// "[Laufw.]" (Enter asks for a drive).
inline constexpr std::string_view kCurrentDirMarker = "\\\\";
inline constexpr std::string_view kDriveMarker = "\\\\\\";

inline constexpr std::string_view kFileManagerFooter =
    "F1 Hilfe│2 Listen│3 Edit│4 -neu│5 Kopie│6 Name│7 Druck│8 Lösch│9 Clear│10 Ende"_cp;
static_assert(kFileManagerFooter.size() == 78, "the footer never reaches column 80 of row 25");

struct FileManagerState {
  std::string selected_name;  // the entry the last action worked on (at most 12 characters, or a
                              // marker); kept for the whole run of the program
  std::string name_field;     // what the prompts offer: the last text typed (at most 20), with
                              // any ".TXT" added; emptied when the file manager starts
  uint16_t choice;            // the entry the grid highlights; 1 when the file manager starts
  bool leave;                 // the file manager ends after this pass
};
extern FileManagerState file_manager;

// The main menu's "Datei-Manager": runs until F10, or Esc where the grid takes it.
void FileManager();

// The command line that copies a file of the current directory to the target as typed. The name
// reaches the command interpreter as one argument that cannot run a command: its DOS name for
// the DOS interpreter, the host path in single quotes for a POSIX shell.
std::string CopyCommand(std::string_view file_name, std::string_view target);
// The command line that runs a program file of the current directory, on the same rules.
std::string ProgramCommand(std::string_view file_name);
