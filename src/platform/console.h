// The text console: an output area (a rectangle of the screen) in which text is written and
// scrolls, a cursor relative to it, the current text attribute, and the keyboard, tone and delay
// services of a DOS text runtime. Positions are columns and rows of the output area, from 1.
#pragma once
#include <cstdint>
#include <string_view>

struct Console {
  int x1, y1;         // top-left corner of the output area on the screen
  int x2, y2;         // bottom-right corner of the output area on the screen
  uint8_t text_attr;  // attribute of the following output
  bool break_check;   // the Ctrl-Break check is on
};
extern Console console;

void InitConsole();  // whole screen, attribute 7, cursor at (1,1), break check on

void ConsoleSetArea(int x1, int y1, int x2, int y2);  // ignored when the rectangle is not valid;
                                                      // the cursor goes to (1,1) of the area
void ConsoleGotoXY(int x, int y);  // ignored outside the area
int ConsoleWhereX();
int ConsoleWhereY();
void ConsoleClearArea();    // blanks in the text attribute; cursor to (1,1)
void ConsoleClearEol();     // from the cursor to the area's right edge
void ConsoleInsertRow();    // at the cursor row; the rows below move down, the last is lost
void ConsoleDeleteRow();    // at the cursor row; the rows below move up, a blank row at the bottom
void ConsoleWriteChar(uint8_t ch);  // BEL rings, CR to column 1, LF one row down, BS one left;
                                    // past the right edge the text wraps, past the bottom it scrolls
void ConsoleWrite(std::string_view text);
void ConsoleWriteLn(std::string_view text = {});  // the text, then CR LF

bool ConsoleKeyPressed();  // a key is waiting
void ConsoleTone(unsigned hz);
void ConsoleToneOff();
void ConsoleDelay(unsigned ms);
uint64_t ConsoleMillis();  // a clock in milliseconds that never goes back
void ConsoleSetBreakCheck(bool on);
