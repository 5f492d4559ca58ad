/*
 * Opens and closes windows on the headless screen and checks cells, console area, cursor,
 * attribute and memory use. Windows form a stack over a base entry at depth 0: opening one saves
 * the cells beneath it and directs console output into it, closing the top one brings back the
 * cells and console state from before. The fixture starts that stack and takes it down around each
 * test. Tests of closing and refusal take a Snapshot and later count the cells that differ.
 */
#include "ui/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/headless.h"
#include "platform/memory.h"
#include "platform/video.h"
#include "ui/text.h"

namespace {

std::vector<Cell> Snapshot() { return {std::begin(video.cells), std::end(video.cells)}; }

// Every cell differs from its neighbours in character and attribute.
void FillPattern() {
  // Characters run from 33 to 122, so no cell is blank and a cleared one stands out. The pair of
  // character and attribute would repeat only after 90 * 251 = 22590 cells, far beyond the
  // screen's 80 * 25 = 2000, so cells restored to the wrong place show up too.
  for (int i = 0; i < kScreenRows * kScreenCols; ++i)
    video.cells[i] = {static_cast<uint8_t>(33 + i % 90), static_cast<uint8_t>(i % 251 + 1)};
}

int DifferingCells(const std::vector<Cell>& before) {
  int n = 0;
  for (int i = 0; i < kScreenRows * kScreenCols; ++i)
    n += video.cells[i].ch != before[i].ch || video.cells[i].attr != before[i].attr;
  return n;
}

// depth is the index of the newest window, so call this again after a window opens or closes.
const WindowRecord& Top() { return *window_stack.entries[window_stack.depth]; }

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetHeadless();
    InitWindows();
  }
  // Tests may leave windows open, as they are closed here together with the base. The call must
  // also cope with a stack already closed, since one test calls CloseAllWindows itself.
  void TearDown() override {
    CloseAllWindows();
    EXPECT_EQ(memory.blocks, 0) << "a window left memory held";
  }
};

struct ClampCase {
  int x1, y1, x2, y2;
  uint8_t frame_attr;
  int cx1, cy1, cx2, cy2;  // the rectangle after clamping
};

// The first corner is clamped before the second, which then depends on it. A framed 85,30 goes
// back to 78,23 so that three columns and rows remain; an unframed 10,10 to 5,5 shrinks to the
// single cell 10,10, because the second corner may not lie before the first.
TEST_F(WindowTest, CoordinatesAreClampedInOrder) {
  const ClampCase cases[] = {
      {70, 20, 95, 30, 15, 70, 20, 80, 25},
      {0, 0, 5, 5, 15, 1, 1, 5, 5},
      {85, 30, 90, 40, 15, 78, 23, 80, 25},  // x1 and y1 leave room for the frame
      {10, 10, 10, 10, 15, 10, 10, 12, 12},  // a frame needs three columns and rows
      {-5, 3, 200, 4, 15, 1, 3, 80, 5},
      {10, 10, 5, 5, 0, 10, 10, 10, 10},     // unframed: one cell is enough
      {90, 30, 95, 35, 0, 80, 25, 80, 25},
      {1, 1, 80, 25, 0, 1, 1, 80, 25},
  };
  for (const ClampCase& c : cases) {
    ASSERT_TRUE(OpenWindow(c.x1, c.y1, c.x2, c.y2, 0x1E, c.frame_attr, kDoubleFrame, {}));
    const WindowRecord& w = Top();
    EXPECT_EQ((std::vector<int>{w.x1, w.y1, w.x2, w.y2}), (std::vector<int>{c.cx1, c.cy1, c.cx2, c.cy2}))
        << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
    // Output goes inside the frame, or into the whole rectangle of an unframed window.
    const int f = c.frame_attr != 0 ? 1 : 0;
    EXPECT_EQ((std::vector<int>{console.x1, console.y1, console.x2, console.y2}),
              (std::vector<int>{c.cx1 + f, c.cy1 + f, c.cx2 - f, c.cy2 - f}));
    CloseWindow();
  }
}

struct TitleCase {
  int x1, y1, x2, y2;
  std::string title;
  std::string top_row;  // the window's top row as shown (UTF-8)
};

// The inner width is x2 - x1 - 1, so 10 to 15 gives 4. The start values count the cells before the
// title, corner included, with the division rounded down: "ABC" has 8 line cells on its left and 7
// on its right. The hex escape is a separate literal because the A after it would otherwise be
// read as one more hex digit.
TEST_F(WindowTest, TitleIsCentredOrShownAsAsterisks) {
  const TitleCase cases[] = {
      {10, 5, 15, 7, "Abcdefg", "╔****╗"},       // inner width 4
      {10, 5, 15, 7, "Abcd", "╔Abcd╗"},          // fits exactly
      {10, 5, 15, 7, "\x0E" "Abcd", "╔Abcd╗"},   // colour codes take no column
      {1, 1, 20, 5, "", "╔══════════════════╗"},
      {1, 1, 20, 5, "AB", "╔════════AB════════╗"},  // start = 1 + 17 / 2 = 9
      {1, 1, 20, 5, "ABC", "╔════════ABC═══════╗"},  // start = 1 + 16 / 2 = 9
      {1, 1, 4, 3, "Titel", "╔**╗"},
  };
  for (const TitleCase& c : cases) {
    ASSERT_TRUE(OpenWindow(c.x1, c.y1, c.x2, c.y2, 7, 0x1F, kDoubleFrame, c.title));
    EXPECT_EQ(cp437::ToUtf8(ScreenRow(c.y1, c.x1, c.x2)), c.top_row) << c.title;
    EXPECT_EQ(VideoCell(c.x1, c.y1).attr, 0x1F);
    EXPECT_EQ(VideoCell(c.x2, c.y1 + 1).attr, 0x1F);
    CloseWindow();
  }
}

