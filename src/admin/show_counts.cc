#include "admin/show_counts.h"

#include <algorithm>

ShowCounts::ShowCounts(std::optional<std::string_view> named) {
  if (named) named_ = std::string(*named);
}

void ShowCounts::addFirst(Counts& counts, std::string_view movie, const TextPrint& print) {
  counts.firstMovie = static_cast<std::uint32_t>(movies_.indexOf(movie));
  counts.firstPrint = print;
}

void ShowCounts::addLater(Counts& counts, std::string_view movie) {
  const auto m = static_cast<std::uint32_t>(movies_.indexOf(movie));
  if (counts.further == kNone) {
    counts.further = static_cast<std::uint32_t>(lists_.size());
    lists_.emplace_back();
  }
  const std::uint32_t list = counts.further;
  Further& further = lists_[list];
  const std::uint64_t bit = m < 64 ? std::uint64_t{1} << m : 0;
  if ((further.bits & bit) != 0) return;
  const auto known = static_cast<std::uint32_t>(later_.size());
  if (bit == 0) {
    // The others: a short list is walked; in a long one they are looked up
    // by list and movie at once, so that a show of many movies costs no
    // more a booking than one of a few.
    if (further.count > kShortList) {
      if (longLists_.find(pairOf(list, m), known) != known) return;
    } else {
      for (std::uint32_t l = further.latest; l != kNone; l = later_[l].before) {
        if (later_[l].movie == m) return;
      }
    }
  }
  further.bits |= bit;
  later_.push_back({m, further.latest});
  further.latest = known;
  if (++further.count == kShortList + 1) {
    // The list grows long: its movies from 64 up go into the look-up.
    for (std::uint32_t l = known; l != kNone; l = later_[l].before) {
      if (later_[l].movie >= 64) longLists_.find(pairOf(list, later_[l].movie), l);
    }
  }
}

ShowCounts::Shows ShowCounts::shows() {
  Shows all;
  all.reserve(index_.size());
  // Shows met one after the other are mostly on one date.
  std::string lastDate;
  std::uint32_t date = 0;
  index_.forEach([&](const ShowKey& key, const Counts& /*unused*/) {
    if (all.empty() || key.date != lastDate) {
      lastDate = key.date;
      date = static_cast<std::uint32_t>(dates_.indexOf(key.date));
    }
    all.push_back({date, key.time, key.house, static_cast<std::uint32_t>(all.size())});
  });
  return all;
}

void ShowCounts::moviesOf(const Show& show, std::vector<std::string_view>& movies) const {
  const Counts& counts = countsOf(show);
  movies.clear();
  movies.emplace_back(movies_.entries()[counts.firstMovie].first);
  if (counts.further == kNone) return;
  // The further movies are linked latest first.
  for (std::uint32_t l = lists_[counts.further].latest; l != kNone; l = later_[l].before) {
    movies.emplace_back(movies_.entries()[later_[l].movie].first);
  }
  std::reverse(movies.begin() + 1, movies.end());
}

std::vector<std::string_view> ShowCounts::dates() const {
  std::vector<std::string_view> texts;
  for (const auto& [text, unused] : dates_.entries()) texts.emplace_back(text);
  return texts;
}
