// A booking for tests of the writers: Zootopia at 19:30 on 24-12-2026, two
// Adult guests, in the house numbered -3, which no house table lists.
#ifndef VELVARIN_TESTS_SUPPORT_BOOKING_H_
#define VELVARIN_TESTS_SUPPORT_BOOKING_H_

#include <cstdint>
#include <cstring>

#include "tickets/ticket_file.h"

inline movRecord booking(std::int32_t number, const char* name) {
  movRecord r{};
  r.bookingNo = number;
  std::strncpy(r.customerName, name, sizeof r.customerName - 1);
  std::strcpy(r.movieName, "Zootopia");
  std::strcpy(r.schedule, "24-12-2026");
  r.time = 1930;
  std::strcpy(r.ticketType, "Adult");
  r.guests = 2;
  r.houseNo = -3;
  r.totalFee = 0;
  return r;
}

#endif  // VELVARIN_TESTS_SUPPORT_BOOKING_H_
