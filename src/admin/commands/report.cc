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
#include "admin/common/takings.h"
#include "admin/common/till.h"
#include "admin/formats/csv.h"
#include "admin/formats/json.h"
#include "admin/formats/numbers.h"
#include "admin/formats/table.h"
#include "text/record_format.h"
#include "tickets/journal.h"

namespace {

// The column of CSV and JSON that only the total fills: the bookings left out.
constexpr const char* kLeftOutName = "left_out";

std::vector<std::string_view> row(std::string_view key,
                                  const std::array<std::string, kNumbers>& numbers) {
  std::vector<std::string_view> cells = {key};
  cells.insert(cells.end(), numbers.begin(), numbers.end());
  return cells;
}

// Says which bookings were placed by no sale entry, and how they count;
// the same in short for the total row, or empty.
std::string tillNote(const AdminRun& run, const Till& till, const ReportOptions& options) {
  sayUnreadEntries(run, till);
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
  if (!readTill(run, till)) return 2;
  Tally counted(options.from, options.to, seated ? &seats : nullptr, till);
  RecordStream stream(fd.get());
  while (const RawRecord* r = stream.readRecord()) counted.record(*r);
  if (stream.failed()) return run.fileError(EIO);
  counted.addTill();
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
  const std::array<std::string, kNumbers> sums =
      numbersOf(totalOf(order, allSeats), allSeats.has_value());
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
