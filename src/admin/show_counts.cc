#include "admin/show_counts.h"

#include <algorithm>

ShowCounts::ShowCounts(std::optional<std::string_view> named) {
  if (named) namedMovie_ = static_cast<std::uint32_t>(movies_.indexOf(*named));
}

std::size_t ShowCounts::hash(const Booking& b) {
  // The finishing steps of MurmurHash3: every bit of the key moves the low
  // bits that pick the slot.
  std::uint64_t k =
      b.date * 0x9E3779B97F4A7C15ULL ^ (std::uint64_t{static_cast<std::uint32_t>(b.time)} << 32 |
                                        static_cast<std::uint32_t>(b.house));
  k ^= k >> 33;
  k *= 0xFF51AFD7ED558CCDULL;
  k ^= k >> 33;
  k *= 0xC4CEB9FE1A85EC53ULL;
  return static_cast<std::size_t>(k ^ (k >> 33));
}

void ShowCounts::add(const ShowKey& show, std::int32_t guests, std::string_view movie) {
  const Booking b{static_cast<std::uint32_t>(dates_.indexOf(show.date)), show.time, show.house,
                  guests, static_cast<std::uint32_t>(movies_.indexOf(movie))};
  // A slot may lie across two cache lines.
  const Slot* slot = &slots_[hash(b) & (slots_.size() - 1)];
  __builtin_prefetch(slot, 1);
  __builtin_prefetch(reinterpret_cast<const char*>(slot + 1) - 1, 1);
  if (waiters_ == kAhead) {
    count(waiting_[next_]);
  } else {
    ++waiters_;
  }
  waiting_[next_] = b;
  next_ = (next_ + 1) % kAhead;
}

void ShowCounts::count(const Booking& b) {
  if (2 * (used_ + 1) > slots_.size()) grow();
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash(b) & mask;
  while (slots_[i].date != kNone &&
         (slots_[i].date != b.date || slots_[i].time != b.time || slots_[i].house != b.house)) {
    i = (i + 1) & mask;
  }
  Slot& s = slots_[i];
  if (s.date == kNone) {
    s.date = b.date;
    s.time = b.time;
    s.house = b.house;
    s.firstMovie = b.movie;
    s.show = static_cast<std::uint32_t>(used_++);
  }
  ++s.bookings;
  s.guests += b.guests;
  if (b.movie == namedMovie_ && (named_.empty() || named_.back() != s.show)) {
    named_.push_back(s.show);
  }
  // Most bookings of a show are for its first movie.
  if (b.movie == s.firstMovie) return;
  const std::uint64_t bit = b.movie < 64 ? std::uint64_t{1} << b.movie : 0;
  if ((s.movieBits & bit) != 0) return;
  if (bit == 0) {
    for (std::uint32_t m = s.laterMovies; m != kNone; m = later_[m].before) {
      if (later_[m].movie == b.movie) return;
    }
  }
  s.movieBits |= bit;
  later_.push_back({b.movie, s.show, s.laterMovies});
  s.laterMovies = static_cast<std::uint32_t>(later_.size() - 1);
}

void ShowCounts::drain() {
  for (; waiters_ > 0; --waiters_) count(waiting_[(next_ + kAhead - waiters_) % kAhead]);
}

void ShowCounts::grow() {
  Slots old(slots_.size() * 2);
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (s.date == kNone) continue;
    std::size_t i = hash({s.date, s.time, s.house, 0, 0}) & mask;
    while (slots_[i].date != kNone) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

std::vector<ShowCounts::Show> ShowCounts::shows() {
  drain();
  std::vector<Show> all(used_);
  for (const Slot& s : slots_) {
    if (s.date == kNone) continue;
    Show& show = all[s.show];
    show = {s.date, s.time, s.house, s.bookings, s.guests, {}, false};
    show.movies.emplace_back(movies_.entries()[s.firstMovie].first);
  }
  // The further movies in the order met, each to its show: a pass over
  // them, not a walk through each show's.
  for (const Later& l : later_) all[l.show].movies.emplace_back(movies_.entries()[l.movie].first);
  for (std::uint32_t show : named_) all[show].named = true;
  return all;
}

std::vector<std::string_view> ShowCounts::dates() const {
  std::vector<std::string_view> texts;
  for (const auto& [text, unused] : dates_.entries()) texts.emplace_back(text);
  return texts;
}
