/*
 * Paints text, frames and fills on the text screen. DrawBox clears rectangles through ClearRect
 * and then sets the frame cell by cell, while WriteAt goes through the console cursor. Both change
 * the shared console.text_attr, and DrawBox also changes the console output area. InitCursorShape
 * has to run before the first HideCursor, because it records whatever shape is set at that moment.
 */
#include "ui/draw.h"

#include "platform/console.h"
#include "platform/video.h"

CursorShape cursor_shape = {6, 7};

namespace {

struct FrameChars {
  uint8_t horizontal, vertical, top_left, top_right, bottom_left, bottom_right;
};
constexpr FrameChars kFrames[2] = {
    {0xC4, 0xB3, 0xDA, 0xBF, 0xC0, 0xD9},  // ─ │ ┌ ┐ └ ┘
    {0xCD, 0xBA, 0xC9, 0xBB, 0xC8, 0xBC},  // ═ ║ ╔ ╗ ╚ ╝
};

// Right and bottom edges are clipped to the screen, but a rectangle starting left of or above it
// is dropped, leaving the whole screen as output area.
void ClearRect(int x1, int y1, int x2, int y2, uint8_t attr) {
  ConsoleSetArea(1, 1, kScreenCols, kScreenRows);
  const int right = x2 > kScreenCols ? kScreenCols : x2;
  const int bottom = y2 > kScreenRows ? kScreenRows : y2;
  if (x1 < 1 || y1 < 1 || x1 > right || y1 > bottom) return;
  ConsoleSetArea(x1, y1, right, bottom);
  SetTextAttr(attr);
  ConsoleClearArea();
}

void PutCell(int x, int y, uint8_t ch, uint8_t attr) {
  if (x >= 1 && x <= kScreenCols && y >= 1 && y <= kScreenRows) VideoCell(x, y) = {ch, attr};
}

}  // namespace

void InitCursorShape() { BiosGetCursorType(cursor_shape.start, cursor_shape.end); }

void SetTextAttr(uint8_t attr) { console.text_attr = attr; }
void ResetTextAttr() { console.text_attr = 7; }

void WriteAt(int x, int y, uint8_t attr, std::string_view text) {
  ConsoleGotoXY(x, y);
  SetTextAttr(attr);
  ConsoleWrite(text);
  ResetTextAttr();
}

void DrawBox(int style, uint8_t attr, int x1, int y1, int x2, int y2) {
  const FrameChars& f = kFrames[style == 2 ? 1 : 0];
  ClearRect(x1 + 1, y1 + 1, x2 + 1, y2 + 1, 7);
  // Painted second because it overlaps the shadow: for a box from 10,5 to 20,8 the shadow spans
  // 11,6 to 21,9, and only its parts in column 21 and row 9 remain.
  ClearRect(x1, y1, x2, y2, attr);
  ConsoleSetArea(1, 1, kScreenCols, kScreenRows);
  for (int x = x1; x <= x2; ++x) {
    PutCell(x, y1, f.horizontal, attr);
    PutCell(x, y2, f.horizontal, attr);
  }
  for (int y = y1; y <= y2; ++y) {
    PutCell(x1, y, f.vertical, attr);
    PutCell(x2, y, f.vertical, attr);
  }
  // Corners come last because both edge loops have written over these cells.
  PutCell(x1, y1, f.top_left, attr);
  PutCell(x2, y1, f.top_right, attr);
  PutCell(x1, y2, f.bottom_left, attr);
  PutCell(x2, y2, f.bottom_right, attr);
}

void FillScreen(uint8_t ch) {
  ConsoleGotoXY(1, 1);
  for (int row = 1; row <= kScreenRows; ++row) {
    BiosWriteCharRepeat(ch, kScreenCols);
    ConsoleWriteLn();
  }
}

// Bit 5 of the start line switches the hardware cursor off.
void HideCursor() { BiosSetCursorType(0x20, 0); }
void ShowCursor() { BiosSetCursorType(cursor_shape.start, cursor_shape.end); }
