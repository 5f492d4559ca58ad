#include "app/mainmenu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/headless.h"
#include "../common/host_files.h"
#include "../common/screen_script.h"
#include "../common/test_drives.h"
#include "platform/dos.h"
#include "platform/input.h"
#include "platform/video.h"
#include "shell/config.h"
#include "shell/screen.h"

namespace {

namespace fs = std::filesystem;

// Runs the whole program headless; at each wait for a key the next step looks at the screen and
// queues keys. Returns the number of steps used.
std::size_t RunProgram(std::vector<Step> steps) { return RunScript(RunKelm4, std::move(steps)); }

int HighlightedEntry() {
  for (int row = 10; row <= 21; ++row)
    if (VideoCell(9, row).attr == 0x0E) return row - 9;
  return 0;
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetHeadless();
    config = Configuration{};
    shell = Shell{};
    tmp_.Enter();
    MapTestDrives(dir_);
  }
  TempDir tmp_{"menu"};
  const fs::path dir_ = tmp_.path;
};

TEST_F(ProgramTest, TitleMainScreenMenuPauseAndExitQuestion) {
  const std::size_t used = RunProgram({
      [] {  // the title screen, after its second
        EXPECT_EQ(headless.clock_ms, 1000u);
        EXPECT_EQ(ScreenRow(25, 1, 20), "Bitte Taste drücken."_cp);
        EXPECT_EQ(VideoCell(1, 25).attr, 30);
        EXPECT_EQ(VideoCell(6, 9).ch, 0xDA);
        EXPECT_EQ(VideoCell(74, 22).ch, 0xD9);
        EXPECT_EQ(VideoCell(75, 10).attr, 7);  // the shadow band
        EXPECT_EQ(VideoCell(1, 1).ch, 0xB0);  // the logo on the ░ background
        EXPECT_EQ(VideoCell(2, 1).ch, 0xDB);
        EXPECT_EQ(VideoCell(40, 24).ch, 0xB0);
        PushKey('x');
      },
      [] {  // the main screen
        EXPECT_EQ(ScreenRow(25, 1, 78),
                  "F1 Hilfe│F2 SetUp│F3 Reset│F4 Sichern│                      │F9 Pause│F10 Ende"_cp);
        EXPECT_EQ(VideoCell(1, 25).attr, 0x5F);
        EXPECT_EQ(VideoCell(37, 9).ch, 0xDA);
        EXPECT_EQ(VideoCell(76, 16).ch, 0xD9);
        EXPECT_EQ(VideoCell(37, 9).attr, 0x17);
        EXPECT_EQ(VideoCell(6, 9).attr, 0x57);
        EXPECT_EQ(ScreenRow(10, 40, 60), "Buch:       1MOSE.TXT");
        EXPECT_EQ(ScreenRow(11, 40, 55), "Byte Buch:  ??? ");  // no KELM4.SZE
        EXPECT_EQ(ScreenRow(12, 40, 53), "Byte Datei: 0 ");
        EXPECT_EQ(ScreenRow(13, 40, 51), "1.Suchwort: ");
        EXPECT_EQ(ScreenRow(15, 40, 51), "Speicher:   ");
        EXPECT_NE(VideoCell(52, 15).ch, ' ');
        EXPECT_EQ(VideoCell(52, 15).attr, 0x17);
        EXPECT_EQ(ScreenRow(10, 8, 28), "Wählen (Buch)        "_cp);
        EXPECT_EQ(ScreenRow(21, 8, 28), "Quit                 ");
        EXPECT_EQ(VideoCell(8, 10).attr, 0x0E ^ 8);  // hot letter of the highlighted entry
        EXPECT_EQ(VideoCell(8, 11).attr, 0x57 ^ 8);
        EXPECT_EQ(HighlightedEntry(), 1);
        PushKey(0x5000);  // Down
      },
      [] {
        EXPECT_EQ(HighlightedEntry(), 2);
        PushKey('k');  // Konkordanz
      },
      [] {
        EXPECT_EQ(ScreenRow(15, 14, 33), "Buch                ");  // its scope menu
        PushKey(27);
      },
      [] {
        EXPECT_EQ(HighlightedEntry(), 5);
        PushKey(0x4300);  // F9
      },
      [] {  // the pause: a black screen
        EXPECT_EQ(VideoCell(1, 1).ch, ' ');
        EXPECT_EQ(VideoCell(1, 1).attr, 0);
        EXPECT_EQ(VideoCell(80, 25).attr, 0);
        PushKey(' ');
      },
      [] {
        EXPECT_EQ(VideoCell(1, 25).attr, 0x5F);
        EXPECT_EQ(HighlightedEntry(), 5);
        PushKey(27);  // Esc: back to entry 1
      },
      [] {
        EXPECT_EQ(HighlightedEntry(), 1);
        PushKey(0x5100);  // PgDn to "Quit", then F1 there does nothing
        PushKey(0x3B00);
      },
      [] {
        EXPECT_EQ(HighlightedEntry(), 12);
        PushKey(0x4400);  // F10
      },
      [] {
        EXPECT_EQ(ScreenRow(25, 1, 34), " Sie wollen KELM verlassen (J/N) ?");
        EXPECT_EQ(VideoCell(1, 25).attr, 0x5F);
        PushKey('x');  // ignored
      },
      [] {
        EXPECT_EQ(ScreenRow(25, 1, 34), " Sie wollen KELM verlassen (J/N) ?");
        PushKey(27);  // Esc = N: the menu again
      },
      [] {
        EXPECT_EQ(VideoCell(1, 25).ch, 'F');
        PushKey('Q');  // "Quit" by its hot letter
      },
      [] { PushKey(13); },  // Enter = J
  });
  EXPECT_EQ(used, 13u);
  EXPECT_EQ(ScreenRow(1, 1, static_cast<int>(ProductLine().size())), ProductLine());
  EXPECT_EQ(VideoCell(1, 1).attr, 7);
  EXPECT_EQ(ScreenRow(2), std::string(80, ' '));
  EXPECT_FALSE(fs::exists(dir_ / "KELM4.CFG"));
}

