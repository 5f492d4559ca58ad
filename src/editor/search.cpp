#include "editor/search.h"

#include <algorithm>

#include "editor/editscreen.h"
#include "platform/console.h"
#include "platform/input.h"
#include "ui/keyboard.h"
#include "ui/text.h"

namespace {

constexpr std::string_view kSearchPrompt = "Suchen: ";
constexpr std::string_view kReplacePrompt = "Ersetzen durch: ";
constexpr std::string_view kOptionsPrompt = "Options: ";
constexpr std::string_view kNotFound = "Suchbegriff nicht gefunden <ESC> ";
constexpr std::string_view kReplaceQuestion = "Ersetzen (J/N)? ";
// While the question waits, the cursor goes back and forth between the end of the question and
// the match, so that the two seem to blink in turn.
constexpr int kQuestionCursorCol = kReplaceQuestion.size() + 1;
constexpr unsigned kBlinkMs = 250;

bool Option(uint8_t bit) { return (editor.search_options & bit) != 0; }

// The keys that, typed first at a prompt, empty the field and end the input.
constexpr bool EmptiesField(uint8_t k) { return k == key::kCtrlG || k == key::kBackspace || IsLineBreakChar(k); }

// The answer to "Ersetzen (J/N)? ": J, N or ^U; other keys are ignored. The keyboard is polled,
// and between keys the console cursor changes place on a timer.
uint8_t AskReplace(const EditState& st) {
  WritePrompt(kReplaceQuestion);
  bool at_match = false;
  uint64_t next = ConsoleMillis() + kBlinkMs;
  for (;;) {
    if (ConsoleKeyPressed()) {
      const uint8_t k = AsciiUpper(GetKeyCode());
      if (k == 'J' || k == 'N' || k == editkey::kCtrlU) return k;
      continue;
    }
    const uint64_t now = ConsoleMillis();
    if (now >= next) {
      at_match = !at_match;
      if (at_match)
        PlaceCursor(st);
      else
        ConsoleGotoXY(kQuestionCursorCol, 1);
      next = now + kBlinkMs;
      continue;
    }
    const unsigned left = static_cast<unsigned>(next - now);
    if (input.mouse.empty())
      WaitForInput(static_cast<int>(left));
    else
      ConsoleDelay(std::min(left, 10u));  // mouse reports do not answer; they wake no wait
  }
}

// Replaces the match at the cursor in the line buffer; a line that would grow beyond 255
// characters is kept as it is (with the bell). Forward, the cursor goes behind the replacement
// (or one column on past a match left standing); backward it stays.
void ReplaceAtCursor(EditState& st) {
  const std::string& term = editor.search_term;
  const std::string& by = editor.replace_text;
  const bool backward = Option(searchopt::kBackward);
  if (st.buffer.size() - term.size() + by.size() > kMaxLineLength) {
    Bell();
    if (!backward) st.col += 1;
    return;
  }
  st.buffer.replace(static_cast<std::size_t>(st.col - 1), term.size(), by);
  if (!backward) st.col += static_cast<int>(by.size());
  if (editor.show_search_progress) DrawRow(st, st.buffer, st.h_scroll + 1, st.row);
}

}  // namespace

void ReadPromptText(EditState& st, std::string& field) {
  uint8_t k = GetKeyCode();
  if (EmptiesField(k)) {
    field.clear();
    return;
  }
  if (k != key::kCtrlR) field.assign(1, static_cast<char>(k));
  ConsoleWrite(field);
  while (k != key::kEnter && field.size() < kSearchFieldLength) {
    k = GetKeyCode();
    if (k >= 32) {
      field.push_back(static_cast<char>(k));
      ConsoleWriteChar(k);
    } else if (k == key::kBackspace && !field.empty()) {
      field.pop_back();
      ConsoleWrite("\b \b");
    }
  }
  if (ConsoleWhereY() != 1) {  // the input ran on into the text area
    StoreLine(st);
    RedrawFrom(st, 1, TopLine(st));
  }
}

uint8_t DecodeSearchOptions(std::string_view letters) {
  uint8_t set = 0;
  for (char c : letters) {
    switch (AsciiUpper(static_cast<uint8_t>(c))) {
      case 'U': set |= searchopt::kIgnoreCase; break;
      case 'W': set |= searchopt::kWholeWords; break;
      case 'B': set |= searchopt::kBackward; break;
      case 'G': set |= searchopt::kGlobal; break;
      case 'N': set |= searchopt::kNoQuestions; break;
      default: break;
    }
  }
  return set;
}

void ReadSearchOptions(EditState& st) {
  WritePrompt(kOptionsPrompt);
  ReadPromptText(st, editor.options_text);
  editor.search_options = DecodeSearchOptions(editor.options_text);
}

int FindLastBefore(std::string_view term, std::string_view text, int limit, bool ignore_case) {
  if (limit <= 0) return 0;
  const int len = static_cast<int>(term.size());
  int last = 0;
  for (int p = TextPosFrom(term, text, 1, ignore_case); p != 0 && p + len - 1 <= limit;
       p = TextPosFrom(term, text, p + 1, ignore_case))
    last = p;
  return last;
}

