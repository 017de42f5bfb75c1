#include "admin/common/wanted.h"

#include <unistd.h>

#include <cerrno>

#include "admin/common/show_table.h"
#include "text/white_space.h"

namespace {

// A field of a found booking longer than this is not kept but read back
// from the file where it is shown or copied, so that a long line is held
// only while it is read.
constexpr std::uint64_t kKeptField = std::uint64_t{64} << 10;

// The bytes of the line of `fd` from `at` if it holds white space only, up
// to and with its line break, or to the end of the file; 0 if it holds
// anything else; nothing if it cannot be read.
std::optional<std::uint64_t> whiteLineAt(int fd, std::uint64_t at) {
  char buffer[256];
  for (std::uint64_t from = at;;) {
    const ssize_t n = pread(fd, buffer, sizeof buffer, static_cast<off_t>(from));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return from - at;
    for (ssize_t i = 0; i < n; ++i) {
      if (buffer[i] == '\n') return from + static_cast<std::uint64_t>(i) + 1 - at;
      if (!isWhiteSpace(buffer[i])) return 0;
    }
    from += static_cast<std::uint64_t>(n);
  }
}

}  // namespace

std::optional<Match> matchOf(int fd, const RecordStream& stream, const RawRecord& r) {
  unsigned emptyLine = r.next == '\n' ? 1 : 0;
  if (r.next == '\r') {
    char after = 0;
    const ssize_t n = pread(fd, &after, 1, static_cast<off_t>(r.end + 1));
    if (n < 0) return std::nullopt;
    if (n == 1 && after == '\n') emptyLine = 2;
  }
  std::uint64_t whiteLine = emptyLine;
  if (emptyLine == 0 && r.next >= 0 && isWhiteSpace(r.next)) {
    const std::optional<std::uint64_t> line = whiteLineAt(fd, r.end);
    if (!line) return std::nullopt;
    whiteLine = *line;
  }
  Match m{r.line, {}, {}, {}, r.start, 0, r.end, emptyLine, r.lines, r.ended};
  for (std::size_t i = 0; i < kFields; ++i) {
    m.spans[i] = stream.spanOf(r, static_cast<Field>(i));
    if (m.spans[i].size <= kKeptField) m.fields[i] = r.fields[i];
    m.endsInCr[i] = (i == 0 ? r.rest : r.fields[i]).ends_with('\r');
  }
  m.firstLineEnd = m.spans[0].offset + m.spans[0].size + r.rest.size();
  m.whiteLine = whiteLine;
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

Search findBookings(int fd, const Wanted& wanted) {
  Search found(wanted);
  RecordStream stream(fd);
  // A show's bookings share its date: the others are passed over unframed.
  const std::string date = wanted.show() ? dateText(wanted.show()->day) : std::string();
  auto next = [&] {
    return wanted.show() ? stream.readRecord(Field::date, date) : stream.readRecord();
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
