// kelm4 on a real pseudo-terminal: title screen, main screen, the main menu's keys and mouse,
// the pause, the exit question, and the terminal given back as it was (also after SIGTERM).
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "harness.h"
#include "steps.h"

namespace {

using namespace e2e;

// The default colours of a start without KELM4.CFG.
constexpr int kMenuColour = 0x57;
constexpr int kBarColour = 0x0E;
constexpr int kWindowColour = 0x17;
constexpr int kFooterColour = 0x5F;
constexpr int kBackgroundColour = 0x07;
constexpr int kTitleColour = 0x1E;  // yellow on blue

constexpr const char* kMenuTexts[12] = {
    "Wählen (Buch)", "Listen",     "Editieren",       "Batch ausführen",
    "Konkordanz",    "Ausschnitt", "Index erstellen", "Text ergänzen",
    "Datei-Manager", "Sonstiges",  "Hilfe",           "Quit",
};
constexpr const char* kFunctionKeyBar =
    "F1 Hilfe│F2 SetUp│F3 Reset│F4 Sichern│                      │F9 Pause│F10 Ende";
constexpr const char* kExitQuestion = " Sie wollen KELM verlassen (J/N) ?";

// A UTF-8 text padded with blanks to n characters.
std::string Pad(std::string s, int n) {
  const int chars = Chars(s);
  s.append(static_cast<size_t>(n > chars ? n - chars : 0), ' ');
  return s;
}

// Starts kelm4 and waits until the title screen asks for a key.
void StartKelm(Session& k, const e2e::Options& opts = {}) {
  ASSERT_TRUE(k.Prepare(opts)) << k.error;
  ASSERT_TRUE(k.Start(KELM4_BINARY)) << k.error;
  ASSERT_TRUE(k.WaitIdle()) << k.Dump();
}

// Screen checks collect what differs and report it once, with the screen.
using Faults = std::vector<std::string>;

testing::AssertionResult Verdict(const Session& k, const Faults& faults) {
  if (faults.empty()) return testing::AssertionSuccess();
  testing::AssertionResult r = testing::AssertionFailure();
  for (size_t i = 0; i < faults.size() && i < 12; ++i) r << faults[i] << "\n";
  if (faults.size() > 12) r << "... and " << faults.size() - 12 << " more\n";
  return r << k.Dump();
}

// cp437 -1: any character.
void CheckCell(const Session& k, int col, int row, int cp437, int attr, Faults& f) {
  const e2e::ScreenCell c = k.Cell(col, row);
  const std::string at = "(" + std::to_string(col) + "," + std::to_string(row) + ")";
  if (cp437 >= 0 && c.cp437 != cp437)
    f.push_back("character at " + at + " is " + Hex(c.cp437) + ", want " + Hex(cp437));
  if (c.attr != attr) f.push_back("attribute at " + at + " is " + Hex(c.attr) + ", want " + Hex(attr));
}

void CheckText(const Session& k, int col, int row, const std::string& want, Faults& f) {
  const std::string got = k.Text(col, row, Chars(want));
  if (got != want)
    f.push_back("text at (" + std::to_string(col) + "," + std::to_string(row) + ") is \"" + got +
                "\", want \"" + want + "\"");
}

// A single-framed box in attr with its blank shadow in attribute 7 one column right and one row
// below.
void CheckBox(const Session& k, int x1, int y1, int x2, int y2, int attr, Faults& f) {
  CheckCell(k, x1, y1, 0xDA, attr, f);  // ┌
  CheckCell(k, x2, y1, 0xBF, attr, f);  // ┐
  CheckCell(k, x1, y2, 0xC0, attr, f);  // └
  CheckCell(k, x2, y2, 0xD9, attr, f);  // ┘
  for (int x = x1 + 1; x < x2; ++x) {
    CheckCell(k, x, y1, 0xC4, attr, f);
    CheckCell(k, x, y2, 0xC4, attr, f);
  }
  for (int y = y1 + 1; y < y2; ++y) {
    CheckCell(k, x1, y, 0xB3, attr, f);
    CheckCell(k, x2, y, 0xB3, attr, f);
  }
  for (int y = y1 + 1; y <= y2 + 1; ++y) CheckCell(k, x2 + 1, y, ' ', 0x07, f);
  for (int x = x1 + 1; x <= x2 + 1; ++x) CheckCell(k, x, y2 + 1, ' ', 0x07, f);
}

// The main menu at column 8, rows 10..21, entry `highlighted` in the bar colour; every first
// letter in the toggled intensity.
void CheckMainMenu(const Session& k, int highlighted, int menu, int bar, Faults& f) {
  for (int i = 1; i <= 12; ++i) {
    const int row = 9 + i;
    const int attr = i == highlighted ? bar : menu;
    CheckText(k, 8, row, Pad(kMenuTexts[i - 1], 21), f);
    CheckCell(k, 8, row, -1, attr ^ 0x08, f);
    for (int col = 9; col <= 28; ++col) CheckCell(k, col, row, -1, attr, f);
  }
}

// Row 25 holds text, padded with blanks, every cell in attr.
void CheckFooter(const Session& k, const std::string& text, int attr, Faults& f) {
  CheckText(k, 1, 25, Pad(text, 80), f);
  for (int col = 1; col <= 80; ++col) CheckCell(k, col, 25, -1, attr, f);
}

// The number (1..12) of the highlighted main-menu entry, 0 when none or several are.
int Highlighted(const Session& k) {
  int found = 0;
  for (int i = 1; i <= 12; ++i) {
    if (k.Cell(9, 9 + i).attr != kBarColour) continue;
    if (found != 0) return 0;
    found = i;
  }
  return found;
}

testing::AssertionResult MenuShown(const Session& k, int highlighted, int menu = kMenuColour,
                                   int bar = kBarColour) {
  Faults f;
  CheckMainMenu(k, highlighted, menu, bar, f);
  return Verdict(k, f);
}

testing::AssertionResult FooterShows(const Session& k, const std::string& text, int attr = kFooterColour) {
  Faults f;
  CheckFooter(k, text, attr, f);
  return Verdict(k, f);
}

testing::AssertionResult MainScreenShown(const Session& k, int highlighted) {
  Faults f;
  CheckBox(k, 37, 9, 76, 16, kWindowColour, f);
  CheckBox(k, 6, 9, 30, 22, kMenuColour, f);
  CheckMainMenu(k, highlighted, kMenuColour, kBarColour, f);
  CheckText(k, 40, 10, Pad("Buch:       1MOSE.TXT", 34), f);
  CheckText(k, 40, 12, Pad("Byte Datei: 0", 34), f);
  CheckText(k, 40, 15, "Speicher:   ", f);
  if (k.Cell(52, 15).ch < U'1' || k.Cell(52, 15).ch > U'9') f.push_back("no free memory figure at (52,15)");
  for (int col = 38; col <= 75; ++col) CheckCell(k, col, 13, -1, kWindowColour, f);
  CheckCell(k, 80, 24, 0xB0, kBackgroundColour, f);
  CheckFooter(k, kFunctionKeyBar, kFooterColour, f);
  if (k.cursor_visible) f.push_back("the cursor is visible");
  return Verdict(k, f);
}

testing::AssertionResult TitleScreenShown(const Session& k) {
  Faults f;
  // The background: ░ in the background colour, the block-letter logo from the top-left corner.
  CheckCell(k, 80, 1, 0xB0, kBackgroundColour, f);
  CheckCell(k, 1, 24, 0xB0, kBackgroundColour, f);
  CheckCell(k, 2, 1, 0xDB, kBackgroundColour, f);
  for (int col = 30; col <= 80; ++col) CheckCell(k, col, 7, 0xB0, kBackgroundColour, f);
  CheckBox(k, 6, 9, 74, 22, kTitleColour, f);
  CheckCell(k, 40, 10, ' ', kTitleColour, f);
  CheckText(k, 1, 25, Pad("Bitte Taste drücken.", 80), f);
  for (int col = 1; col <= 20; ++col) CheckCell(k, col, 25, -1, kTitleColour, f);
  return Verdict(k, f);
}

testing::AssertionResult PauseScreenShown(const Session& k) {
  Faults f;
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) CheckCell(k, col, row, ' ', 0x00, f);
  // The PC draws the cursor in the cell's foreground colour: black on black, it cannot be seen.
  if (k.cursor_visible) f.push_back("the cursor shows on the black screen");
  return Verdict(k, f);
}

