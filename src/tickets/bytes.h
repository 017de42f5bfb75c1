// The byte searches that reading, checking and exporting ticket files
// spend their time in. Each has a portable version and versions for SSE2,
// AVX2 and AVX-512, which read many bytes at a time; the widest that the
// processor runs is chosen once, at the first call. No other code uses SIMD.
#ifndef VELVARIN_TICKETS_BYTES_H_
#define VELVARIN_TICKETS_BYTES_H_

#include <cstddef>
#include <cstdint>

enum class SimdLevel { portable, sse2, avx2, avx512 };

struct BytePrimitives {
  // findLineBreaks: stores the offsets of the first `want` line breaks in
  // [from, size) of `bytes` in `out`; returns how many it found.
  unsigned (*findLineBreaks)(const char* bytes, std::size_t from, std::size_t size, unsigned want,
                             std::size_t* out);
  // skipLineBreaks: past the `left`-th line break in [p, end), with `left`
  // then 0; if there are fewer, `end`, with `left` lowered by those passed.
  const char* (*skipLineBreaks)(const char* p, const char* end, unsigned& left);
  // anyOf: whether any of the `n` bytes at `p` is `a`, `b` or `c`.
  bool (*anyOf)(const char* p, std::size_t n, char a, char b, char c);
  // wellFormed: whether the `n` bytes at `p` are well-formed UTF-8 and, when
  // `clean` asks it, hold no NUL and no CR.
  bool (*wellFormed)(const unsigned char* p, std::size_t n, bool clean);
};

// The level in use: the widest the processor runs, or a narrower one that
// VELVARIN_SIMD=avx2, =sse2 or =portable in the environment asks for, so
// that each can be tried on any machine.
SimdLevel chosenSimd();
// The versions of `level`, if the processor runs it.
const BytePrimitives* primitivesOf(SimdLevel level);
// The versions of the chosen level.
const BytePrimitives& chosenPrimitives();

// decodeUtf8: the length of the character at `p` (of `left` bytes, at least
// one) and its code point; for bytes that are not UTF-8, the length of
// their maximal run and -1, as the Unicode standard recommends.
std::size_t decodeUtf8(const unsigned char* p, std::size_t left, std::int32_t& codePoint);

#endif  // VELVARIN_TICKETS_BYTES_H_
