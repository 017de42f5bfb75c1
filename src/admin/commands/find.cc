// find: the bookings with one of the numbers asked for, or of the
// customer, movie or day asked for, or both, in file order.
#include <string_view>
#include <unordered_map>

#include "admin/commands/commands.h"
#include "admin/common/booking_list.h"

int findBookings(const AdminRun& run, Format how, const std::vector<std::string>& numbers,
                 const BookingFilter& filter) {
  // Each number wanted, and whether a booking had it.
  std::unordered_map<std::string_view, bool> wanted;
  for (const std::string& n : numbers) wanted.emplace(n, false);
  const std::string with = filter.any() ? " with " + filter.describe() : "";
  const int status = listBookingsWhere(
      run, how,
      [&](const RawRecord& r) {
        const auto number = wanted.find(r.fields[0]);
        if (!wanted.empty() && number == wanted.end()) return false;
        // The number first: it costs less than folding names.
        if (!filter.holds(r)) return false;
        if (number != wanted.end()) number->second = true;
        return true;
      },
      filter.date(), numbers.empty() ? "no booking" + with : "", filter.any());
  if (status == 2 || numbers.empty()) return status;
  // Each number not found is named, in the order given, once; none found
  // at all is status 1.
  bool any = false;
  for (const auto& number : wanted) any |= number.second;
  for (const std::string& n : numbers) {
    bool& found = wanted.find(n)->second;
    if (!found) run.say(std::string("no booking numbered ").append(n).append(with));
    found = true;
  }
  return any ? status : 1;
}
