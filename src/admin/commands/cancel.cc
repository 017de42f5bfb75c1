// cancel: the bookings found are removed while the writers' lock is held,
// so that no operator's booking is lost and no two changes mix.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "admin/commands/commands.h"
#include "admin/common/field_rules.h"
#include "admin/common/rewrite.h"
#include "admin/common/wanted.h"
#include "text/record_format.h"

namespace {

// The fee of `m` as a whole number, if it is one.
std::optional<std::int32_t> feeOf(const Match& m) {
  return plainInt32(withoutCrLf(m.fields[static_cast<std::size_t>(Field::fee)]));
}

// Says why the refund `mode` names cannot be given for `m`; returns the
// exit status.
int refundRefused(const AdminRun& run, const Match& m, const CancelMode& mode) {
  const std::string booking = "the booking at line " + std::to_string(m.line);
  const std::optional<std::int32_t> fee = feeOf(m);
  run.say(fee ? "--refund " + std::to_string(*mode.refund) + " is more than the fee of " + booking +
                    ", " + std::to_string(*fee) + "; nothing was cancelled"
              : "the fee of " + booking +
                    " is no whole number to refund from; nothing was cancelled (--no-refund "
                    "cancels it without a refund)");
  return 2;
}

// Removes the bookings wanted, or with `mode.dryRun` only shows them: the
// same bookings, with their refunds, in the same columns, and in a table a
// last line that says which it was.
int cancelWanted(const AdminRun& run, const Wanted& wanted, const CancelMode& mode, Format how) {
  Search found(wanted);
  UniqueFd fd;
  if (mode.dryRun) {
    if (int status = findOnly(run, wanted, found, fd)) return status;
    for (const Match* m : found.chosen) {
      if (!refundOf(*m, mode)) return refundRefused(run, *m, mode);
    }
  } else {
    // Everything but the chosen records (and the line of white space only
    // after each, the empty line as velvarin writes it) is copied as it
    // was, while they are looked for. The journal has each booking removed,
    // whole, with where it stood and its refund, and the reason given.
    const JournalNote entry = adminEntry("cancel", [&](std::uint64_t) {
      std::string members = "\"bookings\":[";
      for (const Match* m : found.chosen) {
        if (m != found.chosen.front()) members += ',';
        members += "{\"booking\":" + bookingJson(*m, fd.get()) +
                   ",\"offset\":" + std::to_string(m->start) +
                   ",\"refund\":" + std::to_string(refundOf(*m, mode).value_or(0)) + '}';
      }
      members += ']';
      if (!mode.reason.empty()) {
        members += ",\"reason\":";
        appendJsonString(members, mode.reason);
      }
      return members;
    });
    int status = changeBookings(
        run, wanted,
        [&](const Match& m) -> std::optional<Edit> {
          if (!refundOf(m, mode)) return std::nullopt;
          return Edit{m.start, m.end + m.whiteLine, {}};
        },
        [&](const Match& m) { (void)refundRefused(run, m, mode); }, found, fd, entry);
    if (status != 0) return status;
  }
  // The file is changed by now: a report that cannot be written must not
  // leave the manager thinking the booking is still there.
  const std::string_view done =
      mode.dryRun               ? std::string_view()
      : found.chosen.size() > 1 ? "the bookings were cancelled; only this report of them was lost"
                                : "the booking was cancelled; only this report of it was lost";
  std::int64_t refunds = 0;
  for (const Match* m : found.chosen) refunds += *refundOf(*m, mode);
  if (!showChanged(
          run, how, found.chosen, [&](const Match& m) { return asFound(m, fd.get()); }, {"refund"},
          [&](const Match& m) {
            return std::vector<std::string>{std::to_string(*refundOf(m, mode))};
          })) {
    return mode.dryRun ? run.fileError(EIO) : reportLost(run, done);
  }
  if (how == Format::table) {
    const std::size_t n = found.chosen.size();
    run.out << (mode.dryRun ? "would cancel " : "cancelled ") << std::to_string(n)
            << (n == 1 ? " booking" : " bookings") << ", refund " << std::to_string(refunds)
            << '\n';
  }
  return run.finish(0, done);
}

}  // namespace

std::optional<std::int32_t> refundOf(const Match& m, const CancelMode& mode) {
  // Nothing given back is never more than was paid, whatever the fee.
  if (mode.refund == 0) return 0;
  const std::optional<std::int32_t> fee = feeOf(m);
  if (!mode.refund) return fee.value_or(0);
  if (!fee || *mode.refund < 0 || *mode.refund > *fee) return std::nullopt;
  return mode.refund;
}

int cancelBooking(const AdminRun& run, const std::vector<std::string>& numbers, Pick which,
                  const CancelMode& mode, Format how) {
  return cancelWanted(run, Wanted(numbers, which, true), mode, how);
}

int cancelShow(const AdminRun& run, const ShowKey& show, const CancelMode& mode, Format how) {
  return cancelWanted(run, Wanted(show), mode, how);
}
