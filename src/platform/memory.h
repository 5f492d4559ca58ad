// The dynamic-memory gauge: the program's texts and list records are allocated against a budget,
// so that free memory and the largest free block are real figures and running short can happen
// (and be tested) as it did on a PC. The budget comes from KELM_MEMORY (bytes) or the default.
#pragma once
#include <cstddef>
#include <cstdint>

struct MemoryGauge {
  int64_t budget;     // bytes the program may hold at once
  int64_t in_use;     // bytes held now
  int64_t peak;       // most bytes held at once
  int64_t blocks;     // blocks held now
};
extern MemoryGauge memory;

inline constexpr int64_t kDefaultMemoryBudget = 32 * 1024 * 1024;

void InitMemory();                   // budget from KELM_MEMORY or the default, nothing in use
void SetMemoryBudget(int64_t bytes);  // for tests: a small budget reaches the low-memory paths
void* MemAlloc(std::size_t bytes);    // nullptr when the budget does not hold the block
void MemFree(void* block, std::size_t bytes);
// A block whose start is aligned to 64 bytes (the host's copies into such blocks are the
// quickest), counted as its size rounded up to 64; released with MemFreeAligned and that size.
void* MemAllocAligned(std::size_t bytes);
void MemFreeAligned(void* block, std::size_t bytes);
int64_t MemAvail();                   // free bytes in total
int64_t MaxAvail();                   // the largest free block
