#include "admin/common/field_rules.h"

#include <cstdint>
#include <optional>

#include "admin/formats/terminal_text.h"
#include "text/record_format.h"
#include "tickets/show.h"

std::string quoted(std::string_view text) {
  // Appended, not added: GCC 12 sees an overlap where a text is put
  // before a temporary string.
  std::string shown(1, '\'');
  shown.append(printableWithin(text, kNamedColumns)).push_back('\'');
  if (printablePrefix(text, kNamedColumns).size() < text.size()) {
    shown.append(" (")
        .append(std::to_string(text.size()))
        .append(text.size() == 1 ? " byte)" : " bytes)");
  }
  return shown;
}

std::string listedInWords(const std::vector<std::string>& parts) {
  std::string said;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) said += i + 1 == parts.size() ? " and " : ", ";
    said += parts[i];
  }
  return said;
}

void valueProblems(Field f, std::string_view text, const Tell& tell) {
  auto width = [&](std::string_view what, std::size_t most) {
    if (text.size() > most) {
      tell(std::string(what) + " is " + std::to_string(text.size()) + " bytes long, over " +
           std::to_string(most));
    }
  };
  auto between = [&](std::string_view what, std::int32_t first, std::int32_t last) {
    const std::optional<std::int32_t> number = writtenInt32(text);
    if (!number || *number < first || *number > last) {
      tell(std::string(what) + " " + quoted(text) + " is not " + std::to_string(first) + " to " +
           std::to_string(last) + " in plain decimal");
    }
  };
  auto integer = [&](std::string_view what) {
    if (!writtenInt32(text)) {
      tell(std::string(what) + " " + quoted(text) + " is not a 32-bit integer in plain decimal");
    }
  };
  switch (f) {
    case Field::booking:
      between("booking number", kFirstBookingNo, kLastBookingNo);
      break;
    case Field::customer:
      width("customer name", kCustomerWidth);
      break;
    case Field::movie:
      width("movie name", kMovieWidth);
      break;
    case Field::date:
      width("show date", kDateWidth);
      // A booking of no calendar day is in no show, and no seat limit holds it.
      if (!dayNumber(text)) tell("show date " + quoted(text) + " is not a day written DD-MM-YYYY");
      break;
    case Field::time:
      between("show time", kEarliestTime, kLatestTime);
      break;
    case Field::guests:
      integer("number of guests");
      break;
    case Field::house:
      integer("house number");
      break;
    case Field::type:
      // The add dialogue reads the type as one word: never none at all.
      if (text.empty()) tell("ticket type is empty");
      width("ticket type", kTypeWidth);
      if (holdsWhiteSpace(text)) tell("ticket type " + quoted(text) + " holds white space");
      break;
    case Field::fee:
      integer("total fee");
      break;
  }
}

void byteProblems(std::string_view text, const Tell& tell) {
  if (cleanText(text)) return;
  if (text.find('\0') != std::string_view::npos) tell("NUL byte");
  if (!isUtf8(text)) tell("bytes that are not valid UTF-8");
}

bool isUtf8(std::string_view text) {
  return wellFormed(reinterpret_cast<const unsigned char*>(text.data()), text.size(), false);
}

bool cleanText(std::string_view text) {
  return wellFormed(reinterpret_cast<const unsigned char*>(text.data()), text.size(), true);
}

bool StepWatch::add(const RawRecord& r) {
  if (out_) return true;
  // A line the end of the file cut off, or that repair added empty in its
  // place, says nothing of the step.
  auto number = [&](Field f) {
    const std::string_view text = withoutCrLf(r[f]);
    return static_cast<std::size_t>(f) >= r.lines || text.empty() || plainInt32(text).has_value();
  };
  const std::optional<std::int32_t> booking = plainInt32(withoutCrLf(r[Field::booking]));
  // A record followed by its empty line stands where a booking stands,
  // whatever its numbers: a reading out of step mostly finds none there.
  const bool placed = r.lines == kFields && (r.next == '\n' || r.next == '\r');
  // The end of the file cut short right after an odd record is what a line
  // added to the last booking leaves: the rest of it, read as a booking.
  const bool restOfOdd = run_ > 0 && r.lines < kFields;
  if (!restOfOdd && (placed || (booking && isBookingNo(*booking) && number(Field::time) &&
                                number(Field::house)))) {
    run_ = 0;
    booking_ = true;
    return false;
  }
  if (run_++ == 0) first_ = r.line;
  cut_ = r.lines < kFields;
  out_ = run_ >= 3;
  return out_;
}

bool StepWatch::end() {
  // Not one booking, and not even a booking's lines at the end: a file of
  // other things, such as a binary one. Or an odd record with the end of
  // the file cut short after it: a line added to the last booking.
  out_ = out_ || (run_ > 0 && cut_ && (!booking_ || run_ >= 2));
  return out_;
}
