// Shows as velvarin-admin gathers them: the bookings of each, found by the
// show's key in a hash map, once a booking.
#ifndef VELVARIN_ADMIN_SHOW_COUNTS_H_
#define VELVARIN_ADMIN_SHOW_COUNTS_H_

#include <tsl/robin_map.h>
#include <tsl/robin_set.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tickets/show.h"

template <typename Key, typename Value, typename Hash = std::hash<Key>>
using HashMap = tsl::robin_map<Key, Value, Hash>;

// Texts numbered from 0 in the order first met, each kept once.
class TextNumbers {
 public:
  // The number of `text`; a text met first is kept and gets the next one.
  std::uint32_t numberOf(std::string_view text) {
    if (auto at = numbers_.find(text); at != numbers_.end()) return at->second;
    const auto number = static_cast<std::uint32_t>(texts_.size());
    // A deque moves no text it holds, so the views stay good.
    numbers_.emplace(texts_.emplace_back(text), number);
    return number;
  }
  [[nodiscard]] std::string_view text(std::uint32_t number) const { return texts_[number]; }
  [[nodiscard]] std::size_t size() const { return texts_.size(); }

 private:
  std::deque<std::string> texts_;
  HashMap<std::string_view, std::uint32_t> numbers_;  // views of texts_
};

// A value for every show, made as Value{} at the show's first booking.
template <typename Value>
class ShowTable {
 public:
  // The value of `show`, and whether it was made just now. The reference
  // holds until the next show is made.
  std::pair<Value&, bool> find(const ShowKey& show) {
    if (auto at = values_.find(show); at != values_.end()) return {at.value(), false};
    // The key keeps its date here, not in the record it was read from.
    const ShowKey kept{dates_.text(dates_.numberOf(show.date)), show.time, show.house};
    return {values_[kept], true};
  }
  // Calls `each(show, value)` for every show, in no order.
  template <typename Each>
  void forEach(Each each) const {
    for (const auto& [show, value] : values_) each(show, value);
  }
  [[nodiscard]] std::size_t size() const { return values_.size(); }

 private:
  TextNumbers dates_;
  HashMap<ShowKey, Value, ShowKeyHash> values_;
};

// The bookings, guests and movies of every show.
class ShowCounts {
 public:
  // `named`, when given, is a movie whose shows are marked.
  explicit ShowCounts(std::optional<std::string_view> named);

  // Counts a booking of `guests` for `movie` in `show`.
  void add(const ShowKey& show, std::int32_t guests, std::string_view movie);

  struct Counts {
    std::uint64_t bookings = 0;
    std::int64_t guests = 0;
    std::uint32_t number = 0;      // the show's, in the order first met
    std::uint32_t firstMovie = 0;  // in movies_
    bool otherMovies = false;      // a booking is for another movie
    bool named = false;            // a booking is for the named movie
  };
  struct Listed {
    ShowKey show;
    const Counts* counts;
  };
  // Every show, in the order shows are listed: by the calendar day of its
  // date, the dates that are no day after them in byte order; then by time
  // and by house.
  [[nodiscard]] std::vector<Listed> listed();
  // The movies of a show listed, distinct and in the order first met, into
  // `movies`; the texts stay this object's.
  void moviesOf(const Counts& counts, std::vector<std::string_view>& movies) const;

 private:
  ShowTable<Counts> shows_;
  TextNumbers movies_;
  // The movies of shows besides their first, as show and movie numbers:
  // in the order met, and as a set that tells one met again.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> others_;
  tsl::robin_set<std::uint64_t> othersMet_;
  std::optional<std::string> named_;
};

#endif  // VELVARIN_ADMIN_SHOW_COUNTS_H_
