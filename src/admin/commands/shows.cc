// shows: bookings, guests and free seats per show, and how full each is.
#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "admin/commands/commands.h"
#include "admin/common/left_out.h"
#include "admin/common/show_table.h"
#include "admin/formats/csv.h"
#include "admin/formats/json.h"
#include "admin/formats/numbers.h"
#include "admin/formats/table.h"

namespace {

constexpr std::size_t kShowColumns = 9;
constexpr const char* kShowColumnNames[kShowColumns] = {
    "date", "time", "house", "movies", "bookings", "guests", "seats", "free", "occupancy"};
constexpr std::size_t kMovies = 3;

// A show's row as texts, made once a row into the same strings: a file may
// have hundreds of thousands of shows. The movies are joined by "; ", and
// seats, free and occupancy are empty when the house's seats are not known.
class ShowRow {
 public:
  ShowRow(const ShowCounts& counts, const SeatsByHouse& seatsOf)
      : counts_(counts), seatsOf_(seatsOf) {}

  void fill(const ShowCounts::Listed& s) {
    const ShowCounts::Counts& counts = s.counts;
    counts_.moviesOf(counts, movies);
    seats = seatsOf_(s.show.house);
    guests = counts.guests;
    date_ = dateText(s.show.day);
    cells_[0] = date_;
    number(1, s.show.time);
    number(2, s.show.house);
    if (movies.size() == 1) {
      cells_[kMovies] = movies[0];
    } else {
      joined_.clear();
      for (std::string_view m : movies) joined_.append(joined_.empty() ? "" : "; ").append(m);
      cells_[kMovies] = joined_;
    }
    number(4, static_cast<std::int64_t>(counts.bookings));
    number(5, counts.guests);
    if (seats) {
      number(6, *seats);
      number(7, static_cast<std::int64_t>(*seats) - counts.guests);
      const Int128 percent = occupancy(counts.guests, *seats);
      if (percent >= INT64_MIN && percent <= INT64_MAX) {
        number(8, static_cast<std::int64_t>(percent));
      } else {
        wide_ = decimal(percent);
        cells_[8] = wide_;
      }
    } else {
      cells_[6] = cells_[7] = cells_[8] = {};
    }
  }
  [[nodiscard]] const std::vector<std::string_view>& cells() const { return cells_; }

  std::vector<std::string_view> movies;  // distinct, in the order first met
  std::optional<std::uint32_t> seats;
  std::int64_t guests = 0;

 private:
  void number(std::size_t cell, std::int64_t value) {
    char* start = digits_[cell].data();
    const auto [end, unused] = std::to_chars(start, start + digits_[cell].size(), value);
    cells_[cell] = std::string_view(start, static_cast<std::size_t>(end - start));
  }

  const ShowCounts& counts_;
  const SeatsByHouse& seatsOf_;
  std::vector<std::string_view> cells_ = std::vector<std::string_view>(kShowColumns);
  std::array<std::array<char, 24>, kShowColumns> digits_{};
  std::string date_;
  std::string joined_;
  std::string wide_;
};

constexpr std::size_t kGaugeColumns = 20;
// After a closed show's row, and after its gauge.
constexpr std::string_view kClosedMark = "closed";

// The columns that " +N over" takes after the gauge of a show sold past
// its seats; none for another.
std::size_t overMark(std::int64_t guests, std::uint32_t seats) {
  return guests <= seats ? 0 : std::to_string(guests - seats).size() + 7;
}

// The show's guests against its seats, as a bar `columns` wide; one sold
// past its seats is full and says by how many, in red if `colour`. With no
// columns for a bar, only that mark stays.
std::string gauge(std::int64_t guests, std::uint32_t seats, std::size_t columns, bool colour) {
  const Int128 most = static_cast<Int128>(columns) * 8;
  const Int128 eighths = std::clamp<Int128>(Int128{guests} * most / seats, 0, most);
  const auto drawn = static_cast<std::size_t>(eighths);
  std::string shown;
  if (columns > 0) {
    shown.append("│").append(bar(drawn)).append(columns - (drawn + 7) / 8, ' ').append("│");
  }
  if (guests <= seats) return shown;
  shown.append(columns > 0 ? " +" : "+").append(std::to_string(guests - seats)).append(" over");
  return colour ? "\x1b[1;31m" + shown + "\x1b[0m" : shown;
}

}  // namespace

