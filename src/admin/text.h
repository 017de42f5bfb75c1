// Field texts as the tool shows them: UTF-8, JSON, CSV and the width a
// text takes on a terminal. The number grammars are the record's, in
// text/record_format.h.
#ifndef VELVARIN_ADMIN_TEXT_H_
#define VELVARIN_ADMIN_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "admin/output.h"
#include "tickets/bytes.h"

// Whether `text` is well-formed UTF-8.
bool isUtf8(std::string_view text);

// Calls `each(codePoint, length)` for every character of `text`, with -1
// for each maximal run of bytes that is not well-formed UTF-8, as the
// Unicode standard recommends replacing them.
template <typename Each>
void forEachCharacter(std::string_view text, Each each);

// Writes `text` as a JSON string: UTF-8 as is, bytes that are not UTF-8 as
// U+FFFD, quotes, backslashes and control characters escaped.
void writeJsonString(Output& out, std::string_view text);
// Writes `text` as a JSON number if writtenInt32 takes it (so not "-0"),
// else as a string.
void writeJsonValue(Output& out, std::string_view text);
// Whether the lines of `text` can stand in CSV as they are: no comma,
// quote or CR (a line break between fields is not checked).
bool csvPlainLines(std::string_view text);
// Whether `text` holds no NUL and no CR and is well-formed UTF-8: nothing
// for a check of bytes to look at more closely.
bool cleanText(std::string_view text);

// A line's text without the CR of a CR LF line end: only a text that ends
// in exactly one CR loses it, so that taking it away again changes nothing.
inline std::string_view withoutCrLf(std::string_view text) {
  if (text.ends_with('\r') && !text.substr(0, text.size() - 1).ends_with('\r')) {
    text.remove_suffix(1);
  }
  return text;
}

// Writes `text` as one CSV field, quoted only when it must be.
void writeCsvField(Output& out, std::string_view text);

// `text` as it can stand in a table on a terminal: control characters in
// caret notation (^M), bytes that are not UTF-8 as U+FFFD.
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

#endif  // VELVARIN_ADMIN_TEXT_H_
