#include "filemgr/sortlist.h"

#include <cstring>

#include "platform/memory.h"

SortListState sort_list;

namespace {

// The largest free block must be above this before a node is taken.
constexpr int64_t kNodeReserve = kSortListReserve + 10;

std::string_view Bytes(const SortNode* n) { return {reinterpret_cast<const char*>(n->item), n->size}; }

// Reverses a chain of nodes; its old first node becomes its last, linked to follow.
SortNode* Reverse(SortNode* list, SortNode* follow) {
  SortNode* done = follow;
  while (list != nullptr) {
    SortNode* next = list->next;
    list->next = done;
    done = list;
    list = next;
  }
  return done;
}

// Puts node in front of the chain part, counting it.
void PushFront(SortNode* node, SortNode*& part, int& count) {
  node->next = part;
  part = node;
  ++count;
}

// Sorts the chain starting at list and links follow behind its last node; the new first node.
//
// Each round takes its pivot from the chain's leading run: the middle node of the run, found by
// walking it with one pointer at full and one at half speed. A run that covers the whole chain is
// sorted already (an ascending run) or reversed (a non-ascending one). Otherwise the run is split
// at the pivot, every node after the run goes in front of the low or the high part, and the
// result is low part, pivot, high part. The smaller part is sorted by a nested call, the larger
// one by the next round, so the nesting never goes deeper than log2 of the length.
SortNode* SortChain(SortNode* list, SortNode* follow, SortLess less, int depth) {
  if (depth > sort_list.deepest) sort_list.deepest = depth;
  SortNode* result = nullptr;
  SortNode** link = &result;  // where the sorted rest goes
  for (;;) {
    if (list == nullptr) {
      *link = follow;
      return result;
    }
    if (list->next == nullptr) {
      list->next = follow;
      *link = list;
      return result;
    }
    ++sort_list.passes;
    const bool ascending = less(Bytes(list), Bytes(list->next));
    SortNode* before_mid = nullptr;  // the node before the middle one
    SortNode* mid = list;
    SortNode* end = list->next;  // the run's last node
    int length = 2, mid_index = 0;
    while (end->next != nullptr && less(Bytes(end), Bytes(end->next)) == ascending) {
      end = end->next;
      if (++length % 2 == 1) {  // every second step
        before_mid = mid;
        mid = mid->next;
        ++mid_index;
      }
    }
    if (end->next == nullptr) {  // the run is the whole chain
      if (ascending) {
        end->next = follow;
        *link = list;
      } else {
        ++sort_list.reversals;
        *link = Reverse(list, follow);
      }
      return result;
    }
    SortNode* rest = end->next;
    end->next = nullptr;
    SortNode* front = mid_index > 0 ? list : nullptr;  // the nodes before the middle
    if (before_mid != nullptr) before_mid->next = nullptr;
    SortNode* back = mid->next;  // the nodes after it, to the run's end
    mid->next = nullptr;
    SortNode* low = ascending ? front : back;
    SortNode* high = ascending ? back : front;
    int low_count = ascending ? mid_index : length - 1 - mid_index;
    int high_count = length - 1 - low_count;
    SortNode* pivot = mid;
    while (rest != nullptr) {
      SortNode* next = rest->next;
      if (less(Bytes(rest), Bytes(pivot)))
        PushFront(rest, low, low_count);
      else
        PushFront(rest, high, high_count);
      rest = next;
    }
    if (low_count <= high_count) {
      *link = SortChain(low, pivot, less, depth + 1);
      link = &pivot->next;
      list = high;
    } else {
      pivot->next = SortChain(high, follow, less, depth + 1);
      follow = pivot;
      list = low;
    }
  }
}

}  // namespace

void InitSortList() {
  sort_list = SortListState{};
  ClearSortList();
}

void ClearSortList() {
  for (SortNode* n = sort_list.head; n != nullptr;) {
    SortNode* next = n->next;
    MemFree(n->item, n->size);
    MemFree(n, sizeof(SortNode));
    n = next;
  }
  sort_list.head = sort_list.tail = sort_list.read = nullptr;
  sort_list.memory_short = false;
}

void AddSortItem(const void* item, uint16_t size) {
  if (MaxAvail() <= kNodeReserve) {
    sort_list.memory_short = true;
    return;
  }
  auto* node = static_cast<SortNode*>(MemAlloc(sizeof(SortNode)));
  if (node == nullptr || MaxAvail() <= static_cast<int64_t>(size) + kSortListReserve) {
    MemFree(node, sizeof(SortNode));
    sort_list.memory_short = true;
    return;
  }
  auto* copy = static_cast<uint8_t*>(MemAlloc(size));
  if (copy == nullptr) {
    MemFree(node, sizeof(SortNode));
    sort_list.memory_short = true;
    return;
  }
  std::memcpy(copy, item, size);
  *node = {copy, size, nullptr};
  if (sort_list.tail == nullptr)
    sort_list.head = node;
  else
    sort_list.tail->next = node;
  sort_list.tail = node;
}

void SortList(SortLess less) {
  sort_list.passes = 0;
  sort_list.reversals = 0;
  sort_list.deepest = 0;
  sort_list.head = SortChain(sort_list.head, nullptr, less, 0);
  SortNode* tail = sort_list.head;
  while (tail != nullptr && tail->next != nullptr) tail = tail->next;
  sort_list.tail = tail;
  sort_list.read = sort_list.head;
}

uint16_t ReadSortItem(void* dest, uint16_t max) {
  SortNode* n = sort_list.read;
  if (n == nullptr) {
    sort_list.memory_short = true;
    return 0;
  }
  const uint16_t size = n->size < max ? n->size : max;
  std::memcpy(dest, n->item, size);
  sort_list.read = n->next;
  return size;
}

bool SortListAtEnd() { return sort_list.read == nullptr; }
