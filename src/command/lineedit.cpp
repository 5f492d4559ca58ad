#include "command/lineedit.h"

#include "command/command.h"
#include "platform/keydecode.h"
#include "platform/teletype.h"

namespace {

constexpr std::size_t kLineWidth = 255;
constexpr unsigned kEnter = 13, kBackspace = 8, kEsc = 27, kCtrlC = 3;

// Redraws the line after the prompt and puts the cursor where it belongs. `shown` is the number
// of cells of the line the terminal shows, `at` the cell the cursor is on (both after the prompt).
struct Screen {
  std::size_t prompt;  // cells of the prompt's last row
  std::size_t shown;   // cells of the line drawn
  std::size_t at;      // the cursor's cell in the line
};

std::string MoveBetween(std::size_t from, std::size_t to, std::size_t cols) {
  std::string s;
  const std::size_t fr = from / cols, tr = to / cols;
  if (fr > tr) s += "\x1b[" + std::to_string(fr - tr) + "A";
  if (tr > fr) s += "\x1b[" + std::to_string(tr - fr) + "B";
  s += "\r";
  if (to % cols != 0) s += "\x1b[" + std::to_string(to % cols) + "C";
  return s;
}

void Redraw(Screen& sc, const LineEditor& e) {
  const std::size_t cols = static_cast<std::size_t>(TtyColumns());
  std::string out = MoveBetween(sc.prompt + sc.at, sc.prompt, cols);
  TtyWrite(out);
  TtyWrite(e.line);
  const std::size_t end = sc.prompt + e.line.size();
  // A line that ends on a row's last column leaves the cursor there until the next character:
  // a blank and a carriage return take it to the next row.
  std::string tail = end % cols == 0 && end > 0 ? " \r\x1b[J" : "\x1b[J";
  tail += MoveBetween(end, sc.prompt + e.cursor, cols);
  TtyWrite(tail);
  sc.shown = e.line.size();
  sc.at = e.cursor;
}

bool ReadTerminalLine(std::string_view prompt, std::string& line) {
  ToConsole(prompt);
  const std::size_t nl = prompt.rfind('\n');
  Screen sc{(nl == std::string_view::npos ? prompt.size() : prompt.size() - nl - 1) % static_cast<std::size_t>(TtyColumns()), 0, 0};
  LineEditor e;
  e.recalled = interp.history.size();
  for (;;) {
    const RawKey k = TtyReadKey();
    const EditResult r = EditKey(e, k == 0 ? 4 : k, interp.history);
    if (r == EditResult::more) {
      Redraw(sc, e);
      continue;
    }
    TtyRaw(false);
    if (r == EditResult::end_of_input) {
      TtyWrite("\r\n");
      return false;
    }
    if (r == EditResult::cancelled) {
      TtyWrite("^C\r\n");
      line.clear();
      return true;
    }
    Redraw(sc, e);
    TtyWrite(std::string(MoveBetween(sc.prompt + sc.at, sc.prompt + e.line.size(), static_cast<std::size_t>(TtyColumns()))) + "\r\n");
    line = e.line;
    if (!line.empty() && (interp.history.empty() || interp.history.back() != line)) interp.history.push_back(line);
    return true;
  }
}

// The next line of test input (lines end with CR or LF); false when none is left.
bool TakeTypedLine(std::string& line) {
  std::string& t = *interp.typed;
  if (t.empty()) return false;
  const std::size_t end = t.find_first_of("\r\n");
  line = t.substr(0, end);
  t.erase(0, end == std::string::npos ? t.size() : end + 1);
  if (!t.empty() && t.front() == '\n' && end != std::string::npos) t.erase(0, 1);
  return true;
}

}  // namespace

EditResult EditKey(LineEditor& e, unsigned key, const std::vector<std::string>& history) {
  const unsigned ch = key & 0xFF, sc = key >> 8;
  auto show = [&](const std::string& text) {
    e.line = text.substr(0, kLineWidth);
    e.cursor = e.line.size();
  };
  if (ch == kEnter) return EditResult::done;
  if (ch == kCtrlC) return EditResult::cancelled;
  if (ch == 4 && e.line.empty()) return EditResult::end_of_input;  // Ctrl-D, or the terminal gone
  if (ch == kEsc) {
    show("");
    return EditResult::more;
  }
  if (ch == kBackspace) {
    if (e.cursor > 0) e.line.erase(--e.cursor, 1);
    return EditResult::more;
  }
  if (ch >= 0x20) {
    if (e.overwrite && e.cursor < e.line.size())
      e.line[e.cursor++] = static_cast<char>(ch);
    else if (e.line.size() < kLineWidth)
      e.line.insert(e.cursor++, 1, static_cast<char>(ch));
    return EditResult::more;
  }
  if (ch != 0) return EditResult::more;  // other control characters
  switch (sc) {
    case scan::kLeft: if (e.cursor > 0) --e.cursor; break;
    case scan::kRight: if (e.cursor < e.line.size()) ++e.cursor; break;
    case scan::kHome: e.cursor = 0; break;
    case scan::kEnd: e.cursor = e.line.size(); break;
    case scan::kDel: if (e.cursor < e.line.size()) e.line.erase(e.cursor, 1); break;
    case scan::kIns: e.overwrite = !e.overwrite; break;
    case scan::kUp:
      if (e.recalled > 0) {
        if (e.recalled == history.size()) e.saved = e.line;
        show(history[--e.recalled]);
      }
      break;
    case scan::kDown:
      if (e.recalled < history.size()) {
        ++e.recalled;
        show(e.recalled == history.size() ? e.saved : history[e.recalled]);
      }
      break;
    case scan::kF1 + 2:  // F3: the last line typed
      if (!history.empty()) show(history.back());
      break;
    default: break;
  }
  return EditResult::more;
}

bool ReadCommandLine(std::string_view prompt, std::string& line) {
  if (interp.typed != nullptr) {
    ToConsole(prompt);
    if (!TakeTypedLine(line)) return false;
    ToConsole(line + "\r\n");
    return true;
  }
  if (tty.in_terminal && tty.out_terminal) return ReadTerminalLine(prompt, line);
  ToConsole(prompt);
  if (!TtyReadLine(line)) return false;
  if (line.size() > kLineWidth) line.resize(kLineWidth);
  return true;
}
