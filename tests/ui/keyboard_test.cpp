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

// The next raw key when the next wait brings the key 'k': 'k' when nothing of the mouse counts.
RawKey NextKey() {
  headless.on_wait = [] {
    PushKey('k');
    headless.on_wait = nullptr;
  };
  return ReadRawKey();
}

class MouseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetHeadless(true);
    InitKeyboard();
    ASSERT_TRUE(keyboard.mouse_present);
    PushMouse({42, 12, 0});  // places the pointer
  }
};

TEST_F(MouseTest, MovesAndThresholds) {
  EXPECT_EQ(ReadWith({{43, 11, 0}}), 0x4800);  // diagonal up and right: Up wins
  EXPECT_EQ(ReadWith({{43, 12, 0}}), 0x5000);
  EXPECT_EQ(ReadWith({{42, 11, 0}}), 0x4800);  // up and left: Up wins over Left
  EXPECT_EQ(ReadWith({{41, 12, 0}}), 0x4B00);
  EXPECT_EQ(ReadWith({{41, 13, 0}}), 0x5000);  // down and right: Down wins over Right
  EXPECT_EQ(ReadWith({{43, 13, 0}}), 0x4D00);
}

// A click is one key at its press: left Enter, right Esc, middle F1, two buttons nothing.
TEST_F(MouseTest, AClickCountsOnceAtItsPress) {
  for (const auto& [button, key] : {std::pair{uint8_t{1}, RawKey{13}}, {uint8_t{2}, RawKey{27}},
                                    {uint8_t{4}, RawKey{0x3B00}}}) {
    SCOPED_TRACE(button);
    const uint64_t before = headless.clock_ms;
    EXPECT_EQ(ReadWith({{42, 12, button}, {42, 12, 0}}), key);  // press and release together
    EXPECT_EQ(headless.clock_ms, before);
    EXPECT_EQ(NextKey(), 'k');  // no second key from the same click
  }
}

TEST_F(MouseTest, AHeldButtonRepeatsAfterTheFirstDelay) {
  const uint64_t t0 = headless.clock_ms;
  EXPECT_EQ(ReadWith({{42, 12, 1}}), 13);
  EXPECT_EQ(headless.clock_ms, t0);
  // Released 130 ms after its press: the click was one key.
  headless.clock_ms += 130;
  PushMouse({42, 12, 0});
  EXPECT_EQ(NextKey(), 'k');
  EXPECT_EQ(headless.clock_ms, t0 + 130);

  // Held: again after 400 ms, then every 100 ms, until it is released.
  const uint64_t t1 = headless.clock_ms;
  EXPECT_EQ(ReadWith({{42, 12, 2}}), 27);
  EXPECT_EQ(headless.clock_ms, t1);
  EXPECT_EQ(ReadRawKey(), 27);
  EXPECT_EQ(headless.clock_ms, t1 + kMouseFirstRepeatMs);
  EXPECT_EQ(ReadRawKey(), 27);
  EXPECT_EQ(headless.clock_ms, t1 + kMouseFirstRepeatMs + kMouseRepeatMs);
  PushMouse({42, 12, 0});
  PushKey('x');
  EXPECT_EQ(ReadRawKey(), 'x');
  EXPECT_EQ(headless.clock_ms, t1 + kMouseFirstRepeatMs + kMouseRepeatMs);

  // Left and right together give nothing, also when held; the keyboard key that comes next is
  // returned.
  int calls = 0;
  headless.on_wait = [&] {
    if (++calls == 1) PushMouse({42, 12, 1});
    if (calls == 1) PushMouse({42, 12, 3});
    if (calls == 2) {
      PushMouse({42, 12, 0});
      PushKey('y');
    }
  };
  EXPECT_EQ(ReadRawKey(), 13);  // left came first
  EXPECT_EQ(ReadRawKey(), 'y');
  EXPECT_EQ(calls, 2);
}

// A wait that reads only the keyboard leaves nothing of the mouse behind: neither a click made
// meanwhile nor a button still held from it.
TEST_F(MouseTest, AKeyboardWaitDropsTheMouse) {
  headless.on_wait = [] {
    PushMouse({42, 12, 1});
    PushMouse({42, 12, 0});
    PushMouse({42, 12, 2});
    PushMouse({50, 20, 2});
    headless.on_wait = [] { PushKey('B'); };
  };
  EXPECT_EQ(BiosReadKey(), 'B');
  int waits = 0;
  headless.on_wait = [&] {
    if (++waits == 1) PushMouse({50, 21, 2});  // moved while still held: Down, not Esc
    if (waits == 2) PushMouse({50, 21, 0});
    if (waits == 3) PushKey('x');
  };
  EXPECT_EQ(ReadRawKey(), 0x5000);
  EXPECT_EQ(ReadRawKey(), 'x');
  EXPECT_EQ(waits, 3);
}

// Motion of less than a cell, as a driver finer than the terminal's cells counts it: one mickey
// either way is no move, two or more are (at a diagonal Up wins, then Left, then Down, then Right).
TEST_F(MouseTest, SubCellMotionAboveOneMickeyCounts) {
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
        PushMouse({42, 12, 0});  // a report within the same cell; the counters moved below it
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
