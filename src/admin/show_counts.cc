/*
 * Gathers bookings per show: add finds or makes the show's Counts, numbers a new show in the order
 * first met and keeps its first movie inline, and records each further distinct movie as a (show
 * number, movie number) pair in others_. listed sorts the shows for printing and groups others_ by
 * show number. moviesOf depends on that grouping, so listed is called after the last add and
 * before any moviesOf.
 */
#include "admin/show_counts.h"

#include <algorithm>
#include <tuple>

ShowCounts::ShowCounts(std::optional<std::string_view> named) {
  if (named) named_ = std::string(*named);
}

void ShowCounts::add(const ShowKey& show, std::int32_t guests, std::string_view movie) {
  // counts stays good for the rest of this call, since the movie numbering below does not touch
  // shows_.
  auto [counts, made] = shows_.find(show);
  ++counts.bookings;
  counts.guests += guests;
  if (named_ && movie == *named_) counts.named = true;
  if (made) {
    counts.number = static_cast<std::uint32_t>(shows_.size() - 1);
    counts.firstMovie = movies_.numberOf(movie);
    return;
  }
  // Most bookings of a show are for its first movie.
  if (movie == movies_.text(counts.firstMovie)) return;
  const std::uint32_t m = movies_.numberOf(movie);
  // The show number sits in the high 32 bits and the movie number in the low ones, so each pair
  // has one key and a repeat adds nothing.
  if (othersMet_.insert(std::uint64_t{counts.number} << 32 | m).second) {
    others_.emplace_back(counts.number, m);
    counts.otherMovies = true;
  }
}

std::vector<ShowCounts::Listed> ShowCounts::listed() {
  // A date is read as a day once a show, not once a comparison.
  struct Sorted {
    std::optional<std::int64_t> day;
    Listed listed;
  };
  std::vector<Sorted> sorted;
  sorted.reserve(shows_.size());
  shows_.forEach([&](const ShowKey& show, const Counts& counts) {
    sorted.push_back({dayNumber(show.date), {show, &counts}});
  });
  std::sort(sorted.begin(), sorted.end(), [](const Sorted& a, const Sorted& b) {
    const ShowKey& x = a.listed.show;
    const ShowKey& y = b.listed.show;
    if (a.day.has_value() != b.day.has_value()) return a.day.has_value();
    // Two texts of one day are the same text.
    return std::tuple(a.day.value_or(0), x.date, x.time, x.house) <
           std::tuple(b.day.value_or(0), y.date, y.time, y.house);
  });
  std::vector<Listed> shows;
  shows.reserve(sorted.size());
  for (const Sorted& s : sorted) shows.push_back(s.listed);
  // Each show's other movies together, still in the order met.
  std::stable_sort(others_.begin(), others_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return shows;
}

void ShowCounts::moviesOf(const Counts& counts, std::vector<std::string_view>& movies) const {
  movies.assign(1, movies_.text(counts.firstMovie));
  if (!counts.otherMovies) return;
  // equal_range relies on others_ being sorted by show number, as listed leaves it.
  auto [from, to] =
      std::equal_range(others_.begin(), others_.end(), std::pair(counts.number, std::uint32_t{0}),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
  for (; from != to; ++from) movies.push_back(movies_.text(from->second));
}
