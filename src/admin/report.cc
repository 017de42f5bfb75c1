// report: bookings, guests and takings per movie (or date, house, ...).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "admin/commands.h"
#include "admin/keyed_table.h"
#include "admin/table.h"
#include "admin/text.h"
#include "text/record_format.h"

// Returns a day count for a DD-MM-YYYY text, or null when the text is not that shape or names no
// calendar day, such as 29-02-2023 or 31-04-2024; any four-digit year is taken, 0000 included.
std::optional<std::int64_t> dayNumber(std::string_view date) {
  auto digits = [&](std::size_t at, std::size_t count) -> std::optional<int> {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
      if (date[i] < '0' || date[i] > '9') return std::nullopt;
      value = value * 10 + (date[i] - '0');
    }
    return value;
  };
  // The shape is checked before any digit is read, so every index the lambda uses lies inside the
  // text.
  if (date.size() != 10 || date[2] != '-' || date[5] != '-') return std::nullopt;
  std::optional<int> day = digits(0, 2);
  std::optional<int> month = digits(3, 2);
  std::optional<int> year = digits(6, 4);
  if (!day || !month || !year || *month < 1 || *month > 12 || *day < 1) return std::nullopt;
  // Gregorian leap years: 2000 and 2024 are leap, 1900 is not.
  const bool leap = (*year % 4 == 0 && *year % 100 != 0) || *year % 400 == 0;
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (*day > kDays[*month - 1] + (*month == 2 && leap ? 1 : 0)) return std::nullopt;
  // Days since 1 March of year 0, so that leap days fall at a year's end.
  const int y = *year - (*month <= 2 ? 1 : 0);
  // Months count from March: March is 0, April 1, January 10, February 11. (153 * m + 2) / 5 then
  // gives the days before the month: 0 for March, 31 for April, 306 for January.
  const int m = *month <= 2 ? *month + 9 : *month - 3;
  return std::int64_t{365} * y + y / 4 - y / 100 + y / 400 + (153 * m + 2) / 5 + *day - 1;
}

namespace {

// Sums for one group; guests and fee are signed, since each booking's values are parsed as signed
// 32-bit numbers.
struct Totals {
  std::uint64_t bookings = 0;
  std::int64_t guests = 0;
  std::int64_t fee = 0;
};

struct GroupTraits {
  static std::size_t hash(std::string_view key) { return textHash(key); }
  static bool same(const std::string& kept, std::string_view key) { return kept == key; }
};

// The groups by their text.
using GroupTable = KeyedTable<std::string, std::string_view, Totals, GroupTraits>;

using Group = GroupTable::Entry;

// The order of the groups: by text in byte order, except that dates go by
// the calendar and house and time by number, each before the texts that
// are none.
std::vector<const Group*> ordered(const GroupTable& groups, Field by) {
  std::vector<const Group*> order;
  for (const Group& g : groups.entries()) order.push_back(&g);
  auto rank = [by](const std::string& key) -> std::optional<std::int64_t> {
    if (by == Field::date) return dayNumber(key);
    if (by == Field::house || by == Field::time) {
      if (std::optional<std::int32_t> n = plainInt32(key)) return *n;
    }
    return std::nullopt;
  };
  // Dates rank by day count, and house or time by integer value. Keys that parse go before those
  // that do not, and equal ranks such as house "07" and "7" fall back to byte order.
  std::sort(order.begin(), order.end(), [&](const Group* a, const Group* b) {
    std::optional<std::int64_t> ra = rank(a->first);
    std::optional<std::int64_t> rb = rank(b->first);
    if (ra && rb && *ra != *rb) return *ra < *rb;
    if (ra.has_value() != rb.has_value()) return ra.has_value();
    return a->first < b->first;
  });
  return order;
}

// The groups of the bookings read, and how many were left out.
class Tally {
 public:
  explicit Tally(const ReportOptions& options)
      : options_(options), by_(static_cast<std::size_t>(options.by)) {}

  // A booking whose guests or fee is not an integer, or whose date is no day when a range is set,
  // counts in leftOut and adds nothing. A booking outside the range is dropped without being
  // counted.
  void record(const RawRecord& r) {
    std::optional<std::int32_t> guests = plainInt32(r[Field::guests]);
    std::optional<std::int32_t> fee = plainInt32(r[Field::fee]);
    std::optional<std::int64_t> day;
    const bool ranged = options_.from || options_.to;
    if (ranged) day = dayNumber(r[Field::date]);
    if (!guests || !fee || (ranged && !day)) {
      ++leftOut;
      return;
    }
    if ((options_.from && *day < *options_.from) || (options_.to && *day > *options_.to)) {
      return;
    }
    // The group key is the booking's text in the field chosen by options.by, unparsed, so "7" and
    // "07" are separate groups.
    Totals& sums = groups[r.fields[by_]];
    ++sums.bookings;
    sums.guests += *guests;
    sums.fee += *fee;
  }

