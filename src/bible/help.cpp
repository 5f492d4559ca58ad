#include "bible/help.h"

#include <string>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/dosfile.h"
#include "shell/config.h"
#include "shell/dialog.h"
#include "shell/screen.h"
#include "ui/draw.h"
#include "ui/keyboard.h"

// A topic of KELM4.HLP is its marker line "#" and the number, one line that is not shown, the
// text lines, and the end line "#". Lines beginning with "#" are never shown.
void ShowHelp(int16_t topic) {
  TextFile f;
  if (TextOpen(f, config.program_directory + "\\KELM4.HLP", FileMode::read) != 0) {
    ShowError(err::kFileNotFound);
    return;
  }
  ShowFooter("Bitte Taste drücken."_cp);
  OpenTitledWindow(HelpWindowColour(), 5, 3, 75, 21, "HILFE");
  SetTextAttr(HelpWindowColour());

  const std::string marker = "#" + std::to_string(topic);
  std::string line;
  bool found = false;
  while (!found && TextReadLine(f, line)) found = line == marker;
  if (!found || TextEof(f)) {
    TextClose(f);
    CloseShadowWindow();
    return;
  }
  TextReadLine(f, line);  // the hidden line

  bool ended = false;  // the file has ended
  do {
    int count = 0;
    do {
      if (!TextReadLine(f, line)) {
        ended = true;
        break;
      }
      count += 1;
      if (line.empty() || line[0] != '#') ConsoleWriteLn(line);
      ended = TextEof(f);
    } while (line != "#" && count < kHelpPageLines && !ended);
    if (count == kHelpPageLines) {
      GetKeyCode();
      ConsoleClearArea();
    }
  } while (!ended && (line.empty() || line[0] != '#'));

  GetKeyCode();
  keyboard.macro_queue.clear();  // no half of the key that ends the help reaches the caller
  TextClose(f);
  CloseShadowWindow();
}
