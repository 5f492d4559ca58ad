#include "tools/wordindex.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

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

// The umlauts and ß of 16 bytes of which some lie above 127.
[[gnu::noinline]] Classes ClassifyHigh(simd::Bytes b, uint32_t ascii, uint32_t hyphens) {
  const simd::Bytes capitals = simd::Or(simd::Or(simd::Equal(b, kCapitalUmlauts[0]), simd::Equal(b, kCapitalUmlauts[1])),
                                        simd::Equal(b, kCapitalUmlauts[2]));
  const simd::Bytes smalls = simd::Or(simd::Or(simd::Equal(b, kSmallUmlauts[0]), simd::Equal(b, kSmallUmlauts[1])),
                                      simd::Equal(b, kSmallUmlauts[2]));
  return {ascii | simd::Mask(simd::Or(capitals, smalls)), simd::Mask(simd::Equal(b, kSharpS)), hyphens};
}

[[gnu::always_inline]] inline Classes Classify(const uint8_t* p) {
  const simd::Bytes b = simd::Load(p);
  // b | 0x20 lies in a..z exactly for A..Z and a..z
  const uint32_t ascii = simd::Mask(simd::InRange(simd::With20(b), 'a', 'z'));
  const uint32_t hyphens = simd::Mask(simd::Equal(b, '-'));
  // the umlauts and ß lie above 127 (the bytes' top bits)
  return simd::Mask(b) == 0 ? Classes{ascii, 0, hyphens} : ClassifyHigh(b, ascii, hyphens);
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
  const Classes c0 = Classify(p), c1 = Classify(p + 16), c2 = Classify(p + 32), c3 = Classify(p + 48);
  const auto join = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return a | static_cast<uint64_t>(b) << 16 | static_cast<uint64_t>(c) << 32 | static_cast<uint64_t>(d) << 48;
  };
  const uint64_t letters = join(c0.letters, c1.letters, c2.letters, c3.letters);
  return {letters, letters | join(c0.sharp_s, c1.sharp_s, c2.sharp_s, c3.sharp_s),
          join(c0.hyphens, c1.hyphens, c2.hyphens, c3.hyphens)};
}

constexpr std::string_view kDashLine =
    "------------------------------------------------------------";
static_assert(kDashLine.size() == 60);

// The dialog window (10,8)-(70,22); its text goes inside the frame, one column in.
constexpr ToolWindow kWindow = {10, 8, 70, 22, 12, 9, 69, 21};

// Writes the entries within the limit, each line "word" or "word  count" with CR LF; false when
// a write failed. The lines are put together in a buffer of some KiB and handed on in one piece.
bool WriteEntries(TextFile& out, int16_t limit, bool show_counts) {
  char buffer[8192];
  std::size_t used = 0;
  bool ok = true;
  WalkWords([&](const WordNode& n) {
    if (limit != 0 && static_cast<int64_t>(n.count) > limit) return;
    const std::string_view word = NodeWord(n);
    // the word, two blanks, a count of at most 10 digits, CR LF
    if (used + word.size() + 14 > sizeof buffer) {
      ok = ok && TextWrite(out, {buffer, used});
      used = 0;
    }
    char* at = std::copy(word.begin(), word.end(), buffer + used);
    if (show_counts) {
      *at++ = ' ';
      *at++ = ' ';
      at = std::to_chars(at, buffer + sizeof buffer, n.count).ptr;
    }
    *at++ = '\r';
    *at++ = '\n';
    used = static_cast<std::size_t>(at - buffer);
  });
  return ok && TextWrite(out, {buffer, used});
}

// The bytes of a node with a word of n characters: the node, the length and the characters.
constexpr std::size_t NodeBytes(std::size_t n) { return sizeof(WordNode) + 1 + n; }
// In a block of nodes each starts at a multiple of 8, as the node's pointers want.
constexpr std::size_t BlockNodeBytes(std::size_t n) { return (NodeBytes(n) + 7) & ~std::size_t{7}; }

constexpr uint32_t kFirstSlots = 32;  // the table's size for the first words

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

constexpr uint64_t kMixLength = 0xC2B2AE3D27D4EB4Full, kMixLow = 0x9E3779B97F4A7C15ull,
                   kMixHigh = 0xBF58476D1CE4E5B9ull;

