// The text completion: a copy of a user's text file in which every reference line
// ("$book/chapter/verse/chapter/verse$" in column 1) is replaced by the passage it names. Books
// are named by the abbreviations of KELM4.ABK (line n lists those of book n, each in double
// quotes) or by their book file names.
#pragma once
#include <string_view>

inline constexpr int kCompletionNameWidth = 25;  // characters typed for the source and the target
inline constexpr std::size_t kSourceLineWidth = 255;  // characters read of a source line

// The book file name of the book whose line of KELM4.ABK lists the abbreviation (given in
// capitals) in double quotes, or an empty text when no line of the first 66 lists it. Without
// the file it writes "Fehler! KELM4.ABK nicht gefunden" into the current window.
std::string_view LookUpAbbreviation(std::string_view abbreviation);

// Main menu "Text ergänzen".
void CompleteText();
