#include "tools/wordindex.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "bible/books.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/memory.h"
#include "shell/config.h"
#include "shell/dialog.h"
#include "shell/screen.h"
#include "tools/outputcheck.h"
#include "tools/tooldialog.h"
#include "tools/toolfields.h"
#include "ui/draw.h"
#include "ui/keyboard.h"
#include "ui/lineinput.h"
#include "ui/text.h"

WordIndex word_index;

namespace {

// What a character means to the word scanner.
enum class Letter : uint8_t {
  none,     // ends a word, or is skipped before one
  capital,  // A-Z, Ä, Ö, Ü
  small,    // a-z, ä, ö, ü
  sharp_s,  // ß: inside a word only
  hyphen,   // "-"
  space,    // blank, TAB, CR, LF: skipped after a hyphen
};

constexpr uint8_t kCapitalUmlauts[] = {0x8E, 0x99, 0x9A};  // Ä Ö Ü
constexpr uint8_t kSmallUmlauts[] = {0x84, 0x94, 0x81};    // ä ö ü
constexpr uint8_t kSharpS = 0xE1;                           // ß

constexpr std::array<Letter, 256> MakeLetters() {
  std::array<Letter, 256> t{};
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = Letter::capital;
  for (int c = 'a'; c <= 'z'; ++c) t[c] = Letter::small;
  for (uint8_t c : kCapitalUmlauts) t[c] = Letter::capital;
  for (uint8_t c : kSmallUmlauts) t[c] = Letter::small;
  t[kSharpS] = Letter::sharp_s;
  t['-'] = Letter::hyphen;
  t[' '] = t['\t'] = t['\r'] = t['\n'] = Letter::space;
  return t;
}
constexpr std::array<Letter, 256> kLetters = MakeLetters();
static_assert(kLetters['Q'] == Letter::capital && kLetters['q'] == Letter::small);
static_assert(kLetters[0x8E] == Letter::capital && kLetters[0x81] == Letter::small);
static_assert(kLetters[0xE1] == Letter::sharp_s && kLetters[0x82] == Letter::none);  // é
static_assert(kLetters['5'] == Letter::none && kLetters['\n'] == Letter::space);

bool StartsWord(Letter l) { return l == Letter::capital || l == Letter::small; }
bool InWord(Letter l) { return StartsWord(l) || l == Letter::sharp_s; }

// Most of a text is runs of letters and runs of the rest; a run is measured 16 bytes at a time
// where the processor allows, so that its end costs no mispredicted branch per character.
#if defined(__SSE2__)
constexpr std::ptrdiff_t kChunk = 16;

[[gnu::always_inline]] inline __m128i Is(__m128i b, uint8_t c) {
  return _mm_cmpeq_epi8(b, _mm_set1_epi8(static_cast<char>(c)));
}

// Bit i is set when byte i of the 16 at p is a letter (ß too when with_sharp_s).
[[gnu::always_inline]] inline uint32_t LetterBits(const uint8_t* p, bool with_sharp_s) {
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  // b | 0x20 lies in a..z exactly for A..Z and a..z; the shift by 128 - 'a' makes that a signed
  // comparison.
  const __m128i folded = _mm_or_si128(b, _mm_set1_epi8(0x20));
  const __m128i ascii = _mm_cmplt_epi8(_mm_add_epi8(folded, _mm_set1_epi8(static_cast<char>(128 - 'a'))),
                                       _mm_set1_epi8(static_cast<char>(-128 + 26)));
  const __m128i capitals = _mm_or_si128(_mm_or_si128(Is(b, kCapitalUmlauts[0]), Is(b, kCapitalUmlauts[1])),
                                        Is(b, kCapitalUmlauts[2]));
  const __m128i smalls = _mm_or_si128(_mm_or_si128(Is(b, kSmallUmlauts[0]), Is(b, kSmallUmlauts[1])),
                                      Is(b, kSmallUmlauts[2]));
  __m128i m = _mm_or_si128(ascii, _mm_or_si128(capitals, smalls));
  if (with_sharp_s) m = _mm_or_si128(m, Is(b, kSharpS));
  return static_cast<uint32_t>(_mm_movemask_epi8(m));
}
#endif

// The bytes from p on that continue a word (letters and ß).
std::size_t LetterRun(const uint8_t* p, const uint8_t* end) {
  const uint8_t* q = p;
#if defined(__SSE2__)
  for (; end - q >= kChunk; q += kChunk)
    if (const uint32_t other = ~LetterBits(q, true) & 0xFFFF) return static_cast<std::size_t>(q - p) + __builtin_ctz(other);
#endif
  while (q < end && InWord(kLetters[*q])) ++q;
  return static_cast<std::size_t>(q - p);
}

// The bytes from p on before a letter that starts a word.
std::size_t GapRun(const uint8_t* p, const uint8_t* end) {
  const uint8_t* q = p;
#if defined(__SSE2__)
  for (; end - q >= kChunk; q += kChunk)
    if (const uint32_t letters = LetterBits(q, false)) return static_cast<std::size_t>(q - p) + __builtin_ctz(letters);
#endif
  while (q < end && !StartsWord(kLetters[*q])) ++q;
  return static_cast<std::size_t>(q - p);
}

constexpr std::string_view kDashLine =
    "------------------------------------------------------------";
static_assert(kDashLine.size() == 60);

// The dialog window (10,8)-(70,22); its text goes inside the frame, one column in.
constexpr ToolWindow kWindow = {10, 8, 70, 22, 12, 9, 69, 21};

// Writes the entries within the limit; false when a write failed.
bool WriteEntries(TextFile& out, int16_t limit, bool show_counts) {
  bool ok = true;
  std::string line;
  WalkWords([&](const WordNode& n) {
    if (limit != 0 && static_cast<int64_t>(n.count) > limit) return;
    line = NodeWord(n);
    if (show_counts) {
      line += "  ";
      line += std::to_string(n.count);
    }
    if (ok) ok = TextWriteLine(out, line);
  });
  return ok;
}

constexpr uint32_t kFirstSlots = 64;  // the table's size for the first words

// FNV-1a over the characters as the case flag compares them.
uint32_t WordHash(std::string_view word, bool ignore_case) {
  uint32_t h = 2166136261u;
  if (ignore_case)
    for (char c : word) h = (h ^ AsciiUpper(static_cast<uint8_t>(c))) * 16777619u;
  else
    for (char c : word) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  return h;
}

// Equal under the case flag, as TextEqual compares: equal length and equal characters, a to z
// as their capitals when case does not matter.
bool SameWord(std::string_view a, std::string_view b, bool ignore_case) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const uint8_t x = static_cast<uint8_t>(a[i]), y = static_cast<uint8_t>(b[i]);
    if (x != y && (!ignore_case || AsciiUpper(x) != AsciiUpper(y))) return false;
  }
  return true;
}

