// Values by key, found with open addressing and a cheap hash, as a command
// looks one up for every booking; kept in the order they were first met.
#ifndef VELVARIN_ADMIN_KEYED_TABLE_H_
#define VELVARIN_ADMIN_KEYED_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tickets/bytes.h"

// The length and the first and last eight bytes of `text`, mixed with `seed`.
inline std::size_t textHash(std::string_view text, std::uint64_t seed = 0) {
  std::uint64_t head = 0;
  std::uint64_t tail = 0;
  if (text.size() >= 8) {
    std::memcpy(&head, text.data(), 8);
    std::memcpy(&tail, text.data() + text.size() - 8, 8);
  } else {
    for (char c : text) head = head << 8 | static_cast<unsigned char>(c);
  }
  std::uint64_t h =
      (head ^ (tail * 0x9E3779B97F4A7C15ULL) ^ text.size() ^ (seed * 0xC2B2AE3D27D4EB4FULL)) *
      0xFF51AFD7ED558CCDULL;
  return static_cast<std::size_t>(h ^ (h >> 32));
}

// Whether `a` and `b` are the same text; texts of up to 16 bytes, as names
// mostly are, are compared a word at a time without a call.
inline bool sameText(std::string_view a, std::string_view b) {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  if (n > 16 || n < 8) return a == b;
  auto word = [](const char* p) {
    std::uint64_t bytes = 0;
    std::memcpy(&bytes, p, sizeof bytes);
    return bytes;
  };
  return ((word(a.data()) ^ word(b.data())) | (word(a.data() + n - 8) ^ word(b.data() + n - 8))) ==
         0;
}

// A text's length and bytes in two words: the whole text when it is of up
// to 16 bytes, so that two such texts have the same print only when they
// are the same. Compared without a call and without reaching the text kept.
struct TextPrint {
  std::uint64_t head = 0;
  std::uint64_t tail = 0;
  std::size_t size = 0;

  TextPrint() = default;
  explicit TextPrint(std::string_view text) : size(text.size()) {
    using shortText::load32;
    using shortText::load64;
    const char* p = text.data();
    if (size >= 8) {
      head = load64(p);
      tail = load64(p + size - 8);
    } else if (size >= 4) {
      head = load32(p) | load32(p + size - 4) << 32;
    } else if (size > 0) {
      head = static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[size / 2]) << 8 |
             static_cast<unsigned char>(p[size - 1]) << 16;
    }
  }
  // Whether the print holds every byte of the text.
  [[nodiscard]] bool whole() const { return size <= 16; }
  bool operator==(const TextPrint&) const = default;
  // Whether `text`, whose print this is, is the text kept with the print
  // `kept`; `keptText()` gives that text, asked for only when the prints
  // cannot tell.
  template <typename KeptText>
  [[nodiscard]] bool sameAs(std::string_view text, const TextPrint& kept, KeptText keptText) const {
    return *this == kept && (whole() || keptText() == text);
  }
};

// `Key` is what is kept; `Traits::hash(key)` and `Traits::same(key, probe)`
// take it or a `Probe`, a view of one that is copied into a Key only when
// new.
template <typename Key, typename Probe, typename Value, typename Traits>
class KeyedTable {
 public:
  using Entry = std::pair<Key, Value>;

  Value& operator[](const Probe& probe) { return entries_[indexOf(probe)].second; }
  // The place of `probe` in entries(), made if new.
  std::size_t indexOf(const Probe& probe) {
    std::size_t mask = slots_.size() - 1;
    for (std::size_t i = Traits::hash(probe) & mask;; i = (i + 1) & mask) {
      if (slots_[i] == kEmpty) {
        if (2 * (entries_.size() + 1) > slots_.size()) {
          grow();
          return indexOf(probe);
        }
        slots_[i] = entries_.size();
        entries_.emplace_back(Key(probe), Value{});
        return slots_[i];
      }
      if (Traits::same(entries_[slots_[i]].first, probe)) return slots_[i];
    }
  }
  [[nodiscard]] const std::vector<Entry>& entries() const { return entries_; }
  [[nodiscard]] std::vector<Entry>& entries() { return entries_; }

 private:
  static constexpr std::size_t kEmpty = SIZE_MAX;

  void grow() {
    slots_.assign(slots_.size() * 2, kEmpty);
    std::size_t mask = slots_.size() - 1;
    for (std::size_t e = 0; e < entries_.size(); ++e) {
      std::size_t i = Traits::hash(entries_[e].first) & mask;
      while (slots_[i] != kEmpty) i = (i + 1) & mask;
      slots_[i] = e;
    }
  }

  std::vector<std::size_t> slots_ = std::vector<std::size_t>(64, kEmpty);
  std::vector<Entry> entries_;
};

struct TextTraits {
  static std::size_t hash(std::string_view text) { return textHash(text); }
  static bool same(const std::string& kept, std::string_view text) { return sameText(kept, text); }
};

// Values by a text, kept as a copy.
template <typename Value>
using TextTable = KeyedTable<std::string, std::string_view, Value, TextTraits>;

#endif  // VELVARIN_ADMIN_KEYED_TABLE_H_
