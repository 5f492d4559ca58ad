/*
 * Exercises dialog windows, message boxes, error messages and the line queue on a headless screen.
 * An opened dialog puts two windows on the window stack, its shadow and the window over it, so
 * dialogs.window_count and window_stack.depth move in steps of two. Tests fill the screen with a
 * pattern or draw the main screen, open and close dialogs, then compare cells. Where the code
 * waits for a key, the headless.on_wait hook checks what is shown at that moment and pushes the
 * key that lets the call go on.
 */
#include "shell/dialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "platform/memory.h"
#include "platform/video.h"
#include "../common/host_files.h"
#include "../common/program_state.h"
#include "../common/screen_script.h"
#include "../common/test_drives.h"
#include "shell/config.h"
#include "shell/screen.h"
#include "ui/draw.h"
#include "ui/keyboard.h"
#include "ui/window.h"

namespace {

namespace fs = std::filesystem;

// The cells of rows from..to that differ from a snapshot.
int Differing(const std::vector<Cell>& before, int from = 1, int to = kScreenRows) {
  // Rows count from 1 and both ends are included: rows 21 to 25 of 80 columns cover cells 1600 to
  // 1999. A cell counts once, whether its character, its attribute or both differ.
  int n = 0;
  for (int i = (from - 1) * kScreenCols; i < to * kScreenCols; ++i)
    n += video.cells[i].ch != before[i].ch || video.cells[i].attr != before[i].attr;
  return n;
}

// These equal 87 and 95, the defaults of colour slots 0 and 5, and must change along with them.
constexpr uint8_t kMenu = 0x57, kFooter = 0x5F;  // the default menu and footer colours

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetHeadless();
    tmp_.Enter();
    MapTestDrives(dir_);  // the start directory is the root of C:
    ResetProgramState();
    // With this flag off RestoreMainScreen does not redraw the main screen, and the repaint checks
    // would fail.
    shell.main_screen_flag = true;
  }
  void TearDown() override {
    // The hooks capture locals of the test by reference, and those are gone by now, so the hook is
    // removed before anything else runs.
    headless.on_wait = nullptr;
    // Queued lines and open windows both hold memory blocks; they are released before the count
    // below, so that it reports real leaks.
    ClearLineQueue();
    CloseAllWindows();
    EXPECT_EQ(memory.blocks, 0) << "memory left held";
  }
  TempDir tmp_{"dialog"};
  const fs::path dir_ = tmp_.path;
};

TEST_F(DialogTest, ShadowWindowGeometry) {
  FillPattern();
  const std::vector<Cell> screen = Snapshot();
  ASSERT_TRUE(OpenShadowWindow(0x1E, 10, 5, 30, 10));
  EXPECT_EQ(dialogs.window_count, 2);
  EXPECT_TRUE(ShellWindowsOpen());
  EXPECT_EQ(ScreenRow(5, 10, 30), "\xDA" + std::string(19, '\xC4') + "\xBF");  // ┌─┐
  EXPECT_EQ(VideoCell(10, 10).ch, 0xC0);
  EXPECT_EQ(VideoCell(30, 7).ch, 0xB3);
  EXPECT_EQ(VideoCell(10, 5).attr, 0x1E);
  EXPECT_EQ(VideoCell(20, 7).attr, 0x1E);
  // The black shadow: one column right of the window and one row below it.
  for (int row = 6; row <= 11; ++row) EXPECT_EQ(VideoCell(31, row).attr, 0) << row;
  for (int col = 11; col <= 31; ++col) EXPECT_EQ(VideoCell(col, 11).attr, 0) << col;
  EXPECT_EQ(VideoCell(31, 11).ch, ' ');
  // Snapshot cells are indexed (row - 1) * 80 + (column - 1), so column 31 of row 5 is cell 350.
  EXPECT_EQ(VideoCell(31, 5).attr, screen[4 * 80 + 30].attr);   // above the shadow
  EXPECT_EQ(VideoCell(10, 11).attr, screen[10 * 80 + 9].attr);  // left of it
  // The output area is the inside of the frame: columns 10 to 30 and rows 5 to 10 shrink by one on
  // each side.
  EXPECT_EQ((std::vector<int>{console.x1, console.y1, console.x2, console.y2}),
            (std::vector<int>{11, 6, 29, 9}));
  EXPECT_EQ(console.text_attr, 0x1E);

  ASSERT_TRUE(OpenTitledWindow(0x70, 40, 3, 60, 8, "Titel"));
  EXPECT_EQ(dialogs.window_count, 4);
  EXPECT_EQ(VideoCell(40, 3).ch, 0xC9);
  EXPECT_EQ(VideoCell(60, 8).ch, 0xBC);
  // The title is centred in the top border: columns 40 to 60 have their middle at 50, so five
  // letters take 48 to 52.
  EXPECT_EQ(ScreenRow(3, 48, 52), "Titel");
  EXPECT_EQ(VideoCell(61, 9).attr, 0);
  CloseShadowWindow();
  CloseShadowWindow();
  // Row 25 is left out because closing the last dialog repaints the footer there, over the
  // pattern.
  EXPECT_EQ(Differing(screen, 1, 24), 0);
}

