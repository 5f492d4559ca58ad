/*
 * Plays the concordance dialog through with scripted keys on a headless screen, from the scope
 * menu to the output of the search list. The fixture builds a small drive C: in a temporary
 * directory; Run takes a list of steps, and a step checks what the dialog has drawn, then queues
 * the keys that carry it to its next wait. Program state is global, so a test reads config, lister
 * or book_choice after a run, and a second Run starts from what the first one left, SUCH.DAT
 * included. TearDown checks that windows and memory blocks were given back.
 */
#include "tools/concordancedialog.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "../common/host_files.h"
#include "../common/program_state.h"
#include "../common/screen_script.h"
#include "../common/test_drives.h"
#include "bible/bookchoice.h"
#include "bible/lister.h"
#include "platform/cp437.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "platform/memory.h"
#include "platform/video.h"
#include "shell/config.h"
#include "shell/dialog.h"
#include "shell/screen.h"
#include "tools/concordance.h"
#include "tools/toolfields.h"
#include "ui/keyboard.h"
#include "ui/lineinput.h"
#include "ui/window.h"

namespace {

namespace fs = std::filesystem;
constexpr RawKey kEnter = '\r', kEsc = 27, kF5 = 0x3F00;

const fs::path kGospels = fs::path(KELM_TOOLS_DATA) / "gospels";

// The dialog on the main screen, the four Gospels of the fixture in C:\BIBEL, SUCH.DAT in C:\.
class ConcordanceDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetHeadless();
    fs::create_directories(dir_ / "BIBEL");
    for (const char* name : {"MATTH.TXT", "MARKUS.TXT", "LUKAS.TXT", "JOHANN.TXT"})
      fs::copy_file(kGospels / name, dir_ / "BIBEL" / name);
    tmp_.Enter();
    MapTestDrives(dir_);
    ResetProgramState();
    config.bible_directory = "C:\\BIBEL";
    config.book_file = "LUKAS.TXT";
    shell.main_screen_flag = true;
    InitLineTable();
    book_choice.pick_count = 0;
    InitToolFields();
    DrawMainScreen();
    // Taken once the line table and the main screen are set up, so that what the fixture itself
    // holds counts as the normal level and only what a dialog leaves behind shows as a difference.
    blocks_ = memory.blocks;
    setenv("KELM_LPT1", (dir_ / "lpt1.out").c_str(), 1);
  }
  void TearDown() override {
    headless.on_wait = nullptr;
    unsetenv("KELM_LPT1");
    // Compared before ReleaseLineTable, because the level was noted with the table in place;
    // releasing it first could shift the count.
    EXPECT_EQ(memory.blocks, blocks_) << "memory left held";
    EXPECT_EQ(dialogs.window_count, 0);
    ReleaseLineTable();
    CloseAllWindows();
  }

  // Runs the dialog; at each wait for a key the next step looks at the screen and queues keys.
  void Run(std::vector<Step> steps) { RunAllSteps(ConcordanceDialog, std::move(steps)); }

  std::string SearchList() const { return Slurp(dir_ / "SUCH.DAT"); }

  TempDir tmp_{"konkordanz"};
  // Initialised from tmp_, so it must stay declared after it: members are built in the order of
  // their declaration.
  const fs::path dir_ = tmp_.path;
  int64_t blocks_ = 0;
};

// The steps up to the question for the output: the Gospels, "Jesus" alone, case ignored.
// Scope "Evangelien", one word, no second word, case ignored; then the given steps.
std::vector<Step> SearchTheGospels(const std::string& word, std::vector<Step> then) {
  // The word is captured by value: the steps run after this function has returned, when a string
  // made from a literal for the call is gone.
  std::vector<Step> steps = {
      [] { PushKey('E'); },  // "Evangelien"
      [word] { QueueText(word + "\r"); },
      [] { PushKey(kEnter); },  // no second word
      [] { PushKey('j'); },
  };
  steps.insert(steps.end(), then.begin(), then.end());
  return steps;
}

std::vector<Step> SearchJesusInTheGospels(std::vector<Step> then) { return SearchTheGospels("Jesus", then); }

