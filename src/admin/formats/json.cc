#include "admin/formats/json.h"

#include <cstdint>

#include "text/record_format.h"
#include "tickets/bytes.h"

namespace {

// Bytes that a JSON string cannot hold as they are.
struct ByteClass {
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
