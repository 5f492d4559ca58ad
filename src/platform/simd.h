// Byte scanning 16 bytes at a time. The host's vector instructions (SSE2) are used where the
// compiler offers them; a plain C++ version of every operation stands in elsewhere, or when the
// build defines KELM_PORTABLE (so that the portable version is built and tested on this host too).
// Nothing outside this header names an intrinsic, a compiler builtin or a libc extension.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && !defined(KELM_PORTABLE)
#define KELM_SIMD_SSE2 1
#include <emmintrin.h>
#else
#define KELM_SIMD_SSE2 0
#endif

namespace simd {

inline constexpr std::size_t kWidth = 16;  // bytes in a vector

// A vector of 16 bytes, and masks of 16 bits: bit i stands for byte i.
#if KELM_SIMD_SSE2
using Bytes = __m128i;

[[gnu::always_inline]] inline Bytes Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
[[gnu::always_inline]] inline void Store(void* p, Bytes b) { _mm_storeu_si128(static_cast<__m128i*>(p), b); }
[[gnu::always_inline]] inline Bytes Equal(Bytes b, uint8_t c) {
  return _mm_cmpeq_epi8(b, _mm_set1_epi8(static_cast<char>(c)));
}
[[gnu::always_inline]] inline Bytes Or(Bytes a, Bytes b) { return _mm_or_si128(a, b); }
// Bytes from lo to hi (unsigned, lo <= hi): the shift by 128 - lo makes it a signed comparison.
[[gnu::always_inline]] inline Bytes InRange(Bytes b, uint8_t lo, uint8_t hi) {
  if (hi - lo == 255) return _mm_cmpeq_epi8(b, b);  // every byte
  const __m128i shifted = _mm_add_epi8(b, _mm_set1_epi8(static_cast<char>(128 - lo)));
  return _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(-128 + (hi - lo) + 1)));
}
// Each byte with the bit 0x20 set (a to z for A to Z, and so on).
[[gnu::always_inline]] inline Bytes With20(Bytes b) { return _mm_or_si128(b, _mm_set1_epi8(0x20)); }
[[gnu::always_inline]] inline uint32_t Mask(Bytes m) { return static_cast<uint32_t>(_mm_movemask_epi8(m)); }
#else
struct Bytes {
  uint8_t b[kWidth];
};

inline Bytes Load(const void* p) {
  Bytes v;
  std::memcpy(v.b, p, kWidth);
  return v;
}
inline void Store(void* p, Bytes b) { std::memcpy(p, b.b, kWidth); }
inline Bytes Equal(Bytes v, uint8_t c) {
  for (uint8_t& x : v.b) x = x == c ? 0xFF : 0;
  return v;
}
inline Bytes Or(Bytes a, Bytes b) {
  for (std::size_t i = 0; i < kWidth; ++i) a.b[i] |= b.b[i];
  return a;
}
inline Bytes InRange(Bytes v, uint8_t lo, uint8_t hi) {
  for (uint8_t& x : v.b) x = x >= lo && x <= hi ? 0xFF : 0;
  return v;
}
inline Bytes With20(Bytes v) {
  for (uint8_t& x : v.b) x |= 0x20;
  return v;
}
inline uint32_t Mask(Bytes m) {
  uint32_t bits = 0;
  for (std::size_t i = 0; i < kWidth; ++i) bits |= static_cast<uint32_t>(m.b[i] >> 7) << i;
  return bits;
}
#endif

// The number of the lowest set bit of a mask that is not 0.
inline unsigned LowestBit(uint32_t mask) { return static_cast<unsigned>(std::countr_zero(mask)); }

// The offset of the first byte c among the n at p, or n.
inline std::size_t Find(const char* p, std::size_t n, uint8_t c) {
  const void* at = std::memchr(p, c, n);
  return at == nullptr ? n : static_cast<std::size_t>(static_cast<const char*>(at) - p);
}

// The offset of the first byte of the n at p that is a or b, or n. Long stretches without either
// go 64 bytes a step.
inline std::size_t FindEither(const char* p, std::size_t n, uint8_t a, uint8_t b) {
  const auto either = [a, b](const char* at) {
    const Bytes v = Load(at);
    return Or(Equal(v, a), Equal(v, b));
  };
  std::size_t i = 0;
  for (; i + 4 * kWidth <= n; i += 4 * kWidth) {
    const Bytes m0 = either(p + i), m1 = either(p + i + kWidth);
    const Bytes m2 = either(p + i + 2 * kWidth), m3 = either(p + i + 3 * kWidth);
    if (Mask(Or(Or(m0, m1), Or(m2, m3))) == 0) continue;
    const uint64_t bits = Mask(m0) | static_cast<uint64_t>(Mask(m1)) << 16 |
                          static_cast<uint64_t>(Mask(m2)) << 32 | static_cast<uint64_t>(Mask(m3)) << 48;
    return i + static_cast<std::size_t>(std::countr_zero(bits));
  }
  for (; i + kWidth <= n; i += kWidth)
    if (const uint32_t m = Mask(either(p + i))) return i + LowestBit(m);
  while (i < n && static_cast<uint8_t>(p[i]) != a && static_cast<uint8_t>(p[i]) != b) ++i;
  return i;
}

// The offset of the last byte c among the n at p, or n when there is none.
inline std::size_t FindLast(const char* p, std::size_t n, char c) {
#if defined(__GLIBC__) && !defined(KELM_PORTABLE)
  const void* at = memrchr(p, c, n);
  return at == nullptr ? n : static_cast<std::size_t>(static_cast<const char*>(at) - p);
#else
  for (std::size_t i = n; i > 0; --i)
    if (p[i - 1] == c) return i - 1;
  return n;
#endif
}

}  // namespace simd
