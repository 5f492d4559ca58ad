#include "tools/concordancedialog.h"

#include "bible/bookchoice.h"
#include "bible/lister.h"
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
#include "ui/text.h"
#include "tools/concordance.h"
#include "tools/outputcheck.h"
#include "tools/printing.h"
#include "tools/toolfields.h"


namespace {

constexpr std::string_view kSearchList = "SUCH.DAT";

// The dialog: window (5,6)-(72,22), text in columns 7 to 71, rows 7 to 21.
constexpr int kWinX1 = 5, kWinY1 = 6, kWinX2 = 72, kWinY2 = 22;
constexpr int kTextX1 = 7, kTextY1 = 7, kTextX2 = 71, kTextY2 = 21;
constexpr uint8_t kFieldColour = 14;  // yellow on black

// The result frame at column 1, row 7 of the text window; the search fills its fields.
constexpr std::string_view kResultFrame[] = {
    "┌─────────────────────────┬───────────────────────┐"_cp,
    "│ Datei:                  │ Kapitel:              │"_cp,
    "├─────────────────────────┴───────────────────────┤"_cp,
    "│ Gefunden:                                       │"_cp,
    "└─────────────────────────────────────────────────┘"_cp,
};
static_assert(std::size(kResultFrame) == 5 && kResultFrame[0].size() == 51 && kResultFrame[4].size() == 51);
constexpr int kFrameX = 1, kFrameY = 7, kAfterRunX = 1, kAfterRunY = 12;

// A scope that holds something the dialog must give back when it ends without a search.
void ReleaseScope(SearchScope& scope) {
  if (scope.scope == Scope::pick_list) ReleasePickList();
  if (scope.scope == Scope::pick_file) TextClose(scope.pick_file);
}

void Cancel(SearchScope& scope) {
  ReleaseScope(scope);
  CloseAllShadowWindows();
}

// Lists the search list; F5 on a hit lists its book at the verse, F5 there comes back.
void ReadOnScreen() {
  CloseAllShadowWindows();
  ListFileWithSwaps(kSearchList);
  RestoreMainScreen();
}

void OfferSearchList() {
  ConsoleWriteLn();
  ConsoleWrite("Suchliste SUCH.DAT erstellt. ");
  ConsoleWriteLn();
  ConsoleWrite("Ausgabe der Suchliste an [D]rucker [F]ile [B]ildschirm ?");
  Click();
  Click();
  switch (AsciiUpper(ReadKeyStraight())) {
    case 'D':
      PrintFile(kSearchList);
      break;
    case 'F':
      OpenMessageBox();
      ConsoleWrite("Bitte Namen der Datei eingeben: ");
      Click();
      EditLine(tool_fields.output_file_name, kOutputNameTyped);
      if (keyboard.last_key_code == key::kEsc) break;
      // Never over an existing file: the search list then keeps its name.
      if (DosRename(kSearchList, tool_fields.output_file_name) != 0) ShowError(err::kWrongInput);
      break;
    case 'B':
      ReadOnScreen();
      return;
    default:
      break;
  }
  CloseAllShadowWindows();
}

}  // namespace

void ConcordanceDialog() {
  SearchScope scope = ChooseSearchScope();
  if (scope.scope == Scope::cancelled) return;
  ConsoleSetArea(1, 1, kScreenCols, kScreenRows);
  ShowFooter("Suchwort(e) eingeben (ESC Abbruch), dann Genauigkeit der Suche.");
  OpenShadowWindow(WindowColour(), kWinX1, kWinY1, kWinX2, kWinY2);
  ConsoleSetArea(kTextX1, kTextY1, kTextX2, kTextY2);

  SetTextAttr(BrightWindowColour());
  ConsoleWrite("NACH BEGRIFF SUCHEN");
  ConsoleWriteLn();
  SetTextAttr(WindowColour());
  ConsoleWriteLn();
  ConsoleWrite("Suchwort:    ");
  SetTextAttr(kFieldColour);
  Click();
  EditLine(config.first_search_word, kSearchWordTyped);
  if (keyboard.last_key_code == key::kEsc || config.first_search_word.empty()) return Cancel(scope);

  SearchRequest request{config.first_search_word, config.second_search_word, searchop::kNone, false};
  ConsoleWriteLn();
  SetTextAttr(WindowColour());
  ConsoleWrite("[U]nd [O]der [<┘]=Weiter: "_cp);
  Click();
  const uint8_t k = AsciiUpper(GetKeyCode());
  if (k == searchop::kAnd || k == searchop::kOr) {
    request.op = static_cast<char>(k);
    ConsoleWriteChar(k);
    ConsoleWriteLn();
    ConsoleWrite("2. Suchwort: ");
    SetTextAttr(kFieldColour);
    Click();
    EditLine(config.second_search_word, kSearchWordTyped);
    request.second_word = config.second_search_word;
  }
  if (keyboard.last_key_code == key::kEsc) return Cancel(scope);

  SetTextAttr(WindowColour());
  ConsoleWriteLn();
  ConsoleWrite("Suche GROSS/klein egal (J/N)? ");
  AskYesNo();
  ConsoleWriteChar(static_cast<uint8_t>(shell.answer_key));
  ConsoleWriteLn();
  request.ignore_case = shell.answer_key == 'J';

  // The search list must not replace a file the search reads (a book or the .PIK file reached
  // through a link, say), nor a data file of the program.
  if (OutputIsRead(kSearchList, FilesOfScope(scope))) {
    ShowError(err::kSameFile);
    ReleaseScope(scope);
    return;
  }
  TextFile list;
  if (TextOpen(list, kSearchList, FileMode::create) != 0) {
    ShowError(err::kCannotOpen);
    ReleaseScope(scope);
    return;
  }
  ConsoleGotoXY(kFrameX, kFrameY);
  for (std::string_view line : kResultFrame) {
    ConsoleWrite(line);
    ConsoleWriteLn();
  }
  bool written = WriteSearchListHeader(list, request);
  RunConcordance(request, scope, list);
  SetTextAttr(WindowColour());
  written = WriteSearchListTrailer(list, concordance.hit_count) && written;
  written = written && !concordance.write_failed;
  const uint16_t closed = TextClose(list);
  ConsoleGotoXY(kAfterRunX, kAfterRunY);

  if (closed != 0 || !written) {  // the disk is full, for example: the old search list stays
    ShowWriteError(closed != 0 ? closed : doserr::kWriteFault);
    return;
  }
  if (concordance.abort) return CloseAllShadowWindows();
  if (concordance.hit_count == 0) {
    ConsoleWrite("Suchwort nicht gefunden! Bitte Taste drücken."_cp);
    ReadKeyStraight();
    return CloseAllShadowWindows();
  }
  OfferSearchList();
}
