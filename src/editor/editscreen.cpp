/*
 * Draws text rows cell by cell into video memory and moves the cursor through the linked list of
 * lines. The cursor's line is held twice, in the list node and in the line buffer, so a command
 * that leaves the line or repaints from the list stores the buffer first and loads the new line at
 * its end. The line at the top of the window is not kept in the state: it is found by walking back
 * from the current line, so the current line, its number and the cursor row must change together.
 * Sideways scrolling is left mostly to FollowCursor, which the command loop calls before each key.
 */
#include "editor/editscreen.h"

#include <string>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/input.h"
#include "platform/video.h"
#include "ui/draw.h"
#include "ui/keyboard.h"

namespace {

// The gaps hold the numbers: "Zeile" ends in column 8 and its number fills 10 to 14, "Spalte" ends
// in column 20 and its number fills 22 to 24. The mode word follows the 25 label characters.
constexpr std::string_view kStatusLabels = "   Zeile      Spalte     ";
constexpr std::string_view kInsertWord = "Einfügen"_cp;
constexpr std::string_view kOverwriteWord = "Überschreiben"_cp;
constexpr int kLineNumberCol = 10, kLineNumberWidth = 5;
constexpr int kColumnNumberCol = 22, kColumnNumberWidth = 3;
constexpr int kModeWordCol = 26;
static_assert(kStatusLabels.size() == 25 && kModeWordCol == kStatusLabels.size() + 1);

constexpr uint8_t kIntensity = 0x08;

int Length(const EditState& st) { return static_cast<int>(st.buffer.size()); }

// Column and row both count from 1. With the window's top at screen row 2 and a status line, text
// row 1 lands on screen row 2 + 1 + 1 - 1 = 3.
Cell& TextCell(const EditState& st, int window_col, int row) {
  return VideoCell(console.x1 + window_col - 1, console.y1 + st.top_offset + row - 1);
}

Cell CellOf(uint8_t ch) {
  // Adding 64 turns code 1 into A and 27 into [; the colour alone tells them from typed letters.
  if (ch < 32) return {static_cast<uint8_t>(ch + 64), kEditControlAttr};
  return {ch, kEditTextAttr};
}

void WriteModeWord() { ConsoleWrite(editor.overwrite_mode ? kOverwriteWord : kInsertWord); }

// A repeatable movement sets the repeat key for its duration: after the line is stored it takes
// a step (which tells whether its repaint was abandoned by the same key) and another while that
// was so and `more` allows; a line command whose last repaint was abandoned paints the whole area
// once more. Then the new current line is loaded.
template <class Step, class More>
void RepeatMove(EditState& st, uint8_t key, Step step, More more) {
  // From here RedrawFrom polls the keyboard. The step runs at least once before `more` is asked,
  // so callers check beforehand that there is somewhere to move.
  editor.repeat_key = key;
  StoreLine(st);
  bool abandoned;
  do abandoned = step();
  while (abandoned && more());
  // Cleared before the last repaint, so that this one cannot be abandoned and the screen ends up
  // matching the state.
  editor.repeat_key = 0;
  if (abandoned) RedrawFrom(st, 1, TopLine(st));
  LoadLine(st);
}

}  // namespace

void DrawRow(const EditState& st, std::string_view text, int first, int row) {
  const int last = st.h_scroll + st.width;
  // A start outside the visible columns is pulled to the nearest edge, so at least one cell is
  // painted and none outside the window: with h_scroll 0 and width 80, a start of 85 becomes 80.
  if (first > last)
    first = last;
  else if (first <= st.h_scroll)
    first = st.h_scroll + 1;
  const int len = static_cast<int>(text.size());
  Cell* cell = &TextCell(st, first - st.h_scroll, row);
  // Columns behind the text are painted as blanks, which also wipes what a longer line left there.
  for (int c = first; c <= last; ++c, ++cell)
    *cell = c <= len ? CellOf(static_cast<uint8_t>(text[static_cast<std::size_t>(c - 1)])) : Cell{' ', kEditTextAttr};
}

void DrawCell(const EditState& st, std::string_view text, int col, int row) {
  if (col <= st.h_scroll || col > st.h_scroll + st.width) return;
  TextCell(st, col - st.h_scroll, row) =
      col <= static_cast<int>(text.size()) ? CellOf(static_cast<uint8_t>(text[static_cast<std::size_t>(col - 1)]))
                                           : Cell{' ', kEditTextAttr};
}

