// The bookings, guests and movies of every show, counted a booking at a
// time. A ticket file meets its shows in no order, and there may be
// hundreds of thousands of them: each show's counts sit in one slot of a
// flat table, its place asked of memory some bookings before it is needed,
// so that the waits overlap.
#ifndef VELVARIN_ADMIN_SHOW_COUNTS_H_
#define VELVARIN_ADMIN_SHOW_COUNTS_H_

#include <sys/mman.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "admin/keyed_table.h"
#include "tickets/houses.h"

// Memory for a large table on huge pages where the system lends them: a
// table of many megabytes looked into at random would otherwise wait on
// the page tables as well as on the memory.
template <typename T>
struct HugePages {
  using value_type = T;  // NOLINT(readability-identifier-naming): as allocators name it
  HugePages() = default;
  template <typename U>
  explicit HugePages(const HugePages<U>& /*unused*/) {}
  T* allocate(std::size_t n);
  void deallocate(T* p, std::size_t /*unused*/) { std::free(p); }
  bool operator==(const HugePages& /*unused*/) const { return true; }
};

class ShowCounts {
 public:
  // `named`, when given, is a movie whose shows are marked.
  explicit ShowCounts(std::optional<std::string_view> named);

  // Counts a booking of `guests` for `movie` in `show`.
  void add(const ShowKey& show, std::int32_t guests, std::string_view movie);

  struct Show {
    std::uint32_t date = 0;  // its place in dates()
    std::int32_t time = 0;
    std::int32_t house = 0;
    std::uint64_t bookings = 0;
    std::int64_t guests = 0;
    std::vector<std::string_view> movies;  // distinct, in the order first met
    bool named = false;                    // a booking of it is for the named movie
  };
  // Every show counted, in no order; the texts stay this object's.
  std::vector<Show> shows();
  // The date texts of the shows.
  [[nodiscard]] std::vector<std::string_view> dates() const;

 private:
  static constexpr std::uint32_t kNone = UINT32_MAX;
  static constexpr std::size_t kAhead = 16;  // bookings between asking for a slot and using it

  struct alignas(16) Slot {
    std::uint32_t date = kNone;  // kNone: the slot is free
    std::int32_t time = 0;
    std::int32_t house = 0;
    std::uint32_t firstMovie = 0;
    std::uint32_t show = 0;             // the shows in the order first met
    std::uint32_t laterMovies = kNone;  // its latest further movie in later_
    std::uint64_t movieBits = 0;        // which of the movies numbered below 64 it has
    std::int64_t guests = 0;
    std::uint64_t bookings = 0;
  };
  struct Booking {
    std::uint32_t date;
    std::int32_t time;
    std::int32_t house;
    std::int32_t guests;
    std::uint32_t movie;
  };
  // A movie a show has besides its first, and the one that show met
  // before it.
  struct Later {
    std::uint32_t movie;
    std::uint32_t show;
    std::uint32_t before;
  };
  struct TextTraits {
    static std::size_t hash(std::string_view text) { return textHash(text); }
    static bool same(const std::string& kept, std::string_view text) { return kept == text; }
  };
  using Texts = KeyedTable<std::string, std::string_view, char, TextTraits>;

  static std::size_t hash(const Booking& b);
  void count(const Booking& b);
  // Counts the bookings still waiting.
  void drain();
  void grow();

  Texts dates_;
  Texts movies_;
  using Slots = std::vector<Slot, HugePages<Slot>>;
  Slots slots_ = Slots(1024);
  std::size_t used_ = 0;
  std::vector<Later> later_;          // in the order first met
  std::vector<std::uint32_t> named_;  // the shows with a booking for the named movie
  std::array<Booking, kAhead> waiting_{};
  std::size_t next_ = 0;     // where the next booking waits
  std::size_t waiters_ = 0;  // how many wait
  std::uint32_t namedMovie_ = kNone;
};

// --- template definition ---

template <typename T>
T* HugePages<T>::allocate(std::size_t n) {
  constexpr std::size_t kHuge = std::size_t{1} << 21;
  const std::size_t bytes = n * sizeof(T);
  void* p = nullptr;
  if (bytes < kHuge) {
    p = std::malloc(bytes);
  } else {
    p = std::aligned_alloc(kHuge, (bytes + kHuge - 1) / kHuge * kHuge);
    if (p != nullptr) madvise(p, bytes, MADV_HUGEPAGE);
  }
  if (p == nullptr) throw std::bad_alloc();
  return static_cast<T*>(p);
}

#endif  // VELVARIN_ADMIN_SHOW_COUNTS_H_
