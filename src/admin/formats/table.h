// Columns aligned by the width their texts take on a terminal: every row is
// measured first, then printed. A cell wider than its column may be is cut
// short, so that one long text does not widen every row.
#ifndef VELVARIN_ADMIN_TABLE_H_
#define VELVARIN_ADMIN_TABLE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "admin/formats/output.h"

class Table {
 public:
  struct Column {
    std::string header;
    bool right = false;  // numbers stand flush right
  };
  // `terminal`: the columns of the terminal the table is printed on, or 0
  // when it goes elsewhere.
  Table(std::vector<Column> columns, std::size_t terminal);

  // The most columns a cell takes off a terminal; wider ones are cut to it.
  static constexpr std::size_t kWidest = 256;
  // On a terminal the widest columns are narrowed until a row fits, but
  // none below this.
  static constexpr std::size_t kNarrowest = 6;
  // Widens the columns to hold `cells`.
  void measure(const std::vector<std::string_view>& cells);
  void printHeader(Output& out) const;
  // Prints `cells` as a line, then `after` (a bar, say) if any; a cell
  // wider than its column ends in "…" where it is cut.
  void print(Output& out, const std::vector<std::string_view>& cells,
             std::string_view after = {}) const;
  // The width of a printed line, without what comes after.
  [[nodiscard]] std::size_t width() const;

 private:
  // Sets shown_ from the widths measured.
  void fit() const;

  std::vector<Column> columns_;
  std::vector<std::size_t> widths_;  // the widest cell of each column
  std::size_t terminal_;
  // The columns as printed, once the measuring is done.
  mutable std::vector<std::size_t> shown_;
  mutable bool fitted_ = false;
};

// A bar of `eighths` eighths of a column, in Unicode block elements.
std::string bar(std::size_t eighths);

#endif  // VELVARIN_ADMIN_TABLE_H_
