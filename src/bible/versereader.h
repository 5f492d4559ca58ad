// The verse reader: delivers an open book file verse by verse (the concordance search reads the
// books this way). It keeps one verse block, so its memory does not grow with the book. It reads
// the lines of the file, or those of a book that the caller holds in memory.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dosfile.h"

inline constexpr int kVerseLines = 9;                // a verse occupies at most 9 lines
inline constexpr std::size_t kVerseLineWidth = 80;   // the reader takes 80 characters of a line

enum class VersePhase : uint8_t {
  single,         // a line with one marker
  first_of_two,   // the first verse of a two-verse line was delivered last
  second_of_two,  // the second verse of a two-verse line was delivered last
};

struct VerseReader {
  TextFile* file;                   // the open book file (the caller opens and closes it), or
                                    // nullptr for a book held in memory
  std::string_view bytes;           // the book held in memory (the caller keeps it)
  std::size_t at;                   // next byte of bytes to read
  std::string lines[kVerseLines];   // the verse block: line 1 begins with the verse's marker;
                                    // the block ends at the first empty line
  std::string chapter;              // chapter text of the verse (1 to 3 characters)
  std::string verse;                // verse text of the verse (at most 2 characters)
  std::string look_ahead;           // the line read last, which may start the next verse
  bool look_ahead_marker;           // the look-ahead line contains a "$"
  int dollar[4];                    // positions (from 1) of the first four "$" of line 1
  int dollar_count;                 // number of "$" in line 1
  VersePhase phase;                 // where the reader stands in a two-verse line
  int next_free;                    // number (1..10) of the next free line of the block
};

// Prepares the reader for a book file the caller has just opened for reading.
void ResetVerseReader(VerseReader& r, TextFile& f);
// Prepares the reader for the bytes of a book file held in memory (as TextReadRaw gives them),
// read from the offset `at` on, which is the start of a line: the reader then delivers what it
// delivers from the same place of the file.
void ResetVerseReader(VerseReader& r, std::string_view bytes, std::size_t at);
// The next verse into the block, its chapter and verse texts; false at the end of the book (a read
// error ends it too). A line of more than four "$" is split by its first four; a verse of more
// than 9 lines keeps its first 9 and the reader goes on at the next marker.
bool ReadNextVerse(VerseReader& r);
