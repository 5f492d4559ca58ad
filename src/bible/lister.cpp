#include "bible/lister.h"

#include <algorithm>
#include <array>

#include "bible/books.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/dosfile.h"
#include "platform/memory.h"
#include "platform/video.h"
#include "shell/config.h"
#include "shell/dialog.h"
#include "ui/draw.h"
#include "ui/keyboard.h"
#include "ui/lineinput.h"
#include "ui/text.h"
#include "ui/window.h"

Lister lister;

namespace {

constexpr std::string_view kTitle = "KELM Text-Lister  │  Text: "_cp;
constexpr std::string_view kKeyLine =
    "F1 Hilfe │F2 Suche │F3 weiter│F4 Vers  │F5 Swap  │               │F10/ESC Ende"_cp;
static_assert(kKeyLine.size() == 78, "the key line never reaches column 80 of row 25");

constexpr int64_t kLoadReserve = 200;   // loading stops below this largest free block
constexpr int64_t kShortMemory = 300;   // below this after loading the user is told
constexpr int kViewTop = 2, kViewBottom = 24;
static_assert(kViewBottom - kViewTop + 1 == kViewRows);

// The input box of the lister's prompts and messages.
constexpr int kBoxX1 = 2, kBoxY1 = 20, kBoxX2 = 78, kBoxY2 = 22, kBoxTextX = 4, kBoxTextY = 21;

std::string_view Line(int i) { return TextOf(lister.line_table[i - 1]); }

void StoreLine(int i, std::string_view text) {
  DisposeText(lister.line_table[i - 1]);
  lister.line_table[i - 1] = NewText(text);
}

void ViewArea() { ConsoleSetArea(1, kViewTop, kScreenCols, kViewBottom); }

// Line i at column 1 of view row `row`. A line wider than the screen is cut at column 80, and
// its characters are shown as they stand, so no line ever moves the cursor to another row or
// scrolls the view.
void WriteRow(int row, int i) {
  const std::string_view text = Line(i).substr(0, kScreenCols);
  const int y = console.y1 + row - 1;
  for (std::size_t k = 0; k < text.size(); ++k)
    VideoCell(console.x1 + static_cast<int>(k), y) = {static_cast<uint8_t>(text[k]), console.text_attr};
  ConsoleGotoXY(std::min(static_cast<int>(text.size()) + 1, kScreenCols), row);
}

void ShowPage() {
  if (lister.b >= lister.n) return;
  ConsoleClearArea();
  for (int row = 1; row <= kViewRows; ++row) {
    if (lister.b >= lister.m) continue;
    lister.b += 1;
    WriteRow(row, lister.b);
  }
}

// A window of the lister opens over the view. When memory leaves no room for it, a bell
// instead: nothing is written, the view stays as it is and output still goes to it (false:
// the caller shows and asks nothing, and has nothing to close).
bool OpenListerWindow(uint8_t attr, int x1, int y1, int x2, int y2) {
  if (OpenShadowWindow(attr, x1, y1, x2, y2)) return true;
  SetTextAttr(WindowColour());
  ViewArea();
  ConsoleWriteChar(7);
  return false;
}

// The input box of the prompts and messages, the cursor at its text.
bool OpenInputBox() {
  if (!OpenListerWindow(FooterColour(), kBoxX1, kBoxY1, kBoxX2, kBoxY2)) return false;
  ConsoleSetArea(1, 1, kScreenCols, kScreenRows);
  ConsoleGotoXY(kBoxTextX, kBoxTextY);
  SetTextAttr(FooterColour());
  return true;
}

// Closes a box or the help screen: the screen beneath comes back and output goes to the view
// again. The lister's key line on row 25 stays as it is.
void CloseListerWindow() {
  CloseWindow();
  CloseWindow();
  dialogs.window_count -= 2;
  SetTextAttr(WindowColour());
  ViewArea();
}

void Tell(std::string_view message) {
  if (!OpenInputBox()) return;
  ConsoleWrite(message);
  GetKeyCode();
  CloseListerWindow();
}

// The first line from `start` on (up to the line before the last) that contains the search
// text is shown on the top row in the bright window colour, the lines after it below.
void Search(int start) {
  if (start < 1) start = 1;
  int found = 0;
  if (!lister.search_text.empty())
    for (int i = start; i <= lister.m - 1; ++i)
      if (Line(i).find(lister.search_text) != std::string_view::npos) {
        found = i;
        break;
      }
  if (found == 0) {
    Tell("Suchbegriff nicht gefunden");
    return;
  }
  ConsoleClearArea();
  SetTextAttr(BrightWindowColour());
  WriteRow(1, found);
  SetTextAttr(WindowColour());
  int last = found;
  for (int row = 2; row <= kViewRows && last < lister.m; ++row) WriteRow(row, ++last);
  lister.b = last;
}

void PageDown() { ShowPage(); }

void PageUp() {
  if (lister.b < 26) return;
  lister.b = std::max(lister.b - 46, 0);
  ShowPage();
}

void LineDown() {
  if (lister.b + 1 > lister.m) return;
  ConsoleGotoXY(1, 1);
  ConsoleDeleteRow();
  lister.b += 1;
  WriteRow(kViewRows, lister.b);
}

void LineUp() {
  if (lister.b < 24) return;
  ConsoleGotoXY(1, 1);
  ConsoleInsertRow();
  WriteRow(1, lister.b - 23);
  lister.b -= 1;
}

// Home and End arrive as 17 with ^S or ^D pending; the pending code stays and arrives next.
void HomeOrEnd() {
  if (keyboard.macro_queue.empty()) return;
  const uint8_t pending = static_cast<uint8_t>(keyboard.macro_queue.front());
  if (pending == key::kCtrlS) {
    lister.b = 0;
    ShowPage();
  } else if (pending == key::kCtrlD) {
    lister.b = std::max(lister.n - kViewRows, 0);
    ShowPage();
  }
}

void Find() {
  if (!OpenInputBox()) return;
  ConsoleWrite("Suchbegriff: ");
  EditLine(lister.search_text, kSearchFieldWidth);
  SetTextAttr(WindowColour());
  const bool cancelled = lister.search_text.empty() || keyboard.last_key_code == key::kEsc;
  CloseListerWindow();
  if (!cancelled) Search(lister.b - 22);
}

void FindNext() { Search(lister.b - 21); }

void GoToVerse() {
  if (!OpenInputBox()) return;
  ConsoleWrite("Kapitel: ");
  int16_t chapter = 0;
  EditInteger(chapter, 3);
  if (chapter == 0 || keyboard.last_key_code == key::kEsc) {
    CloseListerWindow();
    return;
  }
  ConsoleWrite("  Vers: ");
  int16_t verse = 0;
  EditInteger(verse, 3);
  CloseListerWindow();
  if (verse == 0 || keyboard.last_key_code == key::kEsc) return;
  lister.search_text = "$" + std::to_string(chapter) + "/" + std::to_string(verse) + "$";
  Search(1);
}

void HelpScreen() {
  if (!OpenListerWindow(HelpWindowColour(), 3, 3, 77, 22)) return;
  const std::string rule = "   " + std::string(46, '\xC4');
  const std::string arrows = "   \x18\x19,Pgup,PgDn";
  const std::string_view lines[] = {
      "",
      "   H I L F E",
      "",
      "   TASTE:          FUNKTION: ",
      rule,
      arrows,
      "   Home,End:       Bewegen im Text ",
      "",
      "   F2, F:          Finde Text",
      "",
      "   F3, R:          Weitersuchen ",
      "",
      "   F4, V:          Gehe zu (Kapitel und) Vers ...",
      "",
      "   F5, S:          Swapping in Bibeltext zur Fundstelle",
      "",
      "   Bitte TASTE drücken ..."_cp,
  };
  const std::size_t count = std::size(lines);
  for (std::size_t i = 0; i < count; ++i) {
    if (i + 1 < count)
      ConsoleWriteLn(lines[i]);
    else
      ConsoleWrite(lines[i]);
  }
  GetKeyCode();
  CloseListerWindow();
}

// A header line of the search list names a book file and starts with neither a blank nor "-".
bool IsHeaderLine(std::string_view line) {
  return line.find(".TXT") != std::string_view::npos && line[0] != ' ' && line[0] != '-';
}

void FindSwapTarget() {
  lister.return_position = lister.b;
  int header = 0;
  for (int i = std::max(lister.b - 22, 1); i <= lister.b - 1; ++i)
    if (IsHeaderLine(Line(i))) {
      header = i;
      break;
    }
  if (header == 0) {
    lister.return_position = 0;  // nothing to come back to
    Tell("Fundstelle nicht gefunden");
    return;
  }
  const std::string_view h = Line(header);
  lister.swap_book = std::string(h.substr(0, h.find(".TXT"))).append(".TXT").substr(0, kSwapNameWidth);
  const std::string_view hit = Line(header + 1);
  const std::size_t blank = hit.find(' ');
  if (blank == std::string_view::npos) {
    lister.return_position = 0;
    Tell("Fundstelle ist verändert/unklar"_cp);
    return;
  }
  lister.swap_marker = std::string(hit.substr(0, std::min(blank, kSwapNameWidth)));
  lister.swap_state = SwapState::found;
}

void Swap() {
  if (lister.swap_state == SwapState::in_bible) {
    lister.leave = true;
  } else if (lister.swap_state == SwapState::none) {
    FindSwapTarget();
    if (lister.swap_state == SwapState::found) lister.leave = true;
  }
}

void Leave() {
  // Leaving the Bible text of a swap ends the round trip: its return position is of no use now.
  if (lister.swap_state == SwapState::in_bible) lister.return_position = 0;
  lister.swap_state = SwapState::ended;
  lister.leave = true;
}

using Action = void (*)();

struct KeyAction {
  uint8_t code;   // key code
  char letter;    // function-key letter with code 255, else ' '
  Action action;  // what the key does
};

constexpr std::array<KeyAction, 27> kKeys = {{
    {key::kPgDn, ' ', PageDown}, {key::kEnter, ' ', PageDown}, {key::kPgUp, ' ', PageUp},
    {key::kDown, ' ', LineDown}, {key::kUp, ' ', LineUp},      {key::kCtrlQ, ' ', HomeOrEnd},
    {'F', ' ', Find},            {'f', ' ', Find},             {key::kFunction, fkey::kF2, Find},
    {'R', ' ', FindNext},        {'r', ' ', FindNext},         {key::kFunction, fkey::kF3, FindNext},
    {'V', ' ', GoToVerse},       {'v', ' ', GoToVerse},        {key::kFunction, fkey::kF4, GoToVerse},
    {'H', ' ', HelpScreen},      {'h', ' ', HelpScreen},       {key::kFunction, fkey::kF1, HelpScreen},
    {'S', ' ', Swap},            {'s', ' ', Swap},             {key::kFunction, fkey::kF5, Swap},
    {key::kEsc, ' ', Leave},     {key::kFunction, fkey::kF10, Leave},
    // F6 to F9 do nothing.
    {key::kFunction, fkey::kF6, nullptr}, {key::kFunction, fkey::kF7, nullptr},
    {key::kFunction, fkey::kF8, nullptr}, {key::kFunction, fkey::kF9, nullptr},
}};

constexpr bool KeysAreDistinct() {
  for (std::size_t i = 0; i < kKeys.size(); ++i)
    for (std::size_t k = 0; k < i; ++k)
      if (kKeys[i].code == kKeys[k].code && kKeys[i].letter == kKeys[k].letter) return false;
  return true;
}
static_assert(KeysAreDistinct());

void HandleKey(uint8_t code) {
  const char letter = code == key::kFunction ? keyboard.function_key_letter : ' ';
  for (const KeyAction& k : kKeys)
    if (k.code == code && k.letter == letter) {
      if (k.action != nullptr) k.action();
      return;
    }
}

// Reads the file into the table: at most 5978 lines while memory lasts, then the filler lines.
// False when the table was full before the file ended.
bool Load(TextFile& f) {
  std::string line;
  int64_t largest = MaxAvail();
  lister.n = 0;
  while (largest >= kLoadReserve && lister.n < kMaxListedLines) {
    largest = MaxAvail();
    if (!TextReadLine(f, line, kListedLineWidth)) break;
    lister.n += 1;
    StoreLine(lister.n, line);
  }
  const bool cut = lister.n == kMaxListedLines && !TextEof(f);
  for (int i = 1; i <= kFillerLines; ++i) StoreLine(lister.n + i, " ");
  lister.m = lister.n + kFillerLines;
  return cut;
}

void TellLoading(std::string_view message) {
  DrawMessageBox();
  ConsoleWrite(message);
  ConsoleWrite("Bitte Taste drücken."_cp);
  GetKeyCode();
}

// The lines of the listing go back to empty texts, as the table stands between listings.
void Unload() {
  for (int i = 1; i <= lister.m; ++i) StoreLine(i, {});
  lister.n = lister.m = lister.b = 0;
}

}  // namespace

