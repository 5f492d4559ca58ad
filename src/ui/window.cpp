/*
 * Stacks pop-up windows by copying the cells under each one to dynamic memory and writing the new
 * picture over them. OpenWindow builds the whole record first, then stores the cursor and
 * attribute in the entry below and pushes. CloseWindow undoes this in reverse, so windows close
 * strictly from the top down. All functions share window_stack, and InitWindows must run before a
 * window can open.
 */
#include "ui/window.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/memory.h"
#include "ui/text.h"

// Zero-initialised as a global, so ready is false and opening or closing does nothing before
// InitWindows.
WindowStack window_stack;

namespace {

// Which frame character is which in FrameChars.
enum FramePart { kTopLeft, kTopRight, kBottomLeft, kBottomRight, kTopEdge, kBottomEdge, kLeftEdge, kRightEdge };

int CellCount(const WindowRecord& w) { return (w.x2 - w.x1 + 1) * (w.y2 - w.y1 + 1); }

// The console output area of a window: inside the frame when framed, else the whole rectangle.
void MakeCurrent(const WindowRecord& w) {
  const int f = w.frame_attr != 0 ? 1 : 0;
  ConsoleSetArea(w.x1 + f, w.y1 + f, w.x2 - f, w.y2 - f);
}

uint8_t CursorField(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Copies row by row because a window narrower than the screen is not contiguous in video memory.
// RestoreCells must walk the rows in the same order.
void SaveCells(const WindowRecord& w) {
  Cell* to = w.saved;
  for (int row = w.y1; row <= w.y2; ++row) {
    const int n = w.x2 - w.x1 + 1;
    std::memcpy(to, &VideoCell(w.x1, row), static_cast<std::size_t>(n) * sizeof(Cell));
    to += n;
  }
}

void RestoreCells(const WindowRecord& w) {
  const Cell* from = w.saved;
  for (int row = w.y1; row <= w.y2; ++row) {
    const int n = w.x2 - w.x1 + 1;
    std::memcpy(&VideoCell(w.x1, row), from, static_cast<std::size_t>(n) * sizeof(Cell));
    from += n;
  }
}

// Frame and title straight into video memory; n is the number of shown title characters.
void DrawFrame(const WindowRecord& w, int n) {
  const FrameChars& fc = w.frame_chars;
  const uint8_t a = w.frame_attr;
  // Last top-edge column before the title. With x1 = 10, x2 = 30 and n = 5 it is 10 + 15 / 2 = 17:
  // the title fills 18 to 22 and the edge resumes at 23.
  const int start = w.x1 + (w.x2 - w.x1 - n) / 2;
  VideoCell(w.x1, w.y1) = {fc[kTopLeft], a};
  for (int x = w.x1 + 1; x <= start; ++x) VideoCell(x, w.y1) = {fc[kTopEdge], a};
  for (int x = start + n + 1; x <= w.x2 - 1; ++x) VideoCell(x, w.y1) = {fc[kTopEdge], a};
  VideoCell(w.x2, w.y1) = {fc[kTopRight], a};
  for (int y = w.y1 + 1; y <= w.y2 - 1; ++y) {
    VideoCell(w.x1, y) = {fc[kLeftEdge], a};
    VideoCell(w.x2, y) = {fc[kRightEdge], a};
  }
  VideoCell(w.x1, w.y2) = {fc[kBottomLeft], a};
  for (int x = w.x1 + 1; x <= w.x2 - 1; ++x) VideoCell(x, w.y2) = {fc[kBottomEdge], a};
  VideoCell(w.x2, w.y2) = {fc[kBottomRight], a};
  // Title characters below 16 set the foreground (on black), 16 to 31 the background (black
  // foreground); the title starts in the frame attribute.
  uint8_t title_attr = a;
  int x = start + 1;
  for (char c : TextOf(w.title)) {
    const auto ch = static_cast<uint8_t>(c);
    // Colour codes take no cell, so x stays put; code 20 gives attribute 64. ShownLength must skip
    // the same characters, or the title would miss its gap.
    if (ch < 16)
      title_attr = ch;
    else if (ch < 32)
      title_attr = static_cast<uint8_t>((ch - 16) * 16);
    else
      VideoCell(x++, w.y1) = {ch, title_attr};
  }
}

int ShownLength(std::string_view title) {
  int n = 0;
  for (char c : title)
    if (static_cast<uint8_t>(c) >= 32) ++n;
  return n;
}

// The record goes last because its corners give the size of the saved block. OpenWindow also
// passes half-built records whose title or saved pointer is null.
void ReleaseRecord(WindowRecord* w) {
  DisposeText(w->title);
  MemFree(w->saved, static_cast<std::size_t>(CellCount(*w)) * sizeof(Cell));
  MemFree(w, sizeof(WindowRecord));
}

void CloseAllAtExit() { CloseAllWindows(); }

}  // namespace

void InitWindows() {
  if (window_stack.ready) CloseAllWindows();
  window_stack.base = {1, 1, kScreenCols, kScreenRows, 1, 1, 7, 0, kNoFrame, nullptr, nullptr};
  window_stack.entries[0] = &window_stack.base;
  for (int i = 1; i <= kMaxWindows; ++i) window_stack.entries[i] = nullptr;
  window_stack.depth = 0;
  window_stack.ready = true;
  // This flag survives CloseAllWindows, so a later InitWindows does not register the hook again.
  if (!window_stack.end_hook_installed) {
    std::atexit(CloseAllAtExit);
    window_stack.end_hook_installed = true;
  }
}

bool OpenWindow(int x1, int y1, int x2, int y2, uint8_t text_attr, uint8_t frame_attr,
                const FrameChars& frame_chars, std::string_view title) {
  if (!window_stack.ready || window_stack.depth >= kMaxWindows) return false;
  // A framed window spans at least 3 by 3 cells, leaving one inside the frame. The upper left
  // corner is clamped first so the minimum size still fits: on 80 columns, x1 = 100 and x2 = 5
  // become 78 and 80.
  const int f = frame_attr != 0 ? 2 : 0;
  if (x1 < 1) x1 = 1;
  if (y1 < 1) y1 = 1;
  if (x1 > kScreenCols - f) x1 = kScreenCols - f;
  if (y1 > kScreenRows - f) y1 = kScreenRows - f;
  if (x2 > kScreenCols) x2 = kScreenCols;
  if (y2 > kScreenRows) y2 = kScreenRows;
  if (x2 < x1 + f) x2 = x1 + f;
  if (y2 < y1 + f) y2 = y1 + f;

  // A title that does not fit the inner width is shown as asterisks.
  std::string stars;
  int n = 0;
  if (f == 0) {
    title = {};
  } else {
    n = ShownLength(title);
    const int inner = x2 - x1 - 1;
    if (n > inner) {
      stars.assign(static_cast<std::size_t>(inner), '*');
      // The view now points into stars, which is declared outside this block so that it lives
      // until NewText has run.
      title = stars;
      n = inner;
    }
  }

  // Everything the window needs is taken from the gauge before anything changes.
  auto* w = static_cast<WindowRecord*>(MemAlloc(sizeof(WindowRecord)));
  if (w == nullptr) return false;
  *w = {static_cast<uint8_t>(x1), static_cast<uint8_t>(y1), static_cast<uint8_t>(x2),
        static_cast<uint8_t>(y2), 1, 1, text_attr, frame_attr, frame_chars, nullptr, nullptr};
  w->saved = static_cast<Cell*>(MemAlloc(static_cast<std::size_t>(CellCount(*w)) * sizeof(Cell)));
  if (!title.empty()) w->title = NewText(title);
  if (w->saved == nullptr || (!title.empty() && w->title == nullptr)) {
    ReleaseRecord(w);
    return false;
  }

  // The cursor is read before MakeCurrent switches the output area, since its position is relative
  // to that area.
  WindowRecord& below = *window_stack.entries[window_stack.depth];
  below.cursor_col = CursorField(ConsoleWhereX());
  below.cursor_row = CursorField(ConsoleWhereY());
  below.text_attr = console.text_attr;
  window_stack.depth += 1;
  window_stack.entries[window_stack.depth] = w;

  SaveCells(*w);
  if (f != 0) DrawFrame(*w, n);
  MakeCurrent(*w);
  console.text_attr = w->text_attr;
  ConsoleClearArea();
  return true;
}

bool OpenStyledWindow(int x1, int y1, int x2, int y2, const WindowStyle& style) {
  return OpenWindow(x1, y1, x2, y2, style.text_attr, style.frame_attr, style.frame_chars, style.title);
}

bool OpenDefaultWindow(int x1, int y1, int x2, int y2, std::string_view title) {
  WindowStyle style = kDefaultWindowStyle;
  style.title = title;
  return OpenStyledWindow(x1, y1, x2, y2, style);
}

void CloseWindow() {
  if (!window_stack.ready || window_stack.depth == 0) return;
  WindowRecord* w = window_stack.entries[window_stack.depth];
  // Restoring must precede the release, which frees the saved cells.
  RestoreCells(*w);
  ReleaseRecord(w);
  window_stack.entries[window_stack.depth] = nullptr;
  window_stack.depth -= 1;
  const WindowRecord& now = *window_stack.entries[window_stack.depth];
  // The area is set before the cursor, whose stored position counts from the area's corner.
  MakeCurrent(now);
  console.text_attr = now.text_attr;
  ConsoleGotoXY(now.cursor_col, now.cursor_row);
  PresentIfDue();
}

void CloseAllWindows() {
  if (!window_stack.ready) return;
  while (window_stack.depth > 0) CloseWindow();
  window_stack.entries[0] = nullptr;
  // Cleared only after the loop: CloseWindow returns early when ready is false, so depth would
  // never reach 0.
  window_stack.ready = false;
}
