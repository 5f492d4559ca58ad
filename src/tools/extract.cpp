#include "tools/extract.h"

#include <string>

#include "bible/books.h"
#include "bible/verserange.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/dosfile.h"
#include "shell/config.h"
#include "shell/dialog.h"
#include "shell/screen.h"
#include "tools/outputcheck.h"
#include "tools/tooldialog.h"
#include "tools/toolfields.h"
#include "ui/keyboard.h"
#include "ui/lineinput.h"
#include "ui/text.h"

namespace {

// The dialog window (20,8)-(60,20); its text goes to columns 22..59, rows 10..18.
constexpr ToolWindow kWindow = {20, 8, 60, 20, 22, 10, 59, 18};
constexpr int kNumberColumn = 19;  // where the four number fields start

// The prompt, then the number in its field at column 19 of the given row.
void AskNumber(std::string_view prompt, int row, int16_t& value) {
  ConsoleWrite(prompt);
  Click();
  ConsoleGotoXY(kNumberColumn, row);
  EditInteger(value, kChapterVerseWidth);
  ConsoleWriteLn();
}

}  // namespace

void ExtractPassage() {
  if (!OpenToolDialog(kWindow, "Kapitel und Versangaben dem Buch entsprechend eingeben, [ESC] Abbruch",
                      "TEXTAUSSCHNITT ERSTELLEN"))
    return;
  int16_t start_chapter = 0, start_verse = 0, end_chapter = 0, end_verse = 0;
  // Start and end; an end before the start is refused.
  AskNumber("Anfangskapitel: ", 3, start_chapter);
  if (ToolCancelled(start_chapter == 0)) return;
  AskNumber("Anfangsvers: ", 4, start_verse);
  if (ToolCancelled(start_verse == 0)) return;
  AskNumber("Endkapitel: ", 5, end_chapter);
  if (ToolCancelled()) return;
  if (end_chapter == 0) end_chapter = start_chapter;
  if (end_chapter < start_chapter) {
    ShowError(err::kWrongInput);
    return;
  }
  AskNumber("Endvers:  ", 6, end_verse);
  if (ToolCancelled()) return;
  if (end_verse == 0) end_verse = start_verse;
  if (start_chapter == end_chapter && end_verse < start_verse) {
    ShowError(err::kWrongInput);
    return;
  }
  // The file: ".TXT" when it has no extension, in capitals; SD.TXT collects.
  std::string& name = tool_fields.extract_file_name;
  ConsoleWrite("Datei: ");
  Click();
  EditLine(name, kExtractNameWidth);
  if (ToolCancelled(name.empty())) return;
  AddDefaultExtension(name);
  UpperCaseText(name);
  const bool append = name == kCollectingFile;
  // The output must not be the book it is cut from, nor a data file of the program.
  const std::string book_path = BookFilePath(config.book_file);
  TextFile book;
  if (TextOpen(book, book_path, FileMode::read) != 0) {
    ShowError(err::kFileNotFound);
    return;
  }
  if (OutputIsRead(name, {&book_path, 1})) {
    TextClose(book);
    ShowError(err::kSameFile);
    return;
  }
  TextFile out;
  uint16_t opened = TextOpen(out, name, append ? FileMode::append : FileMode::create);
  if (append && opened == doserr::kFileNotFound) opened = TextOpen(out, name, FileMode::create);
  if (opened != 0) {
    TextClose(book);
    ShowError(err::kCannotOpen);
    return;
  }
  // The passage through the line queue into the file.
  const VerseRange range = {std::to_string(start_chapter), std::to_string(start_verse),
                            std::to_string(end_chapter), std::to_string(end_verse + 1),
                            std::to_string(end_chapter + 1)};
  ConsoleWriteLn();
  ConsoleClearArea();
  ConsoleWriteLn("Ausschnitt wird erstellt...");
  ClearLineQueue();
  const bool whole = CopyVerseRange(config.book_file, range, book);
  if (const uint16_t failed = WriteLineQueue(out); failed != 0) {
    ShowWriteError(failed);  // the extract did not reach the disk whole: SD.TXT is as it was
    return;
  }
  if (!whole) {  // the message in the window is read before it closes
    ConsoleWrite("Bitte Taste drücken."_cp);
    GetKeyCode();
  }
  CloseShadowWindow();
}
