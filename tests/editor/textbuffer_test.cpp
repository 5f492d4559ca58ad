/*
 * Checks the text as a linked list of lines: loading and saving it, staying within the memory
 * budget, and editing one line. Loading cuts a file's bytes into lines of at most 255 characters,
 * and saving joins them with CR LF. Edits work on the buffer of an EditState, and StoreLine writes
 * that buffer back to the list without its trailing blanks. Tests therefore compare the buffer
 * right after an edit, and the list once the line is stored. Lists are released with FreeText,
 * which also clears the pointer passed to it.
 */
#include "editor/textbuffer.h"

#include "editor_fixture.h"

namespace {

using TextBufferTest = EditorTest;

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

// A file's bytes, the lines they load as, the bytes saving them writes, and what loading says.
struct RoundTrip {
  const char* what;
  std::string file;
  std::vector<std::string> lines;
  std::string saved;
  // True when bytes of the file were left out, so a Ctrl-Z as the very last byte does not count.
  bool partial;
  // True when a line had to be cut at 255 characters or the file holds NUL bytes. A lone CR does
  // not set it, although saving writes CR LF in its place.
  bool reshaped;
};

TEST_F(TextBufferTest, LoadAndSaveFollowTheLineEndCtrlZAnd255Rules) {
  const std::string a600 = Repeat('a', 255) + Repeat('b', 255) + Repeat('c', 90);
  // Saving puts CR LF between lines and none after the last, so a final line end survives only as
  // an empty last line: "a", "b", "" becomes "a\r\nb\r\n". An empty file has no lines at all,
  // while a single CR gives two empty ones. Strings with NUL bytes need an explicit length, as the
  // constructor would otherwise stop at the first NUL.
  const RoundTrip cases[] = {
      {"CR LF at the end gives an empty last line", "a\r\nb\r\n", {"a", "b", ""}, "a\r\nb\r\n", false, false},
      {"no line end at the end", "a\r\nb", {"a", "b"}, "a\r\nb", false, false},
      {"Ctrl-Z ends the text; what follows is not loaded", "x\x1ay", {"x"}, "x", true, false},
      {"a Ctrl-Z as the last byte just ends the text", "x\r\ny\x1a", {"x", "y"}, "x\r\ny", false, false},
      {"600 characters are lines of 255, 255 and 90", a600,
       {Repeat('a', 255), Repeat('b', 255), Repeat('c', 90)},
       Repeat('a', 255) + "\r\n" + Repeat('b', 255) + "\r\n" + Repeat('c', 90), false, true},
      {"255 characters and CR LF are one line", Repeat('a', 255) + "\r\nb", {Repeat('a', 255), "b"},
       Repeat('a', 255) + "\r\nb", false, false},
      {"a bare LF is a character of the line", "a\nb\r\nc", {"a\nb", "c"}, "a\nb\r\nc", false, false},
      {"an LF only right after a CR belongs to the line end", "a\r\n\nb", {"a", "\nb"}, "a\r\n\nb", false, false},
      {"an empty file is an empty text", "", {}, "", false, false},
      {"CR alone ends an empty line before an empty line", "\r", {"", ""}, "\r\n", false, false},
      {"a lone CR inside ends the line", "a\rb", {"a", "b"}, "a\r\nb", false, false},
      {"NUL bytes stay in the line, but the file is no plain text", std::string("a\0b\r\nc", 6),
       {std::string("a\0b", 3), "c"}, std::string("a\0b\r\nc", 6), false, true},
      {"tabs and control characters stay", "\tx\x01\r\n", {"\tx\x01", ""}, "\tx\x01\r\n", false, false},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.what);
    Put("T.TXT", c.file);
    LoadedText loaded = LoadText("T.TXT");
    EXPECT_EQ(loaded.error, 0);
    EXPECT_EQ(Lines(loaded.head), c.lines);
    EXPECT_EQ(loaded.partial, c.partial);
    EXPECT_EQ(loaded.reshaped, c.reshaped);
    EXPECT_EQ(SaveText("OUT.TXT", loaded.head), 0);
    EXPECT_EQ(Get("OUT.TXT"), c.saved);
    FreeText(loaded.head);
    EXPECT_EQ(loaded.head, nullptr);
  }
  EXPECT_EQ(LoadText("FEHLT.TXT").error, doserr::kFileNotFound);
}