// The slot that holds the node of the word, or the empty slot where it belongs.
WordNode** FindSlot(std::string_view word, uint32_t hash) {
  const uint32_t mask = word_index.slot_count - 1;
  for (uint32_t i = hash & mask;; i = (i + 1) & mask) {
    WordNode** slot = &word_index.slots[i];
    if (*slot == nullptr) return slot;
    const std::string_view here = NodeWord(**slot);
    if (SameWord(word, here, word_index.ignore_case)) return slot;
  }
}

// Doubles the table (or makes the first one); false when the memory gauge does not hold it.
bool GrowSlots() {
  const uint32_t old_count = word_index.slot_count;
  WordNode** old = word_index.slots;
  const uint32_t count = old_count == 0 ? kFirstSlots : 2 * old_count;
  auto* slots = static_cast<WordNode**>(MemAlloc(count * sizeof(WordNode*)));
  if (slots == nullptr) return false;
  std::fill(slots, slots + count, nullptr);
  word_index.slots = slots;
  word_index.slot_count = count;
  for (uint32_t i = 0; i < old_count; ++i)
    if (WordNode* n = old[i]) {
      const std::string_view w = NodeWord(*n);
      *FindSlot(w, WordHash(w, word_index.ignore_case)) = n;
    }
  MemFree(old, old_count * sizeof(WordNode*));
  return true;
}

