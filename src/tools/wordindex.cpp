#include "tools/wordindex.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>

#include "bible/books.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/memory.h"
#include "platform/simd.h"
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

// Most of a text is runs of letters and runs of the rest; a run is measured 16 bytes at a time,
// so that its end costs no mispredicted branch per character.
constexpr std::ptrdiff_t kChunk = simd::kWidth;

// The classes of 16 bytes at p: bit i stands for byte i.
struct Classes {
  uint32_t letters;  // A-Z, a-z and the umlauts: they start a word
  uint32_t sharp_s;  // ß: inside a word only
  uint32_t hyphens;  // "-"
};

[[gnu::always_inline]] inline Classes Classify(const uint8_t* p) {
  const simd::Bytes b = simd::Load(p);
  // b | 0x20 lies in a..z exactly for A..Z and a..z
  const simd::Bytes ascii = simd::InRange(simd::With20(b), 'a', 'z');
  const simd::Bytes capitals = simd::Or(simd::Or(simd::Equal(b, kCapitalUmlauts[0]), simd::Equal(b, kCapitalUmlauts[1])),
                                        simd::Equal(b, kCapitalUmlauts[2]));
  const simd::Bytes smalls = simd::Or(simd::Or(simd::Equal(b, kSmallUmlauts[0]), simd::Equal(b, kSmallUmlauts[1])),
                                      simd::Equal(b, kSmallUmlauts[2]));
  return {simd::Mask(simd::Or(ascii, simd::Or(capitals, smalls))), simd::Mask(simd::Equal(b, kSharpS)),
          simd::Mask(simd::Equal(b, '-'))};
}

// The bytes from p on that continue a word (letters and ß).
std::size_t LetterRun(const uint8_t* p, const uint8_t* end) {
  const uint8_t* q = p;
  for (; end - q >= kChunk; q += kChunk) {
    const Classes c = Classify(q);
    if (const uint32_t other = ~(c.letters | c.sharp_s) & 0xFFFF)
      return static_cast<std::size_t>(q - p) + simd::LowestBit(other);
  }
  while (q < end && InWord(kLetters[*q])) ++q;
  return static_cast<std::size_t>(q - p);
}

// The bytes from p on before a letter that starts a word.
std::size_t GapRun(const uint8_t* p, const uint8_t* end) {
  const uint8_t* q = p;
  for (; end - q >= kChunk; q += kChunk)
    if (const uint32_t letters = Classify(q).letters) return static_cast<std::size_t>(q - p) + simd::LowestBit(letters);
  while (q < end && !StartsWord(kLetters[*q])) ++q;
  return static_cast<std::size_t>(q - p);
}

// The classes of the 64 bytes at p, as 64-bit masks.
struct Window {
  uint64_t starts;   // letters
  uint64_t in_word;  // letters and ß
  uint64_t hyphens;  // "-"
};

