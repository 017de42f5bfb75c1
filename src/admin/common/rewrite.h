// A change of the ticket file under the writers' lock: the bookings wanted
// are found while the old file is copied to the new one, each chosen one
// giving way to what the change makes of it; then the bookings are shown
// as they stand after it. What cancel and amend share.
#ifndef VELVARIN_ADMIN_COMMON_REWRITE_H_
#define VELVARIN_ADMIN_COMMON_REWRITE_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "admin/common/run.h"
#include "admin/common/wanted.h"
#include "admin/formats/booking_writer.h"
#include "admin/formats/format.h"
#include "tickets/journal.h"
#include "tickets/unique_fd.h"

// What a change puts in place of a chosen booking in the new file: the
// bytes from `start` (the booking's) up to `end` give way to `pieces`, each
// a text or, where it has none, `size` bytes of the old file from `from`.
struct Piece {
  std::string text;
  std::uint64_t from = 0;
  std::uint64_t size = 0;
};
struct Edit {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::vector<Piece> pieces;
};

// Copies `length` bytes of `from` at `offset` to the end of `to`; the
// kernel moves them where it can. 0 or the errno.
int copyBytes(int from, int to, std::uint64_t offset, std::uint64_t length);
// Writes `bytes` at the end of `fd`. 0 or the errno.
int writeBytes(int fd, std::string_view bytes);

// The edit of a chosen booking, or nothing when it cannot be changed so.
using Editor = std::function<std::optional<Edit>(const Match&)>;

// Whether the change may stand, once the bookings are chosen: told the old
// file, still locked, and what was found in it. It says why not.
using Approval = std::function<bool(int oldFd, const Search& found)>;

// Rewrites the file under the writers' lock, the chosen bookings of those
// wanted giving way to what `change` makes of them; `refuse` says why a
// booking that `change` could not change stays, and `approve`, when given,
// may still stop the change. `journal` is the change's journal entry,
// asked for once the bookings are chosen (`found` and `old` are set by
// then). Returns the exit status; `found` tells what was found, and `old`
// keeps the old file open (its lock let go), to show its bookings from.
int changeBookings(const AdminRun& run, const Wanted& wanted, const Editor& change,
                   const std::function<void(const Match&)>& refuse, Search& found, UniqueFd& old,
                   const JournalNote& journal, const Approval& approve = {});

// The journal entry of a change by velvarin-admin, which makes the journal
// at its first change: `members` as JournalNote has them.
JournalNote adminEntry(std::string action, std::function<std::string(std::uint64_t)> members);

// The booking of `m` in the old file `fd` as a JSON object, for the
// journal; null if it could not be read.
std::string bookingJson(const Match& m, int fd);

// A booking as it is shown after a change: the texts of its fields, read
// back from `fd` where they were too long to keep; nothing if that fails.
using BookingAsShown = std::function<std::optional<KeptBooking>(const Match&)>;

// A booking's values of the columns after its own, as a cancel's refund.
using MoreCells = std::function<std::vector<std::string>(const Match&)>;

// Writes the bookings as they are shown after a change, one at a time, so
// that at most one of them is held whole, with the columns `more` after
// their own, as `moreOf` fills them; false if one could not be read.
bool showChanged(const AdminRun& run, Format how, const std::vector<const Match*>& bookings,
                 const BookingAsShown& shown, const std::vector<std::string>& more = {},
                 const MoreCells& moreOf = {});

// The booking of `m` as it stands in the file `fd`.
std::optional<KeptBooking> asFound(const Match& m, int fd);

// Says that the report of a change made could not be written or read back,
// `done` telling what was changed; returns the exit status.
int reportLost(const AdminRun& run, std::string_view done);

// Bookings a change's journal entry tells of: each as JSON, up to a few
// thousand, beyond which the entry only counts them and points to where
// they are kept, so that no entry grows past what a reader holds.
class JournalBookings {
 public:
  static constexpr std::uint64_t kListed = 2000;
  // Adds the booking `json` that begins at `offset`.
  void add(std::string_view json, std::uint64_t offset);
  [[nodiscard]] std::uint64_t count() const { return count_; }
  [[nodiscard]] bool listed() const { return count_ <= kListed; }
  // `"KEY":[{"booking":{...},"offset":O},...]` while listed, else
  // `"KEY":N` with the first and last offsets as `"KEYFrom"`, `"KEYTo"`.
  [[nodiscard]] std::string json(std::string_view key) const;

 private:
  std::string listed_;
  std::uint64_t count_ = 0;
  std::uint64_t first_ = 0;
  std::uint64_t last_ = 0;
};

// A record as JSON for the journal: its fields as stored, or, with
// `withoutCr`, without the CR of a CR LF line end.
std::string recordJson(const RawRecord& r, int fd, bool withoutCr = false);

#endif  // VELVARIN_ADMIN_COMMON_REWRITE_H_
