#include "shell/setup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../common/host_files.h"
#include "../common/program_state.h"
#include "../common/screen_script.h"
#include "../common/test_drives.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "platform/memory.h"
#include "platform/video.h"
#include "shell/config.h"
#include "shell/dialog.h"
#include "shell/screen.h"
#include "ui/window.h"

namespace {

namespace fs = std::filesystem;

constexpr uint16_t kUp = 0x4800, kDown = 0x5000, kLeft = 0x4B00, kRight = 0x4D00, kF1 = 0x3B00;
constexpr uint16_t kF2 = 0x3C00, kEnter = 13, kEsc = 27;

// A configuration file as the program writes it.
const std::string kCanonical =
    "JOHANN.TXT\r\nD:\\TEXTE\\BIBEL\r\nMEIN.JOB\r\nDATEI2.JOB\r\nC:\\KELM\r\n1\r\n0\r\n2\r\n"
    "Licht\r\nFinsternis\r\n87\r\n14\r\n23\r\n31\r\n112\r\n95\r\n200\r\n";

std::vector<int16_t> help_topics;  // what the help hook was asked for
int book_changes = 0;              // calls of the book hook

// Drive C: with the program directory C:\KELM (the current directory) and C:\TEXTE; drive D:
// with D:\KELM. The dialogs run headless; each wait for a key takes the next step.
class SetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetHeadless();
    for (const char* d : {"c/KELM", "c/TEXTE", "d/KELM"}) fs::create_directories(root_ / d);
    tmp_.Enter("c/KELM");
    MapTestDrives(root_ / "c", root_ / "d");
    ResetProgramState();
    config.program_directory = "C:\\KELM";
    config.sound_switch = false;
    shell.main_screen_flag = true;
    help_topics.clear();
    book_changes = 0;
    setup_dialogs = {1, 1, [](int16_t topic) { help_topics.push_back(topic); }, [] { ++book_changes; }};
  }
  void TearDown() override {
    headless.on_wait = nullptr;
    EXPECT_EQ(dialogs.window_count, 0) << "a dialog window was left open";
    CloseAllWindows();
    EXPECT_EQ(memory.blocks, 0) << "memory left held";
  }

  // Runs a dialog to its end, every step used and every key read.
  static void Run(void (*dialog)(), std::vector<Step> steps) {
    RunAllSteps(dialog, std::move(steps));
    EXPECT_TRUE(input.keys.empty()) << "keys left unread";
  }
  static Step Keys(std::vector<uint16_t> keys) {
    return [keys] {
      for (uint16_t k : keys) PushKey(k);
    };
  }

  fs::path Cfg() const { return root_ / "c" / "KELM" / "KELM4.CFG"; }
  void PutCfg(const std::string& body) const { WriteHostFile(Cfg(), body); }

  TempDir tmp_{"setup"};
  const fs::path root_ = tmp_.path;
};

// ---------------------------------------------------------------------------------------------
// Setup

