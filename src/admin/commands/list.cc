// list: every booking, or those of one show, in file order.
#include "admin/commands/commands.h"
#include "admin/common/booking_list.h"
#include "admin/common/show_table.h"

// The filter's own date goes along, and a "none found" message is passed only when a filter is
// set; with no filter the message is empty.
int listBookings(const AdminRun& run, Format how, const BookingFilter& filter) {
  return listBookingsWhere(
      run, how, [&](const RawRecord& r) { return filter.holds(r); }, filter.date(),
      filter.any() ? "no booking with " + filter.describe() : "", filter.any());
}

// Only bookings for `show` that also pass the filter are listed; the show's day goes as the date,
// and the empty-result message names the show, plus the filter where one is set.
int listShow(const AdminRun& run, Format how, const ShowKey& show, const BookingFilter& filter) {
  std::string none = "no booking in show " + showName(show);
  if (filter.any()) none += " with " + filter.describe();
  return listBookingsWhere(
      run, how, [&](const RawRecord& r) { return bookedFor(r, show) && filter.holds(r); },
      dateText(show.day), none, filter.any());
}
