/*
 * Text is written straight into the cells of the video memory, inside an output area whose corners
 * are screen coordinates. The cursor is kept in the video state, in screen coordinates too, and is
 * converted only where a position relative to the area is taken or returned. Written characters
 * pass through PutChar, which moves the cursor and scrolls; the calls that change cells then
 * present them if that is due. InitConsole must come first, since the area is all zeros until
 * then.
 */
#include "platform/console.h"

#include "platform/backend.h"
#include "platform/input.h"
#include "platform/video.h"

Console console;

void InitConsole() {
  console = {1, 1, kScreenCols, kScreenRows, 7, true};
  BiosSetCursorPos(1, 1);
}

void ConsoleSetArea(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x2 > kScreenCols || y2 > kScreenRows || x1 > x2 || y1 > y2) return;
  console.x1 = x1;
  console.y1 = y1;
  console.x2 = x2;
  console.y2 = y2;
  BiosSetCursorPos(x1, y1);
}

void ConsoleGotoXY(int x, int y) {
  // With x1 = 11, x = 5 gives screen column 15.
  const int col = console.x1 + x - 1;
  const int row = console.y1 + y - 1;
  if (x < 1 || y < 1 || col > console.x2 || row > console.y2) return;
  BiosSetCursorPos(col, row);
}

int ConsoleWhereX() { return video.cursor_col - console.x1 + 1; }
int ConsoleWhereY() { return video.cursor_row - console.y1 + 1; }

static void BlankRow(int row, int from_col) {
  for (int c = from_col; c <= console.x2; ++c) VideoCell(c, row) = {' ', console.text_attr};
}

void ConsoleClearArea() {
  for (int r = console.y1; r <= console.y2; ++r) BlankRow(r, console.x1);
  BiosSetCursorPos(console.x1, console.y1);
  PresentIfDue();
}

void ConsoleClearEol() {
  BlankRow(video.cursor_row, video.cursor_col);
  PresentIfDue();
}

static void CopyRow(int to, int from) {
  for (int c = console.x1; c <= console.x2; ++c) VideoCell(c, to) = VideoCell(c, from);
}

void ConsoleInsertRow() {
  // Runs from the bottom up, so that each row is copied before it is overwritten. On the last row
  // nothing moves and the row is only blanked.
  for (int r = console.y2; r > video.cursor_row; --r) CopyRow(r, r - 1);
  BlankRow(video.cursor_row, console.x1);
  PresentIfDue();
}

static void ScrollUpFrom(int row) {
  for (int r = row; r < console.y2; ++r) CopyRow(r, r + 1);
  BlankRow(console.y2, console.x1);
}

void ConsoleDeleteRow() {
  ScrollUpFrom(video.cursor_row);
  PresentIfDue();
}

static void LineFeed() {
  if (video.cursor_row < console.y2)
    video.cursor_row += 1;
  else
    ScrollUpFrom(console.y1);
}

static void PutChar(uint8_t ch) {
  switch (ch) {
    case 7:
      backend->ring_bell();
      return;
    case 8:
      if (video.cursor_col > console.x1) video.cursor_col -= 1;
      return;
    case 10:
      LineFeed();
      return;
    case 13:
      video.cursor_col = console.x1;
      return;
    default:
      break;
  }
  VideoCell(video.cursor_col, video.cursor_row) = {ch, console.text_attr};
  if (video.cursor_col < console.x2) {
    video.cursor_col += 1;
  } else {
    // The wrap comes at once, not with the next character: writing the bottom right cell already
    // scrolls the area.
    video.cursor_col = console.x1;
    LineFeed();
  }
}

void ConsoleWriteChar(uint8_t ch) {
  PutChar(ch);
  PresentIfDue();
}

void ConsoleWrite(std::string_view text) {
  for (char c : text) PutChar(static_cast<uint8_t>(c));
  PresentIfDue();
}

void ConsoleWriteLn(std::string_view text) {
  for (char c : text) PutChar(static_cast<uint8_t>(c));
  // A text that exactly fills its row has wrapped already, so this leaves an empty row below it.
  PutChar(13);
  PutChar(10);
  PresentIfDue();
}

bool ConsoleKeyPressed() {
  PresentIfDue();
  return BiosKeyWaiting();
}

void ConsoleTone(unsigned hz) { backend->speaker_on(hz); }
void ConsoleToneOff() { backend->speaker_off(); }

void ConsoleDelay(unsigned ms) {
  // The last output may not have been due yet and would stay unseen during the wait.
  PresentNow();
  backend->sleep_ms(ms);
}

uint64_t ConsoleMillis() { return backend->clock_ms(false); }

void ConsoleSetBreakCheck(bool on) { console.break_check = on; }
