#include "shell/screen.h"

#include <array>
#include <string>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/memory.h"
#include "platform/video.h"
#include "shell/config.h"
#include "ui/draw.h"
#include "ui/keyboard.h"
#include "ui/text.h"

namespace {

// The product name in lower-case block letters, 7 rows of at most 29 columns: '#' is a letter
// cell (█), the cells right of and below a letter are its shade (blank), the rest background (░).
constexpr int kLogoRows = 7;
constexpr int kLogoCols = 29;
constexpr std::array<std::string_view, 6> kLetters = {
    " ##            ##          ",
    " ##  ##  ####  ## ######## ",
    " ## ##  ##  ## ## ## ## ## ",
    " ####   ###### ## ## ## ## ",
    " ## ##  ##     ## ## ## ## ",
    " ##  ##  ##### ## ## ## ## ",
};
static_assert(kLetters[0].size() < kLogoCols);

struct Logo {
  uint8_t cells[kLogoRows][kLogoCols];
};

constexpr bool IsLetter(int row, int col) {
  if (row < 0 || row >= 6 || col < 0 || col >= static_cast<int>(kLetters[0].size())) return false;
  return kLetters[row][col] == '#';
}

constexpr Logo MakeLogo() {
  Logo logo{};
  for (int r = 0; r < kLogoRows; ++r)
    for (int c = 0; c < kLogoCols; ++c)
      logo.cells[r][c] = IsLetter(r, c) ? 0xDB : IsLetter(r - 1, c - 1) ? ' ' : 0xB0;
  return logo;
}
constexpr Logo kLogo = MakeLogo();
static_assert(kLogo.cells[0][1] == 0xDB && kLogo.cells[1][3] == ' ' && kLogo.cells[0][0] == 0xB0);

void Sound(unsigned hz, unsigned ms) {
  if (!config.sound_switch) return;
  ConsoleTone(hz);
  ConsoleDelay(ms);
  ConsoleToneOff();
}

// The yes/no questions: a click, then keys upper-cased, each after a click, until J or N or,
// unless strict, Enter (= J) or Esc (= N); the answer goes into the answer key.
void ReadYesNo(bool strict) {
  Click();
  for (;;) {
    Click();
    char k = static_cast<char>(AsciiUpper(GetKeyCode()));
    if (!strict && k == key::kEnter) k = 'J';
    if (!strict && k == key::kEsc) k = 'N';
    if (k == 'J' || k == 'N') {
      shell.answer_key = k;
      return;
    }
  }
}

}  // namespace

void ShowFooter(std::string_view text) {
  ConsoleGotoXY(1, 25);
  SetTextAttr(FooterColour());
  ConsoleClearEol();
  ConsoleWrite(text);
  SetTextAttr(MenuColour());
}

void Click() {
  if (backend->speaker()) Sound(575, 75);
}

void ErrorTone() {
  if (!config.sound_switch) return;
  if (backend->speaker())
    Sound(125, 250);
  else
    backend->ring_bell();
}

void AskYesNo() { ReadYesNo(false); }
void AskStrictYesNo() { ReadYesNo(true); }

void DrawBackground() {
  ConsoleSetArea(1, 1, kScreenCols, kScreenRows);
  SetTextAttr(BackgroundColour());
  ConsoleClearArea();
  FillScreen(0xB0);
  for (int r = 0; r < kLogoRows; ++r)
    for (int c = 0; c < kLogoCols; ++c) VideoCell(c + 1, r + 1).ch = kLogo.cells[r][c];
}

namespace {

// The status box of the main screen; its labels are 12 columns wide from column 40, so every
// value starts at column 52.
constexpr int kStatusX1 = 37, kStatusY1 = 9, kStatusX2 = 76, kStatusY2 = 16;
constexpr int kLabelX = 40, kValueX = 52;
constexpr std::size_t kValueWidth = kStatusX2 - kValueX;  // up to the box's inner edge

// One line of the status panel: the label, then the value cut at the box's inner edge.
void WriteStatus(int row, std::string_view label, std::string_view value) {
  const uint8_t a = WindowColour();
  WriteAt(kLabelX, row, a, label);
  WriteAt(kValueX, row, a, value.substr(0, kValueWidth));
}

}  // namespace

void DrawMainScreen() {
  DrawBackground();
  DrawBox(1, WindowColour(), kStatusX1, kStatusY1, kStatusX2, kStatusY2);
  DrawBox(1, MenuColour(), 6, 9, 30, 22);
  DrawStatusPanel();
}

void DrawStatusPanel() {
  ConsoleSetArea(1, 1, kScreenCols, kScreenRows);
  // Blanked to the inner edge: a long value shown before leaves nothing behind.
  for (int row = 10; row <= 14; ++row) WriteAt(kLabelX, row, WindowColour(), std::string(kStatusX2 - kLabelX, ' '));
  WriteStatus(10, "Buch:       ", config.book_file);
  WriteStatus(11, "Byte Buch:  ", shell.expected_book_size);
  WriteStatus(12, "Byte Datei: ", std::to_string(shell.book_file_size));
  WriteStatus(13, "1.Suchwort: ", config.first_search_word);
  WriteStatus(14, "2.Suchwort: ", config.second_search_word);
  WriteStatus(15, "Speicher:   ", std::to_string(MaxAvail()));
  ShowFooter(kFunctionKeyBar);
}

void Pause() {
  SetTextAttr(0);
  ConsoleClearArea();
  GetKeyCode();
  SetTextAttr(MenuColour());
  DrawMainScreen();
}

void ShowTitleScreen() {
  DrawBackground();
  DrawBox(1, 30, 6, 9, 74, 22);
  const std::string_view lines[] = {
      "K E L M   4"_cp,
      ""_cp,
      "Die Bibel am Bildschirm"_cp,
      ""_cp,
      "Lesen  \xfa  Suchen  \xfa  Konkordanz  \xfa  Ausschnitt  \xfa  Index",
      ""_cp,
      "Version 4.0"_cp,
  };
  int row = 12;
  for (std::string_view l : lines) {
    if (!l.empty()) WriteAt(static_cast<int>(40 - l.size() / 2), row, 30, l);
    ++row;
  }
  ConsoleDelay(1000);
  ConsoleSetArea(1, 1, kScreenCols, kScreenRows);
  ConsoleGotoXY(1, 25);
  SetTextAttr(30);
  ConsoleWrite("Bitte Taste drücken."_cp);
  GetKeyCode();
}