bool RedrawFrom(EditState& st, int row, const TextLine* line) {
  // One row more than the cursor can reach is painted. When the list ends early, line stays null
  // and the remaining rows are still gone through.
  for (int r = row; r <= st.last_cursor_row + 1; ++r) {
    // The keyboard buffer itself is asked, so that a half-painted screen is never presented.
    if (editor.repeat_key != 0 && BiosKeyWaiting()) {
      st.key = GetKeyCode();
      // The key press is already taken from the buffer, so the caller has to carry out its step
      // itself.
      if (st.key == editor.repeat_key) return true;
    }
    DrawRow(st, LineText(line), st.h_scroll + 1, r);
    if (line != nullptr) line = line->next;
  }
  // The command loop tests this key after each command; a dropped Esc left here would end the
  // editor.
  st.key = 0;
  return false;
}

TextLine* TopLine(const EditState& st) {
  TextLine* top = st.current;
  for (int i = 1; i < st.row && top->prev != nullptr; ++i) top = top->prev;
  return top;
}

void InitView(EditState& st) {
  st.h_scroll = 0;
  SetIntensity(false);
  st.top_offset = st.status_line ? 1 : 0;
  // A height of 22 with a status line gives 20 cursor rows and 21 painted ones, so the line below
  // the cursor stays in view.
  st.last_cursor_row = st.status_line ? st.height - 2 : st.height - 1;
  if (st.head == nullptr) {
    InsertLineAfter(st.head, "");
    st.current = st.head;
    st.col = st.row = st.line_no = 1;
    ConsoleClearArea();
    RedrawFrom(st, 1, st.head);  // the text area in its own colours
  } else {
    // One column stays free to the right of the cursor: column 80 at width 80 scrolls by 1 and
    // shows the cursor in window column 79.
    if (st.col >= st.width) st.h_scroll = st.col - st.width + 1;
    st.current = st.head;
    int32_t n = 1;
    while (n < st.line_no && st.current->next != nullptr) {
      st.current = st.current->next;
      ++n;
    }
    // A number beyond the end of the list becomes that of the last line. The row is limited only
    // afterwards, because it must not exceed the line number, or there would be too few lines
    // above the cursor.
    st.line_no = n;
    if (st.row > st.line_no) st.row = st.line_no;
    if (st.row > st.last_cursor_row) st.row = st.last_cursor_row;
    if (st.row < 1) st.row = 1;
    RedrawFrom(st, 1, TopLine(st));
  }
  LoadLine(st);
  if (st.status_line) ShowStatusLine(st);
}

void FollowCursor(EditState& st) {
  if (st.col > st.h_scroll + st.width) {
    // Scrolls just far enough: column 85 at width 80 gives h_scroll 5 and puts the cursor in the
    // last window column.
    st.h_scroll = st.col - st.width;
    // The repaint reads the list, which would still show the line as it was before the latest
    // typing.
    StoreLine(st);
    RedrawFrom(st, 1, TopLine(st));
  } else if (st.col <= st.h_scroll) {
    st.h_scroll = st.col - 1;
    StoreLine(st);
    RedrawFrom(st, 1, TopLine(st));
  }
  PlaceCursor(st);
}

void PlaceCursor(const EditState& st) { ConsoleGotoXY(st.col - st.h_scroll, st.top_offset + st.row); }

void WriteTopLeft(std::string_view text) {
  ConsoleGotoXY(1, 1);
  ConsoleWrite(text);
}

void WritePrompt(std::string_view text) {
  WriteTopLeft(text);
  ConsoleClearEol();
}

void AwaitEscape(std::string_view message) {
  WritePrompt(message);
  while (GetKeyCode() != key::kEsc) {
  }
}

void SetIntensity(bool on) {
  SetTextAttr(on ? (console.text_attr | kIntensity) : (console.text_attr & ~kIntensity));
}

void RestoreTopRow(EditState& st) {
  if (st.status_line) {
    ShowStatusLine(st);
  } else {
    // The current line may be the one on row 1, and its newest text is only in the buffer.
    StoreLine(st);
    DrawRow(st, LineText(TopLine(st)), st.h_scroll + 1, 1);
  }
}

void ShowStatusLine(const EditState&) {
  // The labels blank both number fields; the numbers return when the command loop next calls
  // ShowPosition.
  ConsoleGotoXY(1, 1);
  SetIntensity(true);
  ConsoleWrite(kStatusLabels);
  WriteModeWord();
  ConsoleClearEol();
  SetIntensity(false);
}

