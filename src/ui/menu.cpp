/*
 * Runs a selection menu on the text screen and reports the chosen entry. MenuChoice computes a
 * column-by-column layout, draws the entries through DrawEntry and then turns key codes from
 * GetKeyCode into moves of the current entry until a key ends the menu. Moves change only ch; the
 * screen catches up at the top of the loop or after it. The cursor is hidden meanwhile, and the
 * caller's text attribute is put back at the end.
 */
#include "ui/menu.h"

#include "platform/console.h"
#include "ui/draw.h"
#include "ui/keyboard.h"
#include "ui/text.h"

namespace {

struct Layout {
  int x, y, w;  // position of the first entry and the column width
  int r, c;     // rows per column, columns
};

// Entries are numbered from 1 and run down each column: with 3 rows, entry 5 lands in the second
// column, second row. A one-row menu centres its texts, so 5 characters in width 10 get 2 blanks
// before and 3 after. A hot first letter has its intensity bit flipped, 07h becoming 0Fh.
void DrawEntry(const Layout& l, std::string_view text, int i, uint8_t attr, bool hot) {
  ConsoleGotoXY(l.x + ((i - 1) / l.r) * l.w, l.y + (i - 1) % l.r);
  SetTextAttr(attr);
  const int len = static_cast<int>(text.size());
  int pad = 0;
  if (l.r == 1 && len < l.w) {
    pad = (l.w - len) / 2;
    for (int k = 0; k < pad; ++k) ConsoleWriteChar(' ');
  }
  // substr(1) throws on an empty text, so the guard must stay.
  if (!text.empty()) {
    SetTextAttr(hot ? static_cast<uint8_t>(attr ^ 8) : attr);
    ConsoleWriteChar(static_cast<uint8_t>(text[0]));
    SetTextAttr(attr);
    ConsoleWrite(text.substr(1, static_cast<std::size_t>(l.w)));
  }
  if (l.r == 1)
    for (int k = 0; k < l.w - len - pad; ++k) ConsoleWriteChar(' ');
}

void PlaceCursor(const Layout& l, int i) { ConsoleGotoXY(l.x + ((i - 1) / l.r) * l.w, l.y + (i - 1) % l.r); }

}  // namespace

void MenuChoice(int x, int y, int w, int columns, const std::string_view* entries, int n,
                uint16_t& choice, bool display_only, uint8_t normal_attr, uint8_t highlight_attr,
                bool hot_letters) {
  const uint8_t saved_attr = console.text_attr;
  HideCursor();
  if (columns < 1) columns = 1;
  // Rows are rounded up, so n must be at least 1 or the next line divides by zero. The real column
  // count can be below the requested one: 4 entries in 3 columns give 2 rows and 2 columns.
  Layout l{x, y, w, (n + columns - 1) / columns, 0};
  l.c = (n - 1) / l.r + 1;
  // Leave flags from an earlier call are masked off, and 0 or a number above n starts at entry 1.
  int ch = choice & 0xFF;
  int flags = 0;
  if (ch == 0 || ch > n) ch = 1;
  for (int i = 1; i <= n; ++i)
    DrawEntry(l, entries[i - 1], i, i == ch ? highlight_attr : normal_attr, hot_letters);
  PlaceCursor(l, ch);
  int drawn = ch;
  if (!display_only) {
    bool done = false;
    while (!done) {
      if (ch != drawn) {
        DrawEntry(l, entries[drawn - 1], drawn, normal_attr, hot_letters);
        DrawEntry(l, entries[ch - 1], ch, highlight_attr, hot_letters);
        PlaceCursor(l, ch);
        drawn = ch;
      }
      const uint8_t k = GetKeyCode();
      switch (k) {
        case key::kEnter:
          done = true;
          break;
        case key::kPgUp:
          ch = 1;
          break;
        case key::kPgDn:
          ch = n;
          break;
        case key::kUp:
          // As many columns as entries means a single row, where Up and Down leave the menu.
          if (l.c == n) {
            flags = kLeaveLeft;
            done = true;
          } else if (ch > 1) {
            ch -= 1;
          }
          break;
        case key::kDown:
          if (l.c == n) {
            flags = kLeaveRight;
            done = true;
          } else if (ch < n) {
            ch += 1;
          }
          break;
        case key::kLeft:
          if (l.c == 1) {
            flags = kLeaveLeft;
            done = true;
          } else if (ch > l.r) {
            ch -= l.r;
          } else if (ch > 1) {
            // From the first column, wraps to the last column one row up. With 7 entries in 3
            // rows, entry 2 goes to 7; entry 3 gives 8, which does not exist, and falls back to 5.
            ch = (l.c - 1) * l.r + ch - 1;
            if (ch > n) ch -= l.r;
          }
          break;
        case key::kRight:
          if (l.c == 1) {
            flags = kLeaveRight;
            done = true;
          } else if (ch <= n - l.r) {
            ch += l.r;
          } else if ((ch - 1) % l.r != l.r - 1) {
            // With 7 entries in 3 rows, entry 5 has no right neighbour: it becomes 8, then 8 - 6 +
            // 1 = 3, the next row of the first column.
            if ((l.c - 1) * l.r > ch) ch += l.r;
            ch = ch - (l.c - 1) * l.r + 1;
          }
          break;
        case ' ':
          ch = ch >= n ? 1 : ch + 1;
          break;
        case key::kEsc:
          // Esc is ignored in a one-row menu with several entries.
          if (l.r > 1 || n == 1) {
            ch = 0;
            done = true;
          }
          break;
        case key::kFunction:
          done = true;
          break;
        default:
          if (k > 32) {
            const uint8_t want = AsciiUpper(k);
            // Searches from the entry after the current one and wraps round, so repeated presses
            // step through entries sharing a letter when hot letters are off.
            for (int step = 1; step < n; ++step) {
              const int i = (ch - 1 + step) % n + 1;
              if (!entries[i - 1].empty() && AsciiUpper(static_cast<uint8_t>(entries[i - 1][0])) == want) {
                ch = i;
                break;
              }
            }
            if (hot_letters && !entries[ch - 1].empty() &&
                AsciiUpper(static_cast<uint8_t>(entries[ch - 1][0])) == want)
              done = true;
          }
          break;
      }
    }
    // A key that moves and ends at once skips the redraw in the loop; after Esc, ch is 0 and
    // indexes no entry.
    if (ch != 0 && ch != drawn) {
      DrawEntry(l, entries[drawn - 1], drawn, normal_attr, hot_letters);
      DrawEntry(l, entries[ch - 1], ch, highlight_attr, hot_letters);
    }
  }
  // The entry number shares the word with the flags from bit 8 up, so n must not exceed 255.
  choice = static_cast<uint16_t>(ch | flags);
  SetTextAttr(saved_attr);
  ShowCursor();
}

void MenuChoiceDefault(int x, int y, int w, int columns, const std::string_view* entries, int n,
                       uint16_t& choice, bool display_only) {
  MenuChoice(x, y, w, columns, entries, n, choice, display_only, 7, 0x78, true);
}
