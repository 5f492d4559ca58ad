#include "platform/keydecode.h"

#include <term.h>

#include <array>
#include <cstdio>
#include <cstring>

#include "platform/cp437.h"

namespace {

struct KeyScans {
  uint8_t plain, shift, ctrl, alt;  // scan codes of the key alone and with each modifier
};

// Indexed by TermKey.
constexpr std::array<KeyScans, 22> kKeyScans = {{
    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A},  // F1 F2 F3
    {0x3E, 0x57, 0x61, 0x6B}, {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D},  // F4 F5 F6
    {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F}, {0x43, 0x5C, 0x66, 0x70},  // F7 F8 F9
    {0x44, 0x5D, 0x67, 0x71}, {0x85, 0x87, 0x89, 0x8B}, {0x86, 0x88, 0x8A, 0x8C},  // F10 F11 F12
    {0x48, 0x48, 0x8D, 0x98}, {0x50, 0x50, 0x91, 0xA0},                            // Up Down
    {0x4B, 0x4B, 0x73, 0x9B}, {0x4D, 0x4D, 0x74, 0x9D},                            // Left Right
    {0x47, 0x47, 0x77, 0x97}, {0x4F, 0x4F, 0x75, 0x9F},                            // Home End
    {0x49, 0x49, 0x84, 0x99}, {0x51, 0x51, 0x76, 0xA1},                            // PgUp PgDn
    {0x52, 0x52, 0x92, 0xA2}, {0x53, 0x53, 0x93, 0xA3},                            // Ins Del
}};
static_assert(kKeyScans[static_cast<int>(TermKey::f1)].plain == scan::kF1);
static_assert(kKeyScans[static_cast<int>(TermKey::f10)].plain == scan::kF10);
static_assert(kKeyScans[static_cast<int>(TermKey::left)].ctrl == scan::kCtrlLeft);
static_assert(kKeyScans[static_cast<int>(TermKey::del)].alt == scan::kAltDel);

// Alt-letter scan codes, 'A' to 'Z', as the PC keyboard's rows give them.
constexpr std::array<uint8_t, 26> kAltLetters = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,  // A..M
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,  // N..Z
};
static_assert(kAltLetters['X' - 'A'] == 0x2D && kAltLetters['Q' - 'A'] == 0x10);

// The key named by the number of an "ESC [ n ~" sequence, or -1.
constexpr int TildeKey(int n) {
  switch (n) {
    case 1: case 7: return static_cast<int>(TermKey::home);
    case 2: return static_cast<int>(TermKey::ins);
    case 3: return static_cast<int>(TermKey::del);
    case 4: case 8: return static_cast<int>(TermKey::end);
    case 5: return static_cast<int>(TermKey::pgup);
    case 6: return static_cast<int>(TermKey::pgdn);
    case 11: case 12: case 13: case 14: case 15: return static_cast<int>(TermKey::f1) + n - 11;
    case 17: case 18: case 19: case 20: case 21: return static_cast<int>(TermKey::f6) + n - 17;
    case 23: return static_cast<int>(TermKey::f11);
    case 24: return static_cast<int>(TermKey::f12);
    default: return -1;
  }
}

// The key named by the final letter of "ESC [ 1 ; m X" or "ESC O X", or -1.
constexpr int LetterKey(char c) {
  switch (c) {
    case 'A': return static_cast<int>(TermKey::up);
    case 'B': return static_cast<int>(TermKey::down);
    case 'C': return static_cast<int>(TermKey::right);
    case 'D': return static_cast<int>(TermKey::left);
    case 'H': return static_cast<int>(TermKey::home);
    case 'F': return static_cast<int>(TermKey::end);
    case 'P': return static_cast<int>(TermKey::f1);
    case 'Q': return static_cast<int>(TermKey::f2);
    case 'R': return static_cast<int>(TermKey::f3);
    case 'S': return static_cast<int>(TermKey::f4);
    default: return -1;
  }
}

// xterm's modifier parameter (1 + bits: 1 Shift, 2 Alt, 4 Ctrl) as our modifier bits.
uint8_t ModifiersOf(int param) {
  if (param < 2) return 0;
  const int bits = param - 1;
  return static_cast<uint8_t>(((bits & 1) ? kShift : 0) | ((bits & 2) ? kAlt : 0) |
                              ((bits & 4) ? kCtrl : 0));
}

enum class Parse { done, incomplete, invalid, too_long };

struct Csi {
  char prefix = 0;        // '<', '?', '[' or 0
  int params[4] = {};     // numeric parameters (missing ones are 0)
  int count = 0;          // parameters seen
  char final_byte = 0;    // the final byte
  std::size_t length = 0; // bytes of the whole sequence
};

