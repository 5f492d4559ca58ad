// The editor's screen: the text area inside the console's current window, text rows painted
// straight into video memory in fixed colours, the status line, horizontal scrolling, the repeat
// key that lets a held scrolling key skip repaints, and every cursor movement command.
//
// With a status line, window row 1 is the status line and text row r is window row r + 1. Text
// column c is visible when h_scroll < c <= h_scroll + width, at window column c - h_scroll.
#pragma once
#include <cstdint>
#include <string_view>

#include "editor/textbuffer.h"

// Control keys of the editor beside those of ui/keyboard.h.
namespace editkey {
inline constexpr uint8_t kCtrlK = 11, kCtrlL = 12, kCtrlN = 14, kCtrlP = 16, kCtrlU = 21;
inline constexpr uint8_t kCtrlW = 23, kCtrlZ = 26;
}  // namespace editkey

inline constexpr uint8_t kEditTextAttr = 0x0B;     // characters from 32 up and blanks
inline constexpr uint8_t kEditControlAttr = 0x04;  // control characters, shown as letters

// Paints text row `row` from column `first` to the right edge of the visible columns.
void DrawRow(const EditState& st, std::string_view text, int first, int row);
// Paints the one cell of column `col` of text row `row`.
void DrawCell(const EditState& st, std::string_view text, int col, int row);
// Paints the rows from `row` to the last text row with the line and those after it. While a
// repeat key is set, a waiting key is read first for each row: the same key abandons the repaint
// (true, the key stays in the state); any other is dropped. A complete repaint sets the key to 0.
bool RedrawFrom(EditState& st, int row, const TextLine* line);
TextLine* TopLine(const EditState& st);  // the line shown on text row 1
// Sets the geometry, finds the current line from line_no, row and col, paints the text area and
// the status line, and loads the line buffer.
void InitView(EditState& st);
void FollowCursor(EditState& st);  // scrolls sideways when the cursor left the visible columns
void PlaceCursor(const EditState& st);  // the console cursor onto the editor's cursor
void ShowStatusLine(const EditState& st);
void ShowPosition(const EditState& st);
void ToggleInsertMode(const EditState& st);
// Writes a text from window column 1 of row 1 (the status line row, or the first text row).
void WriteTopLeft(std::string_view text);
// A prompt or message there: the text, then the rest of the row cleared.
void WritePrompt(std::string_view text);
// A message there that only Esc acknowledges; every other key is ignored.
void AwaitEscape(std::string_view message);
// The intensity bit of the text attribute on (labels, marking prompts) or off.
void SetIntensity(bool on);
// Row 1 as it was before a prompt: the status line, or without one the text row 1 from the list.
void RestoreTopRow(EditState& st);

// The movement commands. Those that leave the current line store it first and load the new one.
void CharLeft(EditState& st);     // ^S
void CharRight(EditState& st);    // ^D
void TabRight(EditState& st);     // ^I
void LineUp(EditState& st);       // ^E
void LineDown(EditState& st);     // ^X
void ScrollUp(EditState& st);     // ^Z
void ScrollDown(EditState& st);   // ^W
void PageUp(EditState& st);       // ^R
void PageDown(EditState& st);     // ^C
void WordRight(EditState& st);    // ^F
void WordLeft(EditState& st);     // ^A
void LineStart(EditState& st);    // ^QS
void LineEnd(EditState& st);      // ^QD
void TextStart(EditState& st);    // ^QR
void TextEnd(EditState& st);      // ^QC
void WindowTop(EditState& st);    // ^QE
void WindowBottom(EditState& st); // ^QX

// The movement command of a key code (^S, ^D, ^I, ^E, ^X, ^Z, ^W, ^R, ^C, ^F, ^A); false for
// any other key code.
bool MoveByKey(EditState& st, uint8_t key);
