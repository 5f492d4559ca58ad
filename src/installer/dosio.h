// The installer's screen and keyboard: DOS character output into the video memory (a character
// takes the colour already in its cell), screen clearing, the cursor's shape, and the BIOS
// keyboard with scan codes.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/input.h"

// DOS character output at the cursor: BEL rings, BS moves one left, TAB goes to the next column
// of eight, CR to column 1, LF one row down (the screen scrolls at its bottom); every other
// character is written into its cell without changing the cell's colour. Before writing, a
// Ctrl-C waiting in the keyboard buffer is taken as DOS does (dosside.h).
void DosPutChar(uint8_t c);
void DosWrite(std::string_view text);
void DosWriteLn(std::string_view text = {});  // the text, then CR LF

// Blanks in attr over the window area (80 columns by 25 rows from the top left); the cursor stays.
void ClearWindow(uint8_t attr);
// Blanks in attribute 07h over the whole screen; the cursor goes to the top left corner.
void ClearScreen();
// Cursor size 0 hides the cursor; otherwise it runs from scan line 7 minus the size to 7 on a
// colour screen, 12 minus the size to 12 on a monochrome one.
void SetCursorShape(int size);

// The BIOS keyboard: a key is waiting; the next key (waits), with its scan code.
bool KeyWaiting();
RawKey ReadKey();
