/*
 * Runs the text and number field editors on queued raw keys and a headless screen, then checks the
 * value handed back, the key that ended the edit, the bells and the cells shown. Start resets the
 * platform, puts the cursor where the field is to begin and queues the keys. Screen, console,
 * bells and key queue are globals, so each run calls Start first and sets special conditions, such
 * as a colour, after it.
 */
#include "ui/lineinput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "platform/video.h"
#include "ui/keyboard.h"

namespace {

constexpr RawKey kLeft = 0x4B00, kRight = 0x4D00, kHome = 0x4700, kEnd = 0x4F00, kDel = 0x5300;
constexpr RawKey kIns = 0x5200, kCtrlLeft = 0x7300, kCtrlRight = 0x7400, kF1 = 0x3B00;
constexpr RawKey kPgUp = 0x4900, kBackspace = 8, kEnter = 13, kEsc = 27, kCtrlQ = 17, kCtrlT = 20;
constexpr RawKey kCtrlY = 25, kCtrlR = 18;

constexpr int kRow = 5;

struct Result {
  std::string text;
  uint8_t last_key;
  int bells;
};

// The field begins at the cursor's column, so the cursor is set before the edit. The keys must
// finish with one that ends the edit, Enter or Esc here, since the whole input is queued
// beforehand.
void Start(int col, const std::vector<RawKey>& keys) {
  ResetHeadless();
  InitKeyboard();
  InitLineInput();
  ConsoleGotoXY(col, kRow);
  for (RawKey k : keys) PushKey(k);
}

// The text comes by value, so EditLine changes a copy. A key left in the queue means that the edit
// ended too early.
Result RunEditLine(int col, std::string text, int maxlen, const std::vector<RawKey>& keys) {
  Start(col, keys);
  EditLine(text, maxlen);
  EXPECT_TRUE(input.keys.empty()) << "keys left over";
  return {text, keyboard.last_key_code, headless.bells};
}

// The cast goes through uint8_t because char may be signed: a character above 127 would otherwise
// widen to a negative value.
std::vector<RawKey> Typed(std::string_view s, std::vector<RawKey> then) {
  std::vector<RawKey> keys;
  for (char c : s) keys.push_back(static_cast<uint8_t>(c));
  keys.insert(keys.end(), then.begin(), then.end());
  return keys;
}

// The result must fit into maxlen, since the count of underscores expected behind it is an
// unsigned difference.
struct LineCase {
  const char* what;
  std::string text;
  int maxlen;
  std::vector<RawKey> keys;
  std::string result;
  int bells;
};

// An edit starts with the cursor behind the text and in a first-key state, in which a character
// replaces the whole field. Keys such as Right, Ins or F1 end that state. Ctrl-R brings back the
// text but not the state: x and y turn "abc" into "xy", Ctrl-R restores "abc", and z is then
// appended to give "abcz".
TEST(EditLine, EveryKey) {
  const LineCase cases[] = {
      {"first character replaces the field", "C:\\BIBEL", 30, {'D', kEnter}, "D", 0},
      {"after another key it is inserted", "C:\\BIBEL", 30, {kRight, 'D', kEnter}, "C:\\BIBELD", 1},
      {"full field refuses the first key", "ABCDE", 5, {'X', kEnter}, "ABCDE", 1},
      {"full field refuses later keys", "ABCDE", 5, {kLeft, 'X', kEnter}, "ABCDE", 1},
      {"Left and insert", "abc", 30, {kLeft, kLeft, 'X', kEnter}, "aXbc", 0},
      {"Left at the start beeps", "ab", 30, {kHome, kLeft, 'X', kEnter}, "Xab", 1},
      {"Ctrl-Left to the second word", "Im Anfang", 30, {kCtrlLeft, 'X', kEnter}, "Im XAnfang", 0},
      {"Ctrl-Left twice to the start", "Im Anfang", 30, {kCtrlLeft, kCtrlLeft, kCtrlLeft, 'X', kEnter},
       "XIm Anfang", 0},
      {"Ctrl-Left over punctuation", "C:\\BIBEL\\TEXT", 30, {kCtrlLeft, kCtrlLeft, 'X', kEnter},
       "C:\\XBIBEL\\TEXT", 0},
      {"Ctrl-Right to the next word", "Im Anfang war", 30, {kHome, kCtrlRight, 'X', kEnter},
       "Im XAnfang war", 0},
      {"Ctrl-Right stops behind the text", "Im Anfang", 30, {kHome, kCtrlRight, kCtrlRight, kCtrlRight, 'X', kEnter},
       "Im AnfangX", 0},
      {"Ctrl-T deletes the word and the blank", "Im Anfang", 30, {kHome, kCtrlT, kEnter}, "Anfang", 0},
      {"Ctrl-T inside a word", "Im Anfang", 30, {kHome, kRight, kCtrlT, kEnter}, "IAnfang", 0},
      {"umlauts and sharp s are word letters", std::string("Grüße an"_cp), 30, {kHome, kCtrlT, kEnter}, "an", 0},
      {"Ctrl-T at the end", "abc", 30, {kCtrlT, kEnter}, "abc", 0},
      {"Home and End", "abc", 30, {kHome, 'X', kEnd, 'Y', kEnter}, "XabcY", 0},
      {"Ctrl-Q S and Ctrl-Q D typed", "abc", 30, {kCtrlQ, 's', 'X', kCtrlQ, 'D', 'Y', kEnter}, "XabcY", 0},
      {"Ctrl-Q and any other key", "abc", 30, {kHome, kCtrlQ, 'x', 'Z', kEnter}, "Zabc", 0},
      {"Backspace", "abc", 30, {kBackspace, kEnter}, "ab", 0},
      {"Backspace in the middle", "abc", 30, {kLeft, kBackspace, kEnter}, "ac", 0},
      {"Backspace at the start beeps", "abc", 30, {kHome, kBackspace, kEnter}, "abc", 1},
      {"Del", "abc", 30, {kHome, kDel, kEnter}, "bc", 0},
      {"Del behind the text beeps", "abc", 30, {kDel, kEnter}, "abc", 1},
      {"Ctrl-Y empties the field", "abc", 30, {kCtrlY, 'x', kEnter}, "x", 0},
      {"Ctrl-R undoes", "abc", 30, {'x', 'y', kCtrlR, 'z', kEnter}, "abcz", 0},
      {"PgUp undoes as Ctrl-R", "abc", 30, {kHome, kDel, kPgUp, kEnter}, "abc", 0},
      {"Ins is ignored and ends the first key", "abc", 30, {kIns, 'x', kEnter}, "abcx", 0},
      {"a function key is ignored", "abc", 30, {kF1, 'x', kEnter}, "abcx", 0},
      {"paragraph sign is a character", "", 30, {21, kEnter}, "\x15", 0},
      {"control codes are ignored", "ab", 30, {2, 9, 0x1B00, kEnter}, "ab", 0},
      {"field of the caller's length", "", 3, {'a', 'b', 'c', 'd', kEnter}, "abc", 1},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Result r = RunEditLine(10, c.text, c.maxlen, c.keys);
    EXPECT_EQ(r.text, c.result);
    EXPECT_EQ(r.last_key, kEnter);
    EXPECT_EQ(r.bells, c.bells);
    // The field shows the text, then underscores to its end; the cell after it is untouched.
    const std::string shown = c.result + std::string(c.maxlen - c.result.size(), '_');
    EXPECT_EQ(ScreenRow(kRow, 10, 10 + c.maxlen - 1), shown) << ScreenDump();
    EXPECT_EQ(VideoCell(10 + c.maxlen, kRow).ch, ' ');
  }
}

// Esc does not bring the old text back, so a caller that wants to discard the input must look at
// the last key code.
TEST(EditLine, EscHandsBackTheTypedText) {
  const Result r = RunEditLine(1, "alt", 30, Typed("neu", {kEsc}));
  EXPECT_EQ(r.text, "neu");
  EXPECT_EQ(r.last_key, kEsc);
}

// A field beginning in column 75 gets 80 - 75 = 5 places, columns 75 to 79, whatever maxlen asks
// for. Column 80 is left for the cursor behind a full field; two steps left from there give 78.
// The X rings the bell because the cut text already fills the field.
TEST(EditLine, FieldEndsBeforeColumn80) {
  Start(75, {'X', kLeft, kLeft, kEnter});
  std::string text = "C:\\BIBEL\\TEXTE";
  EditLine(text, 30);
  EXPECT_EQ(text, "C:\\BI");  // cut to the five places at once
  EXPECT_EQ(headless.bells, 1);
  EXPECT_EQ(ScreenRow(kRow, 75, 80), "C:\\BI ");
  EXPECT_EQ(ConsoleWhereX(), 78);
  EXPECT_EQ(ScreenRow(kRow + 1), std::string(80, ' '));  // nothing wrapped

  // The bell count starts again at 0 here: a to e fill the five places, f and g are refused with a
  // bell each.
  Start(75, Typed("abcdefg", {kEnter}));
  text.clear();
  EditLine(text, 30);
  EXPECT_EQ(text, "abcde");
  EXPECT_EQ(headless.bells, 2);
}

TEST(EditLine, FieldInsideAWindowKeepsItsAttribute) {
  Start(3, {'a', kEnter});
  console.text_attr = 0x1E;
  std::string text;
  EditLine(text, 4);
  EXPECT_EQ(ScreenRow(kRow, 3, 6), "a___");
  for (int col = 3; col <= 6; ++col) EXPECT_EQ(VideoCell(col, kRow).attr, 0x1E);
}

// Value and cells are expected separately because they can differ: a lone minus stays on the
// screen while the value handed back is 0.
struct IntegerCase {
  const char* what;
  int16_t value;
  int width;
  std::vector<RawKey> keys;
  int16_t result;
  std::string shown;
  int bells;
};

// The first digit or minus replaces the value, later digits append. Backspace leaves this state
// alone, so 37 becomes 3 and a 4 then replaces it, while after Ctrl-R a 1 is appended to 37 and
// gives 371. A digit that would leave the range -32768 to 32767 is refused with a bell: 3276 stays
// when an 8 would make 32768.
TEST(EditInteger, EveryKey) {
  const IntegerCase cases[] = {
      {"shown right-aligned", 7, 3, {kEnter}, 7, "  7", 0},
      {"digits replace, then append", 7, 3, {'1', '2', kEnter}, 12, " 12", 0},
      {"minus after digits beeps", 7, 3, {'1', '2', '-', kEnter}, 12, " 12", 1},
      {"Backspace drops the last digit", 7, 3, {'1', '2', kBackspace, kEnter}, 1, "  1", 0},
      {"Backspace on one digit gives 0", 7, 3, {'1', '2', kBackspace, kBackspace, kEnter}, 0, "  0", 0},
      {"first digit replaces", 37, 3, {'5', kEnter}, 5, "  5", 0},
      {"Backspace keeps the first-key state", 37, 3, {kBackspace, kEnter}, 3, "  3", 0},
      {"a digit after Backspace still replaces", 37, 3, {kBackspace, '4', kEnter}, 4, "  4", 0},
      {"32768 is out of range", 0, 5, {'3', '2', '7', '6', '8', kEnter}, 3276, " 3276", 1},
      {"32767 is in range", 0, 5, {'3', '2', '7', '6', '7', kEnter}, 32767, "32767", 0},
      {"full field takes no digit", 0, 3, {'1', '2', '3', '4', kEnter}, 123, "123", 0},
      {"minus on 0", 37, 6, {'-', '5', kEnter}, -5, "    -5", 0},
      {"-32768", 0, 6, {'-', '3', '2', '7', '6', '8', kEnter}, -32768, "-32768", 0},
      {"-32769 is refused", 0, 6, {'-', '3', '2', '7', '6', '9', kEnter}, -3276, " -3276", 1},
      {"minus alone is no number", 37, 3, {'-', kEnter}, 0, "  -", 0},
      {"a second minus beeps", 0, 3, {'-', '-', kEnter}, 0, "  -", 1},
      {"point as the first key", 37, 3, {'.', kEnter}, 0, "  0", 0},
      {"point later does nothing", 0, 3, {'1', '.', '2', kEnter}, 12, " 12", 0},
      {"Ctrl-Y", 37, 3, {kCtrlY, kEnter}, 0, "  0", 0},
      {"Ctrl-R gives the value at the call", 37, 3, {'5', kCtrlR, kEnter}, 37, " 37", 0},
      {"digits append after Ctrl-R", 37, 3, {'5', kCtrlR, '1', kEnter}, 371, "371", 0},
      {"other keys are ignored", 37, 3, {'a', kLeft, kF1, '5', kEnter}, 5, "  5", 0},
      {"zero replaced by a digit", 0, 3, {'0', '0', '8', kEnter}, 8, "  8", 0},
      {"wider than the field", -32768, 3, {kBackspace, kEnter}, -3276, "-3276 ", 0},
  };
  for (const IntegerCase& c : cases) {
    SCOPED_TRACE(c.what);
    Start(10, c.keys);
    int16_t v = c.value;
    EditInteger(v, c.width);
    EXPECT_EQ(v, c.result);
    EXPECT_EQ(keyboard.last_key_code, kEnter);
    EXPECT_EQ(headless.bells, c.bells);
    // The compared span follows the length of shown, not the width: -32768 runs over a field of 3,
    // and after Backspace the blank in the sixth cell shows that the dropped digit is gone.
    EXPECT_EQ(ScreenRow(kRow, 10, 10 + static_cast<int>(c.shown.size()) - 1), c.shown) << ScreenDump();
    EXPECT_TRUE(input.keys.empty());
  }
}

TEST(EditInteger, EscHandsBackTheTypedNumber) {
  Start(1, {'4', '2', kEsc});
  int16_t v = 7;
  EditInteger(v, 4);
  EXPECT_EQ(v, 42);
  EXPECT_EQ(keyboard.last_key_code, kEsc);
}

}  // namespace