Window ClassifyWindow(const uint8_t* p) {
  Window w{0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    const Classes c = Classify(p + 16 * i);
    w.starts |= static_cast<uint64_t>(c.letters) << (16 * i);
    w.in_word |= static_cast<uint64_t>(c.letters | c.sharp_s) << (16 * i);
    w.hyphens |= static_cast<uint64_t>(c.hyphens) << (16 * i);
  }
  return w;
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

// The bytes of a node with a word of n characters: the node, the length and the characters, the
// characters filled up to 8 so that a short word is compared in one step.
constexpr std::size_t NodeBytes(std::size_t n) { return sizeof(WordNode) + 1 + (n < 8 ? 8 : n); }

constexpr uint32_t kFirstSlots = 32;  // the table's size for the first words (512 bytes)

uint64_t Load8(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
uint64_t Load4(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

constexpr std::size_t kHashBlock = 16;  // bytes the hash takes at once

// The bytes of a last block of r bytes (0 to 16) that belong to the word: its low and its high
// 8 bytes.
constexpr uint64_t LowKept(std::size_t r) { return r >= 8 ? ~0ull : (1ull << (8 * r)) - 1; }
constexpr uint64_t HighKept(std::size_t r) { return r <= 8 ? 0 : r >= 16 ? ~0ull : (1ull << (8 * (r - 8))) - 1; }
constexpr std::array<uint64_t, kHashBlock + 1> MakeKept(bool high) {
  std::array<uint64_t, kHashBlock + 1> t{};
  for (std::size_t r = 0; r <= kHashBlock; ++r) t[r] = high ? HighKept(r) : LowKept(r);
  return t;
}
constexpr std::array<uint64_t, kHashBlock + 1> kLowKept = MakeKept(false), kHighKept = MakeKept(true);
static_assert(kLowKept[3] == 0xFFFFFF && kHighKept[3] == 0 && kHighKept[9] == 0xFF && kHighKept[16] == ~0ull);

[[gnu::always_inline]] inline uint64_t MixBlock(uint64_t h, uint64_t lo, uint64_t hi) {
  h = (h ^ lo) * 0x9E3779B97F4A7C15ull;
  return (h ^ hi ^ (h >> 32)) * 0xBF58476D1CE4E5B9ull;
}

// The hash of a word under the case flag, 16 characters at a time: the blocks of the word, the
// last filled up with zeros. Case does not matter: bit 0x20 of every byte is left out, so that a
// to z hash as A to Z (equal words then hash alike; the few others that do are told apart by the
// comparison). `keep` holds the bits of each character that count (HashKeep). Reads the word's
// blocks whole: n rounded up to 16 bytes from p (at least 16) must be readable.
[[gnu::always_inline]] inline uint32_t HashBlocks(const char* p, std::size_t n, uint64_t keep) {
  uint64_t h = (n + 1) * 0xC2B2AE3D27D4EB4Full;
  for (; n > kHashBlock; p += kHashBlock, n -= kHashBlock) h = MixBlock(h, Load8(p) & keep, Load8(p + 8) & keep);
  h = MixBlock(h, Load8(p) & keep & kLowKept[n], Load8(p + 8) & keep & kHighKept[n]);
  return static_cast<uint32_t>(h >> 32);
}

// The hash of a word of which `readable` bytes from its start may be read.
[[gnu::always_inline]] inline uint32_t HashOf(const char* p, std::size_t n, std::size_t readable, uint64_t keep) {
  if (readable >= n + kHashBlock) return HashBlocks(p, n, keep);  // the blocks lie within
  if (n > kMaxWordLength) n = kMaxWordLength;  // longer words are cut before they are counted
  char padded[kMaxWordLength + 1 + kHashBlock];
  std::memset(padded + n / kHashBlock * kHashBlock, 0, kHashBlock);
  std::memcpy(padded, p, n);
  return HashBlocks(padded, n, keep);
}

// The bits of each character the hash takes: case does not matter, bit 0x20 is left out.
uint64_t HashKeep(bool ignore_case) { return ignore_case ? ~0x2020202020202020ull : ~0ull; }

uint32_t WordHash(std::string_view word, bool ignore_case) {
  return HashOf(word.data(), word.size(), word.size(), HashKeep(ignore_case));
}

// Equal under the case flag, as TextEqual compares: equal length and equal characters, a to z
// as their capitals when case does not matter.
// The n bytes at a and at b are the same: 8 at a time, the last 4 to 8 read as overlapping
// halves, without a call for the short words of a text.
[[gnu::always_inline]] inline bool SameBytes(const char* a, const char* b, std::size_t n) {
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8)
      if (Load8(a + i) != Load8(b + i)) return false;
    return Load8(a + n - 8) == Load8(b + n - 8);
  }
  if (n >= 4) return Load4(a) == Load4(b) && Load4(a + n - 4) == Load4(b + n - 4);
  if (n == 0) return true;
  return a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1];  // 1 to 3 bytes
}

[[gnu::noinline]] bool SameFolded(std::string_view a, std::string_view b) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    const uint8_t x = static_cast<uint8_t>(a[i]), y = static_cast<uint8_t>(b[i]);
    if (x != y && AsciiUpper(x) != AsciiUpper(y)) return false;
  }
  return true;
}

