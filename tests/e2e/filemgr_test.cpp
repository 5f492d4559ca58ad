// kelm4 on a real pseudo-terminal in the file manager: a directory entered, a file copied to
// drive D: through the default command interpreter, the drive changed, the copy renamed and
// deleted; each change shows in the grid and is there on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "harness.h"
#include "steps.h"
#include "../common/host_files.h"

namespace {

namespace fs = std::filesystem;
using namespace e2e;

constexpr const char* kFooter = "F1 Hilfe│2 Listen│3 Edit│4 -neu│5 Kopie│6 Name│7 Druck│8 Lösch│9 Clear│10 Ende";
constexpr int kFooterAttr = 0x5F, kBarAttr = 0x0E, kMenuAttr = 0x57;

// The grid's row 3 (every test here has a single row of entries).
std::string GridRow(const Session& k) { return k.Row(3); }

// The column at which an entry's text starts on row 3, 0 when it is not there.
int EntryColumn(const Session& k, const std::string& entry) {
  for (int col = 1; col + Chars(entry) - 1 <= 80; ++col)
    if (k.Text(col, 3, Chars(entry)) == entry) return col;
  return 0;
}

testing::AssertionResult Directory(const Session& k, const std::string& dir) {
  return TextAt(k, 1, 1, " KELM Datei-Manager │ Verzeichnis: " + dir + " ");
}

TEST(Kelm4FileManager, CopyToAnotherDriveRenameAndDelete) {
  TempDir d("e2e-drive-d");
  Session k;
  Options opts;
  opts.env = {{"KELM_DRIVE_D", d.path.string()}};
  ASSERT_TRUE(k.Prepare(opts)) << k.error;
  const fs::path c = k.workdir;
  WriteHostFile(c / "TEXTE" / "BRIEF.TXT", "Lieber Leser,\r\nGru\x84 und Segen.\r\n");
  ASSERT_TRUE(k.Start(KELM4_BINARY)) << k.error;
  ASSERT_TRUE(k.WaitIdle()) << k.Dump();
  ASSERT_NO_FATAL_FAILURE(Type(k, " "));

  ASSERT_NO_FATAL_FAILURE(Type(k, "d"));  // "Datei-Manager"
  EXPECT_TRUE(Directory(k, "C:\\"));
  EXPECT_TRUE(CellIs(k, 1, 1, ' ', kFooterAttr));
  EXPECT_TRUE(TextAt(k, 1, 25, kFooter));
  EXPECT_TRUE(CellIs(k, 1, 25, 'F', kFooterAttr));
  const int drive_col = EntryColumn(k, "[Laufw.]");
  ASSERT_GT(drive_col, 3) << k.Dump();
  EXPECT_TRUE(CellIs(k, drive_col, 3, '[', kBarAttr));
  ASSERT_GT(EntryColumn(k, "►TEXTE"), 0) << k.Dump();

  // Into C:\TEXTE.
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kRight));
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kEnter));
  EXPECT_TRUE(Directory(k, "C:\\TEXTE"));
  EXPECT_GT(EntryColumn(k, "►.."), 0) << k.Dump();
  ASSERT_NO_FATAL_FAILURE(Type(k, "b"));
  const int brief = EntryColumn(k, "BRIEF.TXT");
  ASSERT_GT(brief, 0) << k.Dump();
  EXPECT_TRUE(CellIs(k, brief, 3, 'B', kBarAttr));
  EXPECT_TRUE(CellIs(k, drive_col, 3, '[', kMenuAttr));

  // F5 to D:\, through kelm4-command.
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kF5));
  EXPECT_TRUE(TextAt(k, 1, 25, "Zielverzeichnis: "));
  ASSERT_NO_FATAL_FAILURE(Type(k, "D:\\\r"));
  EXPECT_TRUE(k.alt_screen) << k.Dump();
  EXPECT_TRUE(Directory(k, "C:\\TEXTE"));
  EXPECT_TRUE(TextAt(k, 1, 25, kFooter));
  EXPECT_EQ(Slurp(d.path / "BRIEF.TXT"), Slurp(c / "TEXTE" / "BRIEF.TXT"));

  // Drive D: through "[Laufw.]".
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kPgUp));
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kEnter));
  EXPECT_TRUE(TextAt(k, 1, 25, "Laufwerk: "));
  ASSERT_NO_FATAL_FAILURE(Type(k, "d"));
  EXPECT_TRUE(Directory(k, "D:\\"));
  EXPECT_GT(EntryColumn(k, "BRIEF.TXT"), 0) << k.Dump();

  // F6: the copy renamed.
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kRight));
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kF6));
  EXPECT_TRUE(TextAt(k, 1, 25, "Neuer Name: "));
  ASSERT_NO_FATAL_FAILURE(Type(k, "gruss\r"));
  EXPECT_GT(EntryColumn(k, "GRUSS.TXT"), 0) << k.Dump();
  EXPECT_EQ(EntryColumn(k, "BRIEF.TXT"), 0) << k.Dump();
  EXPECT_FALSE(fs::exists(d.path / "BRIEF.TXT"));
  EXPECT_EQ(Slurp(d.path / "GRUSS.TXT"), Slurp(c / "TEXTE" / "BRIEF.TXT"));

  // F8: deleted after the question.
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kF8));
  EXPECT_TRUE(TextAt(k, 1, 25, "GRUSS.TXT löschen (J/N)"));
  ASSERT_NO_FATAL_FAILURE(Type(k, "j"));
  EXPECT_EQ(EntryColumn(k, "GRUSS.TXT"), 0) << k.Dump();
  EXPECT_GT(EntryColumn(k, "[Laufw.]"), 0) << k.Dump();
  EXPECT_FALSE(fs::exists(d.path / "GRUSS.TXT"));
  EXPECT_TRUE(fs::exists(c / "TEXTE" / "BRIEF.TXT")) << "the source is where it was";

  // F10: the main screen, whole; the program ends normally.
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kF10));
  EXPECT_TRUE(TextAt(k, 1, 25, "F1 Hilfe│F2 SetUp│F3 Reset│F4 Sichern│"));
  EXPECT_EQ(GridRow(k).find("[Laufw.]"), std::string::npos) << k.Dump();
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kF10));
  k.SendKey(Key::kEnter);
  ASSERT_TRUE(k.WaitExit()) << k.Dump();
  EXPECT_TRUE(k.status.exited && k.status.code == 0) << k.Dump();
  EXPECT_EQ(k.StderrLog(), "");
}

}  // namespace
