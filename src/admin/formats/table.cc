#include "admin/formats/table.h"

#include <algorithm>

#include "admin/formats/terminal_text.h"
#include "tickets/bytes.h"

namespace {

constexpr std::string_view kGap = "  ";

std::size_t widthOf(std::string_view text) {
  return allPrintableAscii(text) ? text.size() : printableWidth(text);
}

void spaces(Output& out, std::size_t count) {
  static constexpr std::string_view kSpaces =
      "                                                                ";
  for (; count > kSpaces.size(); count -= kSpaces.size()) out << kSpaces;
  out << kSpaces.substr(0, count);
}

}  // namespace

Table::Table(std::vector<Column> columns, std::size_t terminal)
    : columns_(std::move(columns)), terminal_(terminal) {
  for (const Column& c : columns_) widths_.push_back(widthOf(c.header));
}

void Table::measure(const std::vector<std::string_view>& cells) {
  for (std::size_t i = 0; i < cells.size() && i < widths_.size(); ++i) {
    widths_[i] = std::max(widths_[i], widthOf(cells[i]));
  }
  fitted_ = false;
}

void Table::fit() const {
  shown_.clear();
  for (std::size_t w : widths_) shown_.push_back(std::min(w, kWidest));
  const std::size_t gaps = kGap.size() * (widths_.empty() ? 0 : widths_.size() - 1);
  auto rowWidth = [&](std::size_t most) {
    std::size_t total = gaps;
    for (std::size_t w : shown_) total += std::min(w, most);
    return total;
  };
  std::size_t most = kWidest;
  if (terminal_ > 0 && rowWidth(most) > terminal_) {
    // The widest columns give way first, all to one width, and what that
    // leaves of the terminal goes to them a column each, left first.
    while (most > kNarrowest && rowWidth(most) > terminal_) --most;
    std::size_t spare = terminal_ > rowWidth(most) ? terminal_ - rowWidth(most) : 0;
    for (std::size_t& w : shown_) {
      if (w <= most) continue;
      w = most + (spare > 0 ? 1 : 0);
      spare -= spare > 0 ? 1 : 0;
    }
  }
  fitted_ = true;
}

void Table::printHeader(Output& out) const {
  std::vector<std::string_view> headers;
  for (const Column& c : columns_) headers.emplace_back(c.header);
  print(out, headers);
}

void Table::print(Output& out, const std::vector<std::string_view>& cells,
                  std::string_view after) const {
  if (!fitted_) fit();
  // Trailing padding is left out, so the last column's width is not needed;
  // padding goes out as it is owed, so that a long cell is never copied.
  std::size_t pending = 0;
  for (std::size_t i = 0; i < cells.size() && i < shown_.size(); ++i) {
    std::string_view cell = cells[i];
    const bool ascii = allPrintableAscii(cell);
    std::size_t columns = ascii ? cell.size() : printableWidth(cell);
    const bool cut = columns > shown_[i];
    if (cut) {
      cell = printablePrefix(cell, shown_[i] - 1);
      columns = printableWidth(cell) + 1;
    }
    const std::size_t pad = shown_[i] - columns;
    if (i > 0) pending += kGap.size();
    if (cell.empty()) {
      pending += pad;  // owed to the next cell: the last leaves no trailing spaces
    } else if (columns_[i].right) {
      spaces(out, pending + pad);
      pending = 0;
    } else {
      spaces(out, pending);
      pending = pad;
    }
    if (ascii) {
      out << cell;
    } else {
      writePrintable(out, cell);
    }
    if (cut) out << kCutMark;
  }
  if (!after.empty()) {
    spaces(out, pending + kGap.size());
    out << after;
  }
  out << '\n';
}

std::size_t Table::width() const {
  if (!fitted_) fit();
  std::size_t total = 0;
  for (std::size_t w : shown_) total += w;
  return total + kGap.size() * (shown_.empty() ? 0 : shown_.size() - 1);
}

std::string bar(std::size_t eighths) {
  static const char* const kParts[] = {"", "▏", "▎", "▍", "▌", "▋", "▊", "▉"};
  std::string drawn;
  for (std::size_t i = 0; i < eighths / 8; ++i) drawn += "█";
  return drawn + kParts[eighths % 8];
}
