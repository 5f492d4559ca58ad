// Verse ranges: a passage from a start verse to the verse before the following one, found in a
// book file by its verse markers, copied into the line queue; and the reference line with which
// a user's text asks for a passage.
#pragma once
#include <string>
#include <string_view>

#include "platform/dosfile.h"

inline constexpr std::size_t kRangeFieldWidth = 10;  // characters of a chapter or verse field
inline constexpr std::size_t kCopiedLineWidth = 255;  // characters taken of a book line
inline constexpr std::size_t kDashLineWidth = 60;     // the line under the passage header

// The five texts are used exactly as they stand: no number conversion, no trimming.
struct VerseRange {
  std::string start_chapter;      // chapter of the first verse (at most 10 characters)
  std::string start_verse;        // the first verse
  std::string end_chapter;        // chapter of the last verse
  std::string following_verse;    // the last verse plus one, in decimal
  std::string following_chapter;  // the end chapter plus one, in decimal
};

std::string StartMarker(const VerseRange& r);        // "$" start chapter "/" start verse "$"
std::string EndMarker(const VerseRange& r);          // "$" end chapter "/" following verse "$"
std::string NextChapterPrefix(const VerseRange& r);  // "$" following chapter "/"

// The fields of a reference line "$book/chapter/verse/chapter/verse$"; missing fields are empty.
struct ReferenceLine {
  std::string book;           // an abbreviation or a book file name (at most 255 characters)
  std::string start_chapter;  // at most 10 characters each
  std::string start_verse;
  std::string end_chapter;
  std::string end_verse;
};

// The fields behind the first character, each ending at the next "$" or "/" or at the line's end.
ReferenceLine ParseReferenceLine(std::string_view line);

// Queues the header (label, " ", start chapter, ",", start verse, "ff:"), a line of 60 "-" and
// the passage of the book file the caller opened; writes the progress line and any message into
// the current window and closes the book file. False when it wrote a message ("Fehler!
// Versangabe nicht gefunden", "Endmarke nicht gefunden!").
bool CopyVerseRange(std::string_view book_label, const VerseRange& range, TextFile& book);
