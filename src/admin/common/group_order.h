// The order in which report, week and the page list their groups.
#ifndef VELVARIN_ADMIN_COMMON_GROUP_ORDER_H_
#define VELVARIN_ADMIN_COMMON_GROUP_ORDER_H_

#include <cstdint>
#include <optional>
#include <string_view>

#include "text/record_format.h"
#include "tickets/record_stream.h"
#include "tickets/show.h"

// Whether the group `a` comes before `b` when grouped by `by`: days by
// the calendar and houses and times by their numbers, before any text
// that is none; the rest byte by byte.
inline bool groupBefore(std::string_view a, std::string_view b, Field by) {
  auto rank = [by](std::string_view key) -> std::optional<std::int64_t> {
    if (by == Field::date) return dayNumber(key);
    if (by == Field::house || by == Field::time) return plainInt32(key);
    return std::nullopt;
  };
  const std::optional<std::int64_t> ra = rank(a);
  const std::optional<std::int64_t> rb = rank(b);
  if (ra && rb && *ra != *rb) return *ra < *rb;
  if (ra.has_value() != rb.has_value()) return ra.has_value();
  return a < b;
}

#endif  // VELVARIN_ADMIN_COMMON_GROUP_ORDER_H_
