/*
 * Escapes text for HTML one character at a time, with one walk shared between building a string
 * and writing straight to an Output.
 */
#include "admin/formats/html.h"

#include <cstdint>

#include "admin/formats/terminal_text.h"

namespace {

// Hands `text` to `put` in pieces, each as it stands in HTML.
template <typename Put>
void forEachHtmlPiece(std::string_view text, Put put) {
  std::size_t at = 0;
  forEachCharacter(text, [&](std::int32_t c, std::size_t length) {
    // Negative code points stand for bytes that are not UTF-8; C1 controls are replaced along with
    // them.
    if (c < 0 || (c >= 0x80 && c <= 0x9F)) {
      put("\uFFFD");
    } else if (c < 0x20 || c == 0x7F) {
      // Flipping bit 0x40 gives the caret letter: 0x1B becomes ^[ and 0x7F becomes ^?.
      const char caret[2] = {'^', static_cast<char>(c ^ 0x40)};
      put(std::string_view(caret, 2));
    } else if (c == '&') {
      put("&amp;");
    } else if (c == '<') {
      put("&lt;");
    } else if (c == '>') {
      put("&gt;");
    } else if (c == '"') {
      put("&quot;");
    } else if (c == '\'') {
      put("&#39;");
    } else {
      // `at` keeps the byte offset, so plain characters go out as slices of the input.
      put(text.substr(at, length));
    }
    at += length;
  });
}

}  // namespace

std::string htmlText(std::string_view text) {
  std::string shown;
  forEachHtmlPiece(text, [&](std::string_view piece) { shown += piece; });
  return shown;
}

void writeHtml(Output& out, std::string_view text) {
  forEachHtmlPiece(text, [&](std::string_view piece) { out << piece; });
}
