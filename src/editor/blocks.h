// The editor's block commands (^K C, V, Y, W, R). No marks stay in the text: each command asks
// the user to show the block anew, by moving the cursor to its start and pressing Enter, then to
// its end (and for copy and move to the new position); ^U gives up. The block is the text from
// the start position up to, not including, the end position.
//
// A command that would make a line longer than 255 characters changes nothing and sounds the
// bell, so that no character of the text is lost.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "editor/textbuffer.h"

// One position the user confirmed.
struct BlockMark {
  TextLine* line;   // the line holding the position
  int col;          // its column (may lie beyond the end of the line)
  int row;          // the cursor row at that moment
  int32_t line_no;  // the line's number
};

// The marks of one block command, for its own duration.
struct BlockMarks {
  BlockMark start;     // the block's first character
  BlockMark end;       // the position just behind the block
  BlockMark target;    // where a copy or move goes
  bool aborted;        // the user gave up with ^U
};

// Writes the marking prompt (two blanks, the name, " <RETURN>", bright) and lets the user move
// the cursor with the movement keys (and ^Q's) until Enter confirms or ^U gives up.
BlockMark MarkPosition(EditState& st, std::string_view name, bool& aborted);
// Asks for the start and end, and with count 3 for the new position; the search commands are
// off meanwhile.
BlockMarks MarkBlock(EditState& st, int count);
bool BlockIsValid(const BlockMark& start, const BlockMark& end);  // the start lies before the end

// A new line list holding a copy of the block. The lines between the first and the last are
// copied only while the largest free block stays above the reserve. nullptr when memory held
// nothing.
TextLine* CopyBlockLines(const BlockMark& start, const BlockMark& end);
// Whether a line list fits into the text at the line buffer's cursor without a line growing
// beyond 255 characters.
bool InsertFits(std::string_view text, int col, const TextLine* list);
// Inserts a line list at the cursor and takes it over: one line goes into the line buffer, several
// split the current line around them. The cursor stays on the first inserted character. False
// (with the bell, and the list released, the text unchanged) when a line would grow beyond 255
// characters or memory does not hold the joined line.
bool InsertLines(EditState& st, TextLine* list);

void CopyBlock(EditState& st);         // ^KC
void MoveBlock(EditState& st);         // ^KV; refused into the block's own lines
void DeleteBlock(EditState& st);       // ^KY
void WriteBlock(EditState& st);        // ^KW; refused onto the file being edited (editor.file)
void ReadFileIntoText(EditState& st);  // ^KR

// A file name typed on row 1 after its prompt: characters echoed, Backspace erases, Esc clears
// what was typed, Enter ends. Keeps the first 40 characters.
std::string ReadFileName(EditState& st);