// Everything the program switched on is off again: alternate screen, mouse reports and their
// encoding, metaSendsEscape, hidden cursor, the loaded palette and the tty settings.
testing::AssertionResult TerminalRestored(const Session& k) {
  Faults f;
  if (k.alt_screen) f.push_back("the alternate screen is still active");
  if (k.mouse != e2e::MouseMode::kOff) f.push_back("mouse reports are still on");
  if (k.PrivateMode(1006)) f.push_back("SGR mouse encoding left on");
  if (k.PrivateMode(1036)) f.push_back("metaSendsEscape left on");
  if (!k.cursor_visible) f.push_back("the cursor is still hidden");
  const size_t palette = k.output.rfind("\x1b]4;");
  const size_t reset = k.output.rfind("\x1b]104");
  if (palette != std::string::npos && (reset == std::string::npos || reset < palette))
    f.push_back("the PC palette was not reset");
  std::string diff;
  if (!k.TtyRestored(&diff)) f.push_back("tty settings not restored: " + diff);
  return Verdict(k, f);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Kelm4Xterm, TitleScreenThenMainScreen) {
  Session k;
  ASSERT_NO_FATAL_FAILURE(StartKelm(k));
  EXPECT_TRUE(k.alt_screen);
  EXPECT_EQ(k.mouse, e2e::MouseMode::kMove);
  EXPECT_TRUE(k.PrivateMode(1006));
  EXPECT_TRUE(TitleScreenShown(k));
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kEnter));
  EXPECT_TRUE(MainScreenShown(k, 1));
}

