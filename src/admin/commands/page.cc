// page: the manager's page of a period, one HTML file that needs nothing
// else: its figures, the takings per movie, the week grid and every show.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "admin/commands/commands.h"
#include "admin/common/journal_reader.h"
#include "admin/common/left_out.h"
#include "admin/common/show_table.h"
#include "admin/common/takings.h"
#include "admin/common/till.h"
#include "admin/common/week_grid.h"
#include "admin/formats/html.h"
#include "admin/formats/numbers.h"
#include "text/record_format.h"
#include "tickets/closed_shows.h"

namespace {

// Monday 0 to Sunday 6 of a day number: its count starts on a Wednesday,
// and the calendar repeats every 400 years, a whole number of weeks.
int weekday(std::int64_t day) { return static_cast<int>((day + 2) % 7); }

// Indexed by weekday(), Monday first: day 0 gives (0 + 2) % 7 = 2, so "Wed", and day 5 gives 0,
// "Mon".
constexpr const char* kWeekdays[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

// The bookings of the period, read once into everything the page shows.
struct Period {
  // Members are built in declaration order, so `till` exists before `takings` is given it. `seats`
  // is null when the house table is empty. The two grids cover the same from..to days and differ
  // only in their last argument.
  Period(const PageOptions& options, const SeatsByHouse* seats)
      : till({Field::movie, false, false, options.from, options.to}),
        takings(options.from, options.to, seats, till),
        shows(std::nullopt, options.from, options.to, std::nullopt),
        movies(static_cast<std::int32_t>(options.from), static_cast<std::int32_t>(options.to),
               false),
        houses(static_cast<std::int32_t>(options.from), static_cast<std::int32_t>(options.to),
               true) {}

  // Every booking goes to the takings and the show tally, so their left-out counts see the whole
  // file; only the grids are limited to the period.
  void record(const RawRecord& r) {
    takings.record(r);
    shows.record(r);
    // The grids count nothing outside the period, and what they leave out
    // the page says from the tallies: most bookings of a year's file are
    // passed over here.
    const std::optional<std::int32_t> day = dayNumber(r[Field::date]);
    // The period's bounds are read back from the movie grid's first and last day. Example: with
    // days 100 to 106, a booking on day 99 or 107 returns here. A date that does not read as a day
    // number is not skipped, but passed on to both grids.
    if (day && (*day < movies.day(0) || *day > movies.day(movies.days() - 1))) return;
    movies.add(r);
    houses.add(r);
  }

  // Filled by readTill() before any record is read, and folded into the takings by addTill() after
  // the last one.
  Till till;
  Tally takings;
  ShowTally shows;
  WeekGrid movies;
  WeekGrid houses;
};

// The page's own look: plain, readable on a screen and in black and white
// on A4.
constexpr std::string_view kStyle = R"(
:root { color-scheme: light; --ink: #1d1d1f; --muted: #5f6368; --line: #d0d4da;
  --bar: #2f6fb0; --over: #b3261e; }
* { box-sizing: border-box; }
body { font: 14px/1.4 system-ui, sans-serif; color: var(--ink); margin: 0 auto;
  padding: 16px 24px; max-width: 1100px; }
h1 { font-size: 22px; margin: 0 0 2px; }
h2 { font-size: 17px; margin: 24px 0 8px; border-bottom: 1px solid var(--line); }
h3 { font-size: 14px; margin: 14px 0 4px; }
.sub { color: var(--muted); margin: 0; }
.figures { display: grid; grid-template-columns: repeat(auto-fit, minmax(120px, 1fr));
  gap: 8px; margin: 12px 0 0; }
.figure { border: 1px solid var(--line); border-radius: 6px; padding: 8px 10px; margin: 0; }
.figure dt { color: var(--muted); font-size: 12px; }
.figure dd { margin: 0; font-size: 22px; font-weight: 600; font-variant-numeric: tabular-nums; }
.chart { display: flex; flex-wrap: wrap; gap: 16px; align-items: flex-start; }
.chart svg { flex: 1 1 420px; max-width: 640px; }
.chart table { flex: 1 1 300px; }
svg text { font: 12px system-ui, sans-serif; fill: var(--ink); }
rect.bar { fill: var(--bar); }
table { border-collapse: collapse; font-variant-numeric: tabular-nums; }
th, td { padding: 2px 6px; border-bottom: 1px solid var(--line); text-align: left;
  vertical-align: top; }
td.n, th.n { text-align: right; white-space: nowrap; }
td.d, th.d { white-space: nowrap; }
.grid td.n span { display: block; color: var(--muted); font-size: 11px; }
.grid tr.total td, .grid td.total { font-weight: 600; }
.s1 { background: #eef4fa; } .s2 { background: #dce8f4; } .s3 { background: #c6daee; }
.s4 { background: #adc9e6; } .s5 { background: #93b8de; } .s6 { background: #7aa6d4; }
.s7 { background: #6194c9; color: #fff; } .s8 { background: #4a82bf; color: #fff; }
.grid td.s7 span, .grid td.s8 span { color: #fff; }
svg.gauge rect.track { fill: #fff; stroke: var(--muted); stroke-width: 1; }
svg.gauge rect.fill { fill: var(--bar); }
tr.over svg.gauge rect.fill { fill: var(--over); }
tr.over .mark { color: var(--over); font-weight: 600; }
tr.closed td { color: var(--muted); }
.mark { white-space: nowrap; }
#left-out { color: var(--muted); }
@page { size: A4; margin: 12mm; }
@media print {
  body { padding: 0; max-width: none; font-size: 11px; }
  * { print-color-adjust: exact; -webkit-print-color-adjust: exact; }
  section, tr { break-inside: avoid; }
  h2, h3 { break-after: avoid; }
}
)";

// A number cell.
void numberCell(Output& out, std::string_view value, std::string_view tag = "td") {
  // The class 'n' right-aligns the value and keeps it on one line, as the style sets it; `tag`
  // lets the same cell serve as a heading.
  out << '<' << tag << " class='n'>" << value << "</" << tag << '>';
}

// A date as a column heads it: the weekday and the date.
std::string dayHeading(std::int64_t day) {
  // Three-letter weekday, a space, then the first five characters of the date text.
  return std::string(kWeekdays[weekday(day)]) + " " +
         dateText(static_cast<std::int32_t>(day)).substr(0, 5);
}

// What the page shows as the period's figures, by report's names.
struct Figure {
  // The value written into the data-figure attribute.
  std::string_view name;   // as report names its column
  std::string_view label;  // as the page says it
  // Index into the array that numbersOf() returns; writeFigures() tests 4 for occupancy and 5 and
  // up for the journal's figures.
  std::size_t column;      // of numbersOf()
};
// The page shows the figures in this order.
constexpr Figure kFigures[] = {
    {"bookings", "bookings", 0},     {"guests", "guests (admits)", 1},
    {"fee", "takings", 2},           {"average", "average ticket price", 3},
    {"occupancy", "occupancy %", 4}, {"refunds", "refunds", 5},
    {"net", "net takings", 6},
};

// Occupancy (column 4) is dropped when its sum is empty, and refunds and net (columns 5 and 6)
// when there is no journal. Any other empty value is shown as a dash, so that box still appears.
void writeFigures(Output& out, const std::array<std::string, kNumbers>& sums, bool journalled) {
  out << "<dl class='figures' id='figures'>\n";
  for (const Figure& f : kFigures) {
    const std::string& value = sums[f.column];
    if (f.column == 4 && value.empty()) continue;
    if (f.column >= 5 && !journalled) continue;
    out << "<div class='figure'><dt>" << f.label << "</dt><dd data-figure='" << f.name << "'>"
        << (value.empty() ? "–" : value) << "</dd></div>\n";
  }
  out << "</dl>\n";
}

// The takings per movie as bars, largest first, and the table of the same
// numbers beside them.
void writeMovies(Output& out, const std::vector<Group>& movies, bool seated, bool journalled) {
  // An empty list still writes the section with its heading, so the page keeps the same sections.
  out << "<section id='movies'><h2>Takings per movie</h2>\n";
  if (movies.empty()) {
    out << "<p>No bookings in this period.</p></section>\n";
    return;
  }
  // A copy is sorted, since `movies` is shared with the caller. The sort is stable, so movies of
  // equal takings keep the order ordered() gave them.
  std::vector<Group> largest = movies;
  std::stable_sort(largest.begin(), largest.end(),
                   [](const Group& a, const Group& b) { return a.totals->fee > b.totals->fee; });
  // The largest fee is the scale of every bar; it stays 0 when no fee is positive.
  std::int64_t most = 0;
  for (const Group& g : largest) most = std::max(most, g.totals->fee);
  // Each movie takes 34 units: a label at y + 12, a 14-high bar at y + 16, and its value at y +
  // 28. Three movies give a height of 3 × 34 + 4 = 106.
  constexpr int kRow = 34;
  constexpr double kLongest = 520;
  const std::size_t height = largest.size() * kRow + 4;
  out << "<div class='chart'>\n<svg id='movie-bars' viewBox='0 0 640 " << std::to_string(height)
      << "' width='640' height='" << std::to_string(height)
      << "' role='img' aria-labelledby='movie-bars-title'><title id='movie-bars-title'>"
         "Takings per movie, largest first</title>\n";
  int y = 0;
  for (const Group& g : largest) {
    const std::int64_t fee = g.totals->fee;
    // Bars are scaled so the largest is 520 of the 640 units, which leaves room for its value.
    // Example: fee 250 against most 500 gives 260.00. A fee of zero or less gets a bar of width 0.
    const double length =
        most > 0 && fee > 0 ? kLongest * static_cast<double>(fee) / static_cast<double>(most) : 0;
    // The same text sets the bar's width and the value's x, so the number starts 4 units after the
    // bar's end.
    char width[32];
    std::snprintf(width, sizeof width, "%.2f", length);
    // Escaped once, then used in the tooltip title, the label and the data-movie attribute.
    const std::string name = htmlText(g.text);
    const std::string value = std::to_string(fee);
    out << "<g><title>" << name << ": takings " << value << "</title><text x='0' y='"
        << std::to_string(y + 12) << "'>" << name << "</text><rect class='bar' x='0' y='"
        << std::to_string(y + 16) << "' height='14' width='" << width << "' data-movie='" << name
        << "' data-value='" << value << "'/><text x='" << width << "' dx='4' y='"
        << std::to_string(y + 28) << "'>" << value << "</text></g>\n";
    y += kRow;
  }
  out << "</svg>\n<table id='movie-table'><thead><tr><th>movie</th>";
  for (std::size_t i = 0; i < kNumbers; ++i) {
    // Same skip rule as in the rows below, so headings and cells stay aligned: occupancy only when
    // seats are known, refunds and net only with a journal.
    if ((i == 4 && !seated) || (i >= 5 && !journalled)) continue;
    // Column 2 is headed "takings" on the page, not by its name in kNumberNames.
    out << "<th class='n'>" << (i == 2 ? "takings" : kNumberNames[i]) << "</th>";
  }
  out << "</tr></thead><tbody>\n";
  for (const Group& g : largest) {
    out << "<tr><td>" << htmlText(g.text) << "</td>";
    const std::array<std::string, kNumbers> numbers = numbersOf(*g.totals, seated);
    for (std::size_t i = 0; i < kNumbers; ++i) {
      if ((i == 4 && !seated) || (i >= 5 && !journalled)) continue;
      numberCell(out, numbers[i]);
    }
    out << "</tr>\n";
  }
  out << "</tbody></table>\n</div></section>\n";
}

// The shade of a cell of `fee` where the largest is `most`: 0 (none) to 8.
int shadeOf(std::int64_t fee, std::int64_t most) {
  // Fees from 1 to `most` are spread over shades 1 to 8. The product is widened to Int128 so that
  // (fee − 1) × 8 cannot overflow. Example with most 800: fee 1 gives 1; fee 100 gives 1 + 792/800
  // = 1; fee 101 gives 2; fee 800 gives 1 + 6392/800 = 8.
  if (fee <= 0 || most <= 0) return 0;
  return 1 + static_cast<int>(static_cast<Int128>(fee - 1) * 8 / most);
}

// A cell of the grid: its takings, and its guests below; empty where no
// booking is.
void cell(Output& out, const GridFigures& c, int shade, std::string_view cls = {}) {
  // "n" is always there; the shade and any extra class are added after it, separated by spaces.
  std::string classes = "n";
  if (shade > 0) classes += " s" + std::to_string(shade);
  if (!cls.empty()) classes.append(" ").append(cls);
  out << "<td class='" << classes << "' data-fee='" << std::to_string(c.fee) << "' data-guests='"
      << std::to_string(c.guests) << "'>";
  // A cell with no booking stays blank, but still carries its data-fee and data-guests values.
  // "guest" is singular only for exactly 1.
  if (c.bookings > 0) {
    out << std::to_string(c.fee) << "<span> " << std::to_string(c.guests)
        << (c.guests == 1 ? " guest" : " guests") << "</span>";
  }
  out << "</td>";
}

// The grid of one kind of row by the days `first` to `last`, each cell's
// takings and guests, with the totals of each row and day; the rows with
// no booking on those days are left out.
void writeGridTable(Output& out, const WeekGrid& grid, std::string_view name, std::size_t first,
                    std::size_t last) {
  // The caption gives a single date when the table covers only one day.
  const std::string from = dateText(grid.day(first));
  const std::string to = dateText(grid.day(last));
  out << "<table class='grid' data-by='" << name << "' data-from='" << from << "' data-to='" << to
      << "'><caption>By " << name << ", " << from << (first == last ? "" : " to " + to)
      << "</caption><thead><tr><th>" << name << "</th>";
  for (std::size_t d = first; d <= last; ++d) {
    out << "<th class='n' data-date='" << dateText(grid.day(d)) << "'>" << dayHeading(grid.day(d))
        << "</th>";
  }
  out << "<th class='n'>total</th></tr></thead><tbody>\n";
  // The shading scale is the largest cell over only the days first..last, so each week's table is
  // shaded against its own busiest cell.
  std::int64_t most = 0;
  for (std::size_t row = 0; row < grid.rows(); ++row) {
    for (std::size_t d = first; d <= last; ++d) most = std::max(most, grid.cell(row, d).fee);
  }
  // Sum of the rows that are shown, for the bottom-right cell.
  GridFigures all;
  auto add = [](GridFigures& sum, const GridFigures& c) {
    sum.bookings += c.bookings;
    sum.guests += c.guests;
    sum.fee += c.fee;
  };
  for (std::size_t row = 0; row < grid.rows(); ++row) {
    GridFigures sum;
    for (std::size_t d = first; d <= last; ++d) add(sum, grid.cell(row, d));
    // Rows with no booking on these days are left out, and they add nothing to `all`.
    if (sum.bookings == 0) continue;
    out << "<tr><th scope='row'>" << htmlText(grid.rowText(row)) << "</th>";
    for (std::size_t d = first; d <= last; ++d) {
      const GridFigures c = grid.cell(row, d);
      cell(out, c, shadeOf(c.fee, most));
    }
    // Row totals get no shade, only the bold "total" style.
    cell(out, sum, 0, "total");
    add(all, sum);
    out << "</tr>\n";
  }
  out << "<tr class='total'><th scope='row'>total</th>";
  // The day totals come from the grid itself, not from the rows written above.
  for (std::size_t d = first; d <= last; ++d) cell(out, grid.dayTotal(d), 0);
  cell(out, all, 0, "total");
  out << "</tr>\n</tbody></table>\n";
}

// The grid of one kind of row: one table for a period of up to seven days,
// else one a week, Monday to Sunday.
void writeGrid(Output& out, const WeekGrid& grid, std::string_view name) {
  // Example: ten days starting on a Wednesday. weekday is 2, so toSunday is 4 and the first table
  // covers days 0 to 4, Wednesday to Sunday; the next covers 5 to 9, Monday to Friday. A period of
  // seven days or fewer is one table, even if it spans a Sunday.
  std::size_t first = 0;
  while (first < grid.days()) {
    std::size_t last = grid.days() - 1;
    if (grid.days() > 7) {
      const auto toSunday = static_cast<std::size_t>(6 - weekday(grid.day(first)));
      last = std::min(last, first + toSunday);
    }
    writeGridTable(out, grid, name, first, last);
    first = last + 1;
  }
}

// The fill runs over 100 units. The svg is two wider, and the 101-wide track starts at 0.5, so its
// one-unit stroke lies within the image.
constexpr int kGaugeWidth = 100;

// Every show of the period, a table a day, with its occupancy as a gauge
// where its house's seats are known.
void writeShows(Output& out, ShowCounts& counts, const SeatsByHouse& seatsOf,
                const HouseTable& houses, const ClosedShows& closed) {
  // With no shows, a line saying so replaces the tables, but the section is still written.
  out << "<section id='shows'><h2>Shows</h2>\n";
  std::vector<ShowCounts::Listed> shows = counts.listed();
  if (shows.empty()) out << "<p>No shows in this period.</p>\n";
  // By day, then house, then time.
  std::stable_sort(
      shows.begin(), shows.end(), [](const ShowCounts::Listed& a, const ShowCounts::Listed& b) {
        // Only the day and the house are compared; shows of the same day and house keep the order
        // listed() gave them.
        return std::pair(a.show.day, a.show.house) < std::pair(b.show.day, b.show.house);
      });
  // A buffer that moviesOf() fills again for each show.
  std::vector<std::string_view> movies;
  // The day of the open table: empty before the first show. A change of day closes the previous
  // table and opens a new one with its own heading.
  std::optional<std::int32_t> day;
  for (const ShowCounts::Listed& s : shows) {
    if (s.show.day != day) {
      if (day) out << "</tbody></table>\n";
      day = s.show.day;
      const std::string date = dateText(*day);
      out << "<h3>" << kWeekdays[weekday(*day)] << ' ' << date
          << "</h3>\n<table class='shows' data-date='" << date
          << "'><thead><tr><th class='n'>time</th><th>house</th><th>movies</th>"
             "<th class='n'>bookings</th><th class='n'>guests</th><th class='n'>seats</th>"
             "<th class='n'>free</th><th class='n'>occupancy %</th><th>gauge</th>"
             "<th></th></tr></thead><tbody>\n";
    }
    // Empty when the house table gives no seats for this house; such a show gets no figures, gauge
    // or "over" mark.
    const std::optional<std::uint32_t> seats = seatsOf(s.show.house);
    const std::int64_t guests = s.counts.guests;
    // Example: 130 guests in a house of 120 seats marks the row "over".
    const bool over = seats && guests > *seats;
    const bool isClosed = closed.closes(s.show);
    std::string classes = over ? "over" : "";
    // Both classes can apply, separated by a space, so that a closed, over-full show gets both
    // styles.
    if (isClosed) classes.append(classes.empty() ? "" : " ").append("closed");
    out << "<tr";
    if (!classes.empty()) out << " class='" << classes << "'";
    out << " data-show='" << dateText(s.show.day) << ' ' << std::to_string(s.show.time) << ' '
        << std::to_string(s.show.house) << "'>";
    numberCell(out, std::to_string(s.show.time));
    out << "<td class='d'>" << std::to_string(s.show.house);
    // The house name follows the number only where the table lists that house with a name.
    if (const House* h = houses.find(s.show.house); h != nullptr && !h->name.empty()) {
      out << " <span class='house'>" << htmlText(h->name) << "</span>";
    }
    out << "</td><td>";
    counts.moviesOf(s.counts, movies);
    for (std::size_t m = 0; m < movies.size(); ++m) {
      out << (m > 0 ? "; " : "") << htmlText(movies[m]);
    }
    out << "</td>";
    numberCell(out, std::to_string(s.counts.bookings));
    numberCell(out, std::to_string(guests));
    if (seats) {
      const Int128 percent = occupancy(guests, *seats);
      numberCell(out, std::to_string(*seats));
      // Free seats go below zero on an over-full show: 120 − 130 gives −10.
      numberCell(out, std::to_string(static_cast<std::int64_t>(*seats) - guests));
      numberCell(out, decimal(percent));
      // Clamped to 0..100, so an over-full show draws a full gauge instead of running past its
      // track. With a gauge width of 100, the width equals the clamped percent.
      const Int128 filled = std::clamp<Int128>(percent, 0, 100) * kGaugeWidth / 100;
      out << "<td><svg class='gauge' width='" << std::to_string(kGaugeWidth + 2)
          << "' height='12' role='img' aria-label='" << decimal(percent) << " % of "
          << std::to_string(*seats)
          << " seats'><rect class='track' x='0.5' "
             "y='0.5' width='"
          << std::to_string(kGaugeWidth + 1)
          << "' height='11'/><rect class='fill' x='1' "
             "y='1' height='10' width='"
          << decimal(filled) << "'/></svg></td>";
    } else {
      // Four empty cells, for seats, free, occupancy and gauge, keep the columns aligned.
      out << "<td class='n'></td><td class='n'></td><td class='n'></td><td></td>";
    }
    out << "<td class='mark'>";
    // Example: 130 guests in 120 seats shows "+10 over"; a show that is also closed adds "
    // closed".
    if (over) out << '+' << std::to_string(guests - *seats) << " over";
    if (isClosed) out << (over ? " " : "") << "closed";
    out << "</td></tr>\n";
  }
  // Closes the last day's table; when there were no shows, no table was opened.
  if (day) out << "</tbody></table>\n";
  out << "</section>\n";
}

// Opens `path` to write the page to; refuses the box office's own files
// (the ticket file the page is made from, its journal, closed.txt and the
// house table), which a page written over them would lose.
UniqueFd openOutput(const AdminRun& run, const std::string& path, int ticketFd) {
  // Files are compared by device and inode, so a different name for the same file, such as a link
  // or a relative path, is still refused.
  struct stat there {};
  // A path that does not exist yet can be none of these files, so it goes straight to being made.
  if (stat(path.c_str(), &there) == 0) {
    auto isFile = [&](const struct stat& st) {
      return st.st_dev == there.st_dev && st.st_ino == there.st_ino;
    };
    struct stat st {};
    // The ticket file is checked through its open descriptor, which is the file actually being
    // read.
    if (fstat(ticketFd, &st) == 0 && isFile(st)) {
      run.say(path + ": is the ticket file; the page goes to another file");
      return {};
    }
    // Those of these files that are missing are skipped.
    for (const std::string& own : {journalOf(run.file), closedBeside(run.file), run.housesFile()}) {
      if (stat(own.c_str(), &st) == 0 && isFile(st)) {
        std::string message = path;
        message.append(": is ").append(own).append(
            ", which the box office keeps; the page goes to another file");
        run.say(message);
        return {};
      }
    }
  }
  // An existing file is cut to nothing; a new one gets 0666 less the umask.
  UniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  // On failure the descriptor is returned closed, after the error has been said, and the caller
  // checks it.
  if (!fd.isOpen()) run.say(path + ": " + std::strerror(errno));
  return fd;
}

}  // namespace

// Every input is read before the output file is opened, so a failed read leaves an existing output
// file untouched. The order matters: the till is read before the records, and folded in after the
// last one.
int writePage(const AdminRun& run, const PageOptions& options) {
  UniqueFd fd = run.openForReading();
  if (!fd.isOpen()) return 2;
  const std::optional<HouseTable> houses = run.readHouseTable(true);
  if (!houses) return 2;
  const std::optional<ClosedShows> closed = run.readClosedShows();
  if (!closed) return 2;
  const SeatsByHouse seats(*houses);
  // An empty house table counts as none: no seats are passed in, and occupancy is left out of the
  // figures and the movie table.
  const bool seated = !houses->houses.empty();
  Period period(options, seated ? &seats : nullptr);
  if (!readTill(run, period.till)) return 2;
  RecordStream stream(fd.get());
  while (const RawRecord* r = stream.readRecord()) period.record(*r);
  // A failed read of the ticket file ends the run with EIO before anything is written.
  if (stream.failed()) return run.fileError(EIO);
  period.takings.addTill();
  // The takings' left-out message is said to the run and also printed on the page; the shows'
  // message appears only on the page.
  const std::string leftOut = leftOutMessage(period.takings.leftOut, kNumbersNotPlain, true);
  const std::string noShow = leftOutMessage(period.shows.leftOut, kNoShowWhy, false);
  if (!leftOut.empty()) run.say(leftOut);
  sayUnreadEntries(run, period.till);

  UniqueFd file;
  // Set only when an output path is given; otherwise the page goes to the run's own output.
  std::optional<Output> written;
  if (!options.output.empty()) {
    file = openOutput(run, options.output, fd.get());
    if (!file.isOpen()) return 2;
    written.emplace(file.get());
  }
  Output& out = written ? *written : run.out;

  const std::vector<Group> movies = ordered(period.takings.groups, Field::movie);
  // Empty when the seats are not known, which also leaves occupancy out of the sums.
  const std::optional<std::uint64_t> allSeats = period.takings.allSeats();
  const std::array<std::string, kNumbers> sums =
      numbersOf(totalOf(movies, allSeats), allSeats.has_value());
  const bool journalled = period.till.journalled();
  const std::string from = dateText(static_cast<std::int32_t>(options.from));
  const std::string to = dateText(static_cast<std::int32_t>(options.to));

  // The policy lets the page load nothing outside itself, allowing only inline style and data:
  // images, so it needs no other file.
  out << R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'; img-src data:; form-action 'none'; base-uri 'none'">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Box office )"
      << from << " to " << to << "</title>\n<style>" << kStyle
      << "</style>\n</head>\n<body>\n<header><h1>Box office, " << from << " to " << to
      << "</h1>\n<p class='sub' id='period' data-from='" << from << "' data-to='" << to << "'>";
  writeHtml(out, run.file);
  out << (journalled ? ", with its journal" : "") << "</p></header>\n";
  writeFigures(out, sums, journalled);
  writeMovies(out, movies, seated, journalled);
  out << "<section id='grid'><h2>Takings by day</h2>\n";
  writeGrid(out, period.movies, "movie");
  writeGrid(out, period.houses, "house");
  out << "</section>\n";
  writeShows(out, period.shows.counts, seats, *houses, *closed);
  // The count of left-out bookings is also stored in a data attribute.
  out << "<p id='left-out' data-left-out='" << std::to_string(period.takings.leftOut.count) << "'>";
  if (leftOut.empty() && noShow.empty()) out << "No booking was left out.";
  writeHtml(out, leftOut);
  // The two messages are separated by a line break only when both are present.
  if (!noShow.empty()) out << (leftOut.empty() ? "" : "<br>") << "Shows: ";
  writeHtml(out, noShow);
  out << "</p>\n</body>\n</html>\n";

  // When the page goes to the run's output, the run finishes it as for any command.
  if (!written) return run.finish(0);
  // The buffer is flushed first; its error is reported in preference to any error from closing the
  // file.
  const bool flushed = written->flush();
  const int error = flushed ? 0 : written->error();
  if (error != 0 || file.reset() != 0) {
    run.say(options.output + ": " + std::strerror(error != 0 ? error : errno));
    return 2;
  }
  // A page written to a file returns 0 here.
  return 0;
}
