/*
 * Stacks shadowed dialogs in pairs of windows, reports failures through one message box and holds
 * output lines until a tool writes them. dialogs.window_count ties the dialog functions together:
 * opening adds two, and closing takes off only what was counted, so windows opened elsewhere are
 * not counted here. Closing works from the top of the stack, so such a window must be closed
 * before the dialog beneath it. The line queue is independent of the windows, except that running
 * out of memory also talks to the user.
 */
#include "shell/dialog.h"

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/memory.h"
#include "platform/video.h"
#include "shell/config.h"
#include "shell/screen.h"
#include "ui/draw.h"
#include "ui/keyboard.h"
#include "ui/text.h"
#include "ui/window.h"

Dialogs dialogs;

namespace {

struct ErrorMessage {
  int number;             // the number callers pass to ShowError
  std::string_view text;  // what the message box shows
  bool prefix;            // "Fehler: " comes first
};

constexpr ErrorMessage kErrorMessages[] = {
    {err::kPressKey, "Bitte Taste drücken."_cp, false},
    {err::kFileNotFound, "Datei nicht gefunden!"_cp, true},
    {err::kCannotOpen, "Datei kann nicht geöffnet werden!"_cp, true},
    {err::kNoCommandInterpreter, "COMMAND.COM nicht verfügbar!"_cp, true},
    {err::kPrinterNotReady, "Drucker nicht bereit! Funktion abgebrochen."_cp, true},
    {err::kWrongDirectory, "Falsches Verzeichnis!"_cp, true},
    {err::kWrongInput, "Falsche Eingabe"_cp, true},
    {err::kProgramPathWrong, "Kelm-Pfad falsch angegeben? Wechsel nicht möglich!"_cp, true},
    {err::kWrongDrive, "Falsche Laufwerksangabe!"_cp, true},
    {err::kMemoryTooSmall, "Speicher ist zu klein! Vorgang abgebrochen!"_cp, true},
    {err::kPickFileNotFound, ".PIK Datei nicht gefunden!"_cp, false},
    {err::kNoColoursInMonochrome, "Bei S/W Darstellung keine Farbeinstellung möglich."_cp, false},
    {err::kCannotOpenOrExists, "Datei kann nicht geöffnet werden oder ist schon vorhanden!"_cp, true},
    // A tool's output would replace a file it is still reading.
    {err::kSameFile, "Ziel und Quelle sind dieselbe Datei!"_cp, true},
    // An output that did not reach the disk whole; the old file stays as it was.
    {err::kDiskFull, "Datenträger voll! Datei nicht gespeichert."_cp, true},
    {err::kWriteFault, "Schreibfehler! Datei nicht gespeichert."_cp, true},
    // The system refused a delete (a read-only file, one in use, no permission); it is intact.
    {err::kCannotDelete, "Datei kann nicht gelöscht werden: Zugriff verweigert!"_cp, true},
    // The file manager's last entry when the directory has more names than its grid shows.
    {err::kOverflowEntry, "Überlauf! Kein Dateiname: weitere Namen passen nicht in die Liste."_cp, false},
};
static_assert(std::size(kErrorMessages) == 18);

// Checked at compile time: the text has 74 columns between the frame sides, so a message with the
// 8-character prefix may have at most 66 characters of its own.
constexpr bool MessagesFitTheBox() {
  for (const ErrorMessage& m : kErrorMessages)
    if ((m.prefix ? 8 : 0) + m.text.size() > 74) return false;  // columns 4 to 77
  return true;
}
static_assert(MessagesFitTheBox());

constexpr std::string_view kErrorPrefix = "Fehler: ";

// The message box: the first text column is 4 of row 21, inside the frame of (2,20)-(78,22).
constexpr int kBoxX1 = 2, kBoxY1 = 20, kBoxX2 = 78, kBoxY2 = 22, kBoxTextX = 4, kBoxTextY = 21;

void WholeScreen() { ConsoleSetArea(1, 1, kScreenCols, kScreenRows); }

bool OpenShadowed(uint8_t attr, int x1, int y1, int x2, int y2, const FrameChars& frame,
                  std::string_view title) {
  // The shadow is opened first so that the window lies over it and leaves only the right and
  // bottom edges visible.
  if (!OpenWindow(x1 + 1, y1 + 1, x2 + 1, y2 + 1, 0, 0, kNoFrame, {})) return false;
  if (!OpenWindow(x1, y1, x2, y2, attr, attr, frame, title)) {
    CloseWindow();  // the shadow alone would be an entry nobody closes
    return false;
  }
  dialogs.window_count += 2;
  return true;
}

void CloseShellWindows() {
  // Closes as many windows as were counted, whatever they are, so the count must match the stack
  // exactly.
  for (int i = 0; i < dialogs.window_count; ++i) CloseWindow();
  dialogs.window_count = 0;
}

// The size must be the one QueueLine allocated. QueueLine also comes here with a null text when
// the text block could not be had.
void ReleaseLine(QueuedLine* line) {
  DisposeText(line->text);
  MemFree(line, sizeof(QueuedLine));
}

}  // namespace

