#include "admin/shows.h"

#include <optional>

#include "admin/commands.h"
#include "admin/text.h"

bool showBefore(const ShowKey& a, const ShowKey& b) {
  if (a.date != b.date) {
    // A day has one DD-MM-YYYY text: two texts are two days, or not dates.
    const std::optional<std::int64_t> da = dayNumber(a.date);
    const std::optional<std::int64_t> db = dayNumber(b.date);
    if (da && db) return *da < *db;
    if (da || db) return da.has_value();
    return a.date < b.date;
  }
  if (a.time != b.time) return a.time < b.time;
  return a.house < b.house;
}

std::string showName(const ShowKey& key) {
  return printable(key.date) + " " + std::to_string(key.time) + " house " +
         std::to_string(key.house);
}