// A slot's tag: the high 24 bits of the hash and the length (at most 255).
constexpr uint32_t Tag(uint32_t hash, std::size_t n) { return (hash & 0xFFFFFF00u) | static_cast<uint32_t>(n); }
// A word of one character or more has a length in its tag; the empty word's hash is fixed.
static_assert(Tag(static_cast<uint32_t>(kMixLength >> 32), 0) != 0, "no word has the tag of an empty slot");

// A word as the table looks it up.
struct WordKey {
  uint64_t key;   // its first 8 characters, filled up with zeros
  uint32_t hash;  // its hash under the case flag; the table's place is its high bits
  uint32_t tag;   // Tag(hash, length)
};

// The key of a word of n characters (at most 255) at p, 16 characters at a time: the blocks of
// the word, the last filled up with zeros, each multiplied into the hash, whose high bits then
// depend on every bit of the word. Case does not matter: bit 0x20 of every byte is left out of
// the hash, so that a to z hash as A to Z (equal words then hash alike; the few others that do
// are told apart by the comparison). `keep` holds the bits of each character that count
// (HashKeep). Reads the word's blocks whole: n rounded up to 16 bytes from p (at least 16) must
// be readable.
[[gnu::always_inline]] inline WordKey KeyBlocks(const char* p, std::size_t n, uint64_t keep) {
  const std::size_t first = n < kHashBlock ? n : kHashBlock;
  const uint64_t low = Load8(p) & kLowKept[first];
  uint64_t h = ((n + 1) * kMixLength) ^ ((low & keep) * kMixLow) ^ ((Load8(p + 8) & keep & kHighKept[first]) * kMixHigh);
  for (std::size_t i = kHashBlock; i < n; i += kHashBlock) {
    const std::size_t r = n - i < kHashBlock ? n - i : kHashBlock;
    h = ((h ^ (Load8(p + i) & keep & kLowKept[r])) * kMixLow) ^ ((Load8(p + i + 8) & keep & kHighKept[r]) * kMixHigh);
  }
  const auto hash = static_cast<uint32_t>(h >> 32);
  return {low, hash, Tag(hash, n)};
}

// The key of a word of n characters (at most 255) of which fewer bytes may be read than
// KeyBlocks reads: from a copy.
[[gnu::noinline]] WordKey KeyCopied(const char* p, std::size_t n, uint64_t keep) {
  char padded[kMaxWordLength + 1 + kHashBlock];
  std::memset(padded + n / kHashBlock * kHashBlock, 0, kHashBlock);
  std::memcpy(padded, p, n);
  return KeyBlocks(padded, n, keep);
}

// The key of a word of n characters (at most 255) of which `readable` bytes from its start may be
// read.
[[gnu::always_inline]] inline WordKey KeyOf(const char* p, std::size_t n, std::size_t readable, uint64_t keep) {
  return readable >= n + kHashBlock ? KeyBlocks(p, n, keep) : KeyCopied(p, n, keep);
}

// The bits of each character the hash takes: case does not matter, bit 0x20 is left out.
uint64_t HashKeep(bool ignore_case) { return ignore_case ? ~0x2020202020202020ull : ~0ull; }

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

// Equal as TextEqual compares with case not mattering (a and b are of one length).
bool SameFolded(std::string_view a, std::string_view b) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    const uint8_t x = static_cast<uint8_t>(a[i]), y = static_cast<uint8_t>(b[i]);
    if (x != y && AsciiUpper(x) != AsciiUpper(y)) return false;
  }
  return true;
}

// The word of n characters at p, with its key, against the word of slot i, whose tag is the
// word's: equal under the case flag. A word of up to 8 characters is compared in its key.
[[gnu::noinline]] bool SameAsSlot(uint32_t i, const char* p, std::size_t n, uint64_t key) {
  const bool ic = word_index.ignore_case;
  const uint64_t slot_key = word_index.slots[i].key;
  if (slot_key != key) {
    if (!ic) return false;
    char mine[8], theirs[8];
    std::memcpy(mine, &key, 8);
    std::memcpy(theirs, &slot_key, 8);
    if (!SameFolded({mine, n < 8 ? n : 8}, {theirs, n < 8 ? n : 8})) return false;
  }
  if (n <= 8) return true;
  const std::string_view rest = NodeWord(*word_index.slot_nodes[i]).substr(8);
  return SameBytes(p + 8, rest.data(), n - 8) || (ic && SameFolded({p + 8, n - 8}, rest));
}

