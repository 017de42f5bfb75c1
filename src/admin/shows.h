// Shows as velvarin-admin gathers them: every booking with the same date
// text, show time and house, looked up once a booking.
#ifndef VELVARIN_ADMIN_SHOWS_H_
#define VELVARIN_ADMIN_SHOWS_H_

#include <sys/mman.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "admin/keyed_table.h"
#include "tickets/houses.h"

// A show's key, kept past the record it was read from.
struct KeptShow {
  std::string date;
  std::int32_t time = 0;
  std::int32_t house = 0;

  explicit KeptShow(const ShowKey& key) : date(key.date), time(key.time), house(key.house) {}
  [[nodiscard]] ShowKey view() const { return {date, time, house}; }
};

struct ShowTraits {
  static std::size_t hash(const ShowKey& key) {
    return textHash(key.date, static_cast<std::uint64_t>(static_cast<std::uint32_t>(key.time))
                                      << 32 |
                                  static_cast<std::uint32_t>(key.house));
  }
  static std::size_t hash(const KeptShow& key) { return hash(key.view()); }
  static bool same(const KeptShow& kept, const ShowKey& key) { return kept.view() == key; }
};

// A show's key in 64 bits, for the shows of most files: a date written
// DD-MM-YYYY (any digits) and a time and a house from 0 to 65535. Zero for
// any other show.
inline std::uint64_t packedShow(const ShowKey& key) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  const std::string_view d = key.date;
  if (d.size() != 10 || static_cast<std::uint32_t>(key.time) > 0xFFFF ||
      static_cast<std::uint32_t>(key.house) > 0xFFFF) {
    return 0;
  }
  // Eight bytes at once, as every booking asks: DD-MM-YY, then YY.
  std::uint64_t head = 0;
  std::uint16_t tail = 0;
  std::memcpy(&head, d.data(), sizeof head);
  std::memcpy(&tail, d.data() + 8, sizeof tail);
  if ((head >> 16 & 0xFF) != '-' || (head >> 40 & 0xFF) != '-') return 0;
  const std::uint64_t digits = (head & 0xFFFF) | (head >> 8 & 0xFFFF0000) |
                               (head >> 16 & 0xFFFF00000000) | std::uint64_t{tail} << 48;
  // A digit's high half is 3, and stays so when 6 is added to it.
  if ((digits & 0xF0 * kOnes) != 0x30 * kOnes ||
      ((digits + 6 * kOnes) & 0xF0 * kOnes) != 0x30 * kOnes) {
    return 0;
  }
  // A digit and one in a nibble, the first digit lowest: no date packs to
  // zero.
  std::uint64_t nibbles = (digits & 0x0F * kOnes) + kOnes;
  nibbles = (nibbles | nibbles >> 4) & 0x00FF00FF00FF00FF;
  nibbles = (nibbles | nibbles >> 8) & 0x0000FFFF0000FFFF;
  nibbles = (nibbles | nibbles >> 16) & 0xFFFFFFFF;
  return nibbles << 32 | static_cast<std::uint64_t>(key.time) << 16 |
         static_cast<std::uint64_t>(key.house);
}

// The show that packedShow made `packed` of; its date is written to `date`.
ShowKey unpackedShow(std::uint64_t packed, std::array<char, 10>& date);

// Memory for a large table on huge pages where the system lends them: a
// table of many megabytes costs, on small pages, a page fault every 4 KiB
// as it grows, and a wait on the page tables at each lookup.
template <typename T>
struct HugePages {
  using value_type = T;  // NOLINT(readability-identifier-naming): as allocators name it
  HugePages() = default;
  template <typename U>
  explicit HugePages(const HugePages<U>& /*unused*/) {}
  T* allocate(std::size_t n) {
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
  void deallocate(T* p, std::size_t /*unused*/) { std::free(p); }
  bool operator==(const HugePages& /*unused*/) const { return true; }
};

// Places by 32- or 64-bit keys, in a flat table probed linearly.
template <typename Key>
class PlaceTable {
 public:
  // The place of `key`; a key met first gets `next`.
  std::uint32_t find(Key key, std::uint32_t next) {
    if (2 * (used_ + 1) > slots_.size()) grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = slotOf(key);; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (slot.place == kFree) {
        slot = {key, next};
        ++used_;
        return next;
      }
      if (slot.key == key) return slot.place;
    }
  }

 private:
  static constexpr std::uint32_t kFree = UINT32_MAX;
  struct Slot {
    Key key = 0;
    std::uint32_t place = kFree;
  };
  [[nodiscard]] std::size_t slotOf(Key key) const {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> shift_);
  }
  void grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    --shift_;
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.place == kFree) continue;
      std::size_t i = slotOf(slot.key);
      while (slots_[i].place != kFree) i = (i + 1) & mask;
      slots_[i] = slot;
    }
  }

  std::vector<Slot> slots_ = std::vector<Slot>(2);
  unsigned shift_ = 63;  // 64 less the bits of a slot's number
  std::size_t used_ = 0;
};

