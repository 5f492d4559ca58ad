// kelm4: the main program on the terminal.
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/input.h"
#include "platform/memory.h"
#include "platform/process.h"
#include "platform/video.h"
#include "app/mainmenu.h"

int main() {
  InitVideo();
  InitConsole();
  InitMemory();
  InitDos();
  ProvideCommandInterpreter();
  // A failed start returns 1 before anything is shown. InitInput has to follow, because it asks
  // the started backend whether there is a mouse.
  if (!StartBackend(kTerminalBackend)) return 1;
  InitInput(backend->mouse_available());
  RunKelm4();
  PresentNow();
  StopBackend();
  WriteHostLine(ProductLine());
  return 0;
}
