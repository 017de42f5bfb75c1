#include "tickets/lock_wait.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <system_error>
#include <thread>

#include "tickets/unique_fd.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// What can be seen of a file from outside: a writer that finishes changes
// the locked file's size or time, a rewrite grows its temporary file and
// then renames it over the name.
struct FileMark {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = -1;
  std::int64_t modified = 0;
  bool operator==(const FileMark&) const = default;
};

FileMark markOf(int result, const struct stat& st) {
  if (result != 0) return {};
  return {st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec};
}

// Everything through which the lock's holders show that they get on.
struct Progress {
  FileMark held;       // the locked file, through its descriptor
  FileMark named;      // whatever the path names now
  FileMark temporary;  // a rewrite's temporary file
  bool operator==(const Progress&) const = default;
};

Progress progressOf(int fd, int dir, const std::string& name, const std::string& temporary) {
  struct stat st {};
  Progress now;
  now.held = markOf(fstat(fd, &st), st);
  now.named = markOf(fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW), st);
  now.temporary = markOf(fstatat(dir, temporary.c_str(), &st, AT_SYMLINK_NOFOLLOW), st);
  return now;
}

// What the waiting thread and the writer share. The thread's duplicate of
// the descriptor keeps the open file, and with it its place in the queue,
// for as long as the thread waits, even after the writer has given up.
struct Waiter {
  UniqueFd lock;
  UniqueFd done;  // an eventfd, told once the flock has returned
  std::atomic<int> error{0};
};

}  // namespace

int waitForLock(int fd, int dir, const std::string& name, milliseconds patience, FileCalls& calls) {
  for (;;) {
    if (calls.flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno == EWOULDBLOCK) break;
    if (errno != EINTR) return errno;
  }
  calls.stepReached(WriterStep::lockBusy);
  auto waiter = std::make_shared<Waiter>();
  waiter->lock = UniqueFd(fcntl(fd, F_DUPFD_CLOEXEC, 0));
  if (!waiter->lock.isOpen()) return errno;
  waiter->done = UniqueFd(eventfd(0, EFD_CLOEXEC));
  if (!waiter->done.isOpen()) return errno;

  // A thread blocks in flock, so that the lock is taken in the kernel the
  // moment its holder lets go, while this one looks at the clock and at
  // the holders' progress; no signal is needed to break off the wait.
  std::thread thread;
  try {
    thread = std::thread([waiter] {
      int error = 0;
      while (::flock(waiter->lock.get(), LOCK_EX) != 0) {
        if (errno != EINTR) {
          error = errno;
          break;
        }
      }
      waiter->error = error;
      // Cannot fail on an eventfd written once; were it to, the writer
      // would give up at its deadline.
      (void)eventfd_write(waiter->done.get(), 1);
    });
  } catch (const std::system_error& e) {
    return e.code().value();
  }

  const std::string temporary = rewriteTemporary(name);
  Progress seen = progressOf(fd, dir, name, temporary);
  auto deadline = steady_clock::now() + patience;
  const auto every = std::clamp(patience / 4, milliseconds{1}, milliseconds{250});
  int result = EWOULDBLOCK;
  for (;;) {
    pollfd told{waiter->done.get(), POLLIN, 0};
    const int ready = poll(&told, 1, static_cast<int>(every.count()));
    if (ready > 0) {
      thread.join();
      return waiter->error;
    }
    if (ready < 0 && errno != EINTR) {
      result = errno;
      break;
    }
    const auto now = steady_clock::now();
    const Progress mark = progressOf(fd, dir, name, temporary);
    if (mark != seen) {
      seen = mark;
      deadline = now + patience;
    }
    if (now >= deadline) break;
  }
  // Given up: the thread lets go of the lock as soon as it gets it, when
  // its duplicate, the last descriptor of the open file, is closed.
  thread.detach();
  return result;
}
