#include "tickets/bytes.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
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

}  // namespace

namespace portable {

unsigned findLineBreaks(const char* bytes, std::size_t from, std::size_t size, unsigned want,
                        std::size_t* out) {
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

const char* skipLineBreaks(const char* p, const char* end, unsigned& left) {
  while (left > 0) {
    const void* lineBreak = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    if (lineBreak == nullptr) return end;
    p = static_cast<const char*>(lineBreak) + 1;
    --left;
  }
  return p;
}

bool anyOf(const char* p, std::size_t n, char a, char b, char c) {
  for (const char* end = p + n; p < end; ++p) {
    if (*p == a || *p == b || *p == c) return true;
  }
  return false;
}

bool wellFormed(const unsigned char* p, std::size_t n, bool clean) {
  return wellFormedFrom(p, p + n, clean);
}

}  // namespace portable

#if defined(__SSE2__)

namespace {

// Bit i is set where at[i] is a line break, for i below 64.
std::uint64_t lineBreaks64(const char* at) {
  const __m128i lineBreak = _mm_set1_epi8('\n');
  std::uint64_t mask = 0;
  for (int i = 0; i < 4; ++i) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + std::ptrdiff_t{16} * i));
    auto bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineBreak)));
    mask |= std::uint64_t{bits} << (16 * i);
  }
  return mask;
}

}  // namespace

namespace sse2 {

// A record's line breaks mostly lie within one or two blocks of 64 bytes.
unsigned findLineBreaks(const char* bytes, std::size_t from, std::size_t size, unsigned want,
                        std::size_t* out) {
  unsigned found = 0;
  for (; size - from >= 64; from += 64) {
    for (std::uint64_t mask = lineBreaks64(bytes + from); mask != 0; mask &= mask - 1) {
      out[found++] = from + static_cast<std::size_t>(__builtin_ctzll(mask));
      if (found == want) return found;
    }
  }
  return found + portable::findLineBreaks(bytes, from, size, want - found, out + found);
}

// Line breaks are counted a block at a time; only in the block where the
// last one lies is it looked for, its lower ones cleared one by one.
const char* skipLineBreaks(const char* p, const char* end, unsigned& left) {
  // Counted in a register: `left` may be anywhere in memory.
  unsigned n = left;
  while (end - p >= 64) {
    std::uint64_t mask = lineBreaks64(p);
    const auto count = static_cast<unsigned>(__builtin_popcountll(mask));
    if (count >= n) {
      while (--n > 0) mask &= mask - 1;
      left = 0;
      return p + __builtin_ctzll(mask) + 1;
    }
    n -= count;
    p += 64;
  }
  left = n;
  return portable::skipLineBreaks(p, end, left);
}

// Sixteen bytes at a time without a branch, as texts mostly hold none of
// them; the last load may take in bytes seen before.
bool anyOf(const char* p, std::size_t n, char a, char b, char c) {
  if (n < 16) return portable::anyOf(p, n, a, b, c);
  const __m128i first = _mm_set1_epi8(a);
  const __m128i second = _mm_set1_epi8(b);
  const __m128i third = _mm_set1_epi8(c);
  __m128i hits = _mm_setzero_si128();
  for (std::size_t i = 0;; i += 16) {
    const char* at = i + 16 <= n ? p + i : p + n - 16;
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, first));
    hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, second));
    hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, third));
    if (i + 16 >= n) break;
  }
  return _mm_movemask_epi8(hits) != 0;
}

// Sixteen bytes at a time: only the characters from 0x80 up are decoded,
// one by one.
bool wellFormed(const unsigned char* p, std::size_t n, bool clean) {
  if (n < 16) return wellFormedFrom(p, p + n, clean);
  const __m128i zero = _mm_setzero_si128();
  const __m128i cr = _mm_set1_epi8('\r');
  for (std::size_t next = 0; next < n;) {
    // The last 16 bytes may take in bytes seen before, which passed.
    const std::size_t at = next + 16 <= n ? next : n - 16;
    const unsigned seen = 0xFFFFU << (next - at) & 0xFFFFU;
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    __m128i stops = _mm_or_si128(_mm_cmpeq_epi8(bytes, zero), _mm_cmpeq_epi8(bytes, cr));
    if (clean && (static_cast<unsigned>(_mm_movemask_epi8(stops)) & seen) != 0) return false;
    unsigned high = static_cast<unsigned>(_mm_movemask_epi8(bytes)) & seen;
    next = at + 16;
    // Beyond ASCII, names mostly hold two-byte characters only: each byte
    // from C2 to DF followed by one from 80 to BF, and each of those after
    // one. Told without a branch, as such names come and go at random; the
    // rest, and a character that runs on past the block, are decoded.
    const auto lead = static_cast<unsigned>(_mm_movemask_epi8(
                          _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(-63)),
                                        _mm_cmpgt_epi8(_mm_set1_epi8(-32), bytes)))) &
                      seen;
    const auto tail =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(_mm_set1_epi8(-64), bytes))) & seen;
    if ((high & ~(lead | tail)) == 0 && (((lead << 1) ^ tail) & seen) == 0 && lead >> 15 == 0) {
      continue;
    }
    while (high != 0) {
      const std::size_t from = at + static_cast<std::size_t>(__builtin_ctz(high));
      std::int32_t codePoint = 0;
      const std::size_t to = from + decodeUtf8(p + from, n - from, codePoint);
      if (codePoint < 0) return false;
      // A character that runs on past these 16 bytes: they go on after it.
      if (to >= at + 16) {
        next = to;
        break;
      }
      high &= ~0U << (to - at);
    }
  }
  return true;
}

}  // namespace sse2

#endif
