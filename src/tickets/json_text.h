// Texts as JSON strings, as the journal holds them and velvarin-admin
// writes them: one escaping for both, whatever they write into.
#ifndef VELVARIN_TICKETS_JSON_TEXT_H_
#define VELVARIN_TICKETS_JSON_TEXT_H_

#include <cstdint>
#include <string_view>

#include "text/record_format.h"
#include "tickets/bytes.h"

// The bytes that a JSON string cannot hold as they are: control
// characters, quote, backslash, and every byte beyond ASCII, which is
// looked at as UTF-8. A table, for a text is mostly plain bytes.
struct JsonSpecialBytes {
  bool special[256] = {};
  constexpr JsonSpecialBytes() {
    for (int c = 0; c < 0x20; ++c) special[c] = true;
    for (int c = 0x80; c < 0x100; ++c) special[c] = true;
    special[static_cast<unsigned char>('"')] = special[static_cast<unsigned char>('\\')] = true;
  }
};
inline constexpr JsonSpecialBytes kJsonSpecialBytes;

// Gives `put` (called with a std::string_view) `text` as a JSON string, in
// pieces: UTF-8 as it is, bytes that are no UTF-8 as U+FFFD, so that every
// reader takes it; quotes, backslashes and control characters escaped. In
// the header, so that each writer puts the pieces straight where they go.
template <typename Put>
void putJsonString(std::string_view text, Put&& put) {
  static constexpr char kHex[] = "0123456789abcdef";
  put(std::string_view("\""));
  while (!text.empty()) {
    // Runs of plain ASCII go whole; the rest a character at a time.
    std::size_t plain = 0;
    while (plain < text.size() &&
           !kJsonSpecialBytes.special[static_cast<unsigned char>(text[plain])]) {
      ++plain;
    }
    if (plain > 0) put(text.substr(0, plain));
    text.remove_prefix(plain);
    if (text.empty()) break;
    std::int32_t codePoint = 0;
    const std::size_t length =
        decodeUtf8(reinterpret_cast<const unsigned char*>(text.data()), text.size(), codePoint);
    switch (codePoint) {
      case -1:
        put(std::string_view("\xEF\xBF\xBD"));
        break;
      case '"':
        put(std::string_view("\\\""));
        break;
      case '\\':
        put(std::string_view("\\\\"));
        break;
      case '\b':
        put(std::string_view("\\b"));
        break;
      case '\f':
        put(std::string_view("\\f"));
        break;
      case '\n':
        put(std::string_view("\\n"));
        break;
      case '\r':
        put(std::string_view("\\r"));
        break;
      case '\t':
        put(std::string_view("\\t"));
        break;
      default:
        if (codePoint < 0x20) {
          const char escape[] = {'\\', 'u', '0', '0', kHex[codePoint >> 4], kHex[codePoint & 15]};
          put(std::string_view(escape, sizeof escape));
        } else {
          put(text.substr(0, length));
        }
    }
    text.remove_prefix(length);
  }
  put(std::string_view("\""));
}

// Gives `put` a booking's field as stored: a JSON number where it reads
// back as the same text (writtenInt32, so not "-0": as the number 0 it
// would read back as "0"), else a JSON string.
template <typename Put>
void putJsonValue(std::string_view text, Put&& put) {
  if (writtenInt32(text)) {
    put(text);
  } else {
    putJsonString(text, put);
  }
}

#endif  // VELVARIN_TICKETS_JSON_TEXT_H_
