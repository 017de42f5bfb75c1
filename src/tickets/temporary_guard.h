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
// program ends as the signal asks. It is removed as the name `name` in
// the directory held open at `dir`, where the writer made it, so that a
// directory swapped on the path meanwhile cannot lead the removal
// elsewhere. One file at a time per process: a second writer at once in
// another thread goes unguarded.
class TemporaryGuard {
 public:
  TemporaryGuard(int dir, const std::string& name) {
    if (name.size() >= sizeof name_ || busy_.exchange(true)) return;
    owner_ = true;
    dir_ = dir;
    std::memcpy(name_, name.c_str(), name.size() + 1);
    // The handler may run between any two instructions: it must see the
    // whole name once it sees the flag, so the name is published by the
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
    if (guarding_.load(std::memory_order_acquire)) unlinkat(dir_, name_, 0);
    ::signal(signal, SIG_DFL);
    raise(signal);
  }

  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  static inline int dir_ = -1;
  static inline char name_[NAME_MAX + 1];
  // Lock-free, so that the handler may read it.
  static_assert(std::atomic<bool>::is_always_lock_free);
  static inline std::atomic<bool> guarding_{false};
  static inline std::atomic<bool> busy_{false};
  bool owner_ = false;
  struct sigaction old_[std::size(kSignals)]{};
  bool installed_[std::size(kSignals)] = {};
};

#endif  // VELVARIN_TICKETS_TEMPORARY_GUARD_H_
