#include "tickets/journal.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <ctime>
#include <vector>

#include "tickets/file_attributes.h"
#include "tickets/json_text.h"
#include "tickets/ticket_file.h"
#include "tickets/unique_fd.h"
#include "tickets/writers.h"

std::string journalName(const std::string& ticketFile) { return ticketFile + ".journal"; }

void appendJsonString(std::string& to, std::string_view text) {
  putJsonString(text, [&](std::string_view piece) { to.append(piece); });
}

void appendJsonValue(std::string& to, std::string_view text) {
  putJsonValue(text, [&](std::string_view piece) { to.append(piece); });
}

void appendBookingJson(std::string& to, const std::array<std::string_view, kRecordFields>& fields) {
  to += '{';
  for (std::size_t i = 0; i < kRecordFields; ++i) {
    if (i > 0) to += ',';
    to += '"';
    to += kFieldNames[i];
    to += "\":";
    // A field far longer than any velvarin stores is told by its length,
    // so that an entry stays a line of a size that every tool reads.
    if (fields[i].size() > kLongestJournalledField) {
      to += "{\"bytes\":" + std::to_string(fields[i].size()) + '}';
      continue;
    }
    appendJsonValue(to, fields[i]);
  }
  to += '}';
}

std::string bookingJson(const movRecord& record) {
  // The fields as the record's lines hold them.
  const std::string text = formatRecord(record);
  std::array<std::string_view, kRecordFields> fields{};
  std::string_view rest = text;
  for (std::string_view& field : fields) {
    const std::size_t end = rest.find('\n');
    field = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  std::string json;
  appendBookingJson(json, fields);
  return json;
}

namespace {

constexpr std::string_view kCheckKey = R"(,"check":{"file":")";

std::optional<std::uint64_t> numberAt(std::string_view& text) {
  std::uint64_t n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (error != std::errc() || end == text.data()) return std::nullopt;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return n;
}

bool skip(std::string_view& text, std::string_view what) {
  if (!text.starts_with(what)) return false;
  text.remove_prefix(what.size());
  return true;
}

}  // namespace

std::optional<JournalMark> readJournalMark(std::string_view line) {
  JournalMark mark;
  if (!skip(line, "{\"id\":")) return std::nullopt;
  const std::optional<std::uint64_t> id = numberAt(line);
  if (!id) return std::nullopt;
  mark.id = *id;
  // Within a JSON string every quote is escaped, so the key found is the
  // entry's own; it is the last member the writer writes.
  const std::size_t at = line.rfind(kCheckKey);
  if (at == std::string_view::npos) return mark;
  std::string_view rest = line.substr(at + kCheckKey.size());
  JournalCheck check;
  if (skip(rest, "closed\"")) {
    check.file = JournalFile::closed;
  } else if (!skip(rest, "ticket\"")) {
    return std::nullopt;
  }
  if (!skip(rest, ",\"inode\":")) return std::nullopt;
  const std::optional<std::uint64_t> inode = numberAt(rest);
  if (!inode) return std::nullopt;
  check.inode = *inode;
  if (skip(rest, ",\"size\":")) {
    check.size = numberAt(rest);
    if (!check.size) return std::nullopt;
  }
  if (rest != "}}") return std::nullopt;
  mark.check = check;
  return mark;
}

namespace {

// A JSON string at the start of `text` without an escape, its quotes
// taken off: the texts a writer puts in an entry's keys.
std::optional<std::string_view> plainStringAt(std::string_view& text) {
  if (!skip(text, "\"")) return std::nullopt;
  const std::size_t end = text.find_first_of("\"\\");
  if (end == std::string_view::npos || text[end] != '"') return std::nullopt;
  const std::string_view string = text.substr(0, end);
  text.remove_prefix(end + 1);
  return string;
}

// Takes `what` off the end of `text`.
bool skipBack(std::string_view& text, std::string_view what) {
  if (!text.ends_with(what)) return false;
  text.remove_suffix(what.size());
  return true;
}

}  // namespace

