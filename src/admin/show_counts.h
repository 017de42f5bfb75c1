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

  struct Show {
    std::uint32_t date = 0;  // its place in dates()
    std::int32_t time = 0;
    std::int32_t house = 0;
    std::uint64_t bookings = 0;
    std::int64_t guests = 0;
    std::uint32_t firstMovie = 0;   // in movies_
    std::uint32_t laterMovies = 0;  // its latest further movie in later_, or kNone
    bool named = false;             // a booking of it is for the named movie
  };
  // On huge pages, as the shows are many and are made at once.
  using Shows = std::vector<Show, HugePages<Show>>;
  // Every show counted, in no order.
  Shows shows();
  // The movies of `show`, distinct and in the order first met, into
  // `movies`; the texts stay this object's.
  void moviesOf(const Show& show, std::vector<std::string_view>& movies) const;
  // The date texts of the shows.
  [[nodiscard]] std::vector<std::string_view> dates() const;

 private:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  struct Counts {
    std::uint64_t bookings = 0;
    std::int64_t guests = 0;
    TextPrint firstPrint;  // of the first movie
    std::uint32_t firstMovie = 0;
    std::uint32_t laterMovies = kNone;  // its latest further movie in later_
    std::uint32_t number = 0;           // the shows' count when it was made
    std::uint32_t laterCount = 0;       // how many further movies it has
    std::uint64_t movieBits = 0;        // which of the movies numbered below 64 it has
    bool named = false;
  };
  // A movie a show has besides its first, and the one it met before.
  struct Later {
    std::uint32_t movie;
    std::uint32_t before;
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
  // The further movies, numbered from 64 up, of the shows that have more
  // than kShortList further movies, by the show's number and the movie's.
  static constexpr std::size_t kShortList = 64;
  PlaceTable<std::uint64_t> longLists_;
  static std::uint64_t pairOf(const Counts& counts, std::uint32_t movie) {
    return std::uint64_t{counts.number} << 32 | movie;
  }
  std::uint32_t showsMade_ = 0;
  std::optional<std::string> named_;
};

#endif  // VELVARIN_ADMIN_SHOW_COUNTS_H_
