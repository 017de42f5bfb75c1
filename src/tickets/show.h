// A show: every booking of one calendar day, show time and house. Both
// programs tell shows apart by this key alone: the guarded booking counts a
// show's guests under the writers' lock, and velvarin-admin lists, checks,
// reports and cancels shows.
#ifndef VELVARIN_TICKETS_SHOW_H_
#define VELVARIN_TICKETS_SHOW_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/record_format.h"
#include "tickets/record_stream.h"

// A show's key. Two spellings of one day, time or house ("24-12-2026\r",
// "01930", "+01") name the same show.
struct ShowKey {
  std::int32_t day = 0;  // as dayNumber counts days
  std::int32_t time = 0;
  std::int32_t house = 0;
  bool operator==(const ShowKey&) const = default;
};

// A date written DD-MM-YYYY (two digits, two digits, four digits, '-'
// between) naming a real calendar day, as a day count; white space and a
// CR around it are let be.
std::optional<std::int32_t> dayNumber(std::string_view date);
// The day `day` of dayNumber, written DD-MM-YYYY.
std::string dateText(std::int32_t day);

// A show time or house number: decimal digits, leading zeros and a sign
// allowed, white space and a CR around them let be; nothing past 32 bits.
std::optional<std::int32_t> showNumber(std::string_view text);

// The show of a date, time and house as written: nothing when the date is
// no calendar day or the time or house no number.
inline std::optional<ShowKey> showKeyOf(std::string_view date, std::string_view time,
                                        std::string_view house) {
  const std::optional<std::int32_t> day = dayNumber(date);
  const std::optional<std::int32_t> t = showNumber(time);
  const std::optional<std::int32_t> h = showNumber(house);
  if (!day || !t || !h) return std::nullopt;
  return ShowKey{*day, *t, *h};
}

// The show of the booking `r`, if it is in one.
inline std::optional<ShowKey> showOf(const RawRecord& r) {
  return showKeyOf(r[Field::date], r[Field::time], r[Field::house]);
}

// The seats that guests written `text` take: guests that are no number, or
// fewer than none, take none, so that no booking gives seats back.
inline std::int32_t seatsTaken(std::string_view text) {
  const std::optional<std::int32_t> guests = showNumber(text);
  return guests && *guests > 0 ? *guests : 0;
}

// A booking's place in its show.
struct Seated {
  ShowKey show;
  std::int32_t guests = 0;  // the seats it takes
};

// The show of the booking `r` and the seats it takes, if it is in a show.
inline std::optional<Seated> seatedIn(const RawRecord& r) {
  const std::optional<ShowKey> show = showOf(r);
  if (!show) return std::nullopt;
  return Seated{*show, seatsTaken(r[Field::guests])};
}

// Whether the booking `r` is one of `show`.
inline bool bookedFor(const RawRecord& r, const ShowKey& show) { return showOf(r) == show; }

// Whether the show date `date` lies within the days `from` to `to`: always
// when neither is given; null when one is and `date` is no such day.
inline std::optional<bool> withinDays(std::string_view date,
                                      const std::optional<std::int64_t>& from,
                                      const std::optional<std::int64_t>& to) {
  if (!from && !to) return true;
  const std::optional<std::int32_t> day = dayNumber(date);
  if (!day) return std::nullopt;
  return (!from || *day >= *from) && (!to || *day <= *to);
}

#endif  // VELVARIN_TICKETS_SHOW_H_
