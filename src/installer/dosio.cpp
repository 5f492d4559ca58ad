/*
 * Writes characters DOS-style straight into video memory and wraps the BIOS cursor and keyboard
 * calls. The writers first let CheckCtrlC take a waiting Ctrl-C and give up once inst.stopped is
 * set; then Put places each character and LineFeed scrolls, both moving the shared video cursor,
 * whose columns and rows count from 1. A message that has to appear must therefore be written
 * before Terminate is called.
 */
#include "installer/dosio.h"

#include "installer/dosside.h"
#include "installer/interpreter.h"
#include "platform/backend.h"
#include "platform/keyscan.h"
#include "platform/video.h"

namespace {

int Rows() { return inst.screen_rows < kScreenRows ? inst.screen_rows : kScreenRows; }

void LineFeed() {
  if (video.cursor_row < Rows()) {
    video.cursor_row += 1;
    return;
  }
  // The new bottom row takes the colour of the cell the cursor was on.
  const uint8_t attr = VideoCell(video.cursor_col, video.cursor_row).attr;
  for (int r = 1; r < Rows(); ++r)
    for (int c = 1; c <= kScreenCols; ++c) VideoCell(c, r) = VideoCell(c, r + 1);
  for (int c = 1; c <= kScreenCols; ++c) VideoCell(c, Rows()) = {' ', attr};
}

void Put(uint8_t c) {
  switch (c) {
    case 7:
      backend->ring_bell();
      return;
    case 8:
      if (video.cursor_col > 1) video.cursor_col -= 1;
      return;
    case 9:
      // At least one blank is written, even on a tab stop: column 9 and column 10 both end at 17.
      // In the last eight columns the wrap to column 1 ends the loop.
      do Put(' ');
      while ((video.cursor_col - 1) % 8 != 0);
      return;
    case 10:
      LineFeed();
      return;
    case 13:
      video.cursor_col = 1;
      return;
    default:
      break;
  }
  VideoCell(video.cursor_col, video.cursor_row).ch = c;
  if (video.cursor_col < kScreenCols) {
    video.cursor_col += 1;
  } else {
    video.cursor_col = 1;
    LineFeed();
  }
}

}  // namespace

// A Ctrl-C that ends the run ends it before the output.
void DosPutChar(uint8_t c) {
  CheckCtrlC();
  if (inst.stopped) return;
  Put(c);
  PresentIfDue();
}

void DosWrite(std::string_view text) {
  CheckCtrlC();
  if (inst.stopped) return;
  for (char c : text) Put(static_cast<uint8_t>(c));
  PresentIfDue();
}

void DosWriteLn(std::string_view text) {
  CheckCtrlC();
  if (inst.stopped) return;
  for (char c : text) Put(static_cast<uint8_t>(c));
  Put(13);
  Put(10);
  PresentIfDue();
}

void ClearWindow(uint8_t attr) {
  for (Cell& c : video.cells) c = {' ', attr};
  PresentIfDue();
}

void ClearScreen() {
  for (int r = 1; r <= Rows(); ++r)
    for (int c = 1; c <= kScreenCols; ++c) VideoCell(c, r) = {' ', 7};
  BiosSetCursorPos(1, 1);
  PresentIfDue();
}

void SetCursorShape(int size) {
  size &= 7;
  // Bit 20h in the start line hides the cursor; ResetInterpreter reads the same bit back as size
  // 0.
  if (size == 0) {
    BiosSetCursorType(0x20, 0);
    return;
  }
  const uint8_t bottom = BiosColourAdapter() ? 7 : 12;
  BiosSetCursorType(static_cast<uint8_t>(bottom - size), bottom);
}

bool KeyWaiting() { return BiosKeyWaiting(); }

RawKey ReadKey() { return WithScanCode(BiosReadKey()); }
