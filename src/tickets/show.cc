#include "tickets/show.h"

std::optional<std::int64_t> dayNumber(std::string_view date) {
  auto digits = [&](std::size_t at, std::size_t count) -> std::optional<int> {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
      if (!isDecimalDigit(date[i])) return std::nullopt;
      value = value * 10 + (date[i] - '0');
    }
    return value;
  };
  if (date.size() != 10 || date[2] != '-' || date[5] != '-') return std::nullopt;
  std::optional<int> day = digits(0, 2);
  std::optional<int> month = digits(3, 2);
  std::optional<int> year = digits(6, 4);
  if (!day || !month || !year || *month < 1 || *month > 12 || *day < 1) return std::nullopt;
  const bool leap = (*year % 4 == 0 && *year % 100 != 0) || *year % 400 == 0;
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (*day > kDays[*month - 1] + (*month == 2 && leap ? 1 : 0)) return std::nullopt;
  // Days since 1 March of year 0, so that leap days fall at a year's end.
  const int y = *year - (*month <= 2 ? 1 : 0);
  const int m = *month <= 2 ? *month + 9 : *month - 3;
  return std::int64_t{365} * y + y / 4 - y / 100 + y / 400 + (153 * m + 2) / 5 + *day - 1;
}