// The dispatch on "Quit": F5 to F8 run the highlighted entry as Enter does; F1 (no help topic for
// entries 11 and 12) and leaving the one-column menu sideways run nothing.
TEST_F(ProgramTest, FunctionKeysAndSidewaysKeysOnQuit) {
  struct Case {
    RawKey key;
    bool quits;
  };
  const Case cases[] = {{0x3F00, true},  {0x4000, true},  {0x4100, true},  {0x4200, true},
                        {0x3B00, false}, {0x4B00, false}, {0x4D00, false}};
  for (const Case& c : cases) {
    ResetHeadless();
    config = Configuration{};
    shell = Shell{};
    bool asked = false;
    RunProgram({
        [] { PushKey(' '); },
        [] { PushKey(0x5100); },  // PgDn: "Quit"
        [&] { PushKey(c.key); },
        [&] {
          asked = ScreenRow(25, 1, 34) == " Sie wollen KELM verlassen (J/N) ?";
          if (!asked) {
            EXPECT_EQ(HighlightedEntry(), 12) << c.key;
            PushKey(0x4400);  // F10
          }
          PushKey('j');
        },
    });
    EXPECT_EQ(asked, c.quits) << "key " << std::hex << c.key;
  }
}

// "Datei-Manager" shows the grid of the current directory; a directory entered there stays the
// current one, and F10 brings the main screen back whole.
TEST_F(ProgramTest, TheFileManagerFromTheMainMenu) {
  fs::create_directories(dir_ / "TEXTE");
  RunProgram({
      [] { PushKey(' '); },
      [] { PushKey('D'); },
      [] {
        EXPECT_EQ(ScreenRow(1, 1, 38), " KELM Datei-Manager │ Verzeichnis: C:\\"_cp);
        EXPECT_EQ(ScreenRow(3, 18, 31), "    \x10TEXTE    ");  // centred in its column
        PushKey(0x4D00);  // Right
        PushKey(13);
      },
      [] {
        EXPECT_EQ(ScreenRow(1, 36, 43), "C:\\TEXTE");
        PushKey(0x4400);  // F10
      },
      [] {
        EXPECT_EQ(ScreenRow(25, 1, 78), kFunctionKeyBar);
        EXPECT_EQ(ScreenRow(10, 40, 60), "Buch:       1MOSE.TXT");
        EXPECT_EQ(HighlightedEntry(), 9);
        PushKey(0x4400);
      },
      [] { PushKey('j'); },
  });
  EXPECT_EQ(DosCurrentDirectory(), "C:\\TEXTE");
}

