/*
 * Runs a compiled script, kept as NUL-terminated lines in one image, with inst as the state its
 * functions share. ResetInterpreter or StartInterpreter has to fill inst before RunScript enters
 * RunPass. That loop takes the line at inst.line, expands its % references into inst.expanded,
 * decides from skip_depth and branch_stack whether the line counts, and passes it to RunCommand.
 * GotoLabel only moves inst.line onto the label line; RunPass then steps past it. Terminate sets
 * inst.stopped, which the loop tests before it goes on.
 */
#include "installer/interpreter.h"

#include <array>
#include <cstdio>

#include "installer/commands.h"
#include "installer/dosio.h"
#include "installer/dosside.h"
#include "installer/script.h"
#include "platform/backend.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/video.h"

Interpreter inst;

namespace {

// Small letters: the inverse of the capitals of the DOS layer, which hold the same letter pairs.
const std::array<uint8_t, 256>& LowerTable() {
  static const std::array<uint8_t, 256> table = [] {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = static_cast<uint8_t>(c);
    // The identity filled in above stays for characters that are not the capital of another one.
    // 'a' has the capital 'A', so t['A'] becomes 'a', while t['a'] keeps 'a'.
    for (int c = 0; c < 256; ++c) {
      const uint8_t up = DosUpperChar(static_cast<uint8_t>(c));
      if (up != c) t[up] = static_cast<uint8_t>(c);
    }
    return t;
  }();
  return table;
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Decimal(unsigned v) { return std::to_string(v); }

// The value of a system reference %?x%.
std::string SystemValue(char which) {
  switch (static_cast<char>(DosUpperChar(static_cast<uint8_t>(which)))) {
    case '@': return Decimal(inst.reg[0] & 0xFF);
    case 'A': return std::string(1, DosCurrentDrive());
    case 'B': {
      const std::string dir = DosCurrentDirectory();  // "C:\KELM"
      // The first three characters are drive, colon and backslash, so the root directory gives an
      // empty text.
      return dir.size() > 3 ? dir.substr(3) : std::string();
    }
    case 'C': return inst.program.size() >= 2 && inst.program[1] == ':' ? inst.program.substr(0, 1) : std::string();
    case 'D': {
      std::string_view p = inst.program;
      // With the drive, the file name and the leading backslashes removed, C:\KELM\SETUP.EXE gives
      // KELM. A program without a backslash in its path gives an empty text.
      if (p.size() >= 2 && p[1] == ':') p.remove_prefix(2);
      const std::size_t last = p.rfind('\\');
      if (last == std::string_view::npos) return {};
      p = p.substr(0, last);
      while (!p.empty() && p.front() == '\\') p.remove_prefix(1);
      return std::string(p);
    }
    case 'E': {
      const std::size_t last = inst.program.find_last_of("\\:");
      return last == std::string::npos ? inst.program : inst.program.substr(last + 1);
    }
    case 'F': {
      char date[16];
      // Two digits for each part: day 5, month 3, year 1994 gives 05.03.94. The remainders also
      // keep the text within the buffer.
      std::snprintf(date, sizeof date, "%02d.%02d.%02d", inst.day % 100, inst.month % 100, inst.year % 100);
      return date;
    }
    case 'G': return inst.drive_list;
    case 'K':
    case 'L': {
      std::string name, value;
      // Register e picks the environment string, counted from 1; an index outside the list gives
      // an empty text.
      if (!EnvStringAt(Reg('e'), name, value)) return {};
      return DosUpperChar(static_cast<uint8_t>(which)) == 'K' ? name : value;
    }
    default: return {};
  }
}

// The text up to the next kQuote from pos (or to the end); pos moves behind the kQuote.
std::string_view QuotedOperand(std::string_view s, std::size_t& pos) {
  const std::size_t end = s.find(script::kQuote, pos);
  const std::string_view text = s.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
  // Without a closing kQuote pos stops at the end of the text, so a second operand read from there
  // is empty and still within bounds.
  pos = end == std::string_view::npos ? s.size() : end + 1;
  return text;
}

// A string-function operand: the opening kQuote (taken when present), the text, the closing one.
std::string_view FunctionOperand(std::string_view s, std::size_t& pos) {
  if (pos < s.size() && s[pos] == script::kQuote) ++pos;
  return QuotedOperand(s, pos);
}

bool IsOperator(char c) {
  return c == '+' || c == '-' || c == '*' || c == '/' || c == script::kAnd || c == script::kOr ||
         c == script::kXor || c == script::kMod;
}

// Lower levels are applied first. The logical operators and the remainder share the last level, so
// they bind looser than plus and minus.
int Precedence(char op) {
  if (op == '*' || op == '/') return 0;
  if (op == '+' || op == '-') return 1;
  return 2;
}

// Results wrap at 65536, so 0 - 1 gives 65535. Division and remainder by zero give 0.
uint16_t Apply(char op, uint16_t a, uint16_t b) {
  switch (op) {
    case '+': return static_cast<uint16_t>(a + b);
    case '-': return static_cast<uint16_t>(a - b);
    case '*': return static_cast<uint16_t>(static_cast<unsigned>(a) * b);  // not in int: it overflows
    case '/': return b == 0 ? 0 : static_cast<uint16_t>(a / b);
    case script::kAnd: return a & b;
    case script::kOr: return a | b;
    case script::kXor: return a ^ b;
    case script::kMod: return b == 0 ? 0 : static_cast<uint16_t>(a % b);
    default: return b;
  }
}

// One operand at s[pos]: a number, a register or a numeric function; false when there is none.
bool Operand(std::string_view s, std::size_t& pos, uint16_t& value) {
  if (pos >= s.size()) return false;
  const char c = s[pos];
  if (IsDigit(c)) {
    // The mask after each digit keeps the number within 16 bits without overflow: 70000 becomes
    // 4464.
    unsigned v = 0;
    while (pos < s.size() && IsDigit(s[pos])) v = (v * 10 + static_cast<unsigned>(s[pos++] - '0')) & 0xFFFF;
    value = static_cast<uint16_t>(v);
    return true;
  }
  if (c == script::kRegister && pos + 1 < s.size()) {
    value = Reg(s[pos + 1]);
    pos += 2;
    return true;
  }
  if (c == script::kLength) {
    ++pos;
    value = static_cast<uint16_t>(QuotedOperand(s, pos).size());
    return true;
  }
  if (c == script::kValue) {
    ++pos;
    const std::string_view t = QuotedOperand(s, pos);
    unsigned v = 0;
    // Reading stops at the first character that is not a digit, so 12ab counts as 12 and a text
    // without leading digits as 0.
    for (std::size_t i = 0; i < t.size() && IsDigit(t[i]); ++i) v = (v * 10 + static_cast<unsigned>(t[i] - '0')) & 0xFFFF;
    value = static_cast<uint16_t>(v);
    return true;
  }
  if (c == script::kCode) {
    ++pos;
    const std::string_view t = QuotedOperand(s, pos);
    value = t.empty() ? 0 : static_cast<uint8_t>(t[0]);
    return true;
  }
  if (c == script::kPosition) {
    ++pos;
    const std::string_view what = QuotedOperand(s, pos);
    const std::string_view in = QuotedOperand(s, pos);
    // The result is the 1-based place of the first match, without regard to case; 0 means not
    // found, also for an empty search text. The length test keeps the loop bound from running past
    // the end.
    value = 0;
    if (!what.empty() && what.size() <= in.size())
      for (std::size_t i = 0; i + what.size() <= in.size(); ++i)
        if (SameText(in.substr(i, what.size()), what)) {
          value = static_cast<uint16_t>(i + 1);
          break;
        }
    return true;
  }
  return false;
}

void SkipBlanks(std::string_view s, std::size_t& pos) {
  while (pos < s.size() && s[pos] == ' ') ++pos;
}

// The offset behind the NUL at or after pos.
std::size_t NextLine(std::size_t pos) {
  // A WHILE on the first line saves the byte before it, which is the marker's last byte.
  if (pos + 1 == inst.first_line) return inst.first_line;
  // pos may be on the NUL itself; the next line then begins one byte later. An image without a
  // further NUL gives its size, which RunPass takes as the end of the script.
  const std::size_t nul = inst.image.find('\0', pos);
  return nul == std::string_view::npos ? inst.image.size() : nul + 1;
}

// at must not lie beyond the end of the image. The result is a view into the image, not a copy.
std::string_view RawLine(std::size_t at) {
  const std::size_t nul = inst.image.find('\0', at);
  return inst.image.substr(at, nul == std::string_view::npos ? std::string_view::npos : nul - at);
}

// A label name as the label search compares it: up to a blank or a control character.
std::string_view LabelName(std::string_view s) {
  std::size_t n = 0;
  while (n < s.size() && static_cast<uint8_t>(s[n]) > ' ') ++n;
  return s.substr(0, n);
}

bool FindLabel(std::string_view name, bool for_error_label) {
  const std::string_view wanted = LabelName(name);
  // The search starts at the first script line wherever the line pointer stands, so the first of
  // several equal labels wins. A line starting with QU ends it, and labels behind that line are
  // not found.
  for (std::size_t at = inst.first_line; at < inst.image.size(); at = NextLine(at)) {
    const std::string_view line = RawLine(at);
    if (line.size() >= 2 && line[0] == 'Q' && line[1] == 'U') break;
    if (!line.empty() && line[0] == ':' && SameText(LabelName(line.substr(1)), wanted)) {
      inst.line = at;
      return true;
    }
  }
  // The flag limits the fallback to one extra search: if the error label is missing too, the
  // nested call returns false instead of calling itself again.
  if (!for_error_label && !inst.error_label.empty()) return FindLabel(inst.error_label, true);
  return false;
}

void RefreshClock() {
  // A count of 45296 seconds gives 56 in M, 34 in N and 12 in O.
  const uint64_t ms = backend->clock_ms(true);
  const unsigned s = static_cast<unsigned>(ms / 1000);
  SetReg('M', static_cast<uint16_t>(s % 60));
  SetReg('N', static_cast<uint16_t>(s / 60 % 60));
  SetReg('O', static_cast<uint16_t>(s / 3600 % 24));
}

// The state of the innermost branch block. RunPass runs ordinary lines at 0 and 1 and passes over
// them at 2 and 3.
uint8_t BranchState() { return inst.branch_stack & 3; }

}  // namespace

uint8_t LowerChar(uint8_t c) { return LowerTable()[c]; }

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (DosUpperChar(static_cast<uint8_t>(a[i])) != DosUpperChar(static_cast<uint8_t>(b[i]))) return false;
  return true;
}