TEST(Kelm4Xterm, MenuFollowsHotLettersCursorKeysMouseAndPause) {
  Session k;
  ASSERT_NO_FATAL_FAILURE(StartKelm(k));
  ASSERT_NO_FATAL_FAILURE(Type(k, " "));
  ASSERT_EQ(Highlighted(k), 1) << k.Dump();

  // K chooses "Konkordanz" at once; Esc in its scope menu brings the menu back.
  ASSERT_NO_FATAL_FAILURE(Type(k, "K"));
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kEsc));
  EXPECT_TRUE(MainScreenShown(k, 5));
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kDown));
  EXPECT_EQ(Highlighted(k), 6) << k.Dump();
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kUp));
  EXPECT_EQ(Highlighted(k), 5) << k.Dump();

  // The first report only places the pointer; a move down by one row is a Down key.
  k.SendMouseMove(40, 12);
  ASSERT_TRUE(k.WaitIdle()) << k.Dump();
  EXPECT_EQ(Highlighted(k), 5) << k.Dump();
  k.SendMouseMove(40, 13);
  ASSERT_TRUE(k.WaitIdle()) << k.Dump();
  EXPECT_EQ(Highlighted(k), 6) << k.Dump();

  // F9: a black screen until a key, then the main screen with the same entry.
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kF9));
  EXPECT_TRUE(PauseScreenShown(k));
  ASSERT_NO_FATAL_FAILURE(Type(k, "x"));
  EXPECT_TRUE(MainScreenShown(k, 6));

  // Esc leaves the menu with choice 0: the highlight starts again on entry 1.
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kEsc));
  EXPECT_TRUE(MenuShown(k, 1));
}

