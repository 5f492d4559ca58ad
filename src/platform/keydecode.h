// The terminal key decoder: a pure function of (bytes, state, table) that turns what a terminal
// sends into BIOS raw keys and mouse reports. It knows the xterm, tmux, screen and Linux console
// sequences itself and takes further exact sequences from the terminal's terminfo entry.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/input.h"

// PC scan codes of the keys without a character (the high byte of their raw key).
namespace scan {
inline constexpr uint8_t kF1 = 0x3B, kF10 = 0x44, kF11 = 0x85, kF12 = 0x86;
inline constexpr uint8_t kShiftF1 = 0x54, kCtrlF1 = 0x5E, kAltF1 = 0x68;
inline constexpr uint8_t kShiftF11 = 0x87, kCtrlF11 = 0x89, kAltF11 = 0x8B;
inline constexpr uint8_t kHome = 0x47, kUp = 0x48, kPgUp = 0x49, kLeft = 0x4B, kRight = 0x4D;
inline constexpr uint8_t kEnd = 0x4F, kDown = 0x50, kPgDn = 0x51, kIns = 0x52, kDel = 0x53;
inline constexpr uint8_t kCtrlLeft = 0x73, kCtrlRight = 0x74, kCtrlEnd = 0x75, kCtrlPgDn = 0x76;
inline constexpr uint8_t kCtrlHome = 0x77, kCtrlPgUp = 0x84, kCtrlUp = 0x8D, kCtrlDown = 0x91;
inline constexpr uint8_t kCtrlIns = 0x92, kCtrlDel = 0x93;
inline constexpr uint8_t kAltHome = 0x97, kAltUp = 0x98, kAltPgUp = 0x99, kAltLeft = 0x9B;
inline constexpr uint8_t kAltRight = 0x9D, kAltEnd = 0x9F, kAltDown = 0xA0, kAltPgDn = 0xA1;
inline constexpr uint8_t kAltIns = 0xA2, kAltDel = 0xA3, kShiftTab = 0x0F, kCtrlSpace = 0x03;
}  // namespace scan

constexpr RawKey ScanKey(uint8_t code) { return static_cast<RawKey>(code << 8); }

// The scan code of Alt with a letter or digit (Alt-X = 2Dh), 0 for other characters.
uint8_t AltScanCode(char c);

// A named key with its scan codes plain, with Shift, with Ctrl and with Alt.
enum class TermKey : uint8_t {
  f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
  up, down, left, right, home, end, pgup, pgdn, ins, del,
};
enum Modifier : uint8_t { kShift = 1, kAlt = 2, kCtrl = 4 };
RawKey KeyWithModifiers(TermKey key, uint8_t modifiers);

struct KeyTable {
  std::vector<std::pair<std::string, RawKey>> sequences;  // exact sequences from terminfo
};

// The sequences terminfo names for this terminal (keys only; an unknown name gives none).
KeyTable KeyTableFromTerminfo(const char* term_name);

// A control sequence longer than this is no key: it is dropped as invalid, to its final byte,
// so that no input costs more than time linear in its length.
inline constexpr std::size_t kMaxSequence = 64;

struct DecoderState {
  std::string pending;    // bytes of a sequence not yet complete (at most kMaxSequence)
  uint8_t held = 0;       // mouse buttons held according to the reports so far
  bool dropping = false;  // the rest of an over-long sequence is being dropped, up to its final
                          // byte or to the end of the escape delay
};

struct DecodedInput {
  std::vector<RawKey> keys;          // keys in arrival order
  std::vector<MouseReport> mouse;    // mouse reports in arrival order
};

// Decodes bytes appended to the pending ones. With timed_out (the escape delay has passed and no
// more bytes came) an incomplete sequence is resolved: a lone Esc becomes the Esc key. However
// the bytes are split into calls, they decode as they would in one call.
void DecodeInput(const KeyTable& table, DecoderState& state, std::string_view bytes, bool timed_out,
                 DecodedInput& out);
