// A booking as velvarin-admin shows it: in a table, as CSV or as JSON.
#ifndef VELVARIN_ADMIN_FORMATS_BOOKING_WRITER_H_
#define VELVARIN_ADMIN_FORMATS_BOOKING_WRITER_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "admin/formats/format.h"
#include "admin/formats/output.h"
#include "admin/formats/table.h"
#include "tickets/record_stream.h"

using BookingFields = std::array<std::string_view, kFields>;

// A booking kept past the reading of its record.
struct KeptBooking {
  std::uint64_t line = 0;
  std::array<std::string, kFields> fields;

  [[nodiscard]] BookingFields view() const;
};

// Writes bookings as a table, CSV or JSON Lines. A table must see every
// booking through measure() before the first write().
class BookingWriter {
 public:
  // `terminal` as for a Table; `more` names the columns after the
  // booking's own, numbers such as a cancel's refund, each booking's given
  // to measure() and write(). With `lineInCsv`, CSV ends each row with
  // the booking's line, as the table and JSON always give it: for lookups,
  // whose lines cancel and amend then name, not for the export.
  BookingWriter(Output& out, Format how, std::size_t terminal,
                const std::vector<std::string>& more = {}, bool lineInCsv = false);
  void measure(std::uint64_t line, const BookingFields& fields,
               const std::vector<std::string_view>& more = {});
  // The CSV header or the table's; nothing for JSON.
  void header();
  void write(std::uint64_t line, const BookingFields& fields,
             const std::vector<std::string_view>& more = {});

 private:
  Output& out_;
  Format how_;
  std::vector<std::string> more_;
  bool lineInCsv_;
  Table table_;
};

#endif  // VELVARIN_ADMIN_FORMATS_BOOKING_WRITER_H_
