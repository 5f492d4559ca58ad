// Basic drawing: text attribute, text at a position, boxes painted straight onto the screen,
// filling the screen with one character, and hiding and restoring the hardware cursor.
// Positions are columns and rows of the current console output area, from 1.
#pragma once
#include <cstdint>
#include <string_view>

struct CursorShape {
  uint8_t start;  // start scan line the BIOS reported at start-up
  uint8_t end;    // end scan line the BIOS reported at start-up
};
extern CursorShape cursor_shape;

void InitCursorShape();  // remembers the cursor shape for ShowCursor
void SetTextAttr(uint8_t attr);
void ResetTextAttr();    // attribute 7
void WriteAt(int x, int y, uint8_t attr, std::string_view text);
// style 1: single lines, style 2: double lines; the shadow band right of and below the box is
// cleared in attribute 7 first. Output goes to the whole screen afterwards.
void DrawBox(int style, uint8_t attr, int x1, int y1, int x2, int y2);
void FillScreen(uint8_t ch);
void HideCursor();
void ShowCursor();
