#include "bible/bookchoice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bible/books.h"
#include "bible_fixture.h"
#include "platform/cp437.h"
#include "shell/screen.h"

namespace {

using namespace bibletest;

constexpr RawKey kDown = 0x5000, kRight = 0x4D00, kLeft = 0x4B00, kEsc = 27, kEnter = 13;

// The grid cell of book n: 7 columns of 10 rows from (5,11), columns 10 apart.
int GridCol(int n) { return 5 + (n - 1) / 10 * 10; }
int GridRow(int n) { return 11 + (n - 1) % 10; }

// The book the bar stands on, 0 when none.
int Highlighted(uint8_t bar) {
  for (int n = 1; n <= kBookCount; ++n)
    if (VideoCell(GridCol(n) + 1, GridRow(n)).attr == bar) return n;
  return 0;
}

class BookChoiceTest : public BibleTest {
 protected:
  void SetUp() override {
    BibleTest::SetUp();
    books.current_book = 0;
    book_choice.pick_name.clear();
    ReleasePickList();
  }
  void TearDown() override {
    ReleasePickList();
    BibleTest::TearDown();
  }
  std::string Read(const std::string& path) { return Slurp(dir_ / path); }
  void Choose(std::vector<Step> steps) {
    RunAllSteps([] { ChooseBook(); }, std::move(steps));
  }
  SearchScope ChooseScope(std::vector<Step> steps) {
    SearchScope s;
    RunAllSteps([&] { s = ChooseSearchScope(); }, std::move(steps));
    return s;
  }
};

TEST_F(BookChoiceTest, GridChoosesTheCurrentBook) {
  Write("BIBEL/JOHANN.TXT", "$1/1$ Im Anfang war das Wort\r\n");
  DrawMainScreen();
  const std::vector<Cell> before = Snapshot();
  Choose({[] {
    EXPECT_EQ(RowText(25), "Bibeltext wählen mit [<┘]"_cp);
    EXPECT_EQ(VideoCell(2, 10).ch, 0xC9);
    EXPECT_EQ(VideoCell(78, 21).ch, 0xBC);
    EXPECT_NE(ScreenRow(10).find("Buch wählen:"_cp), std::string::npos);
    EXPECT_EQ(ScreenRow(11, 5, 13), "1.MOSE   ");
    EXPECT_EQ(ScreenRow(20, 5, 13), "2.SAMUEL ");
    EXPECT_EQ(ScreenRow(11, 15, 23), "1.K\x99NIGE ");
    EXPECT_EQ(ScreenRow(13, 45, 53), "JOHANNES ");
    EXPECT_EQ(ScreenRow(16, 65, 73), "OFFENB.  ");
    EXPECT_EQ(VideoCell(5, 12).attr, kMenu);  // no hot letters in the grid
    EXPECT_EQ(Highlighted(kBar), 1);          // no book chosen yet: the first
    for (int i = 0; i < 4; ++i) PushKey(kRight);
    PushKey(kDown);
    PushKey(kDown);
  },
  [] {
    EXPECT_EQ(Highlighted(kBar), 43);
    PushKey(kEnter);
  }});
  EXPECT_EQ(books.current_book, 43);
  EXPECT_EQ(config.book_file, "JOHANN.TXT");
  EXPECT_EQ(dialogs.window_count, 0);
  EXPECT_EQ(ScreenRow(10, 40, 61), "Buch:       JOHANN.TXT");
  EXPECT_EQ(ScreenRow(12, 40, 54), "Byte Datei: 30 ");
  EXPECT_EQ(ChangedRows(before, 1, 9), std::vector<int>{});  // only the status panel changed
  EXPECT_EQ(ChangedRows(before, 16, 25), std::vector<int>{});

  // The next choice opens on the book chosen last; Esc keeps the book but forgets the number.
  Choose({[] {
    EXPECT_EQ(Highlighted(kBar), 43);
    PushKey(kLeft);
    PushKey(kEsc);
  }});
  EXPECT_EQ(books.current_book, 0);
  EXPECT_EQ(config.book_file, "JOHANN.TXT");
  EXPECT_EQ(dialogs.window_count, 0);
  Choose({[] {
    EXPECT_EQ(Highlighted(kBar), 1);
    PushKey(kEsc);
  }});
}

TEST_F(BookChoiceTest, AMissingBookFileIsErrorOneAndTheChoiceStands) {
  DrawMainScreen();
  Choose({[] {
    PushKey('J');  // the first book starting with J after the bar: JOSUA
    PushKey(kEnter);
  },
  [] {
    EXPECT_EQ(ScreenRow(21, 4, 32), "Fehler: Datei nicht gefunden!");
    PushKey(' ');
  }});
  EXPECT_EQ(config.book_file, "JOSUA.TXT");
  EXPECT_EQ(books.current_book, 6);
  EXPECT_EQ(shell.book_file_size, 0);
  EXPECT_EQ(dialogs.window_count, 0);
  EXPECT_EQ(ScreenRow(10, 40, 60), "Buch:       JOSUA.TXT");
  EXPECT_EQ(ScreenRow(25, 1, 78), kFunctionKeyBar);
}

TEST_F(BookChoiceTest, FixedScopesAndCancel) {
  struct Case {
    RawKey key;
    Scope want;
  };
  const Case cases[] = {
      {kEnter, Scope::book},          {'G', Scope::whole_bible}, {'a', Scope::old_testament},
      {'N', Scope::new_testament},    {'E', Scope::gospels},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<char>(c.want));
    SearchScope s = ChooseScope({[&] {
      EXPECT_EQ(RowText(25), "Mit [<┘] wählen, was durchsucht werden soll"_cp);
      EXPECT_EQ(VideoCell(12, 14).ch, 0xDA);
      EXPECT_EQ(VideoCell(35, 22).ch, 0xD9);
      EXPECT_EQ(ScreenRow(15, 14, 33), "Buch                ");
      EXPECT_EQ(ScreenRow(21, 14, 33), "Pick-Liste (neu)    ");
      EXPECT_EQ(VideoCell(15, 15).attr, kBar);  // the menu starts on "Buch"
      PushKey(c.key);
    }});
    EXPECT_EQ(s.scope, c.want);
    EXPECT_EQ(dialogs.window_count, 2);  // the dialog closes its windows itself
    CloseAllShadowWindows();
  }
  SearchScope s = ChooseScope({[] {
    PushKey(kDown);
    PushKey(kLeft);  // left sideways: the menu again, still on the same item
  },
  [] {
    EXPECT_EQ(VideoCell(15, 16).attr, kBar);
    PushKey(kEsc);
  }});
  EXPECT_EQ(s.scope, Scope::cancelled);
  EXPECT_EQ(dialogs.window_count, 0);
}

