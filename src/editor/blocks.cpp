#include "editor/blocks.h"

#include <algorithm>

#include "editor/editor.h"
#include "editor/editscreen.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/dosfile.h"
#include "platform/memory.h"
#include "shell/dialog.h"
#include "shell/screen.h"
#include "ui/keyboard.h"

namespace {

constexpr std::string_view kStartName = "Blockanfang";
constexpr std::string_view kEndName = "Blockende";
constexpr std::string_view kTargetName = "Neue Position";
constexpr std::string_view kWritePrompt = "Datei zum Schreiben: ";
constexpr std::string_view kReadPrompt = "Datei zum Lesen: ";
constexpr std::string_view kCannotRead = "Fehler: Datei kann nicht gelesen werden! <ESC> ";
constexpr std::string_view kNoTextFile = "Fehler: Keine Textdatei! Nicht eingelesen. <ESC> ";
constexpr std::string_view kNotWritten = " Block nicht geschrieben. <ESC> ";
// A name is taken only as typed: more characters than a file name may have are refused.
constexpr std::size_t kFileNameLength = 40;
static_assert(kWritePrompt.size() + kFileNameLength < 80, "a file name never runs past row 1");

// Pieces of a line's text by 1-based columns, clipped to the text.
std::string_view Head(std::string_view t, int n) { return t.substr(0, static_cast<std::size_t>(std::max(n, 0))); }
std::string_view From(std::string_view t, int col) {
  const std::size_t at = static_cast<std::size_t>(col - 1);
  return at < t.size() ? t.substr(at) : std::string_view();
}
std::string_view Slice(std::string_view t, int from, int to) { return Head(From(t, from), to - from); }

// The block a command may work on: marked to its end and not empty.
bool Usable(const BlockMarks& m) { return !m.aborted && BlockIsValid(m.start, m.end); }

// Whether an insertion of `first` (and for several lines `last` as its last line) at column col
// of a line keeps every line within 255 characters; the line is first padded to col - 1.
bool FitsAt(std::string_view text, int col, std::size_t first, std::size_t last, bool several) {
  const std::size_t head = static_cast<std::size_t>(col - 1);
  const std::size_t len = std::max(text.size(), head);
  if (!several) return len + first <= kMaxLineLength;
  return head + first <= kMaxLineLength && last + (len - head) <= kMaxLineLength;
}

TextLine* LastOf(TextLine* list) {
  while (list->next != nullptr) list = list->next;
  return list;
}

// Releases one line record that is linked nowhere.
void ReleaseLine(TextLine* line) {
  DisposeText(line->text);
  MemFree(line, sizeof(TextLine));
}

// Replaces a line's text by an exact copy; false when memory does not hold it.
bool SetLineText(TextLine* line, std::string_view text) {
  uint8_t* t = NewText(text);
  if (t == nullptr) return false;
  DisposeText(line->text);
  line->text = t;
  return true;
}

// Removes the lines after `first` up to and including `last` from the list and releases them.
void UnlinkRange(TextLine* first, TextLine* last) {
  TextLine* l = first->next;
  for (;;) {
    TextLine* next = l->next;
    const bool done = l == last;
    UnlinkLine(l);
    if (done) return;
    l = next;
  }
}

// The start line's text before the block joined to the end line's text behind it.
std::string JoinAroundBlock(const BlockMark& start, const BlockMark& end) {
  std::string j(Head(LineText(start.line), start.col - 1));
  j.append(From(LineText(end.line), end.col));
  return j;
}

uint16_t WriteBlockFile(std::string_view name, const BlockMark& start, const BlockMark& end) {
  TextFile f;
  if (const uint16_t err = TextOpen(f, name, FileMode::create); err != 0) return err;
  if (start.line == end.line) {
    TextWrite(f, Slice(LineText(start.line), start.col, end.col));
  } else {
    TextWrite(f, From(LineText(start.line), start.col));
    TextWrite(f, "\r\n");
    for (const TextLine* l = start.line->next; l != end.line; l = l->next) TextWriteLine(f, LineText(l));
    TextWrite(f, Head(LineText(end.line), end.col - 1));
  }
  return TextClose(f);  // a write that failed is reported here, and no file takes its place
}

}  // namespace

BlockMark MarkPosition(EditState& st, std::string_view name, bool& aborted) {
  ConsoleGotoXY(1, 1);
  SetIntensity(true);
  ConsoleWrite("  ");
  ConsoleWrite(name);
  ConsoleWrite(" <RETURN>");
  ConsoleClearEol();
  SetIntensity(false);
  uint8_t k;
  for (;;) {
    FollowCursor(st);
    k = GetKeyCode();
    st.key = k;
    if (k == key::kEnter || k == editkey::kCtrlU) break;
    if (k == key::kCtrlQ)
      QuickCommand(st);  // its search and line commands are off meanwhile
    else if (k != key::kTab)
      MoveByKey(st, k);  // every other key, Esc included, is ignored
  }
  st.key = k;
  aborted = k == editkey::kCtrlU;
  return {st.current, st.col, st.row, st.line_no};
}

