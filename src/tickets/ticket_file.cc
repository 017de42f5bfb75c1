#include "tickets/ticket_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

namespace {

template <std::size_t N>
std::string_view text(const char (&field)[N]) {
  return {field, strnlen(field, N)};
}

void addLine(std::string& out, std::string_view line) {
  out.append(line);
  out.push_back('\n');
}

}  // namespace

std::string formatRecord(const movRecord& record) {
  std::string out;
  addLine(out, std::to_string(record.bookingNo));
  addLine(out, text(record.customerName));
  addLine(out, text(record.movieName));
  addLine(out, text(record.schedule));
  addLine(out, std::to_string(record.time));
  addLine(out, std::to_string(record.guests));
  addLine(out, std::to_string(record.houseNo));
  addLine(out, text(record.ticketType));
  addLine(out, std::to_string(record.totalFee));
  out.push_back('\n');
  return out;
}

UniqueFd openTicketFile(const std::string& path) {
  // O_NONBLOCK keeps a FIFO from hanging the open; regular files ignore it.
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat st {};
  // Only a regular file holds bookings: a directory cannot be read, and a
  // device such as /dev/full or /dev/zero would never end.
  if (fd.isOpen() && (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))) fd.reset();
  return fd;
}
