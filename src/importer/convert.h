// Conversion of Bible text into the book-file format of kelm4: code page 437 with a
// transliteration, verse lines "$c/v$ text" wrapped at 78 columns, the self-check of a written
// book, and KELM4.SZE. No SWORD here: the conversion is tested on its own.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bible/books.h"

namespace importer {

inline constexpr std::size_t kWrapWidth = 78;  // columns of a written line
inline constexpr int kMaxVerseLines = 9;       // lines of a verse, the marker line included

// OSIS book ids in the order of the book table: the books are mapped by id, never by position
// (a module's own book order may differ, and the table puts Hebrews after 3 John).
inline constexpr std::array<std::string_view, kBookCount> kOsisIds = {
    "Gen",  "Exod", "Lev",    "Num",    "Deut",  "Josh",  "Judg",  "Ruth",  "1Sam",  "2Sam",
    "1Kgs", "2Kgs", "1Chr",   "2Chr",   "Ezra",  "Neh",   "Esth",  "Job",   "Ps",    "Prov",
    "Eccl", "Song", "Isa",    "Jer",    "Lam",   "Ezek",  "Dan",   "Hos",   "Joel",  "Amos",
    "Obad", "Jonah", "Mic",   "Nah",    "Hab",   "Zeph",  "Hag",   "Zech",  "Mal",   "Matt",
    "Mark", "Luke", "John",   "Acts",   "Rom",   "1Cor",  "2Cor",  "Gal",   "Eph",   "Phil",
    "Col",  "1Thess", "2Thess", "1Tim", "2Tim",  "Titus", "Phlm",  "1Pet",  "2Pet",  "1John",
    "2John", "3John", "Heb",  "Jas",    "Jude",  "Rev",
};
static_assert(kOsisIds[18] == "Ps" && kBookTable[18].file_name == "PSALM.TXT");
static_assert(kOsisIds[42] == "John" && kBookTable[42].file_name == "JOHANN.TXT");
static_assert(kOsisIds[62] == "Heb" && kBookTable[62].file_name == "HEBR.TXT");
static_assert(kOsisIds[65] == "Rev" && kBookTable[65].file_name == "OFFEN.TXT");

// UTF-8 to code page 437. Typographic quotes become straight ones, dashes "-", "…" "...";
// ¶, soft hyphens, zero-width characters and combining marks are dropped; accented letters the
// code page lacks lose their accents; anything else becomes "?".
std::string ToCodePage437(std::string_view utf8);
// The same without any loss: false (and the offending line in `error`) when a character has no
// code page 437 form. For the program's data files.
bool ToCodePage437Exactly(std::string_view utf8, std::string& cp437, std::string& error);

// The text of a verse as one line of code page 437: line breaks and runs of white space become
// one blank, "$" is dropped (it only ever starts a verse marker), markup escapes that a module's
// text may still hold ("\nd LORD\nd*", "\+wj") are dropped, the ends are trimmed.
std::string VerseText(std::string_view utf8);

// Where the book ends in a verse entry of OSIS markup: the position of the element that closes
// the book's division (<div ... eID="..." type="book"/>), or npos. What follows it (a glossary,
// the module's notes) belongs to no verse.
std::size_t OsisBookEnd(std::string_view osis);

// The lines of one verse: "$c/v$ " + text, wrapped at blanks to at most `width` columns (a word
// longer than a line is cut). A continuation line never starts with "." (a dot line belongs to no
// verse): such a line starts with a blank instead.
std::vector<std::string> WrapVerse(int chapter, int verse, std::string_view text, std::size_t width = kWrapWidth);

struct BookText {
  std::string title;               // first line: the book's German name (code page 437)
  std::vector<std::string> lines;  // the verse lines of the book in order
  int verses = 0;                  // verses written
  int cut_verses = 0;              // verses cut to kMaxVerseLines lines
};

// Appends a verse; a verse with no text is skipped. False when the verse was cut to 9 lines.
bool AppendVerse(BookText& book, int chapter, int verse, std::string_view utf8_text);

// The bytes of a book file: the title line and the verse lines, each ended by CR LF.
std::string BookFileBytes(const BookText& book);

// Checks a written book file: title line, CR LF line ends, widths, one well-formed marker at the
// start of each verse, markers in increasing order, no other "$", at most 9 lines per verse, no
// dot or empty lines, no control characters. Returns what is wrong, or an empty text.
std::string CheckBookFile(std::string_view bytes, std::string_view title, int verses);

// KELM4.SZE: for each book its file name and its size in bytes, each on a line ended by CR LF.
std::string SizeListText(const std::array<int64_t, kBookCount>& sizes);

}  // namespace importer
