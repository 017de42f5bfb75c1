// The bookings a count leaves out, and why: said in one line, with how many
// of them only the CR of CR LF line ends keeps out.
#ifndef VELVARIN_ADMIN_COMMON_LEFT_OUT_H_
#define VELVARIN_ADMIN_COMMON_LEFT_OUT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "admin/common/run.h"
#include "tickets/record_stream.h"

// The booking `r` with the CR of each CR LF line end taken off its fields,
// as repair would leave it; null when no field has one.
std::optional<RawRecord> withoutCrLfs(const RawRecord& r);

// The bookings a count left out, and of them those that it would count but
// for the CR of CR LF line ends, which repair takes away.
struct LeftOut {
  std::uint64_t count = 0;
  std::uint64_t forCr = 0;

  // Counts `r` as left out; `counted(booking)` tells whether the count
  // would take a booking.
  template <typename Counted>
  void add(const RawRecord& r, Counted counted) {
    ++count;
    const std::optional<RawRecord> kept = withoutCrLfs(r);
    if (kept && counted(*kept)) ++forCr;
  }
};

// Why report and the week grid leave a booking out of their sums.
inline constexpr std::string_view kNumbersNotPlain =
    "guests or fee not a 32-bit integer in plain decimal";

// How many bookings could not be counted, because of `why` or, within a
// range of days, a date that is no day; empty when there are none.
std::string leftOutMessage(const LeftOut& left, std::string_view why, bool ranged);

// Says leftOutMessage() on standard error, if there is anything to say.
void sayLeftOut(const AdminRun& run, const LeftOut& left, std::string_view why, bool ranged);

#endif  // VELVARIN_ADMIN_COMMON_LEFT_OUT_H_
