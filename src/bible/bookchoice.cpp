/*
 * Lets the user choose the current book or the extent of a search, through menus in shadow
 * windows. ChooseBook puts its result into config.book_file and books.current_book.
 * ChooseSearchScope returns a SearchScope: a fixed range, an opened .PIK file, or the pick list
 * that MakePickList collects in book_choice and saves on request. That list outlives the call and
 * stays until ReleasePickList. Leaving the scope menu with Esc closes the shadow windows, while a
 * chosen scope returns with the scope menu's window still open.
 */
#include "bible/bookchoice.h"

#include <array>
#include <string_view>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/video.h"
#include "shell/config.h"
#include "shell/dialog.h"
#include "shell/screen.h"
#include "ui/draw.h"
#include "ui/keyboard.h"
#include "ui/lineinput.h"
#include "ui/menu.h"
#include "ui/text.h"

BookChoice book_choice;

namespace {

constexpr std::array<std::string_view, kScopeItems> kScopeTexts = {
    "Buch                ", "Ganze Bibel         ", "Altes Testament     ",
    "Neues Testament     ", "Evangelien          ", "starte Pick-Liste   ",
    "Pick-Liste (neu)    ",
};
constexpr bool ScopeTextsArePadded() {
  for (std::string_view t : kScopeTexts)
    if (t.size() != kScopeItemWidth || t.back() != ' ') return false;
  return true;
}
static_assert(ScopeTextsArePadded());

// Items 1 to 5 of the scope menu.
constexpr Scope kFixedScopes[] = {Scope::book, Scope::whole_bible, Scope::old_testament,
                                  Scope::new_testament, Scope::gospels};
static_assert(std::size(kFixedScopes) == 5);
constexpr int kOpenPickFileItem = 6, kMakePickListItem = 7;

// The book grid: 7 columns of 10 names, the first at column 5, row 11, columns 10 apart.
constexpr int kGridX = 5, kGridY = 11, kGridColumnWidth = 10, kGridColumns = 7;

constexpr std::array<std::string_view, kBookCount> MakeDisplayNames() {
  std::array<std::string_view, kBookCount> names{};
  for (int i = 0; i < kBookCount; ++i) names[i] = kBookTable[i].display_name;
  return names;
}
constexpr std::array<std::string_view, kBookCount> kDisplayNames = MakeDisplayNames();

// The "Gewählte Bücher:" panel: the inside of the small window, the last five books picked.
constexpr int kPanelX1 = 36, kPanelY1 = 3, kPanelX2 = 64, kPanelY2 = 7;
static_assert(kPanelY2 - kPanelY1 + 1 == 5);

constexpr uint8_t kHeadingAttr = 112;  // black on light grey

void WholeScreen() { ConsoleSetArea(1, 1, kScreenCols, kScreenRows); }

// Drops the flags in the high byte and gives 0 for no book, so 0x0105 is book 5. Callers must test
// for 0 before they index kBookTable with n - 1.
int BookNumber(uint16_t choice) {
  const int n = choice & 0xFF;
  return n >= 1 && n <= kBookCount ? n : 0;
}

// Compares file names, the form AddPick stores. As MakePickList asks here before adding, a book is
// listed once and pick_count cannot pass kBookCount.
bool Picked(std::string_view name) {
  for (int i = 0; i < book_choice.pick_count; ++i)
    if (TextOf(book_choice.pick_list[i]) == name) return true;
  return false;
}

// The list owns the new text until ReleasePickList. When no text can be made, the list and the
// panel stay as they were.
void AddPick(std::string_view name) {
  uint8_t* text = NewText(name);
  if (text == nullptr) return;
  book_choice.pick_list[book_choice.pick_count++] = text;
  ConsoleSetArea(kPanelX1, kPanelY1, kPanelX2, kPanelY2);
  SetTextAttr(WindowColour());
  ConsoleGotoXY(1, 1);
  // Deleting the top row moves the others up and frees row 5 (7 - 3 + 1) for the new pick; after
  // the sixth pick the panel shows 2 to 6.
  ConsoleDeleteRow();
  ConsoleGotoXY(1, kPanelY2 - kPanelY1 + 1);
  ConsoleWrite(std::to_string(book_choice.pick_count) + ": " + std::string(name));
  WholeScreen();
}

// The name is kept from earlier dialogs, so a filled name alone does not prove that it was
// confirmed. Ask right after EditLine, before another key replaces last_key_code.
bool NameGiven() { return !book_choice.pick_name.empty() && keyboard.last_key_code != key::kEsc; }

SearchScope Cancelled() { return {Scope::cancelled, {}}; }

SearchScope OpenPickFile() {
  OpenMessageBox();
  ConsoleWrite("Bitte Stichwort angeben: ");
  Click();
  EditLine(book_choice.pick_name, kPickNameLength);
  if (!NameGiven()) {
    CloseAllShadowWindows();
    return Cancelled();
  }
  SearchScope result = {Scope::pick_file, {}};
  // On success the open file goes to the caller inside the result; nothing here closes it.
  if (TextOpen(result.pick_file, book_choice.pick_name + ".PIK", FileMode::read) != 0) {
    ShowError(err::kPickFileNotFound);
    return Cancelled();
  }
  CloseShadowWindow();  // the name box: the dialog goes on over the scope menu alone
  WholeScreen();
  return result;
}

// Writes the pick list to name.PIK, replacing a file of that name; false when the file could not
// be made or not written in full.
bool SavePickList() {
  TextFile f;
  if (TextOpen(f, book_choice.pick_name + ".PIK", FileMode::create) != 0) return false;
  bool written = true;
  // The write stands left of && so that each line is tried even after one has failed, and a single
  // failure keeps the result false.
  for (int i = 0; i < book_choice.pick_count; ++i)
    written = TextWriteLine(f, TextOf(book_choice.pick_list[i])) && written;
  // Closing comes first for the same reason: the file is closed after a failed write too, and an
  // error on closing also counts as not saved.
  return TextClose(f) == 0 && written;
}

// Each way out that returns cancelled leaves the pick list empty, so no caller finds picks of an
// abandoned dialog.
SearchScope MakePickList() {
  ShowFooter("Bibeltexte auswählen mit [<┘], [ESC] fertig, 3*[ESC] Abbruch"_cp);
  OpenShadowWindow(MenuColour(), 2, 10, 78, 22);
  OpenShadowWindow(WindowColour(), 35, 2, 65, 8);
  WholeScreen();
  WriteAt(36, 2, WindowColour(), "Gewählte Bücher:"_cp);
  WriteAt(5, 10, kHeadingAttr, "Pick-Liste für Suchfunktion erstellen"_cp);
  ReleasePickList();
  uint16_t choice = static_cast<uint16_t>(books.current_book);
  do {
    MenuChoiceDefault(kGridX, kGridY, kGridColumnWidth, kGridColumns, kDisplayNames.data(),
                      kBookCount, choice, false);
    const int n = BookNumber(choice);
    // A book chosen twice is passed over silently. The loop ends when the low byte is 0, the first
    // of the three Esc the footer speaks of.
    if (n != 0 && !Picked(kBookTable[n - 1].file_name)) AddPick(kBookTable[n - 1].file_name);
  } while ((choice & 0xFF) != 0);
  if (book_choice.pick_count == 0) {
    CloseAllShadowWindows();
    return Cancelled();
  }

  ShowFooter("2*[ESC] Abbruch");
  OpenMessageBox();
  ConsoleWrite("Pick-Liste speichern (J/N)?");
  AskYesNo();
  // Saving is optional: without it the list in memory is still the scope.
  if (shell.answer_key != 'J') return {Scope::pick_list, {}};

  CloseShadowWindow();
  WholeScreen();
  ShowFooter("[ESC] Abbruch");
  OpenMessageBox();
  ConsoleWrite("Bitte Stichwort angeben (ohne Sonderz.): ");
  EditLine(book_choice.pick_name, kPickNameLength);
  if (!NameGiven()) {
    ReleasePickList();
    CloseAllShadowWindows();
    return Cancelled();
  }
  if (!SavePickList()) {
    ReleasePickList();
    ShowError(err::kCannotOpenOrExists);
    return Cancelled();
  }
  CloseShadowWindow();
  WholeScreen();
  return {Scope::pick_list, {}};
}

}  // namespace

