#include "shell/programs.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <string>
#include <vector>

#include "../common/program_state.h"
#include "../common/test_drives.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "platform/video.h"
#include "shell/config.h"
#include "shell/dialog.h"
#include "../common/host_files.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kErrorText = "Fehler: COMMAND.COM nicht verfügbar!"_cp;

// Drive C: is a temporary directory; COMSPEC is a stand-in interpreter that writes every call
// to a log (the number of arguments, each in brackets, and the host directory it ran in).
class ProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetHeadless();
    dir_ = MakeTempDir("programs");
    c_ = dir_ / "c";
    fs::create_directories(c_ / "BIBEL");
    fs::create_directories(c_ / "TEXTE");
    log_ = dir_ / "calls.log";
    comspec_ = dir_ / "interp";
    std::ofstream(comspec_) << "#!/bin/sh\n{ printf '%s|' \"$#\"; for a in \"$@\"; do printf '[%s]' \"$a\"; done; "
                               "printf ' in %s\\n' \"$(pwd)\"; } >> '" + log_.string() + "'\n";
    fs::permissions(comspec_, fs::perms::owner_all);
    old_comspec_ = std::getenv("COMSPEC") ? std::getenv("COMSPEC") : "";
    setenv("COMSPEC", comspec_.c_str(), 1);
    old_ = fs::current_path();
    fs::current_path(dir_);
    MapTestDrives(c_);
    DosChDir("C:\\TEXTE");
    ResetProgramState();
    config.bible_directory = "C:\\BIBEL";
    config.book_file = "1MOSE.TXT";
  }
  void TearDown() override {
    headless.on_wait = nullptr;
    setenv("COMSPEC", old_comspec_.c_str(), 1);
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  void Batch(const std::string& name, const std::string& body) {
    std::ofstream(c_ / "TEXTE" / name, std::ios::binary) << body;
  }
  // The calls the stand-in interpreter logged, one a line.
  std::string Calls() { return Slurp(log_); }
  std::string In(const std::string& dos_dir_host) { return " in " + fs::canonical(c_ / dos_dir_host).string() + "\n"; }
  // Counts the error boxes shown and answers each with a key.
  void CountErrors(int& errors) {
    headless.on_wait = [this, &errors] {
      if (ScreenRow(21, 4, 3 + static_cast<int>(kErrorText.size())) == kErrorText) ++errors;
      QueueText(" ");
    };
  }
  fs::path dir_, c_, log_, comspec_, old_;
  std::string old_comspec_;
};

TEST_F(ProgramsTest, EnvironmentLookup) {
  setenv("kleinname", "x", 1);
  struct Case {
    std::string_view name;
    std::string want;
    uint16_t error;
  };
  const Case cases[] = {
      {"COMSPEC", comspec_.string(), 0},
      {"comspec", comspec_.string(), 0},    // the name is compared in capitals
      {"kleinname", "", 1},                 // a name in small letters is never found
      {"COMSPE", "", 1},
      {"", "", 1},
  };
  for (const Case& c : cases) {
    dos.dos_error = 99;
    EXPECT_EQ(GetEnvValue(c.name), c.want) << c.name;
    EXPECT_EQ(dos.dos_error, c.error) << c.name;
  }
  setenv("LANGWERT", std::string(300, 'v').c_str(), 1);
  EXPECT_EQ(GetEnvValue("langwert"), std::string(255, 'v'));
  unsetenv("kleinname");
  unsetenv("LANGWERT");
}

TEST_F(ProgramsTest, BookBatchLinesWithTheBookPath) {
  config.book_batch = "BUCH.JOB";
  Batch("BUCH.JOB", "TYPE <BUCH>\r\n\r\nCOPY <BUCH> <BUCH>\r\nohne Platzhalter\r\n" + std::string(300, 'x') + "\r\n");
  QueueText(" ");
  RunBookBatch();
  const std::string in = In("TEXTE");
  EXPECT_EQ(Calls(), "2|[/C][TYPE C:\\BIBEL\\1MOSE.TXT]" + in +          // the empty line skipped
                         "2|[/C][COPY C:\\BIBEL\\1MOSE.TXT <BUCH>]" + in +  // the second stays
                         "2|[/C][ohne Platzhalter]" + in +
                         "2|[/C][" + std::string(255, 'x') + "]" + in);  // a line is 255 characters
  EXPECT_EQ(ScreenRow(1, 1, 20), "Bitte Taste drücken."_cp);
  EXPECT_TRUE(input.keys.empty()) << "the key was taken";
}