TEST_F(SetupTest, SetupShowsTheSettingsAndStoresTextsInCapitals) {
  config.bible_directory = "C:\\BIBEL";
  Run(::Setup, {
      [] {
        EXPECT_EQ(RowText(25, 1, 80), "Position anwählen und ggf. korrigieren"_cp);
        EXPECT_EQ(VideoCell(8, 6).ch, 0xDA);
        EXPECT_EQ(VideoCell(71, 20).ch, 0xD9);
        EXPECT_EQ(VideoCell(72, 21).attr, 0);  // the shadow
        EXPECT_EQ(RowText(7, 10, 40), "SETUP: Grundeinstellungen");
        EXPECT_EQ(VideoCell(10, 7).attr, 112);
        EXPECT_EQ(RowText(9, 10, 70), "Verzeichnis Bibel:     C:\\BIBEL");
        EXPECT_EQ(RowText(10, 33, 70), "C:\\KELM");
        EXPECT_EQ(RowText(11, 33, 70), "BUCH.JOB");
        EXPECT_EQ(RowText(12, 33, 70), "DATEI.JOB");
        EXPECT_EQ(ScreenRow(13, 33, 35), "AN ");
        EXPECT_EQ(ScreenRow(14, 33, 35), "AUS");
        EXPECT_EQ(ScreenRow(15, 33, 37), "IBM  ");
        EXPECT_EQ(RowText(17, 10, 30), "Zurück"_cp);
        EXPECT_EQ(VideoCell(11, 9).attr, 7);     // the highlight on the first entry
        EXPECT_EQ(VideoCell(10, 9).attr, 7 ^ 8);  // its hot letter
        EXPECT_EQ(VideoCell(11, 10).attr, 112);
        PushKey(kEnter);
      },
      [] {  // the Bible directory field: the first letter replaces it
        EXPECT_EQ(RowText(9, 33, 70), "C:\\BIBEL" + std::string(22, '_'));
        QueueText("d:\\bibel\xe1\x84\r");  // ß and ä in small letters
      },
      [] {
        EXPECT_EQ(RowText(9, 33, 70), "D:\\BIBEL\xe1\x8e");  // shown as stored, without the marks
        Keys({kDown, kDown, kEnter})();
      },
      [] { QueueText("mein.job\x1b"); },  // Esc keeps what was typed
      Keys({kDown, kDown, kDown, kEnter}),  // Ton
      [] {
        EXPECT_EQ(ScreenRow(14, 33, 35), "AN ");
        Keys({kDown, kEnter})();  // Drucker
      },
      [] {
        EXPECT_EQ(ScreenRow(15, 33, 37), "EPSON");
        Keys({kEnter})();
      },
      [] {
        EXPECT_EQ(ScreenRow(15, 33, 37), "IBM  ");
        Keys({kEnter})();
      },
      Keys({kEsc}),
  });
  EXPECT_EQ(config.bible_directory, "D:\\BIBEL\xe1\x8e");
  EXPECT_EQ(config.book_batch, "MEIN.JOB");
  EXPECT_TRUE(config.sound_switch);
  EXPECT_EQ(config.printer_type, 2);
  EXPECT_EQ(setup_dialogs.setup_choice, 0);  // Esc: the next visit starts on the first entry
  EXPECT_EQ(book_changes, 1);
  EXPECT_FALSE(fs::exists(Cfg())) << "only saving writes the file";
  EXPECT_EQ(RowText(25, 1, 80), std::string(kFunctionKeyBar));  // the main screen again
  EXPECT_EQ(VideoCell(37, 9).ch, 0xDA);
}

TEST_F(SetupTest, SetupKeepsItsLastEntryAndShowsHelpInPlace) {
  // The help opens its window over the dialog and closes it again, as the help viewer does.
  setup_dialogs.show_help = [](int16_t topic) {
    help_topics.push_back(topic);
    OpenTitledWindow(HelpWindowColour(), 5, 3, 75, 21, "HILFE");
    CloseShadowWindow();
  };
  Run(::Setup, {
      Keys({kDown, kDown, kDown, kDown, kDown, kDown, kF1}),  // F1 on "Drucker"
      [] {
        EXPECT_EQ(help_topics, std::vector<int16_t>{10});
        EXPECT_EQ(RowText(25, 1, 80), "Position anwählen und ggf. korrigieren"_cp);
        EXPECT_EQ(VideoCell(11, 15).attr, 7) << "still on Drucker";
        // The dialog stands as before the help: its title and entries in their places.
        EXPECT_EQ(RowText(7, 10, 40), "SETUP: Grundeinstellungen");
        EXPECT_EQ(RowText(9, 10, 70), "Verzeichnis Bibel:     C:\\BIBEL");
        EXPECT_EQ(RowText(16, 10, 30), "Speichern & Ende");
        Keys({kF2, kDown, kDown, kEnter})();  // another function key does nothing
      },
  });
  EXPECT_EQ(setup_dialogs.setup_choice, 9);
  Run(::Setup, {
      [] {
        EXPECT_EQ(VideoCell(11, 17).attr, 7) << "the next visit starts on Zurück";
        PushKey(kEnter);
      },
  });
}

TEST_F(SetupTest, ColourOffShowsMonochromeAtOnceAndTheFileKeepsTheColours) {
  const uint8_t mono[7] = {7, 112, 7, 14, 112, 112, 112};
  const std::string colours = "87\r\n14\r\n23\r\n31\r\n112\r\n95\r\n7\r\n";
  // Farbe off, then "Speichern & Ende": the colours written are the configured ones.
  Run(::Setup, {Keys({kDown, kDown, kDown, kDown, kEnter, kDown, kDown, kDown, kEnter})});
  EXPECT_FALSE(config.colour_switch);
  EXPECT_EQ(0, std::memcmp(config.colour_slots, mono, 7)) << "monochrome at once";
  EXPECT_EQ(VideoCell(6, 9).attr, 7) << "the menu box in the monochrome menu colour";
  std::string file = Slurp(Cfg());
  EXPECT_EQ(file.substr(file.size() - colours.size()), colours);
  EXPECT_NE(file.find("\r\nC:\\KELM\r\n0\r\n0\r\n1\r\n"), std::string::npos) << file;
  // Farbe on again: the slots keep the monochrome palette, the file still the colours.
  Run(::Setup, {Keys({kUp, kUp, kUp, kEnter, kDown, kDown, kDown, kEnter})});
  EXPECT_TRUE(config.colour_switch);
  EXPECT_EQ(0, std::memcmp(config.colour_slots, mono, 7));
  file = Slurp(Cfg());
  EXPECT_EQ(file.substr(file.size() - colours.size()), colours);
}