TEST_F(DialogTest, WindowCountAndFooterRepaint) {
  FillPattern();
  const std::vector<Cell> screen = Snapshot();
  ASSERT_TRUE(OpenShadowWindow(kMenu, 5, 5, 40, 12));
  ASSERT_TRUE(OpenShadowWindow(kMenu, 10, 8, 50, 20));
  EXPECT_EQ(dialogs.window_count, 4);
  EXPECT_EQ(window_stack.depth, 4);
  CloseShadowWindow();
  EXPECT_EQ(dialogs.window_count, 2);
  EXPECT_TRUE(ShellWindowsOpen());
  // Row 21 carried the second dialog's shadow, so this also checks that those cells came back.
  EXPECT_EQ(Differing(screen, 21, 25), 0) << "the footer is repainted only by the last close";
  CloseShadowWindow();
  EXPECT_EQ(dialogs.window_count, 0);
  EXPECT_FALSE(ShellWindowsOpen());
  EXPECT_EQ(window_stack.depth, 0);
  EXPECT_EQ(Differing(screen, 1, 24), 0);
  EXPECT_EQ(ScreenRow(25, 1, 78), kFunctionKeyBar);
  EXPECT_EQ(VideoCell(1, 25).attr, kFooter);
  EXPECT_EQ(console.text_attr, kMenu);

  // With no dialog open there is nothing to close: a window of someone else stays.
  ASSERT_TRUE(OpenDefaultWindow(1, 1, 10, 5, {}));
  CloseShadowWindow();
  EXPECT_EQ(window_stack.depth, 1);
  EXPECT_EQ(dialogs.window_count, 0);
}

TEST_F(DialogTest, RefusedDialogLeavesNothingOpen) {
  ASSERT_TRUE(OpenShadowWindow(kMenu, 5, 5, 40, 12));
  // The pattern goes over the open dialog too, so a cell darkened by the refused dialog's shadow
  // and not restored would show up.
  FillPattern();
  const std::vector<Cell> screen = Snapshot();
  const int64_t in_use = memory.in_use;
  // The shadow fits, the window over it does not.
  SetMemoryBudget(memory.in_use + 2 * 36 * 8 + 200);
  // Columns 10 to 45 and rows 10 to 17 are 36 by 8 cells, 576 bytes at two bytes a cell. With 776
  // bytes free there is room for one such area but not for two.
  EXPECT_FALSE(OpenTitledWindow(kMenu, 10, 10, 45, 17, "zu gross"));
  EXPECT_EQ(dialogs.window_count, 2);
  EXPECT_EQ(window_stack.depth, 2);
  // The shadow was opened before the window failed, so its memory has to be given back as well.
  EXPECT_EQ(memory.in_use, in_use);
  EXPECT_EQ(Differing(screen), 0);
  CloseShadowWindow();  // closes the dialog that did open, and only that
  EXPECT_EQ(window_stack.depth, 0);
}

