// The bookings, guests and movies of every show, counted a booking at a
// time, each show found in one probe of the show index.
#ifndef VELVARIN_ADMIN_SHOW_COUNTS_H_
#define VELVARIN_ADMIN_SHOW_COUNTS_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "admin/keyed_table.h"
#include "admin/shows.h"
#include "tickets/houses.h"

class ShowCounts {
 public:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  // `named`, when given, is a movie whose shows are marked.
  explicit ShowCounts(std::optional<std::string_view> named);

  // Counts a booking of `guests` for `movie` in `show`. Inline, as it runs
  // once a booking; what is rare is kept out of line.
  void add(const ShowKey& show, std::int32_t guests, std::string_view movie) {
    auto [counts, made] = index_.find(show);
    ++counts.bookings;
    counts.guests += guests;
    if (named_ && movie == *named_) counts.named = true;
    const TextPrint print(movie);
    if (made) {
      addFirst(counts, movie, print);
    } else if (!print.sameAs(movie, counts.firstPrint,
                             [this, first = counts.firstMovie]() -> std::string_view {
                               return movies_.entries()[first].first;
                             })) {
      // Most bookings of a show are for its first movie; this one is not.
      addLater(counts, movie);
    }
  }

  // What is counted of a show: little, as a file may have millions.
  struct Counts {
    std::uint64_t bookings = 0;
    std::int64_t guests = 0;
    TextPrint firstPrint;           // of the first movie
    std::uint32_t firstMovie = 0;   // in movies_
    std::uint32_t further = kNone;  // its further movies in lists_, or kNone
    bool named = false;             // a booking of it is for the named movie
  };
  // A show as listed: its key, and where its counts are. Small, as every
  // show is listed at once.
  struct Show {
    std::uint32_t date = 0;  // its place in dates()
    std::int32_t time = 0;
    std::int32_t house = 0;
    std::uint32_t place = 0;  // of its counts in the index
  };
  // On huge pages, as the shows are many and are made at once.
  using Shows = std::vector<Show, HugePages<Show>>;
  // Every show counted, in no order.
  [[nodiscard]] Shows shows();
  [[nodiscard]] const Counts& countsOf(const Show& show) const {
    return index_.valueAt(show.place);
  }
  // Calls `each(show)` for each of `shows` in turn. The counts of a show
  // further on are asked for ahead: in the order shows are listed, their
  // counts lie all over memory, and each would be a wait.
  template <typename Each>
  void forEachOf(const Shows& shows, Each each) const {
    constexpr std::size_t kAhead = 16;
    for (std::size_t i = 0; i < shows.size(); ++i) {
      if (i + kAhead < shows.size()) __builtin_prefetch(&countsOf(shows[i + kAhead]));
      each(shows[i]);
    }
  }
  // The movies of `show`, distinct and in the order first met, into
  // `movies`; the texts stay this object's.
  void moviesOf(const Show& show, std::vector<std::string_view>& movies) const;
  // The date texts of the shows.
  [[nodiscard]] std::vector<std::string_view> dates() const;

 private:
  // A movie a show has besides its first, and the one it met before.
  struct Later {
    std::uint32_t movie;
    std::uint32_t before;
  };
  // The further movies of a show that has any.
  struct Further {
    std::uint32_t latest = kNone;  // in later_
    std::uint32_t count = 0;
    std::uint64_t bits = 0;  // which of the movies numbered below 64 it has
  };
  using Texts = TextTable<char>;

  // A show's first movie, as its first booking is counted.
  [[gnu::noinline]] void addFirst(Counts& counts, std::string_view movie, const TextPrint& print);
  // A booking for a movie other than its show's first.
  [[gnu::noinline]] void addLater(Counts& counts, std::string_view movie);

  ShowIndex<Counts> index_;
  Texts dates_;
  Texts movies_;
  std::vector<Later> later_;
  std::vector<Further> lists_;
  // The further movies, numbered from 64 up, of the shows that have more
  // than kShortList further movies, by their list's number and the movie's.
  static constexpr std::size_t kShortList = 64;
  PlaceTable<std::uint64_t> longLists_;
  static std::uint64_t pairOf(std::uint32_t list, std::uint32_t movie) {
    return std::uint64_t{list} << 32 | movie;
  }
  std::optional<std::string> named_;
};

#endif  // VELVARIN_ADMIN_SHOW_COUNTS_H_
