// The frame the tool dialogs of the main menu share: each opens with its footer, a shadowed window
// and a title, and ends at once, closing its window, when a field is left with Esc.
#pragma once
#include <string>
#include <string_view>

struct ToolWindow {
  int x1, y1, x2, y2;                      // the shadowed window
  int text_x1, text_y1, text_x2, text_y2;  // the text area inside it
};

// Clears the line queue's memory-full flag, shows the footer, opens the window and writes the
// title in the bright window colour and an empty line below it; the text goes on in the window
// colour. False when the window could not be opened (nothing is left open then).
bool OpenToolDialog(const ToolWindow& window, std::string_view footer, std::string_view title);

// True when the last field was left with Esc, or when `empty` says it was left empty where the
// tool needs a value: the tool's window is closed then, and the tool ends.
bool ToolCancelled(bool empty = false);

// A file name the user typed without an extension gets ".TXT".
void AddDefaultExtension(std::string& name);