TEST_F(DialogTest, CloseAllAndRestoreMainScreen) {
  DrawMainScreen();
  ASSERT_TRUE(OpenShadowWindow(kMenu, 5, 2, 30, 6));
  ASSERT_TRUE(OpenTitledWindow(kMenu, 8, 4, 70, 18, "innen"));
  FillPattern();  // covers the status panel too
  CloseAllShadowWindows();
  EXPECT_EQ(dialogs.window_count, 0);
  EXPECT_EQ(window_stack.depth, 0);
  EXPECT_EQ(ScreenRow(10, 40, 60), "Buch:       1MOSE.TXT");  // the status panel is repainted
  EXPECT_EQ(ScreenRow(25, 1, 78), kFunctionKeyBar);

  ASSERT_TRUE(OpenShadowWindow(kMenu, 5, 2, 30, 6));
  ConsoleGotoXY(3, 2);
  // The colour is moved away from kMenu and the output area is still the dialog's inside, so the
  // checks below see RestoreMainScreen reset both.
  SetTextAttr(0x12);
  FillPattern();
  RestoreMainScreen();
  EXPECT_EQ(window_stack.depth, 0);
  EXPECT_FALSE(ShellWindowsOpen());
  EXPECT_EQ(VideoCell(37, 9).ch, 0xDA);  // the main screen again
  EXPECT_EQ(VideoCell(1, 1).ch, 0xB0);
  EXPECT_EQ(console.text_attr, kMenu);
  EXPECT_EQ((std::vector<int>{console.x1, console.y1, console.x2, console.y2}),
            (std::vector<int>{1, 1, 80, 25}));

  // While the main screen is not shown (the file manager's grid) it is left alone.
  shell.main_screen_flag = false;
  ASSERT_TRUE(OpenShadowWindow(kMenu, 5, 2, 30, 6));
  FillPattern();
  const std::vector<Cell> screen = Snapshot();
  RestoreMainScreen();
  EXPECT_EQ(window_stack.depth, 0);
  // The dialog and its shadow reach down to row 7, and closing it puts back what lay under them.
  // The rows below, footer included, must keep the pattern.
  EXPECT_EQ(Differing(screen, 8, 25), 0);
  EXPECT_EQ(console.text_attr, kMenu);
  RestoreMainScreen();  // nothing open: only the attribute and the output area
  EXPECT_EQ(Differing(screen, 8, 25), 0);
}

TEST_F(DialogTest, MessageBoxes) {
  ASSERT_TRUE(OpenMessageBox());
  EXPECT_EQ(VideoCell(2, 20).ch, 0xDA);
  EXPECT_EQ(VideoCell(78, 22).ch, 0xD9);
  EXPECT_EQ(VideoCell(2, 20).attr, kMenu);
  EXPECT_EQ(VideoCell(79, 21).attr, 0);
  EXPECT_EQ(VideoCell(40, 23).attr, 0);
  // Unlike the other dialogs, the message box leaves the whole screen as output area, so the
  // cursor position below is in screen coordinates.
  EXPECT_EQ((std::vector<int>{console.x1, console.y1, console.x2, console.y2}),
            (std::vector<int>{1, 1, 80, 25}));
  EXPECT_EQ(ConsoleWhereX(), 4);
  EXPECT_EQ(ConsoleWhereY(), 21);
  EXPECT_EQ(console.text_attr, kMenu);
  EXPECT_EQ(dialogs.window_count, 2);
  CloseShadowWindow();

  // This variant opens no window, so no CloseShadowWindow belongs to it. Cursor and colour end up
  // as after OpenMessageBox.
  DrawMessageBox();
  EXPECT_EQ(VideoCell(2, 20).ch, 0xC9);
  EXPECT_EQ(VideoCell(78, 22).ch, 0xBC);
  EXPECT_EQ(VideoCell(40, 20).attr, kMenu);
  EXPECT_EQ(window_stack.depth, 0);  // drawn, not on the stack
  EXPECT_EQ(dialogs.window_count, 0);
  EXPECT_EQ(ConsoleWhereX(), 4);
  EXPECT_EQ(ConsoleWhereY(), 21);
  EXPECT_EQ(console.text_attr, kMenu);
}

// The text is in code page 437, one byte a column, so its size is also its width on the screen. It
// is empty for numbers that have no message.
struct ErrorCase {
  int number;
  std::string_view row21;  // columns 4 on
};

