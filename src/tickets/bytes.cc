#include "tickets/bytes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

std::size_t decodeUtf8(const unsigned char* p, std::size_t left, std::int32_t& codePoint) {
  const unsigned char lead = p[0];
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  }
  std::size_t length = 0;
  unsigned char low = 0x80;  // the range of the second byte
  unsigned char high = 0xBF;
  std::int32_t value = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    codePoint = -1;
    return 1;
  }
  for (std::size_t i = 1; i < length; ++i) {
    unsigned char lo = i == 1 ? low : 0x80;
    unsigned char hi = i == 1 ? high : 0xBF;
    if (i >= left || p[i] < lo || p[i] > hi) {
      codePoint = -1;
      return i;
    }
    value = value << 6 | (p[i] & 0x3F);
  }
  codePoint = value;
  return length;
}

namespace {

// --- portable ---

unsigned findLineBreaksPortable(const char* bytes, std::size_t from, std::size_t size,
                                unsigned want, std::size_t* out) {
  unsigned found = 0;
  const char* p = bytes + from;
  const char* end = bytes + size;
  while (found < want) {
    const auto* lineBreak =
        static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    if (lineBreak == nullptr) break;
    out[found++] = static_cast<std::size_t>(lineBreak - bytes);
    p = lineBreak + 1;
  }
  return found;
}

const char* skipLineBreaksPortable(const char* p, const char* end, unsigned& left) {
  while (left > 0) {
    const void* lineBreak = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    if (lineBreak == nullptr) return end;
    p = static_cast<const char*>(lineBreak) + 1;
    --left;
  }
  return p;
}

bool anyOfPortable(const char* p, std::size_t n, char a, char b, char c) {
  for (const char* end = p + n; p < end; ++p) {
    if (*p == a || *p == b || *p == c) return true;
  }
  return false;
}

// Decodes from `p` on; `p` is where the first byte from 0x80 up may be.
bool wellFormedFrom(const unsigned char* p, const unsigned char* end, bool clean) {
  while (p < end) {
    if (clean && (*p == 0 || *p == '\r')) return false;
    if (*p < 0x80) {
      ++p;
      continue;
    }
    std::int32_t codePoint = 0;
    p += decodeUtf8(p, static_cast<std::size_t>(end - p), codePoint);
    if (codePoint < 0) return false;
  }
  return true;
}

bool wellFormedPortable(const unsigned char* p, std::size_t n, bool clean) {
  return wellFormedFrom(p, p + n, clean);
}

#if defined(__x86_64__)

// --- many bytes at a time: the common loops, given how to mark 64 bytes ---

// A record's line breaks mostly lie within one or two blocks of 64 bytes.
template <typename Mask>
inline unsigned findBlocks(const char* bytes, std::size_t from, std::size_t size, unsigned want,
                           std::size_t* out, Mask mask64) {
  unsigned found = 0;
  for (; size - from >= 64; from += 64) {
    for (std::uint64_t mask = mask64(bytes + from); mask != 0; mask &= mask - 1) {
      out[found++] = from + static_cast<std::size_t>(__builtin_ctzll(mask));
      if (found == want) return found;
    }
  }
  return found + findLineBreaksPortable(bytes, from, size, want - found, out + found);
}

// The place of the n-th set bit of `mask`, which has at least n: its
// lower ones cleared one by one.
inline unsigned nthBitByClearing(std::uint64_t mask, unsigned n) {
  while (--n > 0) mask &= mask - 1;
  return static_cast<unsigned>(__builtin_ctzll(mask));
}

// Line breaks are counted a block at a time; only in the block where the
// last one lies is it looked for, by `nth`.
template <typename Mask, typename Nth>
inline const char* skipBlocks(const char* p, const char* end, unsigned& left, Mask mask64,
                              Nth nth) {
  // Counted in a register: `left` may be anywhere in memory.
  unsigned n = left;
  while (end - p >= 64) {
    const std::uint64_t mask = mask64(p);
    const auto count = static_cast<unsigned>(__builtin_popcountll(mask));
    if (count >= n) {
      left = 0;
      return p + nth(mask, n) + 1;
    }
    n -= count;
    p += 64;
  }
  left = n;
  return skipLineBreaksPortable(p, end, left);
}

// --- SSE2, which every x86-64 processor runs ---

// Bit i is set where at[i] is a line break, for i below 64.
inline std::uint64_t lineBreaksSse2(const char* at) {
  const __m128i lineBreak = _mm_set1_epi8('\n');
  std::uint64_t mask = 0;
  for (int i = 0; i < 4; ++i) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + std::ptrdiff_t{16} * i));
    auto bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineBreak)));
    mask |= std::uint64_t{bits} << (16 * i);
  }
  return mask;
}