TEST_F(TextBufferTest, LoadingStopsAtTheReserveAndSaysSo) {
  EXPECT_EQ(LargestFreeBlock(), kLargestBlockCap);
  std::string file;
  for (int i = 0; i < 2000; ++i) file += "Zeile " + std::to_string(i) + " mit etwas Text darin\r\n";
  Put("GROSS.TXT", file);
  // The budget is set relative to what is already in use, leaving 30000 for a file of about 65,000
  // bytes, so loading has to stop part way.
  SetMemoryBudget(memory.in_use + 30000);
  LoadedText loaded = LoadText("GROSS.TXT");
  const std::vector<std::string> lines = Lines(loaded.head);
  EXPECT_TRUE(loaded.partial);
  EXPECT_GT(lines.size(), 100u);
  EXPECT_LT(lines.size(), 2000u);
  EXPECT_EQ(lines.front(), "Zeile 0 mit etwas Text darin");
  // The last line loaded must be complete and carry the number that fits the count, so no line was
  // cut or skipped.
  EXPECT_EQ(lines.back(), "Zeile " + std::to_string(lines.size() - 1) + " mit etwas Text darin");
  EXPECT_LT(LargestFreeBlock(), kEditorReserve);
  FreeText(loaded.head);
}

TEST_F(TextBufferTest, HugeAndBinaryFilesLoadWithinTheBudget) {
  {  // 1 GiB of NUL bytes (a sparse file): read until the reserve, then reported as partial
    std::ofstream(root_ / "GROSS.BIN", std::ios::binary).close();
    // Growing the empty file fills it with zeros without writing them, which keeps the test quick.
    fs::resize_file(root_ / "GROSS.BIN", int64_t{1} << 30);
    LoadedText loaded = LoadText("GROSS.BIN");
    EXPECT_TRUE(loaded.partial);
    EXPECT_TRUE(loaded.reshaped);
    EXPECT_LE(memory.in_use, memory.budget);
    EXPECT_LT(LargestFreeBlock(), kEditorReserve);
    EXPECT_EQ(LineText(loaded.head), std::string(255, '\0'));
    FreeText(loaded.head);
  }
  // One line of 10 MB: lines of 255, all of it loaded.
  Put("ZEILE.TXT", Repeat('x', 10'000'000));
  LoadedText loaded = LoadText("ZEILE.TXT");
  EXPECT_FALSE(loaded.partial);
  EXPECT_TRUE(loaded.reshaped);
  std::size_t lines = 0, chars = 0;
  for (const TextLine* l = loaded.head; l != nullptr; l = l->next, ++lines) chars += LineText(l).size();
  // 39215 full lines hold 9,999,825 characters, and one more line takes the remaining 175.
  EXPECT_EQ(lines, 10'000'000u / 255 + 1);
  EXPECT_EQ(chars, 10'000'000u);
  FreeText(loaded.head);
}

// The state of one line being edited, as the command loop holds it.
struct LineState {
  EditState st{};
  // The state gets its own copy of the head pointer, so a test that deletes the first line has to
  // copy st.head back to head_ before using it.
  explicit LineState(TextLine*& head, const std::string& buffer, int col) {
    st.head = head;
    st.current = head;
    st.buffer = buffer;
    st.col = col;
  }
};

struct TypeCase {
  const char* what;
  std::string line;
  int col;
  bool overwrite;
  std::string after;
  int col_after;
  bool bell;
};

