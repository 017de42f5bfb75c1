// Throughput of the record stream, the one reader of every command, on an
// in-memory file of generated bookings.
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <unistd.h>

#include <random>
#include <string>

#include "tickets/record_stream.h"

namespace {

// A memory-backed ticket file of about 64 MB, made once.
int ticketFile() {
  static const int fd = [] {
    std::mt19937 random(1);
    std::string bytes;
    while (bytes.size() < (64u << 20)) {
      bytes += std::to_string(random() % 9999 + 1) + "\nAda Lovelace\nZootopia\n24-12-2026\n" +
               std::to_string(1000 + random() % 1300) + "\n2\n3\nAdult\n150\n\n";
    }
    int file = memfd_create("tickets", 0);
    if (file < 0 || write(file, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      std::abort();
    }
    return file;
  }();
  return fd;
}

void BM_RecordStream(benchmark::State& state) {
  int fd = ticketFile();
  for (auto _ : state) {
    RecordStream stream(fd);
    std::size_t found = 0;
    while (const RawRecord* r = stream.readRecord()) found += (*r)[Field::booking] == "1234";
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(state.iterations() * lseek(fd, 0, SEEK_END));
}
BENCHMARK(BM_RecordStream)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