std::optional<JournalKeys> scanJournalKeys(std::string_view line) {
  const std::optional<JournalMark> mark = readJournalMark(line);
  if (!mark || !mark->check) return std::nullopt;
  JournalKeys keys;
  keys.id = mark->id;
  keys.check = *mark->check;
  // Before the check: the previous entry's id and whether it was made.
  std::string_view rest = line.substr(0, line.rfind(kCheckKey));
  if (skipBack(rest, "true}") || skipBack(rest, "false}")) {
    const bool made = line[rest.size()] == 't';
    if (!skipBack(rest, ",\"made\":")) return std::nullopt;
    const std::size_t digits = rest.find_last_not_of("0123456789") + 1;
    std::string_view number = rest.substr(digits);
    rest.remove_suffix(number.size());
    const std::optional<std::uint64_t> id = numberAt(number);
    if (!id || !skipBack(rest, R"(,"previous":{"id":)")) return std::nullopt;
    keys.previous = JournalKeys::Previous{*id, made};
  }
  // After the id: the texts every entry has, then the action's members.
  rest.remove_prefix(std::string_view(R"({"id":)").size());
  if (!numberAt(rest) || !skip(rest, R"(,"time":)")) return std::nullopt;
  const std::optional<std::string_view> time = plainStringAt(rest);
  if (!time || !skip(rest, R"(,"user":)")) return std::nullopt;
  const std::optional<std::string_view> user = plainStringAt(rest);
  if (!user || !skip(rest, R"(,"action":)")) return std::nullopt;
  const std::optional<std::string_view> action = plainStringAt(rest);
  if (!action || !(rest.empty() || skip(rest, ","))) return std::nullopt;
  keys.time = *time;
  keys.user = *user;
  keys.action = *action;
  keys.members = rest;
  return keys;
}

bool changeStands(int dir, const std::string& ticketName, const JournalCheck& check) {
  const std::string name = check.file == JournalFile::ticket ? ticketName : "closed.txt";
  struct stat st {};
  if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  return st.st_ino == check.inode &&
         (!check.size || static_cast<std::uint64_t>(st.st_size) >= *check.size);
}

