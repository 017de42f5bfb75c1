// cancel and amend: the bookings to change are found and the new file is
// written while the writers' lock is held, so that no operator's booking
// is lost and no two changes mix.
#include <fcntl.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "admin/bookings.h"
#include "admin/commands.h"
#include "admin/text.h"
#include "text/record_format.h"
#include "text/white_space.h"

namespace {

// A booking with that number, and where its record stands.
struct Match {
  KeptBooking booking;
  std::uint64_t start;
  std::uint64_t end;   // just past the record's last line
  unsigned emptyLine;  // the bytes of the empty line after it, which goes with it; 0 for none
  std::string lead;    // white space before the number on its line
  std::string rest;    // the rest of the number's line
  unsigned lines;
  bool ended;
};

// The record `r` of the file `fd` as a match, or nothing if the file cannot
// be read. The empty line after a booking is "\n" or "\r\n", as check counts
// it; after a CR the byte that follows is read to tell.
std::optional<Match> matchOf(int fd, const RawRecord& r) {
  unsigned emptyLine = r.next == '\n' ? 1 : 0;
  if (r.next == '\r') {
    char after = 0;
    const ssize_t n = pread(fd, &after, 1, static_cast<off_t>(r.end + 1));
    if (n < 0) return std::nullopt;
    if (n == 1 && after == '\n') emptyLine = 2;
  }
  return Match{KeptBooking(r),      r.start, r.end,  emptyLine, std::string(r.lead),
               std::string(r.rest), r.lines, r.ended};
}

enum class Outcome { chosen, none, several, problem };

// The bookings numbered `number` in the file `fd`, and those of them that
// `which` picks.
struct Search {
  std::vector<Match> all;
  std::vector<const Match*> chosen;
  bool failed = false;
  std::optional<std::size_t> refused;  // the chosen booking (in all) that could not be changed

