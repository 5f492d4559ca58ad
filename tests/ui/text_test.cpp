#include "ui/text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.h"
#include "platform/headless.h"
#include "platform/memory.h"

namespace {

TEST(NewText, ExactlySizedBlocksCountedByTheGauge) {
  ResetHeadless();
  const int64_t before = memory.in_use;
  uint8_t* t = NewText("Gott");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t[0], 4);
  EXPECT_EQ(TextOf(t), "Gott");
  const int64_t held = memory.in_use - before;
  DisposeText(t);
  EXPECT_EQ(memory.in_use, before);
  void* same = MemAlloc(5);  // length byte and four characters
  EXPECT_EQ(memory.in_use - before, held);
  MemFree(same, 5);

  uint8_t* e = NewText("");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(TextOf(e), "");
  DisposeText(e);

  uint8_t* longest = NewText(std::string(300, 'x'));  // a text holds at most 255 characters
  ASSERT_NE(longest, nullptr);
  EXPECT_EQ(TextOf(longest).size(), 255u);
  DisposeText(longest);
  EXPECT_EQ(memory.in_use, before);
  EXPECT_EQ(memory.blocks, 0);
}

TEST(NewText, NothingWhenTheGaugeIsShort) {
  ResetHeadless();
  SetMemoryBudget(memory.in_use + 8 + 10);  // room for a block of 10 bytes
  EXPECT_EQ(NewText("zehn Bytes"), nullptr);  // 11 bytes needed
  uint8_t* t = NewText("neun Byte");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(MemAvail(), 0);
  DisposeText(t);
  DisposeText(nullptr);
  EXPECT_EQ(memory.blocks, 0);
}

TEST(CharacterTables, FoldingAndUpperCase) {
  int folded = 0, upper = 0;
  for (int c = 0; c < 256; ++c) {
    folded += kAccentFolding[c] != c;
    upper += kUpperCase[c] != c;
  }
  EXPECT_EQ(folded, 35);
  EXPECT_EQ(upper, 26 + 7);
  // Every folded letter is a plain ASCII letter.
  for (int c = 128; c < 256; ++c)
    if (kAccentFolding[c] != c) {
      EXPECT_LT(kAccentFolding[c], 128) << c;
    }

  std::string s("äöüé ß Gott ñ"_cp);
  UpperCaseText(s);
  EXPECT_EQ(s, "ÄÖÜÉ ß GOTT Ñ"_cp);
}

struct FoldCase {
  std::string_view a, b;
  int start;
  int result;
};

TEST(FoldCompare, AccentBlindAndCaseBlind) {
  const FoldCase cases[] = {
      {"Äpfel"_cp, "apfel", 1, 0},
      {"Ölberg"_cp, "Ober", 1, 1},  // L after B once Ö is folded to O
      {"ABC", "ABCD", 1, -1},
      {"ABCD", "abc", 1, 1},
      {"Straße"_cp, "STRASSE", 1, -1},  // ß folds to one S: STRASE before STRASSE
      {"Straße"_cp, "strase", 1, 0},
      {"xAB", "yAB", 2, 0},          // the characters before start do not count
      {"xAB", "yAC", 2, -1},
      {"abc", "abd", 4, 0},          // start past the shorter text: only the lengths decide
      {"abc", "abde", 4, -1},
      {"", "", 1, 0},
      {"é"_cp, "f", 1, -1},
      {"\x9B", "a", 1, 1},           // ¢ is no letter and keeps its code
  };
  for (const FoldCase& c : cases) {
    EXPECT_EQ(FoldCompare(c.a, c.b, c.start), c.result)
        << cp437::ToUtf8(c.a) << " / " << cp437::ToUtf8(c.b) << " from " << c.start;
    EXPECT_EQ(FoldCompare(c.b, c.a, c.start), -c.result) << cp437::ToUtf8(c.a);
  }
  EXPECT_TRUE(FoldLess("Ober", "Ölberg"_cp));
  EXPECT_FALSE(FoldLess("Äpfel"_cp, "apfel"));
}

struct TextCase {
  std::string_view a, b;
  bool ignore_case;
  bool less, equal;
};

TEST(TextComparison, LessAndEqualWithAndWithoutCase) {
  const TextCase cases[] = {
      {"abc", "ABD", true, true, false},
      {"abc", "ABD", false, false, false},  // a has a higher code than A
      {"Gott", "GOTT", true, false, true},
      {"Gott", "GOTT", false, false, false},
      {"gött"_cp, "GÖTT"_cp, true, true, false},  // ö (94h) stays below Ö (99h) under the ASCII rule
      {"", "", true, false, true},
      {"", "a", false, true, false},
      {"ab", "abc", false, true, false},
      {"abc", "ab", true, false, false},
      {"\x81", "z", false, false, false},  // bytes compare unsigned: ü after z
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(TextLess(c.a, c.b, c.ignore_case), c.less) << cp437::ToUtf8(c.a) << " < " << cp437::ToUtf8(c.b);
    EXPECT_EQ(TextEqual(c.a, c.b, c.ignore_case), c.equal) << cp437::ToUtf8(c.a) << " = " << cp437::ToUtf8(c.b);
  }
}

struct PosCase {
  std::string_view pattern, text;
  int start;
  bool ignore_case;
  int pos;
};

TEST(TextPosFrom, FirstOccurrenceFromStart) {
  const PosCase cases[] = {
      {"in", "Anfang in Ewigkeit", 4, false, 8},
      {"in", "Anfang in Ewigkeit", 9, false, 0},
      {"in", "Anfang in Ewigkeit", 1, false, 8},
      {"AN", "Anfang in Ewigkeit", 2, true, 4},
      {"AN", "Anfang in Ewigkeit", 1, false, 0},
      {"keit", "Anfang in Ewigkeit", 15, false, 15},  // the last place it fits
      {"keit", "Anfang in Ewigkeit", 16, false, 0},
      {"", "abc", 2, false, 2},  // an empty pattern is found at start
      {"", "abc", 4, false, 4},
      {"", "abc", 5, false, 0},
      {"abcd", "abc", 1, false, 0},
      {"ä"_cp, "Ä"_cp, 1, true, 0},
      {"x", "axbx", 0, false, 2},  // a start before the text counts from its beginning
  };
  for (const PosCase& c : cases)
    EXPECT_EQ(TextPosFrom(c.pattern, c.text, c.start, c.ignore_case), c.pos)
        << c.pattern << " in " << c.text << " from " << c.start;
}

}  // namespace