TEST_F(TextBufferTest, InsertCharAtTheLimits) {
  const std::string full = Repeat('x', 254) + "y";
  const std::string full_blank = Repeat('x', 254) + " ";
  // A line holds 255 characters. A full one gives way only if it ends in a blank, and refuses in
  // overwrite mode too, although its length would not change. Typing in column 255 moves the
  // cursor to 256, where the next character is refused.
  const TypeCase cases[] = {
      {"a trailing blank of a full line is dropped", full_blank, 1, false, "a" + Repeat('x', 254), 2, false},
      {"a full line refuses in insert mode", full, 1, false, full, 1, true},
      {"a full line refuses in overwrite mode", full, 1, true, full, 1, true},
      {"column 255 is accepted", "abc", 255, false, "abc" + Repeat(' ', 251) + "a", 256, false},
      {"column 256 refuses", "abc", 256, false, "abc", 256, true},
      {"beyond the end the line is padded first", "abc", 10, false, "abc      a", 11, false},
      {"insert moves the rest right", "abc", 2, false, "aabc", 3, false},
      {"overwrite replaces", "abc", 2, true, "aac", 3, false},
      {"overwrite at the end appends", "abc", 4, true, "abca", 5, false},
  };
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(c.what);
    head_ = MakeText({c.line});
    LineState s(head_, c.line, c.col);
    editor.overwrite_mode = c.overwrite;
    // The bell counter runs on through the cases, so only the difference is compared.
    const int bells = headless.bells;
    EXPECT_EQ(InsertChar(s.st, 'a'), !c.bell);
    EXPECT_EQ(s.st.buffer, c.after);
    EXPECT_EQ(s.st.col, c.col_after);
    EXPECT_EQ(headless.bells - bells, c.bell ? 1 : 0);
    FreeText(head_);
  }
}

struct WordCase {
  const char* what;
  std::vector<std::string> lines;
  int col;
  std::vector<std::string> after;
  WordDeletion result;
};

TEST_F(TextBufferTest, DeleteWordDeletesToTheNextWordOrJoins) {
  // Beyond the end of a line, the line is first padded to the cursor: with column 5, "ab" gets two
  // blanks before "cd" is joined. On the last line there is nothing to join, and the text stays.
  const WordCase cases[] = {
      {"a word and the blanks after it", {"abc   def"}, 1, {"def"}, WordDeletion::deleted},
      {"blanks up to the word", {"  def"}, 1, {"def"}, WordDeletion::deleted},
      {"one other character alone", {",def"}, 1, {"def"}, WordDeletion::deleted},
      {"umlauts are word characters, é is not", {"\x84\x94\xE1 \x82x"}, 1, {"\x82x"}, WordDeletion::deleted},
      {"the last word of a line (the blank goes when stored)", {"ab cd"}, 4, {"ab"}, WordDeletion::deleted},
      {"beyond the end the next line joins at the cursor", {"ab", "cd"}, 5, {"ab  cd"}, WordDeletion::joined},
      {"beyond the end of the last line nothing", {"ab"}, 3, {"ab"}, WordDeletion::none},
  };
  for (const WordCase& c : cases) {
    SCOPED_TRACE(c.what);
    head_ = MakeText(c.lines);
    LineState s(head_, c.lines[0], c.col);
    EXPECT_EQ(DeleteWord(s.st), c.result);
    // Deleting "cd" leaves "ab " in the buffer; storing it drops the blank, which gives the
    // expected "ab".
    StoreLine(s.st);
    EXPECT_EQ(Lines(head_), c.after);
    FreeText(head_);
  }
}

