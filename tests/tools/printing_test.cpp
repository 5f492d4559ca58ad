/*
 * Checks the print dialog and the printer output behind it by sending jobs to real destinations on
 * the host. KELM_LPT1 names the destination: a plain path is a file, FIFO or device, a leading "|"
 * starts a command, and without the variable the job goes to lpr. Print runs the dialog with
 * scripted steps, and the tests compare the bytes that arrived, during the job as well as after
 * it. The variable and the printer settings belong to the whole process, so a test that changes
 * more than the fixture restores must put it back itself.
 */
#include "tools/printing.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "../common/host_files.h"
#include "../common/program_state.h"
#include "../common/screen_script.h"
#include "../common/test_drives.h"
#include "platform/cp437.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "platform/printer.h"
#include "platform/video.h"
#include "shell/config.h"
#include "shell/dialog.h"
#include "ui/keyboard.h"
#include "ui/lineinput.h"
#include "ui/window.h"

namespace {

namespace fs = std::filesystem;

// Lines "Zeile 1" ... "Zeile n", each ended by CR LF.
std::string NumberedLines(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += "Zeile " + std::to_string(i) + "\r\n";
  return s;
}

class PrintingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetHeadless();
    tmp_.Enter();
    MapTestDrives(dir_);
    ResetProgramState();
    printer_out_ = dir_ / "lpt1.out";
    setenv("KELM_LPT1", printer_out_.c_str(), 1);
  }
  void TearDown() override {
    headless.on_wait = nullptr;
    unsetenv("KELM_LPT1");
  }

  // Prints a file; at each wait for a key the next step looks at the screen and queues keys.
  void Print(std::string_view name, std::vector<Step> steps) {
    RunAllSteps([name] { PrintFile(name); }, std::move(steps));
  }

  std::string Printed() const { return Slurp(printer_out_); }

  // The page prompt on row 8 of the text window (screen column 13, row 14).
  static std::string PromptRow() { return ScreenRow(14, 13, 46); }

  TempDir tmp_{"print"};
  const fs::path dir_ = tmp_.path;
  fs::path printer_out_;
};

TEST_F(PrintingTest, ContinuousSendsEveryByteAndClosesTheDialog) {
  // The last line has no line end on purpose: the job must send the file as it is, adding neither
  // a line end nor a form feed.
  WriteHostFile(dir_ / "TEXT.TXT", "$1/1$ Am Anfang\r\nzweite Zeile\r\n\r\nEnde");
  Print("TEXT.TXT", {
      [] {
        EXPECT_EQ(ScreenRow(7, 13, 36), "DATEI TEXT.TXT DRUCKEN  ");
        EXPECT_EQ(VideoCell(13, 7).attr, BrightWindowColour());
        EXPECT_EQ(ScreenRow(9, 13, 50), "[E]ndlos [Z]eilenweise   [ESC] Abbruch");
        EXPECT_EQ(VideoCell(10, 6).ch, 0xDA);  // the frame of (10,6)-(70,16)
        EXPECT_EQ(VideoCell(71, 17).attr, 0);  // and its shadow
        PushKey('e');
      },
  });
  EXPECT_EQ(Printed(), "$1/1$ Am Anfang\r\nzweite Zeile\r\n\r\nEnde");
  EXPECT_EQ(dialogs.window_count, 0);
  EXPECT_NE(VideoCell(10, 6).ch, 0xDA);
}

TEST_F(PrintingTest, PageModeEndsAPageAfterTheLastCharacterOfItsLastLine) {
  const std::string text = NumberedLines(100);
  WriteHostFile(dir_ / "HUNDERT.TXT", text);
  const std::size_t end_of_66 = text.find("Zeile 66") + 8;
  Print("HUNDERT.TXT", {
      [] { PushKey('Z'); },
      [] {
        EXPECT_EQ(ScreenRow(10, 13, 30), "Zeilen pro Seite: ");
        EXPECT_EQ(ScreenRow(10, 31, 33), " 66");
        PushKey('\r');  // the 66 offered
      },
      [&] {
        EXPECT_EQ(Printed(), text.substr(0, end_of_66));
        EXPECT_EQ(PromptRow(), "Bitte Taste drücken. [ESC] Abbruch"_cp);
        EXPECT_EQ(VideoCell(13, 14).attr, BrightWindowColour());
        PushKey(' ');
      },
      [&] {  // the second page opens with the line end of line 66
        // The remaining 343 bytes hold only 34 lines, fewer than a page, yet the prompt comes
        // again at the end of the file and needs a key before the dialog closes.
        EXPECT_EQ(Printed(), text);
        EXPECT_EQ(PromptRow(), "Bitte Taste drücken. [ESC] Abbruch"_cp);
        PushKey(' ');
      },
  });
  EXPECT_EQ(Printed(), text);
  EXPECT_EQ(dialogs.window_count, 0);
}

