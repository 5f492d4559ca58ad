#include "tools/concordance.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bible/books.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/memory.h"
#include "platform/simd.h"
#include "shell/config.h"
#include "shell/dialog.h"
#include "shell/screen.h"
#include "ui/draw.h"
#include "ui/keyboard.h"
#include "ui/text.h"

Concordance concordance;

namespace {

// Progress fields in the result frame, in the dialog's text window.
constexpr int kBookFieldX = 14, kBookFieldY = 8, kBookFieldWidth = 13;
constexpr int kChapterFieldX = 42, kChapterFieldY = 8, kChapterFieldWidth = 6;
constexpr int kCountFieldX = 17, kCountFieldY = 10;
constexpr int kQuestionX = 1, kQuestionY = 12, kQuestionWidth = 25;

constexpr std::string_view kAbortQuestion = "Vorgang abbrechen (J/N)?";
static_assert(kAbortQuestion.size() <= kQuestionWidth);

constexpr std::size_t kPickLineWidth = 80;  // characters of a pick-list line that count
// Where a word occurs more often than once in so many bytes, reading the book verse by verse from
// its start is quicker than reading the verses around each place.
constexpr std::size_t kBytesPerPlace = 256;

uint8_t Up(char c) { return kUpperCase[static_cast<uint8_t>(c)]; }

// The other form of a letter under upper-casing (a and A, ä and Ä), or the character itself.
constexpr std::array<uint8_t, 256> MakeOtherCase() {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(i);
  for (int i = 0; i < 256; ++i)
    if (kUpperCase[i] != i) {
      t[i] = kUpperCase[i];
      t[kUpperCase[i]] = static_cast<uint8_t>(i);
    }
  return t;
}
constexpr std::array<uint8_t, 256> kOtherCase = MakeOtherCase();
static_assert(kOtherCase['a'] == 'A' && kOtherCase['Z'] == 'z' && kOtherCase[0x84] == 0x8E &&
              kOtherCase[0x9A] == 0x81 && kOtherCase[0xE1] == 0xE1 && kOtherCase['$'] == '$');

// A guess at how common a character is in Bible text, used only to pick the character of a word
// that is looked for first.
constexpr std::array<uint8_t, 256> MakeCommonness() {
  std::array<uint8_t, 256> c{};
  constexpr std::string_view kLettersByFrequency = "eitnasrhodlucmgfwpbykvjzxq";
  for (std::size_t i = 0; i < kLettersByFrequency.size(); ++i) {
    const uint8_t weight = static_cast<uint8_t>(220 - 8 * i);
    c[static_cast<uint8_t>(kLettersByFrequency[i])] = weight;
    c[static_cast<uint8_t>(kLettersByFrequency[i] - 32)] = weight;
  }
  c[' '] = 255;
  c[','] = c['.'] = 180;
  return c;
}
constexpr std::array<uint8_t, 256> kCommonness = MakeCommonness();
static_assert(kCommonness[' '] > kCommonness['e'] && kCommonness['e'] > kCommonness['q'] &&
              kCommonness['J'] == kCommonness['j'] && kCommonness[0x84] == 0);

std::size_t RarestCharacter(std::string_view word) {
  std::size_t anchor = 0;
  for (std::size_t i = 1; i < word.size(); ++i)
    if (kCommonness[static_cast<uint8_t>(word[i])] < kCommonness[static_cast<uint8_t>(word[anchor])]) anchor = i;
  return anchor;
}

bool SameText(const char* at, std::string_view word, bool ignore_case) {
  if (!ignore_case) return std::memcmp(at, word.data(), word.size()) == 0;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (Up(at[i]) != Up(word[i])) return false;
  return true;
}

// Position (from 0) of the first occurrence of word in text, npos when none. The rarest
// character of the word is looked for first, in both of its forms when case does not matter,
// 16 characters at a time.
std::size_t FirstOccurrence(std::string_view text, std::string_view word, bool ignore_case) {
  const std::size_t n = text.size(), k = word.size();
  if (k == 0 || k > n) return std::string_view::npos;
  const std::size_t anchor = RarestCharacter(word);
  const uint8_t v1 = static_cast<uint8_t>(word[anchor]);
  const uint8_t v2 = ignore_case ? kOtherCase[v1] : v1;
  const char* const base = text.data();
  const std::size_t last = n - k + anchor;  // the last place the anchor may stand
  std::size_t q = anchor;
  for (; q + simd::kWidth <= last + 1; q += simd::kWidth) {
    const simd::Bytes b = simd::Load(base + q);
    for (uint32_t hits = simd::Mask(simd::Or(simd::Equal(b, v1), simd::Equal(b, v2))); hits != 0; hits &= hits - 1) {
      const std::size_t p = q + simd::LowestBit(hits) - anchor;
      if (SameText(base + p, word, ignore_case)) return p;
    }
  }
  for (; q <= last; ++q) {
    const uint8_t c = static_cast<uint8_t>(base[q]);
    if ((c == v1 || c == v2) && SameText(base + q - anchor, word, ignore_case)) return q - anchor;
  }
  return std::string_view::npos;
}

bool In(const std::array<bool, 256>& set, char c) { return set[static_cast<uint8_t>(c)]; }

// Lines 1, 2, ... of a block up to and including the first empty one, at most 9.
bool BlockHolds(std::span<const std::string> block, const PreparedWord& word, bool ignore_case) {
  bool hit = false;
  for (std::size_t i = 0; i < block.size() && i < kVerseLines; ++i) {
    if (TestLine(block[i], word, ignore_case)) hit = true;
    if (block[i].empty()) break;
  }
  return hit;
}

void ClearAndWrite(int x, int y, int width, std::string_view text) {
  WriteAt(x, y, WindowColour(), std::string(static_cast<std::size_t>(width), ' '));
  WriteAt(x, y, BrightWindowColour(), text);
}

void ShowCount() {
  WriteAt(kCountFieldX, kCountFieldY, BrightWindowColour(), std::to_string(concordance.hit_count));
  PresentIfDue();
}

bool WriteLine(TextFile& list, std::string_view line) {
  if (TextWriteLine(list, line)) return true;
  concordance.write_failed = true;
  concordance.abort = true;
  return false;
}

bool WriteHit(TextFile& list, const VerseReader& r) {
  bool ok = WriteLine(list, "") &&
            WriteLine(list, concordance.book_name + " " + r.chapter + ", " + r.verse) &&
            WriteLine(list, r.lines[0]);
  for (int i = 1; ok && i < kVerseLines && !r.lines[i].empty(); ++i) ok = WriteLine(list, r.lines[i]);
  return ok;
}

// Between books: a key pressed meanwhile asks whether to stop.
void AskToAbort() {
  if (!ConsoleKeyPressed()) return;
  WriteAt(kQuestionX, kQuestionY, BrightWindowColour(), kAbortQuestion);
  keyboard.macro_queue.clear();
  AskStrictYesNo();
  if (shell.answer_key == 'J')
    concordance.abort = true;
  else
    WriteAt(kQuestionX, kQuestionY, WindowColour(), std::string(kQuestionWidth, ' '));
}

// A book is read whole first. Its verses are then read only where one of the words occurs: the
// verse reader started afresh at a line that holds a verse marker delivers exactly the verses it
// delivers there when it reads the book from its start, since every such line begins a verse.
// Where the words occur densely the book is read verse by verse from its start, in memory all the
// same; only a book that the memory budget cannot hold is read verse by verse from the file.

// The start of the line that holds the character at `at` when that character is among the first
// 80 of its line (the verse reader takes no more of a line), npos otherwise.
std::size_t LineStartNear(std::string_view b, std::size_t at) {
  const std::size_t from = at >= kVerseLineWidth ? at - (kVerseLineWidth - 1) : 0;
  for (std::size_t i = at; i > from; --i)
    if (b[i - 1] == '\r' || b[i - 1] == '\n') return i;
  return from == 0 || b[from - 1] == '\r' || b[from - 1] == '\n' ? from : std::string_view::npos;
}

// The part of the line starting at `start` that the verse reader takes.
std::string_view HeadOf(std::string_view b, std::size_t start) {
  const std::size_t stop = std::min(b.size(), start + kVerseLineWidth);
  std::size_t i = start;
  while (i < stop && b[i] != '\r' && b[i] != '\n') ++i;
  return b.substr(start, i - start);
}

// The start of the last line before `limit` whose first 80 characters hold a "$" (a line that
// begins a verse), npos when there is none.
std::size_t LastMarkerLineBefore(std::string_view b, std::size_t limit) {
  while (limit > 0) {
    const std::size_t d = simd::FindLast(b.data(), limit, '$');
    if (d == limit) return std::string_view::npos;
    limit = d;
    const std::size_t start = LineStartNear(b, limit);
    if (start != std::string_view::npos) return start;
  }
  return std::string_view::npos;
}

// Adds the starts of the verses that may hold the word at `at`; false when it lies beyond what
// the verse reader takes of its line.
bool AddVerseStarts(std::string_view b, std::size_t at, std::size_t length, std::vector<int64_t>& starts) {
  const std::size_t line = LineStartNear(b, at);
  if (line == std::string_view::npos) return false;
  const std::string_view head = HeadOf(b, line);
  if (at + length > line + head.size()) return false;
  const std::size_t marker = head.find('$');
  if (marker != std::string_view::npos) starts.push_back(static_cast<int64_t>(line));
  // text before the line's first marker belongs to the verse before it
  if (marker == std::string_view::npos || at < line + marker) {
    const std::size_t before = LastMarkerLineBefore(b, line);
    if (before != std::string_view::npos) starts.push_back(static_cast<int64_t>(before));
  }
  return true;
}

// Every place of the word in the book, where its rarest character stands in either of its forms
// when case does not matter. False when there are more than `most` (the book is then read from
// its start).
bool CollectVerseStarts(std::string_view b, std::string_view word, bool ignore_case, std::size_t most,
                        std::vector<int64_t>& starts, bool& found) {
  const std::size_t n = b.size(), k = word.size();
  if (k == 0 || k > n) return true;
  const std::size_t anchor = RarestCharacter(word);
  const uint8_t form = static_cast<uint8_t>(word[anchor]);
  const uint8_t other = ignore_case ? kOtherCase[form] : form;
  std::size_t seen = 0;
  const char* p = b.data() + anchor;
  const char* const last = b.data() + (n - k) + anchor;  // the last place the anchor may stand
  while (p <= last) {
    const std::size_t left = static_cast<std::size_t>(last - p) + 1;
    const std::size_t off = form == other ? simd::Find(p, left, form) : simd::FindEither(p, left, form, other);
    if (off == left) break;
    const std::size_t at = static_cast<std::size_t>(p - b.data()) + off - anchor;
    p += off + 1;
    if (!SameText(b.data() + at, word, ignore_case)) continue;
    if (++seen > most) return false;
    if (AddVerseStarts(b, at, k, starts)) found = true;
  }
  return true;
}

// The chapter text the verse reader gives the verse that a marker line begins last: that of its
// second verse on a two-verse line.
std::string LastChapterOf(std::string_view line) {
  std::size_t d = line.find('$');
  if (std::count(line.begin(), line.end(), '$') >= 4) d = line.find('$', line.find('$', d + 1) + 1);
  std::string chapter(line.substr(d + 1, 3));
  if (chapter.size() >= 3 && chapter[2] == '/') chapter.erase(2);
  if (chapter.size() >= 2 && chapter[1] == '/') chapter.erase(1);
  return chapter;
}

void ShowChapter(const std::string& chapter) {
  if (chapter == concordance.chapter_shown) return;
  concordance.chapter_shown = chapter;
  ClearAndWrite(kChapterFieldX, kChapterFieldY, kChapterFieldWidth, chapter);
}

// Shows the verse's chapter and lists the verse when it is a hit; false when the search list
// cannot be written.
bool ListIfHit(const VerseReader& r, const SearchRequest& request, TextFile& list) {
  const bool hit = ExamineVerse(r.lines, request, concordance.first, concordance.second);
  ShowChapter(r.chapter);
  if (!hit) return true;
  if (!WriteHit(list, r)) return false;
  concordance.hit_count += 1;
  ShowCount();
  return true;
}

void ReleaseBookBuffer() {
  MemFreeAligned(concordance.book_buffer, concordance.book_capacity);
  concordance.book_buffer = nullptr;
  concordance.book_capacity = 0;
}

// The book buffer with room for at least `bytes` bytes, the first `kept` of them kept; false when
// the memory budget does not hold it beside the reserve (the buffer is then released).
bool GrowBookBuffer(std::size_t bytes, std::size_t kept) {
  if (bytes <= concordance.book_capacity) return true;
  if (kept == 0) ReleaseBookBuffer();
  char* grown = nullptr;
  if (static_cast<int64_t>(bytes) <= MaxAvail() - kBookBufferReserve)
    grown = static_cast<char*>(MemAllocAligned(bytes));
  if (grown != nullptr && kept > 0) std::memcpy(grown, concordance.book_buffer, kept);
  ReleaseBookBuffer();
  if (grown == nullptr) return false;
  concordance.book_buffer = grown;
  concordance.book_capacity = bytes;
  return true;
}

// Reads the whole book into the book buffer, which grows to the book's size. False when the
// memory budget does not hold it; nothing has been read then, unless the file grew while it was
// read.
bool ReadWholeBook(TextFile& book, std::string_view& bytes) {
  const int64_t size = TextSize(book);
  // One byte more than the host reports: a file that grows meanwhile is noticed.
  if (size < 0 || !GrowBookBuffer(static_cast<std::size_t>(size) + 1, 0)) return false;
  std::size_t got = TextReadRaw(book, concordance.book_buffer, concordance.book_capacity);
  while (got == concordance.book_capacity) {
    if (!GrowBookBuffer(2 * concordance.book_capacity, got)) return false;
    got += TextReadRaw(book, concordance.book_buffer + got, concordance.book_capacity - got);
  }
  bytes = std::string_view(concordance.book_buffer, got);
  return true;
}

// Searches a book held in memory: the verses around the places of the words, or every verse when
// the words are frequent.
void SearchBookBytes(std::string_view bytes, const SearchRequest& request, TextFile& list) {
  std::vector<int64_t>& starts = concordance.verse_starts;
  starts.clear();
  const bool second = !request.second_word.empty() && (request.op == searchop::kAnd || request.op == searchop::kOr);
  const std::size_t most = bytes.size() / kBytesPerPlace;
  bool found[2] = {false, false};
  const bool every_verse =
      !CollectVerseStarts(bytes, concordance.first.text, request.ignore_case, most, starts, found[0]) ||
      (second && !CollectVerseStarts(bytes, concordance.second.text, request.ignore_case, most, starts, found[1]));
  VerseReader& r = concordance.reader;
  if (every_verse) {
    ResetVerseReader(r, bytes, 0);
    while (ReadNextVerse(r) && ListIfHit(r, request, list)) {
    }
    return;
  }
  if (request.op == searchop::kAnd && second ? found[0] && found[1] : found[0] || found[1]) {
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    for (const int64_t start : starts) {
      ResetVerseReader(r, bytes, static_cast<std::size_t>(start));
      if (!ReadNextVerse(r) || !ListIfHit(r, request, list)) break;
      if (r.phase == VersePhase::first_of_two && (!ReadNextVerse(r) || !ListIfHit(r, request, list))) break;
    }
  }
  const std::size_t last = LastMarkerLineBefore(bytes, bytes.size());
  if (last != std::string_view::npos) ShowChapter(LastChapterOf(HeadOf(bytes, last)));
}

void SearchGroup(const BookGroup& group, const SearchRequest& request, TextFile& list) {
  for (int n = group.first; n <= group.last && !concordance.abort; ++n)
    SearchBook(kBookTable[static_cast<std::size_t>(n - 1)].file_name, request, list);
}

}  // namespace

