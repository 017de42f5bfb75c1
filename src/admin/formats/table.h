// Columns aligned by the width their texts take on a terminal: every row is
// measured first, then printed. Only names are ever cut short, so that one
// long name does not widen every row; dates, times and numbers stand whole,
// and a row that does not fit the terminal even so takes more lines.
#ifndef VELVARIN_ADMIN_TABLE_H_
#define VELVARIN_ADMIN_TABLE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "admin/formats/output.h"

// The columns a table leaves after a row for what Table::print() writes
// after it: `least` as for a column never cut, and up to `most` as far as
// cutting names can free them.
struct AfterRow {
  std::size_t least = 0;
  std::size_t most = 0;
};

class Table {
 public:
  struct Column {
    std::string header;
    bool right = false;  // numbers stand flush right
    bool cut = false;    // a name (movie, customer, ...): may be cut short to fit
  };
  // `terminal`: the columns of the terminal the table is printed on, or 0
  // when it goes elsewhere; `gap`: the spaces between two columns.
  Table(std::vector<Column> columns, std::size_t terminal, AfterRow after = {},
        std::size_t gap = 2);

  // The most columns a cell takes; wider ones are cut to it, whatever
  // their column: no date, time or number is that wide.
  static constexpr std::size_t kWidest = 256;
  // On a terminal the widest names are narrowed until a row fits, but none
  // below this or its header.
  static constexpr std::size_t kNarrowest = 6;
  // Widens the columns to hold `cells`.
  void measure(const std::vector<std::string_view>& cells);
  void printHeader(Output& out) const;
  // Prints `cells` as a row, then `after` (a bar, say) if any; a cell
  // wider than its column ends in "…" where it is cut.
  void print(Output& out, const std::vector<std::string_view>& cells,
             std::string_view after = {}) const;
  // The width of the last line of a printed row, without what comes after.
  [[nodiscard]] std::size_t width() const;

 private:
  // Sets shown_ and starts_ from the widths measured.
  void fit() const;

  std::vector<Column> columns_;
  std::vector<std::size_t> widths_;  // the widest cell of each column
  std::size_t terminal_;
  AfterRow after_;
  std::size_t gap_;
  // The columns as printed, and the first column of each line of a row,
  // once the measuring is done.
  mutable std::vector<std::size_t> shown_;
  mutable std::vector<std::size_t> starts_;
  mutable std::size_t indent_ = 0;  // of a row's lines after its first
  mutable bool fitted_ = false;
};

// A bar of `eighths` eighths of a column, in Unicode block elements.
std::string bar(std::size_t eighths);

#endif  // VELVARIN_ADMIN_TABLE_H_
