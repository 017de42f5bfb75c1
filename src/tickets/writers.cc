// The writers' protocol: every change to the ticket file is made under an
// exclusive flock on the file itself, held from the moment the file exists,
// by a writer that has checked that the path still names the file it
// locked. Appends add one whole record; a rewrite replaces the file through
// a synced temporary file and a rename. Nothing is ever removed or cut back
// by name, and a failed append cuts back only its own bytes.
#include "tickets/writers.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <optional>
#include <thread>
#include <vector>

#include "tickets/houses.h"
#include "tickets/record_stream.h"
#include "tickets/seat_count.h"
#include "tickets/ticket_file.h"
#include "tickets/unique_fd.h"

ssize_t FileCalls::write(int fd, const void* data, std::size_t size) {
  return ::write(fd, data, size);
}
int FileCalls::fsync(int fd) { return ::fsync(fd); }
int FileCalls::flock(int fd, int operation) { return ::flock(fd, operation); }
int FileCalls::link(const char* from, const char* to) { return ::link(from, to); }
void FileCalls::stepReached(WriterStep) {}

std::string rewriteTemporary(const std::string& file) { return file + ".velvarin-new"; }

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// The links followed from one name at most, as the kernel allows.
constexpr int kMaxLinks = 40;

std::string directoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return path.substr(0, std::max<std::size_t>(slash, 1));
}

