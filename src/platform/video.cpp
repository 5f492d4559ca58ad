/*
 * Keeps the text screen and cursor as plain memory that these services change without any terminal
 * output; only the timer asks the backend.
 */
#include "platform/video.h"

#include "platform/backend.h"

VideoMemory video;

void InitVideo() {
  for (Cell& c : video.cells) c = {' ', 7};
  video.cursor_col = 1;
  video.cursor_row = 1;
  video.cursor_start = 6;
  video.cursor_end = 7;
  video.colour_adapter = true;
}

void BiosWriteCharRepeat(uint8_t ch, int count) {
  // From (80,25) this is 1999, the last cell, so one character fits; elsewhere a long run
  // continues on the next row.
  int at = (video.cursor_row - 1) * kScreenCols + (video.cursor_col - 1);
  for (int i = 0; i < count && at < kScreenRows * kScreenCols; ++i, ++at) video.cells[at].ch = ch;
}

void BiosSetCursorType(uint8_t start, uint8_t end) {
  video.cursor_start = start;
  video.cursor_end = end;
}

void BiosGetCursorType(uint8_t& start, uint8_t& end) {
  start = video.cursor_start;
  end = video.cursor_end;
}

void BiosSetCursorPos(int col, int row) {
  video.cursor_col = col < 1 ? 1 : col > kScreenCols ? kScreenCols : col;
  video.cursor_row = row < 1 ? 1 : row > kScreenRows ? kScreenRows : row;
}

bool BiosColourAdapter() { return video.colour_adapter; }

uint32_t BiosTimerTicks() {
  const uint64_t ms = backend->clock_ms(true);
  // The product needs 64 bits late in the day; 1000 ms gives 18 ticks.
  return static_cast<uint32_t>((ms % 86400000ULL) * 182 / 10000);
}
