/*
 * Checks how LoadConfiguration turns the lines of KELM4.CFG into the global config record. Tests
 * other than the first write the file into the temporary directory mapped as drive C:, run the
 * loader and compare fields, colour slots and, with colour off, the save area in shell. Lines are
 * matched by position, so a body must keep their order: book, Bible directory, two batch files,
 * program directory, colour, sound, printer, two search words, seven colours.
 */
#include "shell/config.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/headless.h"
#include "../common/host_files.h"
#include "../common/test_drives.h"

namespace {

namespace fs = std::filesystem;

// Each test runs in a fresh empty directory with a fresh configuration record.
class LoadConfigurationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetHeadless();
    tmp_.Enter();
    MapTestDrives(dir_);  // the start directory is the root of C:
    // config and shell are globals that outlive a test, so both are reset here or values would
    // leak into the next one.
    config = Configuration{};
    shell = Shell{};
  }
  void Write(const std::string& body) { WriteHostFile(dir_ / "KELM4.CFG", body); }
  // tmp_ must stay declared before dir_: members are initialised in declaration order and dir_
  // copies tmp_.path.
  TempDir tmp_{"config"};
  const fs::path dir_ = tmp_.path;
};

TEST_F(LoadConfigurationTest, DefaultsWithoutFileAndNothingCreated) {
  LoadConfiguration();
  EXPECT_EQ(config.book_file, "1MOSE.TXT");
  EXPECT_EQ(config.bible_directory, "C:\\BIBEL");
  EXPECT_EQ(config.book_batch, "BUCH.JOB");
  EXPECT_EQ(config.file_batch, "DATEI.JOB");
  EXPECT_FALSE(config.program_directory.empty());
  EXPECT_LE(config.program_directory.size(), 30u);
  EXPECT_EQ(config.program_directory, "C:\\");
  EXPECT_TRUE(config.colour_switch);
  EXPECT_TRUE(config.sound_switch);
  EXPECT_EQ(config.printer_type, 1);
  EXPECT_TRUE(config.first_search_word.empty());
  const uint8_t want[7] = {87, 14, 23, 31, 112, 95, 7};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(config.colour_slots[i], want[i]) << i;
  EXPECT_FALSE(fs::exists(dir_ / "KELM4.CFG"));
}

TEST_F(LoadConfigurationTest, FullFileWithLongLinesCut) {
  // The printer line has leading blanks and a word after the number, and still reads as 2.
  Write("JOHANN.TXT\r\nD:\\TEXTE\\BIBEL\r\nMEIN.JOB\r\nDATEI2.JOB\r\nC:\\KELM\r\n1\r\n0\r\n  2 Epson\r\n"
        "Licht\r\n" + std::string(40, 'w') + "\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n255\r\n");
  LoadConfiguration();
  EXPECT_EQ(config.book_file, "JOHANN.TXT");
  EXPECT_EQ(config.bible_directory, "D:\\TEXTE\\BIBEL");
  EXPECT_EQ(config.book_batch, "MEIN.JOB");
  EXPECT_EQ(config.program_directory, "C:\\KELM");
  EXPECT_TRUE(config.colour_switch);
  EXPECT_FALSE(config.sound_switch);
  EXPECT_EQ(config.printer_type, 2);
  EXPECT_EQ(config.first_search_word, "Licht");
  EXPECT_EQ(config.second_search_word, std::string(30, 'w'));
  // Slot 0 holds the line after the 40 letters, so the ten cut off did not spill into the next
  // field.
  EXPECT_EQ(config.colour_slots[0], 1);
  EXPECT_EQ(config.colour_slots[6], 255);
}

TEST_F(LoadConfigurationTest, ColourOffShowsMonochromeAndKeepsTheConfiguredColours) {
  Write("1MOSE.TXT\nC:\\BIBEL\nBUCH.JOB\nDATEI.JOB\nC:\\KELM\n0\n1\n1\n\n\n"
        "10\n20\n30\n40\n50\n60\n70\n");  // Unix line ends read as lines too
  LoadConfiguration();
  // A second call must not save the monochrome slots over the configured colours;
  // colour_save_area[0] would then be 7 instead of 10.
  ApplyMonochromePalette();  // the start-up calls it a second time
  const uint8_t mono[7] = {7, 112, 7, 14, 112, 112, 112};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(config.colour_slots[i], mono[i]) << i;
    EXPECT_EQ(shell.colour_save_area[i], 10 * (i + 1)) << i;
  }
}

TEST_F(LoadConfigurationTest, SwitchLineWithOtherNumberKeepsThePreviousValue) {
  Write("1MOSE.TXT\nC:\\BIBEL\nBUCH.JOB\nDATEI.JOB\nC:\\KELM\n2\n7\n1\n");
  config.colour_switch = false;  // as at start-up
  config.sound_switch = true;
  LoadConfiguration();
  EXPECT_FALSE(config.colour_switch);
  EXPECT_TRUE(config.sound_switch);
}

// Numbers outside their range never wrap: the field keeps its default and the lines after it
// are still read.
TEST_F(LoadConfigurationTest, ValuesOutOfRangeKeepTheirDefaults) {
  // 65538 is 65536 + 2 and would wrap to the valid printer type 2 in 16 bits.
  Write("1MOSE.TXT\nC:\\BIBEL\nBUCH.JOB\nDATEI.JOB\nC:\\KELM\n1\n1\n65538\nLicht\n\n"
        "256\n-1\n70000\n0\n255\n99999999999999999999\n3\n");
  LoadConfiguration();
  EXPECT_EQ(config.printer_type, 1);
  EXPECT_EQ(config.first_search_word, "Licht");
  // 256, -1, 70000 and the twenty-digit number leave slots 0, 1, 2 and 5 at 87, 14, 23 and 95; 0,
  // 255 and 3 are taken.
  const uint8_t want[7] = {87, 14, 23, 0, 255, 95, 3};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(config.colour_slots[i], want[i]) << i;
  for (const char* type : {"0", "-2", "3"}) {
    Write("1MOSE.TXT\nC:\\BIBEL\nBUCH.JOB\nDATEI.JOB\nC:\\KELM\n1\n1\n" + std::string(type) + "\n");
    LoadConfiguration();
    EXPECT_EQ(config.printer_type, 1) << type;
  }
}

TEST_F(LoadConfigurationTest, ShortOrBrokenFilesKeepTheDefaultsOfWhatWasNotRead) {
  Write("LUKAS.TXT\nC:\\B\nB.JOB\nD.JOB\nC:\\K\n1\n1\nzwei\nLicht\n");
  LoadConfiguration();
  EXPECT_EQ(config.book_file, "LUKAS.TXT");
  EXPECT_EQ(config.printer_type, 1);          // not a number: reading stopped here
  EXPECT_TRUE(config.first_search_word.empty());
  EXPECT_EQ(config.colour_slots[0], 87);
  Write("RUT.TXT\n");
  LoadConfiguration();
  EXPECT_EQ(config.book_file, "RUT.TXT");
  // The first load left C:\B in the record, so the second load must have put this default back.
  EXPECT_EQ(config.bible_directory, "C:\\BIBEL");
  EXPECT_TRUE(config.colour_switch);
}

}  // namespace
