// The passage extract: a chapter-and-verse range of the current book copied into a text file.
// SD.TXT collects extracts (each one is appended to it); any other file is written anew.
#pragma once
#include <string_view>

inline constexpr int kChapterVerseWidth = 3;   // digits of a chapter or verse number
inline constexpr int kExtractNameWidth = 12;   // characters typed for the extract file
inline constexpr std::string_view kCollectingFile = "SD.TXT";  // the file extracts are added to

// Main menu "Ausschnitt".
void ExtractPassage();
