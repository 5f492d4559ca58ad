/*
 * Runs the editor with scripted keys on two levels. The EditLoopTest cases give lines straight to
 * EditText and check the lines, cursor and screen it leaves. The EditFileTest cases go through
 * EditFile, which loads a file from the test's drive C:, edits it and asks whether to save, so
 * they check the bytes on disk. In both, each wait for a key takes the next step, so an extra or
 * absent prompt shifts the steps behind it. A lowered memory budget is put back to the default
 * inside the test that lowered it.
 */
#include "editor/editor.h"

#include <sys/stat.h>

#include "editor_fixture.h"
#include "shell/dialog.h"
#include "ui/keyboard.h"

namespace {

using EditLoopTest = EditorTest;

// The scan code of F1; F2 to F10 follow it without a gap. A function key goes into the queue with
// this code in the high byte and zero as its character.
constexpr uint8_t kF1 = 0x3B;
const std::string kEsc = "\x1b";
const std::string kCtrlK = "\x0b", kCtrlQ = "\x11", kCtrlP = "\x10", kCtrlY = "\x19";
// ^V, code 0x16, is the control form of Ins.
const std::string kDown = "\x18", kRight = "\x04", kIns = "\x16";

TEST_F(EditLoopTest, PrefixEndingsLeaveTheEditor) {
  // Each command letter works as a small letter, mostly also as a capital or control code. Enter
  // is the same code as ^M and so stands beside m.
  for (const char* second : {"d", "D", "\x04", "q", "Q", "\x11", "s", "\x13", "x", "\x18", "m", "\r", "\x1b"}) {
    SCOPED_TRACE("^K then code " + std::to_string(static_cast<unsigned char>(second[0])));
    const std::string keys = kCtrlK + second;
    Edit({"abc"}, {Keys(keys)});
    EXPECT_EQ(Lines(head_), std::vector<std::string>{"abc"});
    FreeText(head_);
  }
  // Esc leaves the editor behind ^Q as well as behind ^K.
  Edit({"abc"}, {Keys(kCtrlQ + kEsc)});
  FreeText(head_);
  // Other second keys stay in the editor: the block commands given up with ^U (^KR with an
  // empty name), and keys without a command.
  const std::string kCtrlU = "\x15";
  // Behind ^K the code \x16 is ^V, the block move, not the insert switch. Had one of these keys
  // left the editor, the rest would stay unread and Edit would report it.
  Edit({"abc"}, {Keys(kCtrlK + "c" + kCtrlU + kCtrlK + "\x16" + kCtrlU + kCtrlK + "y" + kCtrlU + kCtrlK + "w" + kCtrlU +
                      kCtrlK + "r" + "\r" + kCtrlK + "z" + kCtrlQ + "z"),
                 Keys(kEsc)});
  EXPECT_EQ(Lines(head_), std::vector<std::string>{"abc"});
}

TEST_F(EditLoopTest, PrefixesShowOnTheStatusLineWhileTheSecondKeyIsAwaited) {
  Edit({"abc"}, {
      Keys(kCtrlQ),
      [] {
        // The prefix takes the first two of the three blank columns, so the line number beside it
        // does not move.
        EXPECT_EQ(ScreenRow(2, 1, 9), "^Q Zeile ");
        QueueText("d");
      },
      [] {
        EXPECT_EQ(ScreenRow(2, 1, 9), "   Zeile ");
        // "abc" fills columns 1 to 3, so the end of the line is column 4.
        EXPECT_EQ(video.cursor_col, 4) << "^QD: behind the end of the line";
        QueueText(kCtrlK);
      },
      [] {
        EXPECT_EQ(ScreenRow(2, 1, 2), "^K");
        QueueText(kEsc);
      },
  });
}

TEST_F(EditLoopTest, LiteralControlCharacters) {
  // ^P turns the next key into a control character: a and A both give code 1. J, M and Z would
  // give LF, CR and the DOS end-of-file character 26, and are refused. The last ^P stays open so
  // that the next step can answer it with a function key.
  Edit({""}, {
      Keys(kCtrlP + "J" + kCtrlP + "m" + kCtrlP + "Z" + kCtrlP + "a" + kCtrlP + "A" + kCtrlP),
      [] {
        EXPECT_EQ(ScreenRow(2, 1, 2), "^P");
        PushKey(static_cast<RawKey>(kF1 << 8));
      },
      Keys(kCtrlP + kEsc),
      [] {
        EXPECT_EQ(ScreenRow(2, 1, 2), "  ");
        // A control character shows as its code plus 64 in its own colour: 1 as A, 0x1f as _ and
        // 0x1b as [. The 0x1f is what ^P followed by F1 put in.
        EXPECT_EQ(TextRow(1), "AA_[");
        EXPECT_EQ(VideoCell(1, 3).attr, kEditControlAttr);
        QueueText(kEsc);
      },
  });
  EXPECT_EQ(Lines(head_), std::vector<std::string>{"\x01\x01\x1f\x1b"}) << "J, M and Z type nothing";
}

TEST_F(EditLoopTest, FunctionKeysTypeFrameAndShadeCharacters) {
  std::vector<Step> steps;
  // A step for each key, F1 to F10, each typing one character into the line.
  for (uint8_t f = kF1; f < kF1 + 10; ++f) steps.push_back(FunctionKey(f));
  steps.push_back(FunctionKey(0x85));  // F11: no command
  steps.push_back(Keys("\xff"));       // character 255 typed itself
  steps.push_back(Keys(kEsc));
  Edit({""}, steps);
  EXPECT_EQ(Lines(head_), std::vector<std::string>{"\xda\xbf\xc0\xd9\xb3\xc4\xb0\xb1\xb2\xdb\xff"});
  // Text row 1 is screen row 3, so the characters of F1 and F10 stand in columns 1 and 10.
  EXPECT_EQ(VideoCell(1, 3).ch, 0xDA);
  EXPECT_EQ(VideoCell(10, 3).ch, 0xDB);
}

TEST_F(EditLoopTest, EnterSplitsInInsertModeAndOnlyMovesInOverwriteMode) {
  // Three steps right put the cursor at column 4, so the split falls between c and d.
  Edit({"abcdef", "x"}, {Keys(kRight + kRight + kRight + "\r"), Keys(kEsc)});
  EXPECT_EQ(Lines(head_), (std::vector<std::string>{"abc", "def", "x"}));
  EXPECT_EQ(line_no_, 2);
  EXPECT_EQ(col_, 1);
  EXPECT_EQ(TextRow(2), "def");
  FreeText(head_);

  Edit({"abc", "x"}, {Keys(kIns + kRight + "\r"), Keys(kRight + kRight + "\r"), Keys(kEsc)});
  EXPECT_EQ(Lines(head_), (std::vector<std::string>{"abc", "x"})) << "no line is added on the last line";
  EXPECT_EQ(line_no_, 2);
  EXPECT_EQ(col_, 1);
  EXPECT_TRUE(editor.overwrite_mode) << "the mode outlives the editor run";
  FreeText(head_);

  // ^N breaks the line and the cursor stays; held down it adds empty lines.
  editor.overwrite_mode = false;
  Edit({"abcdef"}, {Keys(kRight + kRight + kRight + "\x0e"), Keys("\x0e\x0e\x0e"), Keys(kEsc)});
  // Four ^N at the same place make four line breaks: the first splits abc from def, and the other
  // three each add an empty line.
  EXPECT_EQ(Lines(head_), (std::vector<std::string>{"abc", "", "", "", "def"}));
  EXPECT_EQ(line_no_, 1);
  EXPECT_EQ(col_, 4);
}

TEST_F(EditLoopTest, DeletingJoinsLinesUnlessTooLong) {
  const std::string a200(200, 'a'), b100(100, 'b');
  Edit({a200, b100}, {Keys(kDown + "\b"), Keys(kEsc)});
  EXPECT_EQ(Lines(head_), (std::vector<std::string>{a200, b100})) << "a join over 255 is refused";
  EXPECT_EQ(line_no_, 1);
  EXPECT_EQ(col_, 201) << "the cursor at the end of the line before";
  EXPECT_EQ(headless.bells, 1);
  FreeText(head_);

  Edit({"ab", "cd", "ef"}, {
      Keys(kDown + "\b"),
      [] {
        EXPECT_EQ(TextRow(1), "abcd");
        EXPECT_EQ(TextRow(2), "ef");
        // The rows must move up with the text; an old line left at the bottom would show here.
        EXPECT_EQ(TextRow(3), "");
        // After the join the cursor is at column 3, so four steps right reach column 7. The four
        // characters are padded to six before ef is joined on.
        QueueText(std::string(4, kRight[0]) + "\x07");  // Del beyond the end: padded, then joined
      },
      Keys(kCtrlQ + "d" + "\x14"),  // ^T at the end of the last line: nothing to join
      Keys(kEsc),
  });
  EXPECT_EQ(Lines(head_), (std::vector<std::string>{"abcd  ef"}));
}

TEST_F(EditLoopTest, CtrlYKeepsTheLastLineWhenHeldDown) {
  // Pressed three times while each repaint still runs: lines 3 and 4 go, the last stays.
  Edit(Numbered(5), {Keys(kDown + kDown), Keys(kCtrlY + kCtrlY + kCtrlY), Keys(kEsc)});
  EXPECT_EQ(Lines(head_), (std::vector<std::string>{"1", "2", "5"}));
  EXPECT_EQ(TextRow(3), "5");
  EXPECT_EQ(TextRow(4), "");
  FreeText(head_);
  // Pressed one at a time the third empties the last line and keeps it.
  Edit(Numbered(5), {Keys(kDown + kDown), Keys(kCtrlY), Keys(kCtrlY), Keys(kCtrlY), Keys(kEsc)});
  EXPECT_EQ(Lines(head_), (std::vector<std::string>{"1", "2", ""}));
}

TEST_F(EditLoopTest, TrailingBlanksGoOnlyFromLinesTheCursorEntered) {
  Edit({"a  ", "b  ", "c  "}, {Keys(kDown + "x  " + kDown), Keys(kCtrlQ + "L"), Keys(kEsc)});
  EXPECT_EQ(Lines(head_), (std::vector<std::string>{"a", "x  b", "c"}));
  FreeText(head_);
  Edit({"a  ", "b  ", "c  "}, {Keys("xyz" + kCtrlQ + "l"), Keys("bcd" + kCtrlQ + "S" + kRight + kRight + kCtrlQ + "y"),
                               Keys(kEsc)});
  EXPECT_EQ(Lines(head_), (std::vector<std::string>{"ab", "b  ", "c  "})) << "^QL restores, ^QY cuts";
}

TEST_F(EditLoopTest, MemoryShortIsShownBeforeEveryKey) {
  Edit({"abc"}, {
      [] {
        EXPECT_EQ(ScreenRow(2, 1, 13), "   Zeile 1   ");
        // Counted from what is in use now, so the text already loaded stays and just the free room
        // gets short.
        SetMemoryBudget(memory.in_use + 5000);
        QueueText("x");
      },
      [] {
        // The warning is 13 characters long and covers exactly the columns checked in the step
        // before.
        EXPECT_EQ(ScreenRow(2, 1, 13), "SpeicherVoll!");
        EXPECT_EQ(headless.bells, 1);
        QueueText("y");
      },
      [] {
        EXPECT_EQ(headless.bells, 2) << "the bell every time";
        // The budget is lifted before leaving, so nothing after this test step runs short.
        SetMemoryBudget(kDefaultMemoryBudget);
        QueueText(kEsc);
      },
  });
  EXPECT_EQ(Lines(head_), std::vector<std::string>{"xyabc"}) << "commands are not refused";
}

// EditFile on a file of the Bible directory or a path, each wait for a key taking the next step.
class EditFileTest : public EditorTest {
 public:
  // Like Edit, but the text belongs to EditFile and head_ stays empty. The block count in TearDown
  // thus also checks that EditFile gave back its lines, and the window count that it closed its
  // windows.
  void Run(const std::string& name, int mode, std::vector<Step> steps) {
    RunAllSteps([&] { EditFile(name, mode); }, std::move(steps));
    EXPECT_TRUE(input.keys.empty()) << "keys left unread";
    EXPECT_EQ(dialogs.window_count, 0);
  }
  // A step that checks one screen row and then answers it. It copies its arguments because it runs
  // long after this call.
  static Step Expect(int row, const std::string& text, const std::string& keys) {
    return [=] {
      EXPECT_EQ(RowText(row), text) << ScreenDump();
      QueueText(keys);
    };
  }
};

// Holds what a careless save would change: a character above 127, a tab, blanks at a line's end
// and an empty last line.
const std::string kBook =
    "$1/1$ Am Anfang schuf Gott Himmel und Erde.\r\n"
    "$1/2$ Und die Erde war w\x81st und leer,\tund es war finster.  \r\n"
    "\r\n";

TEST_F(EditFileTest, TheEditorScreenAndAnUnchangedBookSavedByteForByte) {
  Put("BIBEL/1MOSE.TXT", kBook);
  config.book_file = "1MOSE.TXT";
  Run("1MOSE.TXT", editmode::kBook, {
      [] {
        EXPECT_EQ(RowText(1), "K E L M  Editor \xb3");
        EXPECT_EQ(VideoCell(1, 1).attr, FooterColour());
        EXPECT_EQ(VideoCell(80, 1).attr, FooterColour());
        EXPECT_EQ(RowText(2), "   Zeile 1    Spalte 1   Einf\x81gen");
        EXPECT_EQ(VideoCell(4, 2).attr, WindowColour() | 8);
        EXPECT_EQ(TextRow(1), "$1/1$ Am Anfang schuf Gott Himmel und Erde.");
        // The tab is code 9 and shows as the letter I, since 9 + 64 = 73. It takes one column; the
        // blanks at the end are cut off by RowText.
        EXPECT_EQ(TextRow(2), "$1/2$ Und die Erde war w\x81st und leer,Iund es war finster.");
        EXPECT_EQ(VideoCell(1, 3).attr, kEditTextAttr);
        EXPECT_EQ(RowText(24), "");
        EXPECT_EQ(RowText(25), "^Home Textanfang\xb3^End Textende\xb3^QF/^QA Suchen/+ ersetzen\xb3^K.. Blockfunktionen");
        EXPECT_EQ(VideoCell(1, 25).attr, FooterColour());
        EXPECT_EQ(video.cursor_row, 3);
        QueueText(kEsc);
      },
      Expect(2, "Speichern ? (J/N)", "\r"),  // Enter means yes
  });
  EXPECT_EQ(Get("BIBEL/1MOSE.TXT"), kBook) << "lines left as they were keep their blanks";
  // The edited file is also the configured book, so the size kept for the shell has to match it
  // after saving.
  EXPECT_EQ(shell.book_file_size, static_cast<int32_t>(kBook.size()));
}

TEST_F(EditFileTest, TypingAndSavingChangesTheFileAndTheStatusPanel) {
  Put("BIBEL/1MOSE.TXT", kBook);
  config.book_file = "1MOSE.TXT";
  // A wrong size on purpose: the check below passes only if saving sets it anew.
  shell.book_file_size = 1;
  Run("1MOSE.TXT", editmode::kBook, {Keys("Neu: " + kEsc), Expect(2, "Speichern ? (J/N)", "j")});
  const std::string changed = "Neu: " + kBook;
  EXPECT_EQ(Get("BIBEL/1MOSE.TXT"), changed);
  EXPECT_EQ(shell.book_file_size, static_cast<int32_t>(changed.size()));
  // N and Esc leave the file as it is; a path is edited as it stands.
  for (const std::string no : {"n", "N", "\x1b"}) {
    // The a is neither yes nor no and must leave the question open. "weg" is typed first, so a
    // save by mistake would change the file.
    Run("C:\\BIBEL\\1MOSE.TXT", editmode::kPath, {Keys("weg" + kCtrlK + "x"), Expect(2, "Speichern ? (J/N)", "a" + no)});
    EXPECT_EQ(Get("BIBEL/1MOSE.TXT"), changed);
  }
}

TEST_F(EditFileTest, ABlockIsNeverWrittenOverTheFileBeingEdited) {
  Put("BIBEL/1MOSE.TXT", kBook);
  config.book_file = "1MOSE.TXT";
  fs::create_directory(root_ / "TEXTE");
  // A second name for the same file that no comparison of paths could tell; the files themselves
  // have to be compared.
  fs::create_hard_link(root_ / "BIBEL" / "1MOSE.TXT", root_ / "TEXTE" / "LINK.TXT");
  const std::string same = "Fehler: Ziel und Quelle sind dieselbe Datei! Block nicht geschrieben. <ESC>";
  const std::string prompt = "Datei zum Schreiben:";
  // Start at 1:1 and end at 2:1, so the line break is part of the block and VERS.TXT ends in CR
  // LF.
  std::vector<Step> steps = {Keys(kCtrlK + "w\r" + kDown + "\r")};  // line 1 as the block
  // The same file by small letters and a relative path, by a path with .. in it, by an extension
  // that DOS cuts to three characters, and by the hard link.
  for (const char* name : {"bibel\\1mose.txt", "C:\\TEXTE\\..\\BIBEL\\1MOSE.TXT", "BIBEL\\1MOSE.TXTX",
                           "texte\\link.txt"}) {
    steps.push_back(Expect(2, prompt, std::string(name) + "\r"));
    steps.push_back(Expect(2, same, kEsc));  // refused, and the name is asked for again
  }
  steps.push_back(Expect(2, prompt, "TEXTE\\VERS.TXT\r"));
  steps.push_back(Keys(kEsc));
  steps.push_back(Expect(2, "Speichern ? (J/N)", "n"));
  Run("1MOSE.TXT", editmode::kBook, std::move(steps));
  EXPECT_EQ(Get("BIBEL/1MOSE.TXT"), kBook) << "left without saving, the file is whole";
  EXPECT_EQ(Get("TEXTE/VERS.TXT"), "$1/1$ Am Anfang schuf Gott Himmel und Erde.\r\n");
}

TEST_F(EditFileTest, AMissingFileShowsTheErrorAndNoEditor) {
  Run("FEHLT.TXT", editmode::kBook, {[] {
        // The error comes in a dialog at the bottom and waits for a key; the editor's status line
        // must not have been drawn.
        EXPECT_EQ(ScreenRow(21, 4, 32), "Fehler: Datei nicht gefunden!");
        EXPECT_EQ(ScreenRow(2).find("Zeile"), std::string::npos);
        QueueText(" ");
      }});
  EXPECT_FALSE(fs::exists(root_ / "BIBEL" / "FEHLT.TXT")) << "the editor creates no file";
  EXPECT_EQ(memory.blocks, blocks_);
}

TEST_F(EditFileTest, ATextNotLoadedWholeIsSavedOnlyAfterASecondYes) {
  std::string big;
  for (int i = 0; i < 3000; ++i) big += "Zeile " + std::to_string(i) + "\r\n";
  Put("GROSS.TXT", big);
  // The length keeps the zero byte and what follows it: a, 0, b, CR, LF.
  Put("NUL.TXT", std::string("a\0b\r\n", 5));
  Put("LANG.TXT", std::string(600, 'x'));
  const std::string partial = "Text wurde nur teilweise geladen. Trotzdem speichern (J/N)?";
  const std::string reshaped = "Datei ist keine reine Textdatei. Trotzdem speichern (J/N)?";
  // Worked out once, so that both runs on GROSS.TXT have the same limit. It runs out before the
  // 3000 lines, 34,890 bytes on disk, are loaded.
  const int64_t budget = memory.in_use + 60000;
  SetMemoryBudget(budget);
  Run("GROSS.TXT", editmode::kPath, {
      [] {
        EXPECT_EQ(ScreenRow(2, 1, 13), "SpeicherVoll!");
        QueueText(kEsc);
      },
      Expect(2, "Speichern ? (J/N)", "j"), Expect(2, partial, "n")});
  EXPECT_EQ(Get("GROSS.TXT"), big);
  // With memory enough again, the second question for the next two files can come just from their
  // contents.
  SetMemoryBudget(kDefaultMemoryBudget);
  for (const char* name : {"NUL.TXT", "LANG.TXT"}) {
    const std::string before = Get(name);
    // Esc at the second question counts as no, even after the first was answered with j.
    Run(name, editmode::kPath, {Keys(kEsc), Expect(2, "Speichern ? (J/N)", "j"), Expect(2, reshaped, kEsc)});
    EXPECT_EQ(Get(name), before);
  }
  // Two yeses write what there is.
  Run("LANG.TXT", editmode::kPath, {Keys(kEsc), Expect(2, "Speichern ? (J/N)", "j"), Expect(2, reshaped, "j")});
  // 600 characters without a line end were loaded as lines of 255, 255 and 90, so saving puts in
  // two line ends the file never had.
  EXPECT_EQ(Get("LANG.TXT"), std::string(255, 'x') + "\r\n" + std::string(255, 'x') + "\r\n" + std::string(90, 'x'));
  SetMemoryBudget(budget);
  Run("GROSS.TXT", editmode::kPath, {Keys(kEsc), Expect(2, "Speichern ? (J/N)", "j"), Expect(2, partial, "j")});
  const std::string cut = Get("GROSS.TXT");
  EXPECT_LT(cut.size(), big.size());
  // What was saved is an unchanged beginning of the old file, with nothing altered before the cut.
  EXPECT_EQ(big.substr(0, cut.size()), cut);
}

TEST_F(EditFileTest, AFailedSaveLeavesTheFileAndMayBeTriedAgain) {
  const std::string disk_full = "Fehler: Datentr\x84ger voll! Datei nicht gespeichert. Nochmal (J/N)?";
  const std::string not_writable = "Fehler: Kein Schreibzugriff! Datei nicht gespeichert. Nochmal (J/N)?";
  std::string text;
  // 5890 bytes together, so a limit of 1000 is reached in the middle of the save.
  for (int i = 0; i < 200; ++i) text += "Vers " + std::to_string(i) + " mit etwas mehr Text\r\n";
  fs::create_directory(root_ / "TEXTE");
  Put("TEXTE/BRIEF.TXT", text);
  // The ordinary user owns the file itself, so in the second part it is the directory's mode alone
  // that stops the save.
  ASSERT_EQ(chown((root_ / "TEXTE" / "BRIEF.TXT").c_str(), 65534, 65534), 0);

  {  // the disk is full: the file keeps its bytes, a second try fails again, then the user gives up
    DiskFullAfter full(1000);
    Run("TEXTE\\BRIEF.TXT", editmode::kPath,
        {Keys("neu" + kEsc), Expect(2, "Speichern ? (J/N)", "j"), Expect(2, disk_full, "j"), Expect(2, disk_full, "n")});
  }
  EXPECT_EQ(Get("TEXTE/BRIEF.TXT"), text);

  {  // the directory takes no new file: the second try succeeds once it does
    fs::permissions(root_, fs::perms::all);
    const fs::path dir = root_ / "TEXTE";
    ASSERT_EQ(chown(dir.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    // Comes after the chown calls, which need root, and ends with the block.
    AsOrdinaryUser user;
    Run("TEXTE\\BRIEF.TXT", editmode::kPath,
        {Keys("neu" + kEsc), Expect(2, "Speichern ? (J/N)", "j"),
         [&] {
           EXPECT_EQ(RowText(2), not_writable);
           EXPECT_EQ(Get("TEXTE/BRIEF.TXT"), text);
           // Allowed because the ordinary user owns the directory; the 7 gives him back the right
           // to create files there.
           EXPECT_EQ(chmod(dir.c_str(), 0755), 0);
           QueueText("j");
         }});
  }
  EXPECT_EQ(Get("TEXTE/BRIEF.TXT"), "neu" + text);

  // A read-only file, and a file that became a directory.
  Put("TEXTE/FEST.TXT", "fest");
  // Root is not held back by this mode, so the refusal must come from a look at the read-only mark
  // and not from a failed write.
  chmod((root_ / "TEXTE" / "FEST.TXT").c_str(), 0444);
  Run("TEXTE\\FEST.TXT", editmode::kPath,
      {Keys("x" + kEsc), Expect(2, "Speichern ? (J/N)", "j"), Expect(2, not_writable, "n")});
  EXPECT_EQ(Get("TEXTE/FEST.TXT"), "fest");
  Put("TEXTE/WEG.TXT", "weg");
  Run("TEXTE\\WEG.TXT", editmode::kPath,
      {[&] {
         // The file is swapped for a directory while its text is open, so the save meets something
         // it cannot replace.
         fs::remove(root_ / "TEXTE" / "WEG.TXT");
         fs::create_directory(root_ / "TEXTE" / "WEG.TXT");
         QueueText(kEsc);
       },
       Expect(2, "Speichern ? (J/N)", "j"), Expect(2, not_writable, "n")});
  EXPECT_TRUE(fs::is_directory(root_ / "TEXTE" / "WEG.TXT"));
  // BRIEF.TXT, FEST.TXT and the directory WEG.TXT; a leftover from any failed save would add to
  // the count.
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "TEXTE"), fs::directory_iterator()), 3)
      << "no file is left beside them";
}

}  // namespace
