/*
 * Runs the program around its main menu. RunKelm4 sets up the toolkit and the configuration once,
 * then MainMenu shows the menu and hands each choice to Dispatch, which serves a function key or
 * calls the action in kEntries. The way out is shell.quit_flag, set by the Quit entry and by F10;
 * RunKelm4 then asks for confirmation and enters the menu again unless the answer is J. The
 * highlighted entry is kept in shell.main_menu_choice between rounds.
 */
#include "app/mainmenu.h"

#include <array>
#include <string>

#include "bible/bookchoice.h"
#include "bible/books.h"
#include "bible/help.h"
#include "bible/lister.h"
#include "editor/editor.h"
#include "editor/textbuffer.h"
#include "filemgr/filemanager.h"
#include "filemgr/sortlist.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/video.h"
#include "shell/config.h"
#include "shell/dialog.h"
#include "shell/programs.h"
#include "shell/screen.h"
#include "shell/setup.h"
#include "tools/completion.h"
#include "tools/concordancedialog.h"
#include "tools/extract.h"
#include "tools/toolfields.h"
#include "tools/wordindex.h"
#include "ui/draw.h"
#include "ui/keyboard.h"
#include "ui/lineinput.h"
#include "ui/menu.h"
#include "ui/window.h"

namespace {

using Action = void (*)();

void Quit() { shell.quit_flag = true; }
void GeneralHelp() { ShowHelp(helptopic::kGeneral); }

void ListCurrentBook() {
  ListFile(BookFilePath(config.book_file));
  RestoreMainScreen();
}

void EditCurrentBook() { EditFile(config.book_file, editmode::kBook); }

struct MenuEntry {
  std::string_view text;  // entry text, padded with blanks to 21 characters
  Action action;          // what Enter, a hot letter or F5..F8 on the entry does
};

constexpr std::array<MenuEntry, kMainMenuEntries> kEntries = {{
    {"Wählen (Buch)        "_cp, ChooseBook},
    {"Listen               "_cp, ListCurrentBook},
    {"Editieren            "_cp, EditCurrentBook},
    {"Batch ausführen      "_cp, RunBookBatch},
    {"Konkordanz           "_cp, ConcordanceDialog},
    {"Ausschnitt           "_cp, ExtractPassage},
    {"Index erstellen      "_cp, MakeWordIndex},
    {"Text ergänzen        "_cp, CompleteText},
    {"Datei-Manager        "_cp, FileManager},
    {"Sonstiges            "_cp, SpecialFunctionsMenu},
    {"Hilfe                "_cp, GeneralHelp},
    {"Quit                 "_cp, Quit},
}};

// The length is counted after the code page conversion, so an umlaut takes one place. A text of
// the wrong length, or one filling all 21 places without a closing blank, stops the build.
constexpr bool EntriesArePadded() {
  for (const MenuEntry& e : kEntries)
    if (e.text.size() != kMainMenuWidth || e.text.back() != ' ') return false;
  return true;
}
static_assert(EntriesArePadded(), "main menu entries are padded to 21 characters");

// The entry texts as the menu selection takes them.
constexpr std::array<std::string_view, kMainMenuEntries> kEntryTexts = [] {
  std::array<std::string_view, kMainMenuEntries> texts{};
  for (int i = 0; i < kMainMenuEntries; ++i) texts[i] = kEntries[i].text;
  return texts;
}();

// The low byte of choice is the entry number counted from 1, the high byte holds leave flags.
// Enter on entry 3 calls kEntries[2], the editor; 0 and anything above 12 run nothing.
void Dispatch(uint16_t choice) {
  if (keyboard.last_key_code == key::kFunction && keyboard.function_key_letter != fkey::kNone) {
    switch (keyboard.function_key_letter) {
      case fkey::kF1:
        // Entry numbers double as help topics for 1 to 10 only; F1 on Hilfe (11) or Quit (12) does
        // nothing.
        if (choice >= 1 && choice <= 10) ShowHelp(static_cast<int16_t>(choice));
        return;
      case fkey::kF2:
        Setup();
        return;
      case fkey::kF3:
        RecallConfiguration();
        return;
      case fkey::kF4:
        SaveConfiguration();
        return;
      case fkey::kF9:
        Pause();
        return;
      case fkey::kF10:
        shell.quit_flag = true;
        return;
      default:
        break;  // F5 .. F8 run the highlighted entry, as Enter does
    }
  }
  if (choice >= 1 && choice <= kMainMenuEntries) kEntries[choice - 1].action();
}

}  // namespace

std::string_view MainMenuEntry(int number) { return kEntries[number - 1].text; }

void MainMenu() {
  DrawMainScreen();
  // The flag is still set from the last request when the user answers no and RunKelm4 calls again;
  // without clearing it the loop would not run.
  shell.quit_flag = false;
  while (!shell.quit_flag) {
    uint16_t choice = static_cast<uint16_t>(shell.main_menu_choice);
    MenuChoice(8, 10, kMainMenuWidth, 1, kEntryTexts.data(), kMainMenuEntries, choice, false,
               MenuColour(), BarColour(), true);
    // Only the entry number is remembered, while Dispatch gets the flags too: 0x0103 is stored as
    // 3, but as 259 it lies above 12 and runs no entry.
    shell.main_menu_choice = choice & 0xFF;
    Dispatch(choice);  // a choice with a leave flag (Left, Right) runs nothing
  }
}

std::string_view ProductLine() { return "KELM 4.0 - Die Bibel am Bildschirm"_cp; }

void RunKelm4() {
  // 1. the toolkit and the subsystems that keep state
  InitKeyboard();
  InitEditor();
  InitLineInput();
  InitCursorShape();
  InitWindows();  // its end hook closes every window however the program ends
  InitLineTable();
  InitSortList();
  // 2.
  ConsoleSetBreakCheck(false);
  dialogs.memory_full_flag = false;
  // 3. shared working values
  dialogs.window_count = 0;
  shell.quit_flag = false;
  shell.answer_key = 'A';
  shell.expected_book_size.clear();
  shell.book_file_size = 0;
  InitToolFields();
  setup_dialogs = {1, 1, ShowHelp, LoadBookSizeInfo};
  // 4.-6.
  LoadConfiguration();
  LoadBookSizeInfo();
  ApplyMonochromePalette();
  // 7.
  SetTextAttr(MenuColour());
  shell.main_menu_choice = 1;
  shell.main_screen_flag = true;
  // 8.
  ShowTitleScreen();
  // 9.
  do {
    MainMenu();
    ShowFooter(" Sie wollen KELM verlassen (J/N) ?"_cp);
    AskYesNo();
  } while (shell.answer_key != 'J');
  // 10. end sequence
  ConsoleSetBreakCheck(true);
  // The area is widened and the colours are reset before the clearing, so that the product line
  // stands on a full, plain screen.
  ConsoleSetArea(1, 1, kScreenCols, kScreenRows);
  ResetTextAttr();
  ConsoleClearArea();
  ConsoleWriteLn(ProductLine());
  ShowCursor();
}
