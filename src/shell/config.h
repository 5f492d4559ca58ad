// The configuration record of the main program and its file KELM4.CFG, and the shell states that
// live for the whole run.
#pragma once
#include <cstdint>
#include <string>

inline constexpr int kColourSlots = 7;

struct Configuration {
  std::string book_file;          // current book, e.g. "1MOSE.TXT" (at most 12 characters)
  std::string bible_directory;    // directory of the book files (at most 30)
  std::string book_batch;         // user batch file for the current book (at most 12)
  std::string file_batch;         // user batch file for a chosen file (at most 12)
  std::string program_directory;  // directory of the program's own files (at most 30)
  bool colour_switch;             // colour display on
  bool sound_switch;              // sounds on
  int16_t printer_type;           // 1 = IBM, 2 = EPSON
  std::string first_search_word;  // first search term (at most 30)
  std::string second_search_word; // second search term (at most 30)
  uint8_t colour_slots[kColourSlots];  // menu, bar, window, bright window, help window, footer,
                                       // background colour
};
extern Configuration config;

// The seven colour slots by name.
inline uint8_t& MenuColour() { return config.colour_slots[0]; }
inline uint8_t& BarColour() { return config.colour_slots[1]; }
inline uint8_t& WindowColour() { return config.colour_slots[2]; }
inline uint8_t& BrightWindowColour() { return config.colour_slots[3]; }
inline uint8_t& HelpWindowColour() { return config.colour_slots[4]; }
inline uint8_t& FooterColour() { return config.colour_slots[5]; }
inline uint8_t& BackgroundColour() { return config.colour_slots[6]; }

inline constexpr uint8_t kDefaultColours[kColourSlots] = {0x57, 0x0E, 0x17, 0x1F, 0x70, 0x5F, 0x07};
inline constexpr uint8_t kMonochromeColours[kColourSlots] = {7, 112, 7, 14, 112, 112, 112};
static_assert(kDefaultColours[0] == 87 && kDefaultColours[5] == 95 && kDefaultColours[6] == 7);

// Field widths of the record, as KELM4.CFG is read.
inline constexpr std::size_t kNameWidth = 12;
inline constexpr std::size_t kDirectoryWidth = 30;
inline constexpr std::size_t kSearchWordWidth = 30;

struct Shell {
  uint8_t colour_save_area[kColourSlots];  // the configured colours while the monochrome palette shows
  bool quit_flag;                          // ends the main menu loop
  int main_menu_choice;                    // highlighted main menu entry, 1..12
  bool main_screen_flag;                   // closing a dialog redraws the main screen
  char answer_key;                         // upper-cased key of the last yes/no question
  std::string expected_book_size;          // "Byte Buch:" of the status panel (at most 12)
  int32_t book_file_size;                  // "Byte Datei:" of the status panel
  bool monochrome_shown;                   // the save area holds the configured colours and the
                                           // slots show the monochrome palette
};
extern Shell shell;

void SetDefaultConfiguration();  // the defaults of a start without KELM4.CFG
void LoadConfiguration();        // KELM4.CFG from the current directory, or the defaults
void ApplyMonochromePalette();   // with the colour switch off: save the slots, show monochrome
// Writes the record to the program directory's KELM4.CFG in the form LoadConfiguration reads;
// while the monochrome palette shows, the configured colours. Error 2 when it cannot be created,
// message 17 or 18 when it could not be written whole; the old file stays as it was.
void SaveConfiguration();
