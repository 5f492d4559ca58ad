#include "ui/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/input.h"
#include "platform/video.h"
#include "ui/keyboard.h"

namespace {

struct Menu {
  std::vector<std::string> texts;
  std::vector<std::string_view> views;
};

Menu Numbered(int n, int width) {
  Menu m;
  for (int i = 1; i <= n; ++i) {
    std::string t = "E" + std::to_string(i);
    t.resize(static_cast<std::size_t>(width), ' ');
    m.texts.push_back(t);
  }
  for (const std::string& t : m.texts) m.views.push_back(t);
  return m;
}

Menu Named(std::vector<std::string> texts) {
  Menu m;
  m.texts = std::move(texts);
  for (const std::string& t : m.texts) m.views.push_back(t);
  return m;
}

// Runs a menu on the given start choice with the keys queued; returns the resulting choice.
uint16_t RunMenu(const Menu& m, int columns, uint16_t choice, std::vector<RawKey> keys, bool hot = true,
             int w = 10) {
  ResetHeadless();
  InitKeyboard();
  for (RawKey k : keys) PushKey(k);
  MenuChoice(5, 11, w, columns, m.views.data(), static_cast<int>(m.views.size()), choice, false,
             0x57, 0x0E, hot);
  return choice;
}

constexpr RawKey kUp = 0x4800, kDown = 0x5000, kLeft = 0x4B00, kRight = 0x4D00, kEnter = 13;
constexpr RawKey kEsc = 27, kPgUp = 0x4900, kPgDn = 0x5100, kF3 = 0x3D00;

struct GridCase {
  int from;
  RawKey key;
  int to;
};

TEST(MenuChoice, GridOf66In7Columns) {
  const Menu m = Numbered(66, 10);
  const GridCase cases[] = {
      {57, kRight, 8},   // column 6 row 7 -> column 1 row 8
      {60, kRight, 60},  // column 6, last row: nothing
      {5, kLeft, 64},    // first column -> last column, one row up
      {1, kLeft, 1},
      {11, kLeft, 1},
      {3, kRight, 13},
      {62, kRight, 3},   // last column -> first column, one row down
      {7, kLeft, 66},
      {10, kLeft, 59},   // 70 would be above n: one column further left
      {1, kUp, 1},       // no wrap
      {66, kDown, 66},
      {10, kDown, 11},
      {30, kPgUp, 1},
      {30, kPgDn, 66},
      {66, ' ', 1},      // blank: next entry, wrapping
  };
  for (const GridCase& c : cases)
    EXPECT_EQ(RunMenu(m, 7, static_cast<uint16_t>(c.from), {c.key, kEnter}), c.to)
        << "from " << c.from << " key " << c.key;
}

TEST(MenuChoice, LayoutOfTheGrid) {
  const Menu m = Numbered(66, 10);
  RunMenu(m, 7, 1, {kEnter});
  // r = 10, c = 7: entry 61 at column 5 + 6*10, row 11; entry 10 at the foot of column 1.
  EXPECT_EQ(ScreenRow(11, 65, 67), "E61");
  EXPECT_EQ(ScreenRow(20, 5, 7), "E10");
  EXPECT_EQ(VideoCell(5, 11).attr, 0x0E ^ 8);  // the chosen entry, hot letter toggled
  EXPECT_EQ(VideoCell(6, 11).attr, 0x0E);
  EXPECT_EQ(VideoCell(16, 11).attr, 0x57);
}

TEST(MenuChoice, SingleColumnLeavesSideways) {
  const Menu m = Numbered(5, 10);
  EXPECT_EQ(RunMenu(m, 1, 3, {kLeft}), 3 + kLeaveLeft);
  EXPECT_EQ(RunMenu(m, 1, 3, {kRight}), 3 + kLeaveRight);
  EXPECT_EQ(RunMenu(m, 1, 1, {kUp, kEnter}), 1);
  EXPECT_EQ(RunMenu(m, 1, 5, {kDown, kEnter}), 5);
  EXPECT_EQ(RunMenu(m, 1, 2, {kEsc}), 0);
  EXPECT_EQ(RunMenu(m, 1, 0, {kEnter}), 1);    // 0 starts on entry 1
  EXPECT_EQ(RunMenu(m, 1, 9, {kEnter}), 1);    // above n too
  EXPECT_EQ(RunMenu(m, 1, 3 + kLeaveLeft, {kEnter}), 3);  // old flags are cleared
}

TEST(MenuChoice, SingleRowOfThree) {
  const Menu m = Named({"Ja", "Nein", "Abbruch"});
  EXPECT_EQ(RunMenu(m, 3, 2, {kUp}), 2 + kLeaveLeft);
  EXPECT_EQ(RunMenu(m, 3, 2, {kDown}), 2 + kLeaveRight);
  EXPECT_EQ(RunMenu(m, 3, 2, {kEsc, kRight, kEnter}), 3);  // Esc ignored in one row
  // Single row: each entry centred in its cell, the highlight over the whole cell.
  EXPECT_EQ(ScreenRow(11, 5, 34), "    Ja       Nein    Abbruch  ");
  EXPECT_EQ(VideoCell(34, 11).attr, 0x0E);
  EXPECT_EQ(VideoCell(5, 11).attr, 0x57);
}

TEST(MenuChoice, HotLettersAndFunctionKeys) {
  const Menu m = Named({"Wählen", "Listen", "Konkordanz", "Kopie", "Index"});
  EXPECT_EQ(RunMenu(m, 1, 1, {'k'}), 3);  // hot letter ends the menu at once
  EXPECT_EQ(RunMenu(m, 1, 3, {'K'}), 4);  // the search starts after the current entry
  // Hot letters off: the letter only moves, one matching entry after the other.
  EXPECT_EQ(RunMenu(m, 1, 1, {'k', 'k', 'k', kEnter}, false), 3);
  EXPECT_EQ(RunMenu(m, 1, 1, {'x', kEnter}), 1);  // no entry: nothing
  EXPECT_EQ(RunMenu(m, 1, 2, {kF3}), 2);
  EXPECT_EQ(keyboard.last_key_code, 255);
  EXPECT_EQ(keyboard.function_key_letter, '=');
}

TEST(MenuChoice, DisplayOnlyReadsNoKeys) {
  const Menu m = Numbered(3, 10);
  uint16_t choice = 2;
  ResetHeadless();
  InitKeyboard();
  MenuChoice(5, 11, 10, 1, m.views.data(), 3, choice, true, 0x57, 0x0E, false);
  EXPECT_EQ(choice, 2);
  EXPECT_EQ(VideoCell(6, 12).attr, 0x0E);
  EXPECT_EQ(VideoCell(5, 11).attr, 0x57);  // hot letters off: no toggled first letter
  EXPECT_EQ(headless.waits, 0);
}

}  // namespace
