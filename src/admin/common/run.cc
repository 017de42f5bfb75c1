/*
 * AdminRun's methods for telling the user about a run: each message goes to its error stream after
 * a "velvarin-admin: " prefix. A failed file operation is turned into one message and exit status
 * 2. The ticket file is opened for reading, and the houses and closed-shows files beside it are
 * read, their problems told line by line. keepIfMade records a change that was made but not
 * confirmed, so that finish can still report it after the output is written and return 2.
 */
#include "admin/common/run.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <vector>

// Flushed at once, so a message is not held back behind later output.
void AdminRun::say(std::string_view message) const {
  err << "velvarin-admin: " << message << '\n';
  err.flush();
}

// Any refusal other than none is said on its own, with status 2, and the part and errno are not
// looked at; otherwise the part chooses the text that follows the errno's own.
int AdminRun::fileError(const FileStatus& status) const {
  const char* why = nullptr;
  std::string message;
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
          "the old bookings; nothing was changed ('velvarin-admin repair' removes a second name "
          "that a killed writer left)";
      break;
    case FileRefusal::otherOwner:
      why =
          "it belongs to another user, and the rewritten file would belong to this one (only root "
          "can keep its owner); nothing was changed: run this as the file's owner or as root";
      break;
    case FileRefusal::notAllowed:
      why = "refused; nothing was changed";
      break;
    case FileRefusal::noSeats:
      why = "its show has no seats left for this; nothing was changed";
      break;
    case FileRefusal::notCounted:
      why =
          "its date is no calendar day or its guests fewer than 1, so its house's seats cannot be "
          "counted; nothing was changed";
      break;
    case FileRefusal::otherGroup:
      why =
          "its group is not one of this user's, and the rewritten file would lose it; nothing was "
          "changed: run this as a member of the file's group or as root";
      break;
    case FileRefusal::xattrsLost:
      // Built in message, which outlives the switch, so that the pointer kept in why stays valid
      // until say uses it.
      message = std::string(
                    "its ACL or extended attributes could not be given to the rewritten "
                    "file (") +
                std::strerror(status.error) +
                "), and the users they let write would be locked out; nothing was changed";
      why = message.c_str();
      break;
  }
  if (why != nullptr) {
    say(file + ": " + why);
    return 2;
  }
  switch (status.part) {
    case FilePart::ticketFile:
      // The ticket file itself goes through the int overload, so EWOULDBLOCK is said as a lock
      // held by another program.
      return fileError(status.error);
    case FilePart::temporary:
      why = " (the name a rewrite writes the new file under; nothing was changed)";
      break;
    case FilePart::journal:
      why = status.error == EBADMSG
                ? ": its last line is no journal entry, so the next entry's id cannot follow it; "
                  "nothing was changed"
                : " (the journal, where each change is written before it is made; nothing was "
                  "changed)";
      break;
    case FilePart::directory:
      // With made set, the change is in place and only the directory sync failed.
      why = status.made ? " (the change was made, but its durability could not be confirmed: "
                          "syncing this directory failed)"
                        : " (the ticket file's directory, where a rewrite makes the new file)";
      break;
  }
  say(status.name + ": " + std::strerror(status.error) + why);
  return 2;
}

// Only a change that was made is kept: the caller then goes on as if it had succeeded, and finish
// later says it and returns 2.
bool AdminRun::keepIfMade(const FileStatus& status) const {
  if (!status.made) return false;
  unconfirmed = status;
  return true;
}

int AdminRun::fileError(int error) const {
  say(file + ": " +
      (error == EWOULDBLOCK ? "another program holds the ticket file's lock; try again"
                            : std::strerror(error)));
  return 2;
}

// On any failure the reason is said here and the descriptor comes back closed, so callers only
// check isOpen.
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

std::string AdminRun::housesFile() const { return houses.empty() ? housesBeside(file) : houses; }

std::optional<HouseTable> AdminRun::readHouseTable(bool tell) const {
  const std::string path = housesFile();
  HouseTable table = readHouses(path);
  // A houses file that is missing is no error when none was named, since the default beside the
  // ticket file is optional; the table comes back with ENOENT.
  if (table.error == ENOENT && houses.empty()) return table;
  if (table.error != 0) {
    say(path + ": " + typedFileError(table.error));
    return std::nullopt;
  }
  // With tell false the problems stay in the table but are not said.
  for (const HouseProblem& problem : tell ? table.problems : std::vector<HouseProblem>{}) {
    tellLine(path, problem.line, problem.message);
  }
  err.flush();
  return table;
}

std::optional<ClosedShows> AdminRun::readClosedShows() const {
  const std::string path = closedBeside(file);
  ClosedShows closed = ::readClosedShows(path);
  // A missing closed-shows file is returned with ENOENT and not said.
  if (closed.error == ENOENT) return closed;
  if (closed.error != 0) {
    say(path + ": " + typedFileError(closed.error));
    return std::nullopt;
  }
  for (const ClosedProblem& problem : closed.problems) {
    tellLine(path, problem.line, problem.message);
  }
  err.flush();
  return closed;
}

void AdminRun::tellLine(const std::string& path, std::uint64_t line,
                        std::string_view message) const {
  // Not flushed here: the readers above flush once after their whole batch of lines.
  err << "velvarin-admin: " << path << ':' << std::to_string(line) << ": " << message << '\n';
}

int AdminRun::finish(int status, std::string_view done) const {
  // A failed flush of standard output is said first, with done naming the change already made; the
  // exit status is 2, or the unconfirmed change's status if one was kept.
  if (!out.flush()) {
    std::string message = std::string("standard output: ") + std::strerror(out.error());
    if (!done.empty()) message.append(" (").append(done).append(")");
    say(message);
    return unconfirmed ? fileError(*unconfirmed) : 2;
  }
  return unconfirmed ? fileError(*unconfirmed) : status;
}
