// Every version of the byte primitives that this processor runs answers as
// the portable one does, on texts built to put what they look for at every
// offset of their blocks.
#include "tickets/bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Pieces that texts are made of: what the primitives look for, characters
// of every UTF-8 length, and bytes and sequences that are not UTF-8.
const std::vector<std::string> kPieces = {
    "a",
    "b",
    "\n",
    "\n\n",
    ",",
    "\"",
    "\r",
    "\r\n",
    std::string(1, '\0'),
    "\xc3\xa9",
    "\xe2\x82\xac",
    "\xf0\x9f\x8e\xac",
    "\x80",
    "\xc3",
    "\xe2\x82",
    "\xed\xa0\x80",
    "\xf4\x90\x80\x80",
    "\xc0\xaf",
    "\xc1",
    "\xdf\xbf",
    "\xff",
    "0123456789",
    std::string(40, 'x'),
};

std::vector<std::string> texts() {
  std::vector<std::string> all = {""};
  std::mt19937 random(17);
  for (int i = 0; i < 4000; ++i) {
    std::string text;
    const std::size_t pieces = random() % 40;
    // Mostly plain text, as in a ticket file, now and then something else.
    for (std::size_t k = 0; k < pieces; ++k) {
      text += random() % 3 == 0 ? kPieces[random() % kPieces.size()] : kPieces[random() % 2];
    }
    all.push_back(text);
  }
  return all;
}

TEST(BytePrimitives, EveryLevelAnswersAsThePortableOne) {
  const BytePrimitives& portable = *primitivesOf(SimdLevel::portable);
  std::vector<std::string> all = texts();
  const char* const names[] = {"portable", "sse2", "avx2", "avx512"};
  for (SimdLevel level : {SimdLevel::sse2, SimdLevel::avx2, SimdLevel::avx512}) {
    const BytePrimitives* wide = primitivesOf(level);
    if (wide == nullptr) continue;  // not run by this processor
    SCOPED_TRACE(names[static_cast<int>(level)]);
    for (const std::string& text : all) {
      const char* begin = text.data();
      const char* end = begin + text.size();
      for (std::size_t from = 0; from <= std::min<std::size_t>(text.size(), 3); ++from) {
        for (unsigned want : {1U, 2U, 9U, 200U}) {
          std::vector<std::size_t> expected(want);
          std::vector<std::size_t> got(want);
          const unsigned n =
              portable.findLineBreaks(begin, from, text.size(), want, expected.data());
          ASSERT_EQ(wide->findLineBreaks(begin, from, text.size(), want, got.data()), n) << text;
          expected.resize(n);
          got.resize(n);
          ASSERT_EQ(got, expected) << text;

          unsigned leftPortable = want;
          unsigned leftWide = want;
          const char* past = portable.skipLineBreaks(begin + from, end, leftPortable);
          ASSERT_EQ(wide->skipLineBreaks(begin + from, end, leftWide), past) << text;
          ASSERT_EQ(leftWide, leftPortable) << text;
        }
        const std::size_t n = text.size() - from;
        ASSERT_EQ(wide->anyOf(begin + from, n, ',', '"', '\r'),
                  portable.anyOf(begin + from, n, ',', '"', '\r'))
            << text;
        const auto* bytes = reinterpret_cast<const unsigned char*>(begin + from);
        for (bool clean : {false, true}) {
          ASSERT_EQ(wide->wellFormed(bytes, n, clean), portable.wellFormed(bytes, n, clean))
              << text << (clean ? " (clean)" : "");
        }
      }
    }
  }
}

