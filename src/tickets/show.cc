/*
 * Turns a booking's written date, time and house into the integers of a show key, and a day count
 * back into a date. dayNumber checks DD-MM-YYYY against the calendar and counts days from a
 * March-based start; dateText inverts that count; showNumber reads a signed decimal that fits 32
 * bits.
 */
#include "tickets/show.h"

#include <cstdio>

#include "text/white_space.h"

std::optional<std::int32_t> dayNumber(std::string_view date) {
  date = trimmed(date);
  auto digits = [&](std::size_t at, std::size_t count) -> std::optional<int> {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
      if (!isDecimalDigit(date[i])) return std::nullopt;
      value = value * 10 + (date[i] - '0');
    }
    return value;
  };
  if (date.size() != 10 || date[2] != '-' || date[5] != '-') return std::nullopt;
  // The length and dash test comes first, so every index the digits read stays within the ten
  // characters.
  std::optional<int> day = digits(0, 2);
  std::optional<int> month = digits(3, 2);
  std::optional<int> year = digits(6, 4);
  if (!day || !month || !year || *month < 1 || *month > 12 || *day < 1) return std::nullopt;
  const bool leap = (*year % 4 == 0 && *year % 100 != 0) || *year % 400 == 0;
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (*day > kDays[*month - 1] + (*month == 2 && leap ? 1 : 0)) return std::nullopt;
  // Days since 1 March 400 years before year 0: leap days fall at a year's
  // end, and no count is negative.
  const int y = *year + 400 - (*month <= 2 ? 1 : 0);
  const int m = *month <= 2 ? *month + 9 : *month - 3;
  // (153 * m + 2) / 5 counts the days before month m of the March-based year: for April, m is 1
  // and gives 31.
  return 365 * y + y / 4 - y / 100 + y / 400 + (153 * m + 2) / 5 + *day - 1;
}

std::string dateText(std::int32_t day) {
  // dayNumber backwards, in 400-year eras of 146097 days.
  const int era = day / 146097;
  const int ofEra = day - era * 146097;
  const int yearOfEra = (ofEra - ofEra / 1460 + ofEra / 36524 - ofEra / 146096) / 365;
  const int ofYear = ofEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int m = (5 * ofYear + 2) / 153;
  const int d = ofYear - (153 * m + 2) / 5 + 1;
  const int month = m < 10 ? m + 3 : m - 9;
  // Subtracting one era undoes the 400 years dayNumber adds; day 146097 comes back as 01-03-0000.
  const int year = yearOfEra + (era - 1) * 400 + (month <= 2 ? 1 : 0);
  char text[40];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", d, month, year);
  return text;
}

std::optional<std::int32_t> showNumber(std::string_view text) {
  text = trimmed(text);
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  while (text.size() > 1 && text[0] == '0') text.remove_prefix(1);
  if (text.empty() || text.size() > 10) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (!isDecimalDigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  // A negative value may reach 2147483648, so "-2147483648" reads as INT32_MIN while "2147483648"
  // fails.
  if (value > std::int64_t{INT32_MAX} + (negative ? 1 : 0)) return std::nullopt;
  if (negative) value = -value;
  return static_cast<std::int32_t>(value);
}