// Clicks: left is Enter, right Esc, middle F1; press and release together are one key.
TEST(Kelm4Xterm, MouseClicksAreEnterEscAndF1) {
  Session k;
  ASSERT_NO_FATAL_FAILURE(StartKelm(k));
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kEnter));
  const auto click = [&k](int button) {
    k.Send("\x1b[<" + std::to_string(button) + ";20;15M\x1b[<" + std::to_string(button) + ";20;15m");
    ASSERT_TRUE(k.WaitIdle()) << k.Dump();
  };
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kDown));
  ASSERT_NO_FATAL_FAILURE(click(1));  // middle: F1, the help of "Listen"; the sandbox has no help file
  EXPECT_EQ(k.Text(4, 21, 29), "Fehler: Datei nicht gefunden!") << k.Dump();
  ASSERT_NO_FATAL_FAILURE(Type(k, " "));
  EXPECT_TRUE(MainScreenShown(k, 2));
  ASSERT_NO_FATAL_FAILURE(click(2));  // right: Esc, back to entry 1
  EXPECT_TRUE(MenuShown(k, 1));
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kPgDn));
  ASSERT_NO_FATAL_FAILURE(click(0));  // left on "Quit": Enter, once
  EXPECT_TRUE(FooterShows(k, kExitQuestion));
  ASSERT_NO_FATAL_FAILURE(click(2));  // Esc is N
  EXPECT_TRUE(MainScreenShown(k, 12));
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kF10));
  k.Send("\x1b[<0;20;15M\x1b[<0;20;15m");  // Enter is J
  ASSERT_TRUE(k.WaitExit()) << k.Dump();
  EXPECT_TRUE(k.status.exited && k.status.code == 0) << k.Dump();
  EXPECT_TRUE(TerminalRestored(k));
}

// The first line of the lister's view, as the number of the book line it shows (the title line
// is 0, "$1/n$" is n), -1 when the view shows something else.
int ListerTop(const Session& k) {
  const std::string row = k.Row(2);
  if (row.rfind("1. Mose", 0) == 0) return 0;
  if (row.rfind("$1/", 0) != 0) return -1;
  return std::atoi(row.c_str() + 3);
}

// A click held 130 ms is one Enter: "Listen" opens on its first page. A button held a second
// repeats after 400 ms and then every 100 ms: a few pages on, not ten.
TEST(Kelm4Xterm, AClickIsOneKeyAndAHeldButtonRepeats) {
  Session k;
  ASSERT_TRUE(k.Prepare()) << k.error;
  std::filesystem::create_directories(k.workdir + "/BIBEL");
  std::ofstream book(k.workdir + "/BIBEL/1MOSE.TXT", std::ios::binary);
  book << "1. Mose\r\n";
  for (int n = 1; n <= 999; ++n) book << "$1/" << n << "$ Zeile " << n << "\r\n";
  book.close();
  ASSERT_TRUE(k.Start(KELM4_BINARY)) << k.error;
  ASSERT_TRUE(k.WaitIdle()) << k.Dump();
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kEnter));
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kDown));
  const std::string press = "\x1b[<0;20;11M", release = "\x1b[<0;20;11m";
  k.SendSplit(press, release, 130);
  ASSERT_TRUE(k.WaitIdle()) << k.Dump();
  EXPECT_TRUE(TextAt(k, 1, 1, "KELM Text-Lister  │  Text: C:\\BIBEL\\1MOSE.TXT"));
  EXPECT_EQ(ListerTop(k), 0) << k.Dump();

  k.SendSplit(press, release, 1000);
  ASSERT_TRUE(k.WaitIdle()) << k.Dump();
  const int pages = ListerTop(k) / 23;  // each Enter shows the next 23 lines
  EXPECT_GE(pages, 3) << "the press and at least two repeats\n" << k.Dump();
  EXPECT_LE(pages, 8) << "the press and at most seven repeats\n" << k.Dump();
}

