// What the commands that count shows share: a show's name in messages, the
// seats of its house and the sums and quotients of their numbers.
#ifndef VELVARIN_ADMIN_SHOWS_H_
#define VELVARIN_ADMIN_SHOWS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tickets/houses.h"
#include "tickets/show.h"

// "DATE TIME house HOUSE", as messages name a show.
std::string showName(const ShowKey& key);

// Sums of guests, fees and seats, wide enough that no booking count makes
// them overflow on the way to a rounded quotient.
__extension__ using Wide = __int128;

// `numerator / denominator` (`denominator` above 0) to the nearest whole
// number, halves rounded up; exact.
Wide roundedHalfUp(Wide numerator, Wide denominator);
// `value` in decimal.
std::string decimal(Wide value);

// `guests` as a whole percentage of `seats` (above 0), halves rounded up.
inline Wide occupancy(Wide guests, Wide seats) { return roundedHalfUp(guests * 100, seats); }

// The seats of the houses of a house table, by house number.
class SeatsByHouse {
 public:
  explicit SeatsByHouse(const HouseTable& table);
  // The seats of `house`, or null when the table gives it none.
  [[nodiscard]] std::optional<std::uint32_t> operator()(std::int32_t house) const;

 private:
  std::vector<std::pair<std::int32_t, std::uint32_t>> sorted_;
};

#endif  // VELVARIN_ADMIN_SHOWS_H_
