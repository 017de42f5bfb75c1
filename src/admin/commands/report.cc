// report: bookings, guests and takings per movie (or date, house, ...).
#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "admin/commands/commands.h"
#include "admin/common/journal_reader.h"
#include "admin/common/left_out.h"
#include "admin/common/show_table.h"
#include "admin/common/till.h"
#include "admin/formats/csv.h"
#include "admin/formats/json.h"
#include "admin/formats/numbers.h"
#include "admin/formats/table.h"
#include "text/record_format.h"
#include "tickets/journal.h"

namespace {

struct Totals {
  std::uint64_t bookings = 0;
  std::int64_t guests = 0;
  std::int64_t fee = 0;
  TillAmounts till;         // what the journal adds: fees since cancelled, refunds
  std::uint64_t seats = 0;  // of the group's shows, each counted once
  bool unseated = false;    // a booking of the group is in no show with known seats
};

// The groups by their text, numbered in the order first met.
struct Groups {
  TextNumbers texts;
  std::vector<Totals> totals;

  std::uint32_t numberOf(std::string_view text) {
    const std::uint32_t n = texts.numberOf(text);
    if (n == totals.size()) totals.emplace_back();
    return n;
  }
};

struct Group {
  std::string_view text;
  const Totals* totals;
};

// The order of the groups: by text in byte order, except that dates go by
// the calendar and house and time by number, each before the texts that
// are none.
std::vector<Group> ordered(const Groups& groups, Field by) {
  std::vector<Group> order;
  for (std::uint32_t n = 0; n < groups.totals.size(); ++n) {
    order.push_back({groups.texts.text(n), &groups.totals[n]});
  }
  auto rank = [by](std::string_view key) -> std::optional<std::int64_t> {
    if (by == Field::date) return dayNumber(key);
    if (by == Field::house || by == Field::time) {
      if (std::optional<std::int32_t> n = plainInt32(key)) return *n;
    }
    return std::nullopt;
  };
  std::sort(order.begin(), order.end(), [&](const Group& a, const Group& b) {
    std::optional<std::int64_t> ra = rank(a.text);
    std::optional<std::int64_t> rb = rank(b.text);
    if (ra && rb && *ra != *rb) return *ra < *rb;
    if (ra.has_value() != rb.has_value()) return ra.has_value();
    return a.text < b.text;
  });
  return order;
}

// The groups of the bookings read, and how many were left out.
class Tally {
 public:
  // With `seats`, the seats of each group's shows are counted too.
  // `till` places each booking in its group.
  Tally(const ReportOptions& options, const SeatsByHouse* seats, Till& till)
      : options_(options), seats_(seats), till_(till) {}

  void record(const RawRecord& r) {
    std::optional<std::int32_t> guests = plainInt32(r[Field::guests]);
    std::optional<std::int32_t> fee = plainInt32(r[Field::fee]);
    const TillPlace place = till_.placeOf(r);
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
    if (!made && (show.firstGroup == group ||
                  !otherGroups_.insert(std::uint64_t{show.number} << 32 | group).second)) {
      return;
    }
    sums.seats += *show.seats;
  }

  // The seats of all the shows, each counted once, or null when a group
  // has a booking in no show with known seats.
  [[nodiscard]] std::optional<std::uint64_t> allSeats() const {
    if (seats_ == nullptr) return std::nullopt;
    for (const Totals& t : groups.totals) {
      if (t.unseated) return std::nullopt;
    }
    return allSeats_;
  }

  Groups groups;
  LeftOut leftOut;

 private:
  // Whether the booking `r` can be counted: its numbers read, its date a
  // day where a range of days is asked for.
  [[nodiscard]] bool countable(const RawRecord& r) const {
    return plainInt32(r[Field::guests]) && plainInt32(r[Field::fee]) &&
           withinDays(r[Field::date], options_.from, options_.to);
  }