// The table's place for a hash: its high bits.
[[gnu::always_inline]] inline uint32_t HomeSlot(uint32_t hash) {
  return hash >> word_index.slot_shift;
}

// The slot of the word of n characters at p (of which n bytes are read), or the empty slot where it
// belongs. A probe reads the slot alone, and a word of up to 8 characters met before is found
// there whole; only a longer one, or one met in another case, is compared further.
[[gnu::always_inline]] inline uint32_t FindSlot(const char* p, std::size_t n, const WordKey& k) {
  const uint32_t mask = word_index.slot_count - 1;
  for (uint32_t i = HomeSlot(k.hash);; i = (i + 1) & mask) {
    const WordSlot& slot = word_index.slots[i];
    if (slot.tag == k.tag) {
      if ((slot.key == k.key && n <= 8) || SameAsSlot(i, p, n, k.key)) return i;
    } else if (slot.tag == 0) {
      return i;
    }
  }
}

// Doubles the table (or makes the first one, of `first` slots, a power of two); false when the
// memory gauge does not hold it. A word's place comes from the hash bits in its tag while they
// suffice, else from its node.
bool GrowSlots(uint32_t first = kFirstSlots) {
  const uint32_t old_count = word_index.slot_count;
  WordSlot* old = word_index.slots;
  WordNode** old_nodes = word_index.slot_nodes;
  const uint32_t count = old_count == 0 ? first : 2 * old_count;
  if (count == 0) return false;  // 2^32 slots: no more
  auto* slots = static_cast<WordSlot*>(MemAllocAligned(count * sizeof(WordSlot)));
  auto* nodes = slots != nullptr ? static_cast<WordNode**>(MemAlloc(count * sizeof(WordNode*))) : nullptr;
  if (nodes == nullptr) {
    if (slots != nullptr) MemFreeAligned(slots, count * sizeof(WordSlot));
    return false;
  }
  std::fill(slots, slots + count, WordSlot{0, 0, 0});
  word_index.slots = slots;
  word_index.slot_nodes = nodes;
  word_index.slot_count = count;
  word_index.slot_shift = static_cast<uint8_t>(32 - std::countr_zero(count));
  const uint32_t mask = count - 1;
  const bool from_tag = std::countr_zero(count) <= 24;
  const uint64_t keep = HashKeep(word_index.ignore_case);
  for (uint32_t i = 0; i < old_count; ++i)
    if (old[i].tag != 0) {  // the words are distinct: the first free slot takes each
      uint32_t j = HomeSlot(from_tag ? old[i].tag : [&] {
        const std::string_view w = NodeWord(*old_nodes[i]);
        return KeyOf(w.data(), w.size(), w.size(), keep).hash;
      }());
      while (slots[j].tag != 0) j = (j + 1) & mask;
      slots[j] = old[i];
      nodes[j] = old_nodes[i];
    }
  if (old != nullptr) {
    MemFreeAligned(old, old_count * sizeof(WordSlot));
    MemFree(old_nodes, old_count * sizeof(WordNode*));
  }
  return true;
}

// The blocks of dynamic memory the table's nodes are cut from: a header, then the nodes.
struct NodeBlock {
  NodeBlock* next;   // the block taken before it
  std::size_t size;  // its bytes, the header included
};
static_assert(sizeof(NodeBlock) % 8 == 0);

// The first block of nodes, and the most a block takes when the last one is full.
constexpr std::size_t kFirstNodeBlock = 4096, kLargestNodeBlock = 256 * 1024;