// The node that takes the place of n, which leans two levels to one side after an insertion
// below it: a single rotation when its heavy child leans the same way, else a double one.
WordNode* Rebalance(WordNode* n) {
  const bool left_heavy = n->balance < 0;
  WordNode* c = left_heavy ? n->left : n->right;
  const int8_t side = left_heavy ? -1 : 1;
  if (c->balance == side) {
    if (left_heavy) {
      n->left = c->right;
      c->right = n;
    } else {
      n->right = c->left;
      c->left = n;
    }
    n->balance = 0;
    c->balance = 0;
    return c;
  }
  WordNode* g = left_heavy ? c->right : c->left;
  if (left_heavy) {
    c->right = g->left;
    n->left = g->right;
    g->left = c;
    g->right = n;
  } else {
    c->left = g->right;
    n->right = g->left;
    g->right = c;
    g->left = n;
  }
  n->balance = static_cast<int8_t>(g->balance == side ? -side : 0);
  c->balance = static_cast<int8_t>(g->balance == -side ? side : 0);
  g->balance = 0;
  return g;
}

// The running count of the words read is redrawn after every 64th word and after the last: the
// terminal shows the screen some 30 times a second, while a whole Bible is read in well under one.
constexpr uint64_t kCountStride = 64;

void ShowCount() {
  ConsoleWriteChar('\r');
  ConsoleWrite(std::to_string(word_index.words_read));
}

// Ends the dialog after the tree was built: the source closed, the tree released, the message.
void Abandon(TextFile& source, int error) {
  TextClose(source);
  ReleaseWordTree();
  ShowError(error);
}

}  // namespace