unsigned findLineBreaksSse2(const char* bytes, std::size_t from, std::size_t size, unsigned want,
                            std::size_t* out) {
  return findBlocks(bytes, from, size, want, out, lineBreaksSse2);
}

const char* skipLineBreaksSse2(const char* p, const char* end, unsigned& left) {
  return skipBlocks(p, end, left, lineBreaksSse2, nthBitByClearing);
}

bool anyOfSse2(const char* p, std::size_t n, char a, char b, char c) {
  const char* end = p + n;
  for (; end - p >= 16; p += 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(a)),
                                            _mm_cmpeq_epi8(bytes, _mm_set1_epi8(b))),
                               _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)));
    if (_mm_movemask_epi8(hit) != 0) return true;
  }
  return anyOfPortable(p, static_cast<std::size_t>(end - p), a, b, c);
}

bool wellFormedSse2(const unsigned char* begin, std::size_t n, bool clean) {
  const unsigned char* p = begin;
  const unsigned char* end = begin + n;
  if (n < 16) return wellFormedFrom(p, end, clean);
  while (p < end) {
    // Sixteen bytes at a time; the last block may take in bytes seen
    // before, which passed already.
    const unsigned char* at = end - p >= 16 ? p : end - 16;
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    __m128i stop = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()),
                                _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')));
    if (clean && _mm_movemask_epi8(stop) != 0) return false;
    // The bytes from 0x80 up, from p on, need decoding, one character.
    auto high = static_cast<unsigned>(_mm_movemask_epi8(bytes)) >> (p - at) << (p - at);
    if (high == 0) {
      p = at + 16;
      continue;
    }
    p = at + __builtin_ctz(high);
    std::int32_t codePoint = 0;
    p += decodeUtf8(p, static_cast<std::size_t>(end - p), codePoint);
    if (codePoint < 0) return false;
  }
  return true;
}

// --- AVX2 ---

__attribute__((target("avx2"))) inline std::uint64_t lineBreaksAvx2(const char* at) {
  const __m256i lineBreak = _mm256_set1_epi8('\n');
  __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
  auto lowBits =
      static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, lineBreak)));
  auto highBits =
      static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, lineBreak)));
  return std::uint64_t{lowBits} | std::uint64_t{highBits} << 32;
}

// Flattened, so that the mask is made inline and not called for.
__attribute__((target("avx2,bmi"), flatten)) unsigned findLineBreaksAvx2(
    const char* bytes, std::size_t from, std::size_t size, unsigned want, std::size_t* out) {
  return findBlocks(
      bytes, from, size, want, out,
      [](const char* at) __attribute__((target("avx2"))) { return lineBreaksAvx2(at); });
}

__attribute__((target("avx2,popcnt,bmi"), flatten)) const char* skipLineBreaksAvx2(const char* p,
                                                                                   const char* end,
                                                                                   unsigned& left) {
  return skipBlocks(
      p, end, left,
      [](const char* at) __attribute__((target("avx2"))) { return lineBreaksAvx2(at); },
      nthBitByClearing);
}

// 32 bytes at a time without a branch, as texts mostly hold none of them;
// the last load may take in bytes seen before.
__attribute__((target("avx2"))) bool anyOfAvx2(const char* p, std::size_t n, char a, char b,
                                               char c) {
  if (n < 32) return anyOfSse2(p, n, a, b, c);
  const __m256i first = _mm256_set1_epi8(a);
  const __m256i second = _mm256_set1_epi8(b);
  const __m256i third = _mm256_set1_epi8(c);
  __m256i hits = _mm256_setzero_si256();
  for (std::size_t i = 0;; i += 32) {
    const char* at = i + 32 <= n ? p + i : p + n - 32;
    __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    hits = _mm256_or_si256(hits, _mm256_cmpeq_epi8(bytes, first));
    hits = _mm256_or_si256(hits, _mm256_cmpeq_epi8(bytes, second));
    hits = _mm256_or_si256(hits, _mm256_cmpeq_epi8(bytes, third));
    if (i + 32 >= n) break;
  }
  return _mm256_movemask_epi8(hits) != 0;
}

