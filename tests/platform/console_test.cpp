/*
 * Drives the text console, the memory budget and the mouse driver against a headless platform,
 * whose state is global, so each test starts by resetting it. Console tests write through the
 * cursor calls and then read back screen cells. Cursor positions count from 1 within the current
 * area, while ScreenRow and VideoCell take whole-screen coordinates.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

#include "platform/headless.h"
#include "platform/input.h"
#include "platform/memory.h"
#include "platform/video.h"

namespace {

class Console : public ::testing::Test {
 protected:
  void SetUp() override { ResetHeadless(); }
};

TEST_F(Console, WritesWrapAndScrollInsideTheArea) {
  ConsoleSetArea(11, 5, 20, 7);  // 10 columns, 3 rows
  console.text_attr = 0x1F;
  ConsoleClearArea();
  ConsoleWrite("0123456789abc");  // wraps after 10 characters
  EXPECT_EQ(ScreenRow(5, 11, 20), "0123456789");
  EXPECT_EQ(ScreenRow(6, 11, 13), "abc");
  EXPECT_EQ(ConsoleWhereX(), 4);
  EXPECT_EQ(ConsoleWhereY(), 2);
  ConsoleWriteLn();
  ConsoleWriteLn("row3");
  // The line end on the last row scrolled the area up by one; outside it nothing changed.
  EXPECT_EQ(ScreenRow(5, 11, 13), "abc");
  EXPECT_EQ(ScreenRow(6, 11, 14), "row3");
  EXPECT_EQ(ScreenRow(7, 11, 20), std::string(10, ' '));
  EXPECT_EQ(VideoCell(10, 5).attr, 7);
  EXPECT_EQ(VideoCell(21, 5).ch, ' ');
  EXPECT_EQ(VideoCell(20, 7).attr, 0x1F);
}

TEST_F(Console, ControlCharacters) {
  // CR returns to column 1, so X replaces a. LF then keeps column 2, c and d land in columns 2 and
  // 3, and two backspaces from column 4 let Y replace c.
  ConsoleWrite("ab\rX\ncd\b\bY");
  EXPECT_EQ(ScreenRow(1, 1, 2), "Xb");
  EXPECT_EQ(ScreenRow(2, 1, 4), " Yd ");  // LF keeps the column, BS moves back
  ConsoleWriteChar(7);
  EXPECT_EQ(headless.bells, 1);
  EXPECT_EQ(VideoCell(3, 2).ch, 'd');  // the bell writes nothing
}

TEST_F(Console, InsertAndDeleteRows) {
  ConsoleSetArea(1, 1, 80, 3);
  ConsoleWriteLn("one");
  ConsoleWriteLn("two");
  ConsoleWrite("three");
  ConsoleGotoXY(1, 2);
  ConsoleInsertRow();
  EXPECT_EQ(ScreenRow(2, 1, 3), "   ");
  EXPECT_EQ(ScreenRow(3, 1, 3), "two");  // "three" fell off the area's bottom
  EXPECT_EQ(ScreenRow(4, 1, 3), "   ");
  ConsoleGotoXY(1, 1);
  // Deleting row 1 pulls up the blank row inserted above, and "two" moves from row 3 to row 2.
  ConsoleDeleteRow();
  EXPECT_EQ(ScreenRow(2, 1, 3), "two");
}

TEST_F(Console, InvalidAreaAndPositionsAreIgnored) {
  ConsoleSetArea(5, 5, 10, 10);
  ConsoleSetArea(10, 5, 5, 10);
  ConsoleSetArea(1, 1, 81, 25);
  EXPECT_EQ(console.x1, 5);
  EXPECT_EQ(console.x2, 10);
  ConsoleGotoXY(3, 3);
  // The area is 6 columns wide (5 to 10), so column 7 is the first one refused.
  ConsoleGotoXY(7, 1);  // outside the area
  EXPECT_EQ(ConsoleWhereX(), 3);
  EXPECT_EQ(ConsoleWhereY(), 3);
}

TEST(MemoryGauge, BudgetBitesAndFreeingGivesBack) {
  ResetHeadless();
  SetMemoryBudget(1000);
  void* a = MemAlloc(500);
  ASSERT_NE(a, nullptr);
  // Only 500 of the 1000 bytes remain, so 600 cannot fit.
  EXPECT_EQ(MemAlloc(600), nullptr);
  EXPECT_LT(MaxAvail(), 500);
  MemFree(a, 500);
  EXPECT_EQ(MemAvail(), 1000);
  void* b = MemAlloc(900);
  EXPECT_NE(b, nullptr);
  MemFree(b, 900);
}

TEST(MouseDriver, PressIsSeenBeforeItsRelease) {
  ResetHeadless(true);
  PushMouse({10, 10, 0});
  PushMouse({12, 9, 0});
  PushMouse({12, 9, 1});
  PushMouse({12, 9, 0});
  EXPECT_EQ(MouseResetDriver(), 0xFFFF);
  int16_t h = 0, v = 0;
  // Motion is measured from the first queued state, (10, 10), to the press at (12, 9). The read
  // stops there, leaving the release for the next one, so a quick click isn't lost.
  MouseReadMotion(h, v);
  EXPECT_EQ(h, 16);   // two columns, 8 mickeys each
  EXPECT_EQ(v, -16);  // one row up, 16 mickeys
  EXPECT_EQ(MouseButtonState(), 1);
  MouseReadMotion(h, v);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(MouseButtonState(), 0);
}

}  // namespace
