// The guests a show has taken, counted one way for the writer that sells
// under the writers' lock and for the console that asks before it sells.
#ifndef VELVARIN_TICKETS_SEAT_COUNT_H_
#define VELVARIN_TICKETS_SEAT_COUNT_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "tickets/record_stream.h"
#include "tickets/show.h"

struct movRecord;  // tickets/ticket_file.h

// The block in which a count reads the file. A booking longer than a block
// comes cut, with the first 4 KiB of each line: more than a date or a number
// holds. The count holds a block, whatever the file holds.
constexpr std::size_t kCountBlock = std::size_t{1} << 20;

// The show the booking `record` is for.
ShowKey showOf(const movRecord& record);

// Adds up the guests of the bookings of `show` that `stream` reads, from
// where it stands to the end of the file.
std::int64_t countGuests(RecordStream& stream, const ShowKey& show);

// The guests of the show of `record` in the ticket file at `path`, read
// without the lock: what the writers had stored when it was read. 0 when
// there is no file yet; null when it cannot be read.
std::optional<std::int64_t> guestsBooked(const std::string& path, const movRecord& record);

#endif  // VELVARIN_TICKETS_SEAT_COUNT_H_