// The word a, of which `readable` bytes may be read, against the word of a node (a and b are of
// one length): a word of up to 8 characters in one step.
[[gnu::always_inline]] inline bool SameWord(std::string_view a, std::size_t readable, std::string_view b,
                                            bool ignore_case) {
  const std::size_t n = a.size();
  const bool same = n <= 8 && readable >= 8 ? ((Load8(a.data()) ^ Load8(b.data())) & kLowKept[n]) == 0
                                            : SameBytes(a.data(), b.data(), n);
  return same || (ignore_case && SameFolded(a, b));
}

// The slot that holds the node of the word, or the empty slot where it belongs. A probe reads
// the hash and the length in the slot; only a slot that matches both looks at the node's word.
[[gnu::always_inline]] inline WordSlot* FindSlot(std::string_view word, std::size_t readable, uint32_t hash) {
  const uint32_t mask = word_index.slot_count - 1;
  const uint32_t length = static_cast<uint32_t>(word.size());
  for (uint32_t i = hash & mask;; i = (i + 1) & mask) {
    WordSlot* slot = &word_index.slots[i];
    if (slot->node == nullptr) return slot;
    if (slot->hash == hash && slot->length == length &&
        SameWord(word, readable, NodeWord(*slot->node), word_index.ignore_case))
      return slot;
  }
}

// Doubles the table (or makes the first one); false when the memory gauge does not hold it.
bool GrowSlots() {
  const uint32_t old_count = word_index.slot_count;
  WordSlot* old = word_index.slots;
  const uint32_t count = old_count == 0 ? kFirstSlots : 2 * old_count;
  auto* slots = static_cast<WordSlot*>(MemAllocAligned(count * sizeof(WordSlot)));
  if (slots == nullptr) return false;
  std::fill(slots, slots + count, WordSlot{0, 0, nullptr});
  word_index.slots = slots;
  word_index.slot_count = count;
  const uint32_t mask = count - 1;
  for (uint32_t i = 0; i < old_count; ++i)
    if (old[i].node != nullptr) {  // the words are distinct: the first free slot takes each
      uint32_t j = old[i].hash & mask;
      while (slots[j].node != nullptr) j = (j + 1) & mask;
      slots[j] = old[i];
    }
  MemFreeAligned(old, old_count * sizeof(WordSlot));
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

// The running count of the words read is redrawn after every 1024th word and after the last: the
// terminal shows the screen some 30 times a second, while a whole Bible is read in a fiftieth of a
// second.
constexpr uint64_t kCountStride = 1024;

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

bool AddWord(std::string_view word, uint32_t hash, bool into_tree);

// Counts a word of at most 255 characters, of which `readable` bytes may be read from its start,
// given its hash under the case flag; a new word goes
// into the tree at once, or onto the list of the words still to be placed (into_tree false).
[[gnu::always_inline]] inline bool InsertHashed(std::string_view word, std::size_t readable, uint32_t hash,
                                                bool into_tree) {
  if (WordNode* met = word_index.slots != nullptr ? FindSlot(word, readable, hash)->node : nullptr) {
    met->count += 1;
    return true;
  }
  return AddWord(word, hash, into_tree);
}

// A word read, of which `readable` bytes may be read from its start, counted under the hash
// mask `keep` (HashKeep); a new word waits on the list of the words to be placed.
[[gnu::always_inline]] inline bool CountRead(const char* word, std::size_t n, std::size_t readable, uint64_t keep) {
  return InsertHashed({word, n}, readable, HashOf(word, n, readable, keep), false);
}

// Places a node into the tree: down to the empty place of its word (no node is equal to it), then
// back up the path while the subtree grew; the first node that leans two levels is rotated, which
// gives its subtree back its old height.
void PlaceInTree(WordNode* node) {
  const bool ic = word_index.ignore_case;
  const std::string_view word = NodeWord(*node);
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
}

// A word not met before gets its node and its slot in the table, and its place in the tree or on
// the list of the words still to be placed.
[[gnu::noinline]] bool AddWord(std::string_view word, uint32_t hash, bool into_tree) {
  // Room in the table first, then the node and its text.
  if (2 * (word_index.distinct_words + 1) > word_index.slot_count && !GrowSlots()) {
    word_index.memory_exhausted = true;
    return false;
  }
  WordNode* node = NewWordNode(word);
  if (node == nullptr) {
    word_index.memory_exhausted = true;
    return false;
  }
  *FindSlot(word, word.size(), hash) = {hash, static_cast<uint32_t>(word.size()), node};
  word_index.distinct_words += 1;
  if (into_tree) {
    PlaceInTree(node);
  } else {
    node->right = word_index.unplaced;
    word_index.unplaced = node;
  }
  return true;
}

// A node on its way into the tree, with the first 8 characters of its word as the order takes
// them (big-endian, filled up with zeros): where two keys differ they give the order of the
// words, so that most comparisons of the sort stay in the array.
struct Keyed {
  uint64_t key;
  WordNode* node;
};

uint64_t OrderKey(std::string_view word, bool ignore_case) {
  uint64_t key = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    const uint8_t c = i < word.size() ? static_cast<uint8_t>(word[i]) : 0;
    key = key << 8 | (ignore_case ? AsciiUpper(c) : c);
  }
  return key;
}

