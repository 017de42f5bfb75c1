// The takings of the bookings read, per group, as report counts them: the
// bookings, guests and fees of each group, the seats of its shows and what
// the journal adds.
#ifndef VELVARIN_ADMIN_COMMON_TAKINGS_H_
#define VELVARIN_ADMIN_COMMON_TAKINGS_H_

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "admin/common/left_out.h"
#include "admin/common/show_table.h"
#include "admin/common/text_numbers.h"
#include "admin/common/till.h"
#include "tickets/houses.h"
#include "tickets/record_stream.h"

struct Totals {
  std::uint64_t bookings = 0;
  std::int64_t guests = 0;
  std::int64_t fee = 0;
  TillAmounts till;         // what the journal adds: fees since cancelled, refunds
  std::uint64_t seats = 0;  // of the group's shows, each counted once
  bool unseated = false;    // a booking of the group is in no show with known seats
};

// The groups by their text, numbered in the order first met.
struct Groups {
  TextNumbers texts;
  std::vector<Totals> totals;

  std::uint32_t numberOf(std::string_view text) {
    const std::uint32_t n = texts.numberOf(text);
    if (n == totals.size()) totals.emplace_back();
    return n;
  }
};

struct Group {
  std::string_view text;
  const Totals* totals;
};

// The order of the groups: by text in byte order, except that dates go by
// the calendar and house and time by number, each before the texts that
// are none.
std::vector<Group> ordered(const Groups& groups, Field by);

// The groups of the bookings read, and how many were left out.
class Tally {
 public:
  // The bookings of the shows from `from` to `to` (day numbers, inclusive)
  // count. With `seats`, the seats of each group's shows are counted too.
  // `till` places each booking in its group.
  Tally(std::optional<std::int64_t> from, std::optional<std::int64_t> to, const SeatsByHouse* seats,
        Till& till)
      : from_(from), to_(to), seats_(seats), till_(till) {}

  void record(const RawRecord& r);
  // Adds the journal's amounts of each group, once every booking is read.
  void addTill();

  // The seats of all the shows, each counted once, or null when a group
  // has a booking in no show with known seats.
  [[nodiscard]] std::optional<std::uint64_t> allSeats() const;

  Groups groups;
  LeftOut leftOut;

 private:
  // Whether the booking `r` can be counted: its numbers read, its date a
  // day where a range of days is asked for.
  [[nodiscard]] bool countable(const RawRecord& r) const;

  std::optional<std::int64_t> from_;
  std::optional<std::int64_t> to_;
  const SeatsByHouse* seats_;
  Till& till_;
  struct ShowGroup {
    std::uint32_t number = 0;            // the show's, in the order first met
    std::uint32_t firstGroup = 0;        // the group of its first booking
    std::optional<std::uint32_t> seats;  // its house's, where known
  };
  // Its value in the map itself: what a booking needs of its show is
  // small, and found in one place.
  absl::flat_hash_map<ShowKey, ShowGroup, ShowKeyHash> shows_;
  // The groups of shows besides their first, as show and group numbers.
  absl::flat_hash_set<std::uint64_t> otherGroups_;
  std::uint64_t allSeats_ = 0;
};

// The sums of `groups`, with the seats of all their shows where known.
Totals totalOf(const std::vector<Group>& groups, std::optional<std::uint64_t> allSeats);

// Reads the journal of the run's ticket file into `till`; false, and said,
// where it is there but cannot be read.
bool readTill(const AdminRun& run, Till& till);
// Says how many lines of the journal `till` read were no entry it could
// read, if any.
void sayUnreadEntries(const AdminRun& run, const Till& till);

// The columns after the group's text, as every format names them.
inline constexpr std::size_t kNumbers = 7;
inline constexpr const char* kNumberNames[kNumbers] = {"bookings",  "guests",  "fee", "average",
                                                       "occupancy", "refunds", "net"};

// A group's numbers as texts: bookings, guests, fee; the fee per guest
// with two decimals, and the guests as a percentage of the seats of its
// shows, both rounded half up and empty where they cannot be told; the
// refunds, and the fees of the bookings sold in it (since cancelled or not)
// less them.
std::array<std::string, kNumbers> numbersOf(const Totals& t, bool seated);

#endif  // VELVARIN_ADMIN_COMMON_TAKINGS_H_