PreparedWord PrepareWord(std::string_view typed) {
  PreparedWord w{std::string(typed.substr(0, kTypedWordWidth)), false, false};
  if (!w.text.empty() && w.text.front() == ' ') {
    w.word_start = true;
    w.text.erase(0, 1);
  }
  if (!w.text.empty() && w.text.back() == ' ') {
    w.word_end = true;
    w.text.pop_back();
  }
  return w;
}

bool TestLine(std::string_view line, const PreparedWord& word, bool ignore_case) {
  if (word.text.empty()) return false;
  const std::size_t at = FirstOccurrence(line, word.text, ignore_case);
  if (at == std::string_view::npos) return false;
  if (!Boundary(word)) return true;
  const std::size_t after = at + word.text.size();  // index of the character after the word
  const bool ends_line = after == line.size();
  if (!word.word_end) return at == 0 || In(kBeforeWord, line[at - 1]);
  if (!word.word_start) return ends_line || In(kAfterWord, line[after]);
  if (at == 0) return ends_line || In(kAfterWordAtLineStart, line[after]);
  return In(kBeforeWord, line[at - 1]) && (ends_line || In(kAfterWord, line[after]));
}

bool ExamineVerse(std::span<const std::string> block, const SearchRequest& request,
                  const PreparedWord& first, const PreparedWord& second) {
  bool hit = BlockHolds(block, first, request.ignore_case);
  if (request.second_word.empty()) return hit;
  if ((request.op == searchop::kAnd && hit) || (request.op == searchop::kOr && !hit))
    hit = BlockHolds(block, second, request.ignore_case);
  return hit;
}

