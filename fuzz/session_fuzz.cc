// Arbitrary bytes as a whole session's input, optionally after a ticket file
// that the fuzzer shapes too. The session must end, and everything it adds
// to the ticket file must be whole bookings, one per success message, after
// at most the line breaks that complete a last booking cut short; read back,
// the file must hold the bookings it held and then the new ones as written.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_dir.h"
#include "in_process.h"
#include "record_check.h"
#include "ticket_reader.h"
#include "tickets/ticket_file.h"

namespace {

std::size_t count(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

// The records of the ticket file at `path` as the console reads them back.
std::vector<recordTexts> readBack(const std::string& path) {
  std::vector<recordTexts> records;
  TicketReader reader(path);
  while (auto record = reader.readRecord()) records.push_back(*record);
  return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string ticket = fuzzDir() + "/ticket.txt";
  std::filesystem::remove(ticket);
  // The first byte gives the length of the ticket file to start from; 0 for
  // none.
  std::string before;
  if (!bytes.empty()) {
    std::size_t length = static_cast<unsigned char>(bytes[0]);
    bytes.remove_prefix(1);
    if (length > 0) {
      before = std::string(bytes.substr(0, length - 1));
      bytes.remove_prefix(before.size());
      writeBytes(ticket, before);
    }
  }

  SessionRun run = runInProcess(ticket, bytes);

  bool stopped = run.output.size() >= 15 && run.output.ends_with("File not found!");
  if (run.status != 0 && !(run.status == 1 && stopped)) broken("unexpected exit status");
  std::vector<recordTexts> readBefore;
  if (!before.empty()) {
    writeBytes(fuzzDir() + "/before.txt", before);
    readBefore = readBack(fuzzDir() + "/before.txt");
  }
  std::string after = std::filesystem::exists(ticket) ? readBytes(ticket) : "";
  if (after.compare(0, before.size(), before) != 0) broken("the bookings already stored changed");
  std::string_view tail = std::string_view(after).substr(before.size());
  const std::size_t completed = std::min(tail.find_first_not_of('\n'), tail.size());
  if (completed > 10) broken("more than a booking's line breaks went before the new ones");
  RecordCheck added = checkRecords(tail.substr(completed));
  if (!added.ok) broken(added.why);
  if (completed > 0 && added.records.empty()) broken("line breaks added without a booking");
  // The old bookings read as before, and the new ones as they were written.
  std::vector<recordTexts> expected = readBefore;
  for (const std::string& record : added.records) {
    recordTexts fields;
    std::size_t at = record.find('\n');
    fields[0] = record.substr(0, at);
    for (std::size_t i = 1; i < fields.size(); ++i) {
      std::size_t end = record.find('\n', at + 1);
      fields[i] = record.substr(at + 1, end - at);
      at = end;
    }
    expected.push_back(fields);
  }
  if (!after.empty() && readBack(ticket) != expected) broken("the file does not read back so");
  // The listing and the search echo stored bytes; only when those cannot
  // hold the message does every message stand for one stored booking.
  const std::string_view stored = "Record insert sucessful!";
  if (after.find(stored) == std::string::npos &&
      added.records.size() != count(run.output, stored)) {
    broken("bookings stored and success messages differ");
  }
  return 0;
}
