// The show: one calendar day, time and house, however a file spells them.
#include "tickets/show.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

// Only the exact DD-MM-YYYY form counts, with surrounding spaces, tabs or a carriage return
// allowed. Impossible calendar days, short fields, other separators, signs and trailing text are
// rejected.
TEST(Show, DaysAreCalendarDaysWrittenDdMmYyyy) {
  const struct {
    const char* text;
    bool day;
  } kCases[] = {
      {"24-12-2026", true},   {" 24-12-2026", true},    {"24-12-2026 ", true},
      {"24-12-2026\r", true}, {"\t24-12-2026\r", true}, {"29-02-2028", true},
      {"29-02-2000", true},   {"01-01-0000", true},     {"31-12-9999", true},
      {"29-02-2026", false},  {"29-02-1900", false},    {"31-04-2026", false},
      {"00-01-2026", false},  {"01-13-2026", false},    {"1-1-2026", false},
      {"24.12.2026", false},  {"24-12-26", false},      {"2026-12-24", false},
      {"24-12-2026x", false}, {"24 -12-2026", false},   {"", false},
      {"+4-12-2026", false},  {"24-12-+026", false},
  };
  // Streaming the text names the failing case in the failure message.
  for (const auto& c : kCases) {
    EXPECT_EQ(dayNumber(c.text).has_value(), c.day) << c.text;
  }
  // Surrounding whitespace must not change the day number, only whether the text is accepted.
  EXPECT_EQ(dayNumber(" 24-12-2026\r"), dayNumber("24-12-2026"));
}

// Every day of four centuries (with their leap days, and the years 0 and
// 9999 at the ends) is one more than the day before, and is written back
// as it was read.
TEST(Show, DayNumbersCountDaysAndAreWrittenBack) {
  // The years cover the century rules, since 1900 and 2100 are not leap years while 2000 and 2400
  // are, plus both ends of the four-digit range.
  for (int year : {0, 1, 1899, 1900, 1999, 2000, 2026, 2027, 2028, 2100, 2400, 9999}) {
    std::vector<std::int32_t> days;
    for (int month = 1; month <= 12; ++month) {
      // Every month is tried up to day 31; impossible days such as 31-04 must return nullopt and
      // are skipped, so the count below only matches if they are all rejected.
      for (int day = 1; day <= 31; ++day) {
        char text[16];
        // Zero-padded text, for example day 1, month 1, year 0 gives "01-01-0000", which dateText
        // must reproduce exactly.
        std::snprintf(text, sizeof text, "%02d-%02d-%04d", day, month, year);
        const std::optional<std::int32_t> n = dayNumber(text);
        if (!n) continue;
        EXPECT_EQ(dateText(*n), text);
        days.push_back(*n);
      }
    }
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // A leap year has 366 valid days and any other year 365.
    ASSERT_EQ(days.size(), leap ? 366U : 365U) << year;
    // This checks consecutive numbers within one year only; the step across a year boundary is
    // checked below.
    for (std::size_t i = 1; i < days.size(); ++i) {
      EXPECT_EQ(days[i], days[i - 1] + 1) << year << " day " << i;
    }
  }
  EXPECT_EQ(*dayNumber("01-01-2027") - *dayNumber("31-12-2026"), 1);
  // 2000 is a leap year, so 29-02-2000 lies between these two dates and they are two days apart.
  EXPECT_EQ(*dayNumber("01-03-2000") - *dayNumber("28-02-2000"), 2);
}

// showNumber accepts one optional sign, leading zeros and surrounding whitespace within the int32
// range. Anything else, including 2147483648, empty text, inner spaces, letters or exponent form,
// gives nullopt.
TEST(Show, TimesAndHousesAreNumbersHoweverWritten) {
  const struct {
    const char* text;
    std::optional<std::int32_t> number;
  } kCases[] = {
      {"1930", 1930},
      {"01930", 1930},
      {"+1930", 1930},
      {" 1930 ", 1930},
      {"1930\r", 1930},
      {"+01", 1},
      {"-03", -3},
      {"-0", 0},
      {"0000000000003", 3},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"2147483648", {}},
      {"", {}},
      {"+", {}},
      {"19 30", {}},
      {"7pm", {}},
      {"++1", {}},
      {"+-1", {}},
      {"1e3", {}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(showNumber(c.text), c.number) << c.text;
  }
}

// Two shows are equal when their parsed day, time and house are equal, however each was written;
// if any part fails to parse, the result is nullopt.
TEST(Show, AShowIsItsDayTimeAndHouse) {
  const std::optional<ShowKey> show = showKeyOf("24-12-2026", "1930", "1");
  ASSERT_TRUE(show);
  EXPECT_EQ(showKeyOf("24-12-2026\r", "01930", "+01"), show);
  EXPECT_EQ(showKeyOf(" 24-12-2026 ", " 1930\r", "1 "), show);
  EXPECT_NE(showKeyOf("25-12-2026", "1930", "1"), show);
  EXPECT_NE(showKeyOf("24-12-2026", "1931", "1"), show);
  EXPECT_NE(showKeyOf("24-12-2026", "1930", "-1"), show);
  EXPECT_EQ(showKeyOf("24.12.2026", "1930", "1"), std::nullopt);
  EXPECT_EQ(showKeyOf("24-12-2026", "evening", "1"), std::nullopt);
  EXPECT_EQ(showKeyOf("24-12-2026", "1930", "one"), std::nullopt);
}

// seatsTaken parses like showNumber but never goes below zero: negative, non-numeric, empty and
// overflowing text all count as 0 seats.
TEST(Show, GuestsTakeSeatsButNeverGiveThemBack) {
  const struct {
    const char* text;
    std::int32_t seats;
  } kCases[] = {
      {"6", 6}, {"06", 6}, {" 6", 6},   {"+6", 6}, {"6\r", 6},
      {"0", 0}, {"-4", 0}, {"many", 0}, {"", 0},   {"2147483648", 0},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(seatsTaken(c.text), c.seats) << c.text;
  }
}

}  // namespace
