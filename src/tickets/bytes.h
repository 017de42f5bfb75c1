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
#include <cstring>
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

// --- Tests of short texts, such as a booking's numbers and ticket type,
// eight bytes at once with no branch for each byte: the texts' lengths vary
// from booking to booking, and a loop's end would be mispredicted. Inline,
// as they run on every field. ---

namespace shortText {

constexpr std::uint64_t kOnes = 0x0101010101010101;

inline std::uint64_t load64(const char* p) {
  std::uint64_t word = 0;
  std::memcpy(&word, p, sizeof word);
  return word;
}

inline std::uint64_t load32(const char* p) {
  std::uint32_t word = 0;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// Calls `each` on words of eight bytes that hold every byte of `text` (not
// empty), some bytes twice: the words overlap, and a short text's bytes
// are repeated to fill one. Whether any byte, or every byte, is of a kind
// is told so the same.
template <typename Each>
inline bool allWords(std::string_view text, Each each) {
  const char* p = text.data();
  const std::size_t n = text.size();
  if (n >= 8) {
    for (std::size_t at = 0; at + 8 < n; at += 8) {
      if (!each(load64(p + at))) return false;
    }
    return each(load64(p + n - 8));
  }
  std::uint64_t half = 0;
  if (n >= 4) {
    half = load32(p) | load32(p + n - 4) << 32;
    return each(half);
  }
  const auto byte = [&](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])}; };
  half = byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16 | byte(0) << 24;
  return each(half | half << 32);
}

}  // namespace shortText

// allDigits: whether `text` is not empty and all decimal digits.
inline bool allDigits(std::string_view text) {
  using namespace shortText;
  if (text.empty()) return false;
  // A digit's high half is 3, and stays so when 6 is added to it.
  return allWords(text, [](std::uint64_t word) {
    return (word & 0xF0 * kOnes) == 0x30 * kOnes &&
           ((word + 6 * kOnes) & 0xF0 * kOnes) == 0x30 * kOnes;
  });
}

// allPrintableAscii: whether every byte of `text` is from ' ' to '~'.
inline bool allPrintableAscii(std::string_view text) {
  using namespace shortText;
  if (text.empty()) return true;
  return allWords(text, [](std::uint64_t word) {
    // Each byte without its top bit, so that no sum below carries over:
    // adding 0x60 sets it from ' ' up, adding 1 only for DEL.
    const std::uint64_t low = word & 0x7F * kOnes;
    return ((low + 0x60 * kOnes) & ~(low + kOnes) & ~word & 0x80 * kOnes) == 0x80 * kOnes;
  });
}

// holdsWhiteSpace: whether `text` holds a space or a byte from '\t' to '\r'.
inline bool holdsWhiteSpace(std::string_view text) {
  using namespace shortText;
  if (text.empty()) return false;
  return !allWords(text, [](std::uint64_t word) {
    // Each byte without its top bit, so that no sum below carries over.
    const std::uint64_t low = word & 0x7F * kOnes;
    const std::uint64_t space = ((low ^ 0x20 * kOnes) + 0x7F * kOnes) ^ 0x80 * kOnes;
    const std::uint64_t tabToReturn = ((0x7F + 14) * kOnes - low) & (low + (0x7F - 8) * kOnes);
    // The top bit of a byte is set in both where it is white space.
    return ((space | tabToReturn) & ~word & 0x80 * kOnes) == 0;
  });
}

#endif  // VELVARIN_TICKETS_BYTES_H_
