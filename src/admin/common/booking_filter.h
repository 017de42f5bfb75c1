// The bookings a manager looks for when a customer calls: a text within
// the customer's name or the movie, whatever its case and accents, and a
// show day.
#ifndef VELVARIN_ADMIN_COMMON_BOOKING_FILTER_H_
#define VELVARIN_ADMIN_COMMON_BOOKING_FILTER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tickets/record_stream.h"
#include "tickets/show.h"

// foldText: appends `text` to `folded` as matching compares it: case folded
// (ß as ss), accents and other marks left out. Bytes that are not UTF-8
// stay themselves, each held as a lone surrogate (as Python's
// surrogateescape holds it), so that it matches only the same byte, never
// part of a character.
void foldText(std::string_view text, std::string& folded);

// A text looked for within others, case and accents set aside.
class TextSearch {
 public:
  explicit TextSearch(std::string_view wanted);
  // The text as given.
  [[nodiscard]] const std::string& text() const { return text_; }
  // Whether nothing is left to look for once folded, as of marks alone.
  [[nodiscard]] bool empty() const { return wanted_.empty(); }
  // Whether the text stands within `text`.
  [[nodiscard]] bool foundIn(std::string_view text) const;

 private:
  std::string text_;
  std::string wanted_;          // folded
  mutable std::string folded_;  // each text looked in, folded, its room kept
};

// What a booking must have to be listed; every part given must hold.
struct BookingFilter {
  std::optional<TextSearch> customer;
  std::optional<TextSearch> movie;
  std::optional<std::int32_t> day;  // as dayNumber counts days

  [[nodiscard]] bool any() const { return customer || movie || day; }
  // The day as the file writes it, so that a reader can pass over the
  // bookings of other days unread.
  [[nodiscard]] std::optional<std::string> date() const {
    return day ? std::optional(dateText(*day)) : std::nullopt;
  }
  [[nodiscard]] bool holds(const RawRecord& r) const;
  // What is looked for, as a message names it: "customer 'zoe' and date
  // 24-12-2026".
  [[nodiscard]] std::string describe() const;
};

#endif  // VELVARIN_ADMIN_COMMON_BOOKING_FILTER_H_