BlockMarks MarkBlock(EditState& st, int count) {
  BlockMarks m{};
  StoreLine(st);
  editor.search_commands_enabled = false;
  m.start = MarkPosition(st, kStartName, m.aborted);
  if (!m.aborted) m.end = MarkPosition(st, kEndName, m.aborted);
  if (!m.aborted && count == 3) m.target = MarkPosition(st, kTargetName, m.aborted);
  editor.search_commands_enabled = true;
  return m;
}

bool BlockIsValid(const BlockMark& start, const BlockMark& end) {
  return start.line_no < end.line_no || (start.line_no == end.line_no && start.col < end.col);
}

TextLine* CopyBlockLines(const BlockMark& start, const BlockMark& end) {
  TextLine* head = nullptr;
  TextLine* last = nullptr;
  auto add = [&](std::string_view text) {
    if (!InsertLineAfter(last, text)) return false;
    if (head == nullptr) head = last;
    return true;
  };
  if (start.line == end.line) {
    add(Slice(LineText(start.line), start.col, end.col));
    return head;
  }
  if (!add(From(LineText(start.line), start.col))) return nullptr;
  for (const TextLine* l = start.line->next; l != end.line; l = l->next)
    if (LargestFreeBlock() <= kEditorReserve || !add(LineText(l))) break;  // the rest is left out
  if (!add(Head(LineText(end.line), end.col - 1))) FreeText(head);
  return head;
}

bool InsertFits(std::string_view text, int col, const TextLine* list) {
  const TextLine* last = list;
  while (last->next != nullptr) last = last->next;
  return FitsAt(text, col, LineText(list).size(), LineText(last).size(), list->next != nullptr);
}

bool InsertLines(EditState& st, TextLine* list) {
  if (list == nullptr || !InsertFits(st.buffer, st.col, list)) {
    Bell();
    FreeText(list);
    return false;
  }
  PadToCursor(st);
  const std::size_t at = static_cast<std::size_t>(st.col - 1);
  if (list->next == nullptr) {
    st.buffer.insert(at, LineText(list));
    FreeText(list);
    DrawRow(st, st.buffer, st.col, st.row);
    return true;
  }
  TextLine* last = LastOf(list);
  std::string joined(LineText(last));
  joined.append(st.buffer, at);  // the rest of the current line follows the inserted text
  if (!SetLineText(last, joined)) {
    Bell();
    FreeText(list);
    return false;
  }
  TextLine* second = list->next;
  TextLine* after = st.current->next;
  st.current->next = second;
  second->prev = st.current;
  last->next = after;
  if (after != nullptr) after->prev = last;
  st.buffer.resize(at);
  st.buffer.append(LineText(list));
  ReleaseLine(list);
  if (editor.redraw_after_insert) {
    StoreLine(st);
    RedrawFrom(st, st.row, st.current);
  }
  return true;
}

void CopyBlock(EditState& st) {
  const BlockMarks m = MarkBlock(st, 3);
  if (Usable(m)) InsertLines(st, CopyBlockLines(m.start, m.end));  // copied whole before inserting
  RestoreTopRow(st);
}

void DeleteBlock(EditState& st) {
  const BlockMarks m = MarkBlock(st, 2);
  if (Usable(m)) {
    if (m.start.line == m.end.line) {  // the cursor is on that line
      const std::size_t at = static_cast<std::size_t>(m.start.col - 1);
      if (at < st.buffer.size()) st.buffer.erase(at, static_cast<std::size_t>(m.end.col - m.start.col));
      st.col = m.start.col;
      DrawRow(st, st.buffer, st.col, st.row);
    } else {
      const std::string joined = JoinAroundBlock(m.start, m.end);
      if (joined.size() > kMaxLineLength || !SetLineText(m.start.line, joined)) {
        Bell();
      } else {
        UnlinkRange(m.start.line, m.end.line);  // the current line (the end line) goes with them
        st.line_no = m.start.line_no;
        st.col = m.start.col;
        st.row = m.start.row;
        InitView(st);
      }
    }
  }
  RestoreTopRow(st);
}