// The slots are cleared and the count is set to 0, so a second call, or one before any list was
// made, disposes of nothing.
void ReleasePickList() {
  for (int i = 0; i < book_choice.pick_count; ++i) {
    DisposeText(book_choice.pick_list[i]);
    book_choice.pick_list[i] = nullptr;
  }
  book_choice.pick_count = 0;
}

void ChooseBook() {
  ShowFooter("Bibeltext wählen mit [<┘]"_cp);
  OpenTitledWindow(MenuColour(), 2, 10, 78, 21, "Buch wählen:"_cp);
  WholeScreen();
  uint16_t choice = static_cast<uint16_t>(books.current_book);
  MenuChoice(kGridX, kGridY, kGridColumnWidth, kGridColumns, kDisplayNames.data(), kBookCount,
             choice, false, MenuColour(), BarColour(), false);
  const int n = BookNumber(choice);
  books.current_book = n;  // Esc: the next choice starts on the first book; the book stays
  if (n != 0) config.book_file = std::string(kBookTable[n - 1].file_name);
  LoadBookSizeInfo();
  // The outcome of LoadBookSizeInfo is read from dos.dos_error, so no other call that may set it
  // can stand in between. By now config.book_file already names the new book, even if its file is
  // not found.
  if (dos.dos_error != 0)
    ShowError(err::kFileNotFound);
  else
    CloseAllShadowWindows();
}

SearchScope ChooseSearchScope() {
  ShowFooter("Mit [<┘] wählen, was durchsucht werden soll"_cp);
  OpenShadowWindow(MenuColour(), 12, 14, 35, 22);
  WholeScreen();
  uint16_t item = 1;
  for (;;) {
    MenuChoice(14, 15, kScopeItemWidth, 1, kScopeTexts.data(), kScopeItems, item, false,
               MenuColour(), BarColour(), true);
    const int n = item & 0xFF;
    // The flags are tested before the number, otherwise leaving sideways on item 2 (0x0102, say)
    // would count as choosing the whole Bible.
    if ((item & 0xFF00) != 0) continue;  // left sideways: the menu again
    if (n == 0) {
      CloseAllShadowWindows();
      return Cancelled();
    }
    // Item 5 takes kFixedScopes[4], the Gospels; the order of that array must follow the menu
    // texts.
    if (n <= 5) return {kFixedScopes[n - 1], {}};
    if (n == kOpenPickFileItem) return OpenPickFile();
    if (n == kMakePickListItem) return MakePickList();
  }
}
