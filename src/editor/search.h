// The editor's search and replace: ^QF finds the search term, ^QA replaces it, ^L repeats the
// last of the two with the term, replacement and options kept in the editor globals. Term,
// replacement and option letters are typed into the one-line prompt on window row 1.
//
// Options (letters in either case; other characters of the option text are ignored):
//   U  a-z match A-Z (umlauts and every other character must match exactly)
//   W  whole words: the characters beside a match are no word characters
//   B  backward, towards the start of the text
//   G  replace: from the start of the text (its end with B) through the whole text, then the
//      cursor to the far end in the search direction
//   N  replace without the question "Ersetzen (J/N)? "
#pragma once
#include <string>
#include <string_view>

#include "editor/textbuffer.h"

// Reads a prompt field (at most 32 characters) right after its prompt was written. A first key
// of ^G, ^H, LF, Enter or Ctrl-Z empties the field and ends at once; ^R first keeps (and lets
// one extend) the old contents; any other first key starts the field with that character. Then
// characters from 32 up are added and Backspace takes one back, until Enter or the 32nd
// character.
void ReadPromptText(EditState& st, std::string& field);
// Writes "Options: ", reads the option text and decodes it into editor.search_options.
void ReadSearchOptions(EditState& st);
uint8_t DecodeSearchOptions(std::string_view letters);

// The start of the last occurrence of term in text that ends at or before column limit, 0 for
// none (and for limit 0).
int FindLastBefore(std::string_view term, std::string_view text, int limit, bool ignore_case);
// The whole-word test of a match of the search term at pos (true without the option W).
bool IsWholeWordMatch(std::string_view text, int pos);
// Moves the cursor onto the next match of the search term: forward from the cursor column
// (a match there counts), backward ending before it. False, and nothing moved, when there is
// none.
bool FindNext(EditState& st);

// ^QF (ask) and ^L (no ask): finds the term; forward the cursor goes behind the match.
void FindCommand(EditState& st, bool ask);
// ^QA (ask) and ^L (no ask): replaces the next match, or with G every match, asking
// "Ersetzen (J/N)? " before each one unless N is set; ^U stops.
void ReplaceCommand(EditState& st, bool ask);
void RepeatLastSearch(EditState& st);  // ^L