bool IsWholeWordMatch(std::string_view text, int pos) {
  if (pos == 0) return false;
  if (!Option(searchopt::kWholeWords)) return true;
  const int len = static_cast<int>(text.size());
  const int after = pos + static_cast<int>(editor.search_term.size());
  auto word = [&](int c) { return IsEditorWordChar(static_cast<uint8_t>(text[static_cast<std::size_t>(c - 1)])); };
  if (pos > 1 && word(pos - 1)) return false;
  if (after <= len && word(after)) return false;
  return true;
}

bool FindNext(EditState& st) {
  StoreLine(st);
  const std::string& term = editor.search_term;
  const bool ignore_case = Option(searchopt::kIgnoreCase);
  const bool backward = Option(searchopt::kBackward);
  TextLine* line = st.current;
  int32_t line_no = st.line_no;
  int row = st.row;
  int pos = backward ? st.col - 1 : st.col;
  while (line != nullptr) {
    const std::string_view text = LineText(line);
    if (backward) {
      const int p = FindLastBefore(term, text, pos, ignore_case);
      if (p == 0) {
        line = line->prev;
        line_no -= 1;
        if (row > 1) row -= 1;
        pos = static_cast<int>(kMaxLineLength);
        continue;
      }
      if (!IsWholeWordMatch(text, p)) {
        // The next try must end before this match; an empty term matches at the limit + 1, so
        // the limit itself moves back as well.
        pos = std::min(p, pos) - 1;
        continue;
      }
      pos = p;
    } else {
      const int p = TextPosFrom(term, text, pos, ignore_case);
      if (p == 0) {
        line = line->next;
        line_no += 1;
        row += 1;
        pos = 1;
        continue;
      }
      if (!IsWholeWordMatch(text, p)) {
        pos = p + 1;
        continue;
      }
      pos = p;
    }
    st.col = pos;
    st.row = std::min(row, st.last_cursor_row);
    st.current = line;
    st.line_no = line_no;
    LoadLine(st);
    if (st.col > st.h_scroll + st.width)
      st.h_scroll = st.col - st.width;
    else if (st.col <= st.h_scroll)
      st.h_scroll = st.col - 1;
    if (editor.show_search_progress) RedrawFrom(st, 1, TopLine(st));
    return true;
  }
  return false;
}

void FindCommand(EditState& st, bool ask) {
  if (ask) {
    WritePrompt(kSearchPrompt);
    ReadPromptText(st, editor.search_term);
    if (editor.search_term.empty()) {
      RestoreTopRow(st);
      return;
    }
    ReadSearchOptions(st);
  }
  if (FindNext(st)) {
    if (!Option(searchopt::kBackward)) st.col += static_cast<int>(editor.search_term.size());
  } else {
    AwaitEscape(kNotFound);
  }
  RestoreTopRow(st);
}

// Replaces the matches from the cursor on; false when the user stopped it with ^U.
static bool ReplaceMatches(EditState& st) {
  const bool global = Option(searchopt::kGlobal);
  const bool backward = Option(searchopt::kBackward);
  const bool no_questions = Option(searchopt::kNoQuestions);
  if (global) {
    if (backward)
      TextEnd(st);
    else
      TextStart(st);
  }
  bool found = FindNext(st);
  editor.show_search_progress = true;
  if (!found) AwaitEscape(kNotFound);
  while (found) {
    uint8_t answer = 0;
    if (!no_questions) {
      answer = AskReplace(st);
    } else if (ConsoleKeyPressed()) {
      answer = AsciiUpper(GetKeyCode());
      editor.show_search_progress = false;  // the rest goes on unseen
    }
    if (answer == editkey::kCtrlU) return false;
    if (no_questions || answer == 'J')
      ReplaceAtCursor(st);
    else if (!backward)
      st.col += 1;  // answered N: the next search starts one column on
    found = global && FindNext(st);
  }
  // A global replace leaves the cursor at the far end of the text in the search direction.
  if (global) {
    if (backward)
      TextStart(st);
    else
      TextEnd(st);
  }
  return true;
}

void ReplaceCommand(EditState& st, bool ask) {
  if (ask) {
    WritePrompt(kSearchPrompt);
    ReadPromptText(st, editor.search_term);
    if (!editor.search_term.empty()) {
      WritePrompt(kReplacePrompt);
      ReadPromptText(st, editor.replace_text);
      ReadSearchOptions(st);
    }
  }
  // An empty term (typed, or repeated by ^L after an empty one was typed) would match at every
  // column: nothing is replaced.
  if (!editor.search_term.empty()) ReplaceMatches(st);
  editor.show_search_progress = true;
  StoreLine(st);
  RedrawFrom(st, 1, TopLine(st));
  if (st.status_line) ShowStatusLine(st);
}

void RepeatLastSearch(EditState& st) {
  if (editor.last_search_kind == SearchKind::find)
    FindCommand(st, false);
  else
    ReplaceCommand(st, false);
}
