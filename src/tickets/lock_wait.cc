#include "tickets/lock_wait.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <thread>

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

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

}  // namespace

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
