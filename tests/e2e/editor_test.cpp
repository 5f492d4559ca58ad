// kelm4 on a real pseudo-terminal with the text editor: "Editieren" on a book of the imported
// King James text, typing, the prefix commands and held page keys, saving compared byte for byte;
// the control keys in the key sequences of xterm, tmux and the Linux console; SIGTERM while
// editing; finding, replacing with the question answered, a block copied and the file saved.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>

#include "../common/host_files.h"
#include "harness.h"
#include "steps.h"

namespace {

namespace fs = std::filesystem;
using namespace e2e;

constexpr int kTextAttr = 0x0B;     // the editor's text colours
constexpr int kControlAttr = 0x04;  // control characters as red letters
constexpr int kLabelAttr = 0x1F;    // status line labels: the window colour made bright
constexpr int kFooterColour = 0x5F;

std::string Data(const std::string& name) { return Slurp(fs::path(KELM_TOOLS_DATA) / name); }

void StartKelm(Session& k) {
  ASSERT_TRUE(k.Start(KELM4_BINARY)) << k.error;
  ASSERT_TRUE(k.WaitIdle()) << k.Dump();
  ASSERT_NO_FATAL_FAILURE(Type(k, " "));  // past the title screen
}

// The editor on the current book, from the main menu's hot letter.
void OpenEditor(Session& k) {
  ASSERT_NO_FATAL_FAILURE(Type(k, "e"));
  ASSERT_TRUE(TextAt(k, 1, 1, "K E L M  Editor │"));
  ASSERT_TRUE(TextAt(k, 1, 2, "   Zeile 1    Spalte 1   Einfügen"));
}

// Everything the program switched on for the screen is off again.
testing::AssertionResult TerminalGivenBack(const Session& k) {
  std::string diff;
  if (k.alt_screen || k.mouse != MouseMode::kOff || !k.cursor_visible || !k.TtyRestored(&diff))
    return testing::AssertionFailure() << "the terminal is not given back " << diff << "\n" << k.Dump();
  return testing::AssertionSuccess();
}

TEST(Kelm4Editor, EditAKingJamesBookTypeAndSaveByteForByte) {
  if (!KingJamesAvailable(KELM4_IMPORT))
    GTEST_SKIP() << "the King James text (Debian package sword-text-kjv) or kelm4-import is missing";
  Session k;
  ASSERT_TRUE(k.Prepare()) << k.error;
  ASSERT_EQ(ImportKingJames(k, KELM4_IMPORT, true), 0);
  const fs::path book = fs::path(k.workdir) / "BIBEL" / "1MOSE.TXT";
  const std::string original = Slurp(book);
  ASSERT_NO_FATAL_FAILURE(StartKelm(k));
  ASSERT_NO_FATAL_FAILURE(OpenEditor(k));
  EXPECT_TRUE(TextAt(k, 1, 3, "1. Mose "));  // the title line before the first verse
  EXPECT_TRUE(TextAt(k, 1, 4, "$1/1$ In the beginning God created the heaven and the earth."));
  EXPECT_TRUE(CellIs(k, 1, 4, '$', kTextAttr));
  EXPECT_TRUE(CellIs(k, 4, 2, 'Z', kLabelAttr));
  EXPECT_TRUE(TextAt(k, 1, 25, "^Home Textanfang│^End Textende│^QF/^QA Suchen/+ ersetzen│^K.. Blockfunktionen"));
  EXPECT_TRUE(CellIs(k, 1, 25, '^', kFooterColour));
  EXPECT_EQ(k.CursorRow(), 3);

  // Typing, a frame character and a literal control character.
  ASSERT_NO_FATAL_FAILURE(Type(k, "Neu "));
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kF1));
  ASSERT_NO_FATAL_FAILURE(Type(k, "\x10"));
  EXPECT_TRUE(TextAt(k, 1, 2, "^P"));
  ASSERT_NO_FATAL_FAILURE(Type(k, "\x01"));
  EXPECT_TRUE(TextAt(k, 1, 3, "Neu ┌A1. Mose "));
  EXPECT_TRUE(CellIs(k, 6, 3, 'A', kControlAttr));
  EXPECT_TRUE(TextAt(k, 1, 2, "   Zeile 1    Spalte 7  "));

  // Thirty page keys held down at once: every one pages, the repaints between are skipped.
  ASSERT_NO_FATAL_FAILURE(Type(k, std::string(30, '\x03')));
  EXPECT_TRUE(TextAt(k, 1, 2, "   Zeile 571  Spalte 7  ")) << "1 + 30 pages of 19 lines";
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kCtrlHome));
  EXPECT_TRUE(TextAt(k, 1, 3, "Neu ┌A1. Mose "));
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kCtrlEnd));
  EXPECT_EQ(k.Text(1, 2, 9), "   Zeile ");
  EXPECT_NE(k.Text(10, 2, 5), "1    ") << k.Dump();

  // Esc, the save question, J: the book holds exactly what was typed, and the status panel its
  // new size.
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kEsc));
  EXPECT_TRUE(TextAt(k, 1, 2, "Speichern ? (J/N) "));
  ASSERT_NO_FATAL_FAILURE(Type(k, "j"));
  const std::string saved = Slurp(book);
  EXPECT_EQ(saved, "Neu \xDA\x01" + original);
  EXPECT_TRUE(TextAt(k, 40, 12, "Byte Datei: " + std::to_string(saved.size()) + " "));

  // Paged through and saved unchanged, the book comes back byte for byte.
  ASSERT_NO_FATAL_FAILURE(OpenEditor(k));
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kPgDn, 3));
  ASSERT_NO_FATAL_FAILURE(Type(k, "\x0b" "d"));
  EXPECT_TRUE(TextAt(k, 1, 2, "Speichern ? (J/N) "));
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kEnter));
  EXPECT_EQ(Slurp(book), saved);
  for (const auto& e : fs::directory_iterator(book.parent_path()))
    EXPECT_EQ(e.path().filename().string().rfind(".kelm4", 0), std::string::npos) << "left behind: " << e.path();
}

