// kelm4 on a real pseudo-terminal starting programs: "Batch ausführen" hands the terminal to the
// batch lines (the normal screen in cooked mode, mouse reporting off), shows "Bitte Taste
// drücken." below what they wrote, and takes the terminal back with the main screen intact;
// "DOS-Shell" runs kelm4-command at its prompt until EXIT.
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

constexpr const char* kFunctionKeyBar =
    "F1 Hilfe│F2 SetUp│F3 Reset│F4 Sichern│                      │F9 Pause│F10 Ende";

// The row that shows text at its start, 0 when none does.
int RowStarting(const Session& k, const std::string& text) {
  for (int row = 1; row <= 25; ++row)
    if (k.Text(1, row, Chars(text)) == text) return row;
  return 0;
}

TEST(Kelm4Programs, BookBatchOnTheNormalScreenThenTheMainScreenAgain) {
  Session k;
  Options opts;
  opts.env = {{"COMSPEC", "/bin/sh"}};
  ASSERT_TRUE(k.Prepare(opts)) << k.error;
  fs::create_directories(fs::path(k.workdir) / "BIBEL");
  std::ofstream(fs::path(k.workdir) / "BUCH.JOB", std::ios::binary)
      << "printf 'Zeile eins\\n'\r\n\r\nstty -a > STTY.TXT; printf 'Buch %s\\n' \"$(basename <BUCH>)\"\r\n";
  ASSERT_TRUE(k.Start(KELM4_BINARY)) << k.error;
  ASSERT_TRUE(k.WaitIdle()) << k.Dump();
  ASSERT_NO_FATAL_FAILURE(Type(k, " "));
  ASSERT_TRUE(k.alt_screen && k.mouse == MouseMode::kMove) << k.Dump();

  ASSERT_NO_FATAL_FAILURE(Type(k, "b"));
  // The lines ran on the normal screen, cleared first, in cooked mode; the key is asked for
  // below what they wrote.
  EXPECT_FALSE(k.alt_screen) << k.Dump();
  EXPECT_EQ(k.mouse, MouseMode::kOff) << k.Dump();
  EXPECT_TRUE(TextAt(k, 1, 1, "Zeile eins"));
  EXPECT_TRUE(TextAt(k, 1, 2, "Buch 1MOSE.TXT"));
  EXPECT_TRUE(TextAt(k, 1, 3, "Bitte Taste drücken."));
  const std::string stty = Slurp(fs::path(k.workdir) / "STTY.TXT");
  EXPECT_NE(stty.find(" icanon"), std::string::npos) << stty;
  EXPECT_NE(stty.find(" echo "), std::string::npos) << stty;
  EXPECT_EQ(stty.find("-icanon"), std::string::npos) << stty;

  EXPECT_TRUE(k.cursor_visible) << k.Dump();

  ASSERT_NO_FATAL_FAILURE(Type(k, " "));
  EXPECT_TRUE(k.alt_screen) << k.Dump();
  EXPECT_EQ(k.mouse, MouseMode::kMove) << k.Dump();
  EXPECT_FALSE(k.cursor_visible) << "the main screen hides the cursor again\n" << k.Dump();
  EXPECT_TRUE(TextAt(k, 1, 25, kFunctionKeyBar));
  EXPECT_EQ(RowStarting(k, "Zeile eins"), 0) << "the main screen is whole again\n" << k.Dump();
  EXPECT_EQ(k.StderrLog(), "");
}

