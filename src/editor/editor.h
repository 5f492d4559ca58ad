// The text editor's command loop and its entry: EditText edits a line list in the console's
// current window with the control-key commands (the cursor-diamond layout, the prefixes ^Q and
// ^K, ^P for a literal control character, F1-F10 for frame and shade characters) until Esc or a
// ^K quit command; EditFile draws the editor screen, loads a file, edits it, asks whether to save
// it and releases the text.
#pragma once
#include <cstdint>
#include <string_view>

#include "editor/textbuffer.h"

// What EditFile's name is.
namespace editmode {
inline constexpr int kPath = 0;  // the name is the path (the file manager)
inline constexpr int kBook = 1;  // a book file in the Bible directory (the main menu)
}  // namespace editmode

// The editor screen of EditFile: rows 2-24 are the editor's window, with the status line on
// row 2 and the 21 text rows on rows 3-23.
inline constexpr int kEditFileWidth = 80;
inline constexpr int kEditFileHeight = 22;

// Edits the list; on entry the cursor is taken from col, row and line_no, an empty list gets one
// empty line. On return the current line is stored, the variables hold the final position and
// head the first line; the caller owns the list before and after.
void EditText(TextLine*& head, int& col, int& row, int32_t& line_no, int width, int height, bool status_line);

// One command of the loop for the key code in st.key (the function-key letter beside it).
void RunEditCommand(EditState& st);
void QuickCommand(EditState& st);  // ^Q and its second key
void BlockCommand(EditState& st);  // ^K and its second key

// Edits a file: with editmode::kBook the name is a book file in the Bible directory. A file that
// cannot be opened shows "Datei nicht gefunden!" and no editor. After editing the user is asked
// "Speichern ? (J/N) "; a text that was not loaded whole, or that saving would change, is written
// only after a second yes, and a save that fails is reported in the message row (the file stays
// as it was) and may be tried again. The status panel then shows the book's new size.
void EditFile(std::string_view name, int mode);
