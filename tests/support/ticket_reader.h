// The plainest reading of a ticket file, record by record: the oracle that
// the tests and fuzz targets hold velvarin's own reader and writers to.
#ifndef VELVARIN_TESTS_SUPPORT_TICKET_READER_H_
#define VELVARIN_TESTS_SUPPORT_TICKET_READER_H_

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "tickets/unique_fd.h"

// A record read back, in file order: the booking-number word without its
// line break, then the eight lines after it, each ending with a line break.
using recordTexts = std::array<std::string, 9>;

// Reads records back from a ticket file, one after the other.
class TicketReader {
 public:
  // Opens `path`; check isOpen() before reading.
  explicit TicketReader(const std::string& path);

  // False if the file is missing or is not a readable regular file.
  [[nodiscard]] bool isOpen() const { return fd_.isOpen(); }
  // True once reading the file has failed; no further records come then.
  [[nodiscard]] bool failed() const { return failed_; }

  // readRecord: the next record, or nullopt at the end of the records. A
  // record cut short by the end of the file gets empty lines for the rest.
  std::optional<recordTexts> readRecord();

 private:
  int peek();
  bool refill();
  // Appends the rest of the current line, through its line break if any,
  // to `out` (or drops it when `out` is null); false at the end of the file.
  bool takeLine(std::string* out);

  UniqueFd fd_;
  bool failed_ = false;
  bool ended_ = false;
  std::string buf_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
};

#endif  // VELVARIN_TESTS_SUPPORT_TICKET_READER_H_