uint16_t Reg(char letter) {
  // The cast makes characters above 127 positive before the subtraction. 'A' is index 0, '_' 30
  // and 'b' 33; '@' gives -1 and so reads 0.
  const int i = static_cast<uint8_t>(letter) - 'A';
  return i >= 0 && i < kRegisterCount ? inst.reg[i] : 0;
}

void SetReg(char letter, uint16_t value) {
  const int i = static_cast<uint8_t>(letter) - 'A';
  // A letter outside the array is ignored, matching Reg, which reads it as 0.
  if (i >= 0 && i < kRegisterCount) inst.reg[i] = value;
}

std::vector<std::string> ArgumentList(std::string_view program_name, std::string_view command_line) {
  std::vector<std::string> args{std::string(program_name)};
  std::size_t used = program_name.size() + 1;
  std::size_t i = 0;
  while (i < command_line.size()) {
    // Tabs and commas separate only in front of a word; inside one they stay, so "a,b c" gives the
    // words "a,b" and "c".
    while (i < command_line.size() && (command_line[i] == ' ' || command_line[i] == '\t' || command_line[i] == ','))
      ++i;
    if (i >= command_line.size()) break;
    const std::size_t start = i;
    while (i < command_line.size() && command_line[i] != ' ') ++i;
    const std::string_view word = command_line.substr(start, i - start);
    // The first word that does not fit ends the list, even if a shorter one follows. The name
    // SETUP takes 6 bytes with its NUL, which leaves 122, enough for one word of 121 characters.
    if (used + word.size() + 1 > kArgumentArea) break;
    used += word.size() + 1;
    args.emplace_back(word);
  }
  return args;
}

