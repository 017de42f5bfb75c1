/*
 * Counts bookings into a grid of rows by day columns: each row is a movie or house text numbered
 * as first met, and only cells with bookings are stored, in a hash map beside the row, day and
 * whole-grid totals. Rows are put in order lazily: adding a new row clears the order, and the next
 * query rebuilds it by sorting. readWeekGrid feeds every record of a file through add.
 */
#include "admin/common/week_grid.h"

#include <algorithm>
#include <ctime>
#include <optional>

#include "admin/common/group_order.h"
#include "text/record_format.h"
#include "tickets/show.h"

namespace {

void addTo(GridFigures& sums, std::int32_t guests, std::int32_t fee) {
  ++sums.bookings;
  sums.guests += guests;
  sums.fee += fee;
}

// The row number fills the high 32 bits and the column the low ones, e.g. row 2, column 5 gives
// 2<<32|5.
std::uint64_t cellKey(std::uint32_t met, std::size_t column) {
  return std::uint64_t{met} << 32 | column;
}

}  // namespace

WeekGrid::WeekGrid(std::int32_t from, std::int32_t to, bool byHouse)
    : from_(from),
      to_(std::max(from, to)),
      by_(byHouse ? Field::house : Field::movie),
      dayTotals_(days()) {}

void WeekGrid::add(const RawRecord& r) {
  const std::optional<std::int32_t> guests = plainInt32(r[Field::guests]);
  const std::optional<std::int32_t> fee = plainInt32(r[Field::fee]);
  const std::optional<std::int32_t> date = dayNumber(r[Field::date]);
  if (!guests || !fee || !date) {
    leftOut_.add(r, [](const RawRecord& kept) {
      return plainInt32(kept[Field::guests]) && plainInt32(kept[Field::fee]) &&
             dayNumber(kept[Field::date]);
    });
    return;
  }
  if (*date < from_ || *date > to_) return;
  const std::uint32_t row = texts_.numberOf(r[by_]);
  // A number equal to the count of rows means the text was just met, so it gets a total, and the
  // cached order is dropped to be sorted again.
  if (row == rowTotals_.size()) {
    rowTotals_.emplace_back();
    order_.clear();
  }
  // The range check above keeps this below days(): a date 3 days after from_ is column 3.
  const auto column = static_cast<std::size_t>(*date - from_);
  addTo(cells_[cellKey(row, column)], *guests, *fee);
  addTo(rowTotals_[row], *guests, *fee);
  addTo(dayTotals_[column], *guests, *fee);
  addTo(total_, *guests, *fee);
}

std::uint32_t WeekGrid::met(std::size_t row) const {
  if (order_.size() != rowTotals_.size()) {
    order_.resize(rowTotals_.size());
    for (std::uint32_t n = 0; n < order_.size(); ++n) order_[n] = n;
    std::sort(order_.begin(), order_.end(), [this](std::uint32_t a, std::uint32_t b) {
      return groupBefore(texts_.text(a), texts_.text(b), by_);
    });
  }
  return order_[row];
}

std::string_view WeekGrid::rowText(std::size_t row) const { return texts_.text(met(row)); }

GridFigures WeekGrid::cell(std::size_t row, std::size_t column) const {
  const auto at = cells_.find(cellKey(met(row), column));
  return at == cells_.end() ? GridFigures{} : at->second;
}

GridFigures WeekGrid::rowTotal(std::size_t row) const { return rowTotals_[met(row)]; }

GridFigures WeekGrid::dayTotal(std::size_t column) const { return dayTotals_[column]; }

std::string WeekGrid::leftOutMessage() const {
  return ::leftOutMessage(leftOut_, kNumbersNotPlain, true);
}

std::int32_t mondayOf(std::int32_t day) {
  static const std::int32_t kMonday = *dayNumber("03-01-2000");
  // Adding 7 before the second modulo keeps the offset non-negative for earlier days: kMonday-1
  // gives (-1%7+7)%7 = 6, so kMonday-7.
  return day - ((day - kMonday) % 7 + 7) % 7;
}

std::optional<std::int32_t> localToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return std::nullopt;
  char date[16];
  // strftime returns 0 when the text would not fit the buffer.
  if (std::strftime(date, sizeof date, "%d-%m-%Y", &local) == 0) return std::nullopt;
  return dayNumber(date);
}

bool readWeekGrid(int fd, WeekGrid& grid) {
  RecordStream stream(fd);
  while (const RawRecord* r = stream.readRecord()) grid.add(*r);
  return !stream.failed();
}
