// cancel and amend: the bookings to change are found and the new file is
// written while the writers' lock is held, so that no operator's booking
// is lost and no two changes mix.
#include <fcntl.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "admin/bookings.h"
#include "admin/commands.h"
#include "admin/field_rules.h"
#include "admin/shows.h"
#include "admin/text.h"
#include "text/record_format.h"

namespace {

// A field of a found booking longer than this is not kept but read back
// from the file where it is shown or copied, so that a long line is held
// only while it is read.
constexpr std::uint64_t kKeptField = std::uint64_t{64} << 10;

// A booking with that number, and where its record and fields stand.
struct Match {
  std::uint64_t line;
  std::array<std::string, kFields> fields;  // empty where longer than kKeptField
  std::array<RawRecord::Span, kFields> spans;
  std::array<bool, kFields> endsInCr;  // for the booking number: the rest of its line
  std::uint64_t start;
  std::uint64_t firstLineEnd;  // just past the number's line, before its line break
  std::uint64_t end;           // just past the record's last line
  unsigned emptyLine;  // the bytes of the empty line after it, which goes with it; 0 for none
  unsigned lines;
  bool ended;
  std::size_t key = 0;  // what it was wanted by (see Wanted)
};

// What a change is for: the bookings numbered one of `numbers`, each number
// a key of its own, or those of `show`, one key.
class Wanted {
 public:
  // `allTaken`: whether --all may choose every booking of a number, as
  // cancel's may and amend's may not.
  Wanted(const std::vector<std::string>& numbers, Pick which, bool allTaken)
      : which_(which), allTaken_(allTaken) {
    numbers_.reserve(numbers.size());
    for (const std::string& n : numbers) {
      // A number named twice is wanted once.
      if (keys_.contains(n)) continue;
      numbers_.push_back(n);
      keys_.emplace(numbers_.back(), numbers_.size() - 1);
    }
  }
  explicit Wanted(const ShowKey& show) : show_(show) { which_.all = true; }
  // keys_ holds views of numbers_.
  Wanted(const Wanted&) = delete;
  Wanted& operator=(const Wanted&) = delete;

  [[nodiscard]] std::size_t keys() const { return show_ ? 1 : numbers_.size(); }
  [[nodiscard]] Pick which() const { return which_; }
  [[nodiscard]] bool allTaken() const { return allTaken_; }

  // Bookings numbered `number` are looked for too, to be told of.
  void alsoNumbered(std::string number) { also_ = std::move(number); }
  [[nodiscard]] bool numberedAlso(const RawRecord& r) const {
    return also_ && r.fields[0] == *also_;
  }
  [[nodiscard]] const std::optional<ShowKey>& show() const { return show_; }
  [[nodiscard]] const std::string& number(std::size_t key) const { return numbers_[key]; }

  // The key by which the booking `r` is wanted, if it is.
  [[nodiscard]] std::optional<std::size_t> keyOf(const RawRecord& r) const {
    if (show_) return bookedFor(r, *show_) ? std::optional<std::size_t>(0) : std::nullopt;
    // One number, as most changes name, is looked for without a hash.
    if (numbers_.size() == 1) {
      return r.fields[0] == numbers_[0] ? std::optional<std::size_t>(0) : std::nullopt;
    }
    const auto key = keys_.find(r.fields[0]);
    return key == keys_.end() ? std::nullopt : std::optional<std::size_t>(key->second);
  }

