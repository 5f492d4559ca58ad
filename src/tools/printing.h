// Printing a text file on LPT1, byte by byte with its line ends, either in one run ("[E]ndlos",
// continuous paper) or page by page with a pause after each page ("[Z]eilenweise", single
// sheets). For printers set to EPSON the German letters go out in the German 7-bit set.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/dosfile.h"

inline constexpr int16_t kIbmPrinter = 1;    // bytes sent unchanged
inline constexpr int16_t kEpsonPrinter = 2;  // German letters in the 7-bit national set
inline constexpr int16_t kDefaultLinesPerPage = 66;

namespace printing_tables {
struct Mapping {
  uint8_t from, to;
};
// Code page 437 and the German 7-bit set (0x40 is the paragraph sign there).
inline constexpr Mapping kEpsonGerman[] = {
    {0x24, 0x40},  // $
    {0x84, 0x7B},  // ä
    {0x94, 0x7C},  // ö
    {0x81, 0x7D},  // ü
    {0x8E, 0x5B},  // Ä
    {0x99, 0x5C},  // Ö
    {0x9A, 0x5D},  // Ü
    {0xE1, 0x7E},  // ß
};
static_assert(std::size(kEpsonGerman) == 8);

constexpr std::array<uint8_t, 256> MakeEpsonTable() {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(i);
  for (const Mapping& m : kEpsonGerman) t[m.from] = m.to;
  return t;
}
}  // namespace printing_tables

inline constexpr std::array<uint8_t, 256> kEpsonTranslation = printing_tables::MakeEpsonTable();
static_assert(kEpsonTranslation['$'] == '@' && kEpsonTranslation[0x84] == '{' &&
              kEpsonTranslation[0x99] == '\\' && kEpsonTranslation[0xE1] == '~' &&
              kEpsonTranslation['@'] == '@' && kEpsonTranslation['A'] == 'A' &&
              kEpsonTranslation[0x82] == 0x82);

struct Printing {
  bool print_failed;       // a byte could not be delivered to the printer
  int16_t lines_per_page;  // lines of one page in page mode
};
extern Printing printing;

// Sends the next byte of the file to LPT1 (translated for an EPSON printer); a byte that cannot be
// delivered sets the print-failed flag. False at the end of the file (nothing is sent).
bool SendByte(TextFile& file);
// The print dialog for a file; a printer that fails is reported with error 4.
void PrintFile(std::string_view file_name);
