/*
 * Puts malloc and aligned_alloc behind a byte budget held in one global gauge. An allocation is
 * checked against the budget first and counted only once the host has delivered it; a release
 * subtracts the same figure. Blocks do not store their size, so the caller must pass the size it
 * allocated with, or the gauge drifts.
 */
#include "platform/memory.h"

#include <cstdlib>

MemoryGauge memory = {kDefaultMemoryBudget, 0, 0, 0};

namespace {

// Every block is counted with a small header, as a heap manager keeps one.
constexpr int64_t kBlockOverhead = 8;
constexpr std::size_t kAlignment = 64;

// The bytes a block of the given size is counted as.
int64_t Counted(std::size_t bytes) { return static_cast<int64_t>(bytes) + kBlockOverhead; }
// 65 bytes become 128; aligned_alloc is given a multiple of the alignment.
std::size_t Rounded(std::size_t bytes) { return (bytes + kAlignment - 1) / kAlignment * kAlignment; }

bool Fits(std::size_t bytes) { return memory.in_use + Counted(bytes) <= memory.budget; }

void* Held(void* p, std::size_t bytes) {
  if (p == nullptr) return nullptr;
  memory.in_use += Counted(bytes);
  memory.blocks += 1;
  if (memory.in_use > memory.peak) memory.peak = memory.in_use;
  return p;
}

void Released(void* p, std::size_t bytes) {
  std::free(p);
  memory.in_use -= Counted(bytes);
  memory.blocks -= 1;
}

}  // namespace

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
  if (!Fits(bytes)) return nullptr;
  // A request for 0 bytes still asks the host for a real block, counted as 8 bytes.
  return Held(std::malloc(bytes == 0 ? 1 : bytes), bytes);
}

void MemFree(void* block, std::size_t bytes) {
  if (block != nullptr) Released(block, bytes);
}

void* MemAllocAligned(std::size_t bytes) {
  const std::size_t size = Rounded(bytes == 0 ? 1 : bytes);
  if (!Fits(size)) return nullptr;
  return Held(std::aligned_alloc(kAlignment, size), size);
}

void MemFreeAligned(void* block, std::size_t bytes) {
  if (block != nullptr) Released(block, Rounded(bytes == 0 ? 1 : bytes));
}

int64_t MemAvail() {
  const int64_t f = memory.budget - memory.in_use;
  return f < 0 ? 0 : f;
}

int64_t MaxAvail() {
  // When above 0, a request of exactly this size still passes Fits, header included.
  const int64_t f = MemAvail() - kBlockOverhead;
  return f < 0 ? 0 : f;
}