// The balanced tree of the nodes a[lo..hi) (in order); its height in `height`.
WordNode* BuildTree(const Keyed* a, std::size_t lo, std::size_t hi, int& height) {
  if (lo == hi) {
    height = 0;
    return nullptr;
  }
  const std::size_t mid = lo + (hi - lo) / 2;
  int left = 0, right = 0;
  WordNode* n = a[mid].node;
  n->left = BuildTree(a, lo, mid, left);
  n->right = BuildTree(a, mid + 1, hi, right);
  n->balance = static_cast<int8_t>(right - left);  // the halves differ by one node at most
  height = 1 + std::max(left, right);
  return n;
}

// Places the words still to be placed into the tree: into an empty tree sorted and built
// balanced at once, which reads each node but once or twice, else (or when the memory gauge
// does not hold the sort) one by one.
void PlaceUnplaced() {
  std::size_t n = 0;
  for (const WordNode* u = word_index.unplaced; u != nullptr; u = u->right) ++n;
  if (n == 0) return;
  Keyed* keyed = word_index.root == nullptr ? static_cast<Keyed*>(MemAlloc(n * sizeof(Keyed))) : nullptr;
  if (keyed == nullptr) {
    while (WordNode* u = word_index.unplaced) {
      word_index.unplaced = u->right;
      u->right = nullptr;
      PlaceInTree(u);
    }
    return;
  }
  const bool ic = word_index.ignore_case;
  std::size_t i = 0;
  for (WordNode* u = word_index.unplaced; u != nullptr; u = u->right) keyed[i++] = {OrderKey(NodeWord(*u), ic), u};
  std::sort(keyed, keyed + n, [ic](const Keyed& a, const Keyed& b) {
    return a.key != b.key ? a.key < b.key : TextLess(NodeWord(*a.node), NodeWord(*b.node), ic);
  });
  int height = 0;
  word_index.root = BuildTree(keyed, 0, n, height);
  word_index.unplaced = nullptr;
  MemFree(keyed, n * sizeof(Keyed));
}

}  // namespace

