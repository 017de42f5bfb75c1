#include "admin/common/booking_filter.h"

#include <utf8proc.h>

#include <iterator>
#include <vector>

#include "admin/common/field_rules.h"
#include "tickets/bytes.h"

namespace {

// Default case folding, then canonical decomposition, with the marks that
// decomposition sets apart left out: "Zoë" and "ZOE" both fold to "zoe".
constexpr auto kFolding =
    static_cast<utf8proc_option_t>(UTF8PROC_CASEFOLD | UTF8PROC_STRIPMARK | UTF8PROC_DECOMPOSE);

void appendCodePoint(utf8proc_int32_t c, std::string& out) {
  utf8proc_uint8_t bytes[4];
  out.append(reinterpret_cast<const char*>(bytes),
             static_cast<std::size_t>(utf8proc_encode_char(c, bytes)));
}

// Appends the character `c`, folded. It is folded alone, not with the
// text around it, so that no copy of the text is made for the library:
// with no composition, and the marks that reordering would move left out,
// the others make no difference.
void appendFolded(std::int32_t c, std::string& out) {
  utf8proc_int32_t parts[16];
  int boundClass = 0;
  const utf8proc_ssize_t n =
      utf8proc_decompose_char(c, parts, std::size(parts), kFolding, &boundClass);
  // No character folds to more than a few, but should one, it is kept.
  if (n < 0 || n > static_cast<utf8proc_ssize_t>(std::size(parts))) {
    appendCodePoint(c, out);
    return;
  }
  for (utf8proc_ssize_t i = 0; i < n; ++i) appendCodePoint(parts[i], out);
}

// Appends `byte`, one that is not UTF-8, as the lone surrogate U+DC80 to
// U+DCFF in UTF-8's form: folded text never holds that form otherwise.
void appendStray(unsigned char byte, std::string& out) {
  const unsigned c = 0xDC00U + byte;
  out += static_cast<char>(0xE0U | (c >> 12));
  out += static_cast<char>(0x80U | ((c >> 6) & 0x3FU));
  out += static_cast<char>(0x80U | (c & 0x3FU));
}

}  // namespace

void foldText(std::string_view text, std::string& folded) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t at = 0; at < text.size();) {
    // Most names are ASCII: their case is folded here, without the library.
    if (bytes[at] < 0x80) {
      const unsigned char b = bytes[at++];
      folded += static_cast<char>(b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b);
      continue;
    }
    std::int32_t c = 0;
    const std::size_t length = decodeUtf8(bytes + at, text.size() - at, c);
    if (c < 0) {
      for (std::size_t i = 0; i < length; ++i) appendStray(bytes[at + i], folded);
    } else {
      appendFolded(c, folded);
    }
    at += length;
  }
}

TextSearch::TextSearch(std::string_view wanted) : text_(wanted) { foldText(wanted, wanted_); }

bool TextSearch::foundIn(std::string_view text) const {
  folded_.clear();
  foldText(text, folded_);
  return folded_.find(wanted_) != std::string::npos;
}

bool BookingFilter::holds(const RawRecord& r) const {
  if (day && dayNumber(r[Field::date]) != day) return false;
  if (customer && !customer->foundIn(r[Field::customer])) return false;
  return !movie || movie->foundIn(r[Field::movie]);
}

std::string BookingFilter::describe() const {
  std::vector<std::string> parts;
  if (customer) parts.push_back("customer " + quoted(customer->text()));
  if (movie) parts.push_back("movie " + quoted(movie->text()));
  if (day) parts.push_back("date " + dateText(*day));
  return listedInWords(parts);
}
