/*
 * Turns a run's file problems into messages on standard error and exit status 2, opens the ticket
 * file for reading, loads the house table, and prints bookings as a table, CSV or JSON. Table
 * output takes two passes through BookingWriter: every row is measured first so the column widths
 * are known, then the header is printed, then each row is written. CSV and JSON need no measuring.
 * In CSV, a record whose lines lie one after another in the read buffer and need no quoting is
 * copied in one block, and any other record is written field by field.
 */
#include "admin/bookings.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "admin/text.h"
#include "text/record_format.h"

// A linear search over kFieldNames whose index becomes the Field, so the enum's values must follow
// that array's order; an unknown name gives nullopt.
std::optional<Field> fieldNamed(std::string_view name) {
  for (std::size_t i = 0; i < kFields; ++i) {
    if (name == kFieldNames[i]) return static_cast<Field>(i);
  }
  return std::nullopt;
}

void AdminRun::say(std::string_view message) const {
  err << "velvarin-admin: " << message << '\n';
  err.flush();
}

// A refusal means nothing was touched and only its reason is told. Otherwise the errno is told
// with the part it came from, and errors on the ticket file itself go through fileError(int) so
// that lock contention gets its own message. Every path returns 2.
int AdminRun::fileError(const FileStatus& status) const {
  const char* why = nullptr;
  switch (status.refusal) {
    case FileRefusal::none:
      break;
    case FileRefusal::notRegular:
      why = "not a regular file";
      break;
    case FileRefusal::untrustedLink:
      why =
          "a link that another user made in a directory others may write is not followed for "
          "writing; nothing was changed";
      break;
    case FileRefusal::hardLinks:
      why =
          "it has more than one name (hard links), and a rewrite would leave the other names with "
          "the old bookings; nothing was changed";
      break;
    case FileRefusal::otherOwner:
      why =
          "it belongs to another user, and the rewritten file would belong to this one (only root "
          "can keep its owner); nothing was changed: run this as the file's owner or as root";
      break;
    case FileRefusal::noSeats:
      why = "its show has no seats left for this; nothing was changed";
      break;
    case FileRefusal::otherGroup:
      why =
          "its group is not one of this user's, and the rewritten file would lose it; nothing was "
          "changed: run this as a member of the file's group or as root";
      break;
  }
  if (why != nullptr) {
    say(file + ": " + why);
    return 2;
  }
  // Reached only when nothing was refused, so status.error carries the failure of the named part.
  switch (status.part) {
    case FilePart::ticketFile:
      return fileError(status.error);
    case FilePart::temporary:
      why = " (the name a rewrite writes the new file under; nothing was changed)";
      break;
    case FilePart::directory:
      why = " (the ticket file's directory, where a rewrite makes the new file)";
      break;
  }
  say(status.name + ": " + std::strerror(status.error) + why);
  return 2;
}

int AdminRun::fileError(int error) const {
  say(file + ": " +
      (error == EWOULDBLOCK ? "another program holds the ticket file's lock; try again"
                            : std::strerror(error)));
  return 2;
}

// On failure, the reason has already been said and a closed descriptor is returned, so callers
// only test isOpen().
UniqueFd AdminRun::openForReading() const {
  // O_NONBLOCK keeps a FIFO from hanging the open.
  UniqueFd fd(open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.isOpen()) {
    (void)fileError(errno);
    return fd;
  }
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) {
    (void)fileError(errno);
    fd.reset();
  } else if (!S_ISREG(st.st_mode)) {
    say(file + ": not a regular file");
    fd.reset();
  }
  return fd;
}

// With no house table named, the one beside the ticket file is used.
std::string AdminRun::housesFile() const { return houses.empty() ? housesBeside(file) : houses; }

std::optional<HouseTable> AdminRun::readHouseTable(bool tell) const {
  const std::string path = housesFile();
  HouseTable table = readHouses(path);
  // A missing table beside the ticket file is no error: the table comes back still carrying
  // ENOENT. A house table named explicitly must exist.
  if (table.error == ENOENT && houses.empty()) return table;
  if (table.error != 0) {
    say(path + ": " +
        (table.error == EFBIG    ? "larger than " + std::to_string(kMostHouseBytes) + " bytes"
         : table.error == EINVAL ? std::string("not a regular file")
                                 : std::string(std::strerror(table.error))));
    return std::nullopt;
  }
  // Problems are printed only when `tell` is set, each as path:line: message, the way a compiler
  // reports them.
  for (const HouseProblem& problem : tell ? table.problems : std::vector<HouseProblem>{}) {
    err << "velvarin-admin: " << path << ':' << std::to_string(problem.line) << ": "
        << problem.message << '\n';
  }
  err.flush();
  return table;
}