std::string_view ReadWord(TextFile& source) {
  enum class State : uint8_t { seeking, in_word, after_hyphen };
  char* const word = word_index.scanned;
  std::size_t n = 0;
  // Appends a run of count letters at p, as far as the word has room.
  const auto append = [&](const uint8_t* p, std::size_t count, const uint8_t* end) {
    const std::size_t room = kMaxWordLength - n;
    if (count <= static_cast<std::size_t>(kChunk) && end - p >= kChunk && room > 0) {
      // the whole chunk: the bytes after the run are overwritten or lie behind the word
      simd::Store(word + n, simd::Load(p));
      n += count < room ? count : room;
      return;
    }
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
  auto* node = static_cast<WordNode*>(MemAlloc(NodeBytes(n)));
  if (node == nullptr) return nullptr;
  auto* text = reinterpret_cast<uint8_t*>(node + 1);
  text[0] = static_cast<uint8_t>(n);
  std::memcpy(text + 1, word.data(), n);
  std::memset(text + 1 + n, 0, NodeBytes(n) - sizeof(WordNode) - 1 - n);
  *node = {nullptr, nullptr, 1, 0};
  return node;
}

void DisposeWordNode(WordNode* node) {
  if (node != nullptr) MemFree(node, NodeBytes(NodeWord(*node).size()));
}

bool Insert(std::string_view word) {
  if (word.size() > kMaxWordLength) word = word.substr(0, kMaxWordLength);  // as the node keeps it
  return InsertHashed(word, word.size(), WordHash(word, word_index.ignore_case), true);
}

namespace {

// Reads and counts every word of the source; the new ones wait on the list of the words to be
// placed. The buffered bytes are walked in windows of 64: a word of letters (and ß) that ends
// inside a window with anything but a hyphen is counted straight from the buffer (a word that
// runs over the window's end is looked at again in a window from its start). The rest (a hyphen
// after a word, a word longer than a window, the last bytes of a buffer) is left to ReadWord,
// one word at a time. The totals of the words read are kept in registers and
// handed to the record every 64 words, when the running count is shown, and at the end.
bool CountBlocks(TextFile& source) {
  const uint64_t keep = HashKeep(word_index.ignore_case);
  constexpr std::size_t kWindow = 64;
  uint64_t words = 0, length = 0;
  const auto hand_over = [&] {
    word_index.words_read += words;
    word_index.total_length += length;
    words = length = 0;
  };
  const auto read = [&](std::size_t n) {
    length += n;
    if (++words == kCountStride) {
      hand_over();
      ShowCount();
    }
  };
  for (;;) {
    const std::string_view block = TextBuffered(source);
    const auto* b = reinterpret_cast<const uint8_t*>(block.data());
    const std::size_t size = block.size();
    std::size_t pos = 0;  // the bytes before it are read
    std::size_t at = 0;   // where the window begins
    Window w{0, 0, 0};
    bool classified = false;
    for (;;) {
      if (!classified || pos >= at + kWindow) {
        if (size - pos < kWindow) break;
        at = pos;
        w = ClassifyWindow(b + at);
        classified = true;
      }
      const uint64_t ahead = w.starts >> (pos - at);
      if (ahead == 0) {  // no word begins in the rest of the window
        pos = at + kWindow;
        continue;
      }
      const std::size_t start = pos + static_cast<std::size_t>(std::countr_zero(ahead));
      const std::size_t run = static_cast<std::size_t>(std::countr_zero(~(w.in_word >> (start - at))));
      if (start + run >= at + kWindow) {  // the word may go on after the window: a window from its start
        if (start == at || size - start < kWindow) {
          pos = start;
          break;
        }
        at = pos = start;
        w = ClassifyWindow(b + at);
        continue;
      }
      if ((w.hyphens >> (start + run - at)) & 1) {  // a hyphen: the word may go on
        pos = start;
        break;
      }
      read(run);
      if (!CountRead(block.data() + start, run, size - start, keep)) {
        hand_over();
        return false;
      }
      pos = start + run + 1;  // the character after the word belongs to no word
    }
    TextTake(source, pos);
    const std::string_view word = ReadWord(source);
    if (word.empty()) break;
    read(word.size());
    if (!CountRead(word.data(), word.size(), sizeof word_index.scanned, keep)) {
      hand_over();
      return false;
    }
  }
  hand_over();
  return true;
}

}  // namespace

bool CountWords(TextFile& source) {
  const bool counted = CountBlocks(source);
  PlaceUnplaced();
  return counted;
}

void ReleaseWordTree() {
  // Every node of a table is in it: they go in the order of the table, each looked at once.
  // Nodes without a table (put together by hand) go by the tree: rotating every left child up
  // turns it into a list along the right links, which is then released node by node (no
  // recursion, no stack).
  WordNode* node = word_index.root;
  if (word_index.slots != nullptr) {
    for (uint32_t i = 0; i < word_index.slot_count; ++i) DisposeWordNode(word_index.slots[i].node);
    node = nullptr;
  } else {
    while (WordNode* u = word_index.unplaced) {
      word_index.unplaced = u->right;
      DisposeWordNode(u);
    }
  }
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
  MemFreeAligned(word_index.slots, word_index.slot_count * sizeof(WordSlot));
  word_index.slots = nullptr;
  word_index.slot_count = 0;
  word_index.root = nullptr;
  word_index.unplaced = nullptr;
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
  if (!CountWords(source)) {
    Abandon(source, err::kMemoryTooSmall);
    return;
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
