// list: every booking, or those of one show, in file order.
#include "admin/commands/commands.h"
#include "admin/common/booking_list.h"
#include "admin/common/show_table.h"

int listBookings(const AdminRun& run, Format how) {
  return listBookingsWhere(run, how, [](const RawRecord& /*unused*/) { return true; }, std::nullopt,
                           {});
}

int listShow(const AdminRun& run, Format how, const ShowKey& show) {
  return listBookingsWhere(
      run, how, [&](const RawRecord& r) { return bookedFor(r, show); }, dateText(show.day),
      "no booking in show " + showName(show));
}
