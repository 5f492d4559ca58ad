// kelm4 on a real pseudo-terminal: a concordance run over the whole King James text, its search
// list on the screen and the swap from a hit into its book and back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "harness.h"
#include "steps.h"

namespace {

using namespace e2e;

constexpr int kWindowColour = 0x17;
constexpr int kBrightWindowColour = 0x1F;

TEST(Kelm4Concordance, WholeBibleSearchListOnTheScreenAndTheSwapToTheVerse) {
  if (!KingJamesAvailable(KELM4_IMPORT))
    GTEST_SKIP() << "the King James text (Debian package sword-text-kjv) or kelm4-import is missing";
  Session k;
  ASSERT_TRUE(k.Prepare()) << k.error;
  // The working directory is drive C:; the Bible goes to C:\BIBEL.
  ASSERT_EQ(ImportKingJames(k, KELM4_IMPORT, false), 0);
  ASSERT_TRUE(k.Start(KELM4_BINARY)) << k.error;
  ASSERT_TRUE(k.WaitIdle()) << k.Dump();
  ASSERT_NO_FATAL_FAILURE(Type(k, " "));

  // "Konkordanz", "Ganze Bibel", the word, Enter for no second word, J for any case.
  ASSERT_NO_FATAL_FAILURE(Type(k, "K"));
  EXPECT_TRUE(TextAt(k, 14, 16, "Ganze Bibel"));
  ASSERT_NO_FATAL_FAILURE(Type(k, "G"));
  EXPECT_TRUE(TextAt(k, 7, 7, "NACH BEGRIFF SUCHEN"));
  EXPECT_TRUE(TextAt(k, 7, 9, "Suchwort:    "));
  ASSERT_NO_FATAL_FAILURE(Type(k, "Jesus\r"));
  EXPECT_TRUE(TextAt(k, 7, 10, "[U]nd [O]der [<┘]=Weiter: "));
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kEnter));
  EXPECT_TRUE(TextAt(k, 7, 11, "Suche GROSS/klein egal (J/N)? "));
  ASSERT_NO_FATAL_FAILURE(Type(k, "J"));

  // The result frame after the run: the last book, its last chapter, every verse with "Jesus".
  EXPECT_TRUE(TextAt(k, 7, 13, "┌─────────────────────────┬───────────────────────┐"));
  EXPECT_TRUE(TextAt(k, 7, 14, "│ Datei:     OFFEN.TXT    │ Kapitel:     22       │"));
  EXPECT_TRUE(TextAt(k, 7, 16, "│ Gefunden:     943                               │"));
  EXPECT_EQ(k.Cell(20, 14).attr, kBrightWindowColour) << k.Dump();
  EXPECT_TRUE(TextAt(k, 7, 19, "Suchliste SUCH.DAT erstellt."));
  EXPECT_TRUE(TextAt(k, 7, 20, "Ausgabe der Suchliste an [D]rucker [F]ile [B]ildschirm ?"));
  std::ifstream in(k.workdir + "/SUCH.DAT", std::ios::binary);
  const std::string list((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(list.rfind("Gefundene Textstellen mit \"Jesus\"\r\n" + std::string(60, '-') + "\r\n", 0), 0u);
  EXPECT_NE(list.find("\r\n   Gefundene Verse: 943\r\n"), std::string::npos);

  // "B": the search list; find the first hit and swap into Matthew at its verse.
  ASSERT_NO_FATAL_FAILURE(Type(k, "B"));
  EXPECT_TRUE(TextAt(k, 1, 1, "KELM Text-Lister  │  Text: SUCH.DAT"));
  EXPECT_TRUE(TextAt(k, 1, 2, "Gefundene Textstellen mit \"Jesus\""));
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kF2));
  ASSERT_NO_FATAL_FAILURE(Type(k, "MATTH.TXT 1,\r"));
  EXPECT_TRUE(TextAt(k, 1, 2, "MATTH.TXT 1, 1"));
  const std::string page = k.Row(2) + k.Row(3) + k.Row(24);
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kF5));
  EXPECT_TRUE(TextAt(k, 1, 1, "KELM Text-Lister  │  Text: C:\\BIBEL\\MATTH.TXT"));
  EXPECT_TRUE(TextAt(k, 1, 2, "$1/1$ The book of the generation of Jesus Christ"));
  EXPECT_EQ(k.Cell(1, 2).attr, kBrightWindowColour) << k.Dump();
  EXPECT_EQ(k.Cell(1, 3).attr, kWindowColour) << k.Dump();

  // F5 again: back in the search list where it was left; Esc ends the reading.
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kF5));
  EXPECT_TRUE(TextAt(k, 1, 1, "KELM Text-Lister  │  Text: SUCH.DAT"));
  EXPECT_EQ(k.Row(2) + k.Row(3) + k.Row(24), page) << k.Dump();
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kEsc));
  EXPECT_TRUE(TextAt(k, 40, 13, "1.Suchwort: Jesus"));
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kF10));
  k.Send("J");
  ASSERT_TRUE(k.WaitExit()) << k.Dump();
  EXPECT_TRUE(k.status.exited && k.status.code == 0) << k.Dump();
}

}  // namespace
