/*
 * Prints text in aligned columns. The constructor starts each width at its header's byte length,
 * measure widens columns to fit every row, and only then do printHeader and print lay out lines,
 * with two spaces between columns. A cell of printable ASCII counts one column per byte, and any
 * other cell is measured by printableWidth.
 */
#include "admin/table.h"

#include <algorithm>

#include "admin/text.h"

namespace {

constexpr std::string_view kGap = "  ";

bool plainAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

std::size_t widthOf(std::string_view text) {
  return plainAscii(text) ? text.size() : printableWidth(text);
}

void spaces(Output& out, std::size_t count) {
  static constexpr std::string_view kSpaces =
      "                                                                ";
  // Spaces go out in chunks of the 64-space text, so any count works.
  for (; count > kSpaces.size(); count -= kSpaces.size()) out << kSpaces;
  out << kSpaces.substr(0, count);
}

}  // namespace

Table::Table(std::vector<Column> columns) : columns_(std::move(columns)) {
  for (const Column& c : columns_) widths_.push_back(c.header.size());
}

void Table::measure(const std::vector<std::string_view>& cells) {
  for (std::size_t i = 0; i < cells.size() && i < widths_.size(); ++i) {
    widths_[i] = std::max(widths_[i], widthOf(cells[i]));
  }
}

void Table::printHeader(Output& out) const {
  std::vector<std::string_view> headers;
  for (const Column& c : columns_) headers.emplace_back(c.header);
  print(out, headers);
}

void Table::print(Output& out, const std::vector<std::string_view>& cells,
                  std::string_view after) const {
  // Trailing padding is left out, so the last column's width is not needed;
  // padding goes out as it is owed, so that a long cell is never copied.
  std::size_t pending = 0;
  for (std::size_t i = 0; i < cells.size() && i < widths_.size(); ++i) {
    // A cell wider than its column gets no padding, and the subtraction cannot go below zero.
    const std::size_t pad = widths_[i] - std::min(widths_[i], widthOf(cells[i]));
    if (i > 0) pending += kGap.size();
    // Right-aligned cells write the owed gap and padding before their text. Left-aligned cells
    // leave their padding owed to whatever follows: a 3-wide left cell "ab" leaves 1 pending, and
    // the next column adds 2 for the gap.
    if (columns_[i].right && !cells[i].empty()) {
      spaces(out, pending + pad);
      pending = 0;
    } else if (columns_[i].right) {
      pending += pad;  // an empty last cell leaves no trailing spaces
    } else {
      spaces(out, pending);
      pending = pad;
    }
    if (plainAscii(cells[i])) {
      out << cells[i];
    } else {
      writePrintable(out, cells[i]);
    }
  }
  if (!after.empty()) {
    spaces(out, pending + kGap.size());
    out << after;
  }
  out << '\n';
}

std::size_t Table::width() const {
  std::size_t total = 0;
  for (std::size_t w : widths_) total += w;
  return total + kGap.size() * (widths_.empty() ? 0 : widths_.size() - 1);
}

std::string bar(std::size_t eighths) {
  static const char* const kParts[] = {"", "▏", "▎", "▍", "▌", "▋", "▊", "▉"};
  std::string drawn;
  for (std::size_t i = 0; i < eighths / 8; ++i) drawn += "█";
  return drawn + kParts[eighths % 8];
}
