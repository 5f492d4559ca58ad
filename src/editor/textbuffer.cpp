/*
 * Edits a text held as a doubly linked list of lines, one line at a time. LoadText builds the list
 * through InsertLineAfter and SaveText writes it out again. LoadLine copies the current line into
 * st.buffer, primitives such as InsertChar and DeleteToLineEnd change that copy, and StoreLine
 * puts it back into the list, so edits are lost when st.current moves on before StoreLine has run.
 * InsertLineAfter and StoreLine allocate before they release or relink anything, so running out of
 * memory leaves the list whole.
 */
#include "editor/textbuffer.h"

#include <algorithm>
#include <cstring>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/dosfile.h"
#include "platform/memory.h"

Editor editor;

void InitEditor() {
  editor.overwrite_mode = false;
  editor.repeat_key = 0;
  editor.search_commands_enabled = true;
  editor.search_term.clear();
  editor.replace_text.clear();
  editor.options_text.clear();
  editor.search_options = 0;
  editor.last_search_kind = SearchKind::find;
  editor.show_search_progress = true;
  editor.redraw_after_insert = true;
  editor.file.clear();
}

// current starts as nullptr here; it must point at a line before StoreLine, JoinNextLine or
// DeleteLine runs, since they reach through it unchecked.
EditState NewEditState(TextLine* head, int col, int row, int32_t line_no, int width, int height, bool status_line) {
  EditState st{};
  st.head = head;
  st.col = col;
  st.row = row;
  st.line_no = line_no;
  st.width = width;
  st.height = height;
  st.status_line = status_line;
  st.buffer.reserve(kMaxLineLength + 1);
  return st;
}

void Bell() { ConsoleWriteChar(7); }

int64_t LargestFreeBlock() { return std::min(MaxAvail(), kLargestBlockCap); }

namespace {

// The size the directory reports for a file, -1 when it finds none. The shared DOS error is
// left as it was.
int64_t FileSize(std::string_view path) {
  const uint16_t saved = dos.dos_error;
  SearchRec rec;
  DosFindFirst(path, dosattr::kAnyFile, rec);
  const int64_t size = dos.dos_error == 0 ? rec.size : -1;
  dos.dos_error = saved;
  return size;
}

// Reads the characters of one line up to, not including, the next CR, at most 255 of them
// (Ctrl-Z and the end of the file end the buffered bytes).
void ReadLineChars(TextFile& f, std::string& line) {
  line.clear();
  for (;;) {
    const std::string_view b = TextBuffered(f);
    if (b.empty()) return;
    // The CR is looked for only within the room left. A line of exactly 255 characters therefore
    // returns with its CR unread, and LoadText then takes that CR as an ordinary line end, not as
    // a cut.
    const std::size_t n = std::min(b.size(), kMaxLineLength - line.size());
    const void* cr = std::memchr(b.data(), '\r', n);
    const std::size_t k = cr != nullptr ? static_cast<std::size_t>(static_cast<const char*>(cr) - b.data()) : n;
    line.append(b.data(), k);
    TextTake(f, k);
    if (cr != nullptr || line.size() == kMaxLineLength) return;
  }
}

}  // namespace

LoadedText LoadText(std::string_view path) {
  LoadedText r{nullptr, false, false, false, 0};
  TextFile f;
  r.error = TextOpen(f, path, FileMode::read);
  if (r.error != 0) return r;
  TextLine* last = nullptr;
  bool first = true;
  bool memory_short = false;
  std::string line;
  line.reserve(kMaxLineLength);
  for (;;) {
    std::string_view b = TextBuffered(f);
    if (b.empty()) break;  // the end, or a Ctrl-Z
    if (LargestFreeBlock() < kEditorReserve) {
      memory_short = true;
      break;
    }
    if (!first) {
      if (b[0] == '\r') {
        TextTake(f, 1);
        // Fetched again because the CR may have been the last buffered byte, with its LF still to
        // be read.
        b = TextBuffered(f);
        if (!b.empty() && b[0] == '\n') TextTake(f, 1);
      } else {
        r.reshaped = true;  // the line before was cut at 255 characters
      }
    }
    first = false;
    ReadLineChars(f, line);
    if (std::memchr(line.data(), 0, line.size()) != nullptr) r.reshaped = r.binary = true;
    // last moves on to the new line each time, so the lines are appended in file order. A file
    // ending in CR LF gets an empty last line, from which SaveText writes the same ending again.
    if (!InsertLineAfter(last, line)) {
      memory_short = true;
      break;
    }
    if (r.head == nullptr) r.head = last;
  }
  // The file offset where reading stopped, taken while f is still open. With 100 bytes and a
  // Ctrl-Z at offset 99, 99 + 1 < 100 is false and the text is complete; with the Ctrl-Z at offset
  // 50, 51 < 100 makes it partial.
  const int64_t consumed = f.base + static_cast<int64_t>(f.pos);
  TextClose(f);
  if (memory_short) {
    r.partial = true;
  } else {
    // Reading stopped at a Ctrl-Z (or a read error): a Ctrl-Z that is the last byte ends a DOS
    // text, anything after it is text that was not loaded.
    const int64_t size = FileSize(path);
    r.partial = size >= 0 && consumed + 1 < size;
  }
  return r;
}

