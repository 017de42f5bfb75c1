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

// Opens the ticket file at `path` for reading; not open when it is missing
// or is not a readable regular file.
UniqueFd openTicketFile(const std::string& path);

#endif  // VELVARIN_TICKETS_TICKET_FILE_H_
