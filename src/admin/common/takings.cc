/*
 * Sums the bookings read into groups for the takings report. Tally::record asks Till for each
 * booking's group and whether its day counts. It then adds the bookings, guests and fee to that
 * group and, with a seat table, the seats of the booking's show. Once every booking is read,
 * addTill adds the journal's amounts. ordered, totalOf and numbersOf then turn the groups into
 * sorted rows with a total.
 */
#include "admin/common/takings.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "admin/common/group_order.h"
#include "admin/common/journal_reader.h"
#include "admin/formats/numbers.h"
#include "text/record_format.h"

std::vector<Group> ordered(const Groups& groups, Field by) {
  std::vector<Group> order;
  for (std::uint32_t n = 0; n < groups.totals.size(); ++n) {
    order.push_back({groups.texts.text(n), &groups.totals[n]});
  }
  std::sort(order.begin(), order.end(),
            [by](const Group& a, const Group& b) { return groupBefore(a.text, b.text, by); });
  return order;
}

void Tally::record(const RawRecord& r) {
  std::optional<std::int32_t> guests = plainInt32(r[Field::guests]);
  std::optional<std::int32_t> fee = plainInt32(r[Field::fee]);
  const TillPlace place = till_.placeOf(r);
  // An unreadable number or date goes to leftOut. A readable date outside the range is simply
  // skipped below.
  if (!guests || !fee || !place.within) {
    leftOut.add(r, [this](const RawRecord& kept) { return countable(kept); });
    return;
  }
  if (!*place.within) return;
  till_.counted(place);
  const std::uint32_t group = groups.numberOf(place.group);
  Totals& sums = groups.totals[group];
  ++sums.bookings;
  sums.guests += *guests;
  sums.fee += *fee;
  // A group already unseated gets no occupancy, so its shows' seats are no longer followed.
  if (seats_ == nullptr || sums.unseated) return;
  const std::optional<ShowKey> key = showOf(r);
  if (!key) {
    sums.unseated = true;
    return;
  }
  // A show's seats are looked up once, and go once to the total and once
  // to each of its groups.
  const auto [at, made] = shows_.try_emplace(*key);
  ShowGroup& show = at->second;
  if (made) {
    show = {static_cast<std::uint32_t>(shows_.size() - 1), group, (*seats_)(key->house)};
    allSeats_ += show.seats.value_or(0);
  }
  if (!show.seats) {
    sums.unseated = true;
    return;
  }
  // Take a show first met in group A. A adds its seats at once. A later A booking adds nothing.
  // The first B booking inserts (show, B) and adds the seats to B, and a second B booking finds
  // the pair and returns.
  if (!made && (show.firstGroup == group ||
                !otherGroups_.insert(std::uint64_t{show.number} << 32 | group).second)) {
    return;
  }
  sums.seats += *show.seats;
}

void Tally::addTill() {
  for (const auto& [text, amounts] : till_.amounts()) {
    // numberOf may add a group that has no booking read, only refunds or cancelled fees from the
    // journal.
    groups.totals[groups.numberOf(text)].till = amounts;
  }
}

std::optional<std::uint64_t> Tally::allSeats() const {
  if (seats_ == nullptr) return std::nullopt;
  for (const Totals& t : groups.totals) {
    if (t.unseated) return std::nullopt;
  }
  return allSeats_;
}

bool Tally::countable(const RawRecord& r) const {
  return plainInt32(r[Field::guests]) && plainInt32(r[Field::fee]) &&
         withinDays(r[Field::date], from_, to_);
}

Totals totalOf(const std::vector<Group>& groups, std::optional<std::uint64_t> allSeats) {
  Totals all;
  for (const Group& g : groups) {
    all.bookings += g.totals->bookings;
    all.guests += g.totals->guests;
    all.fee += g.totals->fee;
    all.till.cancelledFees += g.totals->till.cancelledFees;
    all.till.refunds += g.totals->till.refunds;
  }
  // The seats come from allSeats rather than the sum of the groups, because a show shared by two
  // groups counts in each.
  all.seats = allSeats.value_or(0);
  return all;
}

std::array<std::string, kNumbers> numbersOf(const Totals& t, bool seated) {
  std::string average;
  if (t.guests != 0) {
    // Dividing by the guests' absolute value keeps the rounding half up away from zero. Fee 1000
    // with 3 guests gives 100000/3, rounded to 33333, shown as 333.33.
    const Int128 sign = t.guests < 0 ? -1 : 1;
    const Int128 cents = roundedHalfUp(sign * t.fee * 100, sign * t.guests);
    std::string digits = decimal(cents < 0 ? -cents : cents);
    // Padding to three digits keeps one digit before the point: 5 becomes 005, shown as 0.05.
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    digits.insert(digits.size() - 2, 1, '.');
    average = (cents < 0 ? "-" : "") + digits;
  }
  std::string percent;
  if (seated && !t.unseated && t.seats > 0) percent = decimal(occupancy(t.guests, t.seats));
  return {std::to_string(t.bookings),
          std::to_string(t.guests),
          std::to_string(t.fee),
          average,
          percent,
          std::to_string(t.till.refunds),
          std::to_string(t.fee + t.till.cancelledFees - t.till.refunds)};
}

bool readTill(const AdminRun& run, Till& till) {
  // With no journal beside the file, the report goes on without its amounts.
  if (const int error = till.read(run.file); error != 0 && error != ENOENT) {
    run.say(journalOf(run.file) + ": " + std::strerror(error));
    return false;
  }
  return true;
}

void sayUnreadEntries(const AdminRun& run, const Till& till) {
  if (till.badEntries() == 0) return;
  run.say(journalOf(run.file) + ": " + std::to_string(till.badEntries()) +
          (till.badEntries() == 1 ? " line" : " lines") +
          " left out: not a journal entry this report can read");
}