// Parses "ESC [ ..." at the start of s.
Parse ParseCsi(std::string_view s, Csi& csi) {
  std::size_t i = 2;
  if (i < s.size() && (s[i] == '<' || s[i] == '?' || s[i] == '>')) csi.prefix = s[i++];
  if (i < s.size() && s[i] == '[') {  // the Linux console's F1..F5: ESC [ [ A..E
    if (i + 1 >= s.size()) return Parse::incomplete;
    csi.prefix = '[';
    csi.final_byte = s[i + 1];
    csi.length = i + 2;
    return Parse::done;
  }
  bool in_number = false;
  for (; i < s.size(); ++i) {
    if (i >= kMaxSequence) return Parse::too_long;
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      if (!in_number) {
        if (csi.count < 4) csi.count += 1;
        in_number = true;
      }
      int& p = csi.params[csi.count - 1];
      if (p < 100000) p = p * 10 + (c - '0');
    } else if (c == ';' || c == ':') {
      if (!in_number && csi.count < 4) csi.count += 1;
      in_number = false;
    } else if (c >= 0x40 && c <= 0x7E) {
      csi.final_byte = c;
      csi.length = i + 1;
      return Parse::done;
    } else if (c >= 0x20 && c <= 0x2F) {
      // intermediate bytes: allowed, ignored
    } else {
      return Parse::invalid;
    }
  }
  return Parse::incomplete;
}

void AddMouse(DecoderState& state, int b, int col, int row, bool release, DecodedInput& out) {
  if (b & (64 | 128)) return;  // wheel and buttons 6 to 11: the PC mouse driver has none
  const bool motion = (b & 32) != 0;
  const int which = b & 3;
  constexpr uint8_t kBit[3] = {1, 4, 2};  // terminal left, middle, right -> driver bits
  if (!motion) {
    if (release)
      state.held = which == 3 ? 0 : static_cast<uint8_t>(state.held & ~kBit[which]);
    else if (which == 3)
      state.held = 0;
    else
      state.held = static_cast<uint8_t>(state.held | kBit[which]);
  }
  out.mouse.push_back({col < 1 ? 1 : col, row < 1 ? 1 : row, state.held});
}

