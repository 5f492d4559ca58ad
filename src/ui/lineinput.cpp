#include "ui/lineinput.h"

#include <string_view>

#include "platform/console.h"
#include "ui/keyboard.h"

LineInput line_input;

namespace {

constexpr char kBlankMark = '_';  // an empty place of a text field

void Beep() { ConsoleWriteChar(7); }

bool IsWord(char c) { return kWordCharacters[static_cast<uint8_t>(c)]; }

// One text field on the screen.
struct Field {
  int col, row;      // where the field starts in the output area
  int maxlen;        // places of the field
  std::string work;  // the text being edited
  int pos;           // cursor as an index into work (0 = at the start)
};

int Len(const Field& f) { return static_cast<int>(f.work.size()); }
void PlaceCursor(const Field& f) { ConsoleGotoXY(f.col + f.pos, f.row); }
void Marks(int n) {
  if (n > 0) ConsoleWrite(std::string(static_cast<std::size_t>(n), kBlankMark));
}

// The whole field: the text, then blank marks up to maxlen; the cursor behind the text.
void ShowAll(Field& f) {
  ConsoleGotoXY(f.col, f.row);
  ConsoleWrite(f.work);
  Marks(f.maxlen - Len(f));
  f.pos = Len(f);
  PlaceCursor(f);
}

// The text from the cursor on, then `marks` blank marks over the places it left.
void ShowRest(const Field& f, int marks) {
  PlaceCursor(f);
  ConsoleWrite(std::string_view(f.work).substr(static_cast<std::size_t>(f.pos)));
  Marks(marks);
}

void WordLeft(Field& f) {
  while (f.pos > 0 && !IsWord(f.work[f.pos - 1])) --f.pos;
  while (f.pos > 0 && IsWord(f.work[f.pos - 1])) --f.pos;
}

void WordRight(Field& f) {
  while (f.pos < Len(f) && IsWord(f.work[f.pos])) ++f.pos;
  while (f.pos < Len(f) && !IsWord(f.work[f.pos])) ++f.pos;
}

void DeleteWord(Field& f) {
  int end = f.pos;
  while (end < Len(f) && IsWord(f.work[end])) ++end;
  while (end < Len(f) && !IsWord(f.work[end])) ++end;
  const int n = end - f.pos;
  f.work.erase(static_cast<std::size_t>(f.pos), static_cast<std::size_t>(n));
  ShowRest(f, n);
}

void Insert(Field& f, char c) {
  if (Len(f) >= f.maxlen) {
    Beep();
    return;
  }
  if (line_input.first_key_flag) {
    f.work.clear();
    ShowAll(f);
  }
  f.work.insert(f.work.begin() + f.pos, c);
  ShowRest(f, 0);
  f.pos += 1;
}

// The key after Ctrl-Q: S goes to the start, D behind the text (Home and End arrive this way).
void QuickMove(Field& f) {
  const uint8_t k = GetKeyCode();
  if (k == key::kCtrlS || k == 'S' || k == 's') f.pos = 0;
  if (k == key::kCtrlD || k == 'D' || k == 'd') f.pos = Len(f);
}

}  // namespace

void InitLineInput() { line_input.first_key_flag = false; }

