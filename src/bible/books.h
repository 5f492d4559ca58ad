// The book table, the book groups, the current book, the path of a book file and the book size
// information of the status panel.
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "platform/cp437.h"

inline constexpr int kBookCount = 66;
inline constexpr std::size_t kDisplayNameWidth = 9;
inline constexpr std::size_t kBookFileNameWidth = 12;

struct BookRow {
  std::string_view display_name;  // exactly 9 characters, padded with blanks, code page 437
  std::string_view file_name;     // the book file in the Bible directory, at most 12 characters
};

// Row n - 1 is book n: the book's number is its identity everywhere.
inline constexpr std::array<BookRow, kBookCount> kBookTable = {{
    {"1.MOSE   ", "1MOSE.TXT"},     {"2.MOSE   ", "2MOSE.TXT"},     {"3.MOSE   ", "3MOSE.TXT"},
    {"4.MOSE   ", "4MOSE.TXT"},     {"5.MOSE   ", "5MOSE.TXT"},     {"JOSUA    ", "JOSUA.TXT"},
    {"RICHTER  ", "RICHTER.TXT"},   {"RUTH     ", "RUT.TXT"},       {"1.SAMUEL ", "1SAMUEL.TXT"},
    {"2.SAMUEL ", "2SAMUEL.TXT"},   {"1.KÖNIGE "_cp, "1KOENIG.TXT"}, {"2.KÖNIGE "_cp, "2KOENIG.TXT"},
    {"1.CHRONIK", "1CHRON.TXT"},    {"2.CHRONIK", "2CHRON.TXT"},    {"ESRA     ", "ESRA.TXT"},
    {"NEHEMIA  ", "NEHEMIA.TXT"},   {"ESTER    ", "ESTER.TXT"},     {"HIOB     ", "HIOB.TXT"},
    {"PSALMEN  ", "PSALM.TXT"},     {"SPRÜCHE  "_cp, "SPRUCH.TXT"}, {"PREDIGER ", "PREDIGER.TXT"},
    {"HOHESLIED", "HOHELIED.TXT"},  {"JESAJA   ", "JESAJA.TXT"},    {"JEREMIA  ", "JEREMIA.TXT"},
    {"KLAGEL.  ", "KLAGELIE.TXT"},  {"HESEKIEL ", "HESKIEL.TXT"},   {"DANIEL   ", "DANIEL.TXT"},
    {"HOSEA    ", "HOSEA.TXT"},     {"JOEL     ", "JOEL.TXT"},      {"AMOS     ", "AMOS.TXT"},
    {"OBADJA   ", "OBADJA.TXT"},    {"JONA     ", "JONA.TXT"},      {"MICHA    ", "MICHA.TXT"},
    {"NAHUM    ", "NAHUM.TXT"},     {"HABAKUK  ", "HABAKUK.TXT"},   {"ZEPHANIA ", "ZEPHANIA.TXT"},
    {"HAGGAI   ", "HAGGAI.TXT"},    {"SACHAJA  ", "SACHAJA.TXT"},   {"MALEACHI ", "MALEA.TXT"},
    {"MATTHÄUS "_cp, "MATTH.TXT"},  {"MARKUS   ", "MARKUS.TXT"},    {"LUKAS    ", "LUKAS.TXT"},
    {"JOHANNES ", "JOHANN.TXT"},    {"APOSTEL  ", "APOSTEL.TXT"},   {"RÖMER    "_cp, "ROEMER.TXT"},
    {"1.KOR.   ", "1KORINT.TXT"},   {"2.KOR.   ", "2KORINT.TXT"},   {"GALATER  ", "GALAT.TXT"},
    {"EPHESER  ", "EPHES.TXT"},     {"PHILIPER ", "PHILIP.TXT"},    {"KOLOSSER ", "KOLOSSER.TXT"},
    {"1.THESS. ", "1THESS.TXT"},    {"2.THESS. ", "2THESS.TXT"},    {"1.TIMO.  ", "1TIMO.TXT"},
    {"2.TIMO.  ", "2TIMO.TXT"},     {"TITUS    ", "TITUS.TXT"},     {"PHILEMON ", "PHILEM.TXT"},
    {"1.PETRUS ", "1PETR.TXT"},     {"2.PETRUS ", "2PETR.TXT"},     {"1.JOH.   ", "1JOH.TXT"},
    {"2.JOH.   ", "2JOH.TXT"},      {"3.JOH.   ", "3JOH.TXT"},      {"HEBR.    ", "HEBR.TXT"},
    {"JAKOBUS  ", "JAKOB.TXT"},     {"JUDAS    ", "JUDAS.TXT"},     {"OFFENB.  ", "OFFEN.TXT"},
}};

constexpr bool BookTableIsWellFormed() {
  for (std::size_t i = 0; i < kBookTable.size(); ++i) {
    const BookRow& r = kBookTable[i];
    if (r.display_name.size() != kDisplayNameWidth || r.file_name.size() > kBookFileNameWidth) return false;
    if (!r.file_name.ends_with(".TXT")) return false;
    for (std::size_t k = 0; k < i; ++k)
      if (kBookTable[k].file_name == r.file_name || kBookTable[k].display_name == r.display_name) return false;
  }
  return true;
}
static_assert(BookTableIsWellFormed(), "9-character display names, unique .TXT file names");
static_assert(kBookTable[0].file_name == "1MOSE.TXT" && kBookTable[7].file_name == "RUT.TXT");
static_assert(kBookTable[10].display_name == "1.K\x99NIGE " && kBookTable[19].display_name == "SPR\x9A" "CHE  ");
static_assert(kBookTable[25].file_name == "HESKIEL.TXT" && kBookTable[37].display_name == "SACHAJA  ");
static_assert(kBookTable[38].file_name == "MALEA.TXT" && kBookTable[39].display_name == "MATTH\x8E" "US ");
static_assert(kBookTable[44].display_name == "R\x99MER    " && kBookTable[49].display_name == "PHILIPER ");
static_assert(kBookTable[62].file_name == "HEBR.TXT" && kBookTable[65].file_name == "OFFEN.TXT");

// A range of book numbers.
struct BookGroup {
  int first;  // first book of the group
  int last;   // last book of the group
};
inline constexpr BookGroup kOldTestament = {1, 39};
inline constexpr BookGroup kNewTestament = {40, 66};
inline constexpr BookGroup kGospels = {40, 43};
inline constexpr BookGroup kWholeBible = {1, 66};
static_assert(kOldTestament.last + 1 == kNewTestament.first && kNewTestament.last == kBookCount);
static_assert(kBookTable[kGospels.first - 1].file_name == "MATTH.TXT" &&
              kBookTable[kGospels.last - 1].file_name == "JOHANN.TXT");

struct BookState {
  int current_book;  // number of the book chosen last (1..66), 0 before the first choice; only
                     // preselects the book in the book choice and the pick-list menu
};
extern BookState books;

// The Bible directory, "\", the file name (the directory as configured).
std::string BookFilePath(std::string_view book_file);

// Refreshes the expected size (KELM4.SZE in the program directory; "???" without the file, empty
// when it does not name the book) and the size of the current book file (0 when missing) for the
// status panel. Afterwards dos.dos_error tells whether the book file exists.
void LoadBookSizeInfo();
