// gen_journal: writes the journal of a ticket file as if its bookings had
// been sold by the console in file order, with the manager's changes among
// them, so that every figure the journal feeds has work to do:
// - every booking is sold, four users taking turns, one sale every
//   SECONDS seconds (default 20) from 1 January 2026, 09:00 UTC;
// - every 10th sale is followed by the sale and cancel (with half its
//   fee refunded) of a booking the file no longer holds;
// - every 50th booking is sold with another fee and then amended to the
//   booking as the file holds it;
// - every 100th booking is cancelled (all its fee refunded) and restored.
// Each booking is written as the journal's writers write it, so that
// report --sold finds every sale of the file.
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "text/record_format.h"
#include "tickets/journal.h"

namespace {

using Fields = std::array<std::string_view, kRecordFields>;

class Journal {
 public:
  Journal(std::uint64_t inode, unsigned seconds) : inode_(inode), seconds_(seconds) {}

  void sale(const Fields& booking) {
    begin(operatorName(), "sale");
    line_ += "\"booking\":";
    appendBookingJson(line_, booking);
    offset_ += 80;
    end(",\"offset\":" + std::to_string(offset_));
    tick();
  }

  void cancel(const Fields& booking, long refund) {
    begin("manager", "cancel");
    line_ += "\"bookings\":[{\"booking\":";
    appendBookingJson(line_, booking);
    end(",\"offset\":0,\"refund\":" + std::to_string(refund) + "}],\"reason\":\"asked by phone\"");
  }

  void amend(const Fields& before, const Fields& after) {
    begin("manager", "amend");
    line_ += "\"before\":";
    appendBookingJson(line_, before);
    line_ += ",\"after\":";
    appendBookingJson(line_, after);
    end(",\"offset\":0");
  }

  void restore(std::uint64_t cancel, const Fields& booking) {
    begin("manager", "restore");
    line_ += "\"restores\":" + std::to_string(cancel) + ",\"booking\":";
    appendBookingJson(line_, booking);
    end(",\"offset\":" + std::to_string(offset_));
  }

  [[nodiscard]] std::uint64_t lastId() const { return id_; }

 private:
  std::string operatorName() const { return "operator" + std::to_string(id_ % 4 + 1); }

  void begin(const std::string& user, const char* action) {
    ++id_;
    const std::time_t when = 1767258000 + static_cast<std::time_t>(sales_) * seconds_;
    std::tm utc{};
    gmtime_r(&when, &utc);
    char time[32];
    std::strftime(time, sizeof time, "%Y-%m-%dT%H:%M:%SZ", &utc);
    line_ = "{\"id\":" + std::to_string(id_) + ",\"time\":\"" + time + "\",\"user\":\"" + user +
            "\",\"action\":\"" + action + "\",";
  }

  void end(const std::string& members) {
    line_ += members;
    if (id_ > 1) line_ += ",\"previous\":{\"id\":" + std::to_string(id_ - 1) + ",\"made\":true}";
    // The file as it stands is every change made.
    line_ += ",\"check\":{\"file\":\"ticket\",\"inode\":" + std::to_string(inode_) + "}}\n";
    std::cout << line_;
  }

  void tick() { ++sales_; }

  std::uint64_t inode_;
  unsigned seconds_;
  std::uint64_t id_ = 0;
  std::uint64_t sales_ = 0;
  std::uint64_t offset_ = 0;
  std::string line_;
};

// The fee of a booking, or 0 where the field is no number.
long feeOf(const Fields& booking) {
  return std::strtol(std::string(booking[kRecordFields - 1]).c_str(), nullptr, 10);
}

}  // namespace

int main(int argc, char** argv) {
  char* end = nullptr;
  const unsigned long seconds = argc == 3 ? std::strtoul(argv[2], &end, 10) : 20;
  std::ifstream in(argc >= 2 ? argv[1] : "", std::ios::binary);
  struct stat st {};
  if (argc < 2 || argc > 3 || (argc == 3 && (*end != '\0' || seconds == 0)) || !in ||
      stat(argv[1], &st) != 0) {
    std::cerr << "usage: gen_journal TICKET_FILE [SECONDS] > TICKET_FILE.journal\n";
    return 2;
  }
  std::ostringstream whole;
  whole << in.rdbuf();
  const std::string text = whole.str();
  std::ios::sync_with_stdio(false);
  Journal journal(st.st_ino, static_cast<unsigned>(seconds));
  std::string_view rest = text;
  for (std::uint64_t n = 1; !rest.empty(); ++n) {
    Fields booking{};
    for (std::string_view& field : booking) {
      const std::size_t line = rest.find('\n');
      field = rest.substr(0, line);
      rest.remove_prefix(line == std::string_view::npos ? rest.size() : line + 1);
    }
    // The blank line after each booking.
    if (rest.starts_with('\n')) rest.remove_prefix(1);
    if (n % 50 == 0) {
      Fields before = booking;
      const std::string fee = std::to_string(feeOf(booking) + 10);
      before[kRecordFields - 1] = fee;
      journal.sale(before);
      journal.amend(before, booking);
    } else {
      journal.sale(booking);
    }
    if (n % 100 == 0) {
      journal.cancel(booking, feeOf(booking));
      journal.restore(journal.lastId(), booking);
    }
    if (n % 10 == 0) {
      Fields gone = booking;
      const std::string number = std::to_string(10000 + n % 1000);
      gone[0] = number;
      journal.sale(gone);
      journal.cancel(gone, feeOf(gone) / 2);
    }
  }
  std::cout.flush();
  return std::cout ? 0 : 1;
}