TEST_F(ProgramTest, SoundsOnlyWithTheSoundSwitch) {
  RunProgram({[] { PushKey(' '); }, [] { PushKey(0x4400); }, [] { PushKey('j'); }});
  // Two clicks before the first key of the exit question, then one per key.
  EXPECT_EQ(headless.tones, (std::vector<unsigned>{575, 575}));
  ResetHeadless();
  MapTestDrives(dir_);
  config = Configuration{};
  shell = Shell{};
  WriteHostFile("KELM4.CFG", "1MOSE.TXT\nC:\\BIBEL\nBUCH.JOB\nDATEI.JOB\nC:\\KELM\n1\n0\n1\n");
  RunProgram({[] { PushKey(' '); }, [] { PushKey(0x4400); }, [] { PushKey('j'); }});
  EXPECT_TRUE(headless.tones.empty());
}

// The help window's first text line (row 4 from column 6).
std::string HelpLine(int k) { return ScreenRow(3 + k, 6, 30); }

TEST_F(ProgramTest, HelpTopicsBookChoiceAndListing) {
  std::ofstream("KELM4.HLP", std::ios::binary)
      << "#0\r\nx\r\nAllgemein\r\n#\r\n#1\r\nx\r\nBuch w\x84hlen\r\n#\r\n#2\r\nx\r\nListen\r\n#\r\n";
  fs::create_directories(dir_ / "BIBEL");
  WriteHostFile(dir_ / "BIBEL" / "JOHANN.TXT", "$1/1$ Im Anfang war das Wort\r\n");
  const std::size_t used = RunProgram({
      [] { PushKey(' '); },
      [] {
        PushKey(0x3B00);  // F1 on "Wählen (Buch)"
      },
      [] {
        EXPECT_EQ(ScreenRow(3, 38, 42), "HILFE");
        EXPECT_EQ(HelpLine(1), "Buch w\x84hlen              ");
        PushKey(' ');
      },
      [] {
        EXPECT_EQ(ScreenRow(25, 1, 78), kFunctionKeyBar);
        EXPECT_EQ(HighlightedEntry(), 1);
        PushKey(0x5000);
        PushKey(0x3B00);  // F1 on "Listen"
      },
      [] {
        EXPECT_EQ(HelpLine(1), "Listen                   ");
        PushKey(' ');
      },
      [] {
        PushKey(0x4800);
        PushKey(13);  // "Wählen (Buch)": the grid
      },
      [] {
        EXPECT_EQ(ScreenRow(11, 5, 13), "1.MOSE   ");
        for (int i = 0; i < 4; ++i) PushKey(0x4D00);
        PushKey(0x5000);
        PushKey(0x5000);
        PushKey(13);  // JOHANNES
      },
      [] {
        EXPECT_EQ(ScreenRow(10, 40, 61), "Buch:       JOHANN.TXT");
        EXPECT_EQ(ScreenRow(12, 40, 54), "Byte Datei: 30 ");
        PushKey('L');  // "Listen" by its hot letter
      },
      [] {
        EXPECT_EQ(ScreenRow(1, 1, 46), "KELM Text-Lister  │  Text: C:\\BIBEL\\JOHANN.TXT"_cp);
        EXPECT_EQ(ScreenRow(2, 1, 28), "$1/1$ Im Anfang war das Wort");
        PushKey(27);
      },
      [] {  // the main screen again
        EXPECT_EQ(ScreenRow(10, 40, 61), "Buch:       JOHANN.TXT");
        EXPECT_EQ(HighlightedEntry(), 2);
        PushKey('H');  // "Hilfe": the general topic
      },
      [] {
        EXPECT_EQ(HelpLine(1), "Allgemein                ");
        PushKey(' ');
      },
      [] {
        EXPECT_EQ(HighlightedEntry(), 11);
        PushKey(0x4400);
      },
      [] { PushKey('j'); },
  });
  EXPECT_EQ(used, 13u);
}

