#include "tools/printing.h"

#include <string>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/printer.h"
#include "shell/config.h"
#include "shell/dialog.h"
#include "shell/screen.h"
#include "ui/draw.h"
#include "ui/keyboard.h"
#include "ui/lineinput.h"
#include "ui/text.h"

Printing printing;

namespace {

// The dialog: window (10,6)-(70,16), text in columns 13 to 69, rows 7 to 15.
constexpr int kWinX1 = 10, kWinY1 = 6, kWinX2 = 70, kWinY2 = 16;
constexpr int kTextX1 = 13, kTextY1 = 7, kTextX2 = 69, kTextY2 = 15;
constexpr int kPromptX = 1, kPromptY = 8;

constexpr std::string_view kPagePrompt = "Bitte Taste drücken. [ESC] Abbruch"_cp;
static_assert(kPagePrompt.size() == 34);

bool AtLineEndOrFileEnd(TextFile& f) {
  const int next = TextPeekChar(f);
  return next < 0 || next == '\r';
}

// One page: bytes up to the last character of its last line (or the end of the file).
void SendPage(TextFile& f) {
  int line = 1;
  while (line <= printing.lines_per_page && SendByte(f))
    if (AtLineEndOrFileEnd(f) || printing.print_failed) line += 1;
  if (!PrinterFlush()) printing.print_failed = true;
}

// Ends the printer's job; a job that failed on its way out (a spooler that gave up) counts.
void EndJob() {
  if (!PrinterEndJob()) printing.print_failed = true;
}

}  // namespace

bool SendByte(TextFile& file) {
  char c;
  if (!TextReadChar(file, c)) return false;
  uint8_t b = static_cast<uint8_t>(c);
  if (config.printer_type == kEpsonPrinter) b = kEpsonTranslation[b];
  if (!PrinterWrite(b)) printing.print_failed = true;
  return true;
}

void PrintFile(std::string_view file_name) {
  OpenShadowWindow(WindowColour(), kWinX1, kWinY1, kWinX2, kWinY2);
  ConsoleSetArea(kTextX1, kTextY1, kTextX2, kTextY2);
  printing.print_failed = false;
  SetTextAttr(BrightWindowColour());
  ConsoleWrite("DATEI " + std::string(file_name) + " DRUCKEN");
  ConsoleWriteLn();
  ConsoleWriteLn();
  SetTextAttr(WindowColour());
  ConsoleWrite("[E]ndlos [Z]eilenweise   [ESC] Abbruch");
  const uint8_t mode = AsciiUpper(GetKeyCode());
  ConsoleWriteLn();
  if (mode != 'E' && mode != 'Z') {
    CloseShadowWindow();
    return;
  }
  TextFile f;
  if (TextOpen(f, file_name, FileMode::read) != 0) {
    ShowError(err::kFileNotFound);
    return;
  }
  if (mode == 'E') {
    while (!printing.print_failed && SendByte(f)) {
    }
  } else {
    printing.lines_per_page = kDefaultLinesPerPage;
    ConsoleWrite("Zeilen pro Seite: ");
    Click();
    EditInteger(printing.lines_per_page, 3);
    if (keyboard.last_key_code == key::kEsc) {
      TextClose(f);
      CloseShadowWindow();
      return;
    }
    do {
      SendPage(f);
      WriteAt(kPromptX, kPromptY, BrightWindowColour(), kPagePrompt);
      if (ReadKeyStraight() == key::kEsc) {
        TextClose(f);
        EndJob();
        CloseShadowWindow();
        return;
      }
      WriteAt(kPromptX, kPromptY, WindowColour(), std::string(kPagePrompt.size(), ' '));
    } while (!TextEof(f) && !printing.print_failed);
  }
  TextClose(f);
  EndJob();
  // A job cancelled with Esc while the printer was waited for ends without a message.
  if (printing.print_failed && !printer.cancelled) {
    ShowError(err::kPrinterNotReady);
    return;
  }
  CloseShadowWindow();
}
