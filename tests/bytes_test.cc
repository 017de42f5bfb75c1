// The SSE2 versions of the byte primitives answer as the portable ones do,
// on texts built to put what they look for at every offset of their blocks.
#include "tickets/bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

#if defined(__SSE2__)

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

// Whether the SSE2 versions answer as the portable ones on `text`, from its
// first few bytes on. The text is copied to a block of its own size, so
// that a read past its end is one past the block (which AddressSanitizer
// reports).
void expectSameAnswers(const std::string& text) {
  const std::unique_ptr<char[]> copy(new char[std::max<std::size_t>(text.size(), 1)]);
  std::copy(text.begin(), text.end(), copy.get());
  const char* begin = copy.get();
  const char* end = begin + text.size();
  for (std::size_t from = 0; from <= std::min<std::size_t>(text.size(), 3); ++from) {
    for (unsigned want : {1U, 2U, 9U, 200U}) {
      std::vector<std::size_t> expected(want);
      std::vector<std::size_t> got(want);
      const unsigned n = portable::findLineBreaks(begin, from, text.size(), want, expected.data());
      EXPECT_EQ(sse2::findLineBreaks(begin, from, text.size(), want, got.data()), n);
      expected.resize(n);
      got.resize(n);
      EXPECT_EQ(got, expected);

      unsigned leftPortable = want;
      unsigned leftSse2 = want;
      const char* past = portable::skipLineBreaks(begin + from, end, leftPortable);
      EXPECT_EQ(sse2::skipLineBreaks(begin + from, end, leftSse2), past);
      EXPECT_EQ(leftSse2, leftPortable);
    }
    const std::size_t n = text.size() - from;
    EXPECT_EQ(sse2::anyOf(begin + from, n, ',', '"', '\r'),
              portable::anyOf(begin + from, n, ',', '"', '\r'));
    const auto* bytes = reinterpret_cast<const unsigned char*>(begin + from);
    for (bool clean : {false, true}) {
      EXPECT_EQ(sse2::wellFormed(bytes, n, clean), portable::wellFormed(bytes, n, clean))
          << (clean ? "clean" : "UTF-8");
    }
  }
}

TEST(BytePrimitives, Sse2AnswersAsPortableOnMixedTexts) {
  for (const std::string& text : texts()) {
    SCOPED_TRACE(testing::PrintToString(text));
    expectSameAnswers(text);
    if (testing::Test::HasFailure()) return;
  }
}

// Each piece at every place of texts a little shorter and longer than one
// or more blocks of 16 bytes, cut short at their end: in plain text,
// in line breaks only, and in two-byte characters, as names hold them.
TEST(BytePrimitives, Sse2AnswersAsPortableWithAPieceAtEveryPlace) {
  const std::string pieces[] = {"\n",
                                ",",
                                "\"",
                                "\r",
                                std::string(1, '\0'),
                                "\xc3\xa9",
                                "\xdf\xbf",
                                "\xc2\x80",
                                "\xc3\xc1",
                                "\xc2\xc0",
                                "\xc3",
                                "\xa9",
                                "\xc1\xbf",
                                "\xe0\x80",
                                "\xe2\x82\xac",
                                "\xc3\xa9\xa9",
                                "\xf0\x9f\x8e\xac",
                                "\xed\xa0\x80",
                                "\xff"};
  const std::string fillers[] = {"x", "\n", "\xc3\xa9"};
  for (std::size_t size : {15, 16, 17, 31, 32, 33, 63, 64, 65, 70, 129}) {
    for (const std::string& filler : fillers) {
      std::string plain;
      while (plain.size() < size) plain += filler;
      plain.resize(size);
      for (const std::string& piece : pieces) {
        for (std::size_t at = 0; at < size; ++at) {
          std::string text = plain;
          text.replace(at, piece.size(), piece);
          text.resize(size);
          SCOPED_TRACE(testing::PrintToString(text));
          expectSameAnswers(text);
          if (testing::Test::HasFailure()) return;
        }
      }
    }
  }
}

#endif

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
    EXPECT_EQ(portable::wellFormed(bytes, c.text.size(), false), c.utf8) << c.text;
    EXPECT_EQ(portable::wellFormed(bytes, c.text.size(), true), c.clean) << c.text;
  }
  const std::string lines = "a\nbb\n\nccc\n";
  std::size_t at[9];
  ASSERT_EQ(portable::findLineBreaks(lines.data(), 2, lines.size(), 9, at), 3U);
  EXPECT_EQ(at[0], 4U);
  EXPECT_EQ(at[2], 9U);
  unsigned left = 2;
  EXPECT_EQ(portable::skipLineBreaks(lines.data(), lines.data() + lines.size(), left),
            lines.data() + 5);
  EXPECT_EQ(left, 0U);
  left = 9;
  EXPECT_EQ(portable::skipLineBreaks(lines.data(), lines.data() + lines.size(), left),
            lines.data() + lines.size());
  EXPECT_EQ(left, 5U);
  EXPECT_TRUE(portable::anyOf("a,b", 3, ',', '"', '\r'));
  EXPECT_FALSE(portable::anyOf("a,b", 1, ',', '"', '\r'));
}

}  // namespace
