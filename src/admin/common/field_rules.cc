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
    shown.append(" (").append(std::to_string(text.size())).append(" bytes)");
  }
  return shown;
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