void ShowPosition(const EditState& st) {
  std::string n = std::to_string(st.line_no);
  // Six digits start one column early, on the blank after "Zeile", so that "Spalte" stays whole.
  const int at = static_cast<int>(n.size()) > kLineNumberWidth ? kLineNumberCol - 1 : kLineNumberCol;
  if (n.size() < kLineNumberWidth) n.resize(kLineNumberWidth, ' ');
  ConsoleGotoXY(at, 1);
  ConsoleWrite(n);
  n = std::to_string(st.col);
  // Padding wipes old digits: after 100, column 99 is written as "99" and a blank.
  if (n.size() < kColumnNumberWidth) n.resize(kColumnNumberWidth, ' ');
  ConsoleGotoXY(kColumnNumberCol, 1);
  ConsoleWrite(n);
}

void ToggleInsertMode(const EditState& st) {
  editor.overwrite_mode = !editor.overwrite_mode;
  if (!st.status_line) return;
  ConsoleGotoXY(kModeWordCol, 1);
  SetIntensity(true);
  WriteModeWord();
  ConsoleClearEol();
  SetIntensity(false);
}

void CharLeft(EditState& st) {
  if (st.col > 1) st.col -= 1;
}

void CharRight(EditState& st) {
  if (st.col < static_cast<int>(kMaxLineLength)) st.col += 1;
}

void TabRight(EditState& st) {
  // Stops are multiples of 8: column 1 goes to 8, 8 to 16, and 245 to 248, the last stop.
  if (st.col < 246) st.col = (st.col / 8 + 1) * 8;
}

void LineUp(EditState& st) {
  if (st.current->prev == nullptr) return;
  TextLine* top = TopLine(st);
  RepeatMove(
      st, key::kCtrlE,
      [&] {
        bool abandoned = false;
        // On row 1 the window moves instead of the row. Line and number below advance even after
        // an abandoned repaint, so the next step starts from a correct position.
        if (st.row == 1) {
          top = top->prev;
          abandoned = RedrawFrom(st, 1, top);
        } else {
          st.row -= 1;
        }
        st.current = st.current->prev;
        st.line_no -= 1;
        return abandoned;
      },
      [&] { return st.current->prev != nullptr; });
}

void LineDown(EditState& st) {
  if (st.current->next == nullptr) return;
  TextLine* top = TopLine(st);
  RepeatMove(
      st, key::kCtrlX,
      [&] {
        bool abandoned = false;
        if (st.row == st.last_cursor_row) {
          // The line the cursor is moving to is painted first, then the whole area one line
          // further on. If the first part is abandoned the second is skipped, but top still
          // advances to stay in step with the current line.
          abandoned = RedrawFrom(st, st.row, st.current->next);
          top = top->next;
          if (!abandoned) abandoned = RedrawFrom(st, 1, top);
        } else {
          st.row += 1;
        }
        st.current = st.current->next;
        st.line_no += 1;
        return abandoned;
      },
      [&] { return st.current->next != nullptr; });
}

void ScrollUp(EditState& st) {
  if (st.current->next == nullptr) return;
  TextLine* top = TopLine(st);
  RepeatMove(
      st, editkey::kCtrlZ,
      [&] {
        if (st.row > 1) {
          st.row -= 1;  // the cursor keeps its line
        } else {
          st.current = st.current->next;
          st.line_no += 1;
        }
        top = top->next;
        return RedrawFrom(st, 1, top);
      },
      [&] { return st.current->next != nullptr; });
}

void ScrollDown(EditState& st) {
  TextLine* top = TopLine(st);
  if (top->prev == nullptr) return;
  RepeatMove(
      st, editkey::kCtrlW,
      [&] {
        // On the last cursor row the cursor stays there and takes the line before, as its own line
        // moves below its reach.
        if (st.row < st.last_cursor_row) {
          st.row += 1;
        } else {
          st.current = st.current->prev;
          st.line_no -= 1;
        }
        top = top->prev;
        return RedrawFrom(st, 1, top);
      },
      [&] { return top->prev != nullptr; });
}

// A page is last_cursor_row - 1 lines; a page command stops only after a complete repaint.
void PageUp(EditState& st) {
  if (st.current->prev == nullptr) return;
  RepeatMove(
      st, key::kCtrlR,
      [&] {
        const int32_t k = st.last_cursor_row < st.line_no ? st.last_cursor_row : st.line_no;
        for (int32_t i = 1; i < k && st.current->prev != nullptr; ++i) {
          st.current = st.current->prev;
          st.line_no -= 1;
        }
        if (st.line_no < st.row) st.row = static_cast<int>(st.line_no);
        return RedrawFrom(st, 1, TopLine(st));
      },
      [] { return true; });
}

