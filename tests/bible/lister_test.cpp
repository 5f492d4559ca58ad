#include "bible/lister.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bible_fixture.h"
#include "platform/cp437.h"

namespace {

using namespace bibletest;

constexpr RawKey kPgDn = 0x5100, kPgUp = 0x4900, kDown = 0x5000, kUp = 0x4800, kHome = 0x4700,
                 kEnd = 0x4F00, kCtrlHome = 0x7700, kF1 = 0x3B00, kF2 = 0x3C00, kF3 = 0x3D00,
                 kF4 = 0x3E00, kF5 = 0x3F00, kF6 = 0x4000, kF10 = 0x4400, kEsc = 27, kEnter = 13;

constexpr std::string_view kKeyLine =
    "F1 Hilfe │F2 Suche │F3 weiter│F4 Vers  │F5 Swap  │               │F10/ESC Ende"_cp;

// View row r (1..23) is screen row r + 1.
std::string View(int r) { return RowText(r + 1); }

// The first view row shows line `first` of a numbered file, and the rows below follow on.
void ExpectPage(int first, int n, const std::string& prefix = "Zeile ") {
  for (int r = 1; r <= kViewRows; ++r) {
    const int i = first + r - 1;
    EXPECT_EQ(View(r), i <= n ? prefix + std::to_string(i) : "")
        << "view row " << r << "\n" << ScreenDump();
  }
}

class ListerTest : public BibleTest {
 protected:
  void List(const std::string& file, std::vector<Step> steps) {
    RunAllSteps([&] { ListFile(Dos(file)); }, std::move(steps));
  }
};

TEST_F(ListerTest, TitleKeyLineFirstPageAndLeaving) {
  Write("BIBEL/BUCH.TXT", Numbered(40));
  List("BIBEL/BUCH.TXT", {
      [] {
        EXPECT_EQ(RowText(1), "KELM Text-Lister  │  Text: C:\\BIBEL\\BUCH.TXT"_cp);
        EXPECT_EQ(VideoCell(1, 1).attr, kFooter);
        EXPECT_EQ(VideoCell(80, 1).attr, kFooter);
        EXPECT_EQ(ScreenRow(25, 1, 78), kKeyLine);
        EXPECT_EQ(VideoCell(80, 25).attr, kFooter);
        ExpectPage(1, 40);
        EXPECT_EQ(VideoCell(1, 2).attr, kWindow);
        EXPECT_EQ(VideoCell(80, 24).attr, kWindow);
        EXPECT_EQ(lister.b, 23);
        EXPECT_EQ(lister.n, 40);
        EXPECT_EQ(lister.m, 62);
        PushKey(kF6);  // nothing
        PushKey('x');  // nothing
      },
      [] {
        ExpectPage(1, 40);
        PushKey(kEsc);
      },
  });
  EXPECT_EQ(lister.swap_state, SwapState::ended);
  EXPECT_EQ(console.x1, 1);
  EXPECT_EQ(console.y1, 1);
  EXPECT_EQ(console.y2, 25);

  lister.swap_state = SwapState::none;
  List("BIBEL/BUCH.TXT", {[] { PushKey(kF10); }});
  EXPECT_EQ(lister.swap_state, SwapState::ended);
}

TEST_F(ListerTest, EmptyFileBringsInTheFillerLinesOneByOne) {
  Write("LEER.TXT", "");
  std::vector<Step> steps;
  steps.push_back([] {
    EXPECT_EQ(lister.n, 0);
    EXPECT_EQ(lister.b, 0);  // the first page is not drawn
    for (int r = 1; r <= kViewRows; ++r) EXPECT_EQ(View(r), "");
    PushKey(kPgDn);
  });
  steps.push_back([] {
    EXPECT_EQ(lister.b, 0);
    PushKey(kDown);
  });
  for (int b = 1; b <= kFillerLines; ++b)
    steps.push_back([b] {
      EXPECT_EQ(lister.b, b);
      EXPECT_EQ(VideoCell(1, 24).ch, ' ');
      PushKey(kDown);
    });
  steps.push_back([] {
    EXPECT_EQ(lister.b, kFillerLines);  // no line after the last filler
    PushKey(kEsc);
  });
  List("LEER.TXT", std::move(steps));
}

TEST_F(ListerTest, TwentyThreeLinesFillOnePage) {
  Write("T.TXT", Numbered(23));
  List("T.TXT", {
      [] {
        ExpectPage(1, 23);
        PushKey(kPgDn);
      },
      [] {
        EXPECT_EQ(lister.b, 23);  // B = N: nothing happens
        ExpectPage(1, 23);
        PushKey(kEnd);
      },
      [] {
        EXPECT_EQ(lister.b, 23);
        ExpectPage(1, 23);
        PushKey(kEsc);
      },
  });
}

TEST_F(ListerTest, PagingScrollingHomeAndEnd) {
  Write("B.TXT", Numbered(100));
  List("B.TXT", {
      [] {
        PushKey(kPgUp);  // B = 23: nothing
      },
      [] {
        EXPECT_EQ(lister.b, 23);
        PushKey(kDown);
        PushKey(kDown);
        PushKey(kPgUp);  // B = 25: nothing
      },
      [] {
        EXPECT_EQ(lister.b, 25);
        ExpectPage(3, 100);
        PushKey(kDown);
        PushKey(kPgUp);  // B = 26: the first page
      },
      [] {
        EXPECT_EQ(lister.b, 23);
        ExpectPage(1, 100);
        PushKey(kEnter);
      },
      [] {
        EXPECT_EQ(lister.b, 46);
        ExpectPage(24, 100);
        PushKey(kUp);
      },
      [] {
        EXPECT_EQ(lister.b, 45);
        ExpectPage(23, 100);
        PushKey(kEnd);
      },
      [] {
        EXPECT_EQ(lister.b, 100);
        ExpectPage(78, 100);
        EXPECT_EQ(keyboard.macro_queue, "");  // the pending ^D arrived and did nothing
        PushKey(kPgDn);
      },
      [] {
        EXPECT_EQ(lister.b, 100);  // B = N: PgDn does nothing
        PushKey(kDown);
      },
      [] {  // scrolled into the filler lines
        EXPECT_EQ(lister.b, 101);
        EXPECT_EQ(View(1), "Zeile 79");
        EXPECT_EQ(View(22), "Zeile 100");
        EXPECT_EQ(View(23), "");
        PushKey(kHome);
      },
      [] {
        EXPECT_EQ(lister.b, 23);
        ExpectPage(1, 100);
        PushKey(kPgDn);
        PushKey(kCtrlHome);  // 17 with ^R pending: nothing at the 17, then ^R is PgUp
      },
      [] {
        EXPECT_EQ(lister.b, 23);
        ExpectPage(1, 100);
        PushKey(kUp);  // B < 24: nothing
      },
      [] {
        EXPECT_EQ(lister.b, 23);
        PushKey(kEsc);
      },
  });
}

std::string Bible() {
  return "Das Evangelium\r\n"
         "$3/14$ Und wie Mose in der W\x81ste die Schlange erh\x94ht hat,\r\n"
         "$3/15$ auf da\xE1 alle, die an ihn glauben, das ewige Leben haben.\r\n"
         "$3/16$ Also hat Gott die Welt geliebt, da\xE1 er seinen eingeborenen Sohn gab,\r\n"
         "damit alle, die an ihn glauben, nicht verloren werden.\r\n"
         "$3/17$ Denn Gott hat seinen Sohn nicht gesandt,\r\n" +
         Numbered(30, "Gott ") + "$3/18$ Wer an ihn glaubt\r\n";
}

TEST_F(ListerTest, FindAndFindNextStartBelowTheFoundLine) {
  Write("J.TXT", Bible());
  config.first_search_word = "Gott";
  List("J.TXT", {
      [] {
        PushKey(kF2);
      },
      [] {  // the input box with the search text of the configuration
        EXPECT_EQ(ScreenRow(21, 4, 20), "Suchbegriff: Gott");
        EXPECT_EQ(VideoCell(2, 20).ch, 0xDA);
        EXPECT_EQ(VideoCell(4, 21).attr, kFooter);
        EXPECT_EQ(dialogs.window_count, 2);
        PushKey(kEnter);
      },
      [] {
        EXPECT_EQ(dialogs.window_count, 0);
        EXPECT_EQ(View(1), "$3/16$ Also hat Gott die Welt geliebt, da\xE1 er seinen eingeborenen Sohn gab,");
        EXPECT_EQ(VideoCell(1, 2).attr, kBright);
        EXPECT_EQ(VideoCell(1, 3).attr, kWindow);
        EXPECT_EQ(View(2), "damit alle, die an ihn glauben, nicht verloren werden.");
        EXPECT_EQ(lister.b, 4 + 22);
        EXPECT_EQ(ScreenRow(25, 1, 78), kKeyLine);
        PushKey('r');
      },
      [] {
        EXPECT_EQ(View(1), "$3/17$ Denn Gott hat seinen Sohn nicht gesandt,");
        PushKey('R');
      },
      [] {
        EXPECT_EQ(View(1), "Gott 1");
        EXPECT_EQ(lister.b, 29);
        PushKey('f');
        QueueText("Mose");
        PushKey(kEnter);
      },
      [] {  // a find starts from the top row's line: Mose stands above it
        EXPECT_EQ(ScreenRow(21, 4, 30), "Suchbegriff nicht gefunden ");
        EXPECT_EQ(lister.b, 29);
        PushKey(' ');
      },
      [] {
        EXPECT_EQ(View(1), "Gott 1");
        EXPECT_EQ(VideoCell(1, 2).attr, kBright);  // the view stays as it was
        EXPECT_EQ(lister.search_text, "Mose");
        PushKey(kHome);
        PushKey('F');
        PushKey(kEnter);  // the same text again from the top
      },
      [] {
        EXPECT_EQ(View(1), "$3/14$ Und wie Mose in der W\x81ste die Schlange erh\x94ht hat,");
        EXPECT_EQ(lister.b, 2 + 22);
        PushKey(kEsc);
      },
  });
}

TEST_F(ListerTest, EscInTheSearchFieldKeepsViewAndPosition) {
  Write("B.TXT", Numbered(100));
  std::vector<Cell> before;
  List("B.TXT", {
      [] {
        PushKey(kPgDn);
        PushKey(kDown);
      },
      [&] {
        before = Snapshot();
        PushKey(kF2);
        QueueText("Zeile 9");
        PushKey(kEsc);
      },
      [&] {
        EXPECT_TRUE(ChangedRows(before).empty()) << ScreenDump();
        EXPECT_EQ(lister.b, 47);
        EXPECT_EQ(dialogs.window_count, 0);
        PushKey(kDown);
      },
      [] {
        EXPECT_EQ(lister.b, 48);
        ExpectPage(26, 100);
        PushKey(kUp);
        PushKey(kUp);
      },
      [] {
        EXPECT_EQ(lister.b, 46);
        ExpectPage(24, 100);
        PushKey(kF2);
        PushKey(0x19);  // Ctrl-Y empties the field: an empty text finds nothing and keeps the view
        PushKey(kEnter);
      },
      [] {
        EXPECT_EQ(lister.b, 46);
        ExpectPage(24, 100);
        PushKey(kEsc);
      },
  });
}

TEST_F(ListerTest, GoToVerseShowsTheMarkerLineInTheBrightColour) {
  Write("J.TXT", Bible());
  List("J.TXT", {
      [] {
        PushKey('v');
      },
      [] {
        EXPECT_EQ(ScreenRow(21, 4, 15), "Kapitel:   0");
        QueueText("3");
        PushKey(kEnter);
      },
      [] {
        EXPECT_EQ(ScreenRow(21, 4, 26), "Kapitel:   3  Vers:   0");
        QueueText("16");
        PushKey(kEnter);
      },
      [] {
        EXPECT_EQ(lister.search_text, "$3/16$");
        EXPECT_EQ(View(1).substr(0, 19), "$3/16$ Also hat Got");
        EXPECT_EQ(VideoCell(1, 2).attr, kBright);
        EXPECT_EQ(VideoCell(1, 3).attr, kWindow);
        PushKey(kF3);  // the same marker again, from the line below: there is no other
      },
      [] {
        EXPECT_EQ(ScreenRow(21, 4, 29), "Suchbegriff nicht gefunden");
        PushKey(kEnter);
      },
      [] {
        EXPECT_EQ(View(1).substr(0, 6), "$3/16$");
        PushKey(kF4);
        PushKey(kEnter);  // chapter 0: nothing
      },
      [] {
        EXPECT_EQ(dialogs.window_count, 0);
        EXPECT_EQ(View(1).substr(0, 6), "$3/16$");
        PushKey(kF4);
        QueueText("3");
        PushKey(kEnter);
        QueueText("1");
        PushKey(kEsc);  // Esc at the verse: nothing
      },
      [] {
        EXPECT_EQ(lister.search_text, "$3/16$");
        EXPECT_EQ(View(1).substr(0, 6), "$3/16$");
        PushKey(kEsc);
      },
  });
}

// A help screen line from column 4 of a screen row.
void ExpectAt(int row, std::string_view text) {
  EXPECT_EQ(ScreenRow(row, 4, 3 + static_cast<int>(text.size())), text) << "row " << row;
}

TEST_F(ListerTest, HelpScreenAndItsRestore) {
  Write("B.TXT", Numbered(30));
  std::vector<Cell> before;
  List("B.TXT", {
      [&] {
        before = Snapshot();
        PushKey('h');
      },
      [] {
        EXPECT_EQ(VideoCell(3, 3).ch, 0xDA);
        EXPECT_EQ(VideoCell(77, 22).ch, 0xD9);
        EXPECT_EQ(VideoCell(3, 3).attr, kHelp);
        EXPECT_EQ(VideoCell(78, 23).attr, 0);  // the shadow
        ExpectAt(5, "   H I L F E");
        ExpectAt(7, "   TASTE:          FUNKTION: ");
        ExpectAt(8, "   " + std::string(46, '\xC4'));
        ExpectAt(9, "   \x18\x19,Pgup,PgDn");
        ExpectAt(10, "   Home,End:       Bewegen im Text ");
        ExpectAt(12, "   F2, F:          Finde Text");
        ExpectAt(14, "   F3, R:          Weitersuchen ");
        ExpectAt(16, "   F4, V:          Gehe zu (Kapitel und) Vers ...");
        ExpectAt(18, "   F5, S:          Swapping in Bibeltext zur Fundstelle");
        ExpectAt(20, "   Bitte TASTE drücken ..."_cp);
        EXPECT_EQ(ScreenRow(21, 4, 76), std::string(73, ' '));  // no line end after the last line
        EXPECT_EQ(VideoCell(4, 20).attr, kHelp);
        PushKey(kF1);
      },
      [&] {
        EXPECT_TRUE(ChangedRows(before).empty()) << ScreenDump();
        PushKey(kDown);
      },
      [] {
        EXPECT_EQ(View(23), "Zeile 24");
        EXPECT_EQ(VideoCell(1, 24).attr, kWindow);
        PushKey(kEsc);
      },
  });
}

// With no memory left for a window, the help screen, the prompts of F2 and F4 and the message
// of a find that fails ring the bell instead, and the view stays as it is.
TEST_F(ListerTest, NoRoomForAWindowLeavesTheViewAlone) {
  Write("B.TXT", Numbered(60));
  std::vector<Cell> before;
  const int64_t budget = memory.budget;
  const auto unchanged_after = [&](RawKey next, int bells) {
    return [&, next, bells] {
      EXPECT_TRUE(ChangedRows(before).empty()) << ScreenDump();
      EXPECT_EQ(headless.bells, bells);
      EXPECT_EQ(dialogs.window_count, 0);
      PushKey(next);
    };
  };
  List("B.TXT", {
      [&] {
        SetMemoryBudget(memory.in_use + 200);
        before = Snapshot();
        PushKey(kF1);
      },
      unchanged_after(kF2, 1),
      unchanged_after(kF4, 2),
      unchanged_after(kF3, 3),  // nothing to find again: its message has no room either
      unchanged_after(kPgDn, 4),
      [&] {
        ExpectPage(24, 60);  // the listing goes on
        SetMemoryBudget(budget);
        PushKey(kEsc);
      },
  });
}

TEST_F(ListerTest, LongLinesAreCutAtColumn80) {
  const std::string wide(100, 'w');
  const std::string exact(80, 'e');
  std::string body = Numbered(21) + exact + "\r\n" + wide + "\r\n" + Numbered(5, "Rest ");
  body += "Glocke\x07\x08!\r\n";
  Write("W.TXT", body);
  List("W.TXT", {
      [&] {
        EXPECT_EQ(ScreenRow(23), exact);
        EXPECT_EQ(ScreenRow(24), wide.substr(0, 80));  // the bottom row: no scroll
        EXPECT_EQ(View(1), "Zeile 1");
        EXPECT_EQ(ScreenRow(25, 1, 78), kKeyLine);
        EXPECT_EQ(lister.b, 23);
        PushKey(kDown);
      },
      [&] {
        EXPECT_EQ(ScreenRow(22), exact);
        EXPECT_EQ(ScreenRow(23), wide.substr(0, 80));
        EXPECT_EQ(View(23), "Rest 1");
        EXPECT_EQ(View(1), "Zeile 2");
        PushKey(kPgDn);
      },
      [&] {
        EXPECT_EQ(View(5), "Glocke\x07\x08!");  // shown as the characters they are
        EXPECT_EQ(headless.bells, 0);
        PushKey(kPgUp);
        PushKey(kUp);
      },
      [&] {
        EXPECT_EQ(View(1), "Zeile 1");
        EXPECT_EQ(ScreenRow(23), exact);
        EXPECT_EQ(ScreenRow(24), wide.substr(0, 80));
        PushKey(kEsc);
      },
  });
}

TEST_F(ListerTest, FileMissingShowsErrorOne) {
  lister.swap_state = SwapState::found;
  List("FEHLT.TXT", {
      [] {
        EXPECT_EQ(ScreenRow(21, 4, 32), "Fehler: Datei nicht gefunden!");
        PushKey(' ');
      },
  });
  EXPECT_EQ(lister.swap_state, SwapState::found);
  EXPECT_EQ(dialogs.window_count, 0);
}

TEST_F(ListerTest, ATooLongFileIsCutAndTheUserTold) {
  Write("LANG.TXT", Numbered(6005));
  List("LANG.TXT", {
      [] {
        EXPECT_EQ(ScreenRow(21, 4, 66), "Datei zu lang! Nur die ersten 5978 Zeilen. Bitte Taste drücken."_cp);
        EXPECT_EQ(VideoCell(2, 20).ch, 0xC9);
        PushKey(' ');
      },
      [] {
        EXPECT_EQ(lister.n, kMaxListedLines);
        EXPECT_EQ(lister.m, kLineTableSize);
        ExpectPage(1, 5978);
        PushKey(kEnd);
      },
      [] {
        ExpectPage(5978 - 22, 5978);
        PushKey(kEsc);
      },
  });
  // Exactly 5978 lines fit without a word.
  Write("VOLL.TXT", Numbered(5978));
  List("VOLL.TXT", {[] {
    EXPECT_EQ(lister.n, 5978);
    ExpectPage(1, 5978);
    PushKey(kEsc);
  }});
}

TEST_F(ListerTest, ShortMemoryListsWhatWasLoaded) {
  Write("B.TXT", Numbered(400));
  SetMemoryBudget(memory.in_use + 2000);
  List("B.TXT", {
      [] {
        EXPECT_EQ(ScreenRow(21, 4, 38), "Speicher voll! Bitte Taste drücken."_cp);
        PushKey(' ');
      },
      [] {
        EXPECT_GT(lister.n, 23);
        EXPECT_LT(lister.n, 400);
        ExpectPage(1, lister.n);
        PushKey(kEnd);
      },
      [] {
        ExpectPage(lister.n - 22, lister.n);
        PushKey(kEsc);
      },
  });
}

// The search list of a concordance run over the four Gospels ("Jesus" or " Gott ", case
// ignored: the search tests of the tools check it byte for byte), with those books in C:\BIBEL.
// Its hits are MATTH.TXT 1,3 (line 9) and 2,1 (line 12), LUKAS.TXT 10,21, JOHANN.TXT 3,16 and 3,17.
class SearchListTest : public ListerTest {
 protected:
  void SetUp() override {
    ListerTest::SetUp();
    const fs::path gospels = KELM_GOSPELS_DATA;
    Write("SUCH.DAT", Slurp(gospels / "SUCH.DAT"));
    for (const char* book : {"MATTH.TXT", "MARKUS.TXT", "LUKAS.TXT", "JOHANN.TXT"})
      Write(std::string("BIBEL/") + book, Slurp(gospels / book));
  }
};

TEST_F(SearchListTest, SwapFromAHitHeaderAndBack) {
  lister.swap_state = SwapState::none;
  std::vector<Cell> before;
  List("SUCH.DAT", {
      [] {
        PushKey(kDown);
        PushKey(kDown);  // the first hit header is the first one below the top row
      },
      [&] {
        EXPECT_EQ(View(1), std::string(60, '-'));
        EXPECT_EQ(View(7), "MATTH.TXT 1, 3");
        before = Snapshot();
        PushKey(kF5);
      },
  });
  EXPECT_EQ(lister.swap_state, SwapState::found);
  EXPECT_EQ(lister.swap_book, "MATTH.TXT");
  EXPECT_EQ(lister.swap_marker, "$1/3$");
  EXPECT_EQ(lister.return_position, 25);

  // The caller lists the swap book: it opens at the hit, here within a line.
  List("BIBEL/" + lister.swap_book, {
      [] {
        EXPECT_EQ(lister.swap_state, SwapState::in_bible);
        EXPECT_EQ(View(1), "$1/2$ Abraham zeugte Isaak. $1/3$ Und Gott sah Juda.");
        EXPECT_EQ(VideoCell(1, 2).attr, kBright);
        EXPECT_EQ(lister.search_text, "$1/3$");
        PushKey(kPgDn);
        PushKey('s');  // back to the search list
      },
  });
  EXPECT_EQ(lister.swap_state, SwapState::in_bible);

  List("SUCH.DAT", {
      [&] {
        EXPECT_EQ(lister.swap_state, SwapState::none);
        EXPECT_EQ(lister.return_position, 0);
        EXPECT_TRUE(ChangedRows(before, 2, 24).empty()) << ScreenDump();
        EXPECT_EQ(lister.b, 25);
        for (int i = 0; i < 7; ++i) PushKey(kDown);
      },
      [] {
        EXPECT_EQ(View(1), "$1/3$ Und Gott sah Juda.");
        PushKey('S');  // the next header below the top row
      },
  });
  EXPECT_EQ(lister.swap_state, SwapState::found);
  EXPECT_EQ(lister.swap_marker, "$2/1$");

  // Esc in the Bible text ends the round trip; nothing is left to come back to.
  List("BIBEL/MATTH.TXT", {[] {
    EXPECT_EQ(View(1), "$2/1$ Da JESUS geboren war");
    PushKey(kEsc);
  }});
  EXPECT_EQ(lister.swap_state, SwapState::ended);
  EXPECT_EQ(lister.return_position, 0);
  List("SUCH.DAT", {[] {
    EXPECT_EQ(View(1), "Gefundene Textstellen mit \"Jesus\"");
    PushKey(kEsc);
  }});
}

// A search list too long for the line table says so when it is listed, not again on each
// return from the Bible text.
TEST_F(SearchListTest, TooLongIsToldOnceAListingRun) {
  Write("SUCH.DAT", Slurp(fs::path(KELM_GOSPELS_DATA) / "SUCH.DAT") + Numbered(6000));
  const auto told = [] {
    return ScreenRow(21, 4, 66) == "Datei zu lang! Nur die ersten 5978 Zeilen. Bitte Taste drücken."_cp;
  };
  const auto swap_and_back = [&](std::vector<Step>& steps) {
    steps.push_back([] {
      PushKey(kDown);
      PushKey(kDown);
      PushKey(kF5);
    });
    steps.push_back([] {
      EXPECT_EQ(lister.swap_state, SwapState::in_bible);
      PushKey(kF5);
    });
  };
  std::vector<Step> steps = {[&] {
    EXPECT_TRUE(told()) << ScreenDump();
    PushKey(' ');
  }};
  swap_and_back(steps);
  steps.push_back([&] {  // back in the search list at once, where it was left
    EXPECT_FALSE(told()) << ScreenDump();
    EXPECT_EQ(View(7), "MATTH.TXT 1, 3");
    PushKey(kPgUp);
  });
  swap_and_back(steps);
  steps.push_back([&] {
    EXPECT_FALSE(told()) << ScreenDump();
    EXPECT_EQ(lister.n, kMaxListedLines);
    PushKey(kEsc);
  });
  RunAllSteps([] { ListFileWithSwaps(Dos("SUCH.DAT")); }, std::move(steps));
  // A new listing run tells again.
  List("SUCH.DAT", {
      [&] {
        EXPECT_TRUE(told()) << ScreenDump();
        PushKey(' ');
      },
      [] { PushKey(kEsc); },
  });
}

TEST_F(ListerTest, SwapWithoutAHeaderOrWithAnUnclearHit) {
  Write("BIBEL/JOHANN.TXT", Bible());
  Write("UNKLAR.DAT", std::string("Kopf\r\nJOHANN.TXT 3, 16\r\nverändert\r\n"_cp));
  lister.swap_state = SwapState::none;
  std::vector<Cell> before;
  List("BIBEL/JOHANN.TXT", {
      [&] {
        before = Snapshot();
        PushKey(kF5);
      },
      [] {
        EXPECT_EQ(ScreenRow(21, 4, 28), "Fundstelle nicht gefunden");
        EXPECT_EQ(VideoCell(4, 21).attr, kFooter);
        PushKey(' ');
      },
      [&] {
        EXPECT_TRUE(ChangedRows(before).empty()) << ScreenDump();
        EXPECT_EQ(lister.swap_state, SwapState::none);
        PushKey(kEsc);
      },
  });
  EXPECT_EQ(lister.return_position, 0);  // a failed swap leaves no position behind

  lister.swap_state = SwapState::none;
  List("UNKLAR.DAT", {
      [] {
        PushKey('s');
      },
      [] {
        EXPECT_EQ(ScreenRow(21, 4, 34), "Fundstelle ist verändert/unklar"_cp);
        PushKey(' ');
      },
      [] {
        EXPECT_EQ(lister.swap_state, SwapState::none);
        EXPECT_EQ(View(1), "Kopf");
        PushKey(kEsc);
      },
  });
  EXPECT_EQ(lister.return_position, 0);
}

TEST_F(SearchListTest, SwapStateAfterASwapDoesNothingElse) {
  lister.swap_state = SwapState::ended;  // as after the end of an earlier listing
  List("SUCH.DAT", {
      [] {
        PushKey(kDown);
        PushKey(kDown);
        PushKey(kF5);  // only state 0 looks for a target
      },
      [] {
        EXPECT_EQ(lister.swap_state, SwapState::ended);
        PushKey(kEsc);
      },
  });
}

}  // namespace