// A failed flush of standard output overrides the given status with 2, and `done` says what had
// already happened before the report was lost.
int AdminRun::finish(int status, std::string_view done) const {
  if (!out.flush()) {
    std::string message = std::string("standard output: ") + std::strerror(out.error());
    if (!done.empty()) message.append(" (").append(done).append(")");
    say(message);
    return 2;
  }
  return status;
}

BookingFields KeptBooking::view() const {
  BookingFields v;
  for (std::size_t i = 0; i < kFields; ++i) v[i] = fields[i];
  return v;
}

namespace {

std::vector<Table::Column> bookingColumns() {
  std::vector<Table::Column> columns = {{"line", true}};
  // Numbers line up on the right.
  for (std::size_t i = 0; i < kFields; ++i) {
    columns.push_back({kFieldNames[i], kFieldWidths[i] == 0});
  }
  return columns;
}

// The row holds a view of `line`, so the caller's string must outlive it.
std::vector<std::string_view> cells(const std::string& line, const BookingFields& fields) {
  std::vector<std::string_view> row = {line};
  row.insert(row.end(), fields.begin(), fields.end());
  return row;
}

// The common case at full speed: a whole record, as read, with nothing to
// quote, is its lines joined by commas. False if the record is not such.
bool writeCsvRow(Output& out, const BookingFields& fields) {
  // A line missing from a record cut short has no place in the buffer.
  for (std::string_view f : fields) {
    // A null view marks a line the record does not have.
    if (f.data() == nullptr) return false;
  }
  const char* first = fields[1].data();
  for (std::size_t i = 2; i < kFields; ++i) {
    // Each field from the second onward must begin one byte after the previous field ends, where
    // that byte is the line break between them.
    if (fields[i].data() != fields[i - 1].data() + fields[i - 1].size() + 1) return false;
  }
  const std::string_view lines(
      first, static_cast<std::size_t>(fields[8].data() + fields[8].size() - first));
  // The word, a comma, the joined lines, then CR LF. For example, word "A1" with lines "x\ny"
  // gives 2+1+3+2 = 8 bytes.
  const std::size_t size = fields[0].size() + 1 + lines.size() + 2;
  const char* word = fields[0].data();
  const std::string_view record(word, static_cast<std::size_t>(lines.data() + lines.size() - word));
  // The booking-number word holds no white space, so no line break either;
  // the rest of its line, not written, is looked at with it, which costs
  // less than looking twice and only sends a rare record the slow way.
  if (size > Output::kBlock || first < word || !csvPlainLines(record)) return false;
  char* at = out.claim(size);
  std::memcpy(at, word, fields[0].size());
  at += fields[0].size();
  *at++ = ',';
  std::memcpy(at, lines.data(), lines.size());
  // Each line break inside the copied span is overwritten with a comma at its offset from `first`.
  // For "ab\ncd", field 1 ends at 2, so at[2] becomes ','.
  for (std::size_t i = 1; i + 1 < kFields; ++i)
    at[fields[i].data() + fields[i].size() - first] = ',';
  at += lines.size();
  *at++ = '\r';
  *at = '\n';
  return true;
}

}  // namespace

BookingWriter::BookingWriter(Output& out, Format how, std::size_t terminal)
    : out_(out), how_(how), table_(bookingColumns(), terminal) {}

// Must be called for every row before header() so that the widths cover them all; formats other
// than table ignore it.
void BookingWriter::measure(std::uint64_t line, const BookingFields& fields) {
  if (how_ == Format::table) table_.measure(cells(std::to_string(line), fields));
}

void BookingWriter::header() {
  if (how_ == Format::table) {
    table_.printHeader(out_);
  } else if (how_ == Format::csv) {
    for (std::size_t i = 0; i < kFields; ++i) out_ << (i > 0 ? "," : "") << kFieldNames[i];
    out_ << "\r\n";
  }
}

void BookingWriter::write(std::uint64_t line, const BookingFields& fields) {
  switch (how_) {
    case Format::table:
      table_.print(out_, cells(std::to_string(line), fields));
      break;
    case Format::csv:
      // If the fast copy declines the record, each field is quoted as needed.
      if (writeCsvRow(out_, fields)) break;
      for (std::size_t i = 0; i < kFields; ++i) {
        if (i > 0) out_ << ',';
        writeCsvField(out_, fields[i]);
      }
      out_ << "\r\n";
      break;
    case Format::json:
      // One JSON object per line, with the line number written as a bare number.
      out_ << "{\"line\":" << std::to_string(line);
      for (std::size_t i = 0; i < kFields; ++i) {
        out_ << ",\"" << kFieldNames[i] << "\":";
        writeJsonValue(out_, fields[i]);
      }
      out_ << "}\n";
      break;
  }
}
