// Runs a piece of a test in a child process: one that may hang, or one
// that takes another user's ids, as only root may.
#ifndef VELVARIN_TESTS_IN_CHILD_H_
#define VELVARIN_TESTS_IN_CHILD_H_

#include <grp.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

// The ids a child takes: a user, its group, and the other groups it is a
// member of.
struct UserIds {
  uid_t uid;
  gid_t gid;
  std::vector<gid_t> groups;
};

// True when this suite may act as other users (it runs as root, as CI does).
inline bool canActAsOthers() { return geteuid() == 0; }

// Takes `user`'s ids for good, in a child; false if they cannot be had.
inline bool takeIds(const UserIds& user) {
  return setgroups(user.groups.size(), user.groups.data()) == 0 && setgid(user.gid) == 0 &&
         setuid(user.uid) == 0;
}

// What `body` returns (0 to 125) in a child process, as `user` if given;
// -1 when the child ended by a signal or was still running after
// `seconds` (and was killed then), -2 when it could not take the ids.
inline int inChild(const std::function<int()>& body, const UserIds* user = nullptr,
                   int seconds = 30) {
  pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (user != nullptr && !takeIds(*user)) _exit(126);
    _exit(body());
  }
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!WIFEXITED(status)) return -1;
  return WEXITSTATUS(status) == 126 ? -2 : WEXITSTATUS(status);
}

#endif  // VELVARIN_TESTS_IN_CHILD_H_