  Outcome decide(Pick which) {
    for (const Match& m : all) {
      if (which.all || !which.line || m.booking.line == *which.line) chosen.push_back(&m);
    }
    if (chosen.empty()) return Outcome::none;
    if (chosen.size() > 1 && !which.all) return Outcome::several;
    return Outcome::chosen;
  }
};

Search findBookings(int fd, std::string_view number) {
  Search found;
  RecordStream stream(fd);
  while (const RawRecord* r = stream.next()) {
    if (r->fields[0] != number) continue;
    std::optional<Match> m = matchOf(fd, *r);
    if (!m) {
      found.failed = true;
      break;
    }
    found.all.push_back(std::move(*m));
  }
  found.failed |= stream.failed();
  return found;
}

// Says why no single booking was chosen; returns the exit status.
int explain(const AdminRun& run, Outcome result, const Search& found, const std::string& number,
            Pick which) {
  if (result == Outcome::none) {
    run.say("no booking numbered " + number +
            (which.line ? " at line " + std::to_string(*which.line) : ""));
  } else {
    run.say("booking " + number + " stands " + std::to_string(found.all.size()) +
            " times; name one with --line" + (which.all ? "" : " (or --all to cancel every one)"));
    for (const Match& m : found.all) {
      run.err << run.file << ':' << std::to_string(m.booking.line) << ": booking " << number
              << '\n';
    }
    run.err.flush();
  }
  return 1;
}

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

// Writes the bookings as they are shown after a change.
void show(const AdminRun& run, Format how, const std::vector<KeptBooking>& bookings) {
  BookingWriter writer(run.out, how);
  for (const KeptBooking& b : bookings) writer.measure(b.line, b.view());
  writer.header();
  for (const KeptBooking& b : bookings) writer.write(b.line, b.view());
}

// What a change puts in place of a chosen booking in the new file: the
// bytes from `start` (the booking's) up to `end` give way to `bytes`.
struct Edit {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::string bytes;
};

// The edit of a chosen booking, or nothing when it cannot be changed so.
using Editor = std::function<std::optional<Edit>(const Match&)>;

// Copies the old file to the new one while it finds the bookings numbered
// `number`; those that `which` would choose give way to what `change`
// makes of them. What lies before the point reached is copied every few
// MiB, so the new file grows all the while. Whether the choice stands is
// told after; if it does not, the new file is thrown away.
Search copyWhileFinding(int oldFd, int newFd, std::string_view number, Pick which,
                        const Editor& change, int& error) {
  // As much as one copy moves: the new file grows in steps of this.
  constexpr std::uint64_t kStep = std::uint64_t{8} << 20;
  Search found;
  RecordStream stream(oldFd);
  std::uint64_t at = 0;  // copied up to here
  // After an error, a refusal or an unreadable booking nothing more is
  // copied, but the reading goes on, so that every booking with the number
  // is known.
  auto copying = [&] { return error == 0 && !found.refused && !found.failed; };
  while (const RawRecord* r = stream.next()) {
    if (r->fields[0] == number) {
      std::optional<Match> m = matchOf(oldFd, *r);
      if (!m) {
        found.failed = true;
        continue;
      }
      found.all.push_back(std::move(*m));
      const std::size_t index = found.all.size() - 1;
      const Match& last = found.all.back();
      if (copying() &&
          (which.all || (which.line ? last.booking.line == *which.line : index == 0))) {
        std::optional<Edit> e = change(last);
        if (!e) {
          found.refused = index;
          continue;
        }
        const Edit& made = *e;
        if (made.start > at) error = copyBytes(oldFd, newFd, at, made.start - at);
        if (error == 0) error = writeBytes(newFd, made.bytes);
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

// Rewrites the file under the writers' lock, the chosen bookings numbered
// `number` giving way to what `change` makes of them; `refuse` says why a
// booking that `change` could not change stays. Returns the exit status;
// `found` tells what was found.
int changeBookings(const AdminRun& run, const std::string& number, Pick which, const Editor& change,
                   const std::function<void(const Match&)>& refuse, Search& found) {
  Outcome result = Outcome::chosen;
  FileStatus status = rewriteTicketFile(
      run.file,
      [&](int oldFd, int newFd) {
        int error = 0;
        found = copyWhileFinding(oldFd, newFd, number, which, change, error);
        if (found.failed) return FileStatus{EIO};
        // That no booking, or several, stand where one was wanted is said
        // before whatever stopped the copy.
        result = found.decide(which);
        if (result != Outcome::chosen) return FileStatus{ECANCELED};
        if (found.refused) {
          refuse(found.all[*found.refused]);
          result = Outcome::problem;
          return FileStatus{ECANCELED};
        }
        return FileStatus{error};
      },
      run.writer);
  if (result == Outcome::problem) return 2;
  if (result != Outcome::chosen) return explain(run, result, found, number, which);
  if (!status.ok()) return run.fileError(status);
  return 0;
}

}  // namespace

int cancelBooking(const AdminRun& run, const std::string& number, Pick which, bool dryRun,
                  Format how) {
  std::vector<KeptBooking> removed;
  Search found;
  if (dryRun) {
    UniqueFd fd = run.openForReading();
    if (!fd.isOpen()) return 2;
    found = findBookings(fd.get(), number);
    if (found.failed) return run.fileError(EIO);
    Outcome result = found.decide(which);
    if (result != Outcome::chosen) return explain(run, result, found, number, which);
  } else {
    // Everything but the chosen records (and the empty line after each)
    // is copied as it was, while they are looked for.
    int status = changeBookings(
        run, number, which,
        [](const Match& m) {
          return std::optional<Edit>(Edit{m.start, m.end + m.emptyLine, {}});
        },
        {}, found);
    if (status != 0) return status;
  }
  for (const Match* m : found.chosen) removed.push_back(m->booking);
  show(run, how, removed);
  if (dryRun) return run.finish(0);
  // The file is changed by now: a report that cannot be written must not
  // leave the manager thinking the booking is still there.
  return run.finish(0, removed.size() > 1
                           ? "the bookings were cancelled; only this report of them was lost"
                           : "the booking was cancelled; only this report of it was lost");
}

namespace {

struct FieldChange {
  Field which;
  std::string text;  // as it is to stand in the file
};

// Turns FIELD=VALUE into a change, or says what is wrong with it.
std::optional<FieldChange> parseChange(const AdminRun& run, std::string_view change) {
  std::size_t equals = change.find('=');
  std::optional<Field> f = fieldNamed(change.substr(0, equals));
  if (equals == std::string_view::npos || !f) {
    std::string message(1, '\'');
    message.append(change).append("' is not FIELD=VALUE with FIELD one of ");
    for (std::size_t i = 0; i < kRecordFields; ++i) {
      message.append(i > 0 ? ", " : "").append(kFieldNames[i]);
    }
    run.say(message);
    return std::nullopt;
  }
  std::string_view value = change.substr(equals + 1);
  const std::string name = kFieldNames[static_cast<std::size_t>(*f)];
  auto refuse = [&](const std::string& why) {
    run.say(name + " '" + std::string(value) + "': " + why);
    return std::nullopt;
  };
  if (value.find_first_of(std::string_view("\n\r\0", 3)) != std::string_view::npos) {
    return refuse("a value cannot hold a line break or a NUL byte");
  }
  std::optional<std::int32_t> number = typedInt32(value);
  auto between = [](std::int32_t first, std::int32_t last) {
    return "must be " + std::to_string(first) + " to " + std::to_string(last);
  };
  switch (*f) {
    case Field::booking:
      if (!number || !isBookingNo(*number)) return refuse(between(kFirstBookingNo, kLastBookingNo));
      break;
    case Field::time:
      if (!number || !isShowTime(*number)) return refuse(between(kEarliestTime, kLatestTime));
      break;
    case Field::guests:
    case Field::house:
    case Field::fee:
      if (!number) return refuse("must be a whole number that fits in 32 bits");
      break;
    case Field::type:
      for (char c : value) {
        if (isWhiteSpace(static_cast<unsigned char>(c))) return refuse("must be one word");
      }
      [[fallthrough]];
    default: {
      const std::size_t width = kFieldWidths[static_cast<std::size_t>(*f)];
      if (value.size() > width) {
        return refuse("is " + std::to_string(value.size()) + " bytes, over the " +
                      std::to_string(width) + " the field holds");
      }
      return FieldChange{*f, std::string(value)};
    }
  }
  return FieldChange{*f, std::to_string(*number)};
}

// A booking as amended: as it is shown, and its record's new bytes; or the
// first named field whose line it lacks.
struct Amendment {
  KeptBooking now;
  std::string record;
  std::optional<std::size_t> missing;
};

Amendment amend(const Match& m, const std::vector<FieldChange>& wanted) {
  Amendment a{m.booking, {}, std::nullopt};
  std::array<bool, kFields> named{};
  for (const FieldChange& c : wanted) {
    auto i = static_cast<std::size_t>(c.which);
    if (i >= m.lines) {
      a.missing = i;
      return a;
    }
    named[i] = true;
    a.now.fields[i] = c.text;
  }
  // Only the named lines change, each keeping a CR LF line ending; the
  // number's line becomes exactly the new number when that is named.
  for (std::size_t i = 0; i < m.lines; ++i) {
    const bool lineBreak = i + 1 < m.lines || m.ended;
    if (!named[i]) {
      a.record += i == 0 ? m.lead + m.booking.fields[0] + m.rest : m.booking.fields[i];
    } else {
      // A CR before the line break stays, in the file and in the booking
      // as shown; the number's CR is not part of the number.
      const std::string_view was = i == 0 ? m.rest : m.booking.fields[i];
      const bool cr = lineBreak && was.ends_with('\r');
      if (cr && i > 0) a.now.fields[i] += '\r';
      a.record += a.now.fields[i];
      if (cr && i == 0) a.record += '\r';
    }
    if (lineBreak) a.record += '\n';
  }
  return a;
}

}  // namespace

int amendBooking(const AdminRun& run, const std::string& number, Pick which,
                 const std::vector<std::string>& changes, Format how) {
  std::vector<FieldChange> wanted;
  for (const std::string& text : changes) {
    std::optional<FieldChange> c = parseChange(run, text);
    if (!c) return 2;
    for (const FieldChange& earlier : wanted) {
      if (earlier.which == c->which) {
        run.say(std::string("field ") + kFieldNames[static_cast<std::size_t>(c->which)] +
                " is named twice");
        return 2;
      }
    }
    wanted.push_back(*c);
  }
  // The record, up to the empty line after it, gives way to the amended
  // one while the rest is copied.
  Search found;
  int status = changeBookings(
      run, number, which,
      [&](const Match& m) -> std::optional<Edit> {
        Amendment a = amend(m, wanted);
        if (a.missing) return std::nullopt;
        return Edit{m.start, m.end, std::move(a.record)};
      },
      [&](const Match& m) {
        run.say("the booking at line " + std::to_string(m.booking.line) +
                " is cut short: it has no " + kFieldNames[*amend(m, wanted).missing] + " line");
      },
      found);
  if (status != 0) return status;
  show(run, how, {amend(*found.chosen.front(), wanted).now});
  return run.finish(0, "the booking was amended; only this report of it was lost");
}
