#include "shell/config.h"

#include <cstring>
#include <string>

#include "platform/dosfile.h"
#include "shell/dialog.h"

Configuration config;
Shell shell;

void SetDefaultConfiguration() {
  config.book_file = "1MOSE.TXT";
  config.bible_directory = "C:\\BIBEL";
  config.book_batch = "BUCH.JOB";
  config.file_batch = "DATEI.JOB";
  config.program_directory = DosCurrentDirectory().substr(0, kDirectoryWidth);
  config.colour_switch = true;
  config.sound_switch = true;
  config.printer_type = 1;
  config.first_search_word.clear();
  config.second_search_word.clear();
  std::memcpy(config.colour_slots, kDefaultColours, kColourSlots);
}

namespace {

// Reads the fields in file order; stops at the first line that is missing or not of its form,
// leaving that field and the ones after it as they were (the defaults).
// A switch line that holds neither 0 nor 1 leaves the switch as it was before the file was read;
// a printer type other than 1 or 2 and a colour outside 0..255 keep their defaults (the reading
// goes on with the next line).
void ReadFields(TextFile& f, bool colour_before, bool sound_before) {
  std::string line;
  auto text = [&](std::string& field, std::size_t width) {
    if (!TextReadLine(f, line, width)) return false;
    field = line;
    return true;
  };
  auto number = [&](long& v) { return TextReadNumber(f, v); };
  long v = 0;
  if (!text(config.book_file, kNameWidth) || !text(config.bible_directory, kDirectoryWidth) ||
      !text(config.book_batch, kNameWidth) || !text(config.file_batch, kNameWidth) ||
      !text(config.program_directory, kDirectoryWidth))
    return;
  if (!number(v)) return;
  config.colour_switch = v == 1 || v == 0 ? v == 1 : colour_before;
  if (!number(v)) return;
  config.sound_switch = v == 1 || v == 0 ? v == 1 : sound_before;
  if (!number(v)) return;
  if (v == 1 || v == 2) config.printer_type = static_cast<int16_t>(v);
  if (!text(config.first_search_word, kSearchWordWidth) ||
      !text(config.second_search_word, kSearchWordWidth))
    return;
  for (uint8_t& slot : config.colour_slots) {
    if (!number(v)) return;
    if (v >= 0 && v <= 255) slot = static_cast<uint8_t>(v);
  }
}

}  // namespace

void LoadConfiguration() {
  TextFile f;
  const bool colour_before = config.colour_switch;
  const bool sound_before = config.sound_switch;
  SetDefaultConfiguration();
  shell.monochrome_shown = false;
  if (TextOpen(f, "KELM4.CFG", FileMode::read) != 0) return;
  ReadFields(f, colour_before, sound_before);
  TextClose(f);
  ApplyMonochromePalette();
}

void ApplyMonochromePalette() {
  if (config.colour_switch) return;
  // A second call must not put the monochrome palette into the save area: the configured
  // colours would be lost for the next save.
  if (shell.monochrome_shown) return;
  std::memcpy(shell.colour_save_area, config.colour_slots, kColourSlots);
  std::memcpy(config.colour_slots, kMonochromeColours, kColourSlots);
  shell.monochrome_shown = true;
}

void SaveConfiguration() {
  TextFile f;
  if (TextOpen(f, config.program_directory + "\\KELM4.CFG", FileMode::create) != 0) {
    ShowError(err::kCannotOpen);
    return;
  }
  auto line = [&](std::string_view text) { TextWriteLine(f, text); };  // the close tells a failure
  auto number = [&](long v) { line(std::to_string(v)); };
  line(config.book_file);
  line(config.bible_directory);
  line(config.book_batch);
  line(config.file_batch);
  line(config.program_directory);
  number(config.colour_switch ? 1 : 0);
  number(config.sound_switch ? 1 : 0);
  number(config.printer_type);
  line(config.first_search_word);
  line(config.second_search_word);
  // While the monochrome palette shows, the file keeps the configured colours.
  const uint8_t* colours = shell.monochrome_shown ? shell.colour_save_area : config.colour_slots;
  for (int i = 0; i < kColourSlots; ++i) number(colours[i]);
  const uint16_t closed = TextClose(f);
  if (closed != 0) ShowWriteError(closed);
}