void ResetInterpreter(std::string_view image, std::vector<std::string> args) {
  // The environment outlives the reset, so it is moved out before inst is overwritten and put back
  // after.
  MasterEnvironment env = std::move(inst.env);
  // The blocks have to be freed while the slots still hold their pointers; the assignment below
  // clears the table.
  for (LoopSlot& s : inst.loops) FreeLoopBlock(s);
  inst = Interpreter{};
  inst.env = std::move(env);
  // Only a view is kept, so the caller's image has to stay alive and unchanged for the whole run.
  inst.image = image;
  const std::size_t marker = image.find(script::kMarker);
  // Without the marker the first line lies at the end of the image, and RunPass ends the run at
  // once.
  inst.first_line = marker == std::string_view::npos ? image.size() : marker + script::kMarker.size();
  inst.line = inst.first_line;
  inst.args = std::move(args);
  SetReg('I', 0x17);
  SetReg('J', 0x40);
  SetReg('C', 10);
  SetReg('D', 8);
  SetReg('H', 1);
  inst.break_flag = '0';
  inst.break_check = false;  // BREAK is off when DOS starts
  inst.screen_rows = kScreenRows;
  uint8_t start = 0, end = 0;
  BiosGetCursorType(start, end);
  // The size is the distance between the scan lines: 6 to 7 gives 1, which SetCursorShape turns
  // back into 6 to 7 on a colour screen. A hidden cursor or an end above the start counts as 0.
  inst.cursor_size = (start & 0x20) != 0 || end < start ? 0 : (end - start) & 7;
  for (char d = 'A'; d <= 'Z'; ++d)
    if (DosDriveExists(d)) inst.drive_list.push_back(d);
}

