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
    // Everything but the chosen records (and the line of white space only
    // after each, the empty line as velvarin writes it) is copied as it
    // was, while they are looked for.
    int status = changeBookings(
        run, wanted,
        [](const Match& m) {
          return std::optional<Edit>(Edit{m.start, m.end + m.whiteLine, {}});
        },
        {}, found, fd);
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
