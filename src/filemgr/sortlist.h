// The sort list: one program-wide singly linked list of variable-sized items in dynamic memory
// (the memory gauge), with a memory reserve on insertion, a sort by a caller's comparison and
// sequential read-back. The file manager collects the names of a directory in it.
#pragma once
#include <cstdint>
#include <string_view>

// Free memory every item stored must leave for the rest of the program.
inline constexpr int64_t kSortListReserve = 10000;

struct SortNode {
  uint8_t* item;   // the item's copy in dynamic memory
  uint16_t size;   // its size in bytes
  SortNode* next;  // the next node, nullptr after the last
};

struct SortListState {
  SortNode* head;     // first node, nullptr when the list is empty
  SortNode* tail;     // last node
  SortNode* read;     // the node the next read returns, nullptr after the last
  bool memory_short;  // an item was not stored for lack of memory, or a read found no item
  int passes;         // runs walked by the last SortList (one for sorted or descending input)
  int reversals;      // lists reversed by the last SortList
  int deepest;        // the deepest nesting of the last SortList (0: no nested sort)
};
extern SortListState sort_list;

// Compares two items (their bytes): true when a sorts before b.
using SortLess = bool (*)(std::string_view a, std::string_view b);

void InitSortList();   // an empty list; at program start
void ClearSortList();  // releases every node and item copy; head, tail and read none, flag off
// Stores a copy of the item at the end of the list, unless that would leave no more than the
// reserve of dynamic memory free: then the memory-short flag is set and nothing is stored.
void AddSortItem(const void* item, uint16_t size);
// Sorts the list ascending (no item comes after one that sorts before it) and sets the read
// position to the head. A sorted list costs one pass, a descending one a pass and a reversal;
// any other order a quicksort on the list whose recursion never goes deeper than log2 of its
// length.
void SortList(SortLess less);
// Copies the item at the read position into dest (its own size, at most max bytes) and advances;
// with no item left sets the memory-short flag and copies nothing. The bytes copied.
uint16_t ReadSortItem(void* dest, uint16_t max);
bool SortListAtEnd();  // no item left to read