// Nine cells precede the title, so A, B and C are in columns 10 to 12. Code 14 holds for A and B,
// 17 replaces it whole and gives 0x10 for C, and the frame's own attribute returns in column 13.
TEST_F(WindowTest, TitleColourCodesAndTheRestOfTheFrame) {
  // 14: yellow on black; 16 + 1: blue background, black letters.
  ASSERT_TRUE(OpenWindow(1, 1, 20, 5, 0x07, 0x4F, kSingleFrame, "\x0E" "AB" "\x11" "C"));
  EXPECT_EQ(cp437::ToUtf8(ScreenRow(1, 1, 20)), "┌────────ABC───────┐");
  EXPECT_EQ(VideoCell(10, 1).attr, 14);
  EXPECT_EQ(VideoCell(11, 1).attr, 14);
  EXPECT_EQ(VideoCell(12, 1).attr, 0x10);
  EXPECT_EQ(VideoCell(9, 1).attr, 0x4F);
  EXPECT_EQ(VideoCell(13, 1).attr, 0x4F);
  EXPECT_EQ(cp437::ToUtf8(ScreenRow(3, 1, 20)), "│                  │");
  EXPECT_EQ(cp437::ToUtf8(ScreenRow(5, 1, 20)), "└──────────────────┘");
  EXPECT_EQ(VideoCell(1, 3).attr, 0x4F);
  EXPECT_EQ(VideoCell(2, 3).attr, 0x07);  // the inside is cleared in the text attribute
  EXPECT_EQ(ScreenRow(6, 1, 21), std::string(21, ' '));
}

TEST_F(WindowTest, UnframedWindowShowsNoTitleAndUsesItsWholeRectangle) {
  FillPattern();
  const std::vector<Cell> screen = Snapshot();
  ASSERT_TRUE(OpenWindow(5, 5, 14, 6, 0x30, 0, kDoubleFrame, "Titel"));
  EXPECT_EQ(ScreenRow(5, 5, 14), std::string(10, ' '));
  EXPECT_EQ(VideoCell(5, 5).attr, 0x30);
  EXPECT_EQ(VideoCell(14, 6).attr, 0x30);
  EXPECT_EQ(Top().title, nullptr);
  ConsoleWrite("0123456789ab");  // wraps inside the window
  EXPECT_EQ(ScreenRow(5, 5, 14), "0123456789");
  EXPECT_EQ(ScreenRow(6, 5, 6), "ab");
  EXPECT_EQ(VideoCell(15, 5).ch, screen[4 * kScreenCols + 14].ch);
  EXPECT_EQ(VideoCell(4, 6).ch, screen[5 * kScreenCols + 3].ch);
}

TEST_F(WindowTest, NestedWindowsRestoreEveryCell) {
  FillPattern();
  const std::vector<Cell> screen = Snapshot();
  ConsoleGotoXY(7, 3);
  console.text_attr = 0x21;

  ASSERT_TRUE(OpenDefaultWindow(5, 3, 60, 15, "Eins"));
  ConsoleWrite("erstes Fenster");
  const std::vector<Cell> with_one = Snapshot();
  ASSERT_TRUE(OpenWindow(20, 10, 79, 24, 0x4E, 0x4F, kSingleFrame, "Zwei"));
  // Closing the third window must bring back this attribute, not the 0x4E the second one was
  // opened with.
  console.text_attr = 0x5A;
  ConsoleWrite("zweites");
  const std::vector<Cell> with_two = Snapshot();
  ASSERT_TRUE(OpenWindow(1, 1, 80, 25, 0x70, 0, kNoFrame, {}));  // unframed, whole screen
  ConsoleWrite("drittes");
  EXPECT_EQ(window_stack.depth, 3);

  CloseWindow();
  EXPECT_EQ(DifferingCells(with_two), 0) << ScreenDump();
  EXPECT_EQ(console.text_attr, 0x5A);  // the attribute current when the third one opened
  // Cursor columns count within the window's area: seven letters written from column 1 leave the
  // cursor at 8.
  EXPECT_EQ(ConsoleWhereX(), 8);       // behind "zweites"
  EXPECT_EQ(ConsoleWhereY(), 1);
  CloseWindow();
  EXPECT_EQ(DifferingCells(with_one), 0) << ScreenDump();
  EXPECT_EQ(console.text_attr, 7);
  EXPECT_EQ(ConsoleWhereX(), 15);
  EXPECT_EQ((std::vector<int>{console.x1, console.y1, console.x2, console.y2}),
            (std::vector<int>{6, 4, 59, 14}));
  CloseWindow();
  EXPECT_EQ(DifferingCells(screen), 0) << ScreenDump();
  EXPECT_EQ((std::vector<int>{console.x1, console.y1, console.x2, console.y2}),
            (std::vector<int>{1, 1, 80, 25}));
  EXPECT_EQ(console.text_attr, 0x21);
  EXPECT_EQ(ConsoleWhereX(), 7);
  EXPECT_EQ(ConsoleWhereY(), 3);

  CloseWindow();  // only the base is left: nothing happens
  EXPECT_EQ(DifferingCells(screen), 0);
  EXPECT_EQ(window_stack.depth, 0);
  EXPECT_EQ(ConsoleWhereX(), 7);
}