TEST(Kelm4Xterm, ExitQuestionEndsOnJAndRestoresTheTerminal) {
  Session k;
  ASSERT_NO_FATAL_FAILURE(StartKelm(k));
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kEnter));
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kF10));
  EXPECT_TRUE(FooterShows(k, kExitQuestion));
  ASSERT_NO_FATAL_FAILURE(Type(k, "x"));  // ignored: the question stays
  EXPECT_TRUE(FooterShows(k, kExitQuestion));
  ASSERT_NO_FATAL_FAILURE(Type(k, "n"));  // back to the menu
  EXPECT_TRUE(MainScreenShown(k, 1));
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kF10));
  EXPECT_TRUE(FooterShows(k, kExitQuestion));
  // The cursor waits after the question as the PC's does: a blinking underline.
  EXPECT_TRUE(k.cursor_visible && k.cursor_blink && k.cursor_shape == 2) << k.Dump();
  EXPECT_EQ(k.CursorCol(), 35);
  EXPECT_EQ(k.CursorRow(), 25);

  k.Send("j");
  ASSERT_TRUE(k.WaitExit()) << k.Dump();
  EXPECT_TRUE(k.status.exited && k.status.code == 0) << k.Dump();
  EXPECT_TRUE(TerminalRestored(k));
  // The end sequence's product line stays on the normal screen.
  bool product_line = false;
  for (int row = 1; row <= 25; ++row)
    product_line |= k.Row(row) == Pad("KELM 4.0 - Die Bibel am Bildschirm", 80);
  EXPECT_TRUE(product_line) << k.Dump();
  // Nothing is saved without being asked: the working directory stays empty.
  for (const auto& entry : std::filesystem::directory_iterator(k.workdir))
    ADD_FAILURE() << "file left in the working directory: " << entry.path();
  EXPECT_EQ(k.StderrLog(), "");
}

// Every signal whose default ends the program gives the terminal back first.
TEST(Kelm4Xterm, SignalsThatEndTheProgramRestoreTheTerminal) {
  for (int sig : {SIGTERM, SIGUSR1, SIGALRM, SIGPIPE}) {
    SCOPED_TRACE(sig);
    Session k;
    ASSERT_NO_FATAL_FAILURE(StartKelm(k));
    ASSERT_NO_FATAL_FAILURE(Press(k, Key::kEnter));
    ASSERT_TRUE(k.alt_screen && k.mouse == e2e::MouseMode::kMove && !k.cursor_visible) << k.Dump();
    k.Signal(sig);
    ASSERT_TRUE(k.WaitExit()) << k.Dump();
    EXPECT_EQ(k.status.signal, sig) << k.Dump();
    EXPECT_TRUE(TerminalRestored(k));
  }
}

// Pumps the program's output until `done` holds (false after five seconds).
template <typename Done>
bool PumpUntil(Session& k, Done done) {
  for (int i = 0; i < 100 && !done(); ++i) k.Pump(50);
  return done();
}

// The state letter of a process in /proc ('T' when stopped).
char ProcessState(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() ? stat[paren + 2] : '?';
}

// The process a program started as a foreground job runs in (FOREGROUND_JOB's only child).
int JobPid(const Session& k) {
  std::ifstream in("/proc/" + std::to_string(k.pid) + "/task/" + std::to_string(k.pid) + "/children");
  int pid = -1;
  in >> pid;
  return pid;
}

// SIGTSTP hands the terminal back (cooked, normal screen, no mouse reports) and stops; SIGCONT
// takes it again and repaints the whole screen, and the keys work as before.
TEST(Kelm4Xterm, StopAndContinueHandTheTerminalOverAndBack) {
  Session k;
  e2e::Options opts;
  opts.args = {KELM4_BINARY};
  ASSERT_TRUE(k.Prepare(opts)) << k.error;
  ASSERT_TRUE(k.Start(FOREGROUND_JOB)) << k.error;
  ASSERT_TRUE(k.WaitIdle()) << k.Dump();
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kEnter));
  const int kelm = JobPid(k);
  ASSERT_GT(kelm, 0);
  ::kill(kelm, SIGTSTP);
  ASSERT_TRUE(PumpUntil(k, [&] { return ProcessState(kelm) == 'T'; })) << k.Dump();
  k.Pump(50);
  EXPECT_TRUE(TerminalRestored(k));
  const int idle = k.idle_count;
  ::kill(kelm, SIGCONT);
  // repainted, it waits for a key again
  ASSERT_TRUE(PumpUntil(k, [&] { return k.idle_count > idle; })) << k.Dump();
  EXPECT_TRUE(k.alt_screen);
  EXPECT_EQ(k.mouse, e2e::MouseMode::kMove);
  EXPECT_TRUE(MainScreenShown(k, 1));  // every cell repainted
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kF10));
  EXPECT_TRUE(TextAt(k, 1, 25, kExitQuestion));
  k.Send("j");
  ASSERT_TRUE(k.WaitExit()) << k.Dump();
  EXPECT_TRUE(k.status.exited && k.status.code == 0) << k.Dump();
  EXPECT_TRUE(TerminalRestored(k));
}

