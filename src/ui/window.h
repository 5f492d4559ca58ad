// The window stack: pop-up windows opened over the screen. Opening a window saves the cells under
// it, draws its frame and title straight into video memory, clears its inside and directs console
// output into it; closing the top window puts the saved cells back and returns output, text
// attribute and cursor to the window below. Entry 0 is the base, the whole screen without frame.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/video.h"

// Frame characters in the order top-left, top-right, bottom-left, bottom-right, top edge,
// bottom edge, left edge, right edge.
using FrameChars = std::array<uint8_t, 8>;
inline constexpr FrameChars kDoubleFrame = {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xCD, 0xBA, 0xBA};
inline constexpr FrameChars kSingleFrame = {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xC4, 0xB3, 0xB3};
inline constexpr FrameChars kNoFrame = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

// What OpenStyledWindow takes in one piece.
struct WindowStyle {
  uint8_t text_attr;         // attribute of the output inside the window
  uint8_t frame_attr;        // attribute of frame and title; 0 = no frame and no title
  FrameChars frame_chars;    // the eight frame characters
  std::string_view title;    // at most 255 characters; may hold title colour codes
};
inline constexpr WindowStyle kDefaultWindowStyle = {7, 15, kDoubleFrame, {}};

struct WindowRecord {
  uint8_t x1, y1;            // top-left corner on the screen
  uint8_t x2, y2;            // bottom-right corner on the screen
  uint8_t cursor_col;        // cursor inside this window, stored when a window opens above it
  uint8_t cursor_row;        // likewise (0: the cursor was outside the window's output area)
  uint8_t text_attr;         // output attribute; the current one is stored when a window opens above
  uint8_t frame_attr;        // attribute of frame and title; 0 = unframed
  FrameChars frame_chars;    // the eight frame characters
  uint8_t* title;            // text block of the title as shown, nullptr for none
  Cell* saved;               // the cells of the whole rectangle before the window opened, row by
                             // row; nullptr for the base
};

inline constexpr int kMaxWindows = 255;  // windows above the base; the depth is one byte

struct WindowStack {
  WindowRecord base;                          // entry 0: the whole screen, unframed
  WindowRecord* entries[kMaxWindows + 1];     // entry 0 is &base while the stack exists; the others
                                              // are records in dynamic memory
  int depth;                                  // windows above the base
  bool ready;                                 // the base exists (from start-up to the end hook)
  bool end_hook_installed;                    // CloseAllWindows runs when the program ends
};
extern WindowStack window_stack;

// Creates the base entry (windows still open are closed first) and installs CloseAllWindows as
// the end-of-program hook, once per process.
void InitWindows();
// Pushes a window and makes it current. Coordinates are clamped onto the screen, never refused.
// False when it could not open (the memory gauge does not hold its record, title and saved cells,
// or 255 windows are open, or the stack has not started): then the screen, the console and the
// stack stay as they were.
bool OpenWindow(int x1, int y1, int x2, int y2, uint8_t text_attr, uint8_t frame_attr,
                const FrameChars& frame_chars, std::string_view title);
bool OpenStyledWindow(int x1, int y1, int x2, int y2, const WindowStyle& style);
bool OpenDefaultWindow(int x1, int y1, int x2, int y2, std::string_view title);
void CloseWindow();      // pops the top window; nothing happens when only the base is left
void CloseAllWindows();  // closes every window above the base and ends the stack