// Decodes an escape sequence at the start of s. Returns the bytes taken, 0 when more bytes are
// needed. Unknown but complete sequences are taken and dropped.
std::size_t DecodeEscape(const KeyTable& table, DecoderState& state, std::string_view s,
                         bool timed_out, DecodedInput& out) {
  // Exact sequences from terminfo first (the longest one that matches).
  std::size_t best = 0;
  RawKey best_key = 0;
  bool longer_possible = false;
  for (const auto& [seq, key] : table.sequences) {
    if (seq.size() <= s.size()) {
      if (seq.size() > best && s.compare(0, seq.size(), seq) == 0) {
        best = seq.size();
        best_key = key;
      }
    } else if (seq.compare(0, s.size(), s) == 0) {
      longer_possible = true;
    }
  }
  if (s.size() < 2) {
    if (!timed_out) return 0;
    out.keys.push_back(27);
    return 1;
  }
  const char second = s[1];
  if (second == '[') {
    if (s.size() >= 3 && s[2] == 'M') {  // X10 mouse report: ESC [ M b x y
      if (s.size() < 6) {
        if (!timed_out) return 0;
        return s.size();
      }
      const int b = static_cast<unsigned char>(s[3]) - 32;
      AddMouse(state, b, static_cast<unsigned char>(s[4]) - 32, static_cast<unsigned char>(s[5]) - 32,
               (b & 3) == 3 && !(b & 32), out);
      return 6;
    }
    Csi csi;
    const Parse p = ParseCsi(s, csi);
    if (p == Parse::incomplete) {
      if (!timed_out) return 0;
      out.keys.push_back(27);  // a lone Esc followed by typed text
      return 1;
    }
    if (p == Parse::invalid) {
      out.keys.push_back(27);
      return 1;
    }
    if (p == Parse::too_long) {  // a paste of garbage, say: dropped up to its final byte
      state.dropping = true;
      return kMaxSequence;
    }
    if (best == csi.length && best > 0) {
      out.keys.push_back(best_key);
      return best;
    }
    if (csi.prefix == '<' && (csi.final_byte == 'M' || csi.final_byte == 'm') && csi.count >= 3) {
      AddMouse(state, csi.params[0], csi.params[1], csi.params[2], csi.final_byte == 'm', out);
      return csi.length;
    }
    if (csi.prefix == '[') {
      if (csi.final_byte >= 'A' && csi.final_byte <= 'E')
        out.keys.push_back(ScanKey(static_cast<uint8_t>(scan::kF1 + (csi.final_byte - 'A'))));
      return csi.length;
    }
    if (csi.prefix != 0) return csi.length;
    if (csi.final_byte == '~') {
      const int n = csi.params[0];
      const uint8_t mods = ModifiersOf(csi.count >= 2 ? csi.params[1] : 0);
      const int k = TildeKey(n);
      if (k >= 0) {
        out.keys.push_back(KeyWithModifiers(static_cast<TermKey>(k), mods));
      } else if (n >= 25 && n <= 34 && n != 27 && n != 30) {
        // F13..F20 as the Linux console and xterm send them: Shift-F1 .. Shift-F8
        constexpr int kShifted[] = {0, 1, -1, 2, 3, -1, 4, 5, 6, 7};
        out.keys.push_back(ScanKey(static_cast<uint8_t>(scan::kShiftF1 + kShifted[n - 25])));
      }
      return csi.length;
    }
    if (csi.final_byte == 'Z') {
      out.keys.push_back(ScanKey(scan::kShiftTab));
      return csi.length;
    }
    const int k = LetterKey(csi.final_byte);
    if (k >= 0) out.keys.push_back(KeyWithModifiers(static_cast<TermKey>(k),
                                                    ModifiersOf(csi.count >= 2 ? csi.params[1] : 0)));
    return csi.length;  // focus reports, answers and unknown keys are dropped
  }
  if (second == 'O') {  // SS3: keypad-mode cursor keys and F1..F4
    if (s.size() < 3) {
      if (!timed_out) return 0;
      out.keys.push_back(ScanKey(AltScanCode('O')));
      return 2;
    }
    if (best == 3) {
      out.keys.push_back(best_key);
      return 3;
    }
    const char c = s[2];
    const int k = LetterKey(c);
    if (k >= 0) {
      out.keys.push_back(KeyWithModifiers(static_cast<TermKey>(k), 0));
    } else if (c == 'M') {
      out.keys.push_back(13);  // keypad Enter
    } else if (c >= 'j' && c <= 'y') {
      out.keys.push_back(static_cast<RawKey>("*+,-./0123456789"[c - 'j']));  // keypad keys
    }
    return 3;
  }
  if (best > 0 && !(longer_possible && !timed_out)) {
    out.keys.push_back(best_key);
    return best;
  }
  if (second == 27) {  // Esc Esc: the first one is an Esc of its own
    out.keys.push_back(27);
    return 1;
  }
  const auto c = static_cast<unsigned char>(second);
  if (c < 0x80) {  // Alt with a key (metaSendsEscape)
    const uint8_t sc = AltScanCode(static_cast<char>(c));
    if (sc != 0) out.keys.push_back(ScanKey(sc));
    return 2;
  }
  out.keys.push_back(27);  // Esc, then a typed non-ASCII character
  return 1;
}

}  // namespace

uint8_t AltScanCode(char c) {
  if (c >= 'a' && c <= 'z') return kAltLetters[c - 'a'];
  if (c >= 'A' && c <= 'Z') return kAltLetters[c - 'A'];
  if (c >= '1' && c <= '9') return static_cast<uint8_t>(0x78 + (c - '1'));
  if (c == '0') return 0x81;
  if (c == '-') return 0x82;
  if (c == '=') return 0x83;
  return 0;
}

RawKey KeyWithModifiers(TermKey key, uint8_t modifiers) {
  const KeyScans& k = kKeyScans[static_cast<int>(key)];
  const uint8_t code = (modifiers & kAlt) ? k.alt : (modifiers & kCtrl) ? k.ctrl
                       : (modifiers & kShift) ? k.shift : k.plain;
  return ScanKey(code);
}

