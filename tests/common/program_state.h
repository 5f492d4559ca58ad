// The records of a fresh start of the main program, for tests that run its dialogs and tools
// headless: the configuration defaults, the shell states, the keyboard, the line input field,
// the window stack and the dialogs. The caller sets its own differences afterwards.
#pragma once
#include "host_files.h"
#include "shell/config.h"
#include "shell/dialog.h"
#include "shell/setup.h"
#include "ui/keyboard.h"
#include "ui/lineinput.h"
#include "ui/window.h"

// Call after ResetHeadless() and MapTestDrives(): the main screen flag stays off.
inline void ResetProgramState() {
  config = Configuration{};
  shell = Shell{};
  SetDefaultConfiguration();
  InitKeyboard();
  InitLineInput();
  InitWindows();
  dialogs = Dialogs{};
  setup_dialogs = SetupDialogs{};
}