TEST_F(BookChoiceTest, OpeningAPickListFile) {
  Write("KELM/MEINE.PIK", "JOHANN.TXT\r\n\r\nRUT.TXT\r\n");
  std::vector<Cell> before;
  SearchScope s = ChooseScope({[&before] {
    before = Snapshot();
    PushKey('s');  // "starte Pick-Liste"
  },
  [] {
    EXPECT_EQ(ScreenRow(21, 4, 28), "Bitte Stichwort angeben: ");
    EXPECT_EQ(VideoCell(2, 20).ch, 0xDA);
    QueueText("meine");
    PushKey(kEnter);
  }});
  ASSERT_EQ(s.scope, Scope::pick_file);
  // The name box is gone: beside the scope menu, rows 19 to 24 are as they were before it.
  EXPECT_EQ(dialogs.window_count, 2);  // the scope menu and its shadow
  for (int row = 19; row <= 24; ++row)
    for (int col : {2, 11, 37, 80}) {
      const Cell& was = before[(row - 1) * kScreenCols + col - 1];
      EXPECT_TRUE(VideoCell(col, row).ch == was.ch && VideoCell(col, row).attr == was.attr) << col << "," << row;
    }
  std::string line;
  ASSERT_TRUE(TextReadLine(s.pick_file, line));
  EXPECT_EQ(line, "JOHANN.TXT");
  TextClose(s.pick_file);
  CloseAllShadowWindows();

  // The name is offered again; a file that is not there is error 11.
  s = ChooseScope({[] { PushKey('s'); },
             [] {
               EXPECT_EQ(ScreenRow(21, 29, 33), "meine");
               QueueText("fehlt");
               PushKey(kEnter);
             },
             [] {
               EXPECT_EQ(ScreenRow(21, 4, 29), ".PIK Datei nicht gefunden!");
               PushKey(' ');
             }});
  EXPECT_EQ(s.scope, Scope::cancelled);
  EXPECT_EQ(dialogs.window_count, 0);

  // An empty name or Esc cancels and closes the dialog.
  for (RawKey k : {RawKey{0x19}, kEsc}) {
    s = ChooseScope({[] { PushKey('s'); }, [k] {
                 PushKey(k);
                 if (k != kEsc) PushKey(kEnter);
               }});
    EXPECT_EQ(s.scope, Scope::cancelled);
    EXPECT_EQ(dialogs.window_count, 0);
  }
}

// The lines of the "Gewählte Bücher:" panel.
std::vector<std::string> Panel() {
  std::vector<std::string> rows;
  for (int r = 3; r <= 7; ++r) rows.push_back(RowText(r, 36, 64));
  return rows;
}

