/*
 * Checks how the edit screen paints text and status line and how the cursor commands change an
 * EditState. A test builds its state with View, passes it to Keep and calls commands directly,
 * then compares the state with what the video cells show. Text row 1 is video row 3; 21 text rows
 * are painted, but the expected cursor rows end at 20. In the expected values the line on text row
 * 1 is line_no - row + 1, so a move has to keep both numbers in step.
 */
#include "editor/editscreen.h"

#include "editor_fixture.h"
#include "ui/keyboard.h"

namespace {

using EditScreenTest = EditorTest;

constexpr uint8_t kStatusAttr = 0x17;  // the window colour
constexpr uint8_t kLabelAttr = 0x1F;   // with the intensity bit

TEST_F(EditScreenTest, TextRowsInFixedColoursAndTheStatusLine) {
  // A control byte appears as the letter 64 above it: tab (9) becomes I, \x01 becomes A and \x1a
  // becomes Z. Only the colour tells such a cell from a typed letter, so character and attribute
  // are both checked.
  EditState st = View({"Am Anfang\tschuf", std::string("\x01\x1a", 2), ""});
  Keep(st);
  EXPECT_EQ(TextRow(1), "Am AnfangIschuf");
  EXPECT_EQ(VideoCell(1, 3).attr, kEditTextAttr);
  EXPECT_EQ(VideoCell(10, 3).attr, kEditControlAttr);  // the tab as a red I, one column
  EXPECT_EQ(VideoCell(11, 3).attr, kEditTextAttr);
  EXPECT_EQ(TextRow(2), "AZ");
  EXPECT_EQ(VideoCell(1, 4).attr, kEditControlAttr);
  EXPECT_EQ(VideoCell(80, 4).attr, kEditTextAttr);  // beyond the end
  EXPECT_EQ(VideoCell(1, 23).attr, kEditTextAttr);  // below the last line, the 21st text row
  EXPECT_EQ(VideoCell(1, 24).attr, 7) << "row 24 is not the editor's";

  ShowPosition(st);
  EXPECT_EQ(RowText(2), "   Zeile 1    Spalte 1   Einf\x81gen");
  EXPECT_EQ(VideoCell(4, 2).attr, kLabelAttr);
  EXPECT_EQ(VideoCell(10, 2).attr, kStatusAttr);
  EXPECT_EQ(VideoCell(26, 2).attr, kLabelAttr);
  ToggleInsertMode(st);
  EXPECT_TRUE(editor.overwrite_mode);
  // The literal is in two pieces because a hex escape takes in all hex digits that follow it; in
  // one piece the b and e would become part of \x9A.
  EXPECT_EQ(RowText(2), "   Zeile 1    Spalte 1   \x9A" "berschreiben");
  ToggleInsertMode(st);
  EXPECT_EQ(RowText(2), "   Zeile 1    Spalte 1   Einf\x81gen");
  EXPECT_EQ(console.text_attr, kStatusAttr);
  // Line numbers beyond 16 bits, and six digits that still leave "Spalte" whole.
  for (int32_t n : {70000, 123456}) {
    // Five digits fill columns 10 to 14, right up to Spalte at 15. The sixth takes the blank at
    // column 9, so the number grows to the left.
    st.line_no = n;
    ShowPosition(st);
    EXPECT_EQ(RowText(2).substr(0, 25), n == 70000 ? "   Zeile 70000Spalte 1   " : "   Zeile123456Spalte 1   ");
  }
}

TEST_F(EditScreenTest, SidewaysScrollingFollowsTheCursor) {
  EditState st = View({std::string(100, 'a') + "END", "b"});
  Keep(st);
  // Past the right edge the scroll is the column less 80: 81 gives 1, 104 gives 24. Of the 103
  // characters 24 are then hidden, which leaves 76 a's and END with the cursor behind them in
  // column 80.
  st.col = 81;
  FollowCursor(st);
  EXPECT_EQ(st.h_scroll, 1);
  EXPECT_EQ(video.cursor_col, 80);
  st.col = 104;
  FollowCursor(st);
  EXPECT_EQ(st.h_scroll, 24);
  EXPECT_EQ(TextRow(1), std::string(76, 'a') + "END");
  st.col = 1;
  FollowCursor(st);
  EXPECT_EQ(st.h_scroll, 0);
  EXPECT_EQ(video.cursor_col, 1);
  EXPECT_EQ(video.cursor_row, 3);
  FreeText(head_);
  st = View({"x"}, 1, 1, 80);
  Keep(st);
  // Column 80 would still fit unscrolled, yet a fresh view starts with 1, which puts the cursor in
  // visible column 79.
  EXPECT_EQ(st.h_scroll, 1) << "InitView with column 80 of 80";
}

struct ColumnMove {
  void (*move)(EditState&);
  int from, to;
};

TEST_F(EditScreenTest, CursorMovesWithinTheLine) {
  // Tab stops are the multiples of 8, and a cursor already on a stop goes to the next one. At 246
  // and 250 the tab leaves the cursor where it is, while single steps go on to column 255.
  const ColumnMove cases[] = {
      {TabRight, 1, 8},     {TabRight, 8, 16},   {TabRight, 245, 248}, {TabRight, 246, 246},
      {TabRight, 250, 250}, {CharRight, 254, 255}, {CharRight, 255, 255}, {CharLeft, 1, 1},
      {CharLeft, 5, 4},     {LineStart, 9, 1},
  };
  EditState st = View({"abc"});
  Keep(st);
  for (const ColumnMove& c : cases) {
    st.col = c.from;
    c.move(st);
    EXPECT_EQ(st.col, c.to) << "from column " << c.from;
  }
  // LineEnd also cuts trailing blanks from the buffer, so the cursor lands behind the c and not in
  // column 7.
  st.buffer = "abc   ";
  LineEnd(st);
  EXPECT_EQ(st.col, 4);
  EXPECT_EQ(st.buffer, "abc");
}

struct Position {
  int32_t line_no;
  int row;
  int col;
};

struct LineMove {
  const char* what;
  int lines;
  Position from;
  void (*move)(EditState&);
  Position to;
  int top;  // the line on text row 1 afterwards
};

TEST_F(EditScreenTest, LineAndPageMovesKeepTheirRowRules) {
  const LineMove cases[] = {
      {"^C on a short text shows the last line on row 1", 5, {1, 1, 1}, PageDown, {5, 1, 1}, 5},
      {"^R back to the start", 5, {5, 1, 1}, PageUp, {1, 1, 1}, 1},
      {"^R moves a page and keeps the row", 100, {50, 10, 1}, PageUp, {31, 10, 1}, 22},
      {"^R near the start keeps the row only up to the line number", 100, {15, 10, 1}, PageUp, {1, 1, 1}, 1},
      {"^C moves a page and keeps the row", 100, {31, 10, 1}, PageDown, {50, 10, 1}, 41},
      {"^C at the end stops at the last line", 100, {95, 10, 1}, PageDown, {100, 1, 1}, 100},
      {"^X within the window moves the cursor", 30, {3, 3, 1}, LineDown, {4, 4, 1}, 1},
      {"^X on the last cursor row scrolls", 30, {20, 20, 1}, LineDown, {21, 20, 1}, 2},
      {"^X on the last line does nothing", 3, {3, 3, 1}, LineDown, {3, 3, 1}, 1},
      {"^E on row 1 scrolls", 30, {10, 1, 1}, LineUp, {9, 1, 1}, 9},
      {"^E on line 1 does nothing", 30, {1, 1, 1}, LineUp, {1, 1, 1}, 1},
      {"^Z keeps the cursor's line", 30, {10, 5, 1}, ScrollUp, {10, 4, 1}, 7},
      {"^Z on row 1 takes the next line", 30, {10, 1, 1}, ScrollUp, {11, 1, 1}, 11},
      {"^Z on the last line does nothing", 30, {30, 5, 1}, ScrollUp, {30, 5, 1}, 26},
      {"^W moves the text down", 30, {10, 1, 1}, ScrollDown, {10, 2, 1}, 9},
      {"^W on the last cursor row takes the line before", 30, {25, 20, 1}, ScrollDown, {24, 20, 1}, 5},
      {"^W with line 1 on row 1 does nothing", 30, {5, 5, 1}, ScrollDown, {5, 5, 1}, 1},
      {"^QE to the window's top", 30, {12, 7, 3}, WindowTop, {6, 1, 3}, 6},
      {"^QX to the window's bottom", 30, {6, 1, 3}, WindowBottom, {25, 20, 3}, 6},
      {"^QX stops at the last line", 8, {2, 2, 1}, WindowBottom, {8, 8, 1}, 1},
      {"^QR to the start", 30, {12, 7, 3}, TextStart, {1, 1, 1}, 1},
      {"^QC to the end of the last line", 30, {1, 1, 1}, TextEnd, {30, 20, 3}, 11},
      {"line numbers past 65535", 70000, {1, 1, 1}, TextEnd, {70000, 20, 6}, 69981},
  };
  for (const LineMove& c : cases) {
    SCOPED_TRACE(c.what);
    EditState st = View(Numbered(c.lines), c.from.line_no, c.from.row, c.from.col);
    Keep(st);
    c.move(st);
    EXPECT_EQ(st.line_no, c.to.line_no);
    EXPECT_EQ(st.row, c.to.row);
    EXPECT_EQ(st.col, c.to.col);
    // The text of a numbered line is its own number, so comparing with line_no shows that buffer
    // and current line moved together.
    EXPECT_EQ(st.buffer, std::to_string(st.line_no)) << "the new line is loaded";
    EXPECT_EQ(LineText(TopLine(st)), std::to_string(c.top));
    EXPECT_EQ(TextRow(1), std::to_string(c.top)) << "the text area shows it";
    EXPECT_EQ(editor.repeat_key, 0);
    FreeText(head_);
  }
}

TEST_F(EditScreenTest, WordMovesGoOverLineEnds) {
  EditState st = View({"eins, zwei", "", "  drei", "vier"});
  Keep(st);
  const struct {
    void (*move)(EditState&);
    int32_t line_no;
    int col;
  } steps[] = {
      {WordRight, 1, 7},   // behind the comma and the blank: zwei
      {WordRight, 1, 11},  // just after the end of the line
      {WordRight, 2, 1},   // the empty line
      {WordRight, 3, 3},   // over the line end and the blanks: drei
      {WordRight, 3, 7},
      {WordRight, 4, 1},   // a word at column 1 ends the move
      {WordLeft, 3, 7},    // from column 1 to the end of the line before
      {WordLeft, 3, 3},
      {WordLeft, 2, 1},    // over the blanks to the empty line's end
      {WordLeft, 1, 11},
      {WordLeft, 1, 7},
      {WordLeft, 1, 1},
      {WordLeft, 1, 1},    // column 1 of line 1 stays
  };
  // The steps share one state: each starts where the one before it ended, so their order matters.
  for (const auto& s : steps) {
    s.move(st);
    EXPECT_EQ(st.line_no, s.line_no);
    EXPECT_EQ(st.col, s.col);
  }
  TextEnd(st);
  const int col = st.col;
  WordRight(st);
  EXPECT_EQ(st.line_no, 4) << "^F at the end of the last line";
  EXPECT_EQ(st.col, col);
}

// Keys typed while a repeatable command repaints: the same key skips the rest of the repaint and
// repeats the command, any other key is lost.
TEST_F(EditScreenTest, HeldKeysSkipRepaintsAndOtherKeysAreLost) {
  EditState st = View(Numbered(200), 20, 20);
  Keep(st);
  // The call itself moves one line and the five queued ^X five more: 20 + 6 = 26. With the cursor
  // on row 20 the top line is 7, and row 21 shows 27.
  QueueText(std::string(5, key::kCtrlX) + "a");
  LineDown(st);
  EXPECT_EQ(st.line_no, 26) << "the first ^X and the five held after it";
  EXPECT_EQ(st.row, 20);
  EXPECT_TRUE(input.keys.empty()) << "the a was read and dropped";
  EXPECT_EQ(TextRow(1), "7") << "the area is whole after the abandoned repaint";
  EXPECT_EQ(TextRow(21), "27");
  EXPECT_EQ(editor.repeat_key, 0);

  QueueText(std::string(3, key::kCtrlC));
  PageDown(st);
  // One page from the call and three from the held keys: 26 + 76 = 102.
  EXPECT_EQ(st.line_no, 26 + 4 * 19);
  EXPECT_EQ(TextRow(20), std::to_string(st.line_no));
  QueueText(std::string(2, key::kCtrlR) + "x");
  PageUp(st);
  EXPECT_EQ(st.line_no, 26 + 4 * 19 - 3 * 19) << "two held pages, and the x lost in the last repaint";
  EXPECT_TRUE(input.keys.empty());
  EXPECT_EQ(st.key, 0) << "a complete repaint ends with no key";
}

}  // namespace