// A node of the table for the word (at most 255 characters), cut from the newest block of nodes;
// a new block is taken when it is full: twice the last one up to 256 KiB, or what the memory
// gauge has left when it does not hold that. nullptr when not even the node finds room.
WordNode* NewTableNode(std::string_view word) {
  const std::size_t bytes = BlockNodeBytes(word.size());
  auto* newest = static_cast<NodeBlock*>(word_index.node_blocks);
  if (word_index.node_room < bytes) {
    std::size_t size = newest == nullptr ? kFirstNodeBlock : std::min(2 * newest->size, kLargestNodeBlock);
    void* memory = MemAlloc(size);
    if (memory == nullptr) {  // what is left, if it holds the node
      size = std::min(size, static_cast<std::size_t>(MaxAvail()));
      memory = size >= sizeof(NodeBlock) + bytes ? MemAlloc(size) : nullptr;
      if (memory == nullptr) return nullptr;
    }
    newest = new (memory) NodeBlock{newest, size};
    word_index.node_blocks = newest;
    word_index.node_room = size - sizeof(NodeBlock);
  }
  auto* node = reinterpret_cast<WordNode*>(reinterpret_cast<char*>(newest) + newest->size - word_index.node_room);
  word_index.node_room -= bytes;
  auto* text = reinterpret_cast<uint8_t*>(node + 1);
  text[0] = static_cast<uint8_t>(word.size());
  std::memcpy(text + 1, word.data(), word.size());
  *node = {nullptr, nullptr, 1, 0};
  return node;
}