TEST_F(PrintingTest, PageModeCountsEmptyLinesAndStopsAtEsc) {
  WriteHostFile(dir_ / "LEER.TXT", "a\r\n\r\nb\r\nc\r\nd\r\n");
  Print("LEER.TXT", {
      [] { PushKey('Z'); },
      [] { QueueText("3\r"); },
      [&] {
        // The empty second line counts, so three lines end with "b". Its CR LF is held back for
        // the next page, which Esc then cancels.
        EXPECT_EQ(Printed(), "a\r\n\r\nb");
        PushKey(27);
      },
  });
  EXPECT_EQ(Printed(), "a\r\n\r\nb");
  EXPECT_EQ(dialogs.window_count, 0);
}

TEST_F(PrintingTest, ZeroLinesPerPageSendsNothingAndPromptsUntilEsc) {
  WriteHostFile(dir_ / "TEXT.TXT", NumberedLines(5));
  Print("TEXT.TXT", {
      [] { PushKey('Z'); },
      [] { QueueText("0\r"); },
      [] {
        EXPECT_EQ(PromptRow(), "Bitte Taste drücken. [ESC] Abbruch"_cp);
        PushKey('x');
      },
      [] {
        EXPECT_EQ(PromptRow(), "Bitte Taste drücken. [ESC] Abbruch"_cp);
        PushKey('\r');
      },
      [] { PushKey(27); },
  });
  // Not even an empty file: with nothing to send, the destination is not created.
  EXPECT_FALSE(fs::exists(printer_out_));
}

TEST_F(PrintingTest, EpsonSendsTheGermanLettersInTheSevenBitSet) {
  config.printer_type = kEpsonPrinter;
  WriteHostFile(dir_ / "TEXT.TXT", "$3/16$ \x84\x94\x81\x8E\x99\x9A\xE1 @{}\x82\r\n");
  Print("TEXT.TXT", {[] { PushKey('E'); }});
  EXPECT_EQ(Printed(), "@3/16@ {|}[\\]~ @{}\x82\r\n");

  config.printer_type = kIbmPrinter;
  // A file destination is appended to, so the Epson output has to go before the second job.
  fs::remove(printer_out_);
  Print("TEXT.TXT", {[] { PushKey('E'); }});
  EXPECT_EQ(Printed(), "$3/16$ \x84\x94\x81\x8E\x99\x9A\xE1 @{}\x82\r\n");
}

TEST_F(PrintingTest, AFailingPrinterIsReportedWithErrorFour) {
  WriteHostFile(dir_ / "LANG.TXT", NumberedLines(3000));  // more than the pipe holds
  WriteHostFile(dir_ / "KURZ.TXT", NumberedLines(5));     // one page of 999 lines
  const std::string no_dir = (dir_ / "kein" / "drucker").string();
  struct Case {
    std::string destination;
    char mode;
  };
  const Case cases[] = {
      {no_dir, 'E'},            // cannot be opened
      {no_dir, 'Z'},
      {"/dev/full", 'E'},       // every write fails
      {"|exit 3", 'E'},         // the command ends with an error before reading
      {"|cat >/dev/null; exit 1", 'E'},  // reads everything, then fails
      {"|cat >/dev/null; exit 1", 'Z'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination + " " + c.mode);
    setenv("KELM_LPT1", c.destination.c_str(), 1);
    std::vector<Step> steps = {[&] { PushKey(static_cast<RawKey>(c.mode)); }};
    if (c.mode == 'Z') {
      steps.push_back([] { QueueText("999\r"); });
      // The page prompt comes before the error, even when the destination cannot be opened, so it
      // needs its own key.
      steps.push_back([] { PushKey(' '); });
    }
    steps.push_back([] {
      EXPECT_EQ(ScreenRow(21, 4, 54), "Fehler: Drucker nicht bereit! Funktion abgebrochen."_cp);
      PushKey(' ');
    });
    Print(c.mode == 'Z' ? "KURZ.TXT" : "LANG.TXT", steps);
    EXPECT_EQ(dialogs.window_count, 0);
    EXPECT_EQ(printer.fd, -1);
  }
}