// A text of n distinct words, for an index that outgrows a small file size limit.
std::string ManyWords(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += std::string("w") + static_cast<char>('a' + i / 26 % 26) + static_cast<char>('a' + i % 26) + "\r\n";
  return s;
}

// "Index erstellen" on VIELE.TXT up to the question for the counts; INDEX.TXT is open then.
void IndexUpToTheLimit(Session& k) {
  ASSERT_NO_FATAL_FAILURE(Type(k, " "));
  ASSERT_NO_FATAL_FAILURE(Type(k, "i"));
  ASSERT_NO_FATAL_FAILURE(Type(k, "viele.txt\r"));
  ASSERT_NO_FATAL_FAILURE(Type(k, "n"));
  ASSERT_NO_FATAL_FAILURE(Type(k, "\r"));
  EXPECT_TRUE(TextAt(k, 12, 18, "Aufnahme bis wieviele Vorkommen:"));
}

// Under a file size limit the write fails and is reported (SIGXFSZ does not end the program);
// a signal while the output is open removes the temporary file. The old INDEX.TXT survives both.
TEST(Kelm4Xterm, FileSizeLimitAndSignalsLeaveTheOldOutput) {
  for (const bool limited : {true, false}) {
    SCOPED_TRACE(limited ? "ulimit -f 1" : "SIGUSR1");
    Session k;
    e2e::Options opts;
    if (limited) opts.args = {"-c", "ulimit -f 1 && exec \"$0\"", KELM4_BINARY};
    ASSERT_TRUE(k.Prepare(opts)) << k.error;
    const std::filesystem::path c = k.workdir;
    std::ofstream(c / "VIELE.TXT", std::ios::binary) << ManyWords(400);
    std::ofstream(c / "INDEX.TXT", std::ios::binary) << "der alte Index\r\n";
    ASSERT_TRUE(k.Start(limited ? "/bin/sh" : KELM4_BINARY)) << k.error;
    ASSERT_TRUE(k.WaitIdle()) << k.Dump();
    ASSERT_NO_FATAL_FAILURE(IndexUpToTheLimit(k));
    if (limited) {
      ASSERT_NO_FATAL_FAILURE(Type(k, "0\rj"));
      EXPECT_TRUE(TextAt(k, 4, 21, "Fehler: Datenträger voll! Datei nicht gespeichert."));
      ASSERT_NO_FATAL_FAILURE(Type(k, " "));
      ASSERT_NO_FATAL_FAILURE(Press(k, Key::kF10));
      k.Send("j");
      ASSERT_TRUE(k.WaitExit()) << k.Dump();
      EXPECT_TRUE(k.status.exited && k.status.code == 0) << k.Dump();
    } else {
      k.Signal(SIGUSR1);
      ASSERT_TRUE(k.WaitExit()) << k.Dump();
      EXPECT_EQ(k.status.signal, SIGUSR1);
    }
    EXPECT_TRUE(TerminalRestored(k));
    EXPECT_EQ(ReadFile((c / "INDEX.TXT").string()), "der alte Index\r\n");
    for (const auto& entry : std::filesystem::directory_iterator(c))
      EXPECT_TRUE(entry.path().filename() == "VIELE.TXT" || entry.path().filename() == "INDEX.TXT")
          << "left behind: " << entry.path();
  }
}

