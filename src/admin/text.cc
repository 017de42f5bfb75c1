/*
 * Writes text for JSON, CSV and the terminal. The JSON and CSV writers escape or quote only what
 * their format needs and pass other bytes through in runs. The terminal helpers decode UTF-8, show
 * control characters in caret notation and bad bytes as U+FFFD, and count columns with the
 * zero-width and wide range tables. This lets printable, writePrintable, printableWidth and
 * printablePrefix agree on how a text is shown.
 */
#include "admin/text.h"

#include <array>

#include "text/record_format.h"
#include "tickets/bytes.h"

namespace {

// Bytes that a JSON string cannot hold as they are.
struct ByteClass {
  // Every byte of 0x80 and above is marked, so UTF-8 sequences go through the decoder one
  // character at a time; DEL is not marked and passes as it is.
  bool json[256] = {};
  constexpr ByteClass() {
    for (int c = 0; c < 0x20; ++c) json[c] = true;
    for (int c = 0x80; c < 0x100; ++c) json[c] = true;
    json[static_cast<unsigned char>('"')] = json[static_cast<unsigned char>('\\')] = true;
  }
};
constexpr ByteClass kSpecial;

}  // namespace

void writeJsonString(Output& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out << '"';
  // Runs of plain ASCII go out whole; the rest a character at a time.
  while (!text.empty()) {
    std::size_t plain = 0;
    while (plain < text.size() && !kSpecial.json[static_cast<unsigned char>(text[plain])]) ++plain;
    out << text.substr(0, plain);
    text.remove_prefix(plain);
    if (text.empty()) break;
    std::int32_t codePoint = 0;
    std::size_t length =
        decodeUtf8(reinterpret_cast<const unsigned char*>(text.data()), text.size(), codePoint);
    // A malformed sequence (-1) becomes U+FFFD, and a well-formed non-ASCII character is copied as
    // its own bytes.
    switch (codePoint) {
      case -1:
        out << "\xEF\xBF\xBD";
        break;
      case '"':
        out << "\\\"";
        break;
      case '\\':
        out << "\\\\";
        break;
      case '\b':
        out << "\\b";
        break;
      case '\f':
        out << "\\f";
        break;
      case '\n':
        out << "\\n";
        break;
      case '\r':
        out << "\\r";
        break;
      case '\t':
        out << "\\t";
        break;
      default:
        if (codePoint < 0x20) {
          out << "\\u00" << kHex[codePoint >> 4] << kHex[codePoint & 15];
        } else {
          out << text.substr(0, length);
        }
    }
    text.remove_prefix(length);
  }
  out << '"';
}

void writeJsonValue(Output& out, std::string_view text) {
  // "-0" stays a string: as the number 0 it would read back as "0".
  if (writtenInt32(text)) {
    out << text;
  } else {
    writeJsonString(out, text);
  }
}

bool csvPlainLines(std::string_view text) {
  return !anyOf(text.data(), text.size(), ',', '"', '\r');
}

bool isUtf8(std::string_view text) {
  return wellFormed(reinterpret_cast<const unsigned char*>(text.data()), text.size(), false);
}

bool cleanText(std::string_view text) {
  return wellFormed(reinterpret_cast<const unsigned char*>(text.data()), text.size(), true);
}

void writeCsvField(Output& out, std::string_view text) {
  // Text that passes csvPlainLines and holds no LF goes out bare; anything else is quoted with its
  // quotes doubled.
  if (csvPlainLines(text) && text.find('\n') == std::string_view::npos) {
    out << text;
    return;
  }
  out << '"';
  // Example: a"b is written as "a""b": the text up to and including each quote, then one more
  // quote, then the rest.
  for (std::size_t from = 0;;) {
    std::size_t quote = text.find('"', from);
    out << text.substr(from, quote == std::string_view::npos ? quote : quote + 1 - from);
    if (quote == std::string_view::npos) break;
    out << '"';
    from = quote + 1;
  }
  out << '"';
}

