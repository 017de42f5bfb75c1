#include "tickets/seat_count.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "tickets/ticket_file.h"
#include "tickets/unique_fd.h"

ShowKey showOf(const movRecord& record) {
  const std::string_view date{record.schedule, strnlen(record.schedule, sizeof record.schedule)};
  return {dayNumber(date).value_or(0), record.time, record.houseNo};
}

std::int64_t countGuests(RecordStream& stream, const ShowKey& show) {
  std::int64_t taken = 0;
  // Every booking of the show counts, however the file spells it; only the
  // records of the show's date are framed in full.
  const std::string date = dateText(show.day);
  while (const RawRecord* r = stream.readRecord(Field::date, date)) {
    const std::optional<Seated> seated = seatedIn(*r);
    if (seated && seated->show == show) taken += seated->guests;
  }
  return taken;
}

std::optional<std::int64_t> guestsBooked(const std::string& path, const movRecord& record) {
  // O_NONBLOCK keeps a FIFO of that name from hanging the open.
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.isOpen()) {
    if (errno == ENOENT) return 0;
    return std::nullopt;
  }
  RecordStream stream(fd.get(), kCountBlock, kCountBlock);
  const std::int64_t taken = countGuests(stream, showOf(record));
  if (stream.failed()) return std::nullopt;
  return taken;
}