void StartInterpreter(std::string_view image, std::string_view program, std::string_view command_line) {
  // The directory is cut off before the dot is looked for, so a dot in a directory name does no
  // harm: C:\KELM.1\SETUP gives SETUP. Without a separator the search result plus one wraps to 0
  // and the whole text is used.
  std::string name(program.substr(program.find_last_of("\\:/") + 1));
  name = DosUpper(name.substr(0, name.rfind('.')));
  ResetInterpreter(image, ArgumentList(name, command_line));
  // This and the registers below have to follow ResetInterpreter, which clears them.
  inst.program = DosUpper(program);
  SetReg('_', 640);
  const int64_t kb = DosLargestFreeBlock() / 1024;
  SetReg('^', static_cast<uint16_t>(kb > 0xFFFF ? 0xFFFF : kb));
  const DosDate d = DosGetDate();
  SetReg('P', static_cast<uint16_t>(d.weekday));
  SetReg('Q', static_cast<uint16_t>(d.day));
  SetReg('R', static_cast<uint16_t>(d.month));
  // Years count from 1900, so 1994 gives 94 and 2004 gives 104.
  SetReg('S', static_cast<uint16_t>(d.year - 1900));
  inst.day = d.day;
  inst.month = d.month;
  inst.year = d.year;
  BuildNoteTable();
}

void ExpandLine(std::string_view raw) {
  std::string& out = inst.expanded;
  // The buffer is emptied first, so raw must not be a view into inst.expanded.
  out.clear();
  if (raw.empty()) return;
  // The command code is copied untouched, even if it is a percent sign. Inserted values are not
  // scanned again, because i only moves through raw.
  out.push_back(raw[0]);
  const std::size_t n = raw.size();
  std::size_t i = 1;
  while (i < n) {
    const char c = raw[i];
    if (c != '%' || i + 1 >= n) {
      out.push_back(c);
      ++i;
      continue;
    }
    const char next = raw[i + 1];
    if (next == '%') {
      // A doubled percent sign before the letter of a running loop gives the loop's value.
      // Otherwise it gives one percent sign, and the letter follows as ordinary text.
      if (i + 2 < n && IsLetter(raw[i + 2])) {
        const char letter = static_cast<char>(DosUpperChar(static_cast<uint8_t>(raw[i + 2])));
        const LoopSlot* slot = nullptr;
        for (const LoopSlot& s : inst.loops)
          if (s.letter == letter) slot = &s;
        if (slot != nullptr) {
          out += slot->value;
          i += 3;
          continue;
        }
      }
      out.push_back('%');
      i += 2;
      continue;
    }
    if (IsDigit(next)) {
      // One digit only: %12 is argument 1 followed by the character 2. An argument that is not
      // there adds nothing.
      const std::size_t k = static_cast<std::size_t>(next - '0');
      if (k < inst.args.size()) out += inst.args[k];
      i += 2;
      continue;
    }
    if (next == script::kRegister && i + 2 < n) {
      out += Decimal(Reg(raw[i + 2]));
      i += 3;
      // The closing percent sign is optional after a register and is swallowed when present.
      if (i < n && raw[i] == '%') ++i;
      continue;
    }
    if (next == '?' && i + 3 < n && raw[i + 3] == '%') {
      out += SystemValue(raw[i + 2]);
      i += 4;
      continue;
    }
    const bool indirect = next == '!';
    const std::size_t name_at = i + (indirect ? 2 : 1);
    const std::size_t close = raw.find('%', name_at);
    if (close == std::string_view::npos) {  // no closing %: the rest as written
      out.append(raw.substr(i));
      break;
    }
    std::string value;
    LookupEnv(raw.substr(name_at, close - name_at), value);
    // With "!" the value found is itself taken as a variable name: if X holds PATH, %!X% gives the
    // value of PATH.
    if (indirect) {
      std::string second;
      LookupEnv(value, second);
      value = std::move(second);
    }
    out += value;
    i = close + 1;
  }
  // The limit includes the command code, so 254 characters of text remain at most.
  if (out.size() > kLineMax) out.resize(kLineMax);
}

