// find: the bookings with one of the numbers asked for, in file order.
#include <string_view>
#include <unordered_map>

#include "admin/commands/commands.h"
#include "admin/common/booking_list.h"

int findBookings(const AdminRun& run, Format how, const std::vector<std::string>& numbers) {
  // Each number wanted, and whether a booking had it.
  std::unordered_map<std::string_view, bool> wanted;
  for (const std::string& n : numbers) wanted.emplace(n, false);
  const int status = listBookingsWhere(run, how,
                                       [&](const RawRecord& r) {
                                         if (wanted.empty()) return true;
                                         const auto number = wanted.find(r.fields[0]);
                                         if (number == wanted.end()) return false;
                                         number->second = true;
                                         return true;
                                       },
                                       std::nullopt, {});
  if (status == 2) return status;
  // Each number not found is named, in the order given, once; none found
  // at all is status 1.
  bool any = wanted.empty();
  for (const auto& number : wanted) any |= number.second;
  for (const std::string& n : numbers) {
    bool& found = wanted.find(n)->second;
    if (!found) run.say("no booking numbered " + n);
    found = true;
  }
  return any ? status : 1;
}