TEST_F(DialogTest, ShowErrorTexts) {
  // Numbers without a text, among them 21 and -1 outside the range 0 to 20, still show an empty
  // box and wait for a key.
  const ErrorCase cases[] = {
      {0, "Bitte Taste drücken."_cp},
      {1, "Fehler: Datei nicht gefunden!"_cp},
      {2, "Fehler: Datei kann nicht geöffnet werden!"_cp},
      {3, "Fehler: COMMAND.COM nicht verfügbar!"_cp},
      {4, "Fehler: Drucker nicht bereit! Funktion abgebrochen."_cp},
      {5, "Fehler: Falsches Verzeichnis!"_cp},
      {6, "Fehler: Falsche Eingabe"_cp},
      {7, "Fehler: Kelm-Pfad falsch angegeben? Wechsel nicht möglich!"_cp},
      {8, ""},
      {9, "Fehler: Falsche Laufwerksangabe!"_cp},
      {10, "Fehler: Speicher ist zu klein! Vorgang abgebrochen!"_cp},
      {11, ".PIK Datei nicht gefunden!"_cp},
      {12, "Bei S/W Darstellung keine Farbeinstellung möglich."_cp},
      {13, ""},
      {14, ""},
      {15, "Fehler: Datei kann nicht geöffnet werden oder ist schon vorhanden!"_cp},
      {16, "Fehler: Ziel und Quelle sind dieselbe Datei!"_cp},
      {17, "Fehler: Datenträger voll! Datei nicht gespeichert."_cp},
      {18, "Fehler: Schreibfehler! Datei nicht gespeichert."_cp},
      {19, "Fehler: Datei kann nicht gelöscht werden: Zugriff verweigert!"_cp},
      {20, "Überlauf! Kein Dateiname: weitere Namen passen nicht in die Liste."_cp},
      {21, ""},
      {-1, ""},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.number);
    // The tones must start empty in each round, since the hook expects exactly one.
    ResetHeadless();
    InitWindows();
    DrawMainScreen();
    ASSERT_TRUE(OpenShadowWindow(kMenu, 10, 3, 60, 12));  // the caller's dialog
    ConsoleWrite("Dialog");
    int waits = 0;
    headless.on_wait = [&] {
      ++waits;
      const std::string shown = c.row21.empty() ? std::string() : std::string(c.row21);
      // A text of 23 characters fills columns 4 to 26, and the other 51 up to column 77 must be
      // blank. With an empty text the first range has no columns.
      EXPECT_EQ(ScreenRow(21, 4, 3 + static_cast<int>(shown.size())), shown);
      EXPECT_EQ(ScreenRow(21, 4 + static_cast<int>(shown.size()), 77),
                std::string(74 - shown.size(), ' '));
      if (!shown.empty()) {
        EXPECT_EQ(VideoCell(4, 21).attr, kFooter);
      }
      EXPECT_EQ(VideoCell(3, 21).attr, kMenu);
      EXPECT_EQ(VideoCell(2, 20).ch, 0xDA);
      EXPECT_EQ(VideoCell(79, 23).attr, 0);
      EXPECT_EQ(headless.tones, std::vector<unsigned>{125});  // the error tone sounded first
      PushKey('x');
    };
    ShowError(c.number);
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(shell.answer_key, 'x');
    EXPECT_EQ(window_stack.depth, 0);  // the caller's dialog is gone too
    EXPECT_EQ(dialogs.window_count, 0);
    EXPECT_EQ(ScreenRow(10, 40, 60), "Buch:       1MOSE.TXT");
    EXPECT_EQ(ScreenRow(25, 1, 78), kFunctionKeyBar);
    EXPECT_NE(ScreenRow(21, 4, 9), "Fehler");
    // The hook refers to waits, which ends with this round of the loop.
    headless.on_wait = nullptr;
  }
}

TEST_F(DialogTest, ShowErrorIsSilentWithoutTheSoundSwitch) {
  config.sound_switch = false;
  // The key is queued beforehand, so ShowError finds it and no hook is needed.
  PushKey(13);
  ShowError(err::kFileNotFound);
  EXPECT_TRUE(headless.tones.empty());
  EXPECT_EQ(headless.bells, 0);
  EXPECT_EQ(shell.answer_key, 13);
}