// A value for every show. Where the show's key packs into 64 bits, its date
// is looked up first and then its time and house among the shows of that
// date: a ticket file is mostly written day by day, so the few dates of
// its latest days take most bookings, and their tables stay in the cache
// where one table of every show would miss it once a booking.
template <typename Value>
class ShowIndex {
 public:
  // The value of `show`, and whether it was made just now (as Value{}).
  // The reference holds until the next find.
  inline std::pair<Value&, bool> find(const ShowKey& show);
  // Calls `each(show, value)` for every show, in no order but the same
  // each time.
  template <typename Each>
  void forEach(Each each) const;
  [[nodiscard]] std::size_t size() const { return values_.size() + others_.entries().size(); }
  // The value of the show that forEach visits `place`-th, from 0.
  [[nodiscard]] const Value& valueAt(std::size_t place) const {
    return place < values_.size() ? values_[place].second
                                  : others_.entries()[place - values_.size()].second;
  }

 private:
  // Where the shows met lately stand in values_, by their packed keys: most
  // bookings are found in one probe of it. Places alone, so that it stays
  // in the fastest cache; values_ holds the key a place is checked by.
  static constexpr unsigned kRecentBits = 12;
  std::vector<std::uint32_t> recent_ = std::vector<std::uint32_t>(std::size_t{1} << kRecentBits);
  // find for a packed key not among the recent shows; kept out of line, so
  // that the common case stays small enough to inline.
  [[gnu::noinline]] std::pair<Value&, bool> findPacked(std::uint64_t key, std::uint32_t& lately);
  PlaceTable<std::uint32_t> dates_;  // the place in days_ of each date
  std::vector<PlaceTable<std::uint32_t>>
      days_;  // of each date, the place in values_ of each time and house
  // In the order the shows were first met, with their packed keys.
  std::vector<std::pair<std::uint64_t, Value>, HugePages<std::pair<std::uint64_t, Value>>> values_;
  KeyedTable<KeptShow, ShowKey, Value, ShowTraits> others_;  // those that do not pack
};

// The order shows are listed in: by the calendar day of their date, the
// texts that are no date after the dates in byte order; then by time, then
// by house.
bool showBefore(const ShowKey& a, const ShowKey& b);

// "DATE TIME house HOUSE", as messages name a show.
std::string showName(const ShowKey& key);

// Sums of guests, fees and seats, wide enough that no booking count makes
// them overflow on the way to a rounded quotient.
__extension__ using Wide = __int128;

// `numerator / denominator` (`denominator` above 0) to the nearest whole
// number, halves rounded up; exact.
Wide roundedHalfUp(Wide numerator, Wide denominator);
// `value` in decimal.
std::string decimal(Wide value);

// `guests` as a whole percentage of `seats` (above 0), halves rounded up.
inline Wide occupancy(Wide guests, Wide seats) { return roundedHalfUp(guests * 100, seats); }

// The seats of the houses of a house table, by house number.
class SeatsByHouse {
 public:
  explicit SeatsByHouse(const HouseTable& table);
  // The seats of `house`, or null when the table gives it none.
  [[nodiscard]] std::optional<std::uint32_t> operator()(std::int32_t house) const;

 private:
  std::vector<std::pair<std::int32_t, std::uint32_t>> sorted_;
};

// --- template definitions ---

template <typename Value>
std::pair<Value&, bool> ShowIndex<Value>::find(const ShowKey& show) {
  const std::uint64_t key = packedShow(show);
  if (key != 0) {
    // One multiplication spreads the shows met lately well enough.
    std::uint32_t& lately = recent_[(key * 0x9E3779B97F4A7C15ULL) >> (64 - kRecentBits)];
    if (lately < values_.size() && values_[lately].first == key) {
      return {values_[lately].second, false};
    }
    return findPacked(key, lately);
  }
  const std::size_t known = others_.entries().size();
  Value& value = others_[show];
  return {value, others_.entries().size() > known};
}

template <typename Value>
std::pair<Value&, bool> ShowIndex<Value>::findPacked(std::uint64_t key, std::uint32_t& lately) {
  const auto dayCount = static_cast<std::uint32_t>(days_.size());
  const std::uint32_t day = dates_.find(static_cast<std::uint32_t>(key >> 32), dayCount);
  if (day == dayCount) days_.emplace_back();
  const auto count = static_cast<std::uint32_t>(values_.size());
  const std::uint32_t at = days_[day].find(static_cast<std::uint32_t>(key), count);
  const bool made = at == count;
  if (made) values_.emplace_back(key, Value{});
  lately = at;
  return {values_[at].second, made};
}

template <typename Value>
template <typename Each>
void ShowIndex<Value>::forEach(Each each) const {
  std::array<char, 10> date{};
  for (const auto& [key, value] : values_) each(unpackedShow(key, date), value);
  for (const auto& [show, value] : others_.entries()) each(show.view(), value);
}

#endif  // VELVARIN_ADMIN_SHOWS_H_
