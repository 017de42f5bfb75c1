/*
 * Writes rows in the chosen format. CSV and JSON rows go out as row() is called, and CSV puts a
 * header, written once, before them. A table keeps its rows until finish() measures and prints
 * them all. finish() must come last: without it a table prints nothing, and CSV without rows gets
 * no header.
 */
#include "admin/formats/rows.h"

#include <utility>

#include "admin/formats/csv.h"
#include "admin/formats/json.h"
#include "admin/formats/table.h"

namespace {

std::vector<std::string_view> viewed(const std::vector<std::string>& cells) {
  return {cells.begin(), cells.end()};
}

}  // namespace

RowWriter::RowWriter(Output& out, Format how, std::vector<Column> columns, std::size_t terminal)
    : out_(out), how_(how), columns_(std::move(columns)), terminal_(terminal) {}

void RowWriter::row(std::vector<std::string> cells) {
  if (how_ == Format::table) {
    rows_.push_back(std::move(cells));
    return;
  }
  if (how_ == Format::csv) {
    csvHeader();
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (i > 0) out_ << ',';
      writeCsvField(out_, cells[i]);
    }
    out_ << "\r\n";
    return;
  }
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // JSON cells are matched to columns by index, so a row must not hold more cells than there are
    // columns.
    out_ << (i > 0 ? ",\"" : "{\"") << columns_[i].name << "\":";
    if (columns_[i].field) {
      writeJsonValue(out_, cells[i]);
    } else if (!columns_[i].number) {
      writeJsonString(out_, cells[i]);
    } else {
      // An empty number cell becomes null; any other number text is written unquoted, exactly as
      // it stands.
      out_ << (cells[i].empty() ? std::string_view("null") : std::string_view(cells[i]));
    }
  }
  out_ << "}\n";
}

void RowWriter::finish(const std::vector<std::string>& total, std::string_view closing) {
  // Without rows, CSV is its header alone, so that a reader still finds
  // the columns; a table without rows or total is nothing.
  if (how_ == Format::csv) csvHeader();
  if (how_ != Format::table) return;
  std::vector<Table::Column> columns;
  for (const Column& c : columns_) columns.push_back({c.name, c.number, c.cut});
  Table table(columns, terminal_);
  for (const std::vector<std::string>& cells : rows_) table.measure(viewed(cells));
  if (!total.empty()) table.measure(viewed(total));
  // Every row and the total are measured before the header prints, so all of them print at the
  // same widths.
  if (!rows_.empty() || !total.empty()) table.printHeader(out_);
  for (const std::vector<std::string>& cells : rows_) table.print(out_, viewed(cells));
  if (!total.empty()) table.print(out_, viewed(total));
  if (!closing.empty()) out_ << closing << '\n';
}

void RowWriter::csvHeader() {
  if (headed_) return;
  for (std::size_t i = 0; i < columns_.size(); ++i) out_ << (i > 0 ? "," : "") << columns_[i].name;
  out_ << "\r\n";
  headed_ = true;
}
