#include "editor/editor.h"

#include <array>
#include <string>

#include "bible/books.h"
#include "editor/blocks.h"
#include "editor/editscreen.h"
#include "editor/search.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/dosfile.h"
#include "platform/video.h"
#include "shell/config.h"
#include "shell/dialog.h"
#include "shell/screen.h"
#include "ui/draw.h"
#include "ui/keyboard.h"

namespace {

constexpr std::string_view kTitle = "K E L M  Editor │ "_cp;
constexpr std::string_view kFooter =
    "^Home Textanfang│^End Textende│^QF/^QA Suchen/+ ersetzen│^K.. Blockfunktionen"_cp;
static_assert(kFooter.size() < kScreenCols, "the footer never reaches column 80 of row 25");
constexpr std::string_view kLoading = "Text einlesen ...";
constexpr std::string_view kMemoryFull = "\aSpeicherVoll!";
constexpr std::string_view kSaveQuestion = "Speichern ? (J/N) ";
constexpr std::string_view kPartialQuestion = "Text wurde nur teilweise geladen. Trotzdem speichern (J/N)? ";
constexpr std::string_view kReshapedQuestion = "Datei ist keine reine Textdatei. Trotzdem speichern (J/N)? ";
// A save that failed left the file as it was; the user may try again.
constexpr std::string_view kErrorPrefix = "Fehler: ";
constexpr std::string_view kSaveAgain = " Datei nicht gespeichert. Nochmal (J/N)? ";
static_assert(kErrorPrefix.size() + kWriteFailureWidth + kSaveAgain.size() < kScreenCols, "a question fits on the message row");

constexpr int kEditWindowTop = 2, kEditWindowBottom = 24;

// F1 to F10 type these frame and shade characters: ┌ ┐ └ ┘ │ ─ ░ ▒ ▓ █.
constexpr std::array<uint8_t, 10> kDrawingChars = {218, 191, 192, 217, 179, 196, 176, 177, 178, 219};
static_assert(fkey::kF10 - fkey::kF1 + 1 == kDrawingChars.size());

// The second key of ^Q and ^K: a letter in either case counts as its control code.
uint8_t PrefixCommand(uint8_t k) {
  if ((k >= 'A' && k <= 'Z') || (k >= 'a' && k <= 'z')) return k & 31;
  return k;
}

int Length(const EditState& st) { return static_cast<int>(st.buffer.size()); }

// A typed character: insert mode repaints the row from where it went, overwrite mode that cell.
void TypeChar(EditState& st, uint8_t ch) {
  const int at = st.col;
  if (!InsertChar(st, ch)) return;
  if (editor.overwrite_mode)
    DrawCell(st, st.buffer, at, st.row);
  else
    DrawRow(st, st.buffer, at, st.row);
}

// The following line joined to the buffer at the cursor, and the rows repainted.
void JoinAndRepaint(EditState& st) {
  if (!JoinNextLine(st)) return;
  DrawRow(st, st.buffer, st.col, st.row);
  RedrawFrom(st, st.row + 1, st.current->next);
}

void Enter(EditState& st) {
  if (!editor.overwrite_mode) {
    if (!SplitLine(st)) return;
    RedrawFrom(st, st.row, st.current);
  }
  st.col = 1;
  LineDown(st);
}

// ^N: a line break at the cursor, the cursor stays; held down, each press adds an empty line.
void BreakLine(EditState& st) {
  editor.repeat_key = editkey::kCtrlN;
  while (SplitLine(st) && RedrawFrom(st, st.row, st.current)) {
  }
  editor.repeat_key = 0;
}

void DeleteAtCursor(EditState& st) {
  if (st.col <= Length(st)) {
    DeleteChar(st);
    DrawRow(st, st.buffer, st.col, st.row);
  } else {
    PadToCursor(st);
    JoinAndRepaint(st);
  }
}

void Backspace(EditState& st) {
  if (st.col > 1) {
    st.col -= 1;
    if (st.col <= Length(st)) {
      DeleteChar(st);
      DrawRow(st, st.buffer, st.col, st.row);
    }
  } else if (st.line_no > 1) {
    LineUp(st);
    st.col = Length(st) + 1;
    JoinAndRepaint(st);
  }
}

void DeleteWordAtCursor(EditState& st) {
  switch (DeleteWord(st)) {
    case WordDeletion::deleted:
      DrawRow(st, st.buffer, st.col, st.row);
      break;
    case WordDeletion::joined:
      DrawRow(st, st.buffer, st.col, st.row);
      RedrawFrom(st, st.row + 1, st.current->next);
      break;
    case WordDeletion::none:
      break;
  }
}

// ^Y: held down it goes on removing lines, but never removes the last line.
void DeleteLineAtCursor(EditState& st) {
  if (st.current->next == nullptr) {
    DeleteLine(st);
    DrawRow(st, st.buffer, st.h_scroll + 1, st.row);
  } else {
    editor.repeat_key = key::kCtrlY;
    bool abandoned;
    do {
      DeleteLine(st);
      abandoned = RedrawFrom(st, st.row, st.current);
    } while (abandoned && st.current->next != nullptr);
    editor.repeat_key = 0;
    if (abandoned) RedrawFrom(st, 1, TopLine(st));
  }
  st.col = 1;
}

// ^P: the next key's low five bits as a character; line ends and Ctrl-Z never go into a line.
void LiteralChar(EditState& st) {
  if (st.status_line) WriteTopLeft("^P");
  const uint8_t ch = GetKeyCode() & 31;
  if (st.status_line) {
    WriteTopLeft("  ");
    PlaceCursor(st);
  }
  if (!IsLineBreakChar(ch)) TypeChar(st, ch);
  st.key = 0;  // ^P Esc types the Esc character and stays in the editor
}

// One yes/no question in the message row; true for J (or Enter).
bool AskInMessageRow(std::string_view question) {
  WritePrompt(question);
  AskYesNo();
  return shell.answer_key == 'J';
}

// The save question, and the second question for a text that saving would not give back whole.
// A save that fails leaves the file as it was; the user may try again or leave without saving.
void AskToSave(const std::string& path, const LoadedText& loaded, const TextLine* head) {
  if (!AskInMessageRow(kSaveQuestion)) return;
  if (loaded.partial && !AskInMessageRow(kPartialQuestion)) return;
  if (!loaded.partial && loaded.reshaped && !AskInMessageRow(kReshapedQuestion)) return;
  for (;;) {
    const uint16_t err = SaveText(path, head);
    if (err == 0) return;
    ErrorTone();
    if (!AskInMessageRow(std::string(kErrorPrefix).append(WriteFailure(err)).append(kSaveAgain))) return;
  }
}

}  // namespace