// ---------------------------------------------------------------------------------------------
// Saving and recalling

TEST_F(SetupTest, AFileReadAndSavedIsTheSameByteForByte) {
  PutCfg(kCanonical);
  LoadConfiguration();
  const Configuration read = config;
  fs::remove(Cfg());
  SaveConfiguration();
  EXPECT_EQ(Slurp(Cfg()), kCanonical);
  LoadConfiguration();
  EXPECT_EQ(config.book_file, read.book_file);
  EXPECT_EQ(config.second_search_word, read.second_search_word);
  EXPECT_EQ(0, std::memcmp(config.colour_slots, read.colour_slots, kColourSlots));
  EXPECT_EQ(dialogs.window_count, 0);
  // Colour off: the file keeps the colours of the save area, and reads back to the same record.
  std::string off = kCanonical;
  off.replace(off.find("KELM\r\n1\r\n"), 9, "KELM\r\n0\r\n");
  PutCfg(off);
  LoadConfiguration();
  SaveConfiguration();
  EXPECT_EQ(Slurp(Cfg()), off);
}

TEST_F(SetupTest, ASaveThatFailsSaysSoAndKeepsTheOldFile) {
  struct Case {
    const char* what;
    mode_t file_mode, dir_mode;  // of KELM4.CFG and of C:\KELM
    bool disk_full;
    const char* message;
  };
  const Case cases[] = {
      {"a read-only file", 0444, 0755, false, "Fehler: Datei kann nicht geöffnet werden!"},
      {"a read-only directory", 0644, 0555, false, "Fehler: Datei kann nicht geöffnet werden!"},
      {"a full disk", 0644, 0755, true, "Fehler: Datenträger voll! Datei nicht gespeichert."},
  };
  const fs::path dir = root_ / "c" / "KELM";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.dir_mode == 0555 && geteuid() == 0) continue;  // the host lets root write there
    PutCfg(kCanonical);
    chmod(Cfg().c_str(), c.file_mode);
    chmod(dir.c_str(), c.dir_mode);
    config.book_file = "RUT.TXT";
    {
      std::optional<DiskFullAfter> full;
      if (c.disk_full) full.emplace(16);
      Run(SaveConfiguration, {[&] {
            EXPECT_EQ(MessageBoxText(), cp437::FromUtf8(c.message));
            PushKey(' ');
          }});
    }
    chmod(dir.c_str(), 0755);
    chmod(Cfg().c_str(), 0644);
    EXPECT_EQ(Slurp(Cfg()), kCanonical);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "nothing left beside it";
  }
}

TEST_F(SetupTest, ASaveBlockedByADirectoryOrAMissingDirectoryShowsErrorTwo) {
  for (const char* dir : {"C:\\TEXTE\\FEHLT", "C:\\TEXTE"}) {
    SCOPED_TRACE(dir);
    fs::create_directories(root_ / "c" / "TEXTE" / "KELM4.CFG");
    config.program_directory = dir;
    Run(SaveConfiguration, {[] {
          EXPECT_EQ(MessageBoxText(), "Fehler: Datei kann nicht geöffnet werden!"_cp);
          PushKey(' ');
        }});
    EXPECT_TRUE(fs::is_directory(root_ / "c" / "TEXTE" / "KELM4.CFG"));
  }
}

TEST_F(SetupTest, RecallChangesDriveAndDirectoryAndReadsTheFileThere) {
  std::string other = kCanonical;
  other.replace(other.find("C:\\KELM"), 7, "D:\\KELM");
  WriteHostFile(root_ / "d" / "KELM" / "KELM4.CFG", other);
  config.program_directory = "d:\\kelm";
  RecallConfiguration();
  EXPECT_EQ(DosCurrentDrive(), 'D');
  EXPECT_EQ(DosCurrentDirectory(), "D:\\KELM");
  EXPECT_EQ(config.book_file, "JOHANN.TXT");
  EXPECT_EQ(config.first_search_word, "Licht");
  EXPECT_EQ(config.colour_slots[6], 200);
  EXPECT_EQ(book_changes, 1);
  EXPECT_EQ(RowText(10, 40, 75), "Buch:       JOHANN.TXT") << "the main screen shows it";
}