// F2, F4, F3 and "Sonstiges" from the main menu: the setup dialog with its help, the status panel
// after a Bible directory without the book, the file saved to the program directory (here the
// start directory C:\) and read again after it was changed by hand.
TEST_F(ProgramTest, SetupSaveAndRecallFromTheMainMenu) {
  std::ofstream("KELM4.HLP", std::ios::binary) << "#10\r\nx\r\nSonstiges und SetUp\r\n#\r\n";
  fs::create_directories(dir_ / "BIBEL");
  std::ofstream(dir_ / "BIBEL" / "1MOSE.TXT", std::ios::binary) << "$1/1$ Am Anfang\r\n";
  const std::size_t used = RunProgram({
      [] { PushKey(' '); },
      [] {
        EXPECT_EQ(ScreenRow(12, 40, 54), "Byte Datei: 17 ");
        PushKey(0x3C00);  // F2
      },
      [] {
        EXPECT_EQ(ScreenRow(7, 10, 34), "SETUP: Grundeinstellungen");
        PushKey(0x3B00);  // F1: the help of the setup dialog
      },
      [] {
        EXPECT_EQ(ScreenRow(4, 6, 24), "Sonstiges und SetUp");
        PushKey(' ');
      },
      [] {
        PushKey(13);
        QueueText("c:\\fehlt\r");
        PushKey(27);
      },
      [] {
        EXPECT_EQ(ScreenRow(25, 1, 78), kFunctionKeyBar);
        EXPECT_EQ(ScreenRow(12, 40, 54), "Byte Datei: 0  ") << "no 1MOSE.TXT in C:\\FEHLT";
        PushKey(0x3E00);  // F4
      },
      [this] {
        std::ifstream in(dir_ / "KELM4.CFG", std::ios::binary);
        std::string book, bible;
        std::getline(in, book);
        std::getline(in, bible);
        EXPECT_EQ(bible, "C:\\FEHLT\r");
        std::ofstream(dir_ / "KELM4.CFG", std::ios::binary)
            << "JOHANN.TXT\r\nC:\\BIBEL\r\nBUCH.JOB\r\nDATEI.JOB\r\nC:\\\r\n1\r\n0\r\n1\r\nWort\r\n";
        PushKey(0x3D00);  // F3
      },
      [] {
        EXPECT_EQ(ScreenRow(10, 40, 61), "Buch:       JOHANN.TXT");
        EXPECT_EQ(ScreenRow(13, 40, 55), "1.Suchwort: Wort");
        PushKey('S');  // "Sonstiges"
      },
      [] {
        EXPECT_EQ(ScreenRow(16, 14, 18), "SetUp");
        PushKey(27);
      },
      [] {
        EXPECT_EQ(HighlightedEntry(), 10);
        PushKey(0x4400);
      },
      [] { PushKey('j'); },
  });
  EXPECT_EQ(used, 11u);
}

TEST(ScreenServices, AskStrictYesNoIgnoresEnterAndEsc) {
  ResetHeadless();
  config.sound_switch = false;
  for (RawKey k : {RawKey{13}, RawKey{27}, RawKey{'x'}, RawKey{'n'}}) PushKey(k);
  AskStrictYesNo();
  EXPECT_EQ(shell.answer_key, 'N');
  PushKey('j');
  AskYesNo();
  EXPECT_EQ(shell.answer_key, 'J');
  PushKey(27);
  AskYesNo();
  EXPECT_EQ(shell.answer_key, 'N');
}

// One click before the question and one before every key read, each 575 Hz for 75 ms.
TEST(ScreenServices, YesNoQuestionsClickBeforeEveryKey) {
  ResetHeadless();
  config.sound_switch = true;
  for (RawKey k : {RawKey{13}, RawKey{27}, RawKey{'x'}, RawKey{'J'}}) PushKey(k);
  AskStrictYesNo();
  EXPECT_EQ(shell.answer_key, 'J');
  EXPECT_EQ(headless.tones, std::vector<unsigned>(5, 575));
  EXPECT_EQ(headless.tone_ms, 5 * 75u);
  headless.tones.clear();
  for (RawKey k : {RawKey{'y'}, RawKey{0x3B00}, RawKey{13}}) PushKey(k);
  AskYesNo();
  EXPECT_EQ(shell.answer_key, 'J');
  EXPECT_EQ(headless.tones, std::vector<unsigned>(4, 575));
}

}  // namespace
