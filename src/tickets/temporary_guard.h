// Removes a writer's temporary file when a signal ends the program.
#ifndef VELVARIN_TICKETS_TEMPORARY_GUARD_H_
#define VELVARIN_TICKETS_TEMPORARY_GUARD_H_

#include <unistd.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <iterator>
#include <string>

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
    // The handler may run between any two instructions: it must see the
    // whole path once it sees the flag, so the path is published by the
    // flag's release store.
    guarding_.store(true, std::memory_order_release);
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
    guarding_.store(false, std::memory_order_release);
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
      if (installed_[i]) sigaction(kSignals[i], &old_[i], nullptr);
      installed_[i] = false;
    }
    owner_ = false;
    busy_ = false;
  }

 private:
  static void removeAndEnd(int signal) {
    if (guarding_.load(std::memory_order_acquire)) unlink(path_);
    ::signal(signal, SIG_DFL);
    raise(signal);
  }

  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  static inline char path_[PATH_MAX];
  // Lock-free, so that the handler may read it.
  static_assert(std::atomic<bool>::is_always_lock_free);
  static inline std::atomic<bool> guarding_{false};
  static inline std::atomic<bool> busy_{false};
  bool owner_ = false;
  struct sigaction old_[std::size(kSignals)]{};
  bool installed_[std::size(kSignals)] = {};
};

#endif  // VELVARIN_TICKETS_TEMPORARY_GUARD_H_