void PageDown(EditState& st) {
  if (st.current->next == nullptr) return;
  RepeatMove(
      st, key::kCtrlC,
      [&] {
        for (int i = 1; i < st.last_cursor_row && st.current->next != nullptr; ++i) {
          st.current = st.current->next;
          st.line_no += 1;
        }
        if (st.current->next == nullptr) st.row = 1;  // the last line is shown on the first row
        return RedrawFrom(st, 1, TopLine(st));
      },
      [] { return true; });
}

void WordRight(EditState& st) {
  // Behind the text the search goes on in the next line, and a word at its very start already
  // counts as the target.
  if (st.col > Length(st)) {
    if (st.current->next == nullptr) return;
    LineDown(st);
    st.col = 1;
    if (!st.buffer.empty() && IsEditorWordChar(static_cast<uint8_t>(st.buffer[0]))) return;
  }
  auto word = [&](int c) { return IsEditorWordChar(static_cast<uint8_t>(st.buffer[static_cast<std::size_t>(c - 1)])); };
  // Taken after the possible LineDown, which replaces the buffer. In "ab  cd" column 1 moves to 5;
  // with no further word the cursor stops just behind the text.
  const int len = Length(st);
  while (st.col <= len && word(st.col)) st.col += 1;
  while (st.col <= len && !word(st.col)) st.col += 1;
}

void WordLeft(EditState& st) {
  auto word = [&](int c) { return IsEditorWordChar(static_cast<uint8_t>(st.buffer[static_cast<std::size_t>(c - 1)])); };
  // The cursor may stand beyond the text, where the buffer has no character to test.
  if (st.col > Length(st) + 1) st.col = Length(st) + 1;
  st.col -= 1;
  while (st.col > 0 && !word(st.col)) st.col -= 1;
  // No word was left of the cursor: it goes behind the end of the previous line, or to column 1 on
  // the first line.
  if (st.col == 0) {
    if (st.current->prev != nullptr) {
      LineUp(st);
      st.col = Length(st);
    }
    st.col += 1;
    return;
  }
  while (st.col > 0 && word(st.col)) st.col -= 1;
  st.col += 1;
}

void LineStart(EditState& st) { st.col = 1; }

void LineEnd(EditState& st) {
  TrimTrailingBlanks(st);
  st.col = Length(st) + 1;
}

void TextStart(EditState& st) {
  StoreLine(st);
  st.current = st.head;
  LoadLine(st);
  st.col = st.row = st.line_no = 1;
  // Reset before the repaint, so that FollowCursor finds the cursor visible and need not paint
  // again.
  st.h_scroll = 0;
  RedrawFrom(st, 1, st.head);
}

void TextEnd(EditState& st) {
  StoreLine(st);
  while (st.current->next != nullptr) {
    st.current = st.current->next;
    st.line_no += 1;
    // The row grows with each line passed until it reaches the last cursor row; from there on the
    // window scrolls.
    if (st.row < st.last_cursor_row) st.row += 1;
  }
  LoadLine(st);
  TrimTrailingBlanks(st);
  st.col = Length(st) + 1;
  if (st.col > st.h_scroll + st.width) st.h_scroll = st.col - st.width;
  RedrawFrom(st, 1, TopLine(st));
}

void WindowTop(EditState& st) {
  StoreLine(st);
  // TopLine and the line number both need the old row, so the row is set to 1 last.
  st.current = TopLine(st);
  st.line_no -= st.row - 1;
  st.row = 1;
  LoadLine(st);
}

void WindowBottom(EditState& st) {
  StoreLine(st);
  // The line on top stays the same, so nothing is repainted; a short text ends the walk before the
  // last cursor row.
  while (st.current->next != nullptr && st.row < st.last_cursor_row) {
    st.current = st.current->next;
    st.row += 1;
    st.line_no += 1;
  }
  LoadLine(st);
}

bool MoveByKey(EditState& st, uint8_t k) {
  switch (k) {
    case key::kCtrlS: CharLeft(st); return true;
    case key::kCtrlD: CharRight(st); return true;
    case key::kTab: TabRight(st); return true;
    case key::kCtrlE: LineUp(st); return true;
    case key::kCtrlX: LineDown(st); return true;
    case editkey::kCtrlZ: ScrollUp(st); return true;
    case editkey::kCtrlW: ScrollDown(st); return true;
    case key::kCtrlR: PageUp(st); return true;
    case key::kCtrlC: PageDown(st); return true;
    case key::kCtrlF: WordRight(st); return true;
    case key::kCtrlA: WordLeft(st); return true;
    default: return false;
  }
}
