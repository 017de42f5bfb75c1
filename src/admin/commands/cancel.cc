// cancel: the bookings found are removed while the writers' lock is held,
// so that no operator's booking is lost and no two changes mix.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "admin/commands/commands.h"
#include "admin/common/rewrite.h"
#include "admin/common/wanted.h"

namespace {

// Removes the bookings wanted, or with `dryRun` only shows them.
int cancelWanted(const AdminRun& run, const Wanted& wanted, bool dryRun, Format how) {
  Search found(wanted);
  UniqueFd fd;
  if (dryRun) {
    if (int status = findOnly(run, wanted, found, fd)) return status;
  } else {
    // Everything but the chosen records (and the empty line after each)
    // is copied as it was, while they are looked for.
    // Each booking removed, whole, with where it stood and its refund.
    const JournalNote entry = adminEntry("cancel", [&](std::uint64_t) {
      std::string members = "\"bookings\":[";
      for (const Match* m : found.chosen) {
        if (m != found.chosen.front()) members += ',';
        members += "{\"booking\":" + bookingJson(*m, fd.get()) +
                   ",\"offset\":" + std::to_string(m->start) + ",\"refund\":";
        appendJsonValue(members, m->fields[static_cast<std::size_t>(Field::fee)]);
        members += '}';
      }
      return members + ']';
    });
    int status = changeBookings(
        run, wanted,
        [](const Match& m) {
          return std::optional<Edit>(Edit{m.start, m.end + m.emptyLine, {}});
        },
        {}, found, fd, entry);
    if (status != 0) return status;
  }
  // The file is changed by now: a report that cannot be written must not
  // leave the manager thinking the booking is still there.
  const std::string_view done =
      dryRun                    ? std::string_view()
      : found.chosen.size() > 1 ? "the bookings were cancelled; only this report of them was lost"
                                : "the booking was cancelled; only this report of it was lost";
  if (!showChanged(run, how, found.chosen, [&](const Match& m) { return asFound(m, fd.get()); })) {
    return dryRun ? run.fileError(EIO) : reportLost(run, done);
  }
  return run.finish(0, done);
}

}  // namespace

int cancelBooking(const AdminRun& run, const std::vector<std::string>& numbers, Pick which,
                  bool dryRun, Format how) {
  return cancelWanted(run, Wanted(numbers, which, true), dryRun, how);
}

int cancelShow(const AdminRun& run, const ShowKey& show, bool dryRun, Format how) {
  return cancelWanted(run, Wanted(show), dryRun, how);
}
