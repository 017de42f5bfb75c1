// The booking record and the ticket file that keeps bookings between runs.
#ifndef VELVARIN_TICKETS_TICKET_FILE_H_
#define VELVARIN_TICKETS_TICKET_FILE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "text/record_format.h"
#include "tickets/unique_fd.h"
#include "tickets/writers.h"

// One booking. Text fields are zero-terminated and hold the bytes as typed.
struct movRecord {
  std::int32_t bookingNo;
  char customerName[kCustomerWidth + 1];
  char movieName[kMovieWidth + 1];
  char schedule[kDateWidth + 1];
  std::int32_t time;
  char ticketType[kTypeWidth + 1];
  std::int32_t guests;
  std::int32_t houseNo;
  std::int32_t totalFee;
};

// The record's ten lines as they stand in the ticket file.
std::string formatRecord(const movRecord& record);

// appendRecord: adds `record` to the end of the file at `path`, creating it,
// under the writers' lock, after completing a last booking cut short so that
// the new one reads back as written. Succeeds only once the whole record is
// on stable storage; on failure the file is left as it was (a file made for
// it stays, empty, where its directory could not be synced or the file
// system has no hard links). With `seats`, the guests of the record's show
// are counted under the same lock, and a record whose guests would take
// them past the seats is refused (FileRefusal::noSeats).
FileStatus appendRecord(const movRecord& record, const std::string& path,
                        const WriterSetup& setup = {}, ShowSeats* seats = nullptr);

// Opens the ticket file at `path` for reading; not open when it is missing
// or is not a readable regular file.
UniqueFd openTicketFile(const std::string& path);

#endif  // VELVARIN_TICKETS_TICKET_FILE_H_
