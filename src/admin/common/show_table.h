// Shows as velvarin-admin gathers them: the bookings of each, found by the
// show's key in a hash map, once a booking.
#ifndef VELVARIN_ADMIN_COMMON_SHOW_TABLE_H_
#define VELVARIN_ADMIN_COMMON_SHOW_TABLE_H_

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <absl/hash/hash.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "admin/common/left_out.h"
#include "admin/common/text_numbers.h"
#include "tickets/show.h"

// "DATE TIME house HOUSE", as messages name a show.
std::string showName(const ShowKey& key);

// A show's hash, for Abseil's maps and sets keyed by the show.
struct ShowKeyHash {
  std::size_t operator()(const ShowKey& show) const {
    return absl::Hash<std::tuple<std::int32_t, std::int32_t, std::int32_t>>{}(
        std::tuple(show.day, show.time, show.house));
  }
};

// A value for every show, made as Value{} at the show's first booking.
// The map holds only a show's key and the place of its value: a file may
// have a show for every booking, met in no order, and a small map is found
// in the cache more often.
template <typename Value>
class ShowTable {
 public:
  // The value of `show`, and whether it was made just now.
  std::pair<Value&, bool> find(const ShowKey& show) {
    const auto [at, made] = places_.try_emplace(show, static_cast<std::uint32_t>(values_.size()));
    if (made) values_.emplace_back(show, Value{});
    return {values_[at->second].second, made};
  }
  // Calls `each(show, value)` for every show, in the order first met.
  template <typename Each>
  void forEach(Each each) const {
    for (const auto& [show, value] : values_) each(show, value);
  }
  [[nodiscard]] std::size_t size() const { return values_.size(); }

 private:
  absl::flat_hash_map<ShowKey, std::uint32_t, ShowKeyHash> places_;
  // A deque, as it grows without copying what it holds.
  std::deque<std::pair<ShowKey, Value>> values_;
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
  // A show as listed, with a copy of its counts: the shows are read in
  // their order, and pointers would send each read to a far place.
  struct Listed {
    ShowKey show;
    Counts counts;
  };
  // Every show, in the order shows are listed: by day, time and house.
  [[nodiscard]] std::vector<Listed> listed();
  // The movies of a show, distinct and in the order first met, into
  // `movies`, once listed() has been called; the texts stay this object's.
  void moviesOf(const Counts& counts, std::vector<std::string_view>& movies) const;

 private:
  ShowTable<Counts> shows_;
  TextNumbers movies_;
  // The movies of shows besides their first, as show and movie numbers:
  // in the order met, and as a set that tells one met again.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> others_;
  absl::flat_hash_set<std::uint64_t> othersMet_;
  std::optional<std::string> named_;
};

// Why a booking is in no show.
inline constexpr std::string_view kNoShowWhy =
    "show date not a DD-MM-YYYY day, or show time or house not a 32-bit number";

// Counts the bookings read into their shows, and those that could not be
// placed in one.
class ShowTally {
 public:
  // Only the shows from `from` to `to` (day numbers, inclusive) and in
  // `house`, where given; those with a booking for `movie` are marked.
  ShowTally(const std::optional<std::string>& movie, std::optional<std::int64_t> from,
            std::optional<std::int64_t> to, std::optional<std::int32_t> house)
      : counts(movie), from_(from), to_(to), house_(house) {}

  void record(const RawRecord& r) {
    const std::optional<Seated> seated = seatedIn(r);
    const std::optional<bool> within = withinDays(r[Field::date], from_, to_);
    if (!seated || !within) {
      leftOut.add(r, [this](const RawRecord& kept) { return placeable(kept); });
      return;
    }
    if (!*within || (house_ && seated->show.house != *house_)) return;
    counts.add(seated->show, seated->guests, r[Field::movie]);
  }

  ShowCounts counts;
  LeftOut leftOut;

 private:
  // Whether the booking `r` can be placed in a show: its numbers read, its
  // date a day where a range of days is asked for.
  [[nodiscard]] bool placeable(const RawRecord& r) const {
    return seatedIn(r) && withinDays(r[Field::date], from_, to_);
  }

  std::optional<std::int64_t> from_;
  std::optional<std::int64_t> to_;
  std::optional<std::int32_t> house_;
};

#endif  // VELVARIN_ADMIN_COMMON_SHOW_TABLE_H_
