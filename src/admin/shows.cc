/*
 * Helpers the show-counting commands share: naming a show for messages, exact rounding and decimal
 * printing of 128-bit sums, and a sorted lookup of seats by house number.
 */
#include "admin/shows.h"

#include <algorithm>
#include <optional>

#include "admin/commands.h"
#include "admin/text.h"

std::string showName(const ShowKey& key) {
  return printableWithin(key.date, kNamedColumns) + " " + std::to_string(key.time) + " house " +
         std::to_string(key.house);
}

Wide roundedHalfUp(Wide numerator, Wide denominator) {
  // floor((2n + d) / 2d); the division truncates toward zero.
  const Wide twice = 2 * numerator + denominator;
  const Wide quotient = twice / (2 * denominator);
  // Example: -3/4 gives twice -2 and quotient 0 with remainder -2, so -1 is returned; 5/2 gives 12
  // / 4 = 3, so a half rounds up.
  return twice % (2 * denominator) < 0 ? quotient - 1 : quotient;
}

std::string decimal(Wide value) {
  std::string digits;
  const bool negative = value < 0;
  do {
    const auto digit = static_cast<int>(value % 10);
    // Each digit is negated instead of the whole value, so the most negative value prints too.
    digits.insert(digits.begin(), static_cast<char>('0' + (negative ? -digit : digit)));
    value /= 10;
  } while (value != 0);
  return negative ? "-" + digits : digits;
}

SeatsByHouse::SeatsByHouse(const HouseTable& table) {
  for (const House& h : table.houses) sorted_.emplace_back(h.number, h.seats);
  std::sort(sorted_.begin(), sorted_.end());
}

std::optional<std::uint32_t> SeatsByHouse::operator()(std::int32_t house) const {
  auto at = std::lower_bound(sorted_.begin(), sorted_.end(), house,
                             [](const auto& entry, std::int32_t n) { return entry.first < n; });
  if (at == sorted_.end() || at->first != house) return std::nullopt;
  return at->second;
}
