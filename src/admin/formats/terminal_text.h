// Texts as they stand on a terminal: control characters made visible,
// bytes that are not UTF-8 replaced, and the columns each text takes.
#ifndef VELVARIN_ADMIN_FORMATS_TERMINAL_TEXT_H_
#define VELVARIN_ADMIN_FORMATS_TERMINAL_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "admin/formats/output.h"
#include "tickets/bytes.h"

// Calls `each(codePoint, length)` for every character of `text`, with -1
// for each maximal run of bytes that is not well-formed UTF-8, as the
// Unicode standard recommends replacing them.
template <typename Each>
void forEachCharacter(std::string_view text, Each each);

// `text` as it can stand in a table on a terminal: control characters in
// caret notation (^M, M-^[ for U+009B: text/control_characters.h), bytes
// that are not UTF-8 as U+FFFD.
std::string printable(std::string_view text);
// Writes printable(text), and the terminal columns it takes, without making
// it whole: a long text is held once.
void writePrintable(Output& out, std::string_view text);
std::size_t printableWidth(std::string_view text);
// The start of `text` whose printable form takes at most `columns`
// columns: whole grapheme clusters only, so that a letter keeps its marks
// and an emoji its modifiers and the emoji joined to it.
std::string_view printablePrefix(std::string_view text, std::size_t columns);
// What marks a text cut short to fit: one column.
inline constexpr std::string_view kCutMark = "\u2026";
// printable(text) if it takes at most `columns` columns (at least 1); else
// its start and kCutMark, in `columns` columns.
std::string printableWithin(std::string_view text, std::size_t columns);
// The most columns a message gives a text it names: more than any text
// velvarin writes takes.
inline constexpr std::size_t kNamedColumns = 64;

// --- template definition ---

template <typename Each>
void forEachCharacter(std::string_view text, Each each) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t left = text.size();
  while (left > 0) {
    std::int32_t codePoint = 0;
    std::size_t length = decodeUtf8(p, left, codePoint);
    each(codePoint, length);
    p += length;
    left -= length;
  }
}

#endif  // VELVARIN_ADMIN_FORMATS_TERMINAL_TEXT_H_
