// The editor's text: a doubly linked list of lines in dynamic memory, each line's text an exact
// copy of at most 255 characters, and the one line buffer in which the current line is edited.
// Here are the state of one editor run (EditState), the editor globals that live for the whole
// program run, the text file format the editor reads and writes, and the line and editing
// primitives the commands are built on. Nothing here paints.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/text.h"

inline constexpr std::size_t kMaxLineLength = 255;  // no line text and no line buffer is longer
inline constexpr int kMaxCursorColumn = 256;        // typing at column 255 leaves the cursor at 256
inline constexpr int64_t kEditorReserve = 10000;    // largest free block the editor keeps free
inline constexpr int64_t kLargestBlockCap = 32767;  // LargestFreeBlock never reports more

// One line of the text.
struct TextLine {
  uint8_t* text;   // text block (NewText): length byte and characters, length + 1 bytes
  TextLine* next;  // the following line, nullptr for the last
  TextLine* prev;  // the preceding line, nullptr for the first
};

// The working state of one editor run.
struct EditState {
  TextLine* head;        // first line; the editor makes one when the list is empty
  int col;               // cursor column in the line, 1..256; may lie beyond the line's end
  int row;               // cursor row in the text area, 1..last_cursor_row
  int32_t line_no;       // number of the current line from 1 (wider than 16 bits: texts of
                         // more than 65535 lines keep their numbers)
  int width;             // visible text columns
  int height;            // window rows the editor uses, the status line included
  bool status_line;      // row 1 of the window is the status line
  std::string buffer;    // the line buffer: working copy of the current line, at most 255
  TextLine* current;     // the line holding the cursor
  uint8_t key;           // the last key code read as a command
  int h_scroll;          // columns scrolled out on the left
  int top_offset;        // 1 with a status line, 0 without
  int last_cursor_row;   // height - 2 with a status line, height - 1 without; the text area shows
                         // one row more, on which the cursor never stands
};

// The state of a run on the list with the cursor at the given place (InitView sets the rest).
EditState NewEditState(TextLine* head, int col, int row, int32_t line_no, int width, int height, bool status_line);

enum class SearchKind : uint8_t { find, replace };

// The search options as a set of bits.
namespace searchopt {
inline constexpr uint8_t kIgnoreCase = 1;  // U
inline constexpr uint8_t kWholeWords = 2;  // W
inline constexpr uint8_t kBackward = 4;    // B
inline constexpr uint8_t kGlobal = 8;      // G
inline constexpr uint8_t kNoQuestions = 16;  // N
}  // namespace searchopt

inline constexpr std::size_t kSearchFieldLength = 32;  // search term, replacement, option letters

// The editor globals: set once at program start, kept from one editor run to the next.
struct Editor {
  bool overwrite_mode;            // typed characters replace (on) or are inserted (off)
  uint8_t repeat_key;             // key code of the repeatable command now running, 0 for none
  bool search_commands_enabled;   // ^QF, ^QA, ^QL and ^QY are allowed (off while a block
                                  // position is marked)
  std::string search_term;        // last search term (at most 32 characters)
  std::string replace_text;       // last replacement (at most 32)
  std::string options_text;       // last typed option letters (at most 32)
  uint8_t search_options;         // the decoded options (searchopt bits)
  SearchKind last_search_kind;    // whether ^L repeats a find or a replace
  bool show_search_progress;      // repaint after each hit while replacing
  bool redraw_after_insert;       // inserting lines repaints by itself
  std::string file;               // the path of the file EditFile is editing, empty while the
                                  // text has none; ^KW never writes a block over it
};
extern Editor editor;

void InitEditor();  // the globals' values at program start

// The characters of words for word movement, word deletion and whole-word search: 0-9, A-Z,
// a-z and ü ä Ä ö Ö Ü ß.
constexpr bool IsEditorWordChar(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == 129 ||
         c == 132 || c == 142 || c == 148 || c == 153 || c == 154 || c == 225;
}
// LF, CR and Ctrl-Z: never put into a line by ^P.
constexpr bool IsLineBreakChar(uint8_t c) { return c == 10 || c == 13 || c == 26; }

// What loading a file gave, beside the lines.
struct LoadedText {
  TextLine* head;  // the lines, nullptr for an empty text
  bool partial;    // the file was not read to its end: memory ran short, or bytes followed a
                   // Ctrl-Z; saving would drop the rest
  bool reshaped;   // saving unchanged would not give the same bytes back: a line longer than 255
                   // characters was split, or the file holds NUL bytes (no plain text)
  bool binary;     // the file holds NUL bytes: it is no text
  uint16_t error;  // DOS error of opening the file, 0 when it was read
};

// Reads a text file: a line ends at CR (and one LF right after it), Ctrl-Z ends the text, lines
// longer than 255 characters are split into lines of 255, an LF without a CR before it is a
// character of the line; an empty file is an empty list. Reading stops before a line once the
// largest free block is below the reserve.
LoadedText LoadText(std::string_view path);
// Writes every line, CR LF between lines and nothing after the last. The file is replaced only
// when it was written whole; 0 or the DOS error (the old file is then left as it was).
uint16_t SaveText(std::string_view path, const TextLine* head);
// What a failed write is called in the messages: "Datenträger voll!", "Schreibfehler!",
// "Pfad nicht gefunden!" or "Kein Schreibzugriff!".
std::string_view WriteFailure(uint16_t err);
inline constexpr std::size_t kWriteFailureWidth = 20;  // the longest of them
void FreeText(TextLine*& head);  // releases every line; the list becomes empty
int64_t LargestFreeBlock();      // the largest free block of dynamic memory, at most 32767

// Line primitives. InsertLineAfter makes a line with a copy of the text after the line the
// variable holds (a lone line when it holds none) and sets the variable to it; false when memory
// does not hold it (the variable is left alone). UnlinkLine releases the line, joins its
// neighbours and sets the variable to none; it does not touch a head variable.
bool InsertLineAfter(TextLine*& line, std::string_view text);
void UnlinkLine(TextLine*& line);
inline std::string_view LineText(const TextLine* line) {
  return line == nullptr ? std::string_view() : TextOf(line->text);
}

// Editing primitives on the line buffer of the state.
void LoadLine(EditState& st);           // buffer := the current line's text
void StoreLine(EditState& st);          // trims the buffer and stores it when it differs
void TrimTrailingBlanks(EditState& st);
void PadToCursor(EditState& st);        // blanks up to column col - 1
bool InsertChar(EditState& st, uint8_t ch);  // false (with the bell) when it does not fit
void DeleteChar(EditState& st);         // the character at col
// Appends the following line to the buffer and removes it; false when there is none, and (with
// the bell) when the two would be longer than 255 characters.
bool JoinNextLine(EditState& st);
bool SplitLine(EditState& st);          // false (with the bell) when memory holds no new line
void DeleteLine(EditState& st);
// Deletes from the cursor to the next word; beyond the end of the line it joins the next line
// (none: there was no next line, or the join was refused with the bell).
enum class WordDeletion : uint8_t { deleted, joined, none };
WordDeletion DeleteWord(EditState& st);
void DeleteToLineEnd(EditState& st);
void RestoreLine(EditState& st);

void Bell();  // the BEL character to the console
