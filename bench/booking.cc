// booking: the CPU time of one booking appended through appendRecord to a
// large ticket file, with the end stamp and without (an append that reads
// the whole file, as where extended attributes are missing), and with or
// without the seats of a listed house to count.
#include <sys/resource.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tickets/ticket_file.h"
#include "tickets/writers.h"

namespace {

// A file system that keeps no extended attributes: every append reads.
class NoStamp : public FileCalls {
 public:
  ssize_t fgetxattr(int, const char*, void*, std::size_t) override {
    errno = ENOTSUP;
    return -1;
  }
  int fsetxattr(int, const char*, const void*, std::size_t, int) override {
    errno = ENOTSUP;
    return -1;
  }
};

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: booking FILE BOOKINGS stamp|none house|none\n");
    return 2;
  }
  const std::string path = argv[1];
  const int bookings = std::atoi(argv[2]);
  NoStamp noStamp;
  FileCalls system;
  WriterSetup setup{{}, std::strcmp(argv[3], "stamp") == 0 ? &system : &noStamp};
  const bool house = std::strcmp(argv[4], "house") == 0;
  movRecord r{};
  std::strcpy(r.customerName, "Bench");
  std::strcpy(r.movieName, "Zootopia");
  std::strcpy(r.schedule, "24-12-2026");
  r.time = 1930;
  std::strcpy(r.ticketType, "Adult");
  r.guests = 1;
  r.houseNo = 1;
  r.totalFee = 10;
  // One booking first, so that the stamp, where kept, is in place.
  r.bookingNo = 1;
  if (!appendRecord(r, path, setup).ok()) return 1;
  const double start = cpuSeconds();
  for (int i = 0; i < bookings; ++i) {
    r.bookingNo = 2 + i;
    ShowSeats seats{INT32_MAX};
    if (!appendRecord(r, path, setup, house ? &seats : nullptr).ok()) return 1;
  }
  std::printf("%.6f\n", (cpuSeconds() - start) / bookings);
  return 0;
}
