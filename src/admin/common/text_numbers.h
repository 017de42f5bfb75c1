// Texts numbered in the order first met, as a command gathers movies or
// the groups of a report.
#ifndef VELVARIN_ADMIN_COMMON_TEXT_NUMBERS_H_
#define VELVARIN_ADMIN_COMMON_TEXT_NUMBERS_H_

#include <absl/container/flat_hash_map.h>
#include <absl/hash/hash.h>
#include <absl/strings/string_view.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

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

 private:
  // Abseil's own hash of the bytes: Debian's Abseil keeps a string_view of
  // its own, and a std::string_view would be hashed by std::hash, slower.
  struct Hash {
    std::size_t operator()(std::string_view text) const {
      return absl::Hash<absl::string_view>{}(absl::string_view(text.data(), text.size()));
    }
  };
  std::deque<std::string> texts_;
  absl::flat_hash_map<std::string_view, std::uint32_t, Hash> numbers_;  // views of texts_
};

#endif  // VELVARIN_ADMIN_COMMON_TEXT_NUMBERS_H_
