#include "admin/formats/table.h"

#include <algorithm>

#include "admin/formats/terminal_text.h"
#include "tickets/bytes.h"

namespace {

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

Table::Table(std::vector<Column> columns, std::size_t terminal, AfterRow after, std::size_t gap)
    : columns_(std::move(columns)), terminal_(terminal), after_(after), gap_(gap) {
  for (const Column& c : columns_) widths_.push_back(widthOf(c.header));
}

void Table::measure(const std::vector<std::string_view>& cells) {
  for (std::size_t i = 0; i < cells.size() && i < widths_.size(); ++i) {
    widths_[i] = std::max(widths_[i], widthOf(cells[i]));
  }
  fitted_ = false;
}

void Table::fit() const {
  const std::size_t n = widths_.size();
  shown_.clear();
  // The narrowest each column may be: a name down to kNarrowest or its
  // header, whichever is wider; any other as wide as its widest cell.
  std::vector<std::size_t> least;
  for (std::size_t i = 0; i < n; ++i) {
    shown_.push_back(std::min(widths_[i], kWidest));
    const std::size_t header = widthOf(columns_[i].header);
    least.push_back(columns_[i].cut ? std::min(shown_[i], std::max(kNarrowest, header))
                                    : shown_[i]);
  }
  starts_ = {0};
  indent_ = n == 0 ? 0 : least[0] + gap_;
  fitted_ = true;
  if (terminal_ == 0 || n == 0) return;
  // The width of the line of columns `first` to `end` (not included).
  auto lineWidth = [&](std::size_t first, std::size_t end) {
    std::size_t total = first > 0 ? indent_ : 0;
    for (std::size_t i = first; i < end; ++i) total += least[i] + (i > first ? gap_ : 0);
    return total;
  };
  // A row that does not fit with every name at its narrowest goes on as
  // many lines as it needs, each as full as it fits, those after the first
  // indented past the first column.
  for (std::size_t i = 1; i < n; ++i) {
    if (i > starts_.back() && lineWidth(starts_.back(), i + 1) > terminal_) starts_.push_back(i);
  }
  // What must follow the last line may send its last column to a line of its own.
  if (n - starts_.back() > 1 && lineWidth(starts_.back(), n) + after_.least > terminal_) {
    starts_.push_back(n - 1);
  }
  for (std::size_t line = 0; line < starts_.size(); ++line) {
    const std::size_t first = starts_[line];
    const std::size_t end = line + 1 < starts_.size() ? starts_[line + 1] : n;
    std::size_t room = terminal_ > lineWidth(first, end) ? terminal_ - lineWidth(first, end) : 0;
    if (end == n) room = room > after_.most ? room - after_.most : 0;
    // What the names of the line take past their narrowest, each at most `most` wide.
    auto over = [&](std::size_t most) {
      std::size_t total = 0;
      for (std::size_t i = first; i < end; ++i) {
        total += std::max(least[i], std::min(shown_[i], most)) - least[i];
      }
      return total;
    };
    if (over(kWidest) <= room) continue;
    // The widest names give way first, all to one width, and what that
    // leaves of the room goes to them a column each, left first.
    std::size_t most = kWidest;
    while (most > 0 && over(most) > room) --most;
    std::size_t spare = room - over(most);
    for (std::size_t i = first; i < end; ++i) {
      const std::size_t narrowed = std::max(least[i], std::min(shown_[i], most));
      if (shown_[i] == narrowed) continue;
      shown_[i] = narrowed + (spare > 0 ? 1 : 0);
      spare -= spare > 0 ? 1 : 0;
    }
  }
  // The lines after the first start under the second column where they
  // still fit so.
  const std::size_t under = shown_[0] + gap_;
  bool fits = true;
  for (std::size_t line = 1; line < starts_.size(); ++line) {
    const std::size_t end = line + 1 < starts_.size() ? starts_[line + 1] : n;
    std::size_t total = under;
    for (std::size_t i = starts_[line]; i < end; ++i)
      total += shown_[i] + (i > starts_[line] ? gap_ : 0);
    fits &= total <= terminal_;
  }
  if (fits) indent_ = under;
}

void Table::printHeader(Output& out) const {
  std::vector<std::string_view> headers;
  for (const Column& c : columns_) headers.emplace_back(c.header);
  print(out, headers);
}

void Table::print(Output& out, const std::vector<std::string_view>& cells,
                  std::string_view after) const {
  if (!fitted_) fit();
  for (std::size_t line = 0; line < starts_.size(); ++line) {
    const std::size_t first = starts_[line];
    const std::size_t end = line + 1 < starts_.size() ? starts_[line + 1] : shown_.size();
    // Trailing padding is left out, so the last column's width is not
    // needed; padding goes out as it is owed, so that a long cell is never
    // copied.
    std::size_t pending = line > 0 ? indent_ : 0;
    for (std::size_t i = first; i < cells.size() && i < end; ++i) {
      std::string_view cell = cells[i];
      const bool ascii = allPrintableAscii(cell);
      std::size_t columns = ascii ? cell.size() : printableWidth(cell);
      const bool cut = columns > shown_[i];
      if (cut) {
        cell = printablePrefix(cell, shown_[i] - 1);
        columns = printableWidth(cell) + 1;
      }
      const std::size_t pad = shown_[i] - columns;
      if (i > first) pending += gap_;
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
    if (end == shown_.size() && !after.empty()) {
      spaces(out, pending + gap_);
      out << after;
    }
    out << '\n';
  }
}

std::size_t Table::width() const {
  if (!fitted_) fit();
  const std::size_t first = starts_.back();
  std::size_t total = first > 0 ? indent_ : 0;
  for (std::size_t i = first; i < shown_.size(); ++i) {
    total += shown_[i] + (i > first ? gap_ : 0);
  }
  return total;
}

std::string bar(std::size_t eighths) {
  static const char* const kParts[] = {"", "▏", "▎", "▍", "▌", "▋", "▊", "▉"};
  std::string drawn;
  for (std::size_t i = 0; i < eighths / 8; ++i) drawn += "█";
  return drawn + kParts[eighths % 8];
}
