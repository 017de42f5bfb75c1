// The writers' protocol: every change to the ticket file is made under an
// exclusive flock on the file itself, held from the moment the file exists,
// by a writer that has checked that the path still names the file it
// locked. Appends add one whole record; a rewrite replaces the file through
// a synced temporary file and a rename. Nothing is ever removed or cut back
// by name but a rewrite's stale temporary file (and, by velvarin-admin
// repair, what a killed writer left), and a failed append cuts back only its
// own bytes.
#include "tickets/writers.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "tickets/end_stamp.h"
#include "tickets/file_attributes.h"
#include "tickets/houses.h"
#include "tickets/journal.h"
#include "tickets/lock_wait.h"
#include "tickets/record_stream.h"
#include "tickets/seat_count.h"
#include "tickets/temporary_guard.h"
#include "tickets/ticket_file.h"
#include "tickets/unique_fd.h"
#include "tickets/write_target.h"

ssize_t FileCalls::write(int fd, const void* data, std::size_t size) {
  return ::write(fd, data, size);
}
int FileCalls::fsync(int fd) { return ::fsync(fd); }
int FileCalls::flock(int fd, int operation) { return ::flock(fd, operation); }
int FileCalls::openat(int dir, const char* name, int flags, mode_t mode) {
  return ::openat(dir, name, flags, mode);
}
int FileCalls::linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
  return ::linkat(fromDir, from, toDir, to, flags);
}
ssize_t FileCalls::fgetxattr(int fd, const char* name, void* value, std::size_t size) {
  return ::fgetxattr(fd, name, value, size);
}
int FileCalls::fsetxattr(int fd, const char* name, const void* value, std::size_t size, int flags) {
  return ::fsetxattr(fd, name, value, size, flags);
}
void FileCalls::stepReached(WriterStep) {}

std::string rewriteTemporary(const std::string& file) { return file + ".velvarin-new"; }

namespace {

std::string directoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return path.substr(0, std::max<std::size_t>(slash, 1));
}

// Syncs the directory held at `dir`, so that a name made or changed in it
// survives a crash. 0 or the errno.
int syncDirectory(int dir, FileCalls& calls) {
  // The held descriptor only walks (O_PATH); the directory is opened anew
  // through it to be synced.
  UniqueFd fd(openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.isOpen()) return errno;
  // Some file systems cannot sync a directory at all (EINVAL); nothing more
  // can be done there.
  if (calls.fsync(fd.get()) != 0 && errno != EINVAL) return errno;
  return 0;
}

// Cuts the file open at `fd` back to `size` bytes.
void cutBack(int fd, off_t size) {
  while (ftruncate(fd, size) != 0 && errno == EINTR) {
  }
}

// Whether `name` in the directory `dir` still names the file open at `fd`.
// While a writer waited for the lock, a rewrite may have replaced the file
// or somebody removed it; then the lock guards nothing.
bool namesHeld(int dir, const std::string& name, int fd) {
  struct stat held {};
  struct stat named {};
  return fstat(fd, &held) == 0 && fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         named.st_dev == held.st_dev && named.st_ino == held.st_ino && held.st_nlink > 0;
}

// The ticket file, open and locked by this writer; or why not.
struct LockedFile {
  // Files this writer locked after a rewrite had replaced them. Closing the
  // last descriptor of a replaced file frees its blocks, which takes long
  // for a large one: they are closed last, once the lock is let go.
  std::vector<UniqueFd> replaced;
  UniqueFd fd;
  UniqueFd dir;          // the directory that holds it, as the walk checked it
  std::string name;      // its name in `dir`
  std::string target;    // the path its links lead to, for messages
  bool missing = false;  // there is no file there yet
  FileStatus status;
};

