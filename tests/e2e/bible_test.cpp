// kelm4 on a real pseudo-terminal with the Bible services: the book choice, the lister on the
// King James text, and the shadowed error box of a missing book file with its exact restore.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "steps.h"

namespace {

using namespace e2e;

constexpr int kMenuColour = 0x57;
constexpr int kWindowColour = 0x17;
constexpr int kBrightWindowColour = 0x1F;
constexpr int kFooterColour = 0x5F;

void StartKelm(Session& k) {
  ASSERT_TRUE(k.Start(KELM4_BINARY)) << k.error;
  ASSERT_TRUE(k.WaitIdle()) << k.Dump();
}

TEST(Kelm4Bible, ListJohnOnTheKingJamesTextAndGoToVerse) {
  if (!KingJamesAvailable(KELM4_IMPORT))
    GTEST_SKIP() << "the King James text (Debian package sword-text-kjv) or kelm4-import is missing";
  Session k;
  ASSERT_TRUE(k.Prepare()) << k.error;
  // The working directory is drive C:; the Bible goes to C:\BIBEL, its sizes to C:\KELM4.SZE.
  ASSERT_EQ(ImportKingJames(k, KELM4_IMPORT, true), 0);
  ASSERT_NO_FATAL_FAILURE(StartKelm(k));
  ASSERT_NO_FATAL_FAILURE(Type(k, " "));

  // "Wählen (Buch)": JOHANNES is book 43, column 5, row 3 of the grid.
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kEnter));
  EXPECT_TRUE(TextAt(k, 5, 11, "1.MOSE   "));
  EXPECT_TRUE(TextAt(k, 45, 13, "JOHANNES "));
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kRight, 4));
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kDown, 2));
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kEnter));
  EXPECT_TRUE(TextAt(k, 40, 10, "Buch:       JOHANN.TXT"));
  const std::string expected = k.Text(52, 11, 12), actual = k.Text(52, 12, 12);
  EXPECT_EQ(expected, actual) << "the size list and the file agree\n" << k.Dump();
  EXPECT_NE(actual.substr(0, 1), "0") << k.Dump();

  // "Listen".
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kDown));
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kEnter));
  EXPECT_TRUE(TextAt(k, 1, 1, "KELM Text-Lister  │  Text: C:\\BIBEL\\JOHANN.TXT"));
  EXPECT_TRUE(CellIs(k, 80, 1, ' ', kFooterColour));
  EXPECT_TRUE(TextAt(k, 1, 25, "F1 Hilfe │F2 Suche │F3 weiter│F4 Vers  │F5 Swap  │               │F10/ESC Ende"));
  EXPECT_TRUE(TextAt(k, 1, 3, "$1/1$ In the beginning was the Word"));
  EXPECT_TRUE(CellIs(k, 1, 3, '$', kWindowColour));

  // F4, chapter 3, verse 16: its line on the top row in the bright window colour.
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kF4));
  EXPECT_TRUE(TextAt(k, 4, 21, "Kapitel:   0"));
  ASSERT_NO_FATAL_FAILURE(Type(k, "3\r"));
  EXPECT_TRUE(TextAt(k, 4, 21, "Kapitel:   3  Vers:   0"));
  ASSERT_NO_FATAL_FAILURE(Type(k, "16\r"));
  EXPECT_TRUE(TextAt(k, 1, 2, "$3/16$ For God so loved the world"));
  for (int col = 1; col <= 6; ++col) EXPECT_TRUE(CellIs(k, col, 2, -1, kBrightWindowColour));
  EXPECT_TRUE(CellIs(k, 1, 3, -1, kWindowColour));
  EXPECT_TRUE(TextAt(k, 1, 25, "F1 Hilfe │F2 Suche │F3 weiter│F4 Vers  │F5 Swap  │"));

  // Down scrolls one line; Esc ends the listing and the main screen comes back on "Listen".
  const std::string second = k.Row(3);
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kDown));
  EXPECT_EQ(k.Row(2), second) << k.Dump();
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kEsc));
  EXPECT_TRUE(TextAt(k, 40, 10, "Buch:       JOHANN.TXT"));
  EXPECT_TRUE(CellIs(k, 9, 11, -1, 0x0E));
}

TEST(Kelm4Bible, MissingBookFileShowsTheShadowedErrorBoxAndRestoresTheScreen) {
  Session k;
  ASSERT_TRUE(k.Prepare()) << k.error;
  ASSERT_NO_FATAL_FAILURE(StartKelm(k));
  ASSERT_NO_FATAL_FAILURE(Type(k, " "));
  std::vector<e2e::ScreenCell> before;
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) before.push_back(k.Cell(col, row));

  // "Wählen (Buch)" on the preselected 1.MOSE: there is no Bible, so its file is missing.
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kEnter));
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kEnter));
  EXPECT_TRUE(CellIs(k, 2, 20, 0xDA, kMenuColour));
  EXPECT_TRUE(CellIs(k, 78, 20, 0xBF, kMenuColour));
  EXPECT_TRUE(CellIs(k, 2, 22, 0xC0, kMenuColour));
  EXPECT_TRUE(CellIs(k, 78, 22, 0xD9, kMenuColour));
  EXPECT_TRUE(TextAt(k, 4, 21, "Fehler: Datei nicht gefunden!"));
  EXPECT_TRUE(CellIs(k, 4, 21, 'F', kFooterColour));
  for (int row = 21; row <= 23; ++row) EXPECT_TRUE(CellIs(k, 79, row, ' ', 0x00));
  for (int col = 3; col <= 79; ++col) EXPECT_TRUE(CellIs(k, col, 23, ' ', 0x00));

  // A key closes the box and the book window: the screen is as before outside the status panel.
  ASSERT_NO_FATAL_FAILURE(Type(k, " "));
  int differing = 0;
  for (int row = 1; row <= 25; ++row) {
    if (row >= 10 && row <= 15) continue;
    for (int col = 1; col <= 80; ++col) {
      const e2e::ScreenCell& was = before[(row - 1) * 80 + col - 1];
      const e2e::ScreenCell now = k.Cell(col, row);
      if (was.ch != now.ch || was.attr != now.attr) {
        if (++differing <= 5) ADD_FAILURE() << "cell (" << col << "," << row << ") changed";
      }
    }
  }
  EXPECT_EQ(differing, 0) << k.Dump();
  EXPECT_TRUE(TextAt(k, 40, 12, "Byte Datei: 0 "));
}

}  // namespace