bool OpenShadowWindow(uint8_t attr, int x1, int y1, int x2, int y2) {
  return OpenShadowed(attr, x1, y1, x2, y2, kSingleFrame, {});
}

bool OpenTitledWindow(uint8_t attr, int x1, int y1, int x2, int y2, std::string_view title) {
  return OpenShadowed(attr, x1, y1, x2, y2, kDoubleFrame, title);
}

void CloseShadowWindow() {
  // A dialog that could not open left nothing to close: the windows below are not its own.
  if (dialogs.window_count < 2) return;
  CloseWindow();
  CloseWindow();
  dialogs.window_count -= 2;
  // Only the last dialog brings the key bar back; while others remain open the footer is left
  // alone.
  if (dialogs.window_count == 0) ShowFooter(kFunctionKeyBar);
}

void CloseAllShadowWindows() {
  CloseShellWindows();
  DrawStatusPanel();
}

void RestoreMainScreen() {
  CloseShellWindows();
  SetTextAttr(MenuColour());
  WholeScreen();
  if (shell.main_screen_flag) DrawMainScreen();
}

bool OpenMessageBox() {
  const bool opened = OpenShadowWindow(MenuColour(), kBoxX1, kBoxY1, kBoxX2, kBoxY2);
  // Makes the cursor position below count from the screen's corner rather than the new window's;
  // it is set even if the box did not open.
  WholeScreen();
  ConsoleGotoXY(kBoxTextX, kBoxTextY);
  SetTextAttr(MenuColour());
  return opened;
}

void DrawMessageBox() {
  DrawBox(2, MenuColour(), kBoxX1, kBoxY1, kBoxX2, kBoxY2);
  ConsoleGotoXY(kBoxTextX, kBoxTextY);
  SetTextAttr(MenuColour());
}

void ShowError(int number) {
  WholeScreen();
  // The result is not needed: without a box the message still appears at the same place on the
  // screen.
  OpenMessageBox();
  SetTextAttr(FooterColour());
  ConsoleWrite(ErrorMessageText(number));
  ErrorTone();
  shell.answer_key = static_cast<char>(GetKeyCode());
  // This takes the caller's own dialogs away too. A CloseShadowWindow after ShowError then finds a
  // count of 0 and does nothing.
  CloseAllShadowWindows();
}

std::string ErrorMessageText(int number) {
  // The numbers have gaps (8, 13 and 14 are unused), so the table is searched by number and not
  // indexed.
  for (const ErrorMessage& m : kErrorMessages)
    if (m.number == number) return std::string(m.prefix ? kErrorPrefix : std::string_view()).append(m.text);
  return {};
}

void ShowWriteError(uint16_t dos_error) {
  // Any other value, 0 included, is reported as a write fault, so call this only after a failure.
  ShowError(dos_error == doserr::kDiskFull ? err::kDiskFull : err::kWriteFault);
}

void ClearLineQueue() {
  while (QueuedLine* line = dialogs.line_queue.first) {
    // The head moves on before the release, because line->next is gone afterwards.
    dialogs.line_queue.first = line->next;
    ReleaseLine(line);
  }
  dialogs.line_queue.last = nullptr;
}

void QueueLine(std::string_view text) {
  if (dialogs.memory_full_flag) return;
  if (MemAvail() > kLineQueueReserve) {
    auto* line = static_cast<QueuedLine*>(MemAlloc(sizeof(QueuedLine)));
    if (line != nullptr) {
      *line = {nullptr, NewText(text.substr(0, kQueuedLineWidth))};
      // The line is linked only once it has its text, so the queue never holds a half-built entry.
      if (line->text != nullptr) {
        if (dialogs.line_queue.last != nullptr)
          dialogs.line_queue.last->next = line;
        else
          dialogs.line_queue.first = line;
        dialogs.line_queue.last = line;
        return;
      }
      ReleaseLine(line);
    }
  }
  // Lines queued so far stay and can still be written. Neither ClearLineQueue nor WriteLineQueue
  // resets this flag; a tool that starts a new queue has to do it.
  dialogs.memory_full_flag = true;
  ConsoleWriteLn("Speicher voll!");
  ErrorTone();
  ConsoleWriteLn("Bitte Taste drücken."_cp);
  GetKeyCode();
}

uint16_t WriteLineQueue(TextFile& file) {
  uint16_t result = doserr::kOk;
  while (QueuedLine* line = dialogs.line_queue.first) {
    // After the first failure nothing more is written, but the loop runs on so that the remaining
    // lines are released.
    if (result == doserr::kOk && !TextWriteLine(file, TextOf(line->text))) {
      result = DosLastError();
      // A failed write with no DOS error recorded would otherwise be returned as success.
      if (result == doserr::kOk) result = doserr::kWriteFault;
    }
    dialogs.line_queue.first = line->next;
    ReleaseLine(line);
  }
  dialogs.line_queue.last = nullptr;
  // The file is closed even after a failed write; the earlier error wins over the one from the
  // close.
  const uint16_t closed = TextClose(file);
  return result != doserr::kOk ? result : closed;
}
