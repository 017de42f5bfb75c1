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
