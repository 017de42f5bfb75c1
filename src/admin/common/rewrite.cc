#include "admin/common/rewrite.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "admin/common/field_rules.h"

// Copies `length` bytes of `from` at `offset` to the end of `to`; the
// kernel moves them where it can. Each block is sent on to the disk at once,
// so that the sync at the end finds little left to write.
int copyBytes(int from, int to, std::uint64_t offset, std::uint64_t length) {
  constexpr std::uint64_t kBlock = std::uint64_t{8} << 20;
  auto at = static_cast<off_t>(offset);
  while (length > 0) {
    ssize_t n = copy_file_range(from, &at, to, nullptr, std::min(length, kBlock), 0);
    if (n > 0) (void)sync_file_range(to, 0, 0, SYNC_FILE_RANGE_WRITE);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
      n = sendfile(to, from, &at, std::min(length, kBlock));
      if (n < 0 && errno == EINTR) continue;
    }
    if (n < 0) return errno;
    if (n == 0) return EIO;  // the file is shorter than it was a moment ago
    length -= static_cast<std::uint64_t>(n);
  }
  return 0;
}

int writeBytes(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

namespace {

// Copies the old file to the new one while it finds the bookings wanted;
// those that the pick would choose give way to what `change` makes of
// them. What lies before the point reached is copied every few MiB, so the
// new file grows all the while. Whether the choice stands is told after;
// if it does not, the new file is thrown away.
Search copyWhileFinding(int oldFd, int newFd, const Wanted& wanted, const Editor& change,
                        int& error) {
  // As much as one copy moves: the new file grows in steps of this.
  constexpr std::uint64_t kStep = std::uint64_t{8} << 20;
  const Pick which = wanted.which();
  Search found(wanted);
  RecordStream stream(oldFd);
  std::uint64_t at = 0;  // copied up to here
  // After an error, a refusal or an unreadable booking nothing more is
  // copied, but the reading goes on, so that every booking wanted is known.
  auto copying = [&] { return error == 0 && !found.refused && !found.failed; };
  while (const RawRecord* r = stream.readRecord()) {
    if (wanted.numberedAlso(*r)) found.numberedAlso.push_back(r->line);
    if (const std::optional<std::size_t> key = wanted.keyOf(*r)) {
      std::optional<Match> m = matchOf(oldFd, stream, *r);
      if (!m) {
        found.failed = true;
        continue;
      }
      m->key = *key;
      // The first booking of each key is the one chosen unless told otherwise.
      const bool first = found.found[*key] == 0;
      found.add(std::move(*m));
      const std::size_t index = found.all.size() - 1;
      const Match& last = found.all.back();
      if (copying() && (which.all || (which.line ? last.line == *which.line : first))) {
        std::optional<Edit> e = change(last);
        if (!e) {
          found.refused = index;
          continue;
        }
        const Edit& made = *e;
        if (made.start > at) error = copyBytes(oldFd, newFd, at, made.start - at);
        for (const Piece& piece : made.pieces) {
          if (error != 0) break;
          error = piece.size > 0 ? copyBytes(oldFd, newFd, piece.from, piece.size)
                                 : writeBytes(newFd, piece.text);
        }
        at = made.end;
        continue;
      }
    }
    if (copying() && r->end > at && r->end - at >= kStep) {
      error = copyBytes(oldFd, newFd, at, r->end - at);
      at = r->end;
    }
  }
  found.failed |= stream.failed();
  if (copying() && stream.size() > at) error = copyBytes(oldFd, newFd, at, stream.size() - at);
  return found;
}

}  // namespace

int changeBookings(const AdminRun& run, const Wanted& wanted, const Editor& change,
                   const std::function<void(const Match&)>& refuse, Search& found, UniqueFd& old,
                   const JournalNote& journal, const Approval& approve) {
  Outcome result = Outcome::chosen;
  WriterSetup setup = run.writer;
  setup.journal = &journal;
  FileStatus status = rewriteTicketFile(
      run.file,
      [&](int oldFd, int newFd) {
        old = UniqueFd(fcntl(oldFd, F_DUPFD_CLOEXEC, 0));
        if (!old.isOpen()) return FileStatus{errno};
        int error = 0;
        found = copyWhileFinding(oldFd, newFd, wanted, change, error);
        if (found.failed) return FileStatus{EIO};
        // That no booking, or several, stand where one was wanted is said
        // before whatever stopped the copy.
        result = found.decide(wanted.which());
        if (result != Outcome::chosen) return FileStatus{ECANCELED};
        if (found.refused) {
          refuse(found.all[*found.refused]);
          result = Outcome::problem;
          return FileStatus{ECANCELED};
        }
        // Asked under the lock, of the file as it is: nobody can add to it
        // before the new one is in place.
        if (error == 0 && approve && !approve(oldFd, found)) {
          result = Outcome::problem;
          return FileStatus{ECANCELED};
        }
        return FileStatus{error};
      },
      setup);
  // The kept copy shares the lock of the old file: let go of it now, so
  // that waiting writers go on to the new file while the report is written,
  // however slowly its reader takes it.
  if (old.isOpen()) (void)flock(old.get(), LOCK_UN);
  if (result == Outcome::problem) return 2;
  if (result != Outcome::chosen) return explain(run, found, wanted);
  if (!status.ok() && !run.keepIfMade(status)) return run.fileError(status);
  return 0;
}

// Writes the bookings as they are shown after a change, one at a time, so
// that at most one of them is held whole; false if one could not be read.
bool showChanged(const AdminRun& run, Format how, const std::vector<const Match*>& bookings,
                 const BookingAsShown& shown, const std::vector<std::string>& more,
                 const MoreCells& moreOf) {
  BookingWriter writer(run.out, how, run.terminal, more);
  // Shown from `cells`, which must outlive the view.
  auto viewOf = [](const std::vector<std::string>& cells) {
    return std::vector<std::string_view>(cells.begin(), cells.end());
  };
  auto moreCells = [&](const Match& m) { return moreOf ? moreOf(m) : std::vector<std::string>(); };
  for (const Match* m : bookings) {
    std::optional<KeptBooking> b = shown(*m);
    if (!b) return false;
    const std::vector<std::string> cells = moreCells(*m);
    writer.measure(b->line, b->view(), viewOf(cells));
  }
  writer.header();
  for (const Match* m : bookings) {
    std::optional<KeptBooking> b = shown(*m);
    if (!b) return false;
    const std::vector<std::string> cells = moreCells(*m);
    writer.write(b->line, b->view(), viewOf(cells));
  }
  return true;
}

// The booking of `m` as it stands in the file `fd`.
std::optional<KeptBooking> asFound(const Match& m, int fd) {
  KeptBooking b;
  b.line = m.line;
  for (std::size_t i = 0; i < kFields; ++i) {
    std::optional<std::string> text = fieldText(m, i, fd);
    if (!text) return std::nullopt;
    b.fields[i] = std::move(*text);
  }
  return b;
}

JournalNote adminEntry(std::string action, std::function<std::string(std::uint64_t)> members) {
  JournalNote note;
  note.action = std::move(action);
  note.members = std::move(members);
  note.create = true;
  return note;
}

std::string bookingJson(const Match& m, int fd) {
  const std::optional<KeptBooking> b = asFound(m, fd);
  std::string json;
  if (b) {
    appendBookingJson(json, b->view());
  } else {
    json = "null";
  }
  return json;
}

int reportLost(const AdminRun& run, std::string_view done) {
  run.say(run.file + ": " + std::strerror(EIO) + " (" + std::string(done) + ")");
  return run.unconfirmed ? run.fileError(*run.unconfirmed) : 2;
}

void JournalBookings::add(std::string_view json, std::uint64_t offset) {
  if (count_ == 0) first_ = offset;
  last_ = offset;
  ++count_;
  if (count_ > kListed) {
    listed_.clear();
    return;
  }
  listed_.append(count_ == 1 ? "" : ",").append(R"({"booking":)").append(json);
  listed_.append(R"(,"offset":)").append(std::to_string(offset)).append("}");
}

std::string JournalBookings::json(std::string_view key) const {
  std::string text = '"' + std::string(key) + "\":";
  if (listed()) return text + '[' + listed_ + ']';
  return text + std::to_string(count_) + ",\"" + std::string(key) +
         "From\":" + std::to_string(first_) + ",\"" + std::string(key) +
         "To\":" + std::to_string(last_);
}

std::string recordJson(const RawRecord& r, int fd, bool withoutCr) {
  std::array<std::string, kFields> texts;
  std::array<std::string_view, kFields> fields{};
  for (std::size_t i = 0; i < kFields; ++i) {
    fields[i] = r.fields[i];
    if (!r.cut) continue;
    texts[i].assign(r.spans[i].size, '\0');
    if (pread(fd, texts[i].data(), texts[i].size(), static_cast<off_t>(r.spans[i].offset)) ==
        static_cast<ssize_t>(texts[i].size())) {
      fields[i] = texts[i];
    }
  }
  if (withoutCr) {
    for (std::string_view& field : fields) field = withoutCrLf(field);
  }
  std::string json;
  appendBookingJson(json, fields);
  return json;
}
