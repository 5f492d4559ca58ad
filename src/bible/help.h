// The help viewer: one topic of the help file KELM4.HLP in a framed window, 14 lines a page.
#pragma once
#include <cstdint>

inline constexpr int kHelpPageLines = 14;  // lines read for one page of a topic

// The topics the callers show.
namespace helptopic {
inline constexpr int16_t kGeneral = 0;       // main menu item "Hilfe"
inline constexpr int16_t kFileManager = 9;   // F1 in the file manager
inline constexpr int16_t kSpecial = 10;      // F1 in the "Sonstiges" menu and in the setup dialog
}  // namespace helptopic

// Shows the topic and returns when the user has read it; a topic the file lacks shows nothing.
void ShowHelp(int16_t topic);
