#include "shell/setup.h"

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/video.h"
#include "shell/config.h"
#include "shell/dialog.h"
#include "shell/programs.h"
#include "shell/screen.h"
#include "ui/draw.h"
#include "ui/keyboard.h"
#include "ui/lineinput.h"
#include "ui/menu.h"
#include "ui/text.h"
#include "ui/window.h"

SetupDialogs setup_dialogs;

namespace {

constexpr int16_t kHelpTopic = 10;  // the help of the "Sonstiges" menu and the setup dialog

template <std::size_t N>
constexpr bool AllOfWidth(const std::array<std::string_view, N>& texts, std::size_t width) {
  for (std::string_view t : texts)
    if (t.size() != width) return false;
  return true;
}

constexpr std::array<std::string_view, kSpecialEntries> kSpecialTexts = {
    "SetUp               "_cp, "Farbeinstellung     "_cp, "Config. speichern   "_cp,
    "Config. Rückruf     "_cp, "Pause               "_cp, "DOS-Shell           "_cp,
};
static_assert(AllOfWidth(kSpecialTexts, kMenuTextWidth));

constexpr std::array<std::string_view, kSetupEntries> kSetupTexts = {
    "Verzeichnis Bibel:  "_cp, "Verzeichnis KELM:   "_cp, "Batch f. Buch:      "_cp,
    "Batch f. Datei:     "_cp, "Farbe:              "_cp, "Ton:                "_cp,
    "Drucker:            "_cp, "Speichern & Ende    "_cp, "Zurück              "_cp,
};
static_assert(AllOfWidth(kSetupTexts, kMenuTextWidth));

// The setup dialog's window, its settings' column and first row, and its attributes.
constexpr uint8_t kSetupAttr = 112, kSetupHighlight = 7;
constexpr int kValueColumn = 33, kFirstValueRow = 9;
enum SetupEntry { kBibleDir = 1, kProgramDir, kBookBatch, kFileBatch, kColour, kSound, kPrinter,
                  kSaveAndLeave, kBack };

// The text settings: the field each entry edits and its capacity.
struct TextSetting {
  std::string Configuration::*field;
  int width;
};
constexpr TextSetting kTextSettings[] = {
    {&Configuration::bible_directory, kDirectoryWidth},
    {&Configuration::program_directory, kDirectoryWidth},
    {&Configuration::book_batch, kNameWidth},
    {&Configuration::file_batch, kNameWidth},
};
static_assert(std::size(kTextSettings) == kFileBatch);

constexpr std::array<std::string_view, kColourSlots> kSlotLabels = {
    "Menufarbe          "_cp, "Balkenfarbe        "_cp, "Fensterfarbe       "_cp,
    "helle Fensterfarbe "_cp, "Hilfsfenster-Farbe "_cp, "Fußzeile           "_cp,
    "Hintergrund        "_cp,
};
constexpr std::array<std::string_view, kColourSlots> kChosenSlotLabels = {
    "MENUFARBE          "_cp, "BALKENFARBE        "_cp, "FENSTERFARBE       "_cp,
    "HELLE FENSTERFARBE "_cp, "HILFS-FENSTER-FARBE"_cp, "FUßZEILE           "_cp,
    "HINTERGRUND        "_cp,
};
static_assert(AllOfWidth(kSlotLabels, 19) && AllOfWidth(kChosenSlotLabels, 19));

// The colour scale: 16 attributes a row, 4 columns each, from screen column 8; the first row of
// attributes 0 to 15 is the box's top row 14; the box's lowest row over the scale is 21.
constexpr int kScaleColumn = 8, kScaleCellWidth = 4, kBoxTopRow = 14, kBoxBottomRow = 21;
constexpr WindowStyle kSelectionBox = {7, 15, kSingleFrame, {}};

void WholeScreen() { ConsoleSetArea(1, 1, kScreenCols, kScreenRows); }

std::string RightAligned(int value, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%*d", width, value);
  return buf;
}

void ShowHelpTopic() {
  if (setup_dialogs.show_help != nullptr) setup_dialogs.show_help(kHelpTopic);
}

void BookChanged() {
  if (setup_dialogs.book_changed != nullptr) setup_dialogs.book_changed();
}

bool FunctionKey() { return keyboard.last_key_code == key::kFunction; }

std::string_view SwitchText(bool on) { return on ? "AN " : "AUS"; }
std::string_view PrinterText(int16_t type) { return type == 2 ? "EPSON" : "IBM  "; }

void ShowSetting(int entry) {
  const int row = kFirstValueRow + entry - 1;
  if (entry <= kFileBatch) {
    const TextSetting& s = kTextSettings[entry - 1];
    std::string shown = config.*s.field;
    shown.resize(static_cast<std::size_t>(s.width), ' ');  // over the blank marks of the field
    WriteAt(kValueColumn, row, kSetupAttr, shown);
  } else if (entry == kColour) {
    WriteAt(kValueColumn, row, kSetupAttr, SwitchText(config.colour_switch));
  } else if (entry == kSound) {
    WriteAt(kValueColumn, row, kSetupAttr, SwitchText(config.sound_switch));
  } else {
    WriteAt(kValueColumn, row, kSetupAttr, PrinterText(config.printer_type));
  }
}

void EditSetting(int entry) {
  const TextSetting& s = kTextSettings[entry - 1];
  SetTextAttr(kSetupAttr);
  ConsoleGotoXY(kValueColumn, kFirstValueRow + entry - 1);
  Click();
  std::string& field = config.*s.field;
  EditLine(field, s.width);  // taken as typed, after Esc too
  UpperCaseText(field);
  ShowSetting(entry);
}

// The selection box of the colour scale at (x, y), the attribute shown in it in itself.
bool OpenSelectionBox(int x, int y, uint8_t attr) {
  const bool open = OpenStyledWindow(x, y, x + 5, y + 2, kSelectionBox);
  SetTextAttr(attr);
  ConsoleWrite(RightAligned(attr, 3));
  return open;
}

}  // namespace

