#include "filemgr/filemanager.h"

#include <array>
#include <span>

#include "bible/help.h"
#include "bible/lister.h"
#include "editor/editor.h"
#include "filemgr/dirtable.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/dosfile.h"
#include "platform/process.h"
#include "platform/video.h"
#include "shell/config.h"
#include "shell/dialog.h"
#include "shell/programs.h"
#include "shell/screen.h"
#include "tools/printing.h"
#include "tools/tooldialog.h"
#include "ui/draw.h"
#include "ui/keyboard.h"
#include "ui/lineinput.h"
#include "ui/menu.h"
#include "ui/text.h"

FileManagerState file_manager;

namespace {

constexpr std::string_view kTitle = " KELM Datei-Manager │ Verzeichnis: "_cp;
constexpr std::string_view kNewFilePrompt = "Neue Datei: ";
constexpr std::string_view kTargetPrompt = "Zielverzeichnis: ";
constexpr std::string_view kNewNamePrompt = "Neuer Name: ";
constexpr std::string_view kDrivePrompt = "Laufwerk: ";
constexpr std::string_view kDeleteQuestion = " löschen (J/N)"_cp;
constexpr std::string_view kReplaceQuestion = "Datei existiert. Überschreiben (J/N)?"_cp;

// Enter on a file of these kinds runs it, or the user's file batch for it.
constexpr std::string_view kProgramExtensions[] = {".EXE", ".COM", ".BAT"};
constexpr std::string_view kBatchExtensions[] = {".TXT", ".DAT", ".LST"};

// Drives the prompt takes.
constexpr char kFirstDrive = 'A', kLastDrive = 'F';

bool HasExtension(std::string_view name, std::span<const std::string_view> extensions) {
  for (std::string_view e : extensions)
    if (name.find(e) != std::string_view::npos) return true;
  return false;
}

bool IsDirectoryEntry(std::string_view name) { return !name.empty() && name[0] == kDirectoryMark; }

// A file's entry: not a directory's, not a marker, not empty.
bool IsFileEntry(std::string_view name) {
  return !name.empty() && !IsDirectoryEntry(name) && name[0] != '\\';
}

// A file name as one word of a command line for the interpreter named by COMSPEC. A DOS name
// (an 8.3 name or a short alias) holds none of the characters a DOS interpreter reads as syntax
// (no blank, quote, < > |, + , ; = or /), so it stands as it is; a POSIX shell gets the host
// path in single quotes, since it would read & ; $ ( ) and the like.
std::string CommandWord(std::string_view name) {
  if (IsPosixShell(GetEnvValue("COMSPEC"))) return HostShellWord(name);
  return std::string(name);
}

// Footer, click and the name field behind the prompt; true when a text was typed and the field
// was not left with Esc.
bool Prompt(std::string_view text) {
  ShowFooter(text);
  Click();
  EditLine(file_manager.name_field, static_cast<int>(kNameFieldWidth));
  return !file_manager.name_field.empty() && keyboard.last_key_code != key::kEsc;
}

// The file (not a directory) exists.
bool FileExists(std::string_view name) {
  if (name.find_first_of("*?") != std::string_view::npos) return false;
  SearchRec rec;
  DosFindFirst(name, dosattr::kReadOnly | dosattr::kHidden | dosattr::kSystem | dosattr::kArchive, rec);
  return dos.dos_error == 0 && (rec.attr & dosattr::kDirectory) == 0;
}

// A file about to be created anew: true when there is none of the name or the user lets it be
// replaced.
bool MayReplace(std::string_view name) {
  if (!FileExists(name)) return true;
  ShowFooter(kReplaceQuestion);
  Click();
  AskYesNo();
  return shell.answer_key == 'J';
}

// F4: an empty file of the typed name, then the editor on it.
void NewFile() {
  if (!Prompt(kNewFilePrompt)) return;
  AddDefaultExtension(file_manager.name_field);
  const std::string name = file_manager.name_field;
  if (!MayReplace(name)) return;
  TextFile f;
  if (TextOpen(f, name, FileMode::create) != 0) {
    ShowError(err::kCannotOpen);
    return;
  }
  if (const uint16_t e = TextClose(f); e != 0) {
    ShowWriteError(e);
    return;
  }
  EditFile(name, editmode::kPath);
}

// F6: the file under the typed name; never onto a name that exists.
void RenameFile() {
  if (!Prompt(kNewNamePrompt)) return;
  AddDefaultExtension(file_manager.name_field);
  if (!IsFileEntry(file_manager.selected_name) ||
      DosRename(file_manager.selected_name, file_manager.name_field) != 0)
    ShowError(err::kWrongInput);
}

// F8: after the question, the file deleted; a delete the system refuses says so.
void DeleteFile() {
  ShowFooter(file_manager.selected_name + std::string(kDeleteQuestion));
  AskYesNo();
  if (shell.answer_key != 'J') return;
  const uint16_t e = DosDelete(file_manager.selected_name);
  if (e == doserr::kFileNotFound || e == doserr::kPathNotFound)
    ShowError(err::kFileNotFound);
  else if (e != 0)
    ShowError(err::kCannotDelete);
}

// The cleaned form of a chunk of a text file: no "$" and no "\", every tab eight blanks, line
// ends (CR LF, a lone CR or LF) as CR LF. cr_pending: the chunk before ended in a CR, whose LF
// may start this one; line_open: text was written since the last line end.
void CleanChunk(std::string_view in, std::string& out, bool& cr_pending, bool& line_open) {
  for (char c : in) {
    if (cr_pending) {
      cr_pending = false;
      if (c == '\n') continue;
    }
    switch (c) {
      case '$':
      case '\\':
        break;
      case '\t':
        out.append(8, ' ');
        line_open = true;
        break;
      case '\r':
        cr_pending = true;
        [[fallthrough]];
      case '\n':
        out += "\r\n";
        line_open = false;
        break;
      default:
        out.push_back(c);
        line_open = true;
        break;
    }
  }
}

// F9: a cleaned copy of the selected file under the typed name. Lines are copied whole, however
// long.
void CleanedCopy() {
  if (!Prompt(kNewFilePrompt)) return;
  AddDefaultExtension(file_manager.name_field);
  const std::string& from = file_manager.selected_name;
  const std::string to = file_manager.name_field;
  if (DosSameFile(from, to)) {
    ShowError(err::kSameFile);
    return;
  }
  TextFile in;
  if (TextOpen(in, from, FileMode::read) != 0) {
    ShowError(err::kFileNotFound);
    return;
  }
  if (!MayReplace(to)) return;
  TextFile out;
  if (TextOpen(out, to, FileMode::create) != 0) {
    ShowError(err::kCannotOpen);
    return;
  }
  std::string cleaned;
  bool cr_pending = false, line_open = false;
  for (std::string_view chunk = TextBuffered(in); !chunk.empty(); chunk = TextBuffered(in)) {
    cleaned.clear();
    CleanChunk(chunk, cleaned, cr_pending, line_open);
    TextTake(in, chunk.size());
    if (!TextWrite(out, cleaned)) break;
  }
  if (line_open) TextWrite(out, "\r\n");
  TextClose(in);
  if (const uint16_t e = TextClose(out); e != 0) ShowWriteError(e);
}

// Enter on "[Laufw.]": a letter A to F until one is typed or Esc; then that drive.
void ChangeDrive() {
  uint8_t letter = 0;
  for (;;) {
    ShowFooter(kDrivePrompt);
    Click();
    const uint8_t k = GetKeyCode();
    if (k == key::kEsc) return;
    letter = AsciiUpper(k);
    ConsoleWriteChar(letter);
    ConsoleWrite(":");
    if (letter >= kFirstDrive && letter <= kLastDrive) break;
  }
  if (DosSetCurrentDrive(static_cast<char>(letter)) != 0) ShowError(err::kWrongDrive);
}

// Enter: into a directory, onto another drive, a program run, or the file batch for a text.
void DefaultAction() {
  const std::string& name = file_manager.selected_name;
  if (IsDirectoryEntry(name)) {
    if (DosChDir(std::string_view(name).substr(1)) != 0) ShowError(err::kWrongDirectory);
  } else if (name == kDriveMarker) {
    ChangeDrive();
  } else if (!IsFileEntry(name)) {
    // the entry of ".": nothing to do
  } else if (HasExtension(name, kProgramExtensions)) {
    RunCommand(ProgramCommand(name));
  } else if (HasExtension(name, kBatchExtensions)) {
    RunFileBatch(name);
  }
}

// The action of the key that ended the grid, on the selected name.
void Act(char letter) {
  const std::string& name = file_manager.selected_name;
  const bool file = IsFileEntry(name);
  switch (letter) {
    case fkey::kF1:
      ShowHelp(helptopic::kFileManager);
      break;
    case fkey::kF2:
      if (file) ListFileWithSwaps(name);
      break;
    case fkey::kF3:
      if (file) EditFile(name, editmode::kPath);
      break;
    case fkey::kF4:
      NewFile();
      break;
    case fkey::kF5:
      if (file && Prompt(kTargetPrompt)) RunCommand(CopyCommand(name, file_manager.name_field));
      break;
    case fkey::kF6:
      RenameFile();
      break;
    case fkey::kF7:
      if (file) PrintFile(name);
      break;
    case fkey::kF8:
      if (file) DeleteFile();
      break;
    case fkey::kF9:
      if (file) CleanedCopy();
      break;
    case fkey::kF10:
      file_manager.leave = true;
      break;
    default:
      DefaultAction();
      break;
  }
}

// The file manager's screen: the title with the current directory, the footer, the grid.
void DrawFrame() {
  ConsoleSetArea(1, 1, kScreenCols, kScreenRows);
  SetTextAttr(MenuColour());
  ConsoleClearArea();
  SetTextAttr(FooterColour());
  ConsoleGotoXY(1, 1);
  ConsoleClearEol();
  const std::string title = std::string(kTitle) + DosCurrentDirectory();
  ConsoleWrite(std::string_view(title).substr(0, kScreenCols));
  ConsoleGotoXY(1, kScreenRows);
  ConsoleClearEol();
  ConsoleWrite(kFileManagerFooter);
  SetTextAttr(MenuColour());
}

// One pass: the directory read and shown, one entry picked, one action.
void OnePass() {
  DirectoryTable table;
  BuildDirectoryTable(table);
  std::array<std::string_view, kDirectoryEntries> views;
  for (int i = 0; i < kDirectoryEntries; ++i) views[i] = table.entries[i];
  uint16_t choice = file_manager.choice;
  MenuChoice(kGridX, kGridY, kGridWidth, kGridColumns, views.data(), table.count, choice, false,
             MenuColour(), BarColour(), false);
  const int entry = choice & 0xFF;
  if (entry == 0) {  // Esc
    file_manager.leave = true;
    return;
  }
  file_manager.choice = static_cast<uint16_t>(entry);
  if ((choice & (kLeaveLeft | kLeaveRight)) != 0) return;  // sideways out of a single row: nothing
  const char letter = keyboard.last_key_code == key::kFunction ? keyboard.function_key_letter : fkey::kNone;
  if (table.overflow && entry == table.count) {
    // "Überlauf!" is no file: help and leaving work, every other action says so.
    if (letter == fkey::kF1 || letter == fkey::kF10)
      Act(letter);
    else
      ShowError(err::kOverflowEntry);
    return;
  }
  file_manager.selected_name = table.entries[entry - 1];
  if (file_manager.selected_name == std::string(1, kDirectoryMark) + ".")
    file_manager.selected_name = kCurrentDirMarker;
  else if (file_manager.selected_name == kDriveEntry)
    file_manager.selected_name = kDriveMarker;
  Act(letter);
}

}  // namespace

std::string CopyCommand(std::string_view file_name, std::string_view target) {
  return "copy " + CommandWord(file_name) + " " + std::string(target);
}

std::string ProgramCommand(std::string_view file_name) { return CommandWord(file_name); }

void FileManager() {
  shell.main_screen_flag = false;
  file_manager.name_field.clear();
  file_manager.choice = 1;
  file_manager.leave = false;
  while (!file_manager.leave) {
    DrawFrame();
    OnePass();
  }
  shell.main_screen_flag = true;
  RestoreMainScreen();
}
