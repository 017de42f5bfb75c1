// The commands of velvarin-admin, each in a file of its own in this
// folder, named after it. Each returns the exit status: 0 done; 1 nothing matched, several matched
// where one was needed, or problems found; 2 a value or the file was wrong.
#ifndef VELVARIN_ADMIN_COMMANDS_COMMANDS_H_
#define VELVARIN_ADMIN_COMMANDS_COMMANDS_H_

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "admin/common/booking_filter.h"
#include "admin/common/run.h"
#include "admin/common/wanted.h"
#include "admin/formats/format.h"
#include "tickets/record_stream.h"
#include "tickets/show.h"

// list: every booking that `filter` lets through; 1 when it lets none
// through, having been given something to look for.
int listBookings(const AdminRun& run, Format how, const BookingFilter& filter = {});
// find: the bookings that `filter` lets through and, where `numbers` are
// given, whose number is one of them.
int findBookings(const AdminRun& run, Format how, const std::vector<std::string>& numbers,
                 const BookingFilter& filter = {});
// list --show: the bookings of `show` that `filter` lets through.
int listShow(const AdminRun& run, Format how, const ShowKey& show,
             const BookingFilter& filter = {});
// How cancel goes about it.
struct CancelMode {
  bool dryRun = false;  // only show what would be cancelled
  // What is given back of a booking: without it its fee. Set, it is the
  // refund of the one booking cancelled (--refund), and no more than its
  // fee, or 0 for each of them (--no-refund).
  std::optional<std::int32_t> refund;
  std::string reason;  // why, as the manager gave it; may be empty
};
// The refund of the booking `m` cancelled so: its fee (as a whole number,
// the CR of a CR LF line end aside; 0 where it is none) unless `mode` says
// otherwise; nothing when `mode` names more than that fee.
std::optional<std::int32_t> refundOf(const Match& m, const CancelMode& mode);
// Cancels the bookings of every one of `numbers` at once: each must be
// found, and (but with `which.all`) just once.
int cancelBooking(const AdminRun& run, const std::vector<std::string>& numbers, Pick which,
                  const CancelMode& mode, Format how);
// Cancels every booking of `show` at once.
int cancelShow(const AdminRun& run, const ShowKey& show, const CancelMode& mode, Format how);
// close (or, with `close` false, open): the show named by the three words
// DATE TIME HOUSE. 1 when it was so already, said where `sayUnchanged`.
int closeShows(const AdminRun& run, const std::vector<std::string>& words, bool close,
               bool sayUnchanged = true);
// How amend goes about it.
struct AmendMode {
  bool dryRun = false;  // only show the booking as it would stand
  bool force = false;   // let it take its show past the seats, or give it a second movie
};
// Changes fields of the booking chosen.
int amendBooking(const AdminRun& run, const std::string& number, Pick which,
                 const std::vector<std::string>& changes, AmendMode mode, Format how);

int checkFile(const AdminRun& run, bool duplicates);
// The checks of check on the ticket file open at `fd`, each problem told on
// run.out as run.file:LINE: message: 0 none, 1 some, 2 it could not be read.
int checkOpenFile(const AdminRun& run, int fd, bool duplicates);

// How edit goes about it.
struct EditMode {
  bool yes = false;  // store an edit that check finds faults in without asking
};
// edit: the ticket file edited by hand in a copy of its own, then stored
// through a rewrite, the bookings added meanwhile kept after it.
int editFile(const AdminRun& run, EditMode mode);

// repair: makes the file read as velvarin writes it (LF line ends, one
// empty line after each booking, a booking cut short completed) and tells
// each change as FILE:LINE: what it changed; with `dryRun` only tells, with
// status 1 when there is something to change.
int repairFile(const AdminRun& run, bool dryRun);

struct ReportOptions {
  Field by = Field::movie;
  bool byUser = false;               // group by the user who sold each booking instead
  bool sold = false;                 // the day of sale in place of the show's, from the journal
  std::optional<std::int64_t> from;  // day numbers, inclusive
  std::optional<std::int64_t> to;
  Format how = Format::table;
  std::size_t barColumns = 0;  // the terminal's width when bars are drawn; 0 for none
};
int reportTakings(const AdminRun& run, const ReportOptions& options);

// The archive beside the ticket file `file` of the bookings before `day`:
// ticket-before-01-01-2026.txt for ticket.txt.
std::string archiveName(const std::string& file, std::int32_t day);
// check's look at the archives beside the ticket file: tells each booking
// that stands both in it and in an archive, as FILE:LINE; how many, or
// nothing when the ticket file could not be read.
std::optional<std::uint64_t> tellArchivedAgain(const AdminRun& run);
// archive --before: moves the bookings of the shows before `day` to its
// archive, appending to it where it exists.
int archiveBefore(const AdminRun& run, std::int32_t day);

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

struct PageOptions {
  std::int64_t from = 0;  // day numbers, inclusive
  std::int64_t to = 0;
  std::string output;  // the file written; standard output when empty
};
// page: the period's figures, takings per movie, a grid of takings by day
// and every show, as one HTML page that needs nothing from elsewhere.
int writePage(const AdminRun& run, const PageOptions& options);

// init: sets up `directory` (the ticket file's when empty), made if missing,
// as a box office whose members all book and whose manager rewrites: the
// ticket file, its journal and a commented houses.txt, given to `group`
// (this user's own when none). What exists is kept, or said to be in the
// way, with what to run; then nothing is made.
int initBoxOffice(const AdminRun& run, const std::string& directory,
                  const std::optional<gid_t>& group);
struct HistoryOptions {
  std::optional<std::int64_t> from;  // day numbers of the local calendar, inclusive
  std::optional<std::int64_t> to;
  std::optional<std::string> booking;  // entries that touched this booking number
  std::optional<std::string> user;
  std::optional<std::string> action;
  bool refunds = false;  // the refund audit instead of the entries
  Format how = Format::table;
};
// history: the journal's entries, oldest first, with whether each change
// was made; or, with `refunds`, each refund given and taken back.
int showHistory(const AdminRun& run, const HistoryOptions& options);
struct WeekOptions {
  std::int32_t monday = 0;  // the week's first day, as dayNumber counts days
  bool byHouse = false;     // a row for each house, not each movie
  Format how = Format::table;
};
// week: the takings and guests of each movie (or house) on each day of a
// week, with the totals of each row and day.
int showWeek(const AdminRun& run, const WeekOptions& options);
// restore: undoes the cancel or amend of journal entry `id`, under the
// rules a sale keeps, and journals itself; 1 when it is refused, nothing
// changed.
int restoreEntry(const AdminRun& run, std::uint64_t id, Format how);

#endif  // VELVARIN_ADMIN_COMMANDS_COMMANDS_H_
