// The text lister: shows any text file read-only on the full screen, 23 lines at a time, with
// paging, scrolling, find, find next, go to a verse, its own help screen, and the swap from a hit
// of the search list to its place in the Bible text and back. The whole file is loaded into the
// line table in dynamic memory first.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int kLineTableSize = 6000;                           // entries of the line table
inline constexpr int kFillerLines = 22;                               // blank lines after the text
inline constexpr int kMaxListedLines = kLineTableSize - kFillerLines;  // text lines a listing holds
inline constexpr int kViewRows = 23;                                  // screen rows 2 to 24
inline constexpr std::size_t kListedLineWidth = 255;                  // characters kept of a line
inline constexpr int kSearchFieldWidth = 20;                          // characters typed for a find
inline constexpr std::size_t kSwapNameWidth = 12;                     // swap book and swap marker
static_assert(kMaxListedLines == 5978);

// How the last listing ended, shared with the output loop of the concordance.
enum class SwapState : uint8_t {
  none = 0,      // no swap under way
  found = 1,     // the lister ended on a hit: the caller lists the swap book next
  in_bible = 2,  // the Bible text opened by a swap is (or was last) listed
  ended = 4,     // the user left with Esc or F10
};

struct Lister {
  uint8_t* line_table[kLineTableSize];  // entry i + 1: a text block (NewText); between listings
                                        // every entry holds an empty text
  std::string path;                     // the file being listed
  std::string search_text;              // what find and find next look for
  int n;                                // text lines of the listing
  int m;                                // filled entries: n + 22 filler lines
  int b;                                // table index of the line on the bottom row, 0 before
                                        // the first page
  bool leave;                           // the key loop ends
  SwapState swap_state;                 // how the last listing ended (kept between listings)
  std::string swap_book;                // book file of the swap target (at most 12 characters)
  std::string swap_marker;              // verse marker of the swap target (at most 12)
  int return_position;                  // bottom line index to come back to, 0 when none
};
extern Lister lister;

// Gives every entry of the line table an empty text (releasing what it held) and clears the
// swap state. Called once at start-up.
void InitLineTable();
// Releases the texts of the line table (its entries become null, which read as empty).
void ReleaseLineTable();

// Lists the file until the user leaves. Afterwards the swap state tells how the listing ended:
// ended when the user pressed Esc or F10, found when a swap target was found.
void ListFile(std::string_view path);
// Lists the file; whenever the listing ends on a hit of a search list, the hit's book follows at
// the verse, and F5 there comes back to the file. Ends when the user leaves with Esc or F10, or
// when the file cannot be opened.
void ListFileWithSwaps(std::string_view path);