TEST_F(BookChoiceTest, MakingAPickListWithoutSaving) {
  books.current_book = 40;
  SearchScope s = ChooseScope({
      [] { PushKey('p'); },
      [] {
        EXPECT_EQ(RowText(25), "Bibeltexte auswählen mit [<┘], [ESC] fertig, 3*[ESC] Abbruch"_cp);
        EXPECT_EQ(ScreenRow(2, 35, 52), "\xDAGew\x84hlte B\x81" "cher:\xC4");
        EXPECT_EQ(VideoCell(36, 2).attr, kWindow);
        EXPECT_EQ(ScreenRow(10, 5, 41), "Pick-Liste für Suchfunktion erstellen"_cp);
        EXPECT_EQ(VideoCell(5, 10).attr, 112);
        EXPECT_EQ(Highlighted(120), 40);  // on the current book, in the default colours
        EXPECT_EQ(VideoCell(GridCol(40), GridRow(40)).attr, 120 ^ 8);
        PushKey(kEnter);
        PushKey(kEnter);  // the same book again is ignored
        for (RawKey k : {kDown, kDown, kDown, kDown, kDown, kDown}) {
          PushKey(k);
          PushKey(kEnter);
        }
      },
      [] {
        EXPECT_EQ(Panel(), (std::vector<std::string>{"3: LUKAS.TXT", "4: JOHANN.TXT", "5: APOSTEL.TXT",
                                                     "6: ROEMER.TXT", "7: 1KORINT.TXT"}));
        EXPECT_EQ(book_choice.pick_count, 7);
        PushKey(kEsc);
      },
      [] {
        EXPECT_EQ(RowText(25), "2*[ESC] Abbruch");
        EXPECT_EQ(ScreenRow(21, 4, 30), "Pick-Liste speichern (J/N)?");
        PushKey(kEsc);  // N
      },
  });
  EXPECT_EQ(s.scope, Scope::pick_list);
  ASSERT_EQ(book_choice.pick_count, 7);
  EXPECT_EQ(TextOf(book_choice.pick_list[0]), "MATTH.TXT");
  EXPECT_EQ(TextOf(book_choice.pick_list[6]), "1KORINT.TXT");
  EXPECT_EQ(dialogs.window_count, 8);  // the windows stay for the concordance dialog
  CloseAllShadowWindows();
}

TEST_F(BookChoiceTest, SavingAPickListReplacesAFileOfThatName) {
  Write("KELM/AUSWAHL.PIK", "ALT.TXT\r\nALT2.TXT\r\nALT3.TXT\r\n");
  SearchScope s = ChooseScope({
      [] { PushKey('p'); },
      [] {
        PushKey(kEnter);  // 1.MOSE
        PushKey(kRight);
        PushKey(kEnter);  // 1.KÖNIGE
        PushKey(kEsc);
      },
      [] { PushKey('j'); },
      [] {
        EXPECT_EQ(RowText(25), "[ESC] Abbruch");
        EXPECT_EQ(ScreenRow(21, 4, 44), "Bitte Stichwort angeben (ohne Sonderz.): ");
        QueueText("AUSWAHL");
        PushKey(kEnter);
      },
  });
  EXPECT_EQ(s.scope, Scope::pick_list);
  EXPECT_EQ(book_choice.pick_count, 2);
  EXPECT_EQ(Read("KELM/AUSWAHL.PIK"), "1MOSE.TXT\r\n1KOENIG.TXT\r\n");
  EXPECT_EQ(dialogs.window_count, 6);  // the name box is closed
  CloseAllShadowWindows();
}

TEST_F(BookChoiceTest, CancelledPickLists) {
  // Esc at once: no book, no search.
  SearchScope s = ChooseScope({[] { PushKey('p'); }, [] { PushKey(kEsc); }});
  EXPECT_EQ(s.scope, Scope::cancelled);
  EXPECT_EQ(dialogs.window_count, 0);

  // No name for the file: the pick list is released.
  s = ChooseScope({[] { PushKey('p'); }, [] { PushKey(kEnter); PushKey(kEsc); }, [] { PushKey(kEnter); },
             [] { PushKey(kEsc); }});
  EXPECT_EQ(s.scope, Scope::cancelled);
  EXPECT_EQ(book_choice.pick_count, 0);
  EXPECT_EQ(dialogs.window_count, 0);

  // A name the file system refuses is error 15.
  s = ChooseScope({[] { PushKey('p'); }, [] { PushKey(kEnter); PushKey(kEsc); }, [] { PushKey('J'); },
             [] {
               QueueText("A*B");
               PushKey(kEnter);
             },
             [] {
               EXPECT_EQ(ScreenRow(21, 4, 69),
                         "Fehler: Datei kann nicht geöffnet werden oder ist schon vorhanden!"_cp);
               PushKey(' ');
             }});
  EXPECT_EQ(s.scope, Scope::cancelled);
  EXPECT_EQ(book_choice.pick_count, 0);
  EXPECT_EQ(dialogs.window_count, 0);
}

}  // namespace