uint16_t EvaluateExpression(std::string_view s, std::size_t& pos, uint16_t base, uint16_t fallback, bool* given) {
  struct Entry {
    char op;
    uint16_t value;
  };
  std::vector<Entry> list;
  char leading = 0;
  SkipBlanks(s, pos);
  // A leading operator is set aside and takes effect only on the finished result: with base 10,
  // "-2+3" gives 10 - 5 = 5.
  if (pos < s.size() && IsOperator(s[pos])) leading = s[pos++];
  char op = 0;
  for (;;) {
    SkipBlanks(s, pos);
    uint16_t v = 0;
    // An operator without an operand behind it has already been taken, so "2+" gives 2 and pos is
    // past the plus sign.
    if (!Operand(s, pos, v)) break;
    list.push_back({op, v});
    SkipBlanks(s, pos);
    if (pos < s.size() && IsOperator(s[pos])) {
      op = s[pos++];
      continue;
    }
    break;
  }
  if (pos < s.size() && s[pos] == ',') ++pos;
  if (given != nullptr) *given = !list.empty();
  if (list.empty()) return fallback;
  // One sweep for each level. In 2+3*4 the first sweep merges 3*4 into the entry that carries the
  // plus, and the second computes 2+12 = 14. After a merge i stays in place, so equal levels run
  // from left to right: 10-3-2 gives 5.
  for (int level = 0; level < 3; ++level)
    for (std::size_t i = 1; i < list.size();) {
      if (Precedence(list[i].op) != level) {
        ++i;
        continue;
      }
      list[i - 1].value = Apply(list[i].op, list[i - 1].value, list[i].value);
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    }
  const uint16_t result = list[0].value;
  return leading == 0 ? result : Apply(leading, base, result);
}

