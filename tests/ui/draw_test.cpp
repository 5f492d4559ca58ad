/*
 * Draws into the headless screen and reads cells back to check frames, shadow, screen fill and
 * cursor shape; screen, console and cursor are global, so each test begins with ResetHeadless.
 */
#include "ui/draw.h"

#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/headless.h"
#include "platform/video.h"

namespace {

TEST(DrawBox, SingleFrameWithShadowBand) {
  ResetHeadless();
  // A known character and attribute everywhere, so that any cell DrawBox should leave alone can be
  // told from one it wrote.
  for (Cell& c : video.cells) c = {'x', 0x4E};
  DrawBox(1, 30, 6, 9, 74, 22);
  EXPECT_EQ(VideoCell(6, 9).ch, 0xDA);
  EXPECT_EQ(VideoCell(74, 9).ch, 0xBF);
  EXPECT_EQ(VideoCell(6, 22).ch, 0xC0);
  EXPECT_EQ(VideoCell(74, 22).ch, 0xD9);
  EXPECT_EQ(VideoCell(40, 9).ch, 0xC4);
  EXPECT_EQ(VideoCell(6, 15).ch, 0xB3);
  EXPECT_EQ(VideoCell(40, 15).ch, ' ');
  EXPECT_EQ(VideoCell(40, 15).attr, 30);
  // The shadow is the box moved one column right and one row down, so it starts at row 10, not 9.
  for (int row = 10; row <= 23; ++row) {
    EXPECT_EQ(VideoCell(75, row).ch, ' ') << row;
    EXPECT_EQ(VideoCell(75, row).attr, 7) << row;
  }
  for (int col = 7; col <= 75; ++col) EXPECT_EQ(VideoCell(col, 23).attr, 7) << col;
  // Untouched: left of the shadow below, right of the band, the row above.
  EXPECT_EQ(VideoCell(6, 23).ch, 'x');
  EXPECT_EQ(VideoCell(76, 15).ch, 'x');
  EXPECT_EQ(VideoCell(75, 9).ch, 'x');
  // Drawing must leave the text window at the full screen.
  EXPECT_EQ(console.x1, 1);
  EXPECT_EQ(console.y2, 25);
}

TEST(DrawBox, DoubleFrameAtTheScreenEdge) {
  ResetHeadless();
  // The shadow would lie in column 81 and row 26.
  DrawBox(2, 0x1F, 70, 20, 80, 25);  // the shadow falls off the screen
  EXPECT_EQ(VideoCell(70, 20).ch, 0xC9);
  EXPECT_EQ(VideoCell(80, 20).ch, 0xBB);
  EXPECT_EQ(VideoCell(70, 25).ch, 0xC8);
  EXPECT_EQ(VideoCell(80, 25).ch, 0xBC);
  EXPECT_EQ(VideoCell(75, 20).ch, 0xCD);
  EXPECT_EQ(VideoCell(80, 22).ch, 0xBA);
}

TEST(FillScreen, RowsOneTo24FilledRow25Blank) {
  ResetHeadless();
  for (Cell& c : video.cells) c = {'x', 0x12};
  // Differs from the 0x12 in the cells, so a fill that used the current attribute would show.
  console.text_attr = 0x07;
  FillScreen(0xB0);
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(VideoCell(1, row).ch, 0xB0) << row;
    EXPECT_EQ(VideoCell(80, row).ch, 0xB0) << row;
    EXPECT_EQ(VideoCell(40, row).attr, 0x12) << row;  // attributes kept
  }
  EXPECT_EQ(ScreenRow(25), std::string(80, ' '));
}

TEST(Cursor, HideAndShowTheStartShape) {
  ResetHeadless();
  // InitCursorShape remembers the shape it finds, so this one must be set before it.
  BiosSetCursorType(0, 7);
  InitCursorShape();
  HideCursor();
  // Bit 5 of the start line switches the cursor off.
  EXPECT_EQ(video.cursor_start, 0x20);
  ShowCursor();
  EXPECT_EQ(video.cursor_start, 0);
  EXPECT_EQ(video.cursor_end, 7);
}

}  // namespace
