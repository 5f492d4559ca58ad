// The byte scans against plain loops, at every offset and length around the vector width, for
// byte values at the edges of the signed and unsigned ranges. The portable build runs the same
// tests on its plain C++ version.
#include "platform/simd.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::size_t NaiveFindEither(const std::string& s, std::size_t from, std::size_t n, uint8_t a, uint8_t b) {
  for (std::size_t i = 0; i < n; ++i) {
    const uint8_t c = static_cast<uint8_t>(s[from + i]);
    if (c == a || c == b) return i;
  }
  return n;
}

std::size_t NaiveFindLast(const std::string& s, std::size_t from, std::size_t n, char c) {
  for (std::size_t i = n; i > 0; --i)
    if (s[from + i - 1] == c) return i - 1;
  return n;
}

TEST(SimdTest, FindsAgreeWithPlainLoopsEverywhere) {
  const struct {
    uint8_t a, b;
  } pairs[] = {{'\r', '\n'}, {'J', 'j'}, {0x84, 0x8E}, {0x00, 0xFF}, {0x7F, 0x80}, {'$', '$'}};
  std::mt19937 rng(7);
  for (const auto& p : pairs) {
    // Mostly other bytes, a few of the two: the first one found lies anywhere.
    std::string text(300, '\0');
    for (char& c : text) {
      const unsigned r = rng() % 64;
      c = static_cast<char>(r == 0 ? p.a : r == 1 ? p.b : 'a' + rng() % 20);
    }
    for (std::size_t from = 0; from < 17; ++from)
      for (std::size_t n = 0; from + n <= text.size(); ++n) {
        ASSERT_EQ(simd::FindEither(text.data() + from, n, p.a, p.b), NaiveFindEither(text, from, n, p.a, p.b))
            << "from " << from << " n " << n << " byte " << int(p.a);
        ASSERT_EQ(simd::Find(text.data() + from, n, p.a), NaiveFindEither(text, from, n, p.a, p.a));
        ASSERT_EQ(simd::FindLast(text.data() + from, n, static_cast<char>(p.b)),
                  NaiveFindLast(text, from, n, static_cast<char>(p.b)));
      }
  }
}

TEST(SimdTest, MasksOfEqualAndRangeForEveryByte) {
  // Each byte value once in some lane; ranges at the edges of the signed and unsigned orders.
  const struct {
    uint8_t lo, hi;
  } ranges[] = {{'A', 'Z'}, {'a', 'z'}, {0x00, 0x00}, {0x00, 0xFF}, {0x7F, 0x80}, {0x80, 0xFF}, {0xE1, 0xE1}};
  for (int start = 0; start < 256; start += 16) {
    uint8_t lanes[simd::kWidth];
    for (std::size_t i = 0; i < simd::kWidth; ++i) lanes[i] = static_cast<uint8_t>(start + i);
    const simd::Bytes v = simd::Load(lanes);
    for (const auto& r : ranges) {
      uint32_t want = 0;
      for (std::size_t i = 0; i < simd::kWidth; ++i)
        if (lanes[i] >= r.lo && lanes[i] <= r.hi) want |= 1u << i;
      EXPECT_EQ(simd::Mask(simd::InRange(v, r.lo, r.hi)), want) << start << " " << int(r.lo) << "-" << int(r.hi);
    }
    for (std::size_t i = 0; i < simd::kWidth; ++i) {
      EXPECT_EQ(simd::Mask(simd::Equal(v, lanes[i])), 1u << i);
      EXPECT_EQ(simd::LowestBit(simd::Mask(simd::Or(simd::Equal(v, lanes[i]), simd::Equal(v, lanes[15])))), i);
    }
    uint8_t stored[simd::kWidth];
    simd::Store(stored, simd::With20(v));
    for (std::size_t i = 0; i < simd::kWidth; ++i) EXPECT_EQ(stored[i], lanes[i] | 0x20);
  }
}

}  // namespace