namespace {

struct Range {
  std::int32_t first;
  std::int32_t last;
};

// Characters that take no column of their own: combining marks and the
// zero-width format characters most often met.
constexpr std::array<Range, 14> kZeroWidth = {{{0x0300, 0x036F},
                                               {0x0483, 0x0489},
                                               {0x0591, 0x05BD},
                                               {0x0610, 0x061A},
                                               {0x064B, 0x065F},
                                               {0x0E31, 0x0E3A},
                                               {0x1AB0, 0x1AFF},
                                               {0x1DC0, 0x1DFF},
                                               {0x200B, 0x200F},
                                               {0x202A, 0x202E},
                                               {0x2060, 0x2064},
                                               {0x20D0, 0x20FF},
                                               {0xFE00, 0xFE0F},
                                               {0xFE20, 0xFE2F}}};

// Characters that take two columns: East Asian wide and fullwidth forms,
// and emoji.
constexpr std::array<Range, 13> kWide = {{{0x1100, 0x115F},
                                          {0x2329, 0x232A},
                                          {0x2E80, 0x303E},
                                          {0x3040, 0xA4CF},
                                          {0xAC00, 0xD7A3},
                                          {0xF900, 0xFAFF},
                                          {0xFE10, 0xFE19},
                                          {0xFE30, 0xFE6F},
                                          {0xFF00, 0xFF60},
                                          {0xFFE0, 0xFFE6},
                                          {0x1F300, 0x1F64F},
                                          {0x1F900, 0x1F9FF},
                                          {0x20000, 0x3FFFD}}};

template <std::size_t N>
bool within(const std::array<Range, N>& ranges, std::int32_t codePoint) {
  for (const Range& r : ranges) {
    if (codePoint >= r.first && codePoint <= r.last) return true;
  }
  return false;
}

// Whether a character is shown in its place of its own: a control
// character in caret notation, bytes that are not UTF-8 (-1) as U+FFFD.
constexpr bool replaced(std::int32_t codePoint) { return codePoint < 0x20 || codePoint == 0x7F; }

// The terminal columns a character takes as printable shows it.
std::size_t columnsOf(std::int32_t codePoint) {
  // Bad bytes (-1) show as one U+FFFD taking one column; a control shows as two caret characters
  // taking two columns.
  if (replaced(codePoint)) return codePoint < 0 ? 1 : 2;
  if (within(kZeroWidth, codePoint)) return 0;
  // A character in neither table counts as one column.
  return within(kWide, codePoint) ? 2 : 1;
}

// Hands `text` as it can stand on a terminal to `piece`, a run of
// characters or one replacement at a time, each with the columns it takes.
template <typename Piece>
void forEachPrintable(std::string_view text, Piece piece) {
  // at is the byte offset of the character being looked at; runStart and runWidth describe the run
  // not yet handed on.
  std::size_t at = 0;
  std::size_t runStart = 0;
  std::size_t runWidth = 0;
  auto endRun = [&] {
    // Consecutive characters that need no replacement go to piece as one slice of the original
    // text, with their columns summed.
    if (at > runStart) piece(text.substr(runStart, at - runStart), runWidth);
    runWidth = 0;
  };
  forEachCharacter(text, [&](std::int32_t codePoint, std::size_t length) {
    if (replaced(codePoint)) {
      endRun();
      if (codePoint < 0) {
        piece("\xEF\xBF\xBD", columnsOf(codePoint));
      } else {
        // XOR with 0x40 gives the caret character: 0x01 becomes ^A, 0x1B becomes ^[ and 0x7F
        // becomes ^?.
        const char caret[2] = {'^', static_cast<char>(codePoint ^ 0x40)};
        piece(std::string_view(caret, 2), columnsOf(codePoint));
      }
      // The run restarts after the replaced character, so its bytes are never passed on as they
      // are.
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
  std::size_t at = 0;
  for (std::size_t used = 0; at < text.size();) {
    std::int32_t codePoint = 0;
    const std::size_t length = decodeUtf8(bytes + at, text.size() - at, codePoint);
    used += columnsOf(codePoint);
    // Stops before the first character that would pass the limit; zero-width marks after the last
    // character that fits are still taken, since they add no columns.
    if (used > columns) break;
    at += length;
  }
  return text.substr(0, at);
}

std::string printableWithin(std::string_view text, std::size_t columns) {
  const std::string_view start = printablePrefix(text, columns);
  // Text that fits whole gets no mark.
  if (start.size() == text.size()) return printable(text);
  // When text is cut, one column fewer than `columns` is kept and kCutMark is appended.
  return printable(printablePrefix(start, columns - 1)).append(kCutMark);
}