TEST_F(ProgramsTest, AFailedStartShowsError3AndTheNextLineStillRuns) {
  config.book_batch = "BUCH.JOB";
  Batch("BUCH.JOB", "ERSTE\r\nZWEITE\r\nDRITTE\r\n");
  // The interpreter cannot be started for the first line; it is mended while the message shows.
  fs::permissions(comspec_, fs::perms::owner_read);
  int errors = 0;
  headless.on_wait = [&] {
    if (ScreenRow(21, 4, 3 + static_cast<int>(kErrorText.size())) == kErrorText) {
      ++errors;
      fs::permissions(comspec_, fs::perms::owner_all);
    }
    QueueText(" ");
  };
  RunBookBatch();
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(Calls(), "2|[/C][ZWEITE]" + In("TEXTE") + "2|[/C][DRITTE]" + In("TEXTE"));

  // Without COMSPEC every line shows the message once; a batch file that cannot be opened runs
  // nothing and says nothing.
  unsetenv("COMSPEC");
  errors = 0;
  headless.waits = 0;
  CountErrors(errors);
  RunBookBatch();
  EXPECT_EQ(errors, 3);
  errors = 0;
  config.book_batch = "FEHLT.JOB";
  RunBookBatch();
  config.book_batch = "..";  // a directory
  RunBookBatch();
  EXPECT_EQ(errors, 0);
  EXPECT_EQ(headless.waits, 4) << "three messages and the key after the batch";
}

TEST_F(ProgramsTest, FileBatchFromTheRootOfDriveC) {
  config.file_batch = "DATEI.JOB";
  std::ofstream(c_ / "DATEI.JOB", std::ios::binary) << "TYPE <DATEI>\r\nDEL <DATEI> <DATEI>\r\n";
  DosChDir("C:\\");
  QueueText(" ");
  EXPECT_EQ(RunFileBatch("BRIEF.TXT"), 0);
  EXPECT_EQ(Calls(), "2|[/C][TYPE C:\\\\BRIEF.TXT]" + In(".") + "2|[/C][DEL C:\\\\BRIEF.TXT <DATEI>]" + In("."));
  config.file_batch = "FEHLT.JOB";
  EXPECT_EQ(RunFileBatch("BRIEF.TXT"), doserr::kFileNotFound);
  EXPECT_EQ(headless.waits, 0) << "no message, no key";
  EXPECT_TRUE(input.keys.empty());
}

TEST_F(ProgramsTest, CommandDosShellAndTails) {
  RunCommand("copy BRIEF.TXT A:\\");
  EXPECT_EQ(dos.dos_error, 0);
  DosShell();
  EXPECT_EQ(dos.dos_error, 0);
  RunProgram(comspec_.string(), "ein Schwanz");
  EXPECT_EQ(Calls(), "2|[/C][copy BRIEF.TXT A:\\]" + In("TEXTE") + "0|" + In("TEXTE") + "1|[ein Schwanz]" + In("TEXTE"));
  // A tail beyond what the host takes is refused, not cut.
  RunProgram(comspec_.string(), "/C " + std::string(1 << 20, 'x'));
  EXPECT_NE(dos.dos_error, 0);
  const std::string calls = Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), '\n'), 3);

  // The shell's banner on row 1, the cursor on row 3; a missing interpreter shows error 3.
  unsetenv("COMSPEC");
  int errors = 0;
  headless.on_wait = [&] {
    EXPECT_EQ(ScreenRow(1, 1, 47), "Mit EXIT kehren Sie in das KELM-Programm zurück"_cp);
    EXPECT_EQ(VideoCell(1, 1).attr, 112);
    EXPECT_EQ(VideoCell(48, 1).attr, 7);
    ++errors;
    QueueText(" ");
  };
  shell.main_screen_flag = true;
  DosShell();
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(dos.dos_error, doserr::kFileNotFound);
  // After the message the main screen is whole again, not the shell's cleared screen.
  EXPECT_EQ(VideoCell(60, 1).ch, 176);
  EXPECT_EQ(VideoCell(60, 20).ch, 176);
}

TEST_F(ProgramsTest, APosixShellGetsDashCAndTheHostPathAsOneWord) {
  setenv("COMSPEC", "/bin/sh", 1);
  config.bible_directory = "C:\\BIBEL";
  config.book_file = "IT'S.TXT";
  std::ofstream(c_ / "BIBEL" / "IT'S.TXT") << "Am Anfang";
  config.book_batch = "BUCH.JOB";
  Batch("BUCH.JOB", "cat <BUCH> > kopie; echo $0 >> kopie\r\n");
  QueueText(" ");
  RunBookBatch();
  EXPECT_EQ(Slurp(c_ / "TEXTE" / "kopie"), "Am Anfang/bin/sh\n");
}

}  // namespace