TEST_F(WindowTest, DefaultAndStyledWindows) {
  ASSERT_TRUE(OpenDefaultWindow(10, 10, 30, 12, "Hilfe"));
  EXPECT_EQ(VideoCell(10, 10).ch, 0xC9);
  EXPECT_EQ(VideoCell(10, 10).attr, 15);
  EXPECT_EQ(VideoCell(11, 11).attr, 7);
  // Inner width 19 and 5 letters give (19 - 5 + 1) / 2 = 7 line cells after the corner, so the
  // title begins in column 18.
  EXPECT_EQ(ScreenRow(10, 18, 22), "Hilfe");
  const WindowStyle style = {0x1E, 0x1B, kSingleFrame, "Stil"};
  ASSERT_TRUE(OpenStyledWindow(40, 2, 60, 8, style));
  EXPECT_EQ(VideoCell(40, 2).ch, 0xDA);
  EXPECT_EQ(VideoCell(60, 8).ch, 0xD9);
  EXPECT_EQ(VideoCell(40, 2).attr, 0x1B);
  EXPECT_EQ(VideoCell(41, 3).attr, 0x1E);
  EXPECT_EQ(TextOf(Top().title), "Stil");
}

TEST_F(WindowTest, RefusedWhenMemoryIsShortAndNothingChanges) {
  ASSERT_TRUE(OpenDefaultWindow(2, 2, 40, 10, "unten"));
  ConsoleWrite("Text");
  const std::vector<Cell> screen = Snapshot();
  const Console before = console;
  const int col = ConsoleWhereX();
  const int64_t in_use = memory.in_use;
  // Room for the record and the title, not for the saved cells of a 20 x 5 window.
  SetMemoryBudget(memory.in_use + 150);
  // 20 x 5 is 100 cells of two bytes each, 200 in all, more than the 150 left. Both tries must
  // give back whatever they took before the refusal.
  EXPECT_FALSE(OpenDefaultWindow(10, 5, 29, 9, "oben"));
  EXPECT_FALSE(OpenWindow(10, 5, 29, 9, 7, 0, kNoFrame, {}));
  EXPECT_EQ(DifferingCells(screen), 0);
  EXPECT_EQ(window_stack.depth, 1);
  EXPECT_EQ(memory.in_use, in_use);
  EXPECT_EQ((std::vector<int>{console.x1, console.y1, console.x2, console.y2, console.text_attr}),
            (std::vector<int>{before.x1, before.y1, before.x2, before.y2, before.text_attr}));
  EXPECT_EQ(ConsoleWhereX(), col);
  // A small window still fits, and the one below closes as before.
  EXPECT_TRUE(OpenWindow(10, 5, 11, 5, 7, 0, kNoFrame, {}));
  CloseWindow();
  CloseWindow();
  EXPECT_EQ(window_stack.depth, 0);
}

// Each window is a single cell, i = 80 at column 1 of row 2 and i = 255 at column 16 of row 4, so
// none overlaps another. The 256th is refused, and CloseAllWindows has to unwind the full stack to
// the old screen.
TEST_F(WindowTest, AtMost255WindowsAboveTheBase) {
  FillPattern();
  const std::vector<Cell> screen = Snapshot();
  for (int i = 1; i <= kMaxWindows; ++i)
    ASSERT_TRUE(OpenWindow(i % 80 + 1, i / 80 + 1, i % 80 + 1, i / 80 + 1, 0x70, 0, kNoFrame, {})) << i;
  const std::vector<Cell> full = Snapshot();
  EXPECT_FALSE(OpenWindow(40, 20, 50, 22, 0x70, 0x70, kDoubleFrame, "zuviel"));
  EXPECT_EQ(window_stack.depth, kMaxWindows);
  EXPECT_EQ(DifferingCells(full), 0);
  CloseAllWindows();
  EXPECT_EQ(DifferingCells(screen), 0);
  EXPECT_EQ(window_stack.depth, 0);
  EXPECT_FALSE(window_stack.ready);  // the base is gone until the stack starts again
  EXPECT_FALSE(OpenWindow(1, 1, 5, 5, 7, 0, kNoFrame, {}));
}

}  // namespace