// Opens the ticket file that `path` names with `flags` and takes the
// writers' lock on it.
LockedFile lockTicketFile(const std::string& path, int flags, const WriterSetup& setup,
                          FileCalls& calls) {
  // O_NONBLOCK keeps a FIFO of that name from hanging the open.
  flags |= O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  std::vector<UniqueFd> replaced;
  for (int changedToLink = 0;;) {
    LockedFile file;
    file.replaced.swap(replaced);
    WriteTarget target = resolveForWriting(path);
    file.target = std::move(target.path);
    file.dir = std::move(target.dir);
    file.name = std::move(target.name);
    if (!target.status.ok()) {
      file.status = target.status;
      return file;
    }
    calls.stepReached(WriterStep::walked);
    // Open for writing, also for a rewrite: a file this user may not write
    // is not changed, and NFS grants an exclusive flock only on such a file.
    file.fd = UniqueFd(openat(file.dir.get(), file.name.c_str(), flags));
    if (!file.fd.isOpen()) {
      // Made a link since it was looked at: look again, a few times.
      if (errno == ELOOP && ++changedToLink < 3) continue;
      file.missing = errno == ENOENT;
      file.status.error = errno;
      if (errno == EISDIR) file.status.refusal = FileRefusal::notRegular;
      return file;
    }
    struct stat held {};
    // A booking written to a device or a FIFO could never be read back.
    if (fstat(file.fd.get(), &held) != 0) {
      file.status.error = errno;
      return file;
    }
    if (!S_ISREG(held.st_mode)) {
      file.status = {EINVAL, FileRefusal::notRegular};
      return file;
    }
    if (int error = waitForLock(file.fd.get(), file.dir.get(), file.name, setup.lockWait, calls)) {
      file.status.error = error;
      return file;
    }
    // The file that replaced it is the one; its lock is waited for anew.
    if (namesHeld(file.dir.get(), file.name, file.fd.get())) {
      calls.stepReached(WriterStep::locked);
      return file;
    }
    replaced.swap(file.replaced);
    replaced.push_back(std::move(file.fd));
  }
}

// Writes `bytes` in one write, then syncs them: continuing a short write
// would only finish a record that is to be taken back anyway.
int writeAndSync(int fd, const std::string& bytes, FileCalls& calls) {
  ssize_t n = 0;
  do {
    n = calls.write(fd, bytes.data(), bytes.size());
  } while (n < 0 && errno == EINTR);
  int error = n < 0 ? errno : 0;
  if (n >= 0 && static_cast<std::size_t>(n) != bytes.size()) error = EIO;
  calls.stepReached(WriterStep::written);
  if (error == 0 && calls.fsync(fd) != 0) error = errno;
  return error;
}

// What the end of the file `fd` of `size` bytes needs before a new record
// so that it reads back as written: the rest of a last booking cut short
// (the empty lines the readers already show for it, and the empty line
// after it), or the line break a last line lacks; nothing after a whole
// booking. And, for a booking `show`, the guests its show has already: one
// pass counts both, framing only the bookings of the show's date.
struct FileEnd {
  std::string repair;
  std::int64_t taken = 0;
};

std::optional<FileEnd> readEnd(int fd, off_t size, const movRecord* show) {
  FileEnd end;
  if (size == 0) return end;
  RecordStream stream(fd, kCountBlock, kCountBlock);
  if (show == nullptr) {
    stream.skipToEnd();
  } else {
    end.taken = countGuests(stream, showOf(*show));
  }
  char last = 0;
  if (stream.failed() || pread(fd, &last, 1, size - 1) != 1) return std::nullopt;
  const RecordStream::Tail tail = stream.tail();
  if (tail.lines < kFields) {
    end.repair.assign(tail.missingLineBreaks(), '\n');
  } else {
    end.repair.assign(last == '\n' ? 0 : 1, '\n');
  }
  return end;
}

// Whether `record` can be counted against its house's seats: a booking of
// no calendar day is in no show, and one of no guests would give seats back.
bool countable(const movRecord& record) {
  return record.guests >= 1 &&
         dayNumber({record.schedule, strnlen(record.schedule, sizeof record.schedule)});
}

// Whether the show stays within its seats with `record` sold into it.
bool fits(const movRecord& record, const ShowSeats& seats) {
  return seats.taken + record.guests <= seats.seats;
}

// How the locked file `fd`, of which `st` is the fstat, ends, as readEnd
// tells. The seats are counted by reading the file; without them, a file
// that no one changed since the last writer stamped it needs no reading.
std::optional<FileEnd> endOf(int fd, const struct stat& st, const movRecord* show,
                             FileCalls& calls) {
  if (show == nullptr && stampedEnd(fd, st, calls)) return FileEnd{};
  calls.stepReached(WriterStep::readThrough);
  return readEnd(fd, st.st_size, show);
}

// Ends an append to the locked file `fd` that began at `size`: a failed
// one is cut back to there (under the lock, every byte after it is this
// writer's), one made is stamped.
FileStatus appended(int fd, off_t size, int error, FileCalls& calls) {
  if (error != 0) {
    cutBack(fd, size);
  } else {
    stampEnd(fd, calls);
  }
  return {error};
}