TEST_F(TextBufferTest, JoinSplitAndDeleteLineKeepTheListWhole) {
  // A join longer than 255 characters is refused with the bell; exactly 255 is allowed.
  head_ = MakeText({Repeat('a', 200), Repeat('b', 56), "c"});
  LineState s(head_, Repeat('a', 200), 1);
  const int bells = headless.bells;
  // 200 + 56 is 256, one too many. The length that counts is the buffer's: after pop_back the join
  // makes exactly 255, although the list still holds the old 200 characters.
  EXPECT_FALSE(JoinNextLine(s.st));
  EXPECT_EQ(headless.bells, bells + 1);
  EXPECT_EQ(s.st.buffer, Repeat('a', 200));
  s.st.buffer.pop_back();
  EXPECT_TRUE(JoinNextLine(s.st));
  StoreLine(s.st);
  EXPECT_EQ(Lines(head_), (std::vector<std::string>{Repeat('a', 199) + Repeat('b', 56), "c"}));
  // The joined line has left the list, so the line after it must point back to the head.
  EXPECT_EQ(head_->next->prev, head_);

  // Split in the middle and beyond the end; the cursor and the current line stay.
  s.st.buffer = "abcdef";
  s.st.col = 4;
  EXPECT_TRUE(SplitLine(s.st));
  // Column 10 lies beyond "abc", so nothing moves down and an empty line appears between "abc" and
  // "def". The list is right without a StoreLine, so SplitLine stores the current line itself.
  s.st.col = 10;
  EXPECT_TRUE(SplitLine(s.st));
  EXPECT_EQ(s.st.current, head_);
  EXPECT_EQ(s.st.col, 10);
  EXPECT_EQ(Lines(head_), (std::vector<std::string>{"abc", "", "def", "c"}));

  // Deleting the first line drops its unsaved changes and moves the head.
  s.st.buffer = "changed";
  // Taken before the call, because the first line leaves the list and its next pointer can no
  // longer be read.
  TextLine* second = head_->next;
  DeleteLine(s.st);
  EXPECT_EQ(s.st.head, second);
  head_ = s.st.head;
  EXPECT_EQ(head_->prev, nullptr);
  EXPECT_EQ(s.st.current, head_);
  EXPECT_EQ(Lines(head_), (std::vector<std::string>{"", "def", "c"}));
  // The last line is emptied and stays.
  s.st.current = head_->next->next;
  s.st.buffer = "c";
  s.st.col = 2;
  DeleteLine(s.st);
  EXPECT_EQ(Lines(head_), (std::vector<std::string>{"", "def", ""}));
  EXPECT_EQ(s.st.col, 1);
}

TEST_F(TextBufferTest, BufferOperationsOnTheCurrentLine) {
  head_ = MakeText({"abc  "});
  // Padding stops one short of the cursor: column 8 needs seven characters, so that the next one
  // typed lands in column 8.
  LineState s(head_, "abc  ", 8);
  PadToCursor(s.st);
  EXPECT_EQ(s.st.buffer, "abc    ");
  StoreLine(s.st);  // trailing blanks go when the line is stored
  EXPECT_EQ(Lines(head_)[0], "abc");
  s.st.buffer = "abcdef";
  s.st.col = 3;
  DeleteToLineEnd(s.st);
  EXPECT_EQ(s.st.buffer, "ab");
  s.st.col = 9;
  DeleteToLineEnd(s.st);
  EXPECT_EQ(s.st.buffer, "ab");
  // The list still holds the "abc" stored above, so the later buffer edits are lost, and the
  // cursor goes from column 9 to just behind the c.
  RestoreLine(s.st);
  EXPECT_EQ(s.st.buffer, "abc");
  EXPECT_EQ(s.st.col, 4);
  // An unchanged line is not stored again.
  const uint8_t* text = head_->text;
  StoreLine(s.st);
  EXPECT_EQ(head_->text, text);
}

TEST_F(TextBufferTest, SaveReplacesTheFileAndRefusesWhatCannotBeWritten) {
  // The old content is longer than the new, so any remainder of it after saving would show up in
  // the comparison.
  Put("ALT.TXT", "alter Text, viel länger als der neue\r\n");
  head_ = MakeText({"neu", ""});
  EXPECT_EQ(SaveText("ALT.TXT", head_), 0);
  EXPECT_EQ(Get("ALT.TXT"), "neu\r\n");
  EXPECT_EQ(SaveText("FEHLT\\X.TXT", head_), doserr::kPathNotFound);
  // A directory under the target name has to be refused and must still be there afterwards.
  fs::create_directory(root_ / "DIR");
  EXPECT_EQ(SaveText("DIR", head_), doserr::kAccessDenied);
  EXPECT_TRUE(fs::is_directory(root_ / "DIR"));
}

}  // namespace