// 32 bytes at a time: only the characters from 0x80 up are decoded, one by
// one.
__attribute__((target("avx2,bmi"))) bool wellFormedAvx2(const unsigned char* text, std::size_t n,
                                                        bool clean) {
  if (n < 32) return wellFormedSse2(text, n, clean);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i cr = _mm256_set1_epi8('\r');
  for (std::size_t next = 0; next < n;) {
    // The last 32 bytes may take in bytes seen before, which passed.
    const std::size_t at = next + 32 <= n ? next : n - 32;
    const unsigned seen = ~0U << (next - at);
    __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at));
    __m256i stops = _mm256_or_si256(_mm256_cmpeq_epi8(bytes, zero), _mm256_cmpeq_epi8(bytes, cr));
    if (clean && (static_cast<unsigned>(_mm256_movemask_epi8(stops)) & seen) != 0) return false;
    unsigned high = static_cast<unsigned>(_mm256_movemask_epi8(bytes)) & seen;
    next = at + 32;
    // Beyond ASCII, names mostly hold two-byte characters only: each byte
    // from C2 to DF followed by one from 80 to BF, and each of those after
    // one. Told without a branch, as such names come and go at random; the
    // rest, and a character that runs on past the block, are decoded.
    const auto lead = static_cast<unsigned>(_mm256_movemask_epi8(
                          _mm256_and_si256(_mm256_cmpgt_epi8(bytes, _mm256_set1_epi8(-63)),
                                           _mm256_cmpgt_epi8(_mm256_set1_epi8(-32), bytes)))) &
                      seen;
    const auto tail = static_cast<unsigned>(
                          _mm256_movemask_epi8(_mm256_cmpgt_epi8(_mm256_set1_epi8(-64), bytes))) &
                      seen;
    if ((high & ~(lead | tail)) == 0 && (((lead << 1) ^ tail) & seen) == 0 && lead >> 31 == 0) {
      continue;
    }
    while (high != 0) {
      const std::size_t from = at + static_cast<std::size_t>(__builtin_ctz(high));
      std::int32_t codePoint = 0;
      const std::size_t to = from + decodeUtf8(text + from, n - from, codePoint);
      if (codePoint < 0) return false;
      // A character that runs on past these 32 bytes: they go on after it.
      if (to >= at + 32) {
        next = to;
        break;
      }
      high &= ~0U << (to - at);
    }
  }
  return true;
}

// --- On processors with AVX-512, all of which run BMI2's pdep fast (the
// first AMD processors with BMI2 run it slowly): the n-th line break of a
// block is found in one step. Marking the block the AVX2 way measures
// faster than with one 64-byte compare, so the other functions are AVX2's.

__attribute__((target("avx2,popcnt,bmi,bmi2"), flatten)) const char* skipLineBreaksPdep(
    const char* p, const char* end, unsigned& left) {
  return skipBlocks(
      p, end, left,
      [](const char* at) __attribute__((target("avx2"))) { return lineBreaksAvx2(at); },
      [](std::uint64_t mask, unsigned n) __attribute__((target("bmi,bmi2"))) {
        return static_cast<unsigned>(__builtin_ctzll(_pdep_u64(std::uint64_t{1} << (n - 1), mask)));
      });
}

#endif

constexpr BytePrimitives kPortable = {findLineBreaksPortable, skipLineBreaksPortable, anyOfPortable,
                                      wellFormedPortable};
#if defined(__x86_64__)
constexpr BytePrimitives kSse2 = {findLineBreaksSse2, skipLineBreaksSse2, anyOfSse2,
                                  wellFormedSse2};
constexpr BytePrimitives kAvx2 = {findLineBreaksAvx2, skipLineBreaksAvx2, anyOfAvx2,
                                  wellFormedAvx2};
constexpr BytePrimitives kAvx512 = {findLineBreaksAvx2, skipLineBreaksPdep, anyOfAvx2,
                                    wellFormedAvx2};
#endif

SimdLevel bestSimd() {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("bmi2")) {
    return SimdLevel::avx512;
  }
  return __builtin_cpu_supports("avx2") ? SimdLevel::avx2 : SimdLevel::sse2;
#else
  return SimdLevel::portable;
#endif
}

}  // namespace

SimdLevel chosenSimd() {
  static const SimdLevel level = [] {
    const SimdLevel best = bestSimd();
    const char* asked = std::getenv("VELVARIN_SIMD");
    if (asked == nullptr) return best;
    if (std::strcmp(asked, "portable") == 0) return SimdLevel::portable;
    if (std::strcmp(asked, "sse2") == 0) return std::min(best, SimdLevel::sse2);
    if (std::strcmp(asked, "avx2") == 0) return std::min(best, SimdLevel::avx2);
    return best;
  }();
  return level;
}

const BytePrimitives* primitivesOf(SimdLevel level) {
  if (level > bestSimd()) return nullptr;
  switch (level) {
#if defined(__x86_64__)
    case SimdLevel::avx512:
      return &kAvx512;
    case SimdLevel::avx2:
      return &kAvx2;
    case SimdLevel::sse2:
      return &kSse2;
#endif
    default:
      return &kPortable;
  }
}

const BytePrimitives& chosenPrimitives() {
  static const BytePrimitives& chosen = *primitivesOf(chosenSimd());
  return chosen;
}
