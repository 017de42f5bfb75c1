/*
 * Turns a LeftOut tally into one line for standard error, adding how many of the left-out bookings
 * only a CR keeps out, and supplies withoutCrLfs, through which LeftOut::add checks whether a
 * booking would be counted once its CRs are gone.
 */
#include "admin/common/left_out.h"

#include <string>

#include "admin/common/field_rules.h"

std::string leftOutMessage(const LeftOut& left, std::string_view why, bool ranged) {
  const std::uint64_t count = left.count;
  const std::uint64_t forCr = left.forCr;
  if (count == 0) return {};
  std::string message = std::to_string(count) + (count == 1 ? " booking" : " bookings") +
                        " left out: " + std::string(why) +
                        (ranged ? ", or show date not a DD-MM-YYYY day" : "");
  // A file that went through another editor keeps a CR in every number.
  if (forCr > 0) {
    // With count 3 and forCr 1 this reads "1 of them is"; with forCr equal to count it reads "all
    // are", or "it is" for a single booking.
    const std::string which =
        forCr == count ? (count == 1 ? "it is" : "all are")
                       : std::to_string(forCr) + " of them " + (forCr == 1 ? "is" : "are");
    message.append("; ").append(which).append(
        " for CR LF line ends, which 'velvarin-admin repair' makes LF");
  }
  return message;
}

void sayLeftOut(const AdminRun& run, const LeftOut& left, std::string_view why, bool ranged) {
  const std::string message = leftOutMessage(left, why, ranged);
  if (!message.empty()) run.say(message);
}

std::optional<RawRecord> withoutCrLfs(const RawRecord& r) {
  RawRecord kept = r;
  bool crs = false;
  for (std::string_view& text : kept.fields) {
    const std::string_view without = withoutCrLf(text);
    // A field counts as having a CR only when withoutCrLf shortened it.
    crs |= without.size() != text.size();
    text = without;
  }
  if (!crs) return std::nullopt;
  return kept;
}