// Writes the journal entry of the change to the locked `file`, where the
// setup asks for one; `check` tells, once the change is made, that it was.
FileStatus journalChange(const LockedFile& file, const WriterSetup& setup, std::uint64_t offset,
                         JournalCheck check, FileCalls& calls) {
  if (setup.journal == nullptr) return {};
  const JournalNote& note = *setup.journal;
  check.file = note.file;
  const JournalPlace place{file.dir.get(), file.name, file.fd.get(),
                           journalName(note.ticketFile.empty() ? file.target : note.ticketFile)};
  return writeJournalEntry(place, note, offset, check, calls);
}

// Appends `bytes`, the record `record`, to the locked `file`, after what
// makes the file end where a record may begin, its journal entry first.
FileStatus appendLocked(const LockedFile& file, const movRecord& record, const std::string& bytes,
                        ShowSeats* seats, const WriterSetup& setup, FileCalls& calls) {
  const int fd = file.fd.get();
  struct stat st {};
  if (fstat(fd, &st) != 0) return {errno};
  std::optional<FileEnd> end = endOf(fd, st, seats != nullptr ? &record : nullptr, calls);
  if (!end) return {EIO};
  if (seats != nullptr) {
    seats->taken = end->taken;
    if (!fits(record, *seats)) return {EPERM, FileRefusal::noSeats};
  }
  const std::uint64_t offset = static_cast<std::uint64_t>(st.st_size) + end->repair.size();
  FileStatus status = journalChange(file, setup, offset,
                                    {JournalFile::ticket, st.st_ino, offset + bytes.size()}, calls);
  if (!status.ok()) return status;
  return appended(fd, st.st_size, writeAndSync(fd, end->repair + bytes, calls), calls);
}

// Makes the missing ticket file `file` empty, for a writer to lock and
// append to as to any other: with the permission bits `mode`, or, without,
// those a booking's file is made with. Ok also when another writer made
// it first.
FileStatus makeEmpty(const LockedFile& file, std::optional<mode_t> mode, FileCalls& calls) {
  UniqueFd made(openat(file.dir.get(), file.name.c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode.value_or(0666)));
  if (!made.isOpen()) return {errno == EEXIST ? 0 : errno};
  if (mode && fchmod(made.get(), *mode) != 0) return {errno};
  return {syncDirectory(file.dir.get(), calls)};
}

// What became of making the ticket file with a first record.
struct Creation {
  FileStatus status;
  bool exists = false;  // another writer made it first: append to it
};

// The ticket file to be made: `name` in the directory held at `dir`.
struct NewFile {
  int dir;
  const std::string& name;
};

