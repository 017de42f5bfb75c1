// Shows as velvarin-admin gathers them: every booking with the same date
// text, show time and house, looked up once a booking.
#ifndef VELVARIN_ADMIN_SHOWS_H_
#define VELVARIN_ADMIN_SHOWS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "admin/keyed_table.h"
#include "tickets/houses.h"

// A show's key, kept past the record it was read from.
struct KeptShow {
  std::string date;
  std::int32_t time = 0;
  std::int32_t house = 0;

  explicit KeptShow(const ShowKey& key) : date(key.date), time(key.time), house(key.house) {}
  [[nodiscard]] ShowKey view() const { return {date, time, house}; }
};

struct ShowTraits {
  static std::size_t hash(const ShowKey& key) {
    return textHash(key.date, static_cast<std::uint64_t>(static_cast<std::uint32_t>(key.time))
                                      << 32 |
                                  static_cast<std::uint32_t>(key.house));
  }
  static std::size_t hash(const KeptShow& key) { return hash(key.view()); }
  static bool same(const KeptShow& kept, const ShowKey& key) { return kept.view() == key; }
};

template <typename Value>
using ShowTable = KeyedTable<KeptShow, ShowKey, Value, ShowTraits>;

// The order shows are listed in: by the calendar day of their date, the
// texts that are no date after the dates in byte order; then by time, then
// by house.
bool showBefore(const ShowKey& a, const ShowKey& b);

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
