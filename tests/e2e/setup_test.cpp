// kelm4 on a real pseudo-terminal with the setup functions: a colour chosen on the colour scale and
// saved is there after a restart, and F3 reads a KELM4.CFG changed by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "harness.h"
#include "steps.h"
#include "../common/host_files.h"

namespace {

namespace fs = std::filesystem;
using namespace e2e;

void Quit(Session& k) {
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kF10));
  k.Send("j");
  ASSERT_TRUE(k.WaitExit()) << k.Dump();
  EXPECT_TRUE(k.status.exited && k.status.code == 0) << k.Dump();
}

TEST(Kelm4Setup, AColourSavedIsThereAfterARestartAndF3ReadsTheFileAgain) {
  // The working directory is the root of drive C: and the program directory.
  Session first;
  ASSERT_TRUE(first.Prepare()) << first.error;
  ASSERT_TRUE(first.Start(KELM4_BINARY)) << first.error;
  ASSERT_TRUE(first.WaitIdle()) << first.Dump();
  ASSERT_NO_FATAL_FAILURE(Type(first, " "));
  EXPECT_TRUE(CellIs(first, 6, 9, 0xDA, 0x57));

  // "Sonstiges", "Farbeinstellung": the menu colour one to the right (88), the rest as they are.
  ASSERT_NO_FATAL_FAILURE(Type(first, "s"));
  EXPECT_TRUE(TextAt(first, 14, 17, "Farbeinstellung"));
  ASSERT_NO_FATAL_FAILURE(Type(first, "f"));
  EXPECT_TRUE(TextAt(first, 12, 3, "-->  Menufarbe"));
  EXPECT_TRUE(CellIs(first, 12, 3, '-', 0x57));
  EXPECT_TRUE(TextAt(first, 36, 19, "┌────┐"));
  EXPECT_TRUE(TextAt(first, 37, 20, " 87"));
  ASSERT_NO_FATAL_FAILURE(Press(first, Key::kRight));
  EXPECT_TRUE(TextAt(first, 41, 20, " 88"));
  EXPECT_TRUE(CellIs(first, 42, 20, '8', 0x58));
  ASSERT_NO_FATAL_FAILURE(Press(first, Key::kEnter));
  EXPECT_TRUE(TextAt(first, 12, 3, "-->  MENUFARBE"));
  EXPECT_TRUE(CellIs(first, 12, 3, '-', 0x58));
  ASSERT_NO_FATAL_FAILURE(Press(first, Key::kEnter, 6));
  EXPECT_TRUE(TextAt(first, 4, 21, "Diese Änderungen sichern (J/N) ?"));
  ASSERT_NO_FATAL_FAILURE(Type(first, "j"));
  EXPECT_TRUE(CellIs(first, 6, 9, 0xDA, 0x58)) << "the menu box in the new colour";
  ASSERT_NO_FATAL_FAILURE(Quit(first));
  const fs::path cfg = fs::path(first.workdir) / "KELM4.CFG";
  const std::string saved = Slurp(cfg);
  EXPECT_EQ(saved.substr(saved.find("\r\n\r\n\r\n") + 6), "88\r\n14\r\n23\r\n31\r\n112\r\n95\r\n7\r\n");

  // A new start in the same directory shows it; then the file is changed by hand and F3 reads it.
  Session second;
  Options opts;
  opts.workdir = first.workdir;
  ASSERT_TRUE(second.Prepare(opts)) << second.error;
  ASSERT_TRUE(second.Start(KELM4_BINARY)) << second.error;
  ASSERT_TRUE(second.WaitIdle()) << second.Dump();
  ASSERT_NO_FATAL_FAILURE(Type(second, " "));
  EXPECT_TRUE(CellIs(second, 6, 9, 0xDA, 0x58));
  EXPECT_TRUE(TextAt(second, 40, 10, "Buch:       1MOSE.TXT"));
  std::ofstream(cfg, std::ios::binary) << "JOHANN.TXT\r\nC:\\BIBEL\r\nBUCH.JOB\r\nDATEI.JOB\r\nC:\\\r\n1\r\n1\r\n1\r\n"
                                          "Licht\r\n\r\n30\r\n14\r\n23\r\n31\r\n112\r\n95\r\n7\r\n";
  ASSERT_NO_FATAL_FAILURE(Press(second, Key::kF3));
  EXPECT_TRUE(TextAt(second, 40, 10, "Buch:       JOHANN.TXT"));
  EXPECT_TRUE(TextAt(second, 40, 13, "1.Suchwort: Licht"));
  EXPECT_TRUE(CellIs(second, 6, 9, 0xDA, 0x1E)) << "the menu box in the colour of the file";
  ASSERT_NO_FATAL_FAILURE(Quit(second));
}

// "DOS-Shell" hands the terminal to the command interpreter of COMSPEC (here a script that notes
// where it ran and ends, as EXIT would) and comes back to the main screen without the menu.
TEST(Kelm4Setup, DosShellFromTheSpecialMenu) {
  Session s;
  ASSERT_TRUE(s.Prepare()) << s.error;
  const fs::path shell = fs::path(s.sandbox) / "shell.sh";
  std::ofstream(shell) << "#!/bin/sh\npwd > SHELL.TXT\n";
  fs::permissions(shell, fs::perms::owner_all);
  s.options.env.push_back({"COMSPEC", shell.string()});  // taken at the start
  ASSERT_TRUE(s.Start(KELM4_BINARY)) << s.error;
  ASSERT_TRUE(s.WaitIdle()) << s.Dump();
  ASSERT_NO_FATAL_FAILURE(Type(s, " "));
  ASSERT_NO_FATAL_FAILURE(Type(s, "s"));
  EXPECT_TRUE(TextAt(s, 14, 21, "DOS-Shell"));
  ASSERT_NO_FATAL_FAILURE(Type(s, "d"));
  EXPECT_EQ(Slurp(fs::path(s.workdir) / "SHELL.TXT"), s.workdir + "\n");
  EXPECT_TRUE(s.alt_screen) << s.Dump();
  EXPECT_TRUE(TextAt(s, 1, 25, "F1 Hilfe│F2 SetUp│F3 Reset│F4 Sichern│"));
  EXPECT_TRUE(TextAt(s, 14, 21, "         ")) << "the menu window is gone";
  ASSERT_NO_FATAL_FAILURE(Quit(s));
}

}  // namespace