// What becomes of a first record's file `fd` once linking it into place
// returned `error`.
Creation placed(int error, int fd, const NewFile& file, FileCalls& calls) {
  if (error == EEXIST) return {{}, true};
  if (error == EPERM || error == EOPNOTSUPP || error == EMLINK) {
    // A file system without hard links: the file is made empty, and the
    // booking appended to it as to any other. Other writers may take the
    // lock first; a failure then leaves the empty file.
    UniqueFd made(openat(file.dir, file.name.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!made.isOpen() && errno != EEXIST) return {{errno}};
    if (made.isOpen() && (error = syncDirectory(file.dir, calls)) != 0) return {{error}};
    return {{}, true};
  }
  if (error != 0) return {{error}};
  if ((error = syncDirectory(file.dir, calls)) != 0) {
    // The name may not survive a crash, so the booking is not reported
    // stored. Other writers may already wait for the file: it stays, and
    // only this booking's bytes go.
    cutBack(fd, 0);
    return {{error}};
  }
  // The record is on stable storage; a failing close (which releases the
  // lock) cannot take that back.
  return {};
}

// Locks the new file `fd`, which nobody else knows yet, and writes `bytes`
// to it. 0 or the errno.
int lockAndWrite(int fd, const std::string& bytes, FileCalls& calls) {
  return calls.flock(fd, LOCK_EX) != 0 ? errno : writeAndSync(fd, bytes, calls);
}

// Makes the ticket file as a file system without O_TMPFILE allows: under a
// name of this writer's own, linked into place and then unlinked. A writer
// killed between the two leaves that second name.
Creation createNamed(const NewFile& file, const std::string& bytes, FileCalls& calls) {
  std::string own;
  UniqueFd fd;
  for (unsigned n = 0; !fd.isOpen(); ++n) {
    own = file.name + ".velvarin-" + std::to_string(getpid()) + "-" + std::to_string(n);
    fd = UniqueFd(calls.openat(file.dir, own.c_str(),
                               O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd.isOpen() && (errno != EEXIST || n == 99)) return {{errno}};
  }
  TemporaryGuard guard(file.dir, own);
  int error = lockAndWrite(fd.get(), bytes, calls);
  if (error == 0 && calls.linkat(file.dir, own.c_str(), file.dir, file.name.c_str(), 0) != 0) {
    error = errno;
  }
  unlinkat(file.dir, own.c_str(), 0);
  guard.release();
  return placed(error, fd.get(), file, calls);
}

// Makes the ticket file `file` with `bytes` as its first record. They are
// written and synced to an unnamed file in its directory, locked, and then
// linked into place: the file never exists without its first booking or
// without this writer's lock, a failure leaves no ticket file, and a writer
// killed at any point leaves no other name.
Creation createWithRecord(const NewFile& file, const std::string& bytes, FileCalls& calls) {
  UniqueFd fd(calls.openat(file.dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666));
  if (!fd.isOpen()) {
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
      return createNamed(file, bytes, calls);
    }
    return {{errno}};
  }
  int error = lockAndWrite(fd.get(), bytes, calls);
  if (error == 0) {
    // Through /proc, as any user may; where it is not mounted, by the
    // descriptor itself, as the kernel allows those who may read any file.
    const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
    if (calls.linkat(AT_FDCWD, self.c_str(), file.dir, file.name.c_str(), AT_SYMLINK_FOLLOW) != 0 &&
        (errno != ENOENT ||
         calls.linkat(fd.get(), "", file.dir, file.name.c_str(), AT_EMPTY_PATH) != 0)) {
      error = errno;
    }
  }
  if (error == ENOENT) {
    // Neither way to link it is open here (no /proc, no right to link by
    // descriptor): the unnamed file is let go, and the booking made as
    // where the file system has none.
    fd.reset();
    return createNamed(file, bytes, calls);
  }
  return placed(error, fd.get(), file, calls);
}

}  // namespace

FileStatus appendRecord(const movRecord& record, const std::string& path, const WriterSetup& setup,
                        ShowSeats* seats) {
  FileCalls own;
  FileCalls& calls = setup.calls != nullptr ? *setup.calls : own;
  if (seats != nullptr && !countable(record)) return {EPERM, FileRefusal::notCounted};
  const std::string bytes = formatRecord(record);
  // Another writer may make the file between this one's look and its own
  // attempt; a few rounds settle that.
  for (int round = 0; round < 100; ++round) {
    LockedFile file = lockTicketFile(path, O_RDWR | O_APPEND, setup, calls);
    if ((file.missing || file.status.ok()) && setup.mayAppend && !setup.mayAppend()) {
      return {EPERM, FileRefusal::notAllowed};
    }
    // A change to a journal is written under the lock: the file is made
    // empty first.
    if (file.missing && setup.journal != nullptr &&
        (setup.journal->create || journalExists(file.dir.get(), file.name))) {
      if (FileStatus made = makeEmpty(file, std::nullopt, calls); !made.ok()) return made;
      continue;
    }
    if (file.missing) {
      if (seats != nullptr) {
        seats->taken = 0;
        if (!fits(record, *seats)) return {EPERM, FileRefusal::noSeats};
      }
      Creation made = createWithRecord({file.dir.get(), file.name}, bytes, calls);
      if (made.exists) continue;
      return made.status;
    }
    if (!file.status.ok()) return file.status;
    return appendLocked(file, record, bytes, seats, setup, calls);
  }
  return {EAGAIN};
}

FileStatus appendToTicketFile(const std::string& path, const Appender& append, mode_t mode,
                              const WriterSetup& setup) {
  FileCalls own;
  FileCalls& calls = setup.calls != nullptr ? *setup.calls : own;
  for (int round = 0; round < 100; ++round) {
    // Not O_APPEND, which copy_file_range refuses: under the lock the end
    // stays where it is found.
    LockedFile file = lockTicketFile(path, O_RDWR, setup, calls);
    if (file.missing) {
      // Made empty and then appended to as any other, as where the file
      // system has no hard links.
      if (FileStatus made = makeEmpty(file, mode, calls); !made.ok()) return made;
      continue;
    }
    if (!file.status.ok()) return file.status;
    const int fd = file.fd.get();
    struct stat st {};
    if (fstat(fd, &st) != 0 || lseek(fd, 0, SEEK_END) < 0) return {errno};
    const std::optional<FileEnd> end = endOf(fd, st, nullptr, calls);
    if (!end) return {EIO};
    const int error = end->repair.empty() ? 0 : writeAndSync(fd, end->repair, calls);
    FileStatus status = error == 0 ? append(fd) : FileStatus{error};
    if (status.ok() && calls.fsync(fd) != 0) status.error = errno;
    (void)appended(fd, st.st_size, status.error, calls);
    return status;
  }
  return {EAGAIN};
}

