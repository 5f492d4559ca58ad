// kelm4 on a real pseudo-terminal with the Bible tools: "Ausschnitt", "Index erstellen" and
// "Text ergänzen" from the main menu on small books, their files compared byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../common/host_files.h"
#include "harness.h"
#include "steps.h"

namespace {

namespace fs = std::filesystem;
using namespace e2e;

constexpr int kWindowColour = 0x17;
constexpr int kBrightWindowColour = 0x1F;

std::string Data(const std::string& name) { return Slurp(fs::path(KELM_TOOLS_DATA) / name); }

TEST(Kelm4Tools, ExtractIndexAndCompletionFromTheMainMenu) {
  Session k;
  ASSERT_TRUE(k.Prepare()) << k.error;
  // Drive C: is the working directory, which is also the program directory: KELM4.ABK there,
  // the books in C:\BIBEL.
  const fs::path c = k.workdir;
  fs::create_directories(c / "BIBEL");
  for (const char* book : {"1MOSE.TXT", "JOHANN.TXT", "OFFEN.TXT"})
    WriteHostFile(c / "BIBEL" / book, Data(book));
  WriteHostFile(c / "KELM4.ABK", Data("KELM4.ABK"));
  WriteHostFile(c / "BRIEF.TXT", Data("BRIEF.TXT"));
  ASSERT_TRUE(k.Start(KELM4_BINARY)) << k.error;
  ASSERT_TRUE(k.WaitIdle()) << k.Dump();
  ASSERT_NO_FATAL_FAILURE(Type(k, " "));

  // "Ausschnitt": 3,16 to 4,1 into SD.TXT, which does not exist yet.
  ASSERT_NO_FATAL_FAILURE(Type(k, "a"));
  EXPECT_TRUE(TextAt(k, 22, 10, "TEXTAUSSCHNITT ERSTELLEN"));
  EXPECT_EQ(k.Cell(22, 10).attr, kBrightWindowColour);
  EXPECT_TRUE(TextAt(k, 22, 12, "Anfangskapitel:     0"));
  ASSERT_NO_FATAL_FAILURE(Type(k, "3\r16\r4\r1\r"));
  EXPECT_TRUE(TextAt(k, 22, 16, "Datei: AUSSCHN.TXT_"));
  ASSERT_NO_FATAL_FAILURE(Type(k, "sd\r"));
  EXPECT_EQ(Slurp(c / "SD.TXT"), Data("extract_3_16-4_1.golden"));
  EXPECT_TRUE(TextAt(k, 1, 25, "F1 Hilfe│F2 SetUp")) << "back at the main menu";

  // "Index erstellen" on the current book, case matters, every word with its count.
  ASSERT_NO_FATAL_FAILURE(Type(k, "i"));
  EXPECT_TRUE(TextAt(k, 12, 9, "Anfertigung einer Wortliste"));
  EXPECT_TRUE(TextAt(k, 12, 11, "Datei [<┘]=Buch: _________________________"));
  ASSERT_NO_FATAL_FAILURE(Type(k, "\r"));
  EXPECT_TRUE(TextAt(k, 12, 11, "Datei [<┘]=Buch: C:\\BIBEL\\1MOSE.TXT"));
  ASSERT_NO_FATAL_FAILURE(Type(k, "n"));
  EXPECT_TRUE(TextAt(k, 12, 13, "98 Wörter gelesen."));
  EXPECT_TRUE(TextAt(k, 12, 14, "Davon 66 verschiedene."));
  ASSERT_NO_FATAL_FAILURE(Type(k, "\r0\rj"));
  EXPECT_TRUE(TextAt(k, 12, 20, "Index erstellt. Bitte Taste drücken."));
  EXPECT_EQ(k.Cell(12, 20).attr, kWindowColour);
  ASSERT_NO_FATAL_FAILURE(Type(k, " "));
  const std::string index = Slurp(c / "INDEX.TXT");
  EXPECT_EQ(index.substr(0, index.find("\r\n\r\n") + 4),
            "KELM-INDEX aus C:\\BIBEL\\1MOSE.TXT\r\n" + std::string(60, '-') + "\r\n\r\n");
  EXPECT_NE(index.find("\r\nAdam  2\r\n"), std::string::npos) << index;
  EXPECT_NE(index.find("\r\nUnd  8\r\n"), std::string::npos) << index;

  // "Text ergänzen": BRIEF.TXT into ZIEL.TXT.
  ASSERT_NO_FATAL_FAILURE(Type(k, "t"));
  EXPECT_TRUE(TextAt(k, 12, 11, "TEXTDATEI MIT BIBELSTELLEN ERGÄNZEN"));
  ASSERT_NO_FATAL_FAILURE(Type(k, "brief\rziel\r"));
  EXPECT_TRUE(TextAt(k, 12, 15, "Fehler! Buch HIOB.TXT nicht gefunden"));
  EXPECT_TRUE(TextAt(k, 12, 16, "Datei ziel.TXT erstellt. Bitte Taste drücken."));
  ASSERT_NO_FATAL_FAILURE(Type(k, " "));
  EXPECT_EQ(Slurp(c / "ZIEL.TXT"), Data("brief.golden"));

  // The same again with the source as target in another spelling: refused, the source intact.
  ASSERT_NO_FATAL_FAILURE(Type(k, "t"));
  ASSERT_NO_FATAL_FAILURE(Type(k, "\r\x19" "C:\\brief.txt\r"));
  EXPECT_TRUE(TextAt(k, 4, 21, "Fehler: Ziel und Quelle sind dieselbe Datei!"));
  ASSERT_NO_FATAL_FAILURE(Type(k, " "));
  EXPECT_EQ(Slurp(c / "BRIEF.TXT"), Data("BRIEF.TXT"));

  k.SendKey(Key::kF10);
  ASSERT_TRUE(k.WaitIdle()) << k.Dump();
  k.Send("j");
  ASSERT_TRUE(k.WaitExit()) << k.Dump();
}

}  // namespace
