#include "ui/keyboard.h"

#include <array>

#include "platform/console.h"
#include "platform/input.h"

Keyboard keyboard;

namespace {

struct RawKeyEntry {
  uint16_t raw;      // raw key value
  uint8_t code;      // key code
  char letter;       // function-key letter, or ' '
  uint8_t pending;   // code the key macro queue becomes, or 0
};

// The keys GetKeyCode knows; every other key without a character gives 0.
constexpr std::array<RawKeyEntry, 24> kRawKeys = {{
    {0x3B00, 255, ';', 0}, {0x3C00, 255, '<', 0}, {0x3D00, 255, '=', 0}, {0x3E00, 255, '>', 0},
    {0x3F00, 255, '?', 0}, {0x4000, 255, '@', 0}, {0x4100, 255, 'A', 0}, {0x4200, 255, 'B', 0},
    {0x4300, 255, 'C', 0}, {0x4400, 255, 'D', 0},
    {0x4800, 5, ' ', 0},   // Up
    {0x5000, 24, ' ', 0},  // Down
    {0x4B00, 19, ' ', 0},  // Left
    {0x4D00, 4, ' ', 0},   // Right
    {0x4900, 18, ' ', 0},  // PgUp
    {0x5100, 3, ' ', 0},   // PgDn
    {0x5200, 22, ' ', 0},  // Ins
    {0x5300, 7, ' ', 0},   // Del
    {0x7300, 1, ' ', 0},   // Ctrl-Left
    {0x7400, 6, ' ', 0},   // Ctrl-Right
    {0x4700, 17, ' ', 19}, // Home = Ctrl-Q Ctrl-S
    {0x4F00, 17, ' ', 4},  // End = Ctrl-Q Ctrl-D
    {0x7700, 17, ' ', 18}, // Ctrl-Home = Ctrl-Q Ctrl-R
    {0x7500, 17, ' ', 3},  // Ctrl-End = Ctrl-Q Ctrl-C
}};
static_assert(kRawKeys[0].raw == 0x3B00 && kRawKeys[9].letter == 'D', "F1..F10 come first");

}  // namespace

void InitKeyboard() {
  keyboard.last_key_code = 0;
  keyboard.function_key_letter = ' ';
  keyboard.macro_queue.clear();
  keyboard.repeat_at = 0;
  keyboard.mouse_present = MouseVectorSet() && MouseResetDriver() == 0xFFFF;
}

uint8_t TranslateRawKey(uint16_t raw) {
  if ((raw & 0xFF) != 0) return static_cast<uint8_t>(raw & 0xFF);
  for (const RawKeyEntry& e : kRawKeys) {
    if (e.raw != raw) continue;
    if (e.letter != ' ') keyboard.function_key_letter = e.letter;
    if (e.pending != 0) keyboard.macro_queue.assign(1, static_cast<char>(e.pending));
    return e.code;
  }
  return 0;
}

uint8_t GetKeyCode() {
  keyboard.function_key_letter = ' ';
  uint8_t k;
  if (!keyboard.macro_queue.empty()) {
    k = static_cast<uint8_t>(keyboard.macro_queue.front());
    keyboard.macro_queue.erase(0, 1);
  } else {
    k = TranslateRawKey(ReadRawKey());
  }
  keyboard.last_key_code = k;
  return k;
}

// The key of the mouse buttons when one counts now: at its press, then while it is held after
// the first delay and at each interval. -1 when none counts yet, with the milliseconds until the
// held button counts again in wait_ms (-1: it never will until a new press).
int MouseButtonKey(int& wait_ms) {
  const uint16_t pressed = MouseButtonPresses();
  const uint16_t buttons = MouseButtonState();
  wait_ms = -1;
  if (buttons == 0) {
    keyboard.repeat_at = 0;
    return -1;
  }
  const uint64_t now = ConsoleMillis();
  if ((pressed & buttons) != 0) {
    keyboard.repeat_at = now + kMouseFirstRepeatMs;
  } else if (keyboard.repeat_at != 0 && now >= keyboard.repeat_at) {
    keyboard.repeat_at = now + kMouseRepeatMs;
  } else {
    if (keyboard.repeat_at != 0) wait_ms = static_cast<int>(keyboard.repeat_at - now);
    return -1;
  }
  wait_ms = static_cast<int>(keyboard.repeat_at - now);
  switch (buttons) {
    case 1: return 13;
    case 2: return 27;
    case 4: return 0x3B00;
    default: return -1;  // buttons together give nothing
  }
}

uint16_t ReadRawKey() {
  if (keyboard.mouse_present) {
    int16_t h = 0, v = 0;
    MouseReadMotion(h, v);  // what moved before this call does not count
    uint16_t result = 0;
    do {
      MouseReadMotion(h, v);
      if (h > 1) result = 0x4D00;
      if (v > 1) result = 0x5000;
      if (h < -1) result = 0x4B00;
      if (v < -1) result = 0x4800;
      int wait_ms = -1;
      const int button = MouseButtonKey(wait_ms);
      if (button >= 0) result = static_cast<uint16_t>(button);
      // Nothing moved and nothing is waiting: sleep until the next report or key, or until a
      // held button repeats, instead of spinning (the counters cannot change without a report).
      if (result == 0 && !BiosKeyWaiting()) WaitForInput(wait_ms);
    } while (!BiosKeyWaiting() && result == 0);
    if (result != 0) return result;
  }
  const RawKey k = BiosReadKey();
  if ((k & 0xFF) != 0) return k & 0xFF;
  return k & 0xFF00;
}

uint8_t ReadKeyStraight() { return static_cast<uint8_t>(BiosReadKey() & 0xFF); }
