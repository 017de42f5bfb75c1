// Bookings listed in file order, as list and find show them.
#ifndef VELVARIN_ADMIN_COMMON_BOOKING_LIST_H_
#define VELVARIN_ADMIN_COMMON_BOOKING_LIST_H_

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "admin/common/run.h"
#include "admin/formats/booking_writer.h"
#include "admin/formats/format.h"
#include "tickets/record_stream.h"

// Lists the bookings that `chosen` picks, in file order. With `date` set,
// only bookings of that date can be picked, and the others are passed over
// unframed. When none is picked, `none` is said, if set, with status 1.
// `lineInCsv` as for a BookingWriter.
template <typename Chosen>
int listBookingsWhere(const AdminRun& run, Format how, const Chosen& chosen,
                      std::optional<std::string_view> date, const std::string& none,
                      bool lineInCsv) {
  UniqueFd fd = run.openForReading();
  if (!fd.isOpen()) return 2;
  auto next = [&](RecordStream& stream) {
    return date ? stream.readRecord(Field::date, *date) : stream.readRecord();
  };

  BookingWriter writer(run.out, how, run.terminal, {}, lineInCsv);
  // A table is measured in a first pass; the second one stops where the
  // first ended, should bookings be added meanwhile.
  std::uint64_t end = UINT64_MAX;
  std::size_t measured = 0;
  if (how == Format::table) {
    RecordStream stream(fd.get());
    while (const RawRecord* r = next(stream)) {
      if (!chosen(*r)) continue;
      ++measured;
      writer.measure(r->line, r->fields);
    }
    if (stream.failed()) return run.fileError(EIO);
    end = stream.size();
  }
  // A table of no bookings is nothing at all; CSV always has its header.
  if (how != Format::table || measured > 0) writer.header();
  std::size_t found = 0;
  RecordStream stream(fd.get());
  while (const RawRecord* r = next(stream)) {
    if (r->start >= end) break;
    if (!chosen(*r)) continue;
    ++found;
    writer.write(r->line, r->fields);
  }
  if (stream.failed()) return run.fileError(EIO);
  if (!none.empty() && found == 0) {
    run.say(none);
    return run.finish(1);
  }
  return run.finish(0);
}

#endif  // VELVARIN_ADMIN_COMMON_BOOKING_LIST_H_
