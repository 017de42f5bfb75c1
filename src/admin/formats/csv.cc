/*
 * Decides whether a field needs CSV quoting, then writes it either bare or wrapped in quotes with
 * every inner quote doubled.
 */
#include "admin/formats/csv.h"

#include "tickets/bytes.h"

bool csvPlainLines(std::string_view text) {
  return !anyOf(text.data(), text.size(), ',', '"', '\r');
}

void writeCsvField(Output& out, std::string_view text) {
  if (csvPlainLines(text) && text.find('\n') == std::string_view::npos) {
    out << text;
    return;
  }
  out << '"';
  // Each pass writes up to and including the next quote, then one more quote; a"b thus comes out
  // as "a""b".
  for (std::size_t from = 0;;) {
    std::size_t quote = text.find('"', from);
    out << text.substr(from, quote == std::string_view::npos ? quote : quote + 1 - from);
    if (quote == std::string_view::npos) break;
    out << '"';
    from = quote + 1;
  }
  out << '"';
}