 private:
  std::vector<std::string> numbers_;
  std::unordered_map<std::string_view, std::size_t> keys_;  // views of numbers_
  std::optional<ShowKey> show_;                             // its date the caller's
  Pick which_;
  bool allTaken_ = true;
  std::optional<std::string> also_;
};

// The record `r` of `stream`, reading the file `fd`, as a match, or nothing
// if the file cannot be read. The empty line after a booking is "\n" or
// "\r\n", as check counts it; after a CR the byte that follows is read to
// tell.
std::optional<Match> matchOf(int fd, const RecordStream& stream, const RawRecord& r) {
  unsigned emptyLine = r.next == '\n' ? 1 : 0;
  if (r.next == '\r') {
    char after = 0;
    const ssize_t n = pread(fd, &after, 1, static_cast<off_t>(r.end + 1));
    if (n < 0) return std::nullopt;
    if (n == 1 && after == '\n') emptyLine = 2;
  }
  Match m{r.line, {}, {}, {}, r.start, 0, r.end, emptyLine, r.lines, r.ended};
  for (std::size_t i = 0; i < kFields; ++i) {
    m.spans[i] = stream.spanOf(r, static_cast<Field>(i));
    if (m.spans[i].size <= kKeptField) m.fields[i] = r.fields[i];
    m.endsInCr[i] = (i == 0 ? r.rest : r.fields[i]).ends_with('\r');
  }
  m.firstLineEnd = m.spans[0].offset + m.spans[0].size + r.rest.size();
  return m;
}

// The text of field `i` of `m`, read back from `fd` where it was too long
// to keep; nothing if reading it fails.
std::optional<std::string> fieldText(const Match& m, std::size_t i, int fd) {
  if (m.spans[i].size <= kKeptField) return m.fields[i];
  std::string text(m.spans[i].size, '\0');
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = pread(fd, text.data() + done, text.size() - done,
                            static_cast<off_t>(m.spans[i].offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    done += static_cast<std::size_t>(n);
  }
  return text;
}

enum class Outcome { chosen, none, several, problem };

// The bookings wanted in the file `fd`, in file order, and those of them
// that the pick chooses.
struct Search {
  std::vector<Match> all;
  std::vector<std::size_t> found;  // by key: how many of `all` it wants
  std::vector<const Match*> chosen;
  std::vector<Outcome> outcomes;  // by key
  bool failed = false;
  std::optional<std::size_t> refused;       // the chosen booking (in all) that could not be changed
  std::vector<std::uint64_t> numberedAlso;  // the lines of the bookings so numbered

  explicit Search(const Wanted& wanted) : found(wanted.keys(), 0) {}

  void add(Match m) {
    ++found[m.key];
    all.push_back(std::move(m));
  }

  // Every key must choose one booking, or with --all at least one.
  Outcome decide(Pick which) {
    std::vector<std::size_t> picked(found.size(), 0);
    for (const Match& m : all) {
      if (which.all || !which.line || m.line == *which.line) {
        chosen.push_back(&m);
        ++picked[m.key];
      }
    }
    Outcome result = Outcome::chosen;
    for (std::size_t n : picked) {
      outcomes.push_back(n == 0                ? Outcome::none
                         : n > 1 && !which.all ? Outcome::several
                                               : Outcome::chosen);
      if (outcomes.back() != Outcome::chosen) result = outcomes.back();
    }
    return result;
  }
};

Search findBookings(int fd, const Wanted& wanted) {
  Search found(wanted);
  RecordStream stream(fd);
  // A show's bookings share its date: the others are passed over unframed.
  auto next = [&] {
    return wanted.show() ? stream.readRecord(Field::date, wanted.show()->date)
                         : stream.readRecord();
  };
  while (const RawRecord* r = next()) {
    if (wanted.numberedAlso(*r)) found.numberedAlso.push_back(r->line);
    const std::optional<std::size_t> key = wanted.keyOf(*r);
    if (!key) continue;
    std::optional<Match> m = matchOf(fd, stream, *r);
    if (!m) {
      found.failed = true;
      break;
    }
    m->key = *key;
    found.add(std::move(*m));
  }
  found.failed |= stream.failed();
  return found;
}

// Says, for each key, why it did not choose one booking; returns the exit
// status.
int explain(const AdminRun& run, const Search& found, const Wanted& wanted) {
  const Pick which = wanted.which();
  for (std::size_t key = 0; key < found.outcomes.size(); ++key) {
    if (found.outcomes[key] == Outcome::none) {
      if (wanted.show()) {
        run.say("no booking in show " + showName(*wanted.show()));
      } else {
        run.say("no booking numbered " + wanted.number(key) +
                (which.line ? " at line " + std::to_string(*which.line) : ""));
      }
    } else if (found.outcomes[key] == Outcome::several) {
      const std::string& number = wanted.number(key);
      run.say("booking " + number + " stands " + std::to_string(found.found[key]) +
              " times; name one with --line" +
              (which.all || !wanted.allTaken() ? "" : " (or --all to cancel every one)"));
      for (const Match& m : found.all) {
        if (m.key != key) continue;
        run.err << run.file << ':' << std::to_string(m.line) << ": booking " << number << '\n';
      }
      run.err.flush();
    }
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

// A booking as it is shown after a change: the texts of its fields, read
// back from `fd` where they were too long to keep; nothing if that fails.
using Shown = std::function<std::optional<KeptBooking>(const Match&)>;

// Writes the bookings as they are shown after a change, one at a time, so
// that at most one of them is held whole; false if one could not be read.
bool show(const AdminRun& run, Format how, const std::vector<const Match*>& bookings,
          const Shown& shown) {
  BookingWriter writer(run.out, how, run.terminal);
  for (const Match* m : bookings) {
    std::optional<KeptBooking> b = shown(*m);
    if (!b) return false;
    writer.measure(b->line, b->view());
  }
  writer.header();
  for (const Match* m : bookings) {
    std::optional<KeptBooking> b = shown(*m);
    if (!b) return false;
    writer.write(b->line, b->view());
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

// The edit of a chosen booking, or nothing when it cannot be changed so.
using Editor = std::function<std::optional<Edit>(const Match&)>;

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

// Rewrites the file under the writers' lock, the chosen bookings of those
// wanted giving way to what `change` makes of them; `refuse` says why a
// booking that `change` could not change stays. Returns the exit status;
// `found` tells what was found, and `old` keeps the old file open, to show
// its bookings from.
int changeBookings(const AdminRun& run, const Wanted& wanted, const Editor& change,
                   const std::function<void(const Match&)>& refuse, Search& found, UniqueFd& old) {
  Outcome result = Outcome::chosen;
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
        return FileStatus{error};
      },
      run.writer);
  if (result == Outcome::problem) return 2;
  if (result != Outcome::chosen) return explain(run, found, wanted);
  if (!status.ok()) return run.fileError(status);
  return 0;
}

}  // namespace

int reportLost(const AdminRun& run, std::string_view done) {
  run.say(run.file + ": " + std::strerror(EIO) + " (" + std::string(done) + ")");
  return 2;
}

namespace {

// Finds the bookings wanted and those the pick chooses, changing nothing,
// as a dry run does; `fd` keeps the file open to show them from. Returns
// the exit status: 0 when the pick chose.
int findOnly(const AdminRun& run, const Wanted& wanted, Search& found, UniqueFd& fd) {
  fd = run.openForReading();
  if (!fd.isOpen()) return 2;
  found = findBookings(fd.get(), wanted);
  if (found.failed) return run.fileError(EIO);
  if (found.decide(wanted.which()) != Outcome::chosen) return explain(run, found, wanted);
  return 0;
}

// Removes the bookings wanted, or with `dryRun` only shows them.
int cancelWanted(const AdminRun& run, const Wanted& wanted, bool dryRun, Format how) {
  Search found(wanted);
  UniqueFd fd;
  if (dryRun) {
    if (int status = findOnly(run, wanted, found, fd)) return status;
  } else {
    // Everything but the chosen records (and the empty line after each)
    // is copied as it was, while they are looked for.
    int status = changeBookings(
        run, wanted,
        [](const Match& m) {
          return std::optional<Edit>(Edit{m.start, m.end + m.emptyLine, {}});
        },
        {}, found, fd);
    if (status != 0) return status;
  }
  // The file is changed by now: a report that cannot be written must not
  // leave the manager thinking the booking is still there.
  const std::string_view done =
      dryRun                    ? std::string_view()
      : found.chosen.size() > 1 ? "the bookings were cancelled; only this report of them was lost"
                                : "the booking was cancelled; only this report of it was lost";
  if (!show(run, how, found.chosen, [&](const Match& m) { return asFound(m, fd.get()); })) {
    return dryRun ? run.fileError(EIO) : reportLost(run, done);
  }
  return run.finish(0, done);
}

}  // namespace

int cancelBooking(const AdminRun& run, const std::vector<std::string>& numbers, Pick which,
                  bool dryRun, Format how) {
  return cancelWanted(run, Wanted(numbers, which, true), dryRun, how);
}

int cancelShow(const AdminRun& run, const ShowKey& show, bool dryRun, Format how) {
  return cancelWanted(run, Wanted(show), dryRun, how);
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
  if (value.find_first_of("\n\r") != std::string_view::npos) {
    run.say(std::string(kFieldNames[static_cast<std::size_t>(*f)]) + " " + quoted(value) +
            ": a value cannot hold a line break");
    return std::nullopt;
  }
  // A number is taken as an operator types it and stored in plain decimal;
  // whatever is stored must then keep the rules check holds the file to.
  FieldChange made{*f, std::string(value)};
  if (kFieldWidths[static_cast<std::size_t>(*f)] == 0) {
    if (const std::optional<std::int32_t> number = typedInt32(value)) {
      made.text = std::to_string(*number);
    }
  }
  bool kept = true;
  valueProblems(*f, made.text, [&](const std::string&) { kept = false; });
  // Told of the value as it was given: a rule a number breaks once stored,
  // it breaks as typed too.
  if (!kept) valueProblems(*f, value, [&](const std::string& why) { run.say(why); });
  byteProblems(made.text, [&](const std::string& why) {
    run.say(std::string(kFieldNames[static_cast<std::size_t>(*f)]) + " " + quoted(made.text) +
            ": " + why);
    kept = false;
  });
  if (!kept) return std::nullopt;
  return made;
}

// The first named field whose line `m` lacks, if any.
std::optional<std::size_t> missingLine(const Match& m, const std::vector<FieldChange>& wanted) {
  for (const FieldChange& c : wanted) {
    const auto i = static_cast<std::size_t>(c.which);
    if (i >= m.lines) return i;
  }
  return std::nullopt;
}

// Whether line `i` of `m` ends with a line break.
bool endsLine(const Match& m, std::size_t i) { return i + 1 < m.lines || m.ended; }

// The changes by field.
std::array<const FieldChange*, kFields> byField(const std::vector<FieldChange>& wanted) {
  std::array<const FieldChange*, kFields> named{};
  for (const FieldChange& c : wanted) named[static_cast<std::size_t>(c.which)] = &c;
  return named;
}

// The amended record's bytes. Only the named lines change, each keeping a
// CR LF line ending; the number's line becomes exactly the new number when
// that is named. The other lines are copied from the old file.
std::vector<Piece> amendedRecord(const Match& m, const std::vector<FieldChange>& wanted) {
  const std::array<const FieldChange*, kFields> named = byField(wanted);
  std::vector<Piece> pieces;
  auto add = [&](std::string_view text) {
    if (pieces.empty() || pieces.back().size > 0) pieces.emplace_back();
    pieces.back().text += text;
  };
  for (std::size_t i = 0; i < m.lines; ++i) {
    if (named[i] == nullptr) {
      const std::uint64_t from = i == 0 ? m.start : m.spans[i].offset;
      const std::uint64_t to = i == 0 ? m.firstLineEnd : m.spans[i].offset + m.spans[i].size;
      if (to > from) pieces.push_back(Piece{{}, from, to - from});
    } else {
      add(named[i]->text);
      // A CR before the line break stays; the number's is not part of it.
      if (endsLine(m, i) && m.endsInCr[i]) add("\r");
    }
    if (endsLine(m, i)) add("\n");
  }
  return pieces;
}

// The amended booking as it is shown, its other fields read back from `fd`
// where they were too long to keep.
std::optional<KeptBooking> amendedBooking(const Match& m, const std::vector<FieldChange>& wanted,
                                          int fd) {
  const std::array<const FieldChange*, kFields> named = byField(wanted);
  KeptBooking b;
  b.line = m.line;
  for (std::size_t i = 0; i < kFields; ++i) {
    if (named[i] != nullptr) {
      b.fields[i] = named[i]->text;
      if (i > 0 && endsLine(m, i) && m.endsInCr[i]) b.fields[i] += '\r';
      continue;
    }
    std::optional<std::string> text = fieldText(m, i, fd);
    if (!text) return std::nullopt;
    b.fields[i] = std::move(*text);
  }
  return b;
}

}  // namespace

int amendBooking(const AdminRun& run, const std::string& number, Pick which,
                 const std::vector<std::string>& changes, bool dryRun, Format how) {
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
  Wanted booking({number}, which, false);
  // A new number that other bookings have already is given all the same,
  // and they are told of.
  const FieldChange* renumbered = byField(wanted)[static_cast<std::size_t>(Field::booking)];
  if (renumbered != nullptr) booking.alsoNumbered(renumbered->text);
  Search found(booking);
  UniqueFd old;
  auto cutShort = [&](const Match& m) {
    run.say("the booking at line " + std::to_string(m.line) + " is cut short: it has no " +
            kFieldNames[*missingLine(m, wanted)] + " line");
  };
  if (dryRun) {
    if (int status = findOnly(run, booking, found, old)) return status;
    if (missingLine(*found.chosen.front(), wanted)) {
      cutShort(*found.chosen.front());
      return 2;
    }
  } else {
    // The record, up to the empty line after it, gives way to the amended
    // one while the rest is copied.
    int status = changeBookings(
        run, booking,
        [&](const Match& m) -> std::optional<Edit> {
          if (missingLine(m, wanted)) return std::nullopt;
          return Edit{m.start, m.end, amendedRecord(m, wanted)};
        },
        cutShort, found, old);
    if (status != 0) return status;
  }
  const Match& amended = *found.chosen.front();
  for (std::uint64_t line : found.numberedAlso) {
    if (line == amended.line) continue;
    run.err << "velvarin-admin: " << run.file << ':' << std::to_string(line)
            << ": warning: another booking numbered " << renumbered->text << '\n';
  }
  run.err.flush();
  const std::string_view done =
      dryRun ? std::string_view() : "the booking was amended; only this report of it was lost";
  if (!show(run, how, {&amended},
            [&](const Match& m) { return amendedBooking(m, wanted, old.get()); })) {
    return dryRun ? run.fileError(EIO) : reportLost(run, done);
  }
  return run.finish(0, done);
}
