// The booking record's format, as every part of velvarin reads and writes
// it: the field names, the widths of the text fields, the ranges of the
// booking number and the show time, and the number grammars. These belong
// with the record, but they live here, below both the console and the
// ticket-file core: the console reads numbers as operators type them and may
// include nothing above this folder. The record itself (movRecord) takes its
// field sizes from here.
#ifndef VELVARIN_TEXT_RECORD_FORMAT_H_
#define VELVARIN_TEXT_RECORD_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// The fields in file order, named as the command line and the machine
// formats (CSV, JSON) name them.
constexpr std::size_t kRecordFields = 9;
inline constexpr const char* kFieldNames[kRecordFields] = {
    "booking", "customer", "movie", "date", "time", "guests", "house", "type", "fee"};

// The most bytes each text field holds; a field is stored zero-terminated
// in one byte more.
constexpr std::size_t kCustomerWidth = 29;
constexpr std::size_t kMovieWidth = 29;
constexpr std::size_t kDateWidth = 15;
constexpr std::size_t kTypeWidth = 31;

// The same by field, in file order; 0 for the fields that hold numbers.
inline constexpr std::size_t kFieldWidths[kRecordFields] = {
    0, kCustomerWidth, kMovieWidth, kDateWidth, 0, 0, 0, kTypeWidth, 0};

// The booking numbers and show times (24-hour clock) the add dialogue takes.
constexpr std::int32_t kFirstBookingNo = 1;
constexpr std::int32_t kLastBookingNo = 9999;
constexpr std::int32_t kEarliestTime = 1000;
constexpr std::int32_t kLatestTime = 2300;

constexpr bool isBookingNo(std::int32_t n) { return n >= kFirstBookingNo && n <= kLastBookingNo; }
constexpr bool isShowTime(std::int32_t n) { return n >= kEarliestTime && n <= kLatestTime; }

constexpr bool isDecimalDigit(int c) { return c >= '0' && c <= '9'; }

// A number as an operator types it: an optional sign, then decimal digits,
// leading zeros allowed, within 32 bits. Fed a byte at a time, so that the
// console can read one from a stream and stop at the first byte that is no
// digit; typedInt32 below takes a whole text so.
class TypedNumber {
 public:
  // Takes '+' or '-'; only before the first digit.
  constexpr void sign(char c) { negative_ = c == '-'; }
  // Takes one more digit ('0' to '9'); digits past 32 bits are still taken
  // and only make the number too large.
  constexpr void digit(int c) {
    anyDigit_ = true;
    if (tooLarge_) return;
    // The magnitude may reach 2^31 for the most negative value.
    magnitude_ = magnitude_ * 10 + (c - '0');
    tooLarge_ = magnitude_ > kMost;
  }
  // The number, or nothing when no digit came or it does not fit.
  [[nodiscard]] constexpr std::optional<std::int32_t> value() const {
    if (!anyDigit_ || tooLarge_ || (!negative_ && magnitude_ == kMost)) return std::nullopt;
    return static_cast<std::int32_t>(negative_ ? -magnitude_ : magnitude_);
  }

 private:
  static constexpr std::int64_t kMost = std::int64_t{1} << 31;
  std::int64_t magnitude_ = 0;
  bool negative_ = false;
  bool anyDigit_ = false;
  bool tooLarge_ = false;
};

// The value of `text` if it is, all of it, a number as an operator types it.
constexpr std::optional<std::int32_t> typedInt32(std::string_view text) {
  TypedNumber number;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    number.sign(text[0]);
    text.remove_prefix(1);
  }
  for (char c : text) {
    if (!isDecimalDigit(c)) return std::nullopt;
    number.digit(c);
  }
  return number.value();
}

// The value of `text` if it is the plain decimal form of a 32-bit integer:
// an optional minus sign, no plus sign, no leading zero ("-0" passes, as
// 0, as a report and the shows take it). In the header, as reports and checks ask it
// several times a booking.
constexpr std::optional<std::int32_t> plainInt32(std::string_view text) {
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  const std::size_t n = text.size();
  if (n == 0 || n > 10 || (text[0] == '0' && n > 1)) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (!isDecimalDigit(c)) return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > std::uint64_t{INT32_MAX} + (negative ? 1 : 0)) return std::nullopt;
  const auto magnitude = static_cast<std::int64_t>(value);
  if (negative) return static_cast<std::int32_t>(-magnitude);
  return static_cast<std::int32_t>(magnitude);
}

// The value of `text` if velvarin itself writes the number so: as
// plainInt32, but never "-0".
constexpr std::optional<std::int32_t> writtenInt32(std::string_view text) {
  return text == "-0" ? std::nullopt : plainInt32(text);
}

#endif  // VELVARIN_TEXT_RECORD_FORMAT_H_