bool WriteSearchListHeader(TextFile& list, const SearchRequest& request) {
  bool ok = TextWriteLine(list, "Gefundene Textstellen mit \"" + request.first_word + "\"");
  if (request.op == searchop::kAnd || request.op == searchop::kOr)
    ok = TextWriteLine(list, "und mit \"" + request.second_word + "\"") && ok;
  return TextWriteLine(list, std::string(60, '-')) && ok;
}

bool WriteSearchListTrailer(TextFile& list, int32_t hit_count) {
  bool ok = TextWriteLine(list, "") && TextWriteLine(list, "   Gefundene Verse: " + std::to_string(hit_count));
  for (int i = 0; ok && i < 20; ++i) ok = TextWriteLine(list, "");
  return ok;
}

void SearchBook(std::string_view book_file, const SearchRequest& request, TextFile& list) {
  concordance.book_name = book_file;
  TextFile book;
  if (TextOpen(book, BookFilePath(book_file), FileMode::read) != 0) {
    ShowError(err::kFileNotFound);
    concordance.abort = true;
    return;
  }
  concordance.chapter_shown.clear();
  ClearAndWrite(kBookFieldX, kBookFieldY, kBookFieldWidth, book_file);
  PresentIfDue();
  if (WriteLine(list, "") && WriteLine(list, "") && WriteLine(list, "---- Durchsucht: " + concordance.book_name) &&
      WriteLine(list, "")) {
    std::string_view bytes;
    VerseReader& r = concordance.reader;
    if (!ReadWholeBook(book, bytes)) {  // no room for it: verse by verse from the file
      if (TextSeek(book, 0)) {
        ResetVerseReader(r, book);
        while (ReadNextVerse(r) && ListIfHit(r, request, list)) {
        }
      }
    } else {
      SearchBookBytes(bytes, request, list);
    }
  }
  TextClose(book);
  if (!concordance.abort) AskToAbort();
}

