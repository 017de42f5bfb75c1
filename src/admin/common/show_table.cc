/*
 * Gathers bookings into shows: ShowTable keeps one Counts per ShowKey, and TextNumbers numbers the
 * movie texts. A show stores its first movie inline, and each further distinct movie goes into
 * others_ as a (show number, movie number) pair, with othersMet_ dropping repeats. listed() sorts
 * the shows by day, time and house, and it also groups others_ by show. moviesOf depends on that
 * grouping, so it is only right after listed().
 */
#include "admin/common/show_table.h"

#include <algorithm>
#include <tuple>
#include <utility>

std::string showName(const ShowKey& key) {
  return dateText(key.day) + " " + std::to_string(key.time) + " house " + std::to_string(key.house);
}

ShowCounts::ShowCounts(std::optional<std::string_view> named) {
  if (named) named_ = std::string(*named);
}

void ShowCounts::add(const ShowKey& show, std::int32_t guests, std::string_view movie) {
  auto [counts, made] = shows_.find(show);
  ++counts.bookings;
  counts.guests += guests;
  if (named_ && movie == *named_) counts.named = true;
  if (made) {
    // find has just appended this show, so its number is its place, size minus one.
    counts.number = static_cast<std::uint32_t>(shows_.size() - 1);
    counts.firstMovie = movies_.numberOf(movie);
    return;
  }
  // Most bookings of a show are for its first movie.
  if (movie == movies_.text(counts.firstMovie)) return;
  const std::uint32_t m = movies_.numberOf(movie);
  // The key holds the show number in the high 32 bits and the movie number in the low, so each
  // show and movie pair is kept once. A movie met again for the same show inserts nothing.
  if (othersMet_.insert(std::uint64_t{counts.number} << 32 | m).second) {
    others_.emplace_back(counts.number, m);
    counts.otherMovies = true;
  }
}

std::vector<ShowCounts::Listed> ShowCounts::listed() {
  std::vector<Listed> shows;
  shows.reserve(shows_.size());
  shows_.forEach([&](const ShowKey& show, const Counts& counts) {
    shows.push_back({show, counts});
  });
  std::sort(shows.begin(), shows.end(), [](const Listed& a, const Listed& b) {
    return std::tuple(a.show.day, a.show.time, a.show.house) <
           std::tuple(b.show.day, b.show.time, b.show.house);
  });
  // Each show's other movies together, still in the order met.
  std::stable_sort(others_.begin(), others_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return shows;
}

void ShowCounts::moviesOf(const Counts& counts, std::vector<std::string_view>& movies) const {
  movies.assign(1, movies_.text(counts.firstMovie));
  if (!counts.otherMovies) return;
  // Only the show numbers are compared, so the 0 for the movie in the probe has no effect. The
  // range is every other movie of the show, in the order met, because the stable sort kept that
  // order.
  auto [from, to] =
      std::equal_range(others_.begin(), others_.end(), std::pair(counts.number, std::uint32_t{0}),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
  for (; from != to; ++from) movies.push_back(movies_.text(from->second));
}
