// The rules a booking's values keep as velvarin's add dialogue stores
// them, each broken rule told as a message: check holds every line of the
// ticket file to them, and amend every new value before it stores it, so
// that amend never writes what check would report.
#ifndef VELVARIN_ADMIN_FIELD_RULES_H_
#define VELVARIN_ADMIN_FIELD_RULES_H_

#include <functional>
#include <string>
#include <string_view>

#include "tickets/record_stream.h"

// Whether `text` is well-formed UTF-8.
bool isUtf8(std::string_view text);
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

using Tell = std::function<void(const std::string& message)>;

// `text` in quotes, as printable() shows it; of a text too long to read in
// a message, its start, then "…" and its length.
std::string quoted(std::string_view text);

// Tells each rule of field `f` that `text`, the field's line without its
// line break and without a CR before that, breaks: a booking number that
// is not 1 to 9999 in plain decimal, a show time that is not 1000 to 2300,
// other numbers that are no 32-bit integer in plain decimal, a text over
// its field's width, a ticket type that is empty or holds white space.
void valueProblems(Field f, std::string_view text, const Tell& tell);

// Tells what no line may hold, whatever its field: a NUL byte, and bytes
// that are not UTF-8.
void byteProblems(std::string_view text, const Tell& tell);

#endif  // VELVARIN_ADMIN_FIELD_RULES_H_
