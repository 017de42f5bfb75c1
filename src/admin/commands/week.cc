// week: the takings and guests of a week, movie (or house) by day.
#include <cerrno>
#include <string>
#include <vector>

#include "admin/commands/commands.h"
#include "admin/common/week_grid.h"
#include "admin/formats/csv.h"
#include "admin/formats/json.h"
#include "admin/formats/table.h"

namespace {

constexpr std::int32_t kDays = 7;
constexpr const char* kWeekdays[kDays] = {"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"};

// A cell of the table: its takings and guests as "takings/guests", empty
// where no booking is counted in it.
std::string cellText(const GridFigures& f) {
  if (f.bookings == 0) return {};
  return std::to_string(f.fee) + "/" + std::to_string(f.guests);
}

// A row of the table: its text, its cells by day, its total.
template <typename CellOf>
std::vector<std::string> tableRow(std::string_view text, CellOf cellOf, const GridFigures& total) {
  std::vector<std::string> cells = {std::string(text)};
  for (std::size_t day = 0; day < kDays; ++day) cells.push_back(cellText(cellOf(day)));
  cells.push_back(cellText(total));
  return cells;
}

void writeTable(const AdminRun& run, const WeekGrid& grid, const char* by,
                const std::string& leftOut) {
  std::vector<Table::Column> columns = {{by, false, true}};
  for (std::size_t day = 0; day < kDays; ++day) {
    // "Mo 21-12": the year is the week's, given by whoever asked for it.
    columns.push_back(
        {std::string(kWeekdays[day]) + " " + dateText(grid.day(day)).substr(0, 5), true});
  }
  columns.push_back({"total", true});
  std::vector<std::vector<std::string>> rows;
  for (std::size_t r = 0; r < grid.rows(); ++r) {
    rows.push_back(tableRow(
        grid.rowText(r), [&](std::size_t day) { return grid.cell(r, day); }, grid.rowTotal(r)));
  }
  rows.push_back(tableRow(
      "total", [&](std::size_t day) { return grid.dayTotal(day); }, grid.total()));
  // Seven columns of days and their headers fit 80 columns only one space apart.
  Table table(columns, run.terminal, {}, 1);
  for (const std::vector<std::string>& cells : rows) table.measure({cells.begin(), cells.end()});
  table.printHeader(run.out);
  for (const std::vector<std::string>& cells : rows)
    table.print(run.out, {cells.begin(), cells.end()});
  if (!leftOut.empty()) run.out << leftOut << '\n';
}

// Every cell, then each row's total, each day's total and the grand total
// as lines of CSV or JSON: a total's row or day is "total" in CSV, null
// in JSON; only the grand total tells the bookings left out.
void writeLines(const AdminRun& run, const WeekGrid& grid, const char* by, Format how) {
  Output& out = run.out;
  auto line = [&](const std::string_view* text, std::optional<std::size_t> day,
                  const GridFigures& f, const std::string& leftOut) {
    const std::string date = day ? dateText(grid.day(*day)) : std::string();
    const std::string numbers[] = {std::to_string(f.bookings), std::to_string(f.guests),
                                   std::to_string(f.fee)};
    if (how == Format::csv) {
      writeCsvField(out, text ? *text : "total");
      out << ',' << (day ? std::string_view(date) : "total");
      for (const std::string& n : numbers) out << ',' << n;
      out << ',' << leftOut << "\r\n";
      return;
    }
    out << "{\"" << by << "\":";
    if (text) {
      writeJsonValue(out, *text);
    } else {
      out << "null";
    }
    out << ",\"date\":";
    if (day) {
      out << '"' << date << '"';
    } else {
      out << "null";
    }
    out << ",\"bookings\":" << numbers[0] << ",\"guests\":" << numbers[1]
        << ",\"fee\":" << numbers[2] << ",\"left_out\":" << (leftOut.empty() ? "null" : leftOut)
        << "}\n";
  };
  if (how == Format::csv) out << by << ",date,bookings,guests,fee,left_out\r\n";
  for (std::size_t r = 0; r < grid.rows(); ++r) {
    const std::string_view text = grid.rowText(r);
    for (std::size_t day = 0; day < kDays; ++day) line(&text, day, grid.cell(r, day), "");
    line(&text, std::nullopt, grid.rowTotal(r), "");
  }
  for (std::size_t day = 0; day < kDays; ++day) line(nullptr, day, grid.dayTotal(day), "");
  line(nullptr, std::nullopt, grid.total(), std::to_string(grid.leftOut().count));
}

}  // namespace

int showWeek(const AdminRun& run, const WeekOptions& options) {
  UniqueFd fd = run.openForReading();
  if (!fd.isOpen()) return 2;
  WeekGrid grid(options.monday, options.monday + kDays - 1, options.byHouse);
  if (!readWeekGrid(fd.get(), grid)) return run.fileError(EIO);
  const std::string leftOut = grid.leftOutMessage();
  if (!leftOut.empty()) run.say(leftOut);
  const char* by = options.byHouse ? "house" : "movie";
  if (options.how == Format::table) {
    writeTable(run, grid, by, leftOut);
  } else {
    writeLines(run, grid, by, options.how);
  }
  return run.finish(0);
}