TEST_F(ConcordanceDialogTest, TextsFieldsResultFrameAndKeepingTheListUnderANewName) {
  config.second_search_word = "alt";
  Run({
      [] { PushKey('E'); },
      [] {
        EXPECT_EQ(RowText(25), "Suchwort(e) eingeben (ESC Abbruch), dann Genauigkeit der Suche.");
        // VideoCell takes the column first; RowText and ScreenRow take the row, then the first and
        // last column. RowText drops blanks at the end, ScreenRow keeps them: columns 7 to 19 give
        // 13 characters, "Suchwort:" and four blanks.
        EXPECT_EQ(VideoCell(5, 6).ch, 0xDA);   // the window (5,6)-(72,22)
        EXPECT_EQ(VideoCell(72, 22).ch, 0xD9);
        EXPECT_EQ(VideoCell(73, 23).attr, 0);  // its shadow
        EXPECT_EQ(RowText(7, 7, 71), "NACH BEGRIFF SUCHEN");
        EXPECT_EQ(VideoCell(7, 7).attr, BrightWindowColour());
        EXPECT_EQ(ScreenRow(9, 7, 19), "Suchwort:    ");
        EXPECT_EQ(VideoCell(7, 9).attr, WindowColour());
        QueueText("Jesus\r");
      },
      [] {
        EXPECT_EQ(ScreenRow(9, 20, 24), "Jesus");
        EXPECT_EQ(VideoCell(20, 9).attr, 14);
        EXPECT_EQ(RowText(10, 7, 71), "[U]nd [O]der [<┘]=Weiter:"_cp);
        PushKey(kEnter);
      },
      [] {
        EXPECT_EQ(RowText(11, 7, 71), "Suche GROSS/klein egal (J/N)?");
        PushKey(kEnter);  // Enter is J
      },
      [] {
        // The question is 29 characters long from column 7 and so ends at column 35; the answer
        // stands after one blank, at 37.
        EXPECT_EQ(ScreenRow(11, 37, 37), "J");
        EXPECT_EQ(ScreenRow(13, 7, 57), "┌─────────────────────────┬───────────────────────┐"_cp);
        // The frame shows the place the search reached last, not a hit: the two verses counted are
        // MATTH.TXT 2, 1 and LUKAS.TXT 10, 21, and JOHANN.TXT adds none.
        EXPECT_EQ(ScreenRow(14, 7, 57), "│ Datei:     JOHANN.TXT   │ Kapitel:     3        │"_cp);
        EXPECT_EQ(ScreenRow(15, 7, 57), "├─────────────────────────┴───────────────────────┤"_cp);
        EXPECT_EQ(ScreenRow(16, 7, 57), "│ Gefunden:     2                                 │"_cp);
        EXPECT_EQ(ScreenRow(17, 7, 57), "└─────────────────────────────────────────────────┘"_cp);
        EXPECT_EQ(VideoCell(20, 14).attr, BrightWindowColour());
        EXPECT_EQ(RowText(19, 7, 71), "Suchliste SUCH.DAT erstellt.");
        EXPECT_EQ(RowText(20, 7, 71), "Ausgabe der Suchliste an [D]rucker [F]ile [B]ildschirm ?");
        PushKey('f');
      },
      [] {
        EXPECT_EQ(ScreenRow(21, 4, 35), "Bitte Namen der Datei eingeben: ");
        QueueText("JESUS.TXT\r");
      },
  });
  EXPECT_FALSE(fs::exists(dir_ / "SUCH.DAT"));
  const std::string list = Slurp(dir_ / "JESUS.TXT");
  // rfind from position 0 can match only at the start, so this checks how the file begins. The
  // dashes follow the first word's line directly, where a second word would add its own.
  EXPECT_EQ(list.rfind("Gefundene Textstellen mit \"Jesus\"\r\n---", 0), 0u);  // no "und mit"
  EXPECT_NE(list.find("\r\nMATTH.TXT 2, 1\r\n$2/1$ Da JESUS geboren war\r\n"), std::string::npos);
  EXPECT_NE(list.find("   Gefundene Verse: 2\r\n"), std::string::npos);
  EXPECT_EQ(config.first_search_word, "Jesus");
  EXPECT_EQ(config.second_search_word, "alt");  // not asked for, kept
  EXPECT_EQ(tool_fields.output_file_name, "JESUS.TXT");
  EXPECT_EQ(ScreenRow(13, 40, 51), "1.Suchwort: ");  // the status panel again
  EXPECT_EQ(ScreenRow(13, 52, 56), "Jesus");
}

// A second word costs a row: its field takes row 11, and the question about case moves from row 11
// down to row 12.
TEST_F(ConcordanceDialogTest, BothWordsWithAndAndCaseThatMatters) {
  Run({
      [] { PushKey('b'); },  // the current book, LUKAS.TXT
      [] { QueueText("Jesus\r"); },
      [] { PushKey('u'); },
      [] {
        // The prompt is 25 characters long from column 7 and ends at column 31; after a blank the
        // chosen letter stands at 33.
        EXPECT_EQ(ScreenRow(10, 33, 33), "U");
        EXPECT_EQ(ScreenRow(11, 7, 19), "2. Suchwort: ");
        QueueText("Vater\r");
      },
      [] {
        EXPECT_EQ(RowText(12, 7, 71), "Suche GROSS/klein egal (J/N)?");
        PushKey(kEsc);  // Esc is N: case matters, and the search runs
      },
      [] {
        EXPECT_EQ(ScreenRow(12, 37, 37), "N");
        PushKey('x');  // any other key: nothing
      },
  });
  const std::string list = SearchList();
  EXPECT_EQ(list.rfind("Gefundene Textstellen mit \"Jesus\"\r\nund mit \"Vater\"\r\n", 0), 0u);
  EXPECT_NE(list.find("LUKAS.TXT 10, 21"), std::string::npos);
  EXPECT_EQ(config.second_search_word, "Vater");
}