void QuickCommand(EditState& st) {
  if (st.status_line) WriteTopLeft("^Q");
  st.key = GetKeyCode();
  switch (PrefixCommand(st.key)) {
    case key::kCtrlR: TextStart(st); break;
    case key::kCtrlC: TextEnd(st); break;
    case key::kCtrlE: WindowTop(st); break;
    case key::kCtrlX: WindowBottom(st); break;
    case key::kCtrlS: LineStart(st); break;
    case key::kCtrlD: LineEnd(st); break;
    case key::kCtrlF:
      if (editor.search_commands_enabled) {
        FindCommand(st, true);
        editor.last_search_kind = SearchKind::find;
      }
      break;
    case key::kCtrlA:
      if (editor.search_commands_enabled) {
        ReplaceCommand(st, true);
        editor.last_search_kind = SearchKind::replace;
      }
      break;
    case editkey::kCtrlL:
      if (editor.search_commands_enabled) {
        RestoreLine(st);
        DrawRow(st, st.buffer, st.h_scroll + 1, st.row);
      }
      break;
    case key::kCtrlY:
      if (editor.search_commands_enabled) {
        DeleteToLineEnd(st);
        DrawRow(st, st.buffer, st.col, st.row);
      }
      break;
    default:
      break;  // the key stays in the state: ^Q Esc ends the editor
  }
  if (st.status_line) WriteTopLeft("  ");
}

