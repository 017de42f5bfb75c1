#include "admin/formats/terminal_text.h"

#include <utf8proc.h>

#include "text/control_characters.h"
#include "text/record_format.h"
#include "tickets/bytes.h"

namespace {

// Whether a character is shown in its place of its own: a control
// character in caret notation, bytes that are not UTF-8 (-1) as U+FFFD.
constexpr bool replaced(std::int32_t codePoint) {
  return codePoint < 0 || isControlCharacter(codePoint);
}

// The terminal columns a character takes as printable shows it.
std::size_t columnsOf(std::int32_t codePoint) {
  if (replaced(codePoint)) return codePoint < 0 ? 1 : caretNotation(codePoint).size();
  // Most characters of a name are ASCII; asking the library for each of
  // them made a listing of a year's file a fifth slower.
  if (codePoint < 0x80) return 1;
  return static_cast<std::size_t>(utf8proc_charwidth(codePoint));
}

// Whether `codePoint` belongs to the grapheme cluster of the one before it
// (`previous`), as a mark to its letter or a modifier to its emoji; `state`
// carries what the rules need of earlier characters, 0 at the start. Bytes
// that are not UTF-8 (-1) stand alone, as their U+FFFD does.
bool joinsCluster(std::int32_t previous, std::int32_t codePoint, utf8proc_int32_t& state) {
  if (previous < 0 || codePoint < 0) {
    state = 0;
    return false;
  }
  return !utf8proc_grapheme_break_stateful(previous, codePoint, &state);
}

// Hands `text` as it can stand on a terminal to `piece`, a run of
// characters or one replacement at a time, each with the columns it takes.
template <typename Piece>
void forEachPrintable(std::string_view text, Piece piece) {
  std::size_t at = 0;
  std::size_t runStart = 0;
  std::size_t runWidth = 0;
  auto endRun = [&] {
    if (at > runStart) piece(text.substr(runStart, at - runStart), runWidth);
    runWidth = 0;
  };
  forEachCharacter(text, [&](std::int32_t codePoint, std::size_t length) {
    if (replaced(codePoint)) {
      endRun();
      piece(codePoint < 0 ? "\xEF\xBF\xBD" : caretNotation(codePoint), columnsOf(codePoint));
      runStart = at + length;
    } else {
      runWidth += columnsOf(codePoint);
    }
    at += length;
  });
  endRun();
}

}  // namespace

std::string printable(std::string_view text) {
  std::string shown;
  forEachPrintable(text, [&](std::string_view piece, std::size_t) { shown += piece; });
  return shown;
}

void writePrintable(Output& out, std::string_view text) {
  forEachPrintable(text, [&](std::string_view piece, std::size_t) { out << piece; });
}

std::size_t printableWidth(std::string_view text) {
  std::size_t width = 0;
  forEachPrintable(text, [&](std::string_view, std::size_t columns) { width += columns; });
  return width;
}

std::string_view printablePrefix(std::string_view text, std::size_t columns) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t cluster = 0;  // where the cluster of the character at `at` starts
  std::size_t used = 0;
  std::int32_t previous = -1;
  utf8proc_int32_t state = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::int32_t codePoint = 0;
    const std::size_t length = decodeUtf8(bytes + at, text.size() - at, codePoint);
    if (!joinsCluster(previous, codePoint, state)) cluster = at;
    used += columnsOf(codePoint);
    if (used > columns) return text.substr(0, cluster);
    previous = codePoint;
    at += length;
  }
  return text;
}

std::string printableWithin(std::string_view text, std::size_t columns) {
  const std::string_view start = printablePrefix(text, columns);
  if (start.size() == text.size()) return printable(text);
  return printable(printablePrefix(start, columns - 1)).append(kCutMark);
}