// Syncs the directory that holds `path`, so that a name made or changed in
// it survives a crash. 0 or the errno.
int syncDirectory(const std::string& path, FileCalls& calls) {
  UniqueFd fd(open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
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

// The name a write to `path` lands on, with its links followed: it is no
// link, though it may not exist yet.
struct WriteTarget {
  std::string path;
  FileStatus status;
};

// Follows every link along `path`, one name at a time, as the kernel
// does. In a directory that users other than its owner may write, a link is
// followed only when this user or the directory's owner made it (the rule
// Linux keeps in sticky world-writable directories): another member of a
// shared box office must not be able to lead a booking into somebody
// else's files, neither at ticket.txt nor at a directory on the way to it.
WriteTarget resolveForWriting(const std::string& path) {
  WriteTarget target{path.starts_with('/') ? "" : ".", {}};
  std::vector<std::string> names;  // still to walk, the next one last
  const auto walk = [&names](std::string_view text) {
    std::vector<std::string> parts;
    for (std::size_t at = 0; at <= text.size();) {
      const std::size_t slash = std::min(text.find('/', at), text.size());
      parts.emplace_back(text.substr(at, slash - at));
      at = slash + 1;
    }
    names.insert(names.end(), parts.rbegin(), parts.rend());
  };
  const auto fail = [&target](const FileStatus& status) {
    target.status = status;
    return target;
  };
  walk(path);
  for (int links = 0; !names.empty();) {
    const std::string name = std::move(names.back());
    names.pop_back();
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      // What is walked so far holds no link: a step back is one name less.
      const std::size_t slash = target.path.rfind('/');
      const std::string_view last = std::string_view(target.path).substr(slash + 1);
      if (last == "." || last == "..") {
        target.path += "/..";
      } else {
        target.path.erase(slash);
      }
      continue;
    }
    const std::string dir = target.path.empty() ? "/" : target.path;
    std::string next = target.path + '/';
    next += name;
    struct stat link {};
    if (lstat(next.c_str(), &link) != 0) {
      // A missing file is made by the writer, if its directory exists.
      if (errno != ENOENT || !names.empty()) return fail({errno});
      target.path = std::move(next);
      return target;
    }
    if (!S_ISLNK(link.st_mode)) {
      target.path = std::move(next);
      continue;
    }
    if (++links > kMaxLinks) return fail({ELOOP});
    struct stat holder {};
    if (stat(dir.c_str(), &holder) != 0) return fail({errno});
    if ((holder.st_mode & (S_IWGRP | S_IWOTH)) != 0 && link.st_uid != geteuid() &&
        link.st_uid != holder.st_uid) {
      return fail({EPERM, FileRefusal::untrustedLink});
    }
    char to[PATH_MAX];
    const ssize_t n = readlink(next.c_str(), to, sizeof to);
    if (n <= 0 || static_cast<std::size_t>(n) == sizeof to) {
      return fail({n < 0 ? errno : n == 0 ? ENOENT : ENAMETOOLONG});
    }
    if (to[0] == '/') target.path.clear();
    walk(std::string_view(to, static_cast<std::size_t>(n)));
  }
  return target;
}

// Wakes the calling thread at regular intervals with a signal whose handler
// does nothing, so that a flock waiting in the kernel returns (EINTR) and
// the writer can look at the clock and at the holder's progress.
class WakeUps {
 public:
  explicit WakeUps(milliseconds every) {
    static const int kSignal = [] {
      struct sigaction action {};
      action.sa_handler = [](int) {};
      sigemptyset(&action.sa_mask);
      // No SA_RESTART: the waiting flock must return.
      sigaction(SIGRTMIN, &action, nullptr);
      return SIGRTMIN;
    }();
    sigemptyset(&set_);
    sigaddset(&set_, kSignal);
    pthread_sigmask(SIG_UNBLOCK, &set_, &mask_);
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = kSignal;
    event._sigev_un._tid = static_cast<pid_t>(syscall(SYS_gettid));
    armed_ = timer_create(CLOCK_MONOTONIC, &event, &timer_) == 0;
    if (armed_) {
      const auto ns = std::chrono::nanoseconds(every).count();
      const timespec period{ns / 1000000000, ns % 1000000000};
      const itimerspec interval{period, period};
      timer_settime(timer_, 0, &interval, nullptr);
    }
  }
  ~WakeUps() {
    pthread_sigmask(SIG_BLOCK, &set_, nullptr);
    if (armed_) timer_delete(timer_);
    // A wake-up sent before the timer went must not interrupt a later call.
    const timespec none{};
    while (sigtimedwait(&set_, nullptr, &none) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &mask_, nullptr);
  }
  WakeUps(const WakeUps&) = delete;
  WakeUps& operator=(const WakeUps&) = delete;

  // False when no timer could be had; the waiter then polls.
  [[nodiscard]] bool armed() const { return armed_; }

 private:
  sigset_t set_{};
  sigset_t mask_{};
  timer_t timer_{};
  bool armed_ = false;
};

// What can be seen of a rewrite's temporary file: it grows as the rewrite
// goes on.
struct ProgressMark {
  ino_t inode = 0;
  off_t size = -1;
  std::int64_t modified = 0;
  bool operator==(const ProgressMark&) const = default;
};

ProgressMark markOf(const std::string& temporary) {
  struct stat st {};
  if (stat(temporary.c_str(), &st) != 0) return {};
  return {st.st_ino, st.st_size, st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec};
}

// Takes the writers' lock on `fd`, the file `target`. The wait is in the
// kernel, so the lock is taken as soon as its holder lets go; it gives up
// (EWOULDBLOCK) once the holder has kept it `patience` long without a
// rewrite showing progress, so that a booking is never refused behind a
// rewrite of a large file that is still copying.
int waitForLock(int fd, const std::string& target, milliseconds patience, FileCalls& calls) {
  for (;;) {
    if (calls.flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno == EWOULDBLOCK) break;
    if (errno != EINTR) return errno;
  }
  calls.stepReached(WriterStep::lockBusy);
  const std::string temporary = rewriteTemporary(target);
  ProgressMark seen = markOf(temporary);
  auto deadline = steady_clock::now() + patience;
  WakeUps wake(std::clamp(patience / 4, milliseconds{1}, milliseconds{250}));
  for (;;) {
    if (calls.flock(fd, wake.armed() ? LOCK_EX : LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno != EINTR && errno != EWOULDBLOCK) return errno;
    if (!wake.armed()) std::this_thread::sleep_for(milliseconds{5});
    const auto now = steady_clock::now();
    const ProgressMark mark = markOf(temporary);
    if (mark != seen) {
      seen = mark;
      deadline = now + patience;
    }
    if (now >= deadline) return EWOULDBLOCK;
  }
}

// Whether `path` still names the file open at `fd`. While a writer waited
// for the lock, a rewrite may have replaced the file or somebody removed
// it; then the lock guards nothing.
bool namesHeld(const std::string& path, int fd) {
  struct stat held {};
  struct stat named {};
  return fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
         named.st_ino == held.st_ino && held.st_nlink > 0;
}

// The ticket file, open and locked by this writer; or why not.
struct LockedFile {
  // Files this writer locked after a rewrite had replaced them. Closing the
  // last descriptor of a replaced file frees its blocks, which takes long
  // for a large one: they are closed last, once the lock is let go.
  std::vector<UniqueFd> replaced;
  UniqueFd fd;
  std::string target;    // the name its links lead to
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
    file.target = target.path;
    if (!target.status.ok()) {
      file.status = target.status;
      return file;
    }
    // Open for writing, also for a rewrite: a file this user may not write
    // is not changed, and NFS grants an exclusive flock only on such a file.
    file.fd = UniqueFd(open(file.target.c_str(), flags));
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
    if (int error = waitForLock(file.fd.get(), file.target, setup.lockWait, calls)) {
      file.status.error = error;
      return file;
    }
    // The file that replaced it is the one; its lock is waited for anew.
    if (namesHeld(path, file.fd.get())) {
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

// Appends `bytes`, the record `record`, to the locked file `fd`, after what
// makes the file end where a record may begin. On failure the file is cut
// back to where it ended: under the lock, every byte after that is this
// writer's.
FileStatus appendLocked(int fd, const movRecord& record, const std::string& bytes, ShowSeats* seats,
                        FileCalls& calls) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return {errno};
  std::optional<FileEnd> end = readEnd(fd, st.st_size, seats != nullptr ? &record : nullptr);
  if (!end) return {EIO};
  if (seats != nullptr) {
    seats->taken = end->taken;
    if (!fits(record, *seats)) return {EPERM, FileRefusal::noSeats};
  }
  int error = writeAndSync(fd, end->repair + bytes, calls);
  if (error != 0) cutBack(fd, st.st_size);
  return {error};
}

// While a writer's temporary file stands, Ctrl-C, SIGTERM and SIGHUP
// remove it (a rewrite's is as large as the ticket file) before the
// program ends as the signal asks. One file at a time per process: a
// second writer at once in another thread goes unguarded.
class TemporaryGuard {
 public:
  explicit TemporaryGuard(const std::string& temporary) {
    if (temporary.size() >= sizeof path_ || busy_.exchange(true)) return;
    owner_ = true;
    std::memcpy(path_, temporary.c_str(), temporary.size() + 1);
    guarding_ = 1;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
      struct sigaction action {};
      sigaction(kSignals[i], nullptr, &old_[i]);
      // A signal the program ignores stays ignored.
      if (old_[i].sa_handler != SIG_DFL || (old_[i].sa_flags & SA_SIGINFO) != 0) continue;
      action.sa_handler = removeAndEnd;
      sigemptyset(&action.sa_mask);
      sigaction(kSignals[i], &action, nullptr);
      installed_[i] = true;
    }
  }
  ~TemporaryGuard() { release(); }
  TemporaryGuard(const TemporaryGuard&) = delete;
  TemporaryGuard& operator=(const TemporaryGuard&) = delete;

  // The temporary file is gone or renamed: nothing is left to remove.
  void release() {
    if (!owner_) return;
    guarding_ = 0;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
      if (installed_[i]) sigaction(kSignals[i], &old_[i], nullptr);
      installed_[i] = false;
    }
    owner_ = false;
    busy_ = false;
  }

 private:
  static void removeAndEnd(int signal) {
    if (guarding_ != 0) unlink(path_);
    ::signal(signal, SIG_DFL);
    raise(signal);
  }

  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  static inline char path_[PATH_MAX];
  static inline volatile sig_atomic_t guarding_ = 0;
  static inline std::atomic<bool> busy_{false};
  bool owner_ = false;
  struct sigaction old_[std::size(kSignals)]{};
  bool installed_[std::size(kSignals)] = {};
};

// What became of making the ticket file with a first record.
struct Creation {
  FileStatus status;
  bool exists = false;  // another writer made it first: append to it
};

// Makes the ticket file `target` with `bytes` as its first record. They
// are written and synced under a name of this writer's own, locked, and
// then linked into place: the file never exists without its first booking
// or without this writer's lock, and a failure leaves no ticket file.
Creation createWithRecord(const std::string& target, const std::string& bytes, FileCalls& calls) {
  std::string own;
  UniqueFd fd;
  for (unsigned n = 0; !fd.isOpen(); ++n) {
    own = target + ".velvarin-" + std::to_string(getpid()) + "-" + std::to_string(n);
    fd = UniqueFd(open(own.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!fd.isOpen() && (errno != EEXIST || n == 99)) return {{errno}};
  }
  TemporaryGuard guard(own);
  // Nobody else knows the name yet: the lock is free.
  int error = calls.flock(fd.get(), LOCK_EX) != 0 ? errno : 0;
  if (error == 0) error = writeAndSync(fd.get(), bytes, calls);
  if (error == 0 && calls.link(own.c_str(), target.c_str()) != 0) error = errno;
  unlink(own.c_str());
  guard.release();
  if (error == EEXIST) return {{}, true};
  if (error == EPERM || error == EOPNOTSUPP || error == EMLINK) {
    // A file system without hard links: the file is made empty, and the
    // booking appended to it as to any other. Other writers may take the
    // lock first; a failure then leaves the empty file.
    UniqueFd made(open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!made.isOpen() && errno != EEXIST) return {{errno}};
    if (made.isOpen() && (error = syncDirectory(target, calls)) != 0) return {{error}};
    return {{}, true};
  }
  if (error != 0) return {{error}};
  if ((error = syncDirectory(target, calls)) != 0) {
    // The name may not survive a crash, so the booking is not reported
    // stored. Other writers may already wait for the file: it stays, and
    // only this booking's bytes go.
    cutBack(fd.get(), 0);
    return {{error}};
  }
  // The record is on stable storage; a failing close (which releases the
  // lock) cannot take that back.
  return {};
}

// Keeps the owner and group of the ticket file on the new file `fd` where
// this user may set them: a member of the group may set the group, root
// alone the owner. A rewrite that would still leave the file to another
// owner or group is refused, for it could lock the operators out.
FileStatus keepOwner(int fd, const struct stat& old) {
  struct stat now {};
  if (fstat(fd, &now) != 0) return {errno};
  if (now.st_gid != old.st_gid) (void)fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  if (now.st_uid != old.st_uid) (void)fchown(fd, old.st_uid, static_cast<gid_t>(-1));
  if (fstat(fd, &now) != 0) return {errno};
  if (now.st_uid != old.st_uid) return {EPERM, FileRefusal::otherOwner};
  if (now.st_gid != old.st_gid) return {EPERM, FileRefusal::otherGroup};
  return {};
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
    if (file.missing) {
      if (seats != nullptr) {
        seats->taken = 0;
        if (!fits(record, *seats)) return {EPERM, FileRefusal::noSeats};
      }
      Creation made = createWithRecord(file.target, bytes, calls);
      if (made.exists) continue;
      return made.status;
    }
    if (!file.status.ok()) return file.status;
    return appendLocked(file.fd.get(), record, bytes, seats, calls);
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
  if (unlink(temporary.c_str()) != 0 && errno != ENOENT) return failed(errno, FilePart::temporary);
  // Armed before the file exists, so that no moment is left without it.
  TemporaryGuard guard(temporary);
  UniqueFd out(open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!out.isOpen()) return failed(errno, FilePart::temporary);
  FileStatus status = keepOwner(out.get(), old);
  // Writers that come while this one works wait on the new file's lock,
  // and take it as soon as the new file is in place.
  if (status.ok() && calls.flock(out.get(), LOCK_EX) != 0) {
    status = failed(errno, FilePart::temporary);
  }
  if (status.ok()) status = transform(file.fd.get(), out.get());
  if (status.ok() && (fchmod(out.get(), old.st_mode & 07777) != 0 || calls.fsync(out.get()) != 0)) {
    status = failed(errno, FilePart::temporary);
  }
  if (status.ok() && rename(temporary.c_str(), file.target.c_str()) != 0) {
    status = failed(errno, FilePart::ticketFile);
  }
  if (!status.ok()) {
    unlink(temporary.c_str());
    return status;
  }
  guard.release();
  // Both locks are released only now, so that writers that waited find
  // the new file in place and synced.
  if (const int error = syncDirectory(file.target, calls))
    return failed(error, FilePart::directory);
  return {};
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