TEST_F(SetupTest, RecallFromAnUnreachableDirectoryShowsErrorSevenAndChangesNothing) {
  for (const char* dir : {"Q:\\KELM", "C:\\FEHLT"}) {
    SCOPED_TRACE(dir);
    config.program_directory = dir;
    config.book_file = "RUT.TXT";
    Run(RecallConfiguration, {[] {
          EXPECT_EQ(MessageBoxText(), "Fehler: Kelm-Pfad falsch angegeben? Wechsel nicht möglich!"_cp);
          PushKey(' ');
        }});
    EXPECT_EQ(config.book_file, "RUT.TXT");
    EXPECT_EQ(config.program_directory, dir);
    EXPECT_EQ(DosCurrentDirectory(), "C:\\KELM");
    EXPECT_EQ(book_changes, 0);
  }
}

// ---------------------------------------------------------------------------------------------
// Colours

// Where the selection box's top-left corner is and what it shows.
struct BoxSeen {
  int col = 0, row = 0;  // its ┌, 0 when none is found
  std::string number;    // the attribute written in it
};
BoxSeen FindBox() {
  BoxSeen b;
  for (int row = 14; row <= 25 && b.col == 0; ++row)
    for (int col = 8; col <= 74; ++col)
      if (VideoCell(col, row).ch == 0xDA && VideoCell(col, row).attr == 15) {
        b = {col, row, ScreenRow(row + 1, col + 1, col + 3)};
        break;
      }
  return b;
}

TEST_F(SetupTest, TheScaleShowsTheAttributesAndTheBoxMovesWithinItsLimits) {
  struct Case {
    int start;
    std::vector<uint16_t> keys;  // before the last key
    uint16_t last;               // Enter or Esc
    int want;
    int col, row;  // the box when the last key was taken
  };
  const Case cases[] = {
      {87, {}, kEnter, 87, 36, 19},
      {87, {kRight}, kEnter, 88, 40, 19},
      {87, {kDown}, kEnter, 103, 36, 20},
      {87, {kLeft, kUp, 'x'}, kEsc, 70, 32, 18},  // Esc takes the attribute under the box too
      {5, {kUp}, kEnter, 5, 28, 14},          // the first row: Up does nothing
      {120, {kDown}, kEnter, 120, 40, 21},    // the last row: Down does nothing
      {32, {kLeft}, kEnter, 32, 8, 16},       // a multiple of 16: Left does nothing
      {47, {kRight}, kEnter, 47, 68, 16},     // the end of a row: Right does nothing
      {200, {}, kEnter, 200, 40, 23},         // from the file: below the scale (kept on screen)
      {200, {kDown, kUp, kUp, kUp, kUp, kUp}, kEnter, 120, 40, 21},  // Up: back, 16 at a time
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    uint8_t slot = static_cast<uint8_t>(c.start);
    std::vector<uint16_t> keys = c.keys;
    bool first = true;
    headless.on_wait = [&] {
      if (first) {  // the scale: 8 rows of 16 attributes, each number in itself
        first = false;
        EXPECT_EQ(RowText(13, 7, 74).substr(0, 2), "\xC9\xCD");
        EXPECT_NE(ScreenRow(13).find("\xB5 Farbskala \xC6"), std::string::npos);
        EXPECT_EQ(ScreenRow(15, 8, 15), "   0   1");
        EXPECT_EQ(VideoCell(11, 15).attr, 0);
        EXPECT_EQ(VideoCell(15, 15).attr, 1);
        EXPECT_EQ(ScreenRow(22, 68, 71), " 127");
        EXPECT_EQ(VideoCell(71, 22).attr, 127);
      }
      if (!keys.empty()) {
        PushKey(keys.front());
        keys.erase(keys.begin());
        return;
      }
      const BoxSeen b = FindBox();
      EXPECT_EQ(b.col, c.col);
      EXPECT_EQ(b.row, c.row);
      EXPECT_EQ(std::stoi(b.number), c.want);
      EXPECT_EQ(VideoCell(c.col + 2, c.row + 1).attr, c.want);
      PushKey(c.last);
    };
    FillPattern();
    const std::vector<Cell> before = Snapshot();
    ColourScale(slot);
    headless.on_wait = nullptr;
    EXPECT_EQ(slot, c.want);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), std::begin(video.cells),
                           [](const Cell& a, const Cell& b) { return a.ch == b.ch && a.attr == b.attr; }))
        << "the scale is gone";
  }
}

