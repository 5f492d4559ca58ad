#include "ui/keyboard.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/headless.h"
#include "platform/input.h"

namespace {

struct Expect {
  uint8_t code;
  char letter;
};

struct KeyCase {
  const char* name;
  std::vector<RawKey> raw;
  std::vector<Expect> codes;  // one per GetKeyCode call
};

const KeyCase kCases[] = {
    {"Home", {0x4700}, {{17, ' '}, {19, ' '}}},
    {"End", {0x4F00}, {{17, ' '}, {4, ' '}}},
    {"Ctrl-Home", {0x7700}, {{17, ' '}, {18, ' '}}},
    {"Ctrl-End", {0x7500}, {{17, ' '}, {3, ' '}}},
    {"Ctrl-Q Ctrl-S typed", {17, 19}, {{17, ' '}, {19, ' '}}},
    {"F1 then Enter", {0x3B00, 13}, {{255, ';'}, {13, ' '}}},
    {"F10", {0x4400}, {{255, 'D'}}},
    {"F5 F6 F7", {0x3F00, 0x4000, 0x4100}, {{255, '?'}, {255, '@'}, {255, 'A'}}},
    {"cursor keys", {0x4800, 0x5000, 0x4B00, 0x4D00}, {{5, ' '}, {24, ' '}, {19, ' '}, {4, ' '}}},
    {"PgUp PgDn Ins Del", {0x4900, 0x5100, 0x5200, 0x5300}, {{18, ' '}, {3, ' '}, {22, ' '}, {7, ' '}}},
    {"Ctrl-Left Ctrl-Right", {0x7300, 0x7400}, {{1, ' '}, {6, ' '}}},
    {"Shift-F1 Alt-X F11 F12", {0x5400, 0x2D00, 0x8500, 0x8600}, {{0, ' '}, {0, ' '}, {0, ' '}, {0, ' '}}},
    {"typed 255 is no function key", {0xFF}, {{255, ' '}}},
    {"umlaut and controls", {0x84, 8, 9, 27}, {{0x84, ' '}, {8, ' '}, {9, ' '}, {27, ' '}}},
};

TEST(GetKeyCode, TranslatesRawKeys) {
  for (const KeyCase& c : kCases) {
    ResetHeadless();
    InitKeyboard();
    for (RawKey k : c.raw) PushKey(k);
    for (const Expect& e : c.codes) {
      const uint8_t k = GetKeyCode();
      EXPECT_EQ(k, e.code) << c.name;
      EXPECT_EQ(keyboard.last_key_code, e.code) << c.name;
      EXPECT_EQ(keyboard.function_key_letter, e.letter) << c.name;
    }
    EXPECT_TRUE(keyboard.macro_queue.empty()) << c.name;
  }
}

// Mouse reports that arrive while ReadRawKey waits (what moved before the call does not count).
RawKey ReadWith(std::vector<MouseReport> reports) {
  headless.on_wait = [reports] {
    for (const MouseReport& r : reports) PushMouse(r);
    headless.on_wait = nullptr;
  };
  return ReadRawKey();
}

TEST(ReadRawKey, MouseMovesClicksAndThresholds) {
  ResetHeadless(true);
  InitKeyboard();
  ASSERT_TRUE(keyboard.mouse_present);
  PushMouse({40, 12, 0});
  EXPECT_EQ(ReadWith({{41, 11, 0}}), 0x4800);  // diagonal up and right: Up wins
  EXPECT_EQ(ReadWith({{41, 12, 0}}), 0x5000);
  EXPECT_EQ(ReadWith({{40, 11, 0}}), 0x4800);  // up and left: Up wins over Left
  EXPECT_EQ(ReadWith({{39, 12, 0}}), 0x4B00);
  EXPECT_EQ(ReadWith({{40, 13, 0}}), 0x5000);  // down and right: Down wins over Right
  EXPECT_EQ(ReadWith({{42, 13, 0}}), 0x4D00);
  const uint64_t before = headless.clock_ms;
  EXPECT_EQ(ReadWith({{42, 12, 1}, {42, 12, 0}}), 13);  // a click: press and release together
  EXPECT_EQ(headless.clock_ms - before, 100u);
  EXPECT_EQ(ReadWith({{42, 12, 2}}), 27);
  EXPECT_EQ(ReadRawKey(), 27);  // held: repeats every 100 ms
  PushMouse({42, 12, 0});
  EXPECT_EQ(ReadWith({{42, 12, 4}}), 0x3B00);
  PushMouse({42, 12, 0});
  // Left and right together give nothing; the keyboard key that comes next is returned.
  int calls = 0;
  headless.on_wait = [&] {
    if (++calls == 1) PushMouse({42, 12, 3});
    if (calls == 2) {
      PushMouse({42, 12, 0});
      PushKey('x');
    }
  };
  EXPECT_EQ(ReadRawKey(), 'x');
  EXPECT_EQ(calls, 2);
}

// Motion of less than a cell, as a driver finer than the terminal's cells counts it: one mickey
// either way is no move, two or more are (at a diagonal Up wins, then Left, then Down, then Right).
TEST(ReadRawKey, SubCellMotionAboveOneMickeyCounts) {
  ResetHeadless(true);
  InitKeyboard();
  ASSERT_TRUE(keyboard.mouse_present);
  PushMouse({40, 12, 0});
  const struct {
    int16_t h, v;
    RawKey want;  // 'x': the motion did not count, the key typed next is read
  } cases[] = {
      {1, 0, 'x'},     {-1, 0, 'x'},     {0, 1, 'x'},     {0, -1, 'x'},     {1, -1, 'x'},
      {2, 0, 0x4D00},  {-2, 0, 0x4B00},  {0, 2, 0x5000},  {0, -2, 0x4800},  {7, 1, 0x4D00},
      {-7, 2, 0x4B00},
  };
  for (const auto& c : cases) {
    int waits = 0;
    headless.on_wait = [&] {
      if (++waits == 1) {
        PushMouse({40, 12, 0});  // a report within the same cell; the counters moved below it
        input.mickeys_h = c.h;
        input.mickeys_v = c.v;
      } else {
        PushKey('x');
      }
    };
    EXPECT_EQ(ReadRawKey(), c.want) << c.h << ", " << c.v;
    headless.on_wait = nullptr;
  }
}

TEST(ReadRawKey, WithoutMouseOnlyTheKeyboard) {
  ResetHeadless(false);
  InitKeyboard();
  EXPECT_FALSE(keyboard.mouse_present);
  PushMouse({1, 1, 1});  // ignored: no driver
  PushKey(0x3B00);
  EXPECT_EQ(ReadRawKey(), 0x3B00);
}

}  // namespace
