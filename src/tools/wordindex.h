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

// A place of the table that finds a node by its word: the word's hash and length stand beside
// the node, so that a probe reads one slot and no node until both match. Four slots fill a
// cache line.
struct WordSlot {
  uint32_t hash;     // the hash of the node's word under the case flag
  uint32_t length;   // the length of the node's word
  WordNode* node;    // nullptr in an empty slot
};
static_assert(sizeof(WordSlot) == 16);

struct WordIndex {
  WordNode* root;           // the tree, nullptr while empty
  WordNode* unplaced;       // nodes counted and not yet in the tree, linked by `right`
                            // (only while CountWords runs)
  WordSlot* slots;          // the nodes again, every one of them, by the hash of their word
                            // under the case flag (open addressing, at most half full, 64-byte
                            // aligned); nullptr while empty
  uint32_t slot_count;      // size of the table, a power of two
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