void RunConcordance(const SearchRequest& request, SearchScope& scope, TextFile& list) {
  concordance.first = PrepareWord(request.first_word);
  concordance.second = PrepareWord(request.second_word);
  concordance.hit_count = 0;
  concordance.abort = false;
  concordance.write_failed = false;
  switch (scope.scope) {
    case Scope::book:
      SearchBook(config.book_file, request, list);
      break;
    case Scope::whole_bible: SearchGroup(kWholeBible, request, list); break;
    case Scope::old_testament: SearchGroup(kOldTestament, request, list); break;
    case Scope::new_testament: SearchGroup(kNewTestament, request, list); break;
    case Scope::gospels: SearchGroup(kGospels, request, list); break;
    case Scope::pick_file: {
      std::string line;
      while (!concordance.abort && TextReadLine(scope.pick_file, line, kPickLineWidth))
        if (!line.empty()) SearchBook(line, request, list);
      TextClose(scope.pick_file);
      break;
    }
    case Scope::pick_list:
      for (int i = 0; i < book_choice.pick_count && !concordance.abort; ++i) {
        const std::string name(TextOf(book_choice.pick_list[i]));
        DisposeText(book_choice.pick_list[i]);
        book_choice.pick_list[i] = nullptr;
        SearchBook(name, request, list);
      }
      ReleasePickList();
      break;
    case Scope::cancelled:
      break;
  }
  ReleaseBookBuffer();
  concordance.verse_starts = {};
}

std::vector<std::string> FilesOfScope(SearchScope& scope) {
  std::vector<std::string> files;
  auto group = [&](const BookGroup& g) {
    for (int n = g.first; n <= g.last; ++n) files.push_back(BookFilePath(kBookTable[static_cast<std::size_t>(n - 1)].file_name));
  };
  switch (scope.scope) {
    case Scope::book: files.push_back(BookFilePath(config.book_file)); break;
    case Scope::whole_bible: group(kWholeBible); break;
    case Scope::old_testament: group(kOldTestament); break;
    case Scope::new_testament: group(kNewTestament); break;
    case Scope::gospels: group(kGospels); break;
    case Scope::pick_file: {
      files.push_back(book_choice.pick_name + ".PIK");
      std::string line;
      while (TextReadLine(scope.pick_file, line, kPickLineWidth))
        if (!line.empty()) files.push_back(BookFilePath(line));
      TextSeek(scope.pick_file, 0);
      break;
    }
    case Scope::pick_list:
      for (int i = 0; i < book_choice.pick_count; ++i)
        if (book_choice.pick_list[i] != nullptr) files.push_back(BookFilePath(TextOf(book_choice.pick_list[i])));
      break;
    case Scope::cancelled:
      break;
  }
  return files;
}