// tmux-256color: other Home/End sequences, no palette changes; PgDn, Enter and Esc through the
// real escape delay, Enter at the exit question meaning J.
TEST(Kelm4Tmux, MenuAndExitQuestionWithEnterAndEsc) {
  Session k;
  e2e::Options opts;
  opts.term = "tmux-256color";
  ASSERT_NO_FATAL_FAILURE(StartKelm(k, opts));
  EXPECT_TRUE(k.alt_screen);
  EXPECT_TRUE(TitleScreenShown(k));
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kEnter));
  EXPECT_TRUE(MainScreenShown(k, 1));
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kPgDn));
  EXPECT_EQ(Highlighted(k), 12) << k.Dump();
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kEnter));  // "Quit"
  EXPECT_TRUE(FooterShows(k, kExitQuestion));
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kEsc));  // Esc is N
  EXPECT_TRUE(MainScreenShown(k, 12));
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kPgUp));
  EXPECT_EQ(Highlighted(k), 1) << k.Dump();
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kF10));
  k.SendKey(Key::kEnter);  // Enter is J
  ASSERT_TRUE(k.WaitExit()) << k.Dump();
  EXPECT_TRUE(k.status.exited && k.status.code == 0) << k.Dump();
  EXPECT_TRUE(TerminalRestored(k));
}

// A key sequence that arrives in two parts within the escape delay is still one key, also when
// the program looks for input without waiting in between (here after the hot letter A).
TEST(Kelm4Tmux, SplitSequenceWithinTheEscapeDelayIsOneKey) {
  Session k;
  e2e::Options opts;
  opts.term = "tmux-256color";
  ASSERT_NO_FATAL_FAILURE(StartKelm(k, opts));
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kEnter));
  k.SendSplit("B\x1b", "[B", 2);  // "Batch ausführen" (no BUCH.JOB: back at once), then Down
  ASSERT_TRUE(k.WaitIdle()) << k.Dump();
  EXPECT_EQ(Highlighted(k), 5) << k.Dump();
  k.SendSplit("\x1b[", "21~", 2);  // F10, split inside the sequence
  ASSERT_TRUE(k.WaitIdle()) << k.Dump();
  EXPECT_TRUE(FooterShows(k, kExitQuestion));
}

// Below 80 x 25 a notice replaces the screen, after every further resize too, until the
// terminal is large enough again; on a larger one the screen keeps the top-left corner.
TEST(Kelm4Tmux, NoticeWhileTooSmallThenTheScreenAgain) {
  Session k;
  e2e::Options opts;
  opts.term = "tmux-256color";
  ASSERT_NO_FATAL_FAILURE(StartKelm(k, opts));
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kEnter));
  const std::string notice[] = {"Das Terminal ist zu klein.", "KELM braucht mindestens 80 × 25 Zeichen.",
                                "Bis dahin nimmt KELM keine Tasten an."};
  for (const auto& [cols, rows] : {std::pair{60, 20}, {70, 24}, {80, 24}}) {
    k.Resize(cols, rows);
    ASSERT_TRUE(k.WaitIdle()) << k.Dump();
    for (int line = 1; line <= 3; ++line)
      EXPECT_EQ(k.Text(1, line, Chars(notice[line - 1])), notice[line - 1]) << cols << "x" << rows << k.Dump();
    // Typed blind: nothing of it is taken, not even F10 J or a click.
    ASSERT_NO_FATAL_FAILURE(Press(k, Key::kDown));
    ASSERT_NO_FATAL_FAILURE(Press(k, Key::kF10));
    ASSERT_NO_FATAL_FAILURE(Type(k, "J"));
    ASSERT_NO_FATAL_FAILURE(Type(k, "\x1b[<0;20;15M\x1b[<0;20;15m"));
    EXPECT_EQ(k.Text(1, 1, Chars(notice[0])), notice[0]) << k.Dump();
  }
  k.Resize(80, 25);
  ASSERT_TRUE(k.WaitIdle()) << k.Dump();
  EXPECT_TRUE(MainScreenShown(k, 1));
  k.Resize(100, 30);
  ASSERT_TRUE(k.WaitIdle()) << k.Dump();
  EXPECT_TRUE(MainScreenShown(k, 1));
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kDown));
  EXPECT_EQ(Highlighted(k), 2) << k.Dump();
  Faults outside;
  for (int row = 1; row <= 30; ++row)
    for (int col = row > 25 ? 1 : 81; col <= 100; ++col)
      if (k.Cell(col, row).ch != U' ') outside.push_back("text outside 80 x 25 at column " +
                                                        std::to_string(col) + ", row " + std::to_string(row));
  EXPECT_TRUE(Verdict(k, outside));
}

