// The main menu, the hub from which every tool is called, and the program's run.
#pragma once
#include <string_view>

inline constexpr int kMainMenuEntries = 12;
inline constexpr int kMainMenuWidth = 21;

// The entry texts, padded with blanks to 21 characters.
std::string_view MainMenuEntry(int number);
void MainMenu();  // returns when the quit flag is set
// The whole run of the main program on a started backend: start-up, title screen, main loop with
// the exit question, end sequence.
void RunKelm4();
// The product line written at the end.
std::string_view ProductLine();