void SpecialFunctionsMenu() {
  ShowFooter("Mit [<┘] Sonderfunktion wählen"_cp);
  OpenShadowWindow(MenuColour(), 12, 15, 35, 22);
  WholeScreen();
  uint16_t choice = setup_dialogs.special_choice;
  MenuChoice(14, 16, kMenuTextWidth, 1, kSpecialTexts.data(), kSpecialEntries, choice, false,
             MenuColour(), BarColour(), true);
  setup_dialogs.special_choice = choice & 0xFF;
  if (FunctionKey()) {  // F1 shows the help; every function key closes the menu
    if (keyboard.function_key_letter == fkey::kF1) ShowHelpTopic();
    CloseShadowWindow();
    return;
  }
  switch (choice) {
    case 1: Setup(); return;
    case 2: ColourChooser(); return;
    case 3:
      SaveConfiguration();
      RestoreMainScreen();
      return;
    case 4: RecallConfiguration(); return;
    case 5:
      // Closed first: the pause repaints the main screen, and the menu window would stay on the
      // stack under it.
      CloseShadowWindow();
      Pause();
      return;
    case 6: DosShell(); return;
    default:  // Esc or a sideways exit
      CloseShadowWindow();
      return;
  }
}

void Setup() {
  ShowFooter("Position anwählen und ggf. korrigieren"_cp);
  OpenShadowWindow(kSetupAttr, 8, 6, 71, 20);
  WholeScreen();
  WriteAt(10, 7, kSetupAttr, "SETUP: Grundeinstellungen");
  for (int entry = kBibleDir; entry <= kPrinter; ++entry) ShowSetting(entry);
  for (;;) {
    uint16_t choice = setup_dialogs.setup_choice;
    MenuChoice(10, kFirstValueRow, kMenuTextWidth, 1, kSetupTexts.data(), kSetupEntries, choice,
               false, kSetupAttr, kSetupHighlight, true);
    setup_dialogs.setup_choice = choice & 0xFF;
    if (FunctionKey()) {
      if (keyboard.function_key_letter == fkey::kF1) {
        ShowHelpTopic();
        // Closing the help's window gives output to the dialog's window below it; the menu
        // and the footer are placed on the whole screen.
        WholeScreen();
        ShowFooter("Position anwählen und ggf. korrigieren"_cp);  // the help had its own
      }
      continue;  // other function keys do nothing here
    }
    if (choice == 0 || choice == kBack) break;
    if (choice == kSaveAndLeave) {
      SaveConfiguration();
      break;
    }
    if (choice <= kFileBatch) {
      EditSetting(choice);
    } else if (choice == kColour) {
      config.colour_switch = !config.colour_switch;
      ShowSetting(choice);
    } else if (choice == kSound) {
      config.sound_switch = !config.sound_switch;
      ShowSetting(choice);
    } else if (choice == kPrinter) {
      config.printer_type = config.printer_type == 1 ? 2 : 1;
      ShowSetting(choice);
    }
    // a sideways exit (Left, Right) chooses nothing
  }
  ApplyMonochromePalette();
  BookChanged();
  RestoreMainScreen();
}