void BlockCommand(EditState& st) {
  if (st.status_line) WriteTopLeft("^K");
  st.key = GetKeyCode();
  switch (PrefixCommand(st.key)) {
    case key::kCtrlD:
    case key::kCtrlQ:
    case key::kCtrlS:
    case key::kCtrlX:
    case key::kEnter:  // M
      st.key = key::kEsc;
      break;
    case key::kCtrlC: CopyBlock(st); break;
    case key::kCtrlV: MoveBlock(st); break;
    case key::kCtrlY: DeleteBlock(st); break;
    case editkey::kCtrlW: WriteBlock(st); break;
    case key::kCtrlR: ReadFileIntoText(st); break;
    default:
      break;  // Esc stays in the state and ends the editor as well
  }
  if (st.status_line) WriteTopLeft("  ");
}

void RunEditCommand(EditState& st) {
  const uint8_t k = st.key;
  if (k >= 32 && k <= 254) {
    TypeChar(st, k);
    return;
  }
  switch (k) {
    case key::kFunction: {
      const char letter = keyboard.function_key_letter;
      if (letter >= fkey::kF1 && letter <= fkey::kF10)
        TypeChar(st, kDrawingChars[static_cast<std::size_t>(letter - fkey::kF1)]);
      else if (letter == fkey::kNone)
        TypeChar(st, 255);
      break;
    }
    case key::kEnter: Enter(st); break;
    case editkey::kCtrlN: BreakLine(st); break;
    case key::kDel: DeleteAtCursor(st); break;
    case key::kBackspace: Backspace(st); break;
    case key::kCtrlT: DeleteWordAtCursor(st); break;
    case key::kCtrlY: DeleteLineAtCursor(st); break;
    case key::kIns: ToggleInsertMode(st); break;
    case key::kCtrlQ: QuickCommand(st); break;
    case editkey::kCtrlL: RepeatLastSearch(st); break;
    case editkey::kCtrlK: BlockCommand(st); break;
    case editkey::kCtrlP: LiteralChar(st); break;
    default: MoveByKey(st, k); break;  // keys without a command do nothing
  }
}

void EditText(TextLine*& head, int& col, int& row, int32_t& line_no, int width, int height, bool status_line) {
  EditState st = NewEditState(head, col, row, line_no, width, height, status_line);
  InitView(st);
  do {
    if (st.status_line) ShowPosition(st);
    if (LargestFreeBlock() < kEditorReserve) WriteTopLeft(kMemoryFull);
    FollowCursor(st);
    st.key = GetKeyCode();
    RunEditCommand(st);
  } while (st.key != key::kEsc);
  StoreLine(st);
  head = st.head;
  col = st.col;
  row = st.row;
  line_no = st.line_no;
}

void EditFile(std::string_view name, int mode) {
  ConsoleSetArea(1, 1, kScreenCols, kScreenRows);
  ResetTextAttr();
  ConsoleClearArea();
  SetTextAttr(FooterColour());
  ConsoleClearEol();
  ConsoleWrite(kTitle);
  const std::string path = mode == editmode::kBook ? BookFilePath(name) : std::string(name);
  ConsoleGotoXY(6, 2);
  ConsoleWrite("Text: ");
  ConsoleWrite(path);
  ShowFooter(kFooter);
  ConsoleSetArea(1, kEditWindowTop, kScreenCols, kEditWindowBottom);
  SetTextAttr(WindowColour());

  TextFile probe;
  if (TextOpen(probe, path, FileMode::read) != 0) {
    ShowError(err::kFileNotFound);
    RestoreMainScreen();
    return;
  }
  TextClose(probe);
  WriteTopLeft(kLoading);
  PresentNow();  // a large file takes a moment: the message shows while it loads
  const LoadedText loaded = LoadText(path);

  TextLine* head = loaded.head;
  int col = 1, row = 1;
  int32_t line_no = 1;
  editor.file = path;
  EditText(head, col, row, line_no, kEditFileWidth, kEditFileHeight, true);
  editor.file.clear();
  AskToSave(path, loaded, head);
  FreeText(head);
  LoadBookSizeInfo();
  RestoreMainScreen();
}