TEST_F(SetupTest, TheChooserWalksTheSevenSlotsAndTheColoursShowAtOnce) {
  std::vector<Step> steps = {
      [] {  // the "Sonstiges" menu
        EXPECT_EQ(RowText(25, 1, 80), "Mit [<┘] Sonderfunktion wählen"_cp);
        EXPECT_EQ(VideoCell(12, 15).ch, 0xDA);
        EXPECT_EQ(VideoCell(35, 22).ch, 0xD9);
        EXPECT_EQ(RowText(19, 14, 34), "Config. Rückruf"_cp);
        PushKey('f');
      },
      [] {  // the first slot on the scale; the menu window is gone
        EXPECT_EQ(dialogs.window_count, 0);
        EXPECT_EQ(VideoCell(12, 12).ch, 0xB0);
        EXPECT_EQ(VideoCell(10, 2).ch, 0xC9);
        EXPECT_EQ(VideoCell(70, 10).ch, 0xBC);
        EXPECT_EQ(RowText(25, 1, 80), "Farbe wählen mit [<┘] / weiter mit [ESC]"_cp);
        EXPECT_EQ(ScreenRow(3, 12, 35), "-->  Menufarbe          ");
        EXPECT_EQ(VideoCell(12, 3).attr, 87);
        EXPECT_EQ(FindBox().col, 36);
        Keys({kRight, kEnter})();
      },
      [] {
        EXPECT_EQ(ScreenRow(3, 12, 35), "-->  MENUFARBE          ");
        EXPECT_EQ(VideoCell(12, 3).attr, 88);
        EXPECT_EQ(ScreenRow(4, 12, 35), "-->  Balkenfarbe        ");
        EXPECT_EQ(VideoCell(12, 4).attr, 14);
        Keys({kDown, kEsc})();  // 30
      },
  };
  for (int slot = 3; slot <= 7; ++slot) steps.push_back(Keys({kEnter}));
  steps.push_back([] {
    EXPECT_EQ(ScreenRow(8, 12, 35), "-->  FUßZEILE           "_cp);
    EXPECT_EQ(ScreenRow(7, 12, 35), "-->  HILFS-FENSTER-FARBE");
    EXPECT_EQ(MessageBoxText(), "Diese Änderungen sichern (J/N) ?"_cp);
    EXPECT_EQ(VideoCell(4, 21).attr, 88) << "the message box in the new menu colour";
    PushKey('j');
  });
  Run(SpecialFunctionsMenu, steps);
  EXPECT_EQ(config.colour_slots[0], 88);
  EXPECT_EQ(config.colour_slots[1], 30);
  EXPECT_EQ(VideoCell(6, 9).attr, 88) << "the main screen in the new colours";
  const std::string file = Slurp(Cfg());
  EXPECT_EQ(file.substr(file.size() - 28), "88\r\n30\r\n23\r\n31\r\n112\r\n95\r\n7\r\n");
}

TEST_F(SetupTest, NoColourChoiceInMonochrome) {
  config.colour_switch = false;
  ApplyMonochromePalette();
  Run(ColourChooser, {[] {
        EXPECT_EQ(MessageBoxText(), "Bei S/W Darstellung keine Farbeinstellung möglich."_cp);
        PushKey(' ');
      }});
  EXPECT_EQ(config.colour_slots[0], 7);
  EXPECT_EQ(shell.colour_save_area[0], 87);
  EXPECT_FALSE(fs::exists(Cfg()));
}

// ---------------------------------------------------------------------------------------------
// "Sonstiges"

TEST_F(SetupTest, TheMenuKeepsItsLastEntryAndClosesItsWindowAfterHelpAndPause) {
  Run(SpecialFunctionsMenu, {Keys({kDown, kDown, kF1})});
  EXPECT_EQ(help_topics, std::vector<int16_t>{10});
  EXPECT_EQ(RowText(25, 1, 80), std::string(kFunctionKeyBar));
  Run(SpecialFunctionsMenu, {
      [] {
        EXPECT_EQ(VideoCell(15, 18).attr, 14) << "on Config. speichern again";
        PushKey(kEnter);
      },
  });
  EXPECT_TRUE(fs::exists(Cfg()));
  Run(SpecialFunctionsMenu, {
      Keys({'p'}),
      [] {  // the pause: a black screen
        EXPECT_EQ(VideoCell(20, 18).attr, 0);
        PushKey(' ');
      },
  });
  EXPECT_EQ(VideoCell(37, 9).ch, 0xDA) << "the main screen";
  EXPECT_EQ(setup_dialogs.special_choice, 5);
  const std::string main_screen = ScreenDump();
  Run(SpecialFunctionsMenu, {Keys({kEsc})});
  EXPECT_EQ(ScreenDump(), main_screen) << "the window's cells back";
  EXPECT_EQ(setup_dialogs.special_choice, 0);
}

}  // namespace
