// The interpreter's prompt line: the prompt written, a line read. On a terminal the line is
// edited in place (Left, Right, Home, End, Backspace, Del, Ins for overwriting, Esc to empty it,
// Up and Down through the lines typed before, F3 for the last one, Ctrl-C to drop it); from a
// file or pipe the next line is taken as it is.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// False at the end of input.
bool ReadCommandLine(std::string_view prompt, std::string& line);

// The editing of one line on given keys, for the terminal and for tests: the line and the
// cursor after each key.
struct LineEditor {
  std::string line;          // the text typed so far
  std::size_t cursor = 0;    // where the next character goes
  bool overwrite = false;    // Ins: typed characters replace those under the cursor
  std::size_t recalled = 0;  // the history entry shown (history size: none)
  std::string saved;         // the line being typed before Up recalled an older one
};
enum class EditResult { more, done, cancelled, end_of_input };
// Applies one raw key (BIOS form) to the editor; history is the list of lines typed before.
EditResult EditKey(LineEditor& e, unsigned key, const std::vector<std::string>& history);
