// A show: every booking with the same date text, show time and house. Both
// programs tell shows apart by this key alone: the guarded booking counts a
// show's guests under the writers' lock, and velvarin-admin lists, checks
// and reports shows.
#ifndef VELVARIN_TICKETS_SHOW_H_
#define VELVARIN_TICKETS_SHOW_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "text/record_format.h"
#include "tickets/record_stream.h"

// A show's key. The date is a view: of the record it was read from, or of
// a text that whoever keeps the key keeps.
struct ShowKey {
  std::string_view date;
  std::int32_t time = 0;
  std::int32_t house = 0;
  bool operator==(const ShowKey&) const = default;
};

// A booking's place in its show.
struct Seated {
  ShowKey show;
  std::int32_t guests = 0;
};

// The show and guests of the booking `r`: nothing when its guests, show
// time or house is no number, read as plainInt32 reads it.
inline std::optional<Seated> seatedIn(const RawRecord& r) {
  const std::optional<std::int32_t> guests = plainInt32(r[Field::guests]);
  const std::optional<std::int32_t> time = plainInt32(r[Field::time]);
  const std::optional<std::int32_t> house = plainInt32(r[Field::house]);
  if (!guests || !time || !house) return std::nullopt;
  return Seated{{r[Field::date], *time, *house}, *guests};
}

// Whether the booking `r` is one of `show`: its date the same text, its
// time and house, read as plainInt32 reads them, the same numbers.
inline bool bookedFor(const RawRecord& r, const ShowKey& show) {
  return r[Field::date] == show.date && plainInt32(r[Field::time]) == show.time &&
         plainInt32(r[Field::house]) == show.house;
}

// A show date as a day count, for DD-MM-YYYY naming a real calendar day.
std::optional<std::int64_t> dayNumber(std::string_view date);

// Whether the show date `date` lies within the days `from` to `to`: always
// when neither is given; null when one is and `date` is no such day.
inline std::optional<bool> withinDays(std::string_view date,
                                      const std::optional<std::int64_t>& from,
                                      const std::optional<std::int64_t>& to) {
  if (!from && !to) return true;
  const std::optional<std::int64_t> day = dayNumber(date);
  if (!day) return std::nullopt;
  return (!from || *day >= *from) && (!to || *day <= *to);
}

#endif  // VELVARIN_TICKETS_SHOW_H_
