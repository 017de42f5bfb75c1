// Rows of named columns written as a table, CSV or JSON Lines: a table
// holds its rows to measure them, CSV and JSON write each as it comes.
#ifndef VELVARIN_ADMIN_FORMATS_ROWS_H_
#define VELVARIN_ADMIN_FORMATS_ROWS_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "admin/formats/format.h"
#include "admin/formats/output.h"

class RowWriter {
 public:
  struct Column {
    std::string name;
    // A number: flush right in a table, a JSON number (null where empty).
    bool number = false;
    bool cut = false;  // a name, which a table may cut short (see Table)
    // A booking's field: in JSON a number where it reads back as the same
    // text, else a string, as list gives it.
    bool field = false;
  };
  // `terminal` as for a Table.
  RowWriter(Output& out, Format how, std::vector<Column> columns, std::size_t terminal);
  // A row of a cell per column.
  void row(std::vector<std::string> cells);
  // Ends the output: a table's header, rows and `total` (where it has
  // cells), then `closing` as a line of its own where it is not empty.
  // CSV and JSON have neither.
  void finish(const std::vector<std::string>& total, std::string_view closing);

 private:
  // The CSV header, once.
  void csvHeader();

  Output& out_;
  Format how_;
  std::vector<Column> columns_;
  std::size_t terminal_;
  std::vector<std::vector<std::string>> rows_;  // a table's
  bool headed_ = false;                         // the CSV header written
};

#endif  // VELVARIN_ADMIN_FORMATS_ROWS_H_