uint16_t SaveText(std::string_view path, const TextLine* head) {
  TextFile f;
  const uint16_t err = TextOpen(f, path, FileMode::create);
  if (err != 0) return err;
  for (const TextLine* l = head; l != nullptr; l = l->next) {
    TextWrite(f, LineText(l));
    if (l->next != nullptr) TextWrite(f, "\r\n");
  }
  return TextClose(f);  // a write that failed is reported here
}

// Checks just this one text; a longer wording in another case of WriteFailure needs
// kWriteFailureWidth raised by hand.
static_assert(std::string_view("Kein Schreibzugriff!").size() == kWriteFailureWidth);

std::string_view WriteFailure(uint16_t err) {
  switch (err) {
    case doserr::kDiskFull: return "Datenträger voll!"_cp;
    case doserr::kWriteFault: return "Schreibfehler!";
    case doserr::kPathNotFound:
    case doserr::kInvalidDrive: return "Pfad nicht gefunden!";
    default: return "Kein Schreibzugriff!";  // access denied: a read-only file or directory
  }
}

void FreeText(TextLine*& head) {
  while (head != nullptr) {
    // Read before MemFree, because the link lies in the block being released.
    TextLine* next = head->next;
    DisposeText(head->text);
    MemFree(head, sizeof(TextLine));
    head = next;
  }
}

bool InsertLineAfter(TextLine*& line, std::string_view text) {
  auto* n = static_cast<TextLine*>(MemAlloc(sizeof(TextLine)));
  if (n == nullptr) return false;
  n->text = NewText(text);
  // The second allocation failed: the first is given back, and no neighbour has been touched yet.
  if (n->text == nullptr) {
    MemFree(n, sizeof(TextLine));
    return false;
  }
  n->prev = line;
  n->next = nullptr;
  if (line != nullptr) {
    n->next = line->next;
    line->next = n;
    if (n->next != nullptr) n->next->prev = n;
  }
  line = n;
  return true;
}

// The caller must move st.head first if it names this line, as DeleteLine does. Views from
// LineText into the line end here too.
void UnlinkLine(TextLine*& line) {
  if (line == nullptr) return;
  DisposeText(line->text);
  if (line->next != nullptr) line->next->prev = line->prev;
  if (line->prev != nullptr) line->prev->next = line->next;
  MemFree(line, sizeof(TextLine));
  line = nullptr;
}

void LoadLine(EditState& st) { st.buffer.assign(LineText(st.current)); }

void StoreLine(EditState& st) {
  TrimTrailingBlanks(st);
  // Skips the allocation for an unchanged line. Blanks added by PadToCursor are already trimmed,
  // so they alone do not count as a change.
  if (st.buffer == LineText(st.current)) return;
  uint8_t* text = NewText(st.buffer);
  if (text == nullptr) {
    Bell();  // memory is gone: the line keeps its stored text
    return;
  }
  DisposeText(st.current->text);
  st.current->text = text;
}

void TrimTrailingBlanks(EditState& st) {
  while (!st.buffer.empty() && st.buffer.back() == ' ') st.buffer.pop_back();
}

void PadToCursor(EditState& st) {
  if (static_cast<int>(st.buffer.size()) < st.col - 1) st.buffer.resize(static_cast<std::size_t>(st.col - 1), ' ');
}