int listShows(const AdminRun& run, const ShowsOptions& options) {
  UniqueFd fd = run.openForReading();
  if (!fd.isOpen()) return 2;
  const std::optional<HouseTable> houses = run.readHouseTable(true);
  if (!houses) return 2;
  const SeatsByHouse seatsOf(*houses);
  ShowTally counted(options.movie, options.from, options.to, options.house);
  RecordStream stream(fd.get());
  while (const RawRecord* r = stream.readRecord()) counted.record(*r);
  if (stream.failed()) return run.fileError(EIO);
  // Every booking of no show is left out, within a range of days or not.
  sayLeftOut(run, counted.leftOut, kNoShowWhy, false);

  std::vector<ShowCounts::Listed> shows = counted.counts.listed();
  if (options.movie) {
    std::erase_if(shows, [](const ShowCounts::Listed& s) { return !s.counts.named; });
  }
  const std::optional<ClosedShows> closed = run.readClosedShows();
  if (!closed) return 2;
  const auto isClosed = [&closed](const ShowCounts::Listed& s) { return closed->closes(s.show); };
  // The mark of a closed show; where none is closed, the output is as it
  // was before shows could be closed.
  const bool anyClosed = std::any_of(shows.begin(), shows.end(), isClosed);

  Output& out = run.out;
  ShowRow row(counted.counts, seatsOf);
  if (options.how == Format::csv) {
    for (std::size_t i = 0; i < kShowColumns; ++i) out << (i > 0 ? "," : "") << kShowColumnNames[i];
    out << (anyClosed ? ",closed\r\n" : "\r\n");
    for (const ShowCounts::Listed& s : shows) {
      row.fill(s);
      for (std::size_t i = 0; i < kShowColumns; ++i) {
        if (i > 0) out << ',';
        writeCsvField(out, row.cells()[i]);
      }
      if (anyClosed) out << (isClosed(s) ? ",yes" : ",no");
      out << "\r\n";
    }
  } else if (options.how == Format::json) {
    for (const ShowCounts::Listed& s : shows) {
      row.fill(s);
      out << "{\"date\":";
      writeJsonValue(out, row.cells()[0]);
      for (std::size_t i = 1; i < kShowColumns; ++i) {
        out << ",\"" << kShowColumnNames[i] << "\":";
        if (i == kMovies) {
          out << '[';
          for (std::size_t m = 0; m < row.movies.size(); ++m) {
            if (m > 0) out << ',';
            writeJsonString(out, row.movies[m]);
          }
          out << ']';
        } else {
          out << (row.cells()[i].empty() ? "null" : row.cells()[i]);
        }
      }
      if (anyClosed) out << (isClosed(s) ? ",\"closed\":true" : ",\"closed\":false");
      out << "}\n";
    }
  } else if (!shows.empty()) {
    std::vector<Table::Column> columns;
    for (std::size_t i = 0; i < kShowColumns; ++i) {
      columns.push_back({kShowColumnNames[i], i != 0 && i != kMovies, i == kMovies});
    }
    // On a terminal, the marks of shows sold past their seats and the
    // gauges take their room before the movies widen past their narrowest;
    // the bars take what the table leaves, up to their full width.
    std::size_t marks = 0;
    if (options.gauges) {
      for (const ShowCounts::Listed& s : shows) {
        if (const std::optional<std::uint32_t> seats = seatsOf(s.show.house)) {
          marks = std::max(marks, 2 + overMark(s.counts.guests, *seats));
        }
      }
    }
    // A gauge, its two ends and its bar, where any show has one.
    const std::size_t gauges = marks > 0 ? 2 + kGaugeColumns : 0;
    if (anyClosed && options.gauges) marks += kClosedMark.size() + (marks > 0 ? 1 : 2);
    // Every row is made twice, to measure it and to print it, rather than
    // kept: the texts of all rows may take many times the shows' counts.
    Table table(columns, run.terminal, {marks, marks + gauges});
    for (const ShowCounts::Listed& s : shows) {
      row.fill(s);
      table.measure(row.cells());
    }
    // The bar's two ends take a column each.
    const std::size_t used = table.width() + marks + 2;
    const std::size_t bars = std::min(kGaugeColumns, run.terminal > used ? run.terminal - used : 0);
    table.printHeader(out);
    for (const ShowCounts::Listed& s : shows) {
      row.fill(s);
      std::string after =
          options.gauges && row.seats ? gauge(row.guests, *row.seats, bars, options.colour) : "";
      if (isClosed(s)) after.append(after.empty() ? "" : " ").append(kClosedMark);
      table.print(out, row.cells(), after);
    }
  }
  return run.finish(0);
}