KeyTable KeyTableFromTerminfo(const char* term_name) {
  KeyTable table;
  TERMINAL* saved = cur_term;
  int err = 0;
  if (setupterm(term_name, -1, &err) != 0) {
    set_curterm(saved);
    return table;
  }
  TERMINAL* mine = cur_term;
  struct Cap {
    const char* name;
    RawKey key;
  };
  const Cap caps[] = {
      {"kf1", KeyWithModifiers(TermKey::f1, 0)},   {"kf2", KeyWithModifiers(TermKey::f2, 0)},
      {"kf3", KeyWithModifiers(TermKey::f3, 0)},   {"kf4", KeyWithModifiers(TermKey::f4, 0)},
      {"kf5", KeyWithModifiers(TermKey::f5, 0)},   {"kf6", KeyWithModifiers(TermKey::f6, 0)},
      {"kf7", KeyWithModifiers(TermKey::f7, 0)},   {"kf8", KeyWithModifiers(TermKey::f8, 0)},
      {"kf9", KeyWithModifiers(TermKey::f9, 0)},   {"kf10", KeyWithModifiers(TermKey::f10, 0)},
      {"kf11", KeyWithModifiers(TermKey::f11, 0)}, {"kf12", KeyWithModifiers(TermKey::f12, 0)},
      {"kcuu1", KeyWithModifiers(TermKey::up, 0)}, {"kcud1", KeyWithModifiers(TermKey::down, 0)},
      {"kcub1", KeyWithModifiers(TermKey::left, 0)}, {"kcuf1", KeyWithModifiers(TermKey::right, 0)},
      {"khome", KeyWithModifiers(TermKey::home, 0)}, {"kend", KeyWithModifiers(TermKey::end, 0)},
      {"kpp", KeyWithModifiers(TermKey::pgup, 0)},   {"knp", KeyWithModifiers(TermKey::pgdn, 0)},
      {"kich1", KeyWithModifiers(TermKey::ins, 0)},  {"kdch1", KeyWithModifiers(TermKey::del, 0)},
      {"kcbt", ScanKey(scan::kShiftTab)},
      {"kLFT5", KeyWithModifiers(TermKey::left, kCtrl)}, {"kRIT5", KeyWithModifiers(TermKey::right, kCtrl)},
      {"kHOM5", KeyWithModifiers(TermKey::home, kCtrl)}, {"kEND5", KeyWithModifiers(TermKey::end, kCtrl)},
      {"kUP5", KeyWithModifiers(TermKey::up, kCtrl)},    {"kDN5", KeyWithModifiers(TermKey::down, kCtrl)},
  };
  for (const Cap& c : caps) {
    char* s = tigetstr(const_cast<char*>(c.name));
    if (s != nullptr && s != reinterpret_cast<char*>(-1) && s[0] == 27 && s[1] != 0)
      table.sequences.emplace_back(s, c.key);
  }
  for (int i = 13; i <= 20; ++i) {  // F13..F20 are Shift-F1..Shift-F8 on these terminals
    char name[8];
    std::snprintf(name, sizeof name, "kf%d", i);
    char* s = tigetstr(name);
    if (s != nullptr && s != reinterpret_cast<char*>(-1) && s[0] == 27 && s[1] != 0)
      table.sequences.emplace_back(s, ScanKey(static_cast<uint8_t>(scan::kShiftF1 + i - 13)));
  }
  del_curterm(mine);
  set_curterm(saved);
  return table;
}

void DecodeInput(const KeyTable& table, DecoderState& state, std::string_view bytes, bool timed_out,
                 DecodedInput& out) {
  state.pending.append(bytes);
  std::string_view s = state.pending;
  std::size_t pos = 0;
  while (pos < s.size()) {
    if (state.dropping) {  // parameter and intermediate bytes, then the final byte
      const auto b = static_cast<unsigned char>(s[pos]);
      if (b >= 0x20 && b <= 0x3F) {
        pos += 1;
        continue;
      }
      state.dropping = false;
      if (b >= 0x40 && b <= 0x7E) pos += 1;
      continue;
    }
    const std::string_view rest = s.substr(pos);
    const auto c = static_cast<unsigned char>(rest[0]);
    if (c == 27) {
      const std::size_t used = DecodeEscape(table, state, rest, timed_out, out);
      if (used == 0) break;
      pos += used;
    } else if (c >= 0x80) {
      const int need = (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
      if (need > 0 && rest.size() <= static_cast<std::size_t>(need) && !timed_out) break;
      std::size_t i = 0;
      const int b = cp437::FromCodePoint(cp437::DecodeUtf8(rest, i));
      if (b >= 0x80) out.keys.push_back(static_cast<RawKey>(b));  // others: no CP437 code, dropped
      pos += i;
    } else if (c == 0x7F) {
      out.keys.push_back(8);  // Backspace
      pos += 1;
    } else if (c == 0) {
      out.keys.push_back(ScanKey(scan::kCtrlSpace));  // Ctrl-Space / Ctrl-@ has no character
      pos += 1;
    } else {
      out.keys.push_back(c);
      pos += 1;
    }
  }
  state.pending.erase(0, pos);
  if (timed_out) state.dropping = false;  // the over-long sequence ended without a final byte
}
