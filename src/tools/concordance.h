// The concordance search: every verse of a set of Bible books that holds a search word, or two
// words joined by AND or OR, goes with its text into the search list SUCH.DAT. A word typed with
// a blank before it must begin a word of the text, with a blank after it end one, with both be a
// whole word; only the first occurrence of the word on a line is looked at.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bible/bookchoice.h"
#include "bible/versereader.h"
#include "platform/dosfile.h"

inline constexpr std::size_t kTypedWordWidth = 20;  // characters of a search word that count
// Memory the book buffer leaves free, for the windows of a message during the run.
inline constexpr int64_t kBookBufferReserve = 16 * 1024;

// How the two words of a request are joined.
namespace searchop {
inline constexpr char kAnd = 'U';   // "[U]nd": both words in the verse
inline constexpr char kOr = 'O';    // "[O]der": either word
inline constexpr char kNone = ' ';  // the first word alone; the second is ignored
}  // namespace searchop

struct SearchRequest {
  std::string first_word;   // as typed (blanks included)
  std::string second_word;  // as typed; used only with AND or OR
  char op;                  // searchop::kAnd, kOr or kNone
  bool ignore_case;         // the user answered J to "Suche GROSS/klein egal (J/N)? "
};

// A word ready for testing.
struct PreparedWord {
  std::string text;  // at most 20 characters, without the blank typed before and after it
  bool word_start;   // the typed word began with a blank: it must begin a word of the text
  bool word_end;     // the typed word ended with a blank: it must end a word of the text
};
inline bool Boundary(const PreparedWord& w) { return w.word_start || w.word_end; }

namespace concordance_sets {
constexpr std::array<bool, 256> MakeSet(std::string_view members) {
  std::array<bool, 256> s{};
  for (char c : members) s[static_cast<uint8_t>(c)] = true;
  return s;
}
}  // namespace concordance_sets

// What may stand before a word, after it, and after a word that starts its line.
inline constexpr std::array<bool, 256> kBeforeWord = concordance_sets::MakeSet(" ([");
inline constexpr std::array<bool, 256> kAfterWord = concordance_sets::MakeSet(" !\"),.:;?]");
inline constexpr std::array<bool, 256> kAfterWordAtLineStart = concordance_sets::MakeSet(" !\"),.:;?");
static_assert(kBeforeWord[' '] && kBeforeWord['('] && kBeforeWord['['] && !kBeforeWord['"']);
static_assert(kAfterWord['"'] && kAfterWord[']'] && kAfterWord['?'] && !kAfterWord['('] && !kAfterWord['-']);
static_assert(kAfterWordAtLineStart['.'] && !kAfterWordAtLineStart[']']);

// The state of one run.
struct Concordance {
  PreparedWord first;         // the first word, prepared
  PreparedWord second;        // the second word, prepared
  VerseReader reader;         // the verse reader of the book being searched
  int32_t hit_count;          // verses found so far in the run
  std::string chapter_shown;  // the chapter text last shown in the progress frame
  std::string book_name;      // the book file being searched
  bool abort;                 // no further book is searched
  bool write_failed;          // a line could not be written to the search list
  char* book_buffer;                   // the book being searched, read whole first: a block of the
                                       // memory gauge kept for the run, nullptr before the first
  std::size_t book_capacity;           // bytes of the book buffer: it grows to the largest book
  std::vector<int64_t> verse_starts;   // where the verses begin that may hold a word of it
};
extern Concordance concordance;

PreparedWord PrepareWord(std::string_view typed);
// Whether the first occurrence of the word in the line is a hit. Upper-casing for a search
// regardless of case includes the German umlauts. An empty word is found nowhere.
bool TestLine(std::string_view line, const PreparedWord& word, bool ignore_case);
// Whether a verse block (lines up to the first empty one, at most 9) is a hit for the request.
bool ExamineVerse(std::span<const std::string> block, const SearchRequest& request,
                  const PreparedWord& first, const PreparedWord& second);

// The search list's header and trailer, and the lines of one book and of one hit.
bool WriteSearchListHeader(TextFile& list, const SearchRequest& request);
bool WriteSearchListTrailer(TextFile& list, int32_t hit_count);

// Searches one book of the scope and appends its part to the search list. A missing book shows
// error 1 and sets the abort flag. Between books a waiting key asks "Vorgang abbrechen (J/N)?".
void SearchBook(std::string_view book_file, const SearchRequest& request, TextFile& list);
// Searches every book of the scope in order until the abort flag is set; the hit count and the
// abort flag are left in the run record. The pick list of scope P is released and the pick-list
// file of scope D closed, however the run ends.
void RunConcordance(const SearchRequest& request, SearchScope& scope, TextFile& list);
// The DOS paths of every file a run over the scope reads: its books, and for scope D the .PIK
// file itself and the books its lines name (the file is read again from its start afterwards).
std::vector<std::string> FilesOfScope(SearchScope& scope);