TEST_F(ConcordanceDialogTest, CancelPathsSearchNothing) {
  const std::vector<std::vector<Step>> runs = {
      {[] { PushKey(kEsc); }},                                           // the scope menu
      {[] { PushKey('E'); }, [] { PushKey(kEsc); }},                     // the first word
      {[] { PushKey('E'); }, [] { QueueText("\x19\r"); }},               // emptied (Ctrl-Y)
      {[] { PushKey('E'); }, [] { QueueText("Jesus\r"); }, [] { PushKey(kEsc); }},  // AND/OR
      {[] { PushKey('E'); }, [] { QueueText("Jesus\r"); }, [] { PushKey('o'); }, [] { PushKey(kEsc); }},
  };
  for (const std::vector<Step>& steps : runs) {
    // Keeps the runs independent: a word typed in an earlier run must not carry over into the
    // next.
    config.first_search_word.clear();
    Run(steps);
    EXPECT_FALSE(fs::exists(dir_ / "SUCH.DAT"));
    EXPECT_EQ(dialogs.window_count, 0);
    EXPECT_EQ(RowText(25), kFunctionKeyBar);
  }
  // a pick list made for the search is released when the dialog is cancelled
  Run({[] { PushKey('p'); }, [] { PushKey(kEnter); PushKey(kEsc); }, [] { PushKey('n'); },
       [] { QueueText("Jesus\r"); }, [] { PushKey(kEsc); }});
  EXPECT_EQ(book_choice.pick_count, 0);
}

TEST_F(ConcordanceDialogTest, NoHitAndAMissingBook) {
  Run(SearchTheGospels("Zebaoth", {
      [] {
        EXPECT_EQ(RowText(18, 7, 71), "Suchwort nicht gefunden! Bitte Taste drücken."_cp);
        PushKey(' ');
      },
  }));
  EXPECT_NE(SearchList().find("   Gefundene Verse: 0\r\n"), std::string::npos);

  // The third of the four books in search order. The two before it are searched, with the hit in
  // MATTH.TXT making the count 1, and JOHANN.TXT after it must not appear in the list.
  fs::remove(dir_ / "BIBEL" / "LUKAS.TXT");
  Run(SearchJesusInTheGospels({
      [] {
        EXPECT_EQ(RowText(21, 4, 77), "Fehler: Datei nicht gefunden!");
        PushKey(' ');  // then the dialog ends as after an abort, without the output question
      },
  }));
  const std::string list = SearchList();
  EXPECT_NE(list.find("---- Durchsucht: MARKUS.TXT"), std::string::npos);
  EXPECT_EQ(list.find("JOHANN.TXT"), std::string::npos);
  EXPECT_NE(list.find("   Gefundene Verse: 1\r\n"), std::string::npos);  // the trailer all the same
}

TEST_F(ConcordanceDialogTest, AnExistingNameKeepsTheSearchListAndSuchDatThatCannotBeMade) {
  std::ofstream(dir_ / "ALT.TXT") << "alt";
  Run(SearchJesusInTheGospels({
      [] { PushKey('F'); },
      [] { QueueText("ALT.TXT\r"); },
      [] {
        EXPECT_EQ(RowText(21, 4, 77), "Fehler: Falsche Eingabe");
        PushKey(' ');
      },
  }));
  EXPECT_EQ(Slurp(dir_ / "ALT.TXT"), "alt");
  EXPECT_NE(SearchList().find("MATTH.TXT 2, 1"), std::string::npos);

  Run(SearchJesusInTheGospels({[] { PushKey('F'); }, [] { PushKey(kEsc); }}));  // Esc: kept
  EXPECT_TRUE(fs::exists(dir_ / "SUCH.DAT"));

  // A directory of that name makes opening it for writing fail for any user, whereas a
  // write-protected file would not stop root.
  fs::remove(dir_ / "SUCH.DAT");
  fs::create_directory(dir_ / "SUCH.DAT");
  Run(SearchJesusInTheGospels({
      [] {
        EXPECT_EQ(RowText(21, 4, 77), "Fehler: Datei kann nicht geöffnet werden!"_cp);
        PushKey(' ');
      },
  }));
}