void MoveBlock(EditState& st) {
  const BlockMarks m = MarkBlock(st, 3);
  if (!Usable(m)) {
    RestoreTopRow(st);
    return;
  }
  TextLine* const s = m.start.line;
  TextLine* const e = m.end.line;
  const bool several = s != e;
  const int32_t target = st.line_no;
  if (several && target >= m.start.line_no && target <= m.end.line_no) {  // into its own lines
    RestoreTopRow(st);
    return;
  }
  // What the cut leaves and takes, checked before anything changes: the block is never lost.
  const std::string joined = JoinAroundBlock(m.start, m.end);
  const std::string first(several ? From(LineText(s), m.start.col) : Slice(LineText(s), m.start.col, m.end.col));
  const std::string end_part(Head(LineText(e), m.end.col - 1));
  int col = st.col;
  if (!several && st.current == s && col > m.end.col) col -= m.end.col - m.start.col;
  const std::string_view target_text = st.current == s ? std::string_view(joined) : LineText(st.current);
  if (joined.size() > kMaxLineLength || !FitsAt(target_text, col, first.size(), end_part.size(), several) ||
      LargestFreeBlock() < kEditorReserve) {
    Bell();
    RestoreTopRow(st);
    return;
  }
  TextLine* list = nullptr;
  if (!InsertLineAfter(list, first) || !SetLineText(s, joined) || (several && !SetLineText(e, end_part))) {
    Bell();  // memory held none of it (the reserve was there): nothing is cut
    FreeText(list);
    RestoreTopRow(st);
    return;
  }
  if (several) {  // the lines after the start line up to the end line go to the list
    TextLine* moved = s->next;
    TextLine* after = e->next;
    s->next = after;
    if (after != nullptr) after->prev = s;
    list->next = moved;
    moved->prev = list;
    e->next = nullptr;
  }
  st.col = col;
  LoadLine(st);
  editor.redraw_after_insert = false;
  InsertLines(st, list);
  editor.redraw_after_insert = true;
  StoreLine(st);
  if (target > m.end.line_no) {
    const int32_t moved = m.end.line_no - m.start.line_no;
    st.line_no -= moved;
    st.row = moved < st.row ? st.row - static_cast<int>(moved) : 1;
  }
  InitView(st);
}

void WriteBlock(EditState& st) {
  const BlockMarks m = MarkBlock(st, 2);
  if (Usable(m)) {
    for (;;) {
      WritePrompt(kWritePrompt);
      const std::string name = ReadFileName(st);
      if (name.empty()) break;
      if (!editor.file.empty() && DosSameFile(name, editor.file)) {
        // Written there, the block would be all that is left of the file if the text is not saved.
        ErrorTone();
        AwaitEscape(ErrorMessageText(err::kSameFile) + std::string(kNotWritten));
        continue;
      }
      const uint16_t err = WriteBlockFile(name, m.start, m.end);
      if (err == 0) break;
      ErrorTone();
      AwaitEscape("Fehler: " + std::string(WriteFailure(err)) + std::string(kNotWritten));
    }
  }
  RestoreTopRow(st);
}

void ReadFileIntoText(EditState& st) {
  StoreLine(st);
  for (;;) {
    WritePrompt(kReadPrompt);
    const std::string name = ReadFileName(st);
    if (name.empty()) break;
    TextFile probe;
    const uint16_t err = TextOpen(probe, name, FileMode::read);
    if (err == doserr::kAccessDenied) {  // a directory, a device, or a file we may not read
      ErrorTone();
      AwaitEscape(kCannotRead);
      continue;
    }
    if (err != 0) continue;  // no such file: the name is asked for again
    TextClose(probe);
    LoadedText loaded = LoadText(name);
    if (loaded.error != 0) continue;
    if (loaded.binary) {
      FreeText(loaded.head);
      ErrorTone();
      AwaitEscape(kNoTextFile);
      continue;
    }
    if (loaded.head != nullptr) InsertLines(st, loaded.head);
    break;
  }
  RestoreTopRow(st);
}

std::string ReadFileName(EditState& st) {
  std::string name;
  for (;;) {
    const uint8_t k = GetKeyCode();
    if (k == key::kEnter) break;
    if (k == key::kBackspace) {
      if (!name.empty()) {
        name.pop_back();
        ConsoleWrite("\b \b");
      }
    } else if (k == key::kEsc) {  // the typed name is cleared
      for (; !name.empty(); name.pop_back()) ConsoleWrite("\b \b");
    } else if (k >= 32 && !(k == key::kFunction && keyboard.function_key_letter != fkey::kNone)) {
      if (name.size() < kFileNameLength) {
        name.push_back(static_cast<char>(k));
        ConsoleWriteChar(k);
      } else {
        Bell();
      }
    }
  }
  ConsoleWriteLn();
  if (ConsoleWhereY() != 2) {  // the input ran on into the text area
    StoreLine(st);
    RedrawFrom(st, 1, TopLine(st));
  }
  return name;
}
