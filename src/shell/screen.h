// The shell's screen services for every tool (footer line, tones, yes/no questions) and the
// title and main screens with the status panel.
#pragma once
#include <string_view>

#include "platform/cp437.h"

// The footer of the main screen: the function-key bar.
inline constexpr std::string_view kFunctionKeyBar =
    "F1 Hilfe│F2 SetUp│F3 Reset│F4 Sichern│                      │F9 Pause│F10 Ende"_cp;
static_assert(kFunctionKeyBar.size() == 78);

void ShowFooter(std::string_view text);  // row 25 in the footer colour; then the menu colour
void Click();                            // 575 Hz for 75 ms, when the sound switch is on
void ErrorTone();                        // 125 Hz for 250 ms, when the sound switch is on
void AskYesNo();                         // J, N, Enter (= J) or Esc (= N) into the answer key
void AskStrictYesNo();                   // only J or N end it
void DrawBackground();                   // background colour, ░ fill and the logo
void DrawMainScreen();                   // background, status box, menu box, status panel
void DrawStatusPanel();                  // the status lines and the function-key bar
void Pause();                            // a black screen until a key, then the main screen
void ShowTitleScreen();                  // the title screen; returns after a key