// The printer never holds the program up: a command that reads nothing, a FIFO whose reader does
// not read, a command that exits without reading everything each fail the job within the
// deadline, and Esc cancels a job the printer keeps waiting for without a message.
TEST_F(PrintingTest, ThePrinterNeverBlocks) {
  WriteHostFile(dir_ / "KURZ.TXT", NumberedLines(5));
  // 118,894 bytes, against the 65,536 a Linux pipe holds by default; the 45 bytes of KURZ.TXT fit
  // with ease.
  WriteHostFile(dir_ / "LANG.TXT", NumberedLines(10000));  // more than a pipe holds
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  // Opened before the jobs run: a FIFO without a reader would block the writer's open or make it
  // fail, and the case is about writes that stall. O_NONBLOCK lets this open return without a
  // writer.
  const int reader = ::open((dir_ / "fifo").c_str(), O_RDONLY | O_NONBLOCK);  // never reads
  ASSERT_GE(reader, 0);
  const std::string fifo = (dir_ / "fifo").string();
  printer.deadline_ms = 300;
  const struct {
    std::string destination;
    const char* file;
    bool esc;  // Esc typed after the E
  } cases[] = {
      {"|sleep 100", "KURZ.TXT", false},  // all bytes fit the pipe; the command never ends
      {"|sleep 100", "LANG.TXT", false},  // the pipe fills up
      {"|exit 0", "KURZ.TXT", false},     // ends well, but without reading
      {fifo, "LANG.TXT", false},
      {"|sleep 100", "LANG.TXT", true},
      {"|sleep 100", "KURZ.TXT", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.destination + " " + c.file + (c.esc ? " Esc" : ""));
    // The Esc cases get the normal deadline, so that the short one cannot expire first and show
    // the message that Esc must avoid.
    printer.deadline_ms = c.esc ? kPrinterDeadlineMs : 300;
    setenv("KELM_LPT1", c.destination.c_str(), 1);
    std::vector<Step> steps = {[&] {
      PushKey('E');
      if (c.esc) PushKey(27);
    }};
    if (!c.esc)
      steps.push_back([] {
        EXPECT_EQ(ScreenRow(21, 4, 54), "Fehler: Drucker nicht bereit! Funktion abgebrochen."_cp);
        PushKey(' ');
      });
    const auto start = std::chrono::steady_clock::now();
    Print(c.file, steps);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(dialogs.window_count, 0);
    // The Esc queued along with the E was taken by the job itself and does not linger for the next
    // dialog.
    EXPECT_TRUE(input.keys.empty());
    EXPECT_EQ(printer.fd, -1);
    EXPECT_EQ(printer.child, 0);
  }
  ::close(reader);
  printer.deadline_ms = kPrinterDeadlineMs;
}

TEST_F(PrintingTest, ACommandReceivesTheBytesOnItsInput) {
  WriteHostFile(dir_ / "TEXT.TXT", NumberedLines(2000));
  const std::string command = "|cat > '" + (dir_ / "spool.out").string() + "'";
  setenv("KELM_LPT1", command.c_str(), 1);
  Print("TEXT.TXT", {[] { PushKey('E'); }});
  EXPECT_EQ(Slurp(dir_ / "spool.out"), NumberedLines(2000));
  EXPECT_EQ(printer.child, 0);
}

TEST_F(PrintingTest, WithoutASettingTheSpoolerGetsTheJob) {
  WriteHostFile(dir_ / "TEXT.TXT", "eins\r\nzwei\r\n");
  fs::create_directories(dir_ / "bin");
  fs::create_directories(dir_ / "leer");
  // Stands in for the spooler. It calls cat by its full path because PATH will hold nothing but
  // this directory, and learns where to write from SPOOL_OUT, which it inherits.
  WriteHostFile(dir_ / "bin" / "lpr", "#!/bin/sh\nexec /bin/cat > \"$SPOOL_OUT\"\n");
  fs::permissions(dir_ / "bin" / "lpr", fs::perms::owner_all);
  // Copied into a string, since the pointer from getenv may no longer be valid once setenv changes
  // the variable.
  const std::string old_path = getenv("PATH") != nullptr ? getenv("PATH") : "";
  unsetenv("KELM_LPT1");
  setenv("SPOOL_OUT", (dir_ / "spool.out").c_str(), 1);
  setenv("PATH", (dir_ / "bin").c_str(), 1);
  Print("TEXT.TXT", {[] { PushKey('E'); }});
  EXPECT_EQ(Slurp(dir_ / "spool.out"), "eins\r\nzwei\r\n");

  setenv("PATH", (dir_ / "leer").c_str(), 1);  // no spooler installed
  Print("TEXT.TXT", {
      [] { PushKey('E'); },
      [] {
        EXPECT_EQ(ScreenRow(21, 4, 54), "Fehler: Drucker nicht bereit! Funktion abgebrochen."_cp);
        PushKey(' ');
      },
  });
  setenv("PATH", old_path.c_str(), 1);
  unsetenv("SPOOL_OUT");
}

TEST_F(PrintingTest, OtherKeysEscAndAMissingFile) {
  WriteHostFile(dir_ / "TEXT.TXT", "x\r\n");
  for (RawKey k : {RawKey{27}, RawKey{'q'}, RawKey{'\r'}}) {
    Print("TEXT.TXT", {[k] { PushKey(k); }});
    EXPECT_EQ(dialogs.window_count, 0);
  }
  Print("TEXT.TXT", {[] { PushKey('Z'); }, [] { PushKey(27); }});  // Esc in the page count
  EXPECT_FALSE(fs::exists(printer_out_));

  // The dialog opens even for a file that does not exist; the error comes only after a print mode
  // is chosen.
  Print("FEHLT.TXT", {
      [] { PushKey('E'); },
      [] {
        EXPECT_EQ(ScreenRow(21, 4, 32), "Fehler: Datei nicht gefunden!");
        PushKey(' ');
      },
  });
  EXPECT_EQ(dialogs.window_count, 0);
}

TEST_F(PrintingTest, AFileDestinationKeepsEarlierPrintouts) {
  WriteHostFile(dir_ / "TEXT.TXT", "eins\r\n");
  Print("TEXT.TXT", {[] { PushKey('E'); }});
  Print("TEXT.TXT", {[] { PushKey('E'); }});
  EXPECT_EQ(Printed(), "eins\r\neins\r\n");
}

}  // namespace
