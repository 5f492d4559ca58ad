// The word index: the alphabetical list of the words of a text file (the current book by
// default) with the number of times each occurs, optionally only the rare ones, written to
// INDEX.TXT or a name the user gives. The words are collected in an ordered tree in dynamic
// memory, one node and one text per distinct word. The tree is kept height-balanced, so that a
// sorted text (a word list, say) costs no more than any other, and a table of the nodes by the
// hash of their word finds a word met before without a descent: most words of a text are.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dosfile.h"
#include "ui/text.h"

inline constexpr std::size_t kMaxWordLength = 255;  // longer words are cut
inline constexpr int kIndexSourceWidth = 25;        // characters typed for the source file
inline constexpr int kIndexOutputWidth = 12;        // characters typed for the output file
inline constexpr int kMaxCountWidth = 3;            // digits of the rare-word limit (0: all words)

// One distinct word. The node and the text of its word (in the form first met) are one block of
// dynamic memory: the text block follows the node.
struct WordNode {
  WordNode* left;   // the words that sort before it
  WordNode* right;  // the words that sort after it
  uint32_t count;   // its occurrences
  int8_t balance;   // height of the right subtree minus that of the left: -1, 0 or +1
};

// The word of a node.
inline std::string_view NodeWord(const WordNode& node) {
  return TextOf(reinterpret_cast<const uint8_t*>(&node + 1));
}

// A balanced tree of 2^32 nodes is at most 46 levels deep.
inline constexpr int kMaxTreeDepth = 64;

// A place of the table that finds a word and counts it: the word's first 8 characters, its hash
// and length, and its count stand in the slot, so that a word of up to 8 characters met before is
// counted without reading its node. The nodes stand in a second array beside the slots, read only
// for the rest of a longer word. Four slots fill a cache line.
struct WordSlot {
  uint64_t key;    // the first 8 characters of the node's word, filled up with zeros
  uint32_t tag;    // the high 24 bits of the word's hash under the case flag, and its length in
                   // the low 8 bits; 0 in an empty slot
  uint32_t count;  // the word's occurrences; its node's count is brought up to it after each
                   // Insert and when CountWords ends
};
static_assert(sizeof(WordSlot) == 16);

struct WordIndex {
  WordNode* root;           // the tree, nullptr while empty
  WordNode* unplaced;       // nodes counted and not yet in the tree, linked by `right`
                            // (only while CountWords runs)
  WordSlot* slots;          // every node's word by its hash under the case flag (open
                            // addressing, at most half full, 64-byte aligned); nullptr while empty
  WordNode** slot_nodes;    // the node of each slot, at the same place
  uint32_t slot_count;      // size of the table, a power of two
  uint8_t slot_shift;       // 32 - log2(slot_count): a hash shifted right by it is its place
  void* node_blocks;        // the blocks of dynamic memory the nodes of the table are cut from,
                            // the newest first, linked through their first bytes
  std::size_t node_room;    // bytes left for nodes at the end of the newest block
  bool ignore_case;         // a to z compare as their capitals (umlauts keep their codes)
  uint32_t distinct_words;  // nodes of the tree
  uint64_t words_read;      // all occurrences read
  uint64_t total_length;    // characters of all the words read
  bool memory_exhausted;    // a word found no room: the tree stopped growing
  char scanned[kMaxWordLength + 16];  // the word ReadWord found last (with room for the scanner
                                      // to copy 16 bytes at a time)
};
extern WordIndex word_index;

// The next word of the open source file, or an empty text at its end; the text stays valid
// until the next call. Letters are A-Z, a-z and the umlauts; ß belongs to a word but never starts
// one; a hyphen before a capital stays in the word, one before a small letter (also across a line
// end) joins the parts.
std::string_view ReadWord(TextFile& source);
// A node for the word (cut at 255 characters) with count 1 and no subtrees, or nullptr when the
// memory gauge does not hold it; released with DisposeWordNode.
WordNode* NewWordNode(std::string_view word);
void DisposeWordNode(WordNode* node);
// Counts the word into the tree, ordered by TextLess under the case flag: an equal word adds one
// to its node (which keeps the form first met), a new one gets a node with count 1. False, and
// the memory-exhausted flag set, when a new word finds no room in dynamic memory.
bool Insert(std::string_view word);
// Reads every word of the open source file, as ReadWord reads them, and counts it into the tree
// (the words read and their length too), redrawing the running count of the words read; false,
// with the memory-exhausted flag, when a new word finds no room. Plain words are taken straight
// from the file's buffer; the new ones are sorted into the tree at the end, which then holds
// every node counted however the reading ended.
bool CountWords(TextFile& source);
// Visits the nodes in ascending order without recursion, however deep the tree; the tree is the
// same afterwards.
template <typename Visit>
void WalkWords(Visit visit);
// Releases every node of the tree and its table and sets the counters to 0.
void ReleaseWordTree();

// Asks at the cursor for a file name until it is neither empty, a single blank nor CON (in any
// case); Esc does not end the question. result := the name as typed.
void AskFileName(std::string& result, std::string_view initial, int maxlen);

// Main menu "Index erstellen".
void MakeWordIndex();

// Morris in-order walk: every left subtree is threaded back to its in-order successor while it is
// visited and the thread is removed again, so no stack grows with the depth.
template <typename Visit>
void WalkWords(Visit visit) {
  WordNode* node = word_index.root;
  while (node != nullptr) {
    if (node->left == nullptr) {
      visit(*node);
      node = node->right;
      continue;
    }
    WordNode* pred = node->left;
    while (pred->right != nullptr && pred->right != node) pred = pred->right;
    if (pred->right == nullptr) {
      pred->right = node;
      node = node->left;
    } else {
      pred->right = nullptr;
      visit(*node);
      node = node->right;
    }
  }
}