void ColourChooser() {
  if (!config.colour_switch) {
    ShowError(err::kNoColoursInMonochrome);
    RestoreMainScreen();
    return;
  }
  CloseShadowWindow();  // the "Sonstiges" menu
  WholeScreen();
  ConsoleClearArea();
  FillScreen(0xB0);
  DrawBox(2, kSetupAttr, 10, 2, 70, 10);
  WholeScreen();
  ShowFooter("Farbe wählen mit [<┘] / weiter mit [ESC] "_cp);
  for (int i = 0; i < kColourSlots; ++i) {
    uint8_t& slot = config.colour_slots[i];
    WriteAt(12, i + 3, slot, "-->  " + std::string(kSlotLabels[i]));
    ColourScale(slot);
    WriteAt(12, i + 3, slot, "-->  " + std::string(kChosenSlotLabels[i]));
  }
  // The slots hold the colours chosen now, no longer a monochrome palette over saved colours.
  shell.monochrome_shown = false;
  OpenMessageBox();
  ConsoleWrite("Diese Änderungen sichern (J/N) ?"_cp);
  AskYesNo();
  ConsoleWriteChar(static_cast<uint8_t>(shell.answer_key));
  if (shell.answer_key == 'J') SaveConfiguration();
  RestoreMainScreen();
}

void ColourScale(uint8_t& slot) {
  HideCursor();
  const uint8_t saved_attr = console.text_attr;
  const bool scale = OpenDefaultWindow(7, 13, 74, 24, "╡ Farbskala ╞"_cp);
  ConsoleGotoXY(1, 2);
  for (int a = 0; a < 128; ++a) {
    SetTextAttr(static_cast<uint8_t>(a));
    ConsoleWrite(RightAligned(a, kScaleCellWidth));
    if (a % 16 == 15 && a != 127) ConsoleWriteLn();
  }
  // Attributes from 128 up (possible in KELM4.CFG) put the box below the scale; Up brings it back.
  int sel = slot;
  int bx = (sel % 16) * kScaleCellWidth + kScaleColumn;
  int by = sel / 16 + kBoxTopRow;
  bool box = false;
  uint8_t k;
  do {
    if (box) CloseWindow();
    box = OpenSelectionBox(bx, by, static_cast<uint8_t>(sel));
    k = GetKeyCode();
    if (k == key::kRight && sel % 16 < 15) {
      sel += 1;
      bx += kScaleCellWidth;
    } else if (k == key::kLeft && sel % 16 > 0) {
      sel -= 1;
      bx -= kScaleCellWidth;
    } else if (k == key::kUp && by > kBoxTopRow) {
      sel -= 16;
      by -= 1;
    } else if (k == key::kDown && by < kBoxBottomRow) {
      sel += 16;
      by += 1;
    }
  } while (k != key::kEnter && k != key::kEsc);
  slot = static_cast<uint8_t>(sel);  // Esc takes it too
  if (box) CloseWindow();
  if (scale) CloseWindow();
  SetTextAttr(saved_attr);
  ShowCursor();
}

void RecallConfiguration() {
  const std::string dir = config.program_directory;
  uint16_t e = DosChDir(dir);
  // Changing the directory of another drive leaves the current drive as it is.
  if (e == 0 && dir.size() >= 2 && dir[1] == ':') e = DosSetCurrentDrive(dir[0]);
  if (e != 0) {
    ShowError(err::kProgramPathWrong);
  } else {
    LoadConfiguration();
    BookChanged();
  }
  RestoreMainScreen();
}
