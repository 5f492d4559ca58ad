// kelm4: the main program on the terminal.
#include <cstdio>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/input.h"
#include "platform/memory.h"
#include "platform/video.h"
#include "app/mainmenu.h"

int main() {
  InitVideo();
  InitConsole();
  InitMemory();
  InitDos();
  if (!StartBackend(kTerminalBackend)) return 1;
  InitInput(backend->mouse_available());
  RunKelm4();
  PresentNow();
  StopBackend();
  std::printf("%s\n", cp437::ToUtf8(ProductLine()).c_str());
  return 0;
}
