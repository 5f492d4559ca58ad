// The book choice, which sets the current book, and the search scope choice of the concordance:
// the current book, a fixed group of books, or a pick list of books picked from the book table,
// which can be kept in a .PIK file (one book file name a line) and used again.
#pragma once
#include <cstdint>
#include <string>

#include "bible/books.h"
#include "platform/dosfile.h"

inline constexpr int kScopeItems = 7;           // items of the scope menu
inline constexpr int kScopeItemWidth = 20;      // each padded with blanks to 20 characters
inline constexpr std::size_t kPickNameLength = 8;  // a pick-list file name, without ".PIK"

// The books one search runs over; the letters are the scope's names inside the program.
enum class Scope : char {
  cancelled = 0,        // the user left the choice: no search
  book = 'B',           // the current book
  whole_bible = 'G',    // books 1 to 66
  old_testament = 'A',  // books 1 to 39
  new_testament = 'N',  // books 40 to 66
  gospels = 'E',        // books 40 to 43
  pick_file = 'D',      // the book file names in the lines of a .PIK file, in file order
  pick_list = 'P',      // the pick list just made, in the order picked
};

struct SearchScope {
  Scope scope;         // which books, or cancelled
  TextFile pick_file;  // scope D: the .PIK file, open for reading (the search closes it)
};

struct BookChoice {
  uint8_t* pick_list[kBookCount];  // scope P: book file names (texts) in the order picked; the
                                   // search releases each as it takes it
  int pick_count;                  // names in the pick list
  std::string pick_name;           // the name last typed for a pick-list file, offered again
};
extern BookChoice book_choice;

// "Wählen (Buch)": the 66 books in a grid; the chosen one becomes the current book. The book
// size information is refreshed; error 1 when the book file is missing.
void ChooseBook();
// The first step of the concordance dialog. For a cancelled choice every window of the dialog
// is closed; otherwise the windows stay for the dialog to close.
SearchScope ChooseSearchScope();
// Releases the names of the pick list that are still held.
void ReleasePickList();
