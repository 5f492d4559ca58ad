// The dialogs that change the configuration record: the setup dialog (directories, batch names,
// colour, sound and printer), the colour chooser with its colour scale, and the "Sonstiges" menu
// that offers them with saving, recalling, the pause and the DOS shell. KELM4.CFG changes only
// when the user saves (SaveConfiguration, in shell/config.h).
#pragma once
#include <cstdint>

inline constexpr int kSpecialEntries = 6;  // entries of the "Sonstiges" menu
inline constexpr int kSetupEntries = 9;    // entries of the setup dialog
inline constexpr int kMenuTextWidth = 20;  // both menus' entries are padded to 20 characters

struct SetupDialogs {
  uint16_t special_choice;           // the entry of the "Sonstiges" menu chosen last (0: the first)
  uint16_t setup_choice;             // the entry of the setup dialog chosen last (0: the first)
  void (*show_help)(int16_t topic);  // the help viewer, which lives above the shell (set at start)
  void (*book_changed)();            // reads the current book's sizes again for the status panel
                                     // after the directories or the book may have changed
};
extern SetupDialogs setup_dialogs;

// "Sonstiges": SetUp, Farbeinstellung, Config. speichern, Config. Rückruf, Pause, DOS-Shell.
void SpecialFunctionsMenu();
// The setup dialog: the seven settings at column 33, rows 9 to 15, "Speichern & Ende" and
// "Zurück". Texts are stored in capitals as typed; a directory is not checked.
void Setup();
// Walks the seven colour slots, each chosen on the colour scale; the colours show at once, and
// the user is asked whether to save them.
void ColourChooser();
// The 128 attributes of the scale and a box the cursor keys move over it; Enter or Esc takes the
// attribute under the box into slot.
void ColourScale(uint8_t& slot);
// Makes the program directory current (its drive too) and reads KELM4.CFG from it again; error 7
// when the directory cannot be reached (the record keeps its values). The main screen follows.
void RecallConfiguration();