  const ReportOptions& options_;
  const SeatsByHouse* seats_;
  Till& till_;
  struct ShowGroup {
    std::uint32_t number = 0;            // the show's, in the order first met
    std::uint32_t firstGroup = 0;        // the group of its first booking
    std::optional<std::uint32_t> seats;  // its house's, where known
  };
  // Its value in the map itself: what a booking needs of its show is
  // small, and found in one place.
  absl::flat_hash_map<ShowKey, ShowGroup, ShowKeyHash> shows_;
  // The groups of shows besides their first, as show and group numbers.
  absl::flat_hash_set<std::uint64_t> otherGroups_;
  std::uint64_t allSeats_ = 0;
};

// The columns after the group's text, as every format names them.
constexpr std::size_t kNumbers = 7;
constexpr const char* kNumberNames[kNumbers] = {"bookings",  "guests",  "fee", "average",
                                                "occupancy", "refunds", "net"};
// The column of CSV and JSON that only the total fills: the bookings left out.
constexpr const char* kLeftOutName = "left_out";

// A group's numbers as texts: bookings, guests, fee; the fee per guest
// with two decimals, and the guests as a percentage of the seats of its
// shows, both rounded half up and empty where they cannot be told; the
// refunds, and the fees of the bookings sold in it (since cancelled or not)
// less them.
std::array<std::string, kNumbers> numbersOf(const Totals& t, bool seated) {
  std::string average;
  if (t.guests != 0) {
    const Int128 sign = t.guests < 0 ? -1 : 1;
    const Int128 cents = roundedHalfUp(sign * t.fee * 100, sign * t.guests);
    std::string digits = decimal(cents < 0 ? -cents : cents);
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

std::vector<std::string_view> row(std::string_view key,
                                  const std::array<std::string, kNumbers>& numbers) {
  std::vector<std::string_view> cells = {key};
  cells.insert(cells.end(), numbers.begin(), numbers.end());
  return cells;
}

// Says which bookings were placed by no sale entry, and how they count;
// the same in short for the total row, or empty.
std::string tillNote(const AdminRun& run, const Till& till, const ReportOptions& options) {
  if (till.badEntries() > 0) {
    run.say(journalOf(run.file) + ": " + std::to_string(till.badEntries()) +
            (till.badEntries() == 1 ? " line" : " lines") +
            " left out: not a journal entry this report can read");
  }
  if (!options.sold && !options.byUser) return {};
  std::string note;
  auto tell = [&](std::uint64_t n, const std::string& what, std::string_view group) {
    if (n == 0) return;
    const std::string where = options.byUser ? " under " + std::string(group)
                              : n == 1       ? " under its show's day"
                                             : " under their show's day";
    run.say(std::to_string(n) + (n == 1 ? " booking " : " bookings ") + what +
            (n == 1 ? " counts" : " count") + where);
    note += (note.empty() ? "" : ", ") + std::to_string(n) + " " +
            std::string(group.substr(1, group.size() - 2));
  };
  tell(till.beforeJournal(), "made before the journal", kBeforeJournal);
  tell(till.notMatched(), "matching no sale entry of the journal", kNotMatched);
  return note;
}

}  // namespace

int reportTakings(const AdminRun& run, const ReportOptions& options) {
  UniqueFd fd = run.openForReading();
  if (!fd.isOpen()) return 2;
  const std::optional<HouseTable> houses = run.readHouseTable(true);
  if (!houses) return 2;
  // Without a house table no show is tracked: the report costs what it did.
  const SeatsByHouse seats(*houses);
  const bool seated = !houses->houses.empty();
  Till till({options.by, options.sold, options.byUser, options.from, options.to});
  if (const int error = till.read(run.file); error != 0 && error != ENOENT) {
    run.say(journalOf(run.file) + ": " + std::strerror(error));
    return 2;
  }
  Tally counted(options, seated ? &seats : nullptr, till);
  RecordStream stream(fd.get());
  while (const RawRecord* r = stream.readRecord()) counted.record(*r);
  if (stream.failed()) return run.fileError(EIO);
  for (const auto& [text, amounts] : till.amounts()) {
    counted.groups.totals[counted.groups.numberOf(text)].till = amounts;
  }
  const std::optional<std::uint64_t> allSeats = counted.allSeats();
  const std::string leftOutSaid =
      leftOutMessage(counted.leftOut, kNumbersNotPlain, options.from || options.to);
  if (!leftOutSaid.empty()) run.say(leftOutSaid);
  const std::string unsold = tillNote(run, till, options);

  const std::vector<Group> order = ordered(counted.groups, options.by);
  const std::string name = options.byUser ? "user"
                           : options.sold && options.by == Field::date
                               ? "sold"
                               : kFieldNames[static_cast<std::size_t>(options.by)];
  Totals all;
  for (const Group& g : order) {
    all.bookings += g.totals->bookings;
    all.guests += g.totals->guests;
    all.fee += g.totals->fee;
    all.till.cancelledFees += g.totals->till.cancelledFees;
    all.till.refunds += g.totals->till.refunds;
  }
  all.seats = allSeats.value_or(0);
  const std::array<std::string, kNumbers> sums = numbersOf(all, allSeats.has_value());
  const std::string total = unsold.empty() ? "total" : "total (" + unsold + ")";
  // The total names the bookings left out in the output itself, where
  // whoever reads it sees them: a column of its own in CSV and JSON.
  const std::string leftOut = std::to_string(counted.leftOut.count);
  Output& out = run.out;
  if (options.how == Format::csv) {
    out << name;
    for (const char* column : kNumberNames) out << ',' << column;
    out << "," << kLeftOutName << "\r\n";
    for (const Group& g : order) {
      writeCsvField(out, g.text);
      for (const std::string& n : numbersOf(*g.totals, seated)) out << ',' << n;
      out << ",\r\n";
    }
    writeCsvField(out, total);
    for (const std::string& n : sums) out << ',' << n;
    out << ',' << leftOut << "\r\n";
  } else if (options.how == Format::json) {
    // The total's group is null, which no group's text is.
    auto object = [&](const std::string* text, const std::array<std::string, kNumbers>& numbers,
                      std::string_view left) {
      out << "{\"" << name << "\":";
      if (text == nullptr) {
        out << "null";
      } else {
        writeJsonValue(out, *text);
      }
      for (std::size_t i = 0; i < kNumbers; ++i) {
        out << ",\"" << kNumberNames[i] << "\":" << (numbers[i].empty() ? "null" : numbers[i]);
      }
      out << ",\"" << kLeftOutName << "\":" << left << "}\n";
    };
    for (const Group& g : order) {
      const std::string text(g.text);
      object(&text, numbersOf(*g.totals, seated), "null");
    }
    object(nullptr, sums, leftOut);
  } else {
    // Only a group that names something may be cut short, never a day or a number.
    const bool named = options.byUser || options.by == Field::customer ||
                       options.by == Field::movie || options.by == Field::type;
    std::vector<Table::Column> columns = {{name, false, named}};
    for (const char* column : kNumberNames) columns.push_back({column, true});
    Table table(columns, run.terminal);
    std::vector<std::array<std::string, kNumbers>> numbers;
    for (const Group& g : order) {
      numbers.push_back(numbersOf(*g.totals, seated));
      table.measure(row(g.text, numbers.back()));
    }
    table.measure(row(total, sums));
    // Bars share out what the terminal has left beside the table.
    std::int64_t most = 0;
    for (const Group& g : order) most = std::max(most, g.totals->fee);
    const std::size_t room =
        options.barColumns > table.width() + 2 ? options.barColumns - table.width() - 2 : 0;
    table.printHeader(out);
    for (std::size_t i = 0; i < order.size(); ++i) {
      std::size_t eighths = 0;
      if (room > 0 && most > 0 && order[i].totals->fee > 0) {
        eighths = static_cast<std::size_t>(static_cast<long double>(order[i].totals->fee) /
                                           static_cast<long double>(most) *
                                           static_cast<long double>(room * 8));
      }
      table.print(out, row(order[i].text, numbers[i]), bar(eighths));
    }
    table.print(out, row(total, sums), leftOutSaid);
  }
  return run.finish(0);
}
