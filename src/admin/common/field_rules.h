// The rules a booking's values keep as velvarin's add dialogue stores
// them, each broken rule told as a message: check holds every line of the
// ticket file to them, and amend every new value before it stores it, so
// that amend never writes what check would report.
#ifndef VELVARIN_ADMIN_FIELD_RULES_H_
#define VELVARIN_ADMIN_FIELD_RULES_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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
// `parts` as a message lists them: "a, b and c".
std::string listedInWords(const std::vector<std::string>& parts);

// Tells each rule of field `f` that `text`, the field's line without its
// line break and without a CR before that, breaks: a booking number that
// is not 1 to 9999 in plain decimal, a show time that is not 1000 to 2300,
// other numbers that are no 32-bit integer in plain decimal, a text over
// its field's width, a ticket type that is empty or holds white space.
void valueProblems(Field f, std::string_view text, const Tell& tell);

// Tells what no line may hold, whatever its field: a NUL byte, and bytes
// that are not UTF-8.
void byteProblems(std::string_view text, const Tell& tell);

// Watches the records of a file, in order, for the point from which they no
// longer read as bookings: three in a row whose booking number is no number
// 1 to 9999 or whose time or house is no number, and which no empty line
// follows; or a file where no record reads as a booking and the last is cut
// short. A line added inside a booking puts every later one so out of step;
// a CSV export or a binary file reads so from its start. One or two such
// records among bookings are only odd ones.
class StepWatch {
 public:
  // Takes the next record; true once the reading is out of step.
  bool add(const RawRecord& r);
  // Told at the end of the file; true once the reading is out of step.
  bool end();
  [[nodiscard]] bool outOfStep() const { return out_; }
  // Whether the last record was odd, and the run it begins may yet prove
  // the reading out of step.
  [[nodiscard]] bool inDoubt() const { return run_ > 0 && !out_; }
  // The first line of the first record of that run.
  [[nodiscard]] std::uint64_t since() const { return first_; }

 private:
  unsigned run_ = 0;
  std::uint64_t first_ = 0;
  bool booking_ = false;  // a record read as a booking
  bool cut_ = false;      // the last record was cut short
  bool out_ = false;
};

// What check and repair say at StepWatch::since().
inline constexpr std::string_view kOutOfStep =
    "from this booking on the lines read as no bookings (three in a row with no booking number "
    "1 to 9999, or with a time or house that is no number, and no empty line after): a line added "
    "or lost at or before it puts them out of step";

#endif  // VELVARIN_ADMIN_FIELD_RULES_H_
