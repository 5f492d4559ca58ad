// The headless backend: the same video memory and console with no terminal. Keys and mouse
// reports are queued by the caller (PushKey, PushMouse); time runs on a virtual clock that only
// delays advance. Screen tests and benchmarks run the real screens on it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct HeadlessState {
  uint64_t clock_ms;                    // the virtual clock
  int presents;                         // presentations so far
  int bells;                            // console bells so far
  std::vector<unsigned> tones;          // frequencies switched on so far, in order
  unsigned tone_ms;                     // milliseconds that tones sounded in all
  unsigned tone_hz;                     // frequency sounding now, 0 when silent
  bool mouse;                           // the headless input source reports a mouse
  int waits;                            // blocking input waits so far
  std::function<void()> on_wait;        // called when a blocking read finds no input (also one
                                        // with a time limit); it may queue more (a test looks at
                                        // the screen here)
};
extern HeadlessState headless;

// Resets the headless state and every platform record (video, console, input, memory gauge,
// the DOS world without any drive: a test maps its own with InitDos) and makes the headless
// backend the one in use.
void ResetHeadless(bool with_mouse = false);

// Queues the keys of a text (each byte one typed character).
void QueueText(const std::string& cp437_text);

// The text of screen row `row` (1..25) as CP437 bytes, or a part of it.
std::string ScreenRow(int row, int from_col = 1, int to_col = 80);
// The whole screen as UTF-8 lines (for failure messages).
std::string ScreenDump();