// The keys of the editor as each terminal sends them.
TEST(Kelm4Editor, ControlAndFunctionKeysInXtermTmuxAndTheLinuxConsole) {
  for (const char* term : {"xterm-256color", "tmux-256color", "linux"}) {
    SCOPED_TRACE(term);
    Session k;
    Options opts;
    opts.term = term;
    ASSERT_TRUE(k.Prepare(opts)) << k.error;
    fs::create_directories(fs::path(k.workdir) / "BIBEL");
    const std::string book = Data("1MOSE.TXT");
    WriteHostFile(fs::path(k.workdir) / "BIBEL" / "1MOSE.TXT", book);
    ASSERT_NO_FATAL_FAILURE(StartKelm(k));
    ASSERT_NO_FATAL_FAILURE(OpenEditor(k));
    const std::string line1 = k.Text(1, 3, 40);

    // F1 to F10 type the frame and shade characters.
    for (Key f : {Key::kF1, Key::kF2, Key::kF3, Key::kF4, Key::kF5, Key::kF6, Key::kF7, Key::kF8, Key::kF9, Key::kF10})
      ASSERT_NO_FATAL_FAILURE(Press(k, f));
    EXPECT_TRUE(TextAt(k, 1, 3, "┌┐└┘│─░▒▓█")) << k.Dump();
    // End, Home, Ctrl-Right; ^QD, ^QS; Ins and Del; the arrows.
    ASSERT_NO_FATAL_FAILURE(Press(k, Key::kEnd));
    EXPECT_NE(k.CursorCol(), 11);
    ASSERT_NO_FATAL_FAILURE(Press(k, Key::kHome));
    EXPECT_EQ(k.CursorCol(), 1);
    ASSERT_NO_FATAL_FAILURE(Type(k, "\x11" "d"));
    const int end = k.CursorCol();
    EXPECT_GT(end, 11);
    ASSERT_NO_FATAL_FAILURE(Type(k, "\x11" "S"));
    EXPECT_EQ(k.CursorCol(), 1);
    ASSERT_NO_FATAL_FAILURE(Press(k, Key::kDel, 10));
    EXPECT_EQ(k.Text(1, 3, 40), line1);
    ASSERT_NO_FATAL_FAILURE(Press(k, Key::kIns));
    EXPECT_TRUE(TextAt(k, 26, 2, "Überschreiben"));
    ASSERT_NO_FATAL_FAILURE(Press(k, Key::kIns));
    ASSERT_NO_FATAL_FAILURE(Press(k, Key::kDown));
    ASSERT_NO_FATAL_FAILURE(Press(k, Key::kRight, 2));
    EXPECT_TRUE(TextAt(k, 1, 2, "   Zeile 2    Spalte 3  "));
    ASSERT_NO_FATAL_FAILURE(Press(k, Key::kCtrlRight));
    EXPECT_GT(k.CursorCol(), 3);
    // The Linux console's keymap gives Ctrl-Home no sequence of its own: there ^Q R.
    if (std::string(term) == "linux")
      ASSERT_NO_FATAL_FAILURE(Type(k, "\x11r"));
    else
      ASSERT_NO_FATAL_FAILURE(Press(k, Key::kCtrlHome));
    EXPECT_TRUE(TextAt(k, 1, 2, "   Zeile 1    Spalte 1  "));
    // ^K Q ends the editor; N keeps the file.
    ASSERT_NO_FATAL_FAILURE(Type(k, "\x0b" "q"));
    EXPECT_TRUE(TextAt(k, 1, 2, "Speichern ? (J/N) "));
    ASSERT_NO_FATAL_FAILURE(Type(k, "n"));
    EXPECT_EQ(Slurp(fs::path(k.workdir) / "BIBEL" / "1MOSE.TXT"), book);
    EXPECT_TRUE(TextAt(k, 40, 10, "Buch:       1MOSE.TXT"));
  }
}