void ReleaseLineTable() {
  for (uint8_t*& entry : lister.line_table) {
    DisposeText(entry);
    entry = nullptr;
  }
}

void InitLineTable() {
  ReleaseLineTable();
  for (uint8_t*& entry : lister.line_table) entry = NewText({});
  lister.n = lister.m = lister.b = 0;
  lister.swap_state = SwapState::none;
  lister.swap_book.clear();
  lister.swap_marker.clear();
  lister.return_position = 0;
}

void ListFile(std::string_view path) {
  if (lister.swap_state == SwapState::in_bible) lister.swap_state = SwapState::none;
  // Back from the Bible text of a swap: the file was listed before in this run.
  const bool returning = lister.swap_state != SwapState::found && lister.return_position != 0;
  TextFile f;
  if (TextOpen(f, path, FileMode::read) != 0) {
    ShowError(err::kFileNotFound);
    return;
  }
  lister.path = std::string(path.substr(0, kListedLineWidth));
  lister.search_text = config.first_search_word;
  lister.b = 0;
  lister.leave = false;

  DrawMessageBox();
  ConsoleWrite(lister.path);
  ConsoleWrite(" wird eingelesen ...");
  const bool cut = Load(f);
  TextClose(f);
  if (MaxAvail() < kShortMemory) TellLoading("Speicher voll! ");
  if (cut && !returning) TellLoading("Datei zu lang! Nur die ersten 5978 Zeilen. ");

  ConsoleSetArea(1, 1, kScreenCols, kScreenRows);
  ConsoleClearArea();
  ConsoleGotoXY(1, 1);
  SetTextAttr(FooterColour());
  ConsoleClearEol();
  const std::string title = std::string(kTitle) + lister.path;
  ConsoleWrite(std::string_view(title).substr(0, kScreenCols));  // cut at column 80
  ConsoleGotoXY(1, kScreenRows);
  ConsoleClearEol();
  ConsoleWrite(kKeyLine);
  SetTextAttr(WindowColour());
  ViewArea();
  ConsoleClearArea();

  if (lister.swap_state == SwapState::found) {
    lister.search_text = lister.swap_marker;
    Search(1);
    lister.swap_state = SwapState::in_bible;
  } else if (lister.return_position != 0) {
    lister.b = std::max(lister.return_position - kViewRows, 0);
    lister.return_position = 0;
    ShowPage();
  } else {
    ShowPage();
  }

  while (!lister.leave) HandleKey(GetKeyCode());

  Unload();
  ConsoleSetArea(1, 1, kScreenCols, kScreenRows);
}

void ListFileWithSwaps(std::string_view path) {
  lister.swap_state = SwapState::none;
  lister.return_position = 0;
  for (;;) {
    ListFile(path);
    // A listing ends only by Esc or F10, by a swap target, or by F5 in a listing opened at a
    // swap marker; left as it was, the file could not be opened.
    if (lister.swap_state == SwapState::none || lister.swap_state == SwapState::ended) break;
    if (lister.swap_state == SwapState::found) ListFile(BookFilePath(lister.swap_book));
    if (lister.swap_state == SwapState::ended) break;
  }
}
