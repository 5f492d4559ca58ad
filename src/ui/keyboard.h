// Key and mouse input: every input of the main program goes through GetKeyCode, which turns a key
// or a mouse gesture into one key code. Cursor keys arrive as the control codes of the classic
// control-key layout (Up = Ctrl-E, ...), function keys as 255 with a function-key letter beside it.
#pragma once
#include <cstdint>
#include <string>

// Key codes with a meaning of their own.
namespace key {
inline constexpr uint8_t kCtrlA = 1, kCtrlC = 3, kCtrlD = 4, kCtrlE = 5, kCtrlF = 6, kCtrlG = 7;
inline constexpr uint8_t kBackspace = 8, kTab = 9, kEnter = 13, kCtrlQ = 17, kCtrlR = 18;
inline constexpr uint8_t kCtrlS = 19, kCtrlT = 20, kCtrlV = 22, kCtrlX = 24, kCtrlY = 25;
inline constexpr uint8_t kEsc = 27, kFunction = 255;
inline constexpr uint8_t kUp = kCtrlE, kDown = kCtrlX, kLeft = kCtrlS, kRight = kCtrlD;
inline constexpr uint8_t kPgUp = kCtrlR, kPgDn = kCtrlC, kIns = kCtrlV, kDel = kCtrlG;
}  // namespace key

// Function-key letters: the scan code of F1..F10 as a character.
namespace fkey {
inline constexpr char kF1 = ';', kF2 = '<', kF3 = '=', kF4 = '>', kF5 = '?', kF6 = '@';
inline constexpr char kF7 = 'A', kF8 = 'B', kF9 = 'C', kF10 = 'D', kNone = ' ';
}  // namespace fkey

struct Keyboard {
  uint8_t last_key_code;     // every key code GetKeyCode returned, and the ending key of fields
  char function_key_letter;  // ';' (F1) .. 'D' (F10) after a function key, else ' '
  std::string macro_queue;   // pending key codes served before new keys (at most 80)
  bool mouse_present;        // a mouse driver answered at start
  uint64_t repeat_at;        // console clock at which the held mouse button gives its key again;
                             // 0 while no press has been counted since every button was up
};

// A held mouse button gives its key at the press, again after the first delay, then at each
// further interval, as a held key of the keyboard repeats.
inline constexpr unsigned kMouseFirstRepeatMs = 400;
inline constexpr unsigned kMouseRepeatMs = 100;
extern Keyboard keyboard;

void InitKeyboard();        // mouse detection, empty key macro queue
uint8_t GetKeyCode();       // the next key code; sets last key code and function-key letter
uint16_t ReadRawKey();      // the next raw key value from the mouse or the keyboard
uint8_t TranslateRawKey(uint16_t raw);  // the key code of a raw value (may fill the macro queue)
// A key read straight from the keyboard (no mouse, no key macro queue): its character.
uint8_t ReadKeyStraight();