// A terminal that cannot place the cursor is refused before anything is written to it, as an
// unknown one is.
TEST(Kelm4Terminal, WithoutCursorAddressingOrDescriptionIsRefused) {
  for (const auto& [term, message] :
       {std::pair<std::string, std::string>{"dumb", "kelm4: Das Terminal \"dumb\" kann KELM nicht zeigen: ihm fehlt "
                                                    "die Cursor-Adressierung (cup).\n"},
        {"kein-solches-terminal", "kelm4: Das Terminal \"kein-solches-terminal\" ist unbekannt.\n"}}) {
    SCOPED_TRACE(term);
    Session k;
    e2e::Options opts;
    opts.term = term;
    ASSERT_TRUE(k.Prepare(opts)) << k.error;
    ASSERT_TRUE(k.Start(KELM4_BINARY)) << k.error;
    ASSERT_TRUE(k.WaitExit()) << k.Dump();
    EXPECT_TRUE(k.status.exited && k.status.code != 0) << k.Dump();
    EXPECT_EQ(k.StderrLog(), message);
    EXPECT_EQ(k.output, "");
    EXPECT_TRUE(TerminalRestored(k));
  }
}

// TERM=linux has 8 colours: bright foregrounds come as bold and bright backgrounds as blink. A
// KELM4.CFG with a bar colour on a bright background (red on yellow, 0xE4) shows both.
TEST(Kelm4LinuxConsole, BrightColoursAsBoldAndBlink) {
  Session k;
  e2e::Options opts;
  opts.term = "linux";
  ASSERT_TRUE(k.Prepare(opts)) << k.error;
  const std::string cfg =
      "1MOSE.TXT\r\nC:\\BIBEL\r\nBUCH.JOB\r\nDATEI.JOB\r\nC:\\KELM\r\n1\r\n1\r\n1\r\n\r\n\r\n"
      "87\r\n228\r\n23\r\n31\r\n112\r\n95\r\n7\r\n";
  std::ofstream(k.workdir + "/KELM4.CFG", std::ios::binary) << cfg;
  ASSERT_TRUE(k.Start(KELM4_BINARY)) << k.error;
  ASSERT_TRUE(k.WaitIdle()) << k.Dump();
  EXPECT_EQ(k.mouse, e2e::MouseMode::kOff);
  EXPECT_TRUE(TitleScreenShown(k));
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kEnter));
  EXPECT_TRUE(MenuShown(k, 1, kMenuColour, 0xE4));
  EXPECT_TRUE(k.Cell(9, 10).blink && !k.Cell(9, 10).bold) << k.Dump();  // 0xE4
  EXPECT_TRUE(k.Cell(8, 10).blink && k.Cell(8, 10).bold) << k.Dump();   // 0xEC
  EXPECT_TRUE(k.Cell(8, 11).bold && !k.Cell(8, 11).blink) << k.Dump();  // 0x5F, bright white
  EXPECT_TRUE(FooterShows(k, kFunctionKeyBar));
  Faults wide;
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      const e2e::ScreenCell c = k.Cell(col, row);
      if (c.fg_index >= 8 || c.bg_index >= 8)
        wide.push_back("colour beyond the console's 8 at (" + std::to_string(col) + "," +
                       std::to_string(row) + ")");
    }
  EXPECT_TRUE(Verdict(k, wide));
  // F2 (the console's ESC [ [ B) reaches the menu as a function key: the setup dialog.
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kF2));
  EXPECT_TRUE(TextAt(k, 10, 7, "SETUP: Grundeinstellungen"));
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kEsc));
  EXPECT_TRUE(MenuShown(k, 1, kMenuColour, 0xE4));
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kF10));
  EXPECT_TRUE(FooterShows(k, kExitQuestion));
  k.Send("J");
  ASSERT_TRUE(k.WaitExit()) << k.Dump();
  EXPECT_TRUE(k.status.exited && k.status.code == 0) << k.Dump();
  EXPECT_TRUE(TerminalRestored(k));
  EXPECT_EQ(ReadFile(k.workdir + "/KELM4.CFG"), cfg);
}

}  // namespace