bool InsertChar(EditState& st, uint8_t ch) {
  // A full line gives up one trailing blank to make room: 255 characters ending in a blank shrink
  // to 254, and the insertion brings them back to 255.
  if (st.buffer.size() == kMaxLineLength && st.buffer.back() == ' ') st.buffer.pop_back();
  if (st.buffer.size() == kMaxLineLength || st.col > static_cast<int>(kMaxLineLength)) {
    Bell();
    return false;
  }
  PadToCursor(st);
  const std::size_t at = static_cast<std::size_t>(st.col - 1);
  // Overwriting at the end of the line has no character to replace, so it inserts as well.
  // PadToCursor has made sure that at is not beyond the end.
  if (!editor.overwrite_mode || at == st.buffer.size())
    st.buffer.insert(at, 1, static_cast<char>(ch));
  else
    st.buffer[at] = static_cast<char>(ch);
  st.col += 1;
  return true;
}

void DeleteChar(EditState& st) {
  if (st.col <= static_cast<int>(st.buffer.size())) st.buffer.erase(static_cast<std::size_t>(st.col - 1), 1);
}

bool JoinNextLine(EditState& st) {
  TextLine* next = st.current->next;
  if (next == nullptr) return false;
  const std::string_view text = LineText(next);
  if (st.buffer.size() + text.size() > kMaxLineLength) {
    Bell();
    return false;
  }
  // Must come before UnlinkLine, which releases the block that text points into. Until the next
  // StoreLine the joined characters exist only in the buffer.
  st.buffer.append(text);
  UnlinkLine(next);
  return true;
}

bool SplitLine(EditState& st) {
  const std::size_t at = static_cast<std::size_t>(st.col - 1);
  const std::string_view tail = at < st.buffer.size() ? std::string_view(st.buffer).substr(at) : std::string_view();
  TextLine* line = st.current;  // a copy: the current line stays
  // The tail is copied into the new line before the buffer is cut, so a failure loses nothing.
  // With "abcdef" and col 4 the new line gets "def" and the buffer keeps "abc"; a cursor beyond
  // the end gives an empty new line.
  if (!InsertLineAfter(line, tail)) {
    Bell();
    return false;
  }
  if (at < st.buffer.size()) st.buffer.resize(at);
  StoreLine(st);
  return true;
}

void DeleteLine(EditState& st) {
  // The last line is emptied instead of removed, so the list never becomes empty and st.current
  // stays valid.
  if (st.current->next == nullptr) {
    st.buffer.clear();
    StoreLine(st);
  } else {
    TextLine* gone = st.current;
    TextLine* next = gone->next;
    if (st.head == gone) st.head = next;
    UnlinkLine(gone);  // its unsaved changes go with it
    st.current = next;
  }
  LoadLine(st);
  st.col = 1;
}

WordDeletion DeleteWord(EditState& st) {
  const int len = static_cast<int>(st.buffer.size());
  if (st.col > len) {
    // Pads first so that the joined text starts at the cursor: "ab" with col 5 and a next line
    // "cd" gives "ab  cd".
    PadToCursor(st);
    return JoinNextLine(st) ? WordDeletion::joined : WordDeletion::none;
  }
  auto at = [&](int c) { return static_cast<uint8_t>(st.buffer[static_cast<std::size_t>(c - 1)]); };
  // e ends up one past the last column to delete. In "foo  bar" with col 1 it passes the word to 4
  // and the blanks to 6, so five characters go and "bar" remains. Any character that is no word
  // character goes alone, along with the blanks after it.
  int e = st.col;
  if (IsEditorWordChar(at(e))) {
    while (e <= len && IsEditorWordChar(at(e))) ++e;
  } else {
    e = st.col + 1;
  }
  while (e <= len && at(e) == ' ') ++e;
  st.buffer.erase(static_cast<std::size_t>(st.col - 1), static_cast<std::size_t>(e - st.col));
  return WordDeletion::deleted;
}

void DeleteToLineEnd(EditState& st) {
  if (st.col <= static_cast<int>(st.buffer.size())) st.buffer.resize(static_cast<std::size_t>(st.col - 1));
}

// Drops the edits made since the last StoreLine and pulls a cursor beyond the text back to just
// behind it: with "abc" stored, col 9 becomes 4.
void RestoreLine(EditState& st) {
  LoadLine(st);
  TrimTrailingBlanks(st);
  if (st.col > static_cast<int>(st.buffer.size())) st.col = static_cast<int>(st.buffer.size()) + 1;
}