bool journalExists(int dir, const std::string& name) {
  struct stat st {};
  return fstatat(dir, journalName(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

namespace {

// The login name of the user who runs the program (its real user id's),
// or the number where it has none.
std::string loginName() {
  std::vector<char> buffer(4096);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    return found->pw_name;
  }
  return std::to_string(getuid());
}

std::string utcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// The journal's last line, without its line break; a last line that lacks
// one (a writer stopped half-way through it) is cut back first: no change
// followed it, for its writer stops on a failed or short write. Null when
// the journal cannot be read or cut back.
std::optional<std::string> lastLine(int fd, int& error) {
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    error = errno;
    return std::nullopt;
  }
  // The tail read so far begins at `start`; it grows backwards until it
  // holds the line break before the last line.
  std::string tail;
  auto start = static_cast<std::size_t>(st.st_size);
  for (std::size_t piece = 4096; start > 0 || !tail.empty(); piece *= 2) {
    const std::size_t from = start > piece ? start - piece : 0;
    std::string more(start - from, '\0');
    if (pread(fd, more.data(), more.size(), static_cast<off_t>(from)) !=
        static_cast<ssize_t>(more.size())) {
      error = errno != 0 ? errno : EIO;
      return std::nullopt;
    }
    tail.insert(0, more);
    start = from;
    if (!tail.empty() && tail.back() != '\n') {
      const std::size_t cut = tail.rfind('\n');
      if (cut == std::string::npos && start > 0) continue;
      tail.resize(cut == std::string::npos ? 0 : cut + 1);
      if (ftruncate(fd, static_cast<off_t>(start + tail.size())) != 0) {
        error = errno;
        return std::nullopt;
      }
    }
    if (tail.empty()) {
      if (start == 0) break;
      continue;
    }
    const std::size_t before =
        tail.size() >= 2 ? tail.rfind('\n', tail.size() - 2) : std::string::npos;
    if (before != std::string::npos) return tail.substr(before + 1, tail.size() - before - 2);
    if (start == 0) return tail.substr(0, tail.size() - 1);
  }
  return std::string();
}

// Makes the journal with the ticket file's owner, group, mode and ACL, so
// that whoever may change the ticket file may journal it; where the change
// is to another file (closed.txt), the ticket file is looked up beside it.
FileStatus makeJournal(const JournalPlace& place, const JournalNote& note,
                       const std::string& ticketName, UniqueFd& fd) {
  UniqueFd ticket;
  int model = place.fileFd;
  if (note.file != JournalFile::ticket) {
    ticket = UniqueFd(
        openat(place.dir, ticketName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!ticket.isOpen()) return {errno};
    model = ticket.get();
  }
  return makeFileLike(place.dir, journalName(ticketName), model, fd);
}

}  // namespace

FileStatus writeJournalEntry(const JournalPlace& place, const JournalNote& note,
                             std::uint64_t offset, const JournalCheck& check, FileCalls& calls) {
  const std::string ticketName =
      note.ticketFile.empty() ? place.name : note.ticketFile.substr(note.ticketFile.rfind('/') + 1);
  const std::string name = journalName(ticketName);
  auto failed = [&](FileStatus status) {
    status.part = FilePart::journal;
    status.name = place.path;
    return status;
  };
  // O_NONBLOCK keeps a FIFO of that name from hanging the open; a link is
  // not followed, as the ticket file's own name was not.
  UniqueFd fd(calls.openat(place.dir, name.c_str(),
                           O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0));
  if (!fd.isOpen()) {
    if (errno != ENOENT) return failed({errno});
    if (!note.create) return {};
    if (FileStatus made = makeJournal(place, note, ticketName, fd); !made.ok()) {
      return failed(made);
    }
  }
  struct stat kind {};
  if (fstat(fd.get(), &kind) != 0) return failed({errno});
  if (!S_ISREG(kind.st_mode)) return failed({EINVAL});
  int error = 0;
  const std::optional<std::string> last = lastLine(fd.get(), error);
  if (!last) return failed({error});
  std::string entry = "{\"id\":";
  std::optional<JournalMark> before;
  if (!last->empty()) {
    before = readJournalMark(*last);
    // Without the last entry's id, no id can be one higher.
    if (!before) return failed({EBADMSG});
  }
  entry += std::to_string(before ? before->id + 1 : 1);
  entry += R"(,"time":")" + utcNow() + R"(","user":)";
  appendJsonString(entry, loginName());
  entry += R"(,"action":")" + note.action + '"';
  const std::string members = note.members ? note.members(offset) : std::string();
  if (!members.empty()) entry += ',' + members;
  if (before) {
    const bool made = !before->check || changeStands(place.dir, ticketName, *before->check);
    entry += R"(,"previous":{"id":)" + std::to_string(before->id) +
             ",\"made\":" + (made ? "true" : "false") + '}';
  }
  entry += kCheckKey;
  entry += check.file == JournalFile::ticket ? "ticket" : "closed";
  entry += R"(","inode":)" + std::to_string(check.inode);
  if (check.size) entry += ",\"size\":" + std::to_string(*check.size);
  entry += "}}\n";
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) return failed({errno});
  ssize_t n = 0;
  do {
    n = calls.write(fd.get(), entry.data(), entry.size());
  } while (n < 0 && errno == EINTR);
  error = n < 0 ? errno : (static_cast<std::size_t>(n) != entry.size() ? EIO : 0);
  calls.stepReached(WriterStep::journalled);
  if (error == 0 && calls.fsync(fd.get()) != 0) error = errno;
  if (error != 0) {
    // Under the lock, every byte after the old end is this writer's.
    while (ftruncate(fd.get(), st.st_size) != 0 && errno == EINTR) {
    }
    return failed({error});
  }
  return {};
}
