/*
 * Plays keys into the running editor and checks what the block commands behind ^K do to the lines,
 * the cursor, the prompts on row 2 and the files on the test drive. Edit takes one step for each
 * wait for a key, so a step's checks see the screen as the keys before it left it, and the last
 * step has to leave the editor. Edit puts a new list into head_ without freeing the old one. A
 * test with several runs therefore frees head_ between them, or the block count in TearDown would
 * not match. Two tests go round the editor loop and call CopyBlockLines and ReadFileName directly.
 */
#include "editor/blocks.h"

#include <sys/stat.h>

#include "editor_fixture.h"

namespace {

using BlockTest = EditorTest;

// A control key sends its letter's place in the alphabet: K is the 11th letter, so ^K is 0x0b.
const std::string kEsc = "\x1b", kCtrlK = "\x0b", kCtrlQ = "\x11", kCtrlU = "\x15";
// The cursor keys in their control form: ^D, ^S, ^X and ^E.
const std::string kRight = "\x04", kLeft = "\x13", kDown = "\x18", kUp = "\x05";

std::string Times(int n, const std::string& key) {
  std::string s;
  for (int i = 0; i < n; ++i) s += key;
  return s;
}

// One run of a block command. The keys must finish or give up the marking, because Check sends the
// Esc that leaves the editor, and Esc is ignored while marking.
struct BlockCase {
  const char* what;
  std::vector<std::string> lines;
  std::string keys;  // from line 1, column 1
  std::vector<std::string> want;
  std::string at;  // the cursor afterwards, "line:col"
};

class BlockCommandTest : public BlockTest {
 public:
  // The first step queues the whole key string. The second runs when the editor has used it up and
  // waits again, so it sees the finished command.
  void Check(const std::vector<BlockCase>& cases) {
    for (const BlockCase& c : cases) {
      SCOPED_TRACE(c.what);
      std::string at;
      Edit(c.lines, {Keys(c.keys), [&] {
                       // Position reads the status line from the screen, so it has to be taken
                       // before the Esc ends the editor.
                       at = Position();
                       QueueText(kEsc);
                     }});
      EXPECT_EQ(Lines(head_), c.want);
      EXPECT_EQ(at, c.at);
      // Edit sets head_ anew for the next case, so this list must go first.
      FreeText(head_);
    }
  }
};

// Start at column 3 and end at column 7 of abcdefgh: the block cdef.
const std::string kCdef = kRight + kRight + "\r" + Times(4, kRight) + "\r";

// The end mark is exclusive: start 3 and end 7 take columns 3 to 6. Copy and move need a third
// Enter for the target. In the first ^KV case the target is column 8, before the h; taking out the
// four characters ahead of it shifts it to 8 - 4 = 4, the expected cursor. Copying to column 11 of
// an 8 character line first adds two blanks. An empty or reversed block changes nothing. The key
// after ^K may be a small letter, a capital or the control code (\x03 is ^C).
TEST_F(BlockCommandTest, OneLineBlocks) {
  const std::vector<std::string> abc = {"abcdefgh"};
  Check({
      {"^KY deletes", abc, kCtrlK + "y" + kCdef, {"abgh"}, "1:3"},
      {"^KV behind the block on its line", abc, kCtrlK + "v" + kCdef + kRight + "\r", {"abgcdefh"}, "1:4"},
      {"^KV before the block", abc, kCtrlK + "V" + kCdef + Times(6, kLeft) + "\r", {"cdefabgh"}, "1:1"},
      {"^KC beyond the end pads the line", abc, kCtrlK + "\x03" + kCdef + Times(4, kRight) + "\r",
       {"abcdefgh  cdef"}, "1:11"},
      {"^KC into the block itself", abc, kCtrlK + "c" + kCdef + kLeft + kLeft + "\r", {"abcdcdefefgh"}, "1:5"},
      {"start and end at one place", abc, kCtrlK + "y" + kRight + "\r\r", abc, "1:2"},
      {"the end before the start", abc, kCtrlK + "y" + Times(4, kRight) + "\r" + kLeft + kLeft + "\r", abc, "1:3"},
      {"^U gives up", abc, kCtrlK + "y" + kRight + "\r" + kRight + kCtrlU, abc, "1:3"},
      {"Esc is ignored while marking", abc, kCtrlK + "y" + kRight + kEsc + kRight + "\r" + Times(4, kRight) + kEsc + "\r",
       {"abgh"}, "1:3"},
      {"^Q moves while marking; its search and line commands are off", {"abc", "def"},
       kCtrlK + "y" + kRight + "\r" + kCtrlQ + "f" + kCtrlQ + "y" + kCtrlQ + "l" + kCtrlQ + "c" + "\r", {"a"}, "1:2"},
  });
}

TEST_F(BlockCommandTest, BlocksOverSeveralLines) {
  Check({
      {"^KY of lines 2 and 3", Numbered(5), kCtrlK + "y" + kDown + "\r" + kDown + kDown + "\r", {"1", "4", "5"}, "2:1"},
      {"^KY joins the two ends", {"abc", "def", "ghi"}, kCtrlK + "y" + kRight + "\r" + kDown + kDown + "\r", {"ahi"},
       "1:2"},
      {"^KV of lines 5 and 6 (the end on line 7) to line 10", Numbered(12),
       kCtrlK + "v" + Times(4, kDown) + "\r" + kDown + kDown + "\r" + Times(3, kDown) + "\r",
       {"1", "2", "3", "4", "7", "8", "9", "5", "6", "10", "11", "12"}, "8:1"},
      {"^KV to an earlier line", Numbered(6), kCtrlK + "v" + Times(3, kDown) + "\r" + kDown + kDown + "\r" +
       Times(4, kUp) + "\r", {"1", "4", "5", "2", "3", "6"}, "2:1"},
      {"^KV into its own lines does nothing", Numbered(8),
       kCtrlK + "v" + kDown + kDown + "\r" + Times(3, kDown) + "\r" + kUp + kUp + "\r", Numbered(8), "4:1"},
      {"^KV onto its start line does nothing", Numbered(8),
       kCtrlK + "v" + kDown + kDown + "\r" + Times(3, kDown) + "\r" + Times(3, kUp) + kRight + "\r", Numbered(8), "3:2"},
      {"^KC into the block, splitting the line", {"abc", "def", "ghi"},
       kCtrlK + "c" + kRight + "\r" + kDown + kDown + "\r" + kUp + "\r", {"abc", "dbc", "def", "gef", "ghi"}, "2:2"},
  });
}

TEST_F(BlockCommandTest, NoLineGrowsBeyond255Characters) {
  // 254 plus the two characters of "ab" makes 256, one more than a line may hold. For ^KY the
  // marks enclose X, the line break and Y, and the two remaining ends would make 400.
  const std::string x254(254, 'x'), a200(200, 'a'), b200(200, 'b');
  Check({
      {"^KC refused", {"ab", x254}, kCtrlK + "c" + "\r" + kRight + kRight + "\r" + kLeft + kLeft + kDown + "\r",
       {"ab", x254}, "2:1"},
      {"^KV refused: the block stays", {"ab", x254},
       kCtrlK + "v" + "\r" + kRight + kRight + "\r" + kLeft + kLeft + kDown + "\r", {"ab", x254}, "2:1"},
      {"^KY refused: the two ends would not fit one line", {a200 + "X", "Y" + b200},
       kCtrlK + "y" + kCtrlQ + "d" + kLeft + "\r" + kDown + kCtrlQ + "s" + kRight + "\r", {a200 + "X", "Y" + b200},
       "2:2"},
  });
  // The bells add up over the three cases: one for each refusal, and none from the cursor keys.
  EXPECT_EQ(headless.bells, 3);
}

TEST_F(BlockTest, ACopyLeavesOutMiddleLinesOnceMemoryIsShort) {
  std::vector<std::string> lines;
  // 151 or 152 characters a line, about 6000 in all, so the 2000 bytes left above the reserve
  // below cannot hold them.
  for (int i = 0; i < 40; ++i) lines.push_back(std::to_string(i) + std::string(150, '.'));
  head_ = MakeText(lines);
  TextLine* last = head_;
  while (last->next != nullptr) last = last->next;
  const BlockMark start{head_, 3, 1, 1}, end{last, 3, 20, 40};
  // Set after the text is made, so that the limit counts from what the text already takes.
  SetMemoryBudget(memory.in_use + kEditorReserve + 2000);
  TextLine* copy = CopyBlockLines(start, end);
  // Back to the default at once, so that the shortage touches the copy alone.
  SetMemoryBudget(kDefaultMemoryBudget);
  const std::vector<std::string> got = Lines(copy);
  // An assertion that stops the test, since front, back and got[1] below need the elements to
  // exist.
  ASSERT_GE(got.size(), 3u);
  EXPECT_LT(got.size(), 40u) << "the middle lines beyond the reserve are left out";
  EXPECT_EQ(got.front(), lines.front().substr(2));
  EXPECT_EQ(got[1], lines[1]);
  EXPECT_EQ(got.back(), "39") << "the end line's piece is still added";
  // The copy is a list of its own that TearDown does not know; left alone it would show up in the
  // block count.
  FreeText(copy);
}

TEST_F(BlockTest, MarkingPromptsAreBrightAndTheStatusLineComesBack) {
  // No Enter here, so the editor stops at the first prompt and the next step can look at it.
  Edit({"abcdefgh"}, {Keys(kCtrlK + "y"),
                      [] {
                        EXPECT_EQ(RowText(2), "  Blockanfang <RETURN>");
                        // Column 3 is the B behind the two blanks. Bit 3 of a text attribute is
                        // the bright foreground.
                        EXPECT_EQ(VideoCell(3, 2).attr, WindowColour() | 8);
                        // Marking switches the search commands off; the last step checks that they
                        // are on again once the block is done.
                        EXPECT_FALSE(editor.search_commands_enabled);
                        QueueText(kRight + "\r");
                      },
                      [] {
                        EXPECT_EQ(RowText(2), "  Blockende <RETURN>");
                        EXPECT_EQ(video.cursor_col, 2) << "the cursor where the start was confirmed";
                        QueueText(kRight + "\r");
                      },
                      [] {
                        EXPECT_EQ(RowText(2).substr(0, 9), "   Zeile ");
                        EXPECT_TRUE(editor.search_commands_enabled);
                        // Start at column 2 and end at column 3: just the b is deleted.
                        EXPECT_EQ(TextRow(1), "acdefgh");
                        QueueText(kEsc);
                      }});
}

TEST_F(BlockTest, TypedFileNames) {
  struct Case {
    std::string keys;
    std::string want;
    int bells;
  };
  // Backspace on an empty name does nothing and rings no bell, Esc throws away what was typed so
  // far, and cursor keys add nothing. A name takes 40 characters, and each further one rings the
  // bell: 45 typed give 5 bells.
  const std::vector<Case> cases = {
      {"abc\r", "abc", 0},
      {"abx\bc\r", "abc", 0},
      {"\b\bab\r", "ab", 0},
      {"xyz" + kEsc + "abc\r", "abc", 0},
      {"a" + kRight + kDown + "b\r", "ab", 0},
      {std::string(45, 'n') + "\r", std::string(40, 'n'), 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    EditState st = View({"Text"});
    // The counter runs on from case to case, so each starts at zero.
    headless.bells = 0;
    WritePrompt("Datei zum Lesen: ");
    QueueText(c.keys);
    EXPECT_EQ(ReadFileName(st), c.want);
    EXPECT_EQ(RowText(2), "Datei zum Lesen: " + c.want) << "what is taken is what shows";
    EXPECT_EQ(headless.bells, c.bells);
    // ReadFileName works on the view's state, so the list is taken back from there before it is
    // freed.
    Keep(st);
    FreeText(head_);
  }
}

TEST_F(BlockTest, WriteBlockReplacesTheFileWhole) {
  // Longer than the four characters written over it, so a remainder of the old text would show.
  Put("ALT.TXT", "alter Inhalt");
  Edit({"abcdefgh"}, {Keys(kCtrlK + "w" + kCdef), Keys("alt.txt\r"), Keys(kEsc)});
  EXPECT_EQ(Get("ALT.TXT"), "cdef") << "no line end after a block on one line";
  FreeText(head_);

  // From 1:2 to 3:2, the block "bc", "def", "g". After the error and its Esc the name is asked for
  // again; the empty name then gives up and the last Esc leaves.
  Edit({"abc", "def", "ghi"}, {Keys(kCtrlK + "w" + kRight + "\r" + kDown + kDown + "\r"),
                               [] {
                                 EXPECT_EQ(RowText(2), "Datei zum Schreiben:");
                                 // The marking prompts are bright; the file name prompt is not.
                                 EXPECT_EQ(VideoCell(1, 2).attr, WindowColour()) << "the plain text attribute";
                                 QueueText("TEXTE\\B.TXT\r");
                               },
                               [] {
                                 EXPECT_EQ(RowText(2), "Fehler: Pfad nicht gefunden! Block nicht geschrieben. <ESC>");
                                 QueueText(kEsc);
                               },
                               Keys("\r"), Keys(kEsc)});
  // A failed write must not create the directory named in the path.
  EXPECT_FALSE(fs::exists(root_ / "TEXTE"));
  fs::create_directory(root_ / "TEXTE");
  FreeText(head_);

  // Written once the directory is there; an empty name gives up.
  Edit({"abc", "def", "ghi"}, {Keys(kCtrlK + "w" + kRight + "\r" + kDown + kDown + "\r"), Keys("TEXTE\\B.TXT\r"),
                               [] {
                                 EXPECT_EQ(TextRow(1), "abc") << "the text row under the prompt is back";
                                 // A second ^KW: the start is set at once, the end one column on,
                                 // and the next step answers the name prompt with an empty name.
                                 QueueText(kCtrlK + "w\r" + kRight + "\r");
                               },
                               Keys("\r"), Keys(kEsc)});
  EXPECT_EQ(Get("TEXTE/B.TXT"), "bc\r\ndef\r\ng");
  EXPECT_EQ(Lines(head_), (std::vector<std::string>{"abc", "def", "ghi"}));
}

TEST_F(BlockTest, AFailedBlockWriteSaysSoAndLeavesNoFile) {
  const std::string not_writable = "Fehler: Kein Schreibzugriff! Block nicht geschrieben. <ESC>";
  // \x84 is the code page 437 a umlaut. The escape ends there because g is no hex digit.
  const std::string disk_full = "Fehler: Datentr\x84ger voll! Block nicht geschrieben. <ESC>";
  const std::string again = "Datei zum Schreiben:";
  const fs::path ro = root_ / "RO";
  // The ordinary user below must be able to pass through the test directory to reach RO.
  fs::permissions(root_, fs::perms::all);
  fs::create_directory(ro);
  // Giving a directory to another user takes root, so the test stops here without it.
  ASSERT_EQ(chown(ro.c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod(ro.c_str(), 0555), 0);
  Put("VOLL.TXT", "bleibt");
  // As a block this is 200 + 2 + 200 + 2 + 1 = 405 bytes, well over the 100 given to
  // DiskFullAfter.
  const std::vector<std::string> text = {std::string(200, 'a'), std::string(200, 'b'), "c"};
  const std::string mark_all = kCtrlK + "w" + "\r" + kDown + kDown + kRight + "\r";
  {
    // Lives to the end of this block, so the checks behind it run with the former user again.
    AsOrdinaryUser user;
    Edit(text, {Keys(mark_all), Keys("RO\\B.TXT\r"),
                [&] {
                  EXPECT_EQ(RowText(2), not_writable);
                  QueueText("\r");  // only Esc acknowledges
                },
                [&] {
                  EXPECT_EQ(RowText(2), not_writable);
                  QueueText(kEsc);
                },
                [&] {
                  EXPECT_EQ(RowText(2), again);
                  QueueText("\r");  // an empty name gives up
                },
                Keys(kEsc)});
  }
  EXPECT_TRUE(fs::is_empty(ro));
  FreeText(head_);
  {
    DiskFullAfter full(100);
    Edit(text, {Keys(mark_all), Keys("VOLL.TXT\r"),
                [&] {
                  EXPECT_EQ(RowText(2), disk_full);
                  QueueText(kEsc);
                },
                Keys("\r"), Keys(kEsc)});
  }
  // The old file must outlast a write that breaks off halfway.
  EXPECT_EQ(Get("VOLL.TXT"), "bleibt");
  // BIBEL from SetUp, RO and VOLL.TXT; a half-written file would be a fourth entry.
  EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 3) << "nothing left beside it";
  EXPECT_EQ(Lines(head_), text);
}

TEST_F(BlockTest, ReadFileIntoTheText) {
  Put("ZWEI.TXT", "x\r\ny\r\n");
  Put("EINS.TXT", "XY");
  Put("LEER.TXT", "");
  const std::vector<std::string> abcd = {"abcd", "z"};
  struct Case {
    const char* what;
    std::string name;
    std::vector<std::string> want;
  };
  // The cursor is at column 3, between ab and cd. The CR LF behind y ends a line, so cd starts a
  // new one; XY has no line end, so cd stays on the same line.
  for (const Case& c : {Case{"a file ending in CR LF splits the line", "zwei.txt", {"abx", "y", "cd", "z"}},
                        Case{"one line goes into the line", "EINS.TXT", {"abXYcd", "z"}},
                        Case{"an empty file inserts nothing", "LEER.TXT", abcd}}) {
    SCOPED_TRACE(c.what);
    std::string at;
    Edit(abcd, {Keys(kRight + kRight + kCtrlK + "r" + c.name + "\r"), [&] {
                  at = Position();
                  QueueText(kEsc);
                }});
    EXPECT_EQ(Lines(head_), c.want);
    EXPECT_EQ(at, "1:3") << "the cursor on the first inserted character";
    FreeText(head_);
  }
  // Reading must leave the source file as it was.
  EXPECT_EQ(Get("ZWEI.TXT"), "x\r\ny\r\n");
}

TEST_F(BlockTest, ReadFileIntoTextAsksAgainAndRefusesWhatIsNoText) {
  fs::create_directory(root_ / "ORDNER");
  // The length is given because the text has zero bytes in it; without it the string would end
  // after GIF.
  Put("BILD.BIN", std::string("GIF\0\0\x01", 6) + "x\r\n");
  // An ordinary open of a FIFO for reading waits for a writer, and there is none here, so a reader
  // that did not guard against that would hang the test.
  ASSERT_EQ(mkfifo((root_ / "ROHR").c_str(), 0644), 0);
  const std::string prompt = "Datei zum Lesen:";
  // The step runs after this call has returned, so it holds copies of both strings.
  auto expect = [](const std::string& row, const std::string& keys) {
    return [=] {
      EXPECT_EQ(RowText(2), row) << ScreenDump();
      QueueText(keys);
    };
  };
  // A file that does not exist brings the prompt back at once. A directory, a FIFO and a file with
  // zero bytes first show an error that Esc acknowledges. The empty name ends the command.
  Edit({"abcd"}, {Keys(kCtrlK + "r" + "FEHLT.TXT\r"), expect(prompt, "ORDNER\r"),
                  expect("Fehler: Datei kann nicht gelesen werden! <ESC>", kEsc), expect(prompt, "ROHR\r"),
                  expect("Fehler: Datei kann nicht gelesen werden! <ESC>", kEsc), expect(prompt, "BILD.BIN\r"),
                  expect("Fehler: Keine Textdatei! Nicht eingelesen. <ESC>", kEsc), expect(prompt, "\r"),
                  [] {
                    EXPECT_EQ(RowText(2).substr(0, 9), "   Zeile ");
                    QueueText(kEsc);
                  }});
  EXPECT_EQ(Lines(head_), std::vector<std::string>{"abcd"});
}

}  // namespace
