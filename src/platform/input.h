// The keyboard buffer and the mouse driver as the PC BIOS and interrupt 33h present them.
// Backends put decoded keys and mouse reports in; the toolkit reads them through the BIOS-like calls.
#pragma once
#include <cstdint>
#include <deque>

// A raw key in BIOS form: scan code in the high byte, character in the low byte. Keys without a
// character (F1, arrows, Alt-X ...) have 0 in the low byte; typed characters carry their CP437 code.
using RawKey = uint16_t;

struct MouseReport {
  int col;          // pointer column in character cells, from 1
  int row;          // pointer row, from 1
  uint8_t held;     // buttons held after this report: bit 0 left, bit 1 right, bit 2 middle
};

struct InputQueues {
  std::deque<RawKey> keys;            // the type-ahead buffer of the keyboard
  std::deque<MouseReport> mouse;      // mouse reports not yet taken by the driver
  bool mouse_enabled;                 // the driver is installed (the backend reports a mouse)
  int16_t mickeys_h;                  // horizontal motion counter since the last read, in mickeys
  int16_t mickeys_v;                  // vertical motion counter since the last read
  uint8_t held;                       // button state as the driver reports it now
  bool held_unseen;                   // the button state changed and was not read yet
  uint8_t pressed;                    // buttons pressed since the driver was last asked
  int col;                            // last known pointer column (0 before the first report)
  int row;                            // last known pointer row
};
extern InputQueues input;

inline constexpr int kMickeysPerCol = 8;
inline constexpr int kMickeysPerRow = 16;

void InitInput(bool mouse_enabled);  // empties the queues; the mouse driver installed or not

// Keyboard BIOS (interrupt 16h, functions 0 and 1).
bool BiosKeyWaiting();  // a key is in the buffer (arriving input is taken in without waiting)
// Waits for the next key; the screen is presented before waiting. It reads only the keyboard: the
// mouse reports waiting or arriving meanwhile are dropped (the pointer and the button state
// follow them, but no press or motion of them counts later).
RawKey BiosReadKey();

// Mouse driver (interrupt 33h).
bool MouseVectorSet();                         // the driver's interrupt vector is not empty
uint16_t MouseResetDriver();                   // function 0: FFFFh when a mouse is present
void MouseReadMotion(int16_t& h, int16_t& v);  // function 0Bh: mickeys since the last call
uint16_t MouseButtonState();                   // function 03h: bit 0 left, 1 right, 2 middle
uint16_t MouseButtonPresses();                 // function 05h: the buttons pressed since the last
                                               // call (bit 0 left, 1 right, 2 middle)
// Sleeps until a key or mouse report arrives, or at most timeout_ms (-1: no limit).
void WaitForInput(int timeout_ms = -1);

// What backends call with decoded input.
void PushKey(RawKey key);
void PushMouse(const MouseReport& report);
void ReleaseMouseButtons();  // every button counts as up: its release will not be reported