TEST(Kelm4Editor, FindReplaceWithTheQuestionAndCopyABlock) {
  Session k;
  ASSERT_TRUE(k.Prepare()) << k.error;
  const fs::path book = fs::path(k.workdir) / "BIBEL" / "1MOSE.TXT";
  const std::string l1 = "$1/1$ Am Anfang schuf Gott Himmel und Erde.";
  const std::string l2 = "$1/2$ Und die Erde war w\x81st und leer.";
  const std::string l3 = "$1/3$ Und Gott sprach: Es werde Licht!";
  WriteHostFile(book, l1 + "\r\n" + l2 + "\r\n" + l3 + "\r\n");
  ASSERT_NO_FATAL_FAILURE(StartKelm(k));
  ASSERT_NO_FATAL_FAILURE(OpenEditor(k));

  // ^QF Gott, whole words: the cursor behind the first match.
  ASSERT_NO_FATAL_FAILURE(Type(k, "\x11" "f"));
  EXPECT_TRUE(TextAt(k, 1, 2, "Suchen: "));
  ASSERT_NO_FATAL_FAILURE(Type(k, "Gott\r"));
  EXPECT_TRUE(TextAt(k, 1, 2, "Options: "));
  ASSERT_NO_FATAL_FAILURE(Type(k, "w\r"));
  EXPECT_TRUE(TextAt(k, 1, 2, "   Zeile 1    Spalte 27 "));

  // ^QA Gott by GOTT through the whole text: J for the first match, N for the second. The
  // question waits without a blocking read, its cursor going between the question and the match.
  ASSERT_NO_FATAL_FAILURE(Type(k, "\x11" "aGott\rGOTT\r"));
  k.SendWhileBusy("g\r");
  ASSERT_TRUE(ShowsSoon(k, 1, 2, "Ersetzen (J/N)? "));
  bool on_match = false, on_question = false;
  for (int i = 0; i < 100 && !(on_match && on_question); ++i) {
    k.Pump(20);
    on_match = on_match || (k.CursorCol() == 23 && k.CursorRow() == 3);
    on_question = on_question || (k.CursorCol() == 17 && k.CursorRow() == 2);
  }
  EXPECT_TRUE(on_match && on_question) << k.Dump();
  k.SendWhileBusy("j");
  ASSERT_TRUE(ShowsSoon(k, 1, 3, "$1/1$ Am Anfang schuf GOTT Himmel"));
  ASSERT_TRUE(ShowsSoon(k, 1, 2, "Ersetzen (J/N)? "));
  k.SendWhileBusy("n");
  ASSERT_TRUE(k.WaitIdle()) << k.Dump();
  EXPECT_TRUE(TextAt(k, 1, 2, "   Zeile 4    Spalte 1  ")) << "a global replace ends at the text end";
  EXPECT_TRUE(TextAt(k, 1, 5, l3));

  // ^KC: line 1 with its line end, copied to the end of the text.
  ASSERT_NO_FATAL_FAILURE(Type(k, "\x11" "r" "\x0b" "c"));
  EXPECT_TRUE(TextAt(k, 1, 2, "  Blockanfang <RETURN>"));
  EXPECT_TRUE(CellIs(k, 3, 2, 'B', kLabelAttr));
  ASSERT_NO_FATAL_FAILURE(Type(k, "\r"));
  EXPECT_TRUE(TextAt(k, 1, 2, "  Blockende <RETURN>"));
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kDown));
  ASSERT_NO_FATAL_FAILURE(Type(k, "\r"));
  EXPECT_TRUE(TextAt(k, 1, 2, "  Neue Position <RETURN>"));
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kCtrlEnd));
  ASSERT_NO_FATAL_FAILURE(Type(k, "\r"));
  EXPECT_TRUE(TextAt(k, 1, 6, "$1/1$ Am Anfang schuf GOTT Himmel und Erde."));

  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kEsc));
  EXPECT_TRUE(TextAt(k, 1, 2, "Speichern ? (J/N) "));
  ASSERT_NO_FATAL_FAILURE(Type(k, "j"));
  const std::string l1_new = "$1/1$ Am Anfang schuf GOTT Himmel und Erde.";
  EXPECT_EQ(Slurp(book), l1_new + "\r\n" + l2 + "\r\n" + l3 + "\r\n" + l1_new + "\r\n");
}

TEST(Kelm4Editor, SigtermWhileEditingLeavesTheFileAndGivesTheTerminalBack) {
  Session k;
  ASSERT_TRUE(k.Prepare()) << k.error;
  const fs::path dir = fs::path(k.workdir) / "BIBEL";
  fs::create_directories(dir);
  const std::string book = Data("1MOSE.TXT");
  WriteHostFile(dir / "1MOSE.TXT", book);
  ASSERT_NO_FATAL_FAILURE(StartKelm(k));
  ASSERT_NO_FATAL_FAILURE(OpenEditor(k));
  ASSERT_NO_FATAL_FAILURE(Type(k, "nicht gespeichert"));
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kDown));
  k.Signal(SIGTERM);
  ASSERT_TRUE(k.WaitExit()) << k.Dump();
  EXPECT_EQ(k.status.signal, SIGTERM) << k.Dump();
  EXPECT_TRUE(TerminalGivenBack(k));
  EXPECT_EQ(Slurp(dir / "1MOSE.TXT"), book);
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().filename(), "1MOSE.TXT") << "left behind: " << e.path();
}

}  // namespace
