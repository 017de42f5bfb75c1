/*
 * Pins down the four ways a text becomes an int32: typedInt32, plainInt32 and writtenInt32 on the
 * text alone, and the console's readNumber on the text plus a line break. Each case lists all four
 * verdicts side by side. A second test checks isBookingNo and isShowTime at the edges of their
 * ranges.
 */
#include "text/record_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "in_process.h"

namespace {

constexpr std::nullopt_t kNo = std::nullopt;

// One text at the edges of the number grammars, with each grammar's verdict.
struct GrammarCase {
  const char* name;
  std::string_view text;
  std::optional<std::int32_t> typed;    // typedInt32: amend's FIELD=VALUE
  // A string so it can tell a number from "?" (a wrong number) and "<eof>", which an optional
  // could not.
  std::string read;                     // the console's readNumber on the text and a line break
  std::optional<std::int32_t> plain;    // plainInt32: report and JSON
  // The strictest grammar: it refuses "-0", a plus sign and leading zeros, all of which plainInt32
  // or typedInt32 take.
  std::optional<std::int32_t> written;  // writtenInt32: check, as velvarin writes numbers
};

// Lets the test framework name a failing case instead of printing its raw bytes.
void PrintTo(const GrammarCase& c, std::ostream* os) { *os << c.name; }

// What readNumber gives for `input`: the number, '?' for a wrong one, or
// <eof> when the input ends first.
std::string readNumberOf(const std::string& input) {
  MemoryConsole screen(input);
  try {
    // A blank line gives "<eof>", not "?": readNumber goes on past it, meets the end of input and
    // throws SessionEnd.
    std::optional<std::int32_t> n = screen.console().readNumber();
    return n ? std::to_string(*n) : "?";
  } catch (const SessionEnd&) {
    return "<eof>";
  }
}

class NumberGrammars : public ::testing::TestWithParam<GrammarCase> {};

TEST_P(NumberGrammars, GiveTheirVerdicts) {
  const GrammarCase& c = GetParam();
  EXPECT_EQ(typedInt32(c.text), c.typed) << "typed";
  EXPECT_EQ(readNumberOf(std::string(c.text) + "\n"), c.read) << "read";
  EXPECT_EQ(plainInt32(c.text), c.plain) << "plain";
  EXPECT_EQ(writtenInt32(c.text), c.written) << "written";
}

// readNumber skips leading blanks and stops at the first byte that cannot continue the number, so
// "12a" reads 12, "1.5" reads 1 and "0x10" reads 0, while a sign with no digit after it reads "?".
// Past INT32_MAX or below INT32_MIN, all four refuse. Ranges are not their concern: 10000 parses
// everywhere.
INSTANTIATE_TEST_SUITE_P(
    Edges, NumberGrammars,
    ::testing::Values(
        GrammarCase{"Empty", "", kNo, "<eof>", kNo, kNo},
        GrammarCase{"PlusOnly", "+", kNo, "?", kNo, kNo},
        GrammarCase{"MinusOnly", "-", kNo, "?", kNo, kNo},
        GrammarCase{"TwoSigns", "+-1", kNo, "?", kNo, kNo}, GrammarCase{"Zero", "0", 0, "0", 0, 0},
        GrammarCase{"MinusZero", "-0", 0, "0", 0, kNo},
        GrammarCase{"PlusZero", "+0", 0, "0", kNo, kNo},
        GrammarCase{"PlusSign", "+7", 7, "7", kNo, kNo},
        GrammarCase{"LeadingZero", "07", 7, "7", kNo, kNo},
        GrammarCase{"NegativeLeadingZero", "-07", -7, "-7", kNo, kNo},
        GrammarCase{"ManyLeadingZeros", "000000000000000000042", 42, "42", kNo, kNo},
        GrammarCase{"Int32Max", "2147483647", INT32_MAX, "2147483647", INT32_MAX, INT32_MAX},
        GrammarCase{"PastInt32Max", "2147483648", kNo, "?", kNo, kNo},
        GrammarCase{"Int32Min", "-2147483648", INT32_MIN, "-2147483648", INT32_MIN, INT32_MIN},
        GrammarCase{"PastInt32Min", "-2147483649", kNo, "?", kNo, kNo},
        GrammarCase{"TwoToThe32", "4294967296", kNo, "?", kNo, kNo},
        GrammarCase{"ElevenDigits", "10000000000", kNo, "?", kNo, kNo},
        GrammarCase{"LastBookingNo", "9999", 9999, "9999", 9999, 9999},
        GrammarCase{"PastLastBookingNo", "10000", 10000, "10000", 10000, 10000},
        GrammarCase{"TimeWithLeadingZero", "0999", 999, "999", kNo, kNo},
        GrammarCase{"SpaceBefore", " 7", kNo, "7", kNo, kNo},
        GrammarCase{"TabBefore", "\t-7", kNo, "-7", kNo, kNo},
        GrammarCase{"SpaceAfter", "7 ", kNo, "7", kNo, kNo},
        GrammarCase{"SpaceAfterSign", "- 7", kNo, "?", kNo, kNo},
        GrammarCase{"SpaceOnly", " ", kNo, "<eof>", kNo, kNo},
        GrammarCase{"LetterAfter", "12a", kNo, "12", kNo, kNo},
        GrammarCase{"Fraction", "1.5", kNo, "1", kNo, kNo},
        GrammarCase{"Hexadecimal", "0x10", kNo, "0", kNo, kNo},
        GrammarCase{"NotADigit", "a1", kNo, "?", kNo, kNo}),
    [](const auto& info) { return std::string(info.param.name); });

// The ranges the add dialogue asks for, check and amend hold to, at their
// edges.
TEST(RecordFormat, RangesOfBookingNumberAndShowTime) {
  // Booking numbers run 1 to 9999 and show times 1000 to 2300: 0 and 10000 fall outside the first,
  // 999 and 2301 outside the second.
  struct {
    std::int32_t n;
    bool bookingNo;
    bool showTime;
  } const cases[] = {
      {INT32_MIN, false, false}, {0, false, false},   {1, true, false},
      {999, true, false},        {1000, true, true},  {2300, true, true},
      {2301, true, false},       {9999, true, false}, {10000, false, false},
      {INT32_MAX, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isBookingNo(c.n), c.bookingNo) << c.n;
    EXPECT_EQ(isShowTime(c.n), c.showTime) << c.n;
  }
}

}  // namespace