void EditLine(std::string& text, int maxlen) {
  Field f{ConsoleWhereX(), ConsoleWhereY(), maxlen, {}, 0};
  if (f.col + f.maxlen > kLineInputWidth) f.maxlen = kLineInputWidth - f.col;
  if (f.maxlen < 0) f.maxlen = 0;
  if (static_cast<int>(text.size()) > f.maxlen) text.resize(static_cast<std::size_t>(f.maxlen));
  const std::string at_call = text;
  f.work = text;
  line_input.first_key_flag = true;
  ShowAll(f);
  uint8_t k;
  do {
    k = GetKeyCode();
    switch (k) {
      case key::kLeft:
        if (f.pos > 0) --f.pos; else Beep();
        break;
      case key::kRight:
        if (f.pos < Len(f)) ++f.pos; else Beep();
        break;
      case key::kCtrlA:
        WordLeft(f);
        break;
      case key::kCtrlF:
        WordRight(f);
        break;
      case key::kCtrlQ:
        QuickMove(f);
        break;
      case key::kBackspace:
        if (f.pos == 0) {
          Beep();
        } else {
          --f.pos;
          f.work.erase(static_cast<std::size_t>(f.pos), 1);
          ShowRest(f, 1);
        }
        break;
      case key::kDel:
        if (f.pos >= Len(f)) {
          Beep();
        } else {
          f.work.erase(static_cast<std::size_t>(f.pos), 1);
          ShowRest(f, 1);
        }
        break;
      case key::kCtrlT:
        DeleteWord(f);
        break;
      case key::kCtrlY:
        f.work.clear();
        ShowAll(f);
        break;
      case key::kCtrlR:
        f.work = at_call;
        ShowAll(f);
        break;
      case key::kEnter:
      case key::kEsc:
        break;
      default:
        // § (21) and the printable characters; the function keys (255) are no characters.
        if (k == 21 || (k >= 32 && k <= 254)) Insert(f, static_cast<char>(k));
        break;
    }
    line_input.first_key_flag = false;
    PlaceCursor(f);
  } while (k != key::kEnter && k != key::kEsc);
  text = f.work;
}

namespace {

constexpr long kIntegerMin = -32768;
constexpr long kIntegerMax = 32767;

// A whole number as the field holds it: leading blanks, an optional minus, at least one digit,
// nothing after the digits, within the range.
bool ReadInteger(std::string_view s, long& value) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  const bool negative = i < s.size() && s[i] == '-';
  if (negative) ++i;
  if (i >= s.size()) return false;
  long v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
    if (v > -kIntegerMin) return false;
  }
  value = negative ? -v : v;
  return value >= kIntegerMin && value <= kIntegerMax;
}

// The number right-aligned in width columns; a text wider than the field is shown whole, and
// what an earlier, wider text left behind is blanked.
void ShowNumber(int col, int row, int width, std::string_view s, int& shown) {
  const int len = static_cast<int>(s.size());
  const int total = len > width ? len : width;
  ConsoleGotoXY(col, row);
  if (width > len) ConsoleWrite(std::string(static_cast<std::size_t>(width - len), ' '));
  ConsoleWrite(s);
  if (shown > total) {
    ConsoleWrite(std::string(static_cast<std::size_t>(shown - total), ' '));
    ConsoleGotoXY(col + total, row);
  }
  shown = total;
}

bool IsDigit(uint8_t k) { return k >= '0' && k <= '9'; }

}  // namespace

void EditInteger(int16_t& value, int width) {
  const int col = ConsoleWhereX();
  const int row = ConsoleWhereY();
  line_input.first_key_flag = true;
  std::string s = std::to_string(value);
  long v = 0;
  if (!ReadInteger(s, v)) s = "0";
  const std::string at_call = s;
  int shown = 0;
  ShowNumber(col, row, width, s, shown);
  uint8_t k;
  do {
    k = GetKeyCode();
    const bool starts_number = IsDigit(k) || k == '-' || k == '.';
    if (!starts_number && k != key::kBackspace && k != key::kCtrlR && k != key::kCtrlY &&
        k != key::kEnter && k != key::kEsc)
      continue;
    if (line_input.first_key_flag && starts_number) {
      s = "0";
      line_input.first_key_flag = false;
    }
    const int len = static_cast<int>(s.size());
    if (IsDigit(k)) {
      if (len < width) {
        if (s == "0")
          s.assign(1, static_cast<char>(k));
        else if (ReadInteger(s + static_cast<char>(k), v))
          s.push_back(static_cast<char>(k));
        else
          Beep();
      }
    } else if (k == '-') {
      if (s == "0") s = "-"; else Beep();
    } else if (k == key::kBackspace) {
      if (len < 2) s = "0"; else s.pop_back();
    } else if (k == key::kCtrlR) {
      s = at_call;
    } else if (k == key::kCtrlY) {
      s = "0";
    }
    ShowNumber(col, row, width, s, shown);
  } while (k != key::kEnter && k != key::kEsc);
  value = static_cast<int16_t>(ReadInteger(s, v) ? v : 0);
}