  GroupTable groups;
  std::uint64_t leftOut = 0;

 private:
  // Held by reference, so the options passed in must outlive the tally.
  const ReportOptions& options_;
  std::size_t by_;
};

// A bar of `eighths` eighths of a column, in Unicode block elements.
std::string bar(std::size_t eighths) {
  static const char* const kParts[] = {"", "▏", "▎", "▍", "▌", "▋", "▊", "▉"};
  std::string drawn;
  for (std::size_t i = 0; i < eighths / 8; ++i) drawn += "█";
  return drawn + kParts[eighths % 8];
}

}  // namespace

int reportTakings(const AdminRun& run, const ReportOptions& options) {
  UniqueFd fd = run.openForReading();
  if (!fd.isOpen()) return 2;
  const bool ranged = options.from || options.to;
  Tally counted(options);
  RecordStream stream(fd.get());
  while (const RawRecord* r = stream.readRecord()) counted.record(*r);
  // A read failure reports EIO and prints no groups; the 2 returned above is for a file that would
  // not open.
  if (stream.failed()) return run.fileError(EIO);
  const GroupTable& groups = counted.groups;
  const std::uint64_t leftOut = counted.leftOut;
  if (leftOut > 0) {
    run.say(std::to_string(leftOut) + (leftOut == 1 ? " booking" : " bookings") +
            " left out: guests or fee not a whole number" +
            (ranged ? ", or show date not a DD-MM-YYYY day" : ""));
  }

  const std::vector<const Group*> order = ordered(groups, options.by);
  const std::string name = kFieldNames[static_cast<std::size_t>(options.by)];
  Output& out = run.out;
  // CSV has a header row and CRLF line ends; JSON gives one object per group, one per line;
  // neither has a total row or bars.
  if (options.how == Format::csv) {
    out << name << ",bookings,guests,fee\r\n";
    for (const Group* g : order) {
      writeCsvField(out, g->first);
      out << ',' << std::to_string(g->second.bookings) << ',' << std::to_string(g->second.guests)
          << ',' << std::to_string(g->second.fee) << "\r\n";
    }
  } else if (options.how == Format::json) {
    for (const Group* g : order) {
      out << "{\"" << name << "\":";
      writeJsonValue(out, g->first);
      out << ",\"bookings\":" << std::to_string(g->second.bookings)
          << ",\"guests\":" << std::to_string(g->second.guests)
          << ",\"fee\":" << std::to_string(g->second.fee) << "}\n";
    }
  } else {
    Table table({{name, false}, {"bookings", true}, {"guests", true}, {"fee", true}});
    Totals all;
    // Every row, the total included, is measured before anything prints, so the number texts are
    // kept here for the print loop in the same order as `order`.
    std::vector<std::array<std::string, 3>> numbers;
    for (const Group* g : order) {
      numbers.push_back({std::to_string(g->second.bookings), std::to_string(g->second.guests),
                         std::to_string(g->second.fee)});
      table.measure({g->first, numbers.back()[0], numbers.back()[1], numbers.back()[2]});
      all.bookings += g->second.bookings;
      all.guests += g->second.guests;
      all.fee += g->second.fee;
    }
    const std::array<std::string, 3> sums = {std::to_string(all.bookings),
                                             std::to_string(all.guests), std::to_string(all.fee)};
    table.measure({"total", sums[0], sums[1], sums[2]});
    // Bars share out what the terminal has left beside the table.
    std::int64_t most = 0;
    for (const Group* g : order) most = std::max(most, g->second.fee);
    // The 2 matches the gap Table::print puts before a bar; when the table already fills
    // barColumns, room is 0 and no bars are drawn.
    const std::size_t room =
        options.barColumns > table.width() + 2 ? options.barColumns - table.width() - 2 : 0;
    table.printHeader(out);
    for (std::size_t i = 0; i < order.size(); ++i) {
      std::size_t eighths = 0;
      if (room > 0 && most > 0 && order[i]->second.fee > 0) {
        // Bars scale to the largest fee: with room 10 and most 500, a fee of 250 gives 40 eighths,
        // which is five full blocks. Groups with a fee of 0 or less get no bar.
        eighths = static_cast<std::size_t>(static_cast<long double>(order[i]->second.fee) /
                                           static_cast<long double>(most) *
                                           static_cast<long double>(room * 8));
      }
      table.print(out, {order[i]->first, numbers[i][0], numbers[i][1], numbers[i][2]},
                  bar(eighths));
    }
    // The total row is printed without a bar.
    table.print(out, {"total", sums[0], sums[1], sums[2]});
  }
  return run.finish(0);
}