FileStatus rewriteTicketFile(const std::string& path, const Rewriter& transform,
                             const WriterSetup& setup) {
  FileCalls own;
  FileCalls& calls = setup.calls != nullptr ? *setup.calls : own;
  LockedFile file = lockTicketFile(path, O_RDWR, setup, calls);
  if (!file.status.ok()) return file.status;
  struct stat old {};
  if (fstat(file.fd.get(), &old) != 0) return {errno};
  // The new file could take only this name: the others would keep the old
  // bookings, and bookings made through them would never be seen here.
  if (old.st_nlink > 1) return {EPERM, FileRefusal::hardLinks};

  // The temporary file has one name, so that a rewrite killed half-way
  // leaves at most one behind, and the next rewrite, holding the lock,
  // clears it away.
  const std::string temporary = rewriteTemporary(file.target);
  const std::string temporaryName = rewriteTemporary(file.name);
  const int dir = file.dir.get();
  // A failure is told of what failed: the temporary file, or the directory
  // where a name could not be made or changed (EACCES).
  auto failed = [&](int error, FilePart part) {
    if (error == EACCES) part = FilePart::directory;
    FileStatus status{error, FileRefusal::none, part};
    if (part != FilePart::ticketFile) {
      status.name = part == FilePart::temporary ? temporary : directoryOf(file.target);
      // The walk along the links starts a relative path at ".".
      if (!path.starts_with("./") && status.name.starts_with("./")) status.name.erase(0, 2);
    }
    return status;
  };
  if (unlinkat(dir, temporaryName.c_str(), 0) != 0 && errno != ENOENT) {
    return failed(errno, FilePart::temporary);
  }
  // Armed before the file exists, so that no moment is left without it.
  TemporaryGuard guard(dir, temporaryName);
  UniqueFd out(
      openat(dir, temporaryName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!out.isOpen()) return failed(errno, FilePart::temporary);
  FileStatus status = keepOwner(out.get(), old);
  if (status.ok()) status = copyFileAttributes(file.fd.get(), out.get());
  // Writers that come while this one works wait on the new file's lock,
  // and take it as soon as the new file is in place.
  if (status.ok() && calls.flock(out.get(), LOCK_EX) != 0) {
    status = failed(errno, FilePart::temporary);
  }
  if (status.ok()) status = transform(file.fd.get(), out.get());
  if (status.ok() && (fchmod(out.get(), old.st_mode & 07777) != 0 || calls.fsync(out.get()) != 0)) {
    status = failed(errno, FilePart::temporary);
  }
  struct stat made {};
  if (status.ok() && fstat(out.get(), &made) != 0) status = failed(errno, FilePart::temporary);
  if (status.ok())
    status = journalChange(file, setup, 0, {JournalFile::ticket, made.st_ino, std::nullopt}, calls);
  if (status.ok() && renameat(dir, temporaryName.c_str(), dir, file.name.c_str()) != 0) {
    status = failed(errno, FilePart::ticketFile);
  }
  if (!status.ok()) {
    unlinkat(dir, temporaryName.c_str(), 0);
    return status;
  }
  guard.release();
  calls.stepReached(WriterStep::renamed);
  // Both locks are released only now, so that writers that waited find
  // the new file in place and synced.
  if (const int error = syncDirectory(dir, calls)) {
    status = failed(error, FilePart::directory);
    status.made = true;
  }
  return status;
}

FileStatus underTicketLock(const std::string& path, const std::function<FileStatus()>& change,
                           const WriterSetup& setup) {
  FileCalls own;
  FileCalls& calls = setup.calls != nullptr ? *setup.calls : own;
  const LockedFile file = lockTicketFile(path, O_RDWR, setup, calls);
  if (!file.missing && !file.status.ok()) return file.status;
  FileStatus status = change();
  if (!file.missing || !status.ok()) return status;
  // A first record's writer holds the lock of the file it makes until the
  // record is stored: taking it once lets that record land first. The
  // change is made whatever comes of that.
  (void)lockTicketFile(path, O_RDWR, setup, calls);
  return status;
}