// Without COMSPEC kelm4 takes kelm4-command beside it: TYPE of a book in code page 437 shows its
// umlauts on the terminal.
TEST(Kelm4Programs, BookBatchThroughTheOwnInterpreter) {
  Session k;
  ASSERT_TRUE(k.Prepare()) << k.error;
  WriteHostFile(fs::path(k.workdir) / "BIBEL" / "1MOSE.TXT", "$1/1$ Am Anfang schuf Gott Himmel und Erde. Gr\x94\xe1" "e\r\n");
  WriteHostFile(fs::path(k.workdir) / "BUCH.JOB", "TYPE <BUCH>\r\nCOPY <BUCH> KOPIE.TXT > NUL\r\nnixda\r\n");
  ASSERT_TRUE(k.Start(KELM4_BINARY)) << k.error;
  ASSERT_TRUE(k.WaitIdle()) << k.Dump();
  ASSERT_NO_FATAL_FAILURE(Type(k, " "));
  ASSERT_NO_FATAL_FAILURE(Type(k, "b"));
  EXPECT_FALSE(k.alt_screen) << k.Dump();
  EXPECT_TRUE(TextAt(k, 1, 1, "$1/1$ Am Anfang schuf Gott Himmel und Erde. Größe"));
  EXPECT_TRUE(TextAt(k, 1, 2, "Befehl oder Dateiname nicht gefunden."));
  EXPECT_TRUE(TextAt(k, 1, 3, "Bitte Taste drücken."));
  EXPECT_EQ(Slurp(fs::path(k.workdir) / "KOPIE.TXT"), Slurp(fs::path(k.workdir) / "BIBEL" / "1MOSE.TXT"));
  ASSERT_NO_FATAL_FAILURE(Type(k, " "));
  EXPECT_TRUE(k.alt_screen) << k.Dump();
  EXPECT_TRUE(TextAt(k, 1, 25, kFunctionKeyBar));
}

// "DOS-Shell": the banner, the interpreter's prompt of the current directory, commands with line
// editing, EXIT, and the main screen again.
TEST(Kelm4Programs, DosShellUntilExit) {
  TempDir drive("dosshell");
  fs::create_directories(drive.path / "KELM");
  Session k;
  Options opts;
  opts.workdir = (drive.path / "KELM").string();
  opts.env = {{"KELM_DRIVE_C", drive.path.string()}};
  ASSERT_TRUE(k.Prepare(opts)) << k.error;
  ASSERT_TRUE(k.Start(KELM4_BINARY)) << k.error;
  ASSERT_TRUE(k.WaitIdle()) << k.Dump();
  ASSERT_NO_FATAL_FAILURE(Type(k, " "));
  ASSERT_NO_FATAL_FAILURE(Type(k, "s"));
  ASSERT_NO_FATAL_FAILURE(Type(k, "d"));
  EXPECT_FALSE(k.alt_screen) << k.Dump();
  EXPECT_EQ(k.mouse, MouseMode::kOff) << k.Dump();
  EXPECT_TRUE(TextAt(k, 1, 1, "Mit EXIT kehren Sie in das KELM-Programm zurück"));
  EXPECT_TRUE(CellIs(k, 1, 1, 'M', 0x70));
  EXPECT_TRUE(TextAt(k, 1, 3, "C:\\KELM>"));
  EXPECT_EQ(k.CursorRow(), 3);
  EXPECT_EQ(k.CursorCol(), 9);

  // Typing with a correction (Left, Backspace), then the line again with Up.
  ASSERT_NO_FATAL_FAILURE(Type(k, "echo Hallx"));
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kBackspace));
  ASSERT_NO_FATAL_FAILURE(Type(k, "o Welt"));
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kEnter));
  EXPECT_TRUE(TextAt(k, 1, 3, "C:\\KELM>echo Hallo Welt"));
  EXPECT_TRUE(TextAt(k, 1, 4, "Hallo Welt"));
  EXPECT_TRUE(TextAt(k, 1, 6, "C:\\KELM>"));
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kUp));
  EXPECT_TRUE(TextAt(k, 1, 6, "C:\\KELM>echo Hallo Welt"));
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kEsc));
  ASSERT_NO_FATAL_FAILURE(Type(k, "md neu\rcd neu\r"));
  EXPECT_TRUE(fs::is_directory(drive.path / "KELM" / "NEU"));
  EXPECT_TRUE(TextAt(k, 1, 10, "C:\\KELM\\NEU>")) << k.Dump();

  ASSERT_NO_FATAL_FAILURE(Type(k, "exit\r"));
  EXPECT_TRUE(k.alt_screen) << k.Dump();
  EXPECT_EQ(k.mouse, MouseMode::kMove) << k.Dump();
  EXPECT_FALSE(k.cursor_visible) << k.Dump();
  EXPECT_TRUE(TextAt(k, 1, 25, kFunctionKeyBar));
  EXPECT_EQ(RowStarting(k, "Mit EXIT"), 0) << k.Dump();
  EXPECT_EQ(k.StderrLog(), "");
}

}  // namespace
