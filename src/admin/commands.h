// The commands of velvarin-admin, each over the ticket-file core. Each
// returns the exit status: 0 done; 1 nothing matched, several matched where
// one was needed, or problems found; 2 a value or the file was wrong.
#ifndef VELVARIN_ADMIN_COMMANDS_H_
#define VELVARIN_ADMIN_COMMANDS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "admin/output.h"
#include "text/record_format.h"
#include "tickets/houses.h"
#include "tickets/record_stream.h"
#include "tickets/show.h"
#include "tickets/unique_fd.h"
#include "tickets/writers.h"

enum class Format { table, csv, json };

// The file a command works on and where it writes.
struct AdminRun {
  std::string file;
  Output& out;
  Output& err;
  WriterSetup writer;  // for cancel and amend
  // The house table: --houses FILE, or, when empty, houses.txt beside the
  // ticket file, where it may be missing.
  std::string houses;
  // The columns of the terminal standard output is, or 0: tables fit it.
  std::size_t terminal = 0;

  // Writes "velvarin-admin: `message`" as a line on standard error.
  void say(std::string_view message) const;
  // Says "FILE: what failed" for the errno `error`; returns 2.
  [[nodiscard]] int fileError(int error) const;
  // The same for a change that failed or was refused.
  [[nodiscard]] int fileError(const FileStatus& status) const;
  // Opens the ticket file for reading, or says why it cannot.
  [[nodiscard]] UniqueFd openForReading() const;
  // The house table's name.
  [[nodiscard]] std::string housesFile() const;
  // Reads the house table, telling its problems on standard error as
  // "FILE:LINE: message" when `tell` is set; empty when there is none
  // beside the ticket file. Null, and said, when it cannot be read.
  [[nodiscard]] std::optional<HouseTable> readHouseTable(bool tell) const;
  // The status once output is written: 2, with a message, if it failed.
  // `done` tells in that message what was changed all the same.
  [[nodiscard]] int finish(int status, std::string_view done = {}) const;
};

// The record's fields as the ticket-file core numbers them and as the
// format names them are the same nine, in the same order.
constexpr bool namedAs(Field f, std::string_view name) {
  return kFieldNames[static_cast<std::size_t>(f)] == name;
}
static_assert(kFields == kRecordFields && namedAs(Field::booking, "booking") &&
              namedAs(Field::customer, "customer") && namedAs(Field::movie, "movie") &&
              namedAs(Field::date, "date") && namedAs(Field::time, "time") &&
              namedAs(Field::guests, "guests") && namedAs(Field::house, "house") &&
              namedAs(Field::type, "type") && namedAs(Field::fee, "fee"));

// The field that the command line or a machine format names `name`.
std::optional<Field> fieldNamed(std::string_view name);

// list and find: every booking, or those whose number is one of `numbers`.
int listBookings(const AdminRun& run, Format how, const std::vector<std::string>& numbers);
// list --show: the bookings of `show`.
int listShow(const AdminRun& run, Format how, const ShowKey& show);
// Whether the booking `r` is one of `show`: its date the same text, its
// time and house, read as plainInt32 reads them, the same numbers.
bool bookedFor(const RawRecord& r, const ShowKey& show);

// Which of several bookings with one number a change is for.
struct Pick {
  std::optional<std::uint64_t> line;  // the one whose number stands on this line
  bool all = false;                   // every one (cancel only)
};

// Cancels the bookings of every one of `numbers` at once: each must be
// found, and (but with `which.all`) just once.
int cancelBooking(const AdminRun& run, const std::vector<std::string>& numbers, Pick which,
                  bool dryRun, Format how);
// Cancels every booking of `show` at once.
int cancelShow(const AdminRun& run, const ShowKey& show, bool dryRun, Format how);
// Changes fields of the booking chosen, or with `dryRun` only shows it as
// it would stand.
int amendBooking(const AdminRun& run, const std::string& number, Pick which,
                 const std::vector<std::string>& changes, bool dryRun, Format how);

int checkFile(const AdminRun& run, bool duplicates);

// repair: makes the file read as velvarin writes it (LF line ends, one
// empty line after each booking, a booking cut short completed) and tells
// each change as FILE:LINE: what it changed; with `dryRun` only tells, with
// status 1 when there is something to change.
int repairFile(const AdminRun& run, bool dryRun);

// Says that the report of a change made could not be written or read back,
// `done` telling what was changed; returns the exit status.
int reportLost(const AdminRun& run, std::string_view done);

// Says how many bookings could not be counted, because of `why` or, within
// a range of days, a date that is no day; nothing when there are none.
// `forCr` of them would be counted but for the CR of CR LF line ends, which
// repair takes away.
void sayLeftOut(const AdminRun& run, std::uint64_t count, std::string_view why, bool ranged,
                std::uint64_t forCr = 0);
// The booking `r` with the CR of each CR LF line end taken off its fields,
// as repair would leave it; null when no field has one.
std::optional<RawRecord> withoutCrLfs(const RawRecord& r);

struct ReportOptions {
  Field by = Field::movie;
  std::optional<std::int64_t> from;  // day numbers, inclusive
  std::optional<std::int64_t> to;
  Format how = Format::table;
  std::size_t barColumns = 0;  // the terminal's width when bars are drawn; 0 for none
};
int reportTakings(const AdminRun& run, const ReportOptions& options);

// houses: the house table, in file order.
int listHouses(const AdminRun& run, Format how);

struct ShowsOptions {
  std::optional<std::int64_t> from;  // day numbers, inclusive
  std::optional<std::int64_t> to;
  std::optional<std::int32_t> house;
  std::optional<std::string> movie;
  Format how = Format::table;
  bool gauges = false;  // on a terminal: a gauge of each show's occupancy
  bool colour = false;  // and a show sold past its seats in colour
};
// shows: bookings, guests and free seats per show.
int listShows(const AdminRun& run, const ShowsOptions& options);

#endif  // VELVARIN_ADMIN_COMMANDS_H_