// Short runs of bytes from 0x80 up at every place of a block and across
// its end, as names hold them, in plain text of one or two blocks.
TEST(BytePrimitives, EveryLevelDecodesAtEveryPlaceAsThePortableOne) {
  const BytePrimitives& portable = *primitivesOf(SimdLevel::portable);
  const std::string runs[] = {"\xc3\xa9", "\xdf\xbf",     "\xc2\x80", "\xc3\xc1",
                              "\xc2\xc0", "\xc3",         "\xa9",     "\xc3\xa9\xa9",
                              "\xc1\xbf", "\xe2\x82\xac", "\xe0\x80", "\xc3\xa9\xc3\xa9"};
  for (SimdLevel level : {SimdLevel::sse2, SimdLevel::avx2, SimdLevel::avx512}) {
    const BytePrimitives* wide = primitivesOf(level);
    if (wide == nullptr) continue;
    for (std::size_t size : {40, 70}) {
      for (const std::string& run : runs) {
        for (std::size_t at = 0; at + run.size() <= size; ++at) {
          std::string text(size, 'x');
          text.replace(at, run.size(), run);
          const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
          ASSERT_EQ(wide->wellFormed(bytes, size, true), portable.wellFormed(bytes, size, true))
              << static_cast<int>(level) << ' ' << at << ' ' << size;
        }
      }
    }
  }
}

// The tests of short texts against a byte-by-byte reading, at every length
// up to past two words and with every byte at every place.
TEST(BytePrimitives, ShortTextTestsReadEveryByte) {
  for (std::size_t n = 0; n <= 20; ++n) {
    for (std::size_t at = 0; at < std::max<std::size_t>(n, 1); ++at) {
      for (int c = 0; c < 256; ++c) {
        std::string text(n, '5');
        if (n > 0) text[at] = static_cast<char>(c);
        const bool digits = n > 0 && std::all_of(text.begin(), text.end(),
                                                 [](char b) { return b >= '0' && b <= '9'; });
        const bool space = std::any_of(text.begin(), text.end(),
                                       [](char b) { return b == ' ' || (b >= '\t' && b <= '\r'); });
        ASSERT_EQ(allDigits(text), digits) << n << " " << at << " " << c;
        const bool printable =
            std::all_of(text.begin(), text.end(), [](char b) { return b >= ' ' && b <= '~'; });
        ASSERT_EQ(holdsWhiteSpace(text), space) << n << " " << at << " " << c;
        ASSERT_EQ(allPrintableAscii(text), printable) << n << " " << at << " " << c;
      }
    }
  }
}

// The portable versions against the plainest reading of what they promise.
TEST(BytePrimitives, PortableVersionsKeepTheirPromises) {
  const BytePrimitives& portable = *primitivesOf(SimdLevel::portable);
  struct Case {
    std::string text;
    bool utf8;
    bool clean;
  } cases[] = {
      {"", true, true},
      {"Ada Lovelace", true, true},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xac", true, true},
      {"line\r", true, false},
      {std::string("nul\0", 4), true, false},
      {"\xc3", false, false},              // cut short
      {"\xc0\xaf", false, false},          // overlong
      {"\xed\xa0\x80", false, false},      // a surrogate
      {"\xf4\x90\x80\x80", false, false},  // past U+10FFFF
      {"\x80", false, false},
  };
  for (const Case& c : cases) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(c.text.data());
    EXPECT_EQ(portable.wellFormed(bytes, c.text.size(), false), c.utf8) << c.text;
    EXPECT_EQ(portable.wellFormed(bytes, c.text.size(), true), c.clean) << c.text;
  }
  const std::string lines = "a\nbb\n\nccc\n";
  std::size_t at[9];
  ASSERT_EQ(portable.findLineBreaks(lines.data(), 2, lines.size(), 9, at), 3U);
  EXPECT_EQ(at[0], 4U);
  EXPECT_EQ(at[2], 9U);
  unsigned left = 2;
  EXPECT_EQ(portable.skipLineBreaks(lines.data(), lines.data() + lines.size(), left),
            lines.data() + 5);
  EXPECT_EQ(left, 0U);
  left = 9;
  EXPECT_EQ(portable.skipLineBreaks(lines.data(), lines.data() + lines.size(), left),
            lines.data() + lines.size());
  EXPECT_EQ(left, 5U);
  EXPECT_TRUE(portable.anyOf("a,b", 3, ',', '"', '\r'));
  EXPECT_FALSE(portable.anyOf("a,b", 1, ',', '"', '\r'));
}

}  // namespace