// Gives the blocks of nodes back to the memory gauge.
void ReleaseNodeBlocks() {
  while (auto* block = static_cast<NodeBlock*>(word_index.node_blocks)) {
    word_index.node_blocks = block->next;
    MemFree(block, block->size);
  }
  word_index.node_room = 0;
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

// The running count of the words read is redrawn about every 1024 words and after the last: the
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

bool AddWord(std::string_view word, const WordKey& k, bool into_tree);

// A word of n characters at p with its key counted; a new word waits on the list of the words to
// be placed. A word met away from its home slot trades places with the word there once it is
// the more frequent one, so that the frequent words come to be found at the first look: the
// words between its home and its place fill every slot, so both stay on their probe paths.
[[gnu::always_inline]] inline bool CountKeyed(const char* p, std::size_t n, const WordKey& k) {
  if (word_index.slots == nullptr) return AddWord({p, n}, k, false);
  const uint32_t i = FindSlot(p, n, k);
  WordSlot* const slots = word_index.slots;
  if (slots[i].tag == 0) return AddWord({p, n}, k, false);
  slots[i].count += 1;
  const uint32_t home = HomeSlot(k.hash);
  if (i != home && slots[i].count > slots[home].count) {
    std::swap(slots[i], slots[home]);
    std::swap(word_index.slot_nodes[i], word_index.slot_nodes[home]);
  }
  return true;
}

// A word read, of which `readable` bytes may be read from its start, counted under the hash
// mask `keep` (HashKeep).
bool CountRead(const char* word, std::size_t n, std::size_t readable, uint64_t keep) {
  return CountKeyed(word, n, KeyOf(word, n, readable, keep));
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
[[gnu::noinline]] bool AddWord(std::string_view word, const WordKey& k, bool into_tree) {
  // Room in the table first, then the node and its text.
  if (2 * (static_cast<uint64_t>(word_index.distinct_words) + 1) > word_index.slot_count && !GrowSlots()) {
    word_index.memory_exhausted = true;
    return false;
  }
  WordNode* node = NewTableNode(word);
  if (node == nullptr) {
    word_index.memory_exhausted = true;
    return false;
  }
  const uint32_t i = FindSlot(word.data(), word.size(), k);
  word_index.slots[i] = {k.key, k.tag, 1};
  word_index.slot_nodes[i] = node;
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
// words, so that the sort compares words only where their first 8 characters agree.
struct Keyed {
  uint64_t key;
  WordNode* node;
  uint32_t count;  // the word's count, from its slot
};

uint64_t OrderKey(std::string_view word, bool ignore_case) {
  uint64_t key = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    const uint8_t c = i < word.size() ? static_cast<uint8_t>(word[i]) : 0;
    key = key << 8 | (ignore_case ? AsciiUpper(c) : c);
  }
  return key;
}

// The order key of a slot's word, from the characters in its key.
uint64_t SlotOrderKey(const WordSlot& slot, bool ignore_case) {
  char head[8];
  std::memcpy(head, &slot.key, 8);
  const std::size_t n = slot.tag & 0xFF;
  return OrderKey({head, n < 8 ? n : 8}, ignore_case);
}

// Sorts a[0..n) into ascending order of their words, by way of `spare` (room for n more): by
// their keys a byte at a time from the last (a byte the same in every key costs nothing), then the
// runs of equal keys by their words.
void SortKeyed(Keyed* a, Keyed* spare, std::size_t n, bool ignore_case) {
  std::array<std::array<uint32_t, 256>, 8> counts{};
  for (std::size_t i = 0; i < n; ++i)
    for (int d = 0; d < 8; ++d) ++counts[d][(a[i].key >> (8 * d)) & 0xFF];
  Keyed* from = a;
  Keyed* to = spare;
  for (int d = 0; d < 8; ++d) {
    std::array<uint32_t, 256>& c = counts[d];
    if (c[(from[0].key >> (8 * d)) & 0xFF] == n) continue;  // one byte in every key
    uint32_t sum = 0;
    for (uint32_t& x : c) sum += std::exchange(x, sum);
    for (std::size_t i = 0; i < n; ++i) to[c[(from[i].key >> (8 * d)) & 0xFF]++] = from[i];
    std::swap(from, to);
  }
  if (from != a) std::copy(from, from + n, a);
  for (std::size_t i = 0; i < n;) {
    std::size_t j = i + 1;
    while (j < n && a[j].key == a[i].key) ++j;
    if (j - i > 1)
      std::sort(a + i, a + j, [ignore_case](const Keyed& x, const Keyed& y) {
        return TextLess(NodeWord(*x.node), NodeWord(*y.node), ignore_case);
      });
    i = j;
  }
}

// The balanced tree of the nodes a[lo..hi) (in order), each given its count; its height in
// `height`.
WordNode* BuildTree(const Keyed* a, std::size_t lo, std::size_t hi, int& height) {
  if (lo == hi) {
    height = 0;
    return nullptr;
  }
  const std::size_t mid = lo + (hi - lo) / 2;
  int left = 0, right = 0;
  WordNode* n = a[mid].node;
  n->count = a[mid].count;
  n->left = BuildTree(a, lo, mid, left);
  n->right = BuildTree(a, mid + 1, hi, right);
  n->balance = static_cast<int8_t>(right - left);  // the halves differ by one node at most
  height = 1 + std::max(left, right);
  return n;
}

// Ends a counting: every node's count brought up to its slot's, and the words still to be placed
// placed into the tree. Into an empty tree (every node of the table is then still to be placed)
// they are sorted by the keys in their slots and built balanced at once, which writes each node
// once; else, or when the memory gauge does not hold the sort, they go in one by one.
void PlaceUnplaced() {
  const bool ic = word_index.ignore_case;
  const std::size_t n = word_index.distinct_words;
  Keyed* keyed = word_index.root == nullptr && n > 0 ? static_cast<Keyed*>(MemAlloc(2 * n * sizeof(Keyed))) : nullptr;
  if (keyed == nullptr) {
    for (uint32_t i = 0; i < word_index.slot_count; ++i)
      if (word_index.slots[i].tag != 0) word_index.slot_nodes[i]->count = word_index.slots[i].count;
    while (WordNode* u = word_index.unplaced) {
      word_index.unplaced = u->right;
      u->right = nullptr;
      PlaceInTree(u);
    }
    return;
  }
  std::size_t k = 0;
  for (uint32_t i = 0; i < word_index.slot_count; ++i)
    if (const WordSlot& slot = word_index.slots[i]; slot.tag != 0)
      keyed[k++] = {SlotOrderKey(slot, ic), word_index.slot_nodes[i], slot.count};
  SortKeyed(keyed, keyed + n, n, ic);
  int height = 0;
  word_index.root = BuildTree(keyed, 0, n, height);
  word_index.unplaced = nullptr;
  MemFree(keyed, 2 * n * sizeof(Keyed));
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
  *node = {nullptr, nullptr, 1, 0};
  return node;
}

void DisposeWordNode(WordNode* node) {
  if (node != nullptr) MemFree(node, NodeBytes(NodeWord(*node).size()));
}

bool Insert(std::string_view word) {
  if (word.size() > kMaxWordLength) word = word.substr(0, kMaxWordLength);  // as the node keeps it
  const WordKey k = KeyOf(word.data(), word.size(), word.size(), HashKeep(word_index.ignore_case));
  if (word_index.slots != nullptr) {
    const uint32_t i = FindSlot(word.data(), word.size(), k);
    if (word_index.slots[i].tag != 0) {
      word_index.slot_nodes[i]->count = ++word_index.slots[i].count;
      return true;
    }
  }
  return AddWord(word, k, true);
}

namespace {

// The hash of a word of more than 16 characters, after its first block went into h.
[[gnu::noinline]] uint64_t HashRest(uint64_t h, const char* p, std::size_t n, uint64_t keep) {
  for (std::size_t i = kHashBlock; i < n; i += kHashBlock) {
    const std::size_t r = n - i < kHashBlock ? n - i : kHashBlock;
    h = ((h ^ (Load8(p + i) & keep & kLowKept[r])) * kMixLow) ^ ((Load8(p + i + 8) & keep & kHighKept[r]) * kMixHigh);
  }
  return h;
}

// A word that the quick look at its home slot did not count: met before in another slot, longer
// than 8 characters, or new. False when a new word finds no room.
[[gnu::noinline]] bool CountSlowly(const char* p, std::size_t n, const WordKey& k) {
  return CountKeyed(p, n, k);
}

// Reads and counts every word of the source; the new ones wait on the list of the words to be
// placed. The buffered bytes are walked in windows of 64, each classified once into masks of
// letters, word bytes (letters and ß) and hyphens: a word begins at a letter whose byte before
// is no word byte and ends before the first byte that is none; one that reaches the window's end
// stays open into the next. Such a word is counted straight from the buffer unless it is
// followed by a hyphen, is longer than 255 characters or lies at the buffer's end; those, and a
// run of word bytes that begins with ß, are left to ReadWord, one word at a time, and the windows
// go on after it. A word of up to 16 characters met before is mostly counted in its home slot at
// once, with the table's place in registers (one of more than 8 characters after a look at the
// rest of its word in its node). The totals of the words read are handed to the
// record after each window in which they passed a multiple of 1024, when the running count is
// shown, and at the end.
bool CountBlocks(TextFile& source) {
  const uint64_t keep = HashKeep(word_index.ignore_case);
  constexpr std::size_t kWindow = 64;
  constexpr std::size_t kNone = ~std::size_t{0};
  uint64_t words = 0, length = 0;
  const auto hand_over = [&] {
    word_index.words_read += words;
    word_index.total_length += length;
    words = length = 0;
  };
  // The table as the quick look needs it; taken again after every slow count.
  WordSlot* slots = word_index.slots;
  unsigned shift = word_index.slot_shift;
  // Counts the word of n characters (1 to 255) at p, of which 16 more bytes may be read.
  const auto count = [&](const char* p, std::size_t n) __attribute__((always_inline)) {
    length += n;
    ++words;
    const std::size_t first = n < kHashBlock ? n : kHashBlock;
    const uint64_t low = Load8(p) & kLowKept[first];
    uint64_t h = ((n + 1) * kMixLength) ^ ((low & keep) * kMixLow) ^ ((Load8(p + 8) & keep & kHighKept[first]) * kMixHigh);
    if (n > kHashBlock) [[unlikely]] h = HashRest(h, p, n, keep);
    const auto hash = static_cast<uint32_t>(h >> 32);
    const uint32_t tag = Tag(hash, n);
    if (slots != nullptr) {
      const uint32_t i = hash >> shift;
      WordSlot& home = slots[i];
      if ((home.tag == tag) & (home.key == low)) [[likely]] {
        // the rest of a longer word in its node
        if (n <= 8 || (n <= kHashBlock && SameBytes(p + 8, NodeWord(*word_index.slot_nodes[i]).data() + 8, n - 8))) {
          home.count += 1;
          return true;
        }
      }
    }
    const bool counted = CountSlowly(p, n, {low, hash, tag});
    slots = word_index.slots;
    shift = word_index.slot_shift;
    if (!counted) hand_over();
    return counted;
  };
  for (uint64_t shown = 0;;) {
    const std::string_view block = TextBuffered(source);
    const char* const text = block.data();
    const std::size_t size = block.size();
    std::size_t open = kNone;  // the start of a word that goes on past the windows walked
    std::size_t pos = 0;       // where ReadWord goes on: the bytes before it are counted
    for (std::size_t at = 0;; at += kWindow) {
      if (word_index.words_read + words >= shown + kCountStride) {
        hand_over();
        ShowCount();
        shown = word_index.words_read;
      }
      if (size - at < kWindow + kHashBlock) {  // the buffer's last bytes
        pos = open != kNone ? open : at;
        break;
      }
      const Window w = ClassifyWindow(reinterpret_cast<const uint8_t*>(text) + at);
      uint64_t word_bytes = w.in_word, letters = w.starts;
      if (open != kNone) {  // where the open word ends
        const uint64_t gaps = ~word_bytes;
        if (gaps == 0) continue;  // not in this window
        const unsigned e = static_cast<unsigned>(std::countr_zero(gaps));
        if (((w.hyphens >> e) & 1) != 0 || at + e - open > kMaxWordLength) {
          pos = open;
          break;
        }
        if (!count(text + open, at + e - open)) return false;
        open = kNone;
        const uint64_t done = (2ull << e) - 1;  // bytes 0 to e (all of them when e is 63)
        word_bytes &= ~done;
        letters &= ~done;
      }
      uint64_t starts = letters & ~(word_bytes << 1);
      // a run that begins with ß: its first letter begins a word, which ReadWord finds
      const uint64_t sharp_first = word_bytes & ~letters & ~(word_bytes << 1);
      if (sharp_first != 0) starts &= (sharp_first & (0 - sharp_first)) - 1;
      const uint64_t ends = word_bytes & ~(word_bytes >> 1) & ~(1ull << 63);  // the last byte of each run
      bool handed_over = false;
      while (starts != 0) {
        const unsigned s = static_cast<unsigned>(std::countr_zero(starts));
        starts &= starts - 1;
        const uint64_t ahead = ends >> s;
        if (ahead == 0) {  // it goes on into the next window
          open = at + s;
          break;
        }
        const unsigned e = s + static_cast<unsigned>(std::countr_zero(ahead));  // its last byte
        if (((w.hyphens >> (e + 1)) & 1) != 0) {  // a hyphen after it: the word may go on
          pos = at + s;
          handed_over = true;
          break;
        }
        if (!count(text + at + s, e + 1 - s)) return false;
      }
      if (handed_over) break;
      if (sharp_first != 0 && open == kNone) {
        pos = at + static_cast<std::size_t>(std::countr_zero(sharp_first));
        break;
      }
    }
    TextTake(source, pos);
    const std::string_view word = ReadWord(source);
    if (word.empty()) break;
    length += word.size();
    ++words;
    const bool counted = CountRead(word.data(), word.size(), sizeof word_index.scanned, keep);
    slots = word_index.slots;
    shift = word_index.slot_shift;
    if (!counted) {
      hand_over();
      return false;
    }
  }
  hand_over();
  return true;
}

}  // namespace

// The first table of a counting is made for the distinct words a text of the source's size is
// likely to hold, about one in 320 bytes, but for no more than 16384 (32768 slots), so that a
// Bible does not go through ten tables on its way; a guess too small lets the table grow as
// ever, and when the memory gauge does not hold it the table starts small.
constexpr int64_t kBytesPerNewWord = 320;
constexpr uint32_t kMostFirstSlots = 32768;

bool CountWords(TextFile& source) {
  if (word_index.slots == nullptr) {
    const int64_t expected = TextSize(source) / kBytesPerNewWord;
    uint32_t slots = kFirstSlots;
    while (slots < kMostFirstSlots && slots < 2 * expected) slots *= 2;
    if (slots > kFirstSlots) GrowSlots(slots);
  }
  const bool counted = CountBlocks(source);
  PlaceUnplaced();
  return counted;
}

void ReleaseWordTree() {
  // Every node of a table is cut from its blocks of nodes, which go back whole.
  // Nodes without a table (put together by hand) go by the tree: rotating every left child up
  // turns it into a list along the right links, which is then released node by node (no
  // recursion, no stack).
  WordNode* node = word_index.root;
  if (word_index.slots != nullptr) {
    ReleaseNodeBlocks();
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
  if (word_index.slots != nullptr) {
    MemFreeAligned(word_index.slots, word_index.slot_count * sizeof(WordSlot));
    MemFree(word_index.slot_nodes, word_index.slot_count * sizeof(WordNode*));
  }
  word_index.slots = nullptr;
  word_index.slot_nodes = nullptr;
  word_index.slot_count = 0;
  word_index.slot_shift = 32;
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
