#include "platform/memory.h"

#include <cstdlib>

MemoryGauge memory = {kDefaultMemoryBudget, 0, 0, 0};

// Every block is counted with a small header, as a heap manager keeps one.
static constexpr int64_t kBlockOverhead = 8;

void InitMemory() {
  memory = {kDefaultMemoryBudget, 0, 0, 0};
  if (const char* s = std::getenv("KELM_MEMORY")) {
    char* end = nullptr;
    const long long v = std::strtoll(s, &end, 10);
    if (end != s && v > 0) memory.budget = v;
  }
}

void SetMemoryBudget(int64_t bytes) { memory.budget = bytes; }

void* MemAlloc(std::size_t bytes) {
  const int64_t need = static_cast<int64_t>(bytes) + kBlockOverhead;
  if (memory.in_use + need > memory.budget) return nullptr;
  void* p = std::malloc(bytes == 0 ? 1 : bytes);
  if (p == nullptr) return nullptr;
  memory.in_use += need;
  memory.blocks += 1;
  if (memory.in_use > memory.peak) memory.peak = memory.in_use;
  return p;
}

void MemFree(void* block, std::size_t bytes) {
  if (block == nullptr) return;
  std::free(block);
  memory.in_use -= static_cast<int64_t>(bytes) + kBlockOverhead;
  memory.blocks -= 1;
}

int64_t MemAvail() {
  const int64_t f = memory.budget - memory.in_use;
  return f < 0 ? 0 : f;
}

int64_t MaxAvail() {
  const int64_t f = MemAvail() - kBlockOverhead;
  return f < 0 ? 0 : f;
}