TEST_F(ConcordanceDialogTest, ASearchListTheDiskCannotHoldIsReportedNotOffered) {
  std::ofstream(dir_ / "SUCH.DAT") << "die alte Liste";
  struct rlimit old_limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  struct rlimit small = old_limit;
  // Only the soft limit is lowered; a process may raise it again up to the hard limit, which the
  // restore below needs.
  small.rlim_cur = 300;  // the host refuses what goes beyond
  // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
  // write fail with an error that the dialog can report.
  void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  Run(SearchJesusInTheGospels({
      [] {
        EXPECT_EQ(RowText(21, 4, 77), "Fehler: Datenträger voll! Datei nicht gespeichert."_cp);
        PushKey(' ');
      },
  }));
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);
  // The old list is whole, so the new one was not written over it in place. Two entries, SUCH.DAT
  // and BIBEL, mean that no partial file is left beside them.
  EXPECT_EQ(SearchList(), "die alte Liste");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 2);  // BIBEL too
}

// The search list may replace no file the search reads: SUCH.DAT as a link to a book of the
// scope, or a pick list that names SUCH.DAT itself.
TEST_F(ConcordanceDialogTest, ASearchListThatTheSearchReadsIsRefused) {
  const std::string book = Slurp(dir_ / "BIBEL" / "JOHANN.TXT");
  // A relative link is resolved from the directory that holds it, so this leads to the book in
  // BIBEL. The two names differ; only the file behind them is the same.
  fs::create_symlink("BIBEL/JOHANN.TXT", dir_ / "SUCH.DAT");
  const Step refused = [] {
    EXPECT_EQ(RowText(21, 4, 77), "Fehler: Ziel und Quelle sind dieselbe Datei!");
    PushKey(' ');
  };
  Run(SearchJesusInTheGospels({refused}));
  EXPECT_EQ(Slurp(dir_ / "BIBEL" / "JOHANN.TXT"), book);

  fs::remove(dir_ / "SUCH.DAT");
  std::ofstream(dir_ / "SUCH.DAT") << "die alte Liste";
  // Entries count from the Bible directory, so "..\such.dat" leads from C:\BIBEL up to
  // C:\SUCH.DAT, in small letters because DOS names ignore case.
  std::ofstream(dir_ / "LISTE.PIK", std::ios::binary) << "MATTH.TXT\r\n..\\such.dat\r\n";
  Run({
      [] { PushKey('s'); },  // "starte Pick-Liste"
      [] { QueueText("liste\r"); },
      [] { QueueText("Jesus\r"); },
      [] { PushKey(kEnter); },
      [] { PushKey('j'); },
      refused,
  });
  EXPECT_EQ(SearchList(), "die alte Liste");
}

TEST_F(ConcordanceDialogTest, ThePrinterGetsTheSearchList) {
  Run(SearchJesusInTheGospels({
      [] { PushKey('d'); },
      [] {
        EXPECT_EQ(RowText(7, 13, 69), "DATEI SUCH.DAT DRUCKEN");
        PushKey('e');
      },
  }));
  EXPECT_EQ(Slurp(dir_ / "lpt1.out"), SearchList());
}

TEST_F(ConcordanceDialogTest, OnTheScreenF5GoesToTheVerseAndBack) {
  Run(SearchJesusInTheGospels({
      [] { PushKey('b'); },
      [] {
        EXPECT_EQ(RowText(1), "KELM Text-Lister  │  Text: SUCH.DAT"_cp);
        EXPECT_EQ(RowText(9), "MATTH.TXT 2, 1");
        // F5 turns the reference "MATTH.TXT 2, 1" into the file in the Bible directory and the
        // line in it that starts with $2/1$.
        PushKey(kF5);
      },
      [] {  // the book at the hit, its line on top in the bright colour
        EXPECT_EQ(RowText(1), "KELM Text-Lister  │  Text: C:\\BIBEL\\MATTH.TXT"_cp);
        EXPECT_EQ(RowText(2), "$2/1$ Da JESUS geboren war");
        EXPECT_EQ(VideoCell(1, 2).attr, BrightWindowColour());
        PushKey(kF5);
      },
      [] {  // the search list as it was left
        EXPECT_EQ(RowText(1), "KELM Text-Lister  │  Text: SUCH.DAT"_cp);
        EXPECT_EQ(RowText(9), "MATTH.TXT 2, 1");
        // The third F5 opens the book again, so that the Esc of the next step is pressed there and
        // not in the list.
        PushKey(kF5);
      },
      [] { PushKey(kEsc); },  // Esc in the Bible text ends the reading too
  }));
  EXPECT_EQ(lister.swap_state, SwapState::ended);
  EXPECT_EQ(ScreenRow(10, 40, 51), "Buch:       ");  // the main screen
}

}  // namespace
