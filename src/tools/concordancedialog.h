// The main menu's "Konkordanz": asks for the search scope, one or two words, AND or OR and
// whether case matters, runs the search in front of a progress frame and offers the search list
// SUCH.DAT to the printer, under a name of the user's, or on the screen, where the lister's swap
// jumps from a hit to its verse in the Bible text and back.
#pragma once
#include <string>

inline constexpr int kOutputNameTyped = 12;             // characters this dialog lets the user type
inline constexpr int kSearchWordTyped = 20;             // characters of a search word typed here
// The name the user gives a copy of the search list is the tools' output file name
// (tool_fields.output_file_name, shared with the word index).

void ConcordanceDialog();