TEST_F(DialogTest, LineQueueWritesOldestFirstAndEmpties) {
  ClearLineQueue();
  EXPECT_TRUE(LineQueueEmpty());
  QueueLine("1. Mose 1,1");
  // An empty string is a line of its own and comes out as a bare CR LF.
  QueueLine("");
  QueueLine(std::string(100, 'v'));  // cut at 80
  QueueLine("Am Anfang schuf Gott Himmel und Erde.");
  EXPECT_FALSE(LineQueueEmpty());
  TextFile f;
  ASSERT_EQ(TextOpen(f, "AUSSCHN.TXT", FileMode::create), 0);
  // WriteLineQueue takes over the file as well: it writes the lines, releases their memory and
  // closes f.
  EXPECT_EQ(WriteLineQueue(f), 0);
  EXPECT_TRUE(LineQueueEmpty());
  EXPECT_EQ(memory.blocks, 0);
  EXPECT_EQ(Slurp(dir_ / "AUSSCHN.TXT"),
            "1. Mose 1,1\r\n\r\n" + std::string(80, 'v') + "\r\nAm Anfang schuf Gott Himmel und Erde.\r\n");
  EXPECT_EQ(f.fd, -1);  // closed

  QueueLine("weg");
  ClearLineQueue();
  EXPECT_TRUE(LineQueueEmpty());
  EXPECT_EQ(memory.blocks, 0);
}

TEST_F(DialogTest, LineQueueReportsAFailedWriteAndStillEmpties) {
  WriteHostFile(dir_ / "ALT.TXT", "alt\r\n");
  QueueLine("a");
  QueueLine("b");
  TextFile f;
  ASSERT_EQ(TextOpen(f, "ALT.TXT", FileMode::read), 0);  // not open for writing
  // The queue is emptied even when writing fails, so a caller cannot try again with the same
  // lines.
  EXPECT_NE(WriteLineQueue(f), 0);
  EXPECT_TRUE(LineQueueEmpty());
  EXPECT_EQ(memory.blocks, 0);
  EXPECT_EQ(Slurp(dir_ / "ALT.TXT"), "alt\r\n");
}

TEST_F(DialogTest, QueueLineReportsMemoryFullOnce) {
  QueueLine("erste Zeile");
  // The message is written at the cursor in the current colour, not in a box, so both are set to
  // known values first.
  ConsoleGotoXY(1, 3);
  SetTextAttr(0x1E);
  // The first line was queued before the budget shrank and survives. The second has only 12
  // characters but does not fit in 150 bytes, so an entry takes more than its text.
  SetMemoryBudget(memory.in_use + 150);  // 150 bytes free
  int waits = 0;
  headless.on_wait = [&] {
    ++waits;
    EXPECT_EQ(ScreenRow(3, 1, 14), "Speicher voll!");
    EXPECT_EQ(ScreenRow(4, 1, 20), "Bitte Taste drücken."_cp);
    EXPECT_EQ(VideoCell(1, 3).attr, 0x1E);
    EXPECT_EQ(headless.tones, std::vector<unsigned>{125});
    PushKey(' ');
  };
  QueueLine("zweite Zeile");
  EXPECT_TRUE(dialogs.memory_full_flag);
  EXPECT_EQ(waits, 1);
  // The message took row 3 and the key prompt row 4, and the cursor moved on below them.
  EXPECT_EQ(ConsoleWhereY(), 5);
  // The rest of the run is dropped without a word, even with memory free again.
  SetMemoryBudget(kDefaultMemoryBudget);
  const std::vector<Cell> screen = Snapshot();
  QueueLine("dritte Zeile");
  QueueLine("vierte Zeile");
  // The flag set by the first failure makes later calls return without storing or showing
  // anything; free memory alone does not lift it.
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(Differing(screen), 0);
  EXPECT_EQ(headless.tones.size(), 1u);

  TextFile f;
  ASSERT_EQ(TextOpen(f, "OUT.TXT", FileMode::create), 0);
  EXPECT_EQ(WriteLineQueue(f), 0);
  EXPECT_EQ(Slurp(dir_ / "OUT.TXT"), "erste Zeile\r\n");

  dialogs.memory_full_flag = false;  // the next tool starts afresh
  QueueLine("neu");
  // The line stays queued here, and ClearLineQueue in TearDown releases it.
  EXPECT_FALSE(LineQueueEmpty());
}

}  // namespace
