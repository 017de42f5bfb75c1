// The takings and guests of a period of days, movie (or house) by day, as
// report counts them: what the week grid of the terminal and of the page
// show. The grid only counts; writing it is its reader's.
#ifndef VELVARIN_ADMIN_COMMON_WEEK_GRID_H_
#define VELVARIN_ADMIN_COMMON_WEEK_GRID_H_

#include <absl/container/flat_hash_map.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "admin/common/left_out.h"
#include "admin/common/text_numbers.h"
#include "tickets/record_stream.h"

// The figures of a cell, a row, a day or the whole grid.
struct GridFigures {
  std::uint64_t bookings = 0;
  std::int64_t guests = 0;
  std::int64_t fee = 0;  // the takings
};

class WeekGrid {
 public:
  // A grid of the days `from` to `to` (inclusive, as dayNumber counts
  // days; a `to` before `from` is taken as `from`), a row for each movie,
  // or each house when `byHouse`, as written in the file.
  WeekGrid(std::int32_t from, std::int32_t to, bool byHouse);

  // Counts the booking `r`, as report does: left out when its guests or
  // fee are no plain 32-bit number, or its date no DD-MM-YYYY day; passed
  // over when its day is outside the period.
  void add(const RawRecord& r);

  // The rows: a row for each movie or house with bookings counted, in
  // report's order (movies by their bytes, houses by number before the
  // texts that are none).
  [[nodiscard]] std::size_t rows() const { return rowTotals_.size(); }
  // The movie or house of row `row`, as written in the file.
  [[nodiscard]] std::string_view rowText(std::size_t row) const;
  // The days of the period, and the day (as dayNumber counts) of column `column`.
  [[nodiscard]] std::size_t days() const { return static_cast<std::size_t>(to_ - from_) + 1; }
  [[nodiscard]] std::int32_t day(std::size_t column) const {
    return from_ + static_cast<std::int32_t>(column);
  }

  [[nodiscard]] GridFigures cell(std::size_t row, std::size_t column) const;
  [[nodiscard]] GridFigures rowTotal(std::size_t row) const;
  [[nodiscard]] GridFigures dayTotal(std::size_t column) const;
  [[nodiscard]] const GridFigures& total() const { return total_; }

  // The bookings left out, and report's line that says so (empty when none).
  [[nodiscard]] const LeftOut& leftOut() const { return leftOut_; }
  [[nodiscard]] std::string leftOutMessage() const;

 private:
  // The row's number as met: rows are put in order when first asked for.
  [[nodiscard]] std::uint32_t met(std::size_t row) const;

  std::int32_t from_;
  std::int32_t to_;
  Field by_;
  TextNumbers texts_;                         // the rows' texts, numbered as met
  std::vector<GridFigures> rowTotals_;        // by number as met
  std::vector<GridFigures> dayTotals_;        // by column
  mutable std::vector<std::uint32_t> order_;  // numbers as met, in row order
  // By number as met and column: only the cells with bookings, as a
  // period may be long and most of its cells empty.
  absl::flat_hash_map<std::uint64_t, GridFigures> cells_;
  GridFigures total_;
  LeftOut leftOut_;
};

// Reads the ticket file open on `fd` into `grid`; false after a read error.
bool readWeekGrid(int fd, WeekGrid& grid);

#endif  // VELVARIN_ADMIN_COMMON_WEEK_GRID_H_
