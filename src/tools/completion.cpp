#include "tools/completion.h"

#include <string>
#include <vector>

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

// The dialog window (10,10)-(70,19); its text goes to columns 12..69, rows 11..18.
constexpr ToolWindow kWindow = {10, 10, 70, 19, 12, 11, 69, 18};

constexpr std::string_view kAbbreviationFile = "KELM4.ABK";

// A chapter or verse field read as a whole number: leading blanks, an optional sign, digits and
// nothing else, within -32768..32767.
bool ReadNumber(std::string_view s, long& value) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  const bool negative = i < s.size() && s[i] == '-';
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  if (i >= s.size()) return false;
  long v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
    if (v > 32768) return false;
  }
  value = negative ? -v : v;
  return value >= -32768 && value <= 32767;
}

// Replaces one reference line by its passage; a line that names no book it can find, or whose
// end verse is no number, leaves nothing behind.
void CompleteReference(std::string_view line) {
  const ReferenceLine ref = ParseReferenceLine(line);
  std::string book = ref.book;
  UpperCaseText(book);
  if (book.find(".TXT") == std::string::npos) {
    book = LookUpAbbreviation(book);
    if (book.empty()) return;
  }
  long end_chapter = 0;
  if (!ReadNumber(ref.end_chapter, end_chapter)) end_chapter = 0;
  long end_verse = 0;
  if (!ReadNumber(ref.end_verse, end_verse)) return;
  const VerseRange range = {ref.start_chapter, ref.start_verse, ref.end_chapter,
                            std::to_string(end_verse + 1), std::to_string(end_chapter + 1)};
  TextFile file;
  if (TextOpen(file, BookFilePath(book), FileMode::read) != 0) {
    ConsoleWriteLn("Fehler! Buch " + book + " nicht gefunden");
    return;
  }
  CopyVerseRange(book, range, file);
}

// The target replaces its file when it is complete: it must be neither the source nor one of
// the books the passages come from, nor KELM4.ABK or another data file of the program.
bool TargetIsRead(const std::string& source, std::string_view target) {
  std::vector<std::string> reads = {source};
  for (const BookRow& row : kBookTable) reads.push_back(BookFilePath(row.file_name));
  return OutputIsRead(target, reads);
}

}  // namespace

std::string_view LookUpAbbreviation(std::string_view abbreviation) {
  TextFile file;
  if (TextOpen(file, config.program_directory + "\\" + std::string(kAbbreviationFile),
               FileMode::read) != 0) {
    ConsoleWriteLn("Fehler! KELM4.ABK nicht gefunden");
    return {};
  }
  const std::string quoted = "\"" + std::string(abbreviation) + "\"";
  std::string line;
  int n = 0;
  bool found = false;
  while (!found && TextReadLine(file, line, kMaxTextLength)) {
    UpperCaseText(line);
    n += 1;
    found = line.find(quoted) != std::string::npos;
  }
  TextClose(file);
  if (!found || n > kBookCount) return {};
  return kBookTable[static_cast<std::size_t>(n - 1)].file_name;
}

void CompleteText() {
  if (!OpenToolDialog(kWindow, "Bitte zu ergänzende ASCII-Datei angeben. [ESC] Abbruch"_cp,
                      "TEXTDATEI MIT BIBELSTELLEN ERGÄNZEN"_cp))
    return;
  // The source, ".TXT" when it has no extension.
  std::string& source_name = tool_fields.source_name;
  ConsoleWrite("Bitte Quelldatei angeben: ");
  Click();
  EditLine(source_name, kCompletionNameWidth);
  if (ToolCancelled(source_name.empty())) return;
  AddDefaultExtension(source_name);
  TextFile source;
  if (TextOpen(source, source_name, FileMode::read) != 0) {
    ShowError(err::kFileNotFound);
    return;
  }
  // The target, likewise; it must not be a file the completion reads.
  std::string& target_name = tool_fields.target_name;
  ConsoleWriteLn();
  ConsoleWrite("Bitte Zieldatei angeben:  ");
  Click();
  EditLine(target_name, kCompletionNameWidth);
  if (ToolCancelled(target_name.empty())) {
    TextClose(source);
    return;
  }
  AddDefaultExtension(target_name);
  if (TargetIsRead(source_name, target_name)) {
    TextClose(source);
    ShowError(err::kSameFile);
    return;
  }
  TextFile target;
  if (TextOpen(target, target_name, FileMode::create) != 0) {
    TextClose(source);
    ShowError(err::kCannotOpen);
    return;
  }
  // Every line of the source; reference lines become their passages.
  ConsoleWriteLn();
  ConsoleClearArea();
  ConsoleWriteLn("Datei wird bearbeitet...");
  ClearLineQueue();
  std::string line;
  while (TextReadLine(source, line, kSourceLineWidth)) {
    if (line.empty() || line[0] != '$')
      QueueLine(line);
    else
      CompleteReference(line);
  }
  if (const uint16_t failed = WriteLineQueue(target); failed != 0) {
    TextClose(source);
    ShowWriteError(failed);  // the target did not reach the disk whole
    return;
  }
  ConsoleWrite("Datei " + target_name + " erstellt. " + std::string("Bitte Taste drücken."_cp));
  GetKeyCode();
  TextClose(source);
  CloseShadowWindow();
}
