// The byte searches that reading, checking and exporting ticket files
// spend their time in. Each has a portable version and one for SSE2, which
// every x86-64 processor runs, reading sixteen bytes at a time; the plain
// names are the SSE2 ones where the build targets it. Wider vectors saved
// less than a fifth on a year's bookings, too little to be worth a choice
// made at run time. No other code uses SIMD.
#ifndef VELVARIN_TICKETS_BYTES_H_
#define VELVARIN_TICKETS_BYTES_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace portable {

// findLineBreaks: stores the offsets of the first `want` line breaks in
// [from, size) of `bytes` in `out`; returns how many it found.
unsigned findLineBreaks(const char* bytes, std::size_t from, std::size_t size, unsigned want,
                        std::size_t* out);
// skipLineBreaks: past the `left`-th line break in [p, end), with `left`
// then 0; if there are fewer, `end`, with `left` lowered by those passed.
const char* skipLineBreaks(const char* p, const char* end, unsigned& left);
// anyOf: whether any of the `n` bytes at `p` is `a`, `b` or `c`.
bool anyOf(const char* p, std::size_t n, char a, char b, char c);
// wellFormed: whether the `n` bytes at `p` are well-formed UTF-8 and, when
// `clean` asks it, hold no NUL and no CR.
bool wellFormed(const unsigned char* p, std::size_t n, bool clean);

}  // namespace portable

#if defined(__SSE2__)

// The same answers as the portable versions give.
namespace sse2 {

unsigned findLineBreaks(const char* bytes, std::size_t from, std::size_t size, unsigned want,
                        std::size_t* out);
const char* skipLineBreaks(const char* p, const char* end, unsigned& left);
bool anyOf(const char* p, std::size_t n, char a, char b, char c);
bool wellFormed(const unsigned char* p, std::size_t n, bool clean);

}  // namespace sse2

using sse2::anyOf;
using sse2::findLineBreaks;
using sse2::skipLineBreaks;
using sse2::wellFormed;

#else

using portable::anyOf;
using portable::findLineBreaks;
using portable::skipLineBreaks;
using portable::wellFormed;

#endif

// decodeUtf8: the length of the character at `p` (of `left` bytes, at least
// one) and its code point; for bytes that are not UTF-8, the length of
// their maximal run and -1, as the Unicode standard recommends.
std::size_t decodeUtf8(const unsigned char* p, std::size_t left, std::int32_t& codePoint);

// Tests of short texts, such as a booking's numbers and ticket type, a
// byte at a time: looking at eight at once measured no faster on a year's
// bookings.

// allDigits: whether `text` is not empty and all decimal digits.
inline bool allDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return !text.empty();
}

// allPrintableAscii: whether every byte of `text` is from ' ' to '~'.
inline bool allPrintableAscii(std::string_view text) {
  for (char c : text) {
    if (c < ' ' || c > '~') return false;
  }
  return true;
}

// holdsWhiteSpace: whether `text` holds a space or a byte from '\t' to '\r'.
inline bool holdsWhiteSpace(std::string_view text) {
  for (char c : text) {
    if (c == ' ' || (c >= '\t' && c <= '\r')) return true;
  }
  return false;
}

#endif  // VELVARIN_TICKETS_BYTES_H_