std::string_view ReadWord(TextFile& source) {
  enum class State : uint8_t { seeking, in_word, after_hyphen };
  char* const word = word_index.scanned;
  std::size_t n = 0;
  // Appends a run of count letters at p, as far as the word has room.
  const auto append = [&](const uint8_t* p, std::size_t count, const uint8_t* end) {
    const std::size_t room = kMaxWordLength - n;
#if defined(__SSE2__)
    if (count <= static_cast<std::size_t>(kChunk) && end - p >= kChunk && room > 0) {
      // the whole chunk: the bytes after the run are overwritten or lie behind the word
      _mm_storeu_si128(reinterpret_cast<__m128i*>(word + n), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
      n += count < room ? count : room;
      return;
    }
#endif
    (void)end;
    if (count > room) count = room;
    std::memcpy(word + n, p, count);
    n += count;
  };
  State state = State::seeking;
  // The buffered bytes are scanned in place; a word may go on in the next block.
  for (std::string_view block; !(block = TextBuffered(source)).empty(); TextTake(source, block.size())) {
    const auto* const from = reinterpret_cast<const uint8_t*>(block.data());
    const uint8_t* const end = from + block.size();
    const uint8_t* p = from;
    if (state == State::seeking) {  // only a letter starts a word
      p += GapRun(p, end);
      if (p == end) continue;
      state = State::in_word;
    }
    for (;;) {
      if (state == State::in_word) {
        const std::size_t run = LetterRun(p, end);
        append(p, run, end);
        p += run;
        if (p == end) break;
        if (kLetters[*p++] != Letter::hyphen) {  // that character belongs to no word
          TextTake(source, static_cast<std::size_t>(p - from));
          return {word, n};
        }
        state = State::after_hyphen;
      }
      while (p < end && kLetters[*p] == Letter::space) ++p;  // skipped while waiting
      if (p == end) break;
      const Letter l = kLetters[*p];
      if (l == Letter::capital) {  // Wüsten-Sand
        const uint8_t hyphen = '-';
        append(&hyphen, 1, &hyphen + 1);
      } else if (l != Letter::small) {  // a hyphen before anything else goes with it
        TextTake(source, static_cast<std::size_t>(p + 1 - from));
        return {word, n};
      }
      // and a small letter: one word divided at a line end (Ge- / schlecht) is joined
      state = State::in_word;
    }
  }
  return {word, n};
}

WordNode* NewWordNode(std::string_view word) {
  const std::size_t n = word.size() > kMaxWordLength ? kMaxWordLength : word.size();
  auto* node = static_cast<WordNode*>(MemAlloc(sizeof(WordNode) + n + 1));
  if (node == nullptr) return nullptr;
  auto* text = reinterpret_cast<uint8_t*>(node + 1);
  text[0] = static_cast<uint8_t>(n);
  std::memcpy(text + 1, word.data(), n);
  *node = {nullptr, nullptr, 1, 0};
  return node;
}

void DisposeWordNode(WordNode* node) {
  if (node != nullptr) MemFree(node, sizeof(WordNode) + NodeWord(*node).size() + 1);
}

bool Insert(std::string_view word) {
  const bool ic = word_index.ignore_case;
  const uint32_t hash = WordHash(word, ic);
  if (WordNode* met = word_index.slots != nullptr ? *FindSlot(word, hash) : nullptr) {
    met->count += 1;
    return true;
  }
  // A new word: room in the table first, then the node and its text.
  if (2 * (word_index.distinct_words + 1) > word_index.slot_count && !GrowSlots()) {
    word_index.memory_exhausted = true;
    return false;
  }
  WordNode* node = NewWordNode(word);
  if (node == nullptr) {
    word_index.memory_exhausted = true;
    return false;
  }
  *FindSlot(word, hash) = node;
  word_index.distinct_words += 1;
  // Down the tree to the empty place of the word; the table said no node is equal to it.
  WordNode** path[kMaxTreeDepth];  // the links passed from the root down
  int depth = 0;
  WordNode** place = &word_index.root;
  while (WordNode* here = *place) {
    path[depth++] = place;
    place = TextLess(word, NodeWord(*here), ic) ? &here->left : &here->right;
  }
  *place = node;
  // Back up the path while the subtree grew; the first node that leans two levels is rotated,
  // which gives its subtree back its old height.
  WordNode* child = node;
  for (int i = depth - 1; i >= 0; --i) {
    WordNode* up = *path[i];
    up->balance = static_cast<int8_t>(up->balance + (up->left == child ? -1 : 1));
    if (up->balance == 0) break;
    if (up->balance == 2 || up->balance == -2) {
      *path[i] = Rebalance(up);
      break;
    }
    child = up;
  }
  return true;
}

void ReleaseWordTree() {
  // Rotating every left child up turns the tree into a list along the right links, which is
  // then released node by node: no recursion, no stack.
  WordNode* node = word_index.root;
  while (node != nullptr) {
    if (WordNode* left = node->left) {
      node->left = left->right;
      left->right = node;
      node = left;
    } else {
      WordNode* next = node->right;
      DisposeWordNode(node);
      node = next;
    }
  }
  MemFree(word_index.slots, word_index.slot_count * sizeof(WordNode*));
  word_index.slots = nullptr;
  word_index.slot_count = 0;
  word_index.root = nullptr;
  word_index.distinct_words = 0;
  word_index.words_read = 0;
  word_index.total_length = 0;
  word_index.memory_exhausted = false;
}

void AskFileName(std::string& result, std::string_view initial, int maxlen) {
  const int x = ConsoleWhereX();
  const int y = ConsoleWhereY();
  std::string text(initial);
  for (;;) {
    ConsoleGotoXY(x, y);
    Click();
    EditLine(text, maxlen);
    std::string upper = text;
    UpperCaseText(upper);
    if (!text.empty() && text != " " && upper != "CON") break;
  }
  result = text;
}

void MakeWordIndex() {
  // The current book must fit into memory, whichever file is then chosen.
  if (MemAvail() < shell.book_file_size) {
    ShowError(err::kMemoryTooSmall);
    return;
  }
  if (!OpenToolDialog(kWindow, "Bitte Optionen für die Wortliste eingeben"_cp, "Anfertigung einer Wortliste"))
    return;
  // The source; Enter alone takes the current book.
  ConsoleWrite("Datei [<┘]=Buch: "_cp);
  std::string source_name;
  Click();
  EditLine(source_name, kIndexSourceWidth);
  if (source_name.empty()) {
    source_name = BookFilePath(config.book_file);
    ConsoleWrite(source_name);
  }
  if (ToolCancelled()) return;
  ConsoleWriteLn();
  TextFile source;
  if (TextOpen(source, source_name, FileMode::read) != 0) {
    ShowError(err::kFileNotFound);
    return;
  }
  // Whether case matters; Esc ends the dialog.
  ConsoleWrite("Groß/Kleischreibung egal (J/N)? [ESC] Abbruch "_cp);
  AskYesNo();
  if (ToolCancelled()) {
    TextClose(source);
    return;
  }
  ConsoleWriteChar(static_cast<uint8_t>(shell.answer_key));
  ConsoleWriteLn();
  // The tree, with the running count of the words read on one line.
  ReleaseWordTree();
  word_index.ignore_case = shell.answer_key == 'J';
  ConsoleWrite("0");
  for (;;) {
    const std::string_view word = ReadWord(source);
    if (word.empty()) break;
    word_index.words_read += 1;
    word_index.total_length += word.size();
    if (word_index.words_read % kCountStride == 0) ShowCount();
    if (!Insert(word)) {
      Abandon(source, err::kMemoryTooSmall);
      return;
    }
  }
  // What was read.
  ShowCount();
  ConsoleWriteLn(" Wörter gelesen."_cp);
  ConsoleWriteLn("Davon " + std::to_string(word_index.distinct_words) + " verschiedene.");
  if (word_index.words_read > 0) {
    char mean[32];
    std::snprintf(mean, sizeof mean, "%5.2f",
                  static_cast<double>(word_index.total_length) /
                      static_cast<double>(word_index.words_read));
    ConsoleWriteLn(std::string("Mittlere Wortlänge: "_cp) + mean);
  }
  ConsoleWriteLn();
  // The output file, asked again while it is empty, a blank or CON.
  ConsoleWrite("Bitte geben Sie die Ausgabedatei an: ");
  Click();
  AskFileName(tool_fields.output_file_name, "INDEX.TXT", kIndexOutputWidth);
  // The output must not replace the file the words came from, nor a data file of the program.
  if (OutputIsRead(tool_fields.output_file_name, {&source_name, 1})) {
    Abandon(source, err::kSameFile);
    return;
  }
  TextFile out;
  if (TextOpen(out, tool_fields.output_file_name, FileMode::create) != 0) {
    Abandon(source, err::kCannotOpen);
    return;
  }
  // Its header, then the options of the list.
  ConsoleWriteLn();
  TextWriteLine(out, "KELM-INDEX aus " + source_name);
  TextWriteLine(out, kDashLine);
  TextWriteLine(out, "");
  ConsoleWrite("Aufnahme bis wieviele Vorkommen: ");
  Click();
  int16_t limit = 0;
  EditInteger(limit, kMaxCountWidth);
  ConsoleWriteLn();
  // 0 takes every word; with wide counters even the most frequent ones.
  bool show_counts = false;
  if (limit == 0 || limit >= 2) {
    ConsoleWrite("Angabe der jeweiligen Anzahl (J/N) ?");
    AskYesNo();
    ConsoleWriteChar(static_cast<uint8_t>(shell.answer_key));
    ConsoleWriteLn();
    show_counts = shell.answer_key == 'J';
  }
  // The entries in order; a failed write is reported, not "erstellt".
  const bool written = WriteEntries(out, limit, show_counts);
  if (const uint16_t closed = TextClose(out); closed != 0 || !written) {
    TextClose(source);
    ReleaseWordTree();
    ShowWriteError(closed != 0 ? closed : doserr::kWriteFault);
    return;
  }
  ConsoleWrite("Index erstellt. Bitte Taste drücken."_cp);
  GetKeyCode();
  TextClose(source);
  ReleaseWordTree();
  CloseShadowWindow();
}
