/*
 * Stores texts as length-prefixed blocks and compares or searches them. Two families of comparison
 * exist: FoldCompare and FoldLess ignore accents and case through the code page tables, while
 * TextLess, TextEqual and TextPosFrom compare character codes, optionally ignoring ASCII case
 * only. Blocks from NewText belong to the caller and go back through DisposeText.
 */
#include "ui/text.h"

#include <cstring>

#include "platform/memory.h"

uint8_t* NewText(std::string_view text) {
  const std::size_t n = text.size() > kMaxTextLength ? kMaxTextLength : text.size();
  auto* block = static_cast<uint8_t*>(MemAlloc(n + 1));
  if (block == nullptr) return nullptr;
  block[0] = static_cast<uint8_t>(n);
  if (n > 0) std::memcpy(block + 1, text.data(), n);
  return block;
}

// The freed size comes from the length byte, so it must still hold the value NewText wrote.
void DisposeText(uint8_t* block) {
  if (block == nullptr) return;
  MemFree(block, static_cast<std::size_t>(block[0]) + 1);
}

void UpperCaseText(std::string& text) {
  for (char& c : text) c = static_cast<char>(kUpperCase[static_cast<uint8_t>(c)]);
}

namespace {

uint8_t At(std::string_view s, std::size_t i) { return static_cast<uint8_t>(s[i]); }
// Folding has to come first: à becomes a and then A, whereas the upper-case table alone leaves à
// unchanged.
uint8_t Folded(uint8_t c) { return kUpperCase[kAccentFolding[c]]; }
uint8_t Plain(uint8_t c, bool ignore_case) { return ignore_case ? AsciiUpper(c) : c; }

}  // namespace

int FoldCompare(std::string_view a, std::string_view b, int start) {
  const std::size_t m = a.size() < b.size() ? a.size() : b.size();
  // A start beyond the shorter text skips the loop, and the full lengths alone decide.
  for (std::size_t i = start < 1 ? 0 : static_cast<std::size_t>(start - 1); i < m; ++i) {
    const uint8_t ca = Folded(At(a, i));
    const uint8_t cb = Folded(At(b, i));
    if (ca != cb) return ca > cb ? 1 : -1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() > b.size() ? 1 : -1;
}

bool FoldLess(std::string_view a, std::string_view b) { return FoldCompare(a, b, 1) < 0; }

bool TextLess(std::string_view a, std::string_view b, bool ignore_case) {
  const std::size_t m = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < m; ++i) {
    const uint8_t ca = Plain(At(a, i), ignore_case);
    const uint8_t cb = Plain(At(b, i), ignore_case);
    if (ca != cb) return ca < cb;
  }
  return a.size() < b.size();
}

bool TextEqual(std::string_view a, std::string_view b, bool ignore_case) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Plain(At(a, i), ignore_case) != Plain(At(b, i), ignore_case)) return false;
  return true;
}

int TextPosFrom(std::string_view pattern, std::string_view text, int start, bool ignore_case) {
  const int k = static_cast<int>(pattern.size());
  // A pattern longer than the text makes last zero or less, so the loop never runs; 2 characters
  // in 5 give 4 as the last position.
  const int last = static_cast<int>(text.size()) - k + 1;
  if (start < 1) start = 1;
  for (int p = start; p <= last; ++p)
    if (TextEqual(pattern, text.substr(static_cast<std::size_t>(p - 1), pattern.size()), ignore_case))
      return p;
  return 0;
}
