// Text-mode video memory and the PC BIOS video, timer and equipment services.
// The cell array is the single truth of what is on the screen: every screen above draws into it,
// directly or through the console, and the backend presents it to the terminal.
#pragma once
#include <cstdint>

inline constexpr int kScreenCols = 80;
inline constexpr int kScreenRows = 25;

struct Cell {
  uint8_t ch;    // code page 437 character
  uint8_t attr;  // PC text attribute: background in the high nibble, foreground in the low nibble
};
static_assert(sizeof(Cell) == 2, "a cell is two bytes, as in text-mode video memory");

struct VideoMemory {
  Cell cells[kScreenRows * kScreenCols];  // row-major: cell (col, row) at (row-1)*80 + col-1
  int cursor_col;                         // hardware cursor column, 1..80
  int cursor_row;                         // hardware cursor row, 1..25
  uint8_t cursor_start;                   // cursor start scan line; bit 5 (20h) hides the cursor
  uint8_t cursor_end;                     // cursor end scan line
  bool colour_adapter;                    // the equipment word says colour (true) or monochrome
};
extern VideoMemory video;

// The cell at column col, row row of the screen (both from 1).
inline Cell& VideoCell(int col, int row) { return video.cells[(row - 1) * kScreenCols + (col - 1)]; }

void InitVideo();  // blank screen in attribute 7, cursor at (1,1), underline cursor

// BIOS video service 09h/0Ah style: writes ch count times from the cursor on, keeping the
// attributes; the cursor does not move. Writing stops at the end of video memory.
void BiosWriteCharRepeat(uint8_t ch, int count);
void BiosSetCursorType(uint8_t start, uint8_t end);
void BiosGetCursorType(uint8_t& start, uint8_t& end);
void BiosSetCursorPos(int col, int row);  // both from 1, clamped to the screen
bool BiosColourAdapter();
uint32_t BiosTimerTicks();  // ticks (18.2 per second) since midnight