void ApplyStringFunctions(std::string& value) {
  const std::string s = value;
  std::string out;
  std::size_t i = 0;
  for (;;) {
    while (i < s.size() && s[i] == ' ') out.push_back(s[i++]);
    if (i >= s.size()) break;
    const char c = s[i];
    // A quoted part ends at the same character that opened it, so the other quote characters can
    // stand inside. Without a closing one it runs to the end.
    if (c == '"' || c == '\'' || c == script::kQuote) {
      const std::size_t close = s.find(c, i + 1);
      out.append(s, i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
      i = close == std::string::npos ? s.size() : close + 1;
      continue;
    }
    if (c == script::kUpper || c == script::kLower || c == script::kTrim) {
      ++i;
      std::string t(FunctionOperand(s, i));
      if (c == script::kTrim) {
        const std::size_t a = t.find_first_not_of(' ');
        t = a == std::string::npos ? std::string() : t.substr(a, t.find_last_not_of(' ') - a + 1);
      } else {
        for (char& ch : t)
          ch = static_cast<char>(c == script::kUpper ? DosUpperChar(static_cast<uint8_t>(ch))
                                                     : LowerChar(static_cast<uint8_t>(ch)));
      }
      out += t;
      continue;
    }
    if (c == script::kChar) {
      ++i;
      const uint16_t code = EvaluateExpression(s, i, 0, 0);
      // Only the low byte counts, so code 256 ends the value just as 0 does.
      if ((code & 0xFF) == 0) break;  // a NUL ends the value
      out.push_back(static_cast<char>(code & 0xFF));
      continue;
    }
    if (c == script::kPart) {
      ++i;
      const std::string_view t = FunctionOperand(s, i);
      // The start counts from 1, and EvaluateExpression takes the comma between the numbers.
      // ABCDEF with start 3 and length 2 gives CD; without numbers the part is up to 255
      // characters from the start. A start behind the end adds nothing.
      uint16_t start = EvaluateExpression(s, i, 0, 1);
      const uint16_t length = EvaluateExpression(s, i, 0, 255);
      if (start == 0) start = 1;
      if (start <= t.size()) out.append(t.substr(start - 1, length));
      continue;
    }
    // The first character that opens neither a quoted part nor a function takes the rest as
    // written, including function codes further on.
    out.append(s, i, std::string::npos);
    break;
  }
  value = std::move(out);
}

bool GotoLabel(std::string_view name) {
  if (FindLabel(name, false)) return true;
  // Reached only when the error label did not help either; the low byte of register A becomes the
  // exit code.
  Terminate(inst.reg[0] & 0xFF);
  return false;
}

void Terminate(int exit_code) {
  // The first call decides the exit code; later ones change nothing.
  if (inst.stopped) return;
  inst.stopped = true;
  inst.exit_code = exit_code & 0xFF;
  SetCursorShape(inst.cursor_size);
}

bool RunPass() {
  while (!inst.stopped) {
    inst.screen_rows = kScreenRows;
    // Set before the line is expanded, so a reference to register F in it shows the current cursor
    // row.
    SetReg('F', static_cast<uint16_t>(video.cursor_row));
    if (inst.line >= inst.image.size()) {
      Terminate(inst.reg[0]);
      break;
    }
    const std::string_view raw = RawLine(inst.line);
    // Tested on the raw line and ahead of the skipping, so this line ends the run even inside a
    // skipped block.
    if (raw.size() >= 2 && raw[0] == 'Q' && raw[1] == 'U') {
      Terminate(inst.reg[0]);
      break;
    }
    ExpandLine(raw);
    // line and text are views into inst.expanded. A command that itself runs further lines through
    // RunPass must not use its text afterwards, because ExpandLine overwrites the buffer.
    const std::string_view line = inst.expanded;
    const char code = line.empty() ? '\0' : line[0];
    const std::string_view text = line.empty() ? line : line.substr(1);
    // Branch blocks are counted even while an IF or WHILE block is skipped, so that openings and
    // closings stay paired.
    if (code == '\\') {
      if (!text.empty() && text[0] == 'A') {
        const uint8_t outer = BranchState();
        // A block opened inside a passed-over one starts at 3 and stays passed over; otherwise it
        // starts at 0. With the stack at 2, opening gives 11 and closing gives 2 again. The 16
        // bits hold eight nested blocks.
        inst.branch_stack = static_cast<uint16_t>((inst.branch_stack << 2) | (outer >= 2 ? 3 : 0));
      } else {
        inst.branch_stack = static_cast<uint16_t>(inst.branch_stack >> 2);
      }
    } else if (inst.skip_depth != 0) {
      // Nested blocks are only counted here: D and U open one, O and VA close one. A T line ends
      // the skipping at depth 1 only, so one that belongs to a nested block has no effect.
      if (code == 'D' || code == 'U') {
        ++inst.skip_depth;
      } else if (code == 'T') {
        if (inst.skip_depth == 1) inst.skip_depth = 0;
      } else if (code == 'O' || (code == 'V' && !text.empty() && text[0] == 'A')) {
        --inst.skip_depth;
      }
    } else if (code == 'X') {
      RunCommand(code, text);
    } else if (code == 'n' && inst.loop_depth > 0) {
      return true;
    } else if (BranchState() < 2) {
      RunCommand(code, text);
      RefreshClock();
    }
    if (inst.stopped) break;
    // After a jump inst.line is on the label line, so this step continues behind it.
    inst.line = NextLine(inst.line);
    // Tested after the line has run: 112 saved line pointers of 2 bytes reach the 224. The message
    // has to come before Terminate, which silences output.
    if (inst.stack_used >= kStackReserve) {
      DosWrite("STACK-Überlauf - Prozeß abgebrochen"_cp);
      Terminate(inst.reg[0]);
    }
  }
  return false;
}

int RunScript() {
  SetReg('A', 0);
  SetCursorShape(0);  // hidden while the script runs; the cursor size returns at the end
  // The time registers need a value before the first line, as RunPass refreshes them only after an
  // ordinary command.
  RefreshClock();
  // With no list loop running an n line does not return from RunPass, so it comes back only once
  // the run has stopped and exit_code is set.
  RunPass();
  return inst.exit_code;
}
