#include "platform/keydecode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Decoded {
  std::vector<RawKey> keys;
  std::vector<MouseReport> mouse;
};

// Feeds the bytes in one go, then lets the escape delay pass.
Decoded Decode(const KeyTable& table, const std::string& bytes) {
  DecoderState state;
  DecodedInput out;
  DecodeInput(table, state, bytes, false, out);
  DecodeInput(table, state, {}, true, out);
  return {out.keys, out.mouse};
}

struct KeyCase {
  const char* name;
  std::string bytes;
  std::vector<RawKey> keys;
};

// What every supported terminal sends (see the measured table) and the BIOS keys it must give.
const KeyCase kCommon[] = {
    {"F1 (SS3)", "\x1bOP", {0x3B00}},
    {"F4 (SS3)", "\x1bOS", {0x3E00}},
    {"F5", "\x1b[15~", {0x3F00}},
    {"F10", "\x1b[21~", {0x4400}},
    {"F11", "\x1b[23~", {0x8500}},
    {"F12", "\x1b[24~", {0x8600}},
    {"Shift-F1", "\x1b[1;2P", {0x5400}},
    {"Alt-F1", "\x1b[1;3P", {0x6800}},
    {"Ctrl-F1", "\x1b[1;5P", {0x5E00}},
    {"Ctrl-F5", "\x1b[15;5~", {0x6200}},
    {"Up", "\x1b[A", {0x4800}},
    {"Down keypad mode", "\x1bOB", {0x5000}},
    {"Left", "\x1b[D", {0x4B00}},
    {"Right", "\x1b[C", {0x4D00}},
    {"Home tmux", "\x1b[1~", {0x4700}},
    {"End tmux", "\x1b[4~", {0x4F00}},
    {"Home xterm", "\x1b[H", {0x4700}},
    {"End xterm keypad", "\x1bOF", {0x4F00}},
    {"Ins Del PgUp PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {0x5200, 0x5300, 0x4900, 0x5100}},
    {"Ctrl-Left Ctrl-Right", "\x1b[1;5D\x1b[1;5C", {0x7300, 0x7400}},
    {"Ctrl-Home Ctrl-End", "\x1b[1;5H\x1b[1;5F", {0x7700, 0x7500}},
    {"Shift-Tab", "\x1b[Z", {0x0F00}},
    {"Alt-x", "\x1bx", {0x2D00}},
    {"Alt-Q", "\x1bQ", {0x1000}},
    {"control keys", "\x13\x11\x1a\x03\x0b", {0x13, 0x11, 0x1a, 0x03, 0x0b}},
    {"Backspace Ctrl-H Enter Ctrl-J", "\x7f\x08\x0d\x0a", {8, 8, 13, 10}},
    {"lone Esc", "\x1b", {27}},
    {"Esc Esc", "\x1b\x1b", {27, 27}},
    {"umlauts", "\xc3\xa4\xc3\x9f\xc3\x9c", {0x84, 0xE1, 0x9A}},
    {"no CP437 code: dropped", "a\xe2\x82\xac" "b", {'a', 'b'}},
    {"Linux console F1 F5", "\x1b[[A\x1b[[E", {0x3B00, 0x3F00}},
    {"Linux console Shift-F1", "\x1b[25~", {0x5400}},
    {"focus report dropped", "\x1b[I" "a", {'a'}},
    {"text after keys", "\x1b[Aab", {0x4800, 'a', 'b'}},
};

TEST(KeyDecoder, SequencesOfEveryTerminal) {
  for (const char* term : {"xterm-256color", "tmux-256color", "screen", "linux"}) {
    const KeyTable table = KeyTableFromTerminfo(term);
    EXPECT_FALSE(table.sequences.empty()) << term;
    for (const KeyCase& c : kCommon)
      EXPECT_EQ(Decode(table, c.bytes).keys, c.keys) << term << ": " << c.name;
  }
}

TEST(KeyDecoder, SplitSequencesWaitForTheirRest) {
  const KeyTable table = KeyTableFromTerminfo("xterm-256color");
  DecoderState state;
  DecodedInput out;
  DecodeInput(table, state, "\x1b[1", false, out);
  EXPECT_TRUE(out.keys.empty());
  DecodeInput(table, state, ";5D", false, out);
  EXPECT_EQ(out.keys, std::vector<RawKey>{0x7300});
  out.keys.clear();
  DecodeInput(table, state, "\xc3", false, out);  // half an umlaut
  EXPECT_TRUE(out.keys.empty());
  DecodeInput(table, state, "\xb6", false, out);
  EXPECT_EQ(out.keys, std::vector<RawKey>{0x94});
  out.keys.clear();
  DecodeInput(table, state, "\x1b", false, out);  // Esc waits for the escape delay ...
  EXPECT_TRUE(out.keys.empty());
  DecodeInput(table, state, {}, true, out);  // ... then it is the Esc key
  EXPECT_EQ(out.keys, std::vector<RawKey>{27});
}

// A control sequence that never ends (a paste of digits after ESC [) is dropped to its final
// byte; the pending bytes stay bounded, so the cost is linear in the input, and whatever the
// split the keys after it are the same.
TEST(KeyDecoder, OverLongSequencesAreDroppedToTheirFinalByte) {
  const KeyTable table = KeyTableFromTerminfo("xterm-256color");
  const std::string digits(1600000, '7');
  DecoderState state;
  DecodedInput out;
  DecodeInput(table, state, "\x1b[", false, out);
  for (std::size_t at = 0; at < digits.size(); at += 512) {
    DecodeInput(table, state, std::string_view(digits).substr(at, 512), false, out);
    ASSERT_LE(state.pending.size(), kMaxSequence);
  }
  DecodeInput(table, state, "~a\x1b[A", false, out);  // its final byte, then two keys
  EXPECT_EQ(out.keys, (std::vector<RawKey>{'a', 0x4800}));
  // In one piece the same; a leading-zero number that runs too long is no key either.
  EXPECT_EQ(Decode(table, "\x1b[" + digits + "~a").keys, std::vector<RawKey>{'a'});
  EXPECT_EQ(Decode(table, "\x1b[" + std::string(100, '0') + "1~b").keys, std::vector<RawKey>{'b'});
  // Without a final byte, the escape delay ends it: the next key counts.
  state = DecoderState{};
  out.keys.clear();
  DecodeInput(table, state, "\x1b[" + std::string(200, '1'), false, out);
  DecodeInput(table, state, {}, true, out);
  DecodeInput(table, state, "a", false, out);
  EXPECT_EQ(out.keys, std::vector<RawKey>{'a'});
}

TEST(KeyDecoder, MouseReports) {
  const KeyTable table;
  // SGR: motion without buttons, left press, motion while held, release; X10: right press.
  const Decoded d = Decode(table, "\x1b[<35;10;5M\x1b[<0;10;6M\x1b[<32;11;6M\x1b[<0;11;6m"
                                  "\x1b[M\x22\x2a\x25");
  ASSERT_EQ(d.mouse.size(), 5u);
  EXPECT_TRUE(d.keys.empty());
  EXPECT_EQ(d.mouse[0].col, 10);
  EXPECT_EQ(d.mouse[0].row, 5);
  EXPECT_EQ(d.mouse[0].held, 0);
  EXPECT_EQ(d.mouse[1].held, 1);
  EXPECT_EQ(d.mouse[2].held, 1);
  EXPECT_EQ(d.mouse[2].col, 11);
  EXPECT_EQ(d.mouse[3].held, 0);
  EXPECT_EQ(d.mouse[4].held, 2);
  EXPECT_EQ(d.mouse[4].col, 10);
  EXPECT_EQ(d.mouse[4].row, 5);
  // Wheel reports and the extra buttons (back, forward: 128 and up) have no counterpart on the
  // PC mouse.
  EXPECT_TRUE(Decode(table, "\x1b[<64;1;1M\x1b[<65;1;1M\x1b[<128;1;1M\x1b[<129;1;1m").mouse.empty());
}

}  // namespace
