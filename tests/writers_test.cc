// The writers' protocol as the programs around it see it: a writer waits
// for the lock while the writers before it keep finishing, leaves the
// program's signals alone, and a rewrite carries the file's ACL and user
// attributes to the new file: an operator who may write only through the
// ACL keeps booking after the manager's cancel.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "booking.h"
#include "in_child.h"
#include "scratch_dir.h"
#include "tickets/file_attributes.h"
#include "tickets/ticket_file.h"
#include "tickets/unique_fd.h"
#include "tickets/writers.h"

extern char** environ;

namespace {

using std::chrono::milliseconds;

const char kFirst[] = "1\nAda\nZootopia\n24-12-2026\n1930\n1\n-3\nAdult\n0\n\n";
const char kSecond[] = "7\nBob\nZootopia\n24-12-2026\n1930\n1\n-3\nAdult\n0\n\n";

// Bob's booking numbered `number`, for one guest (kSecond for 7).
movRecord bookingOf(std::int32_t number) {
  movRecord r = booking(number, "Bob");
  r.guests = 1;
  return r;
}

// A writer that keeps the lock `hold` long once it has it, as one that
// reads a large file whole under the lock does.
class SlowHolder : public FileCalls {
 public:
  explicit SlowHolder(milliseconds hold) : hold_(hold) {}
  void stepReached(WriterStep step) override {
    if (step == WriterStep::locked) std::this_thread::sleep_for(hold_);
  }

 private:
  milliseconds hold_;
};

class LockWaitTest : public ScratchDirTest {};

// Operators booking at once: each holds the lock well within the wait, the
// queue as a whole takes far longer than it, and none is refused, for
// every booking stored shows the writers getting on.
TEST_F(LockWaitTest, BookingsBehindFinishingWritersAreNotRefused) {
  writeFile("ticket.txt", "");
  constexpr int kOperators = 16;
  const milliseconds hold{50};
  const milliseconds wait{400};  // the queue takes twice as long
  std::atomic<int> refused{0};
  std::vector<std::thread> operators;
  for (int i = 1; i <= kOperators; ++i) {
    operators.emplace_back([&, i] {
      SlowHolder calls(hold);
      const FileStatus status = appendRecord(bookingOf(i), ticketPath(), {wait, &calls});
      if (!status.ok()) {
        ++refused;
        ADD_FAILURE() << "booking " << i << ": " << std::strerror(status.error);
      }
    });
  }
  for (std::thread& t : operators) t.join();
  EXPECT_EQ(refused, 0);
  const std::string file = readFile("ticket.txt").value_or("");
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), kOperators * 10);
}

// The holder's progress restarts the wait whichever way it shows; a holder
// that shows none is given up on after the wait.
TEST_F(LockWaitTest, EveryKindOfProgressRestartsTheWait) {
  struct Case {
    const char* name;
    void (*step)(const ScratchDirTest&, int);  // the holder's n-th step
    int error;
  } cases[] = {
      {"the locked file grows",
       [](const ScratchDirTest& t, int) {
         UniqueFd fd(open(t.ticketPath().c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
         EXPECT_EQ(write(fd.get(), "\n", 1), 1);
       },
       0},
      {"a rewrite's temporary file grows",
       [](const ScratchDirTest& t, int n) {
         t.writeFile("ticket.txt.velvarin-new", std::string(static_cast<std::size_t>(n), 'x'));
       },
       0},
      {"another file is renamed over the name",
       [](const ScratchDirTest& t, int) {
         t.writeFile("next.txt", "");
         std::filesystem::rename(t.path("next.txt"), t.ticketPath());
       },
       0},
      {"nothing changes", [](const ScratchDirTest&, int) {}, EWOULDBLOCK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("ticket.txt", "");
    std::filesystem::remove(path("ticket.txt.velvarin-new"));
    UniqueFd lock(open(ticketPath().c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(flock(lock.get(), LOCK_EX), 0);
    // Ten steps 50 ms apart: the wait two and a half times over.
    std::thread holder([&] {
      for (int n = 1; n <= 10; ++n) {
        std::this_thread::sleep_for(milliseconds{50});
        c.step(*this, n);
      }
      lock.reset();
    });
    FileCalls calls;
    const FileStatus status = appendRecord(bookingOf(7), ticketPath(), {milliseconds{200}, &calls});
    holder.join();
    EXPECT_EQ(status.error, c.error);
  }
}

std::atomic<int> received{0};
void count(int) { ++received; }

// A program that has its own SIGRTMIN, and is sent it before, during and
// after a writer's wait, receives each of them in its own handler.
TEST_F(LockWaitTest, WaitLeavesTheProgramsSignalsAlone) {
  writeFile("ticket.txt", "");
  const int outcome = inChild([&] {
    struct sigaction own {};
    own.sa_handler = count;
    sigemptyset(&own.sa_mask);
    sigaction(SIGRTMIN, &own, nullptr);
    // Real-time signals queue: each one sent is one received.
    const auto send = [] { sigqueue(getpid(), SIGRTMIN, sigval{}); };
    send();
    UniqueFd lock(open(ticketPath().c_str(), O_RDONLY | O_CLOEXEC));
    if (flock(lock.get(), LOCK_EX) != 0) return 10;
    std::thread holder([&] {
      std::this_thread::sleep_for(milliseconds{200});
      send();
      std::this_thread::sleep_for(milliseconds{200});
      lock.reset();
    });
    FileCalls calls;
    const bool stored = appendRecord(bookingOf(7), ticketPath(), {milliseconds{5000}, &calls}).ok();
    holder.join();
    send();
    for (int i = 0; i < 100 && received < 3; ++i) std::this_thread::sleep_for(milliseconds{10});
    struct sigaction now {};
    sigaction(SIGRTMIN, nullptr, &now);
    if (!stored) return 1;
    if (now.sa_handler != count) return 2;
    return received == 3 ? 0 : 20 + received;
  });
  EXPECT_EQ(outcome, 0) << "1: not stored; 2: handler replaced; 2x: x signals received of 3";
}

// Runs setfacl with `args`; its exit status, or -1 where it could not run.
int setfacl(const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>("setfacl")};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawnp(&child, "setfacl", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The value of the attribute `name` of `path`, or "(none)".
std::string attribute(const std::string& path, const char* name) {
  char value[256];
  const ssize_t n = getxattr(path.c_str(), name, value, sizeof value);
  return n < 0 ? "(none)" : std::string(value, static_cast<std::size_t>(n));
}

class FileAttributesTest : public ScratchDirTest {};

TEST_F(FileAttributesTest, RewriteKeepsTheAclAndUserAttributes) {
  if (!canActAsOthers()) GTEST_SKIP() << "only root can act as the manager and the operator";
  const UserIds manager{4301, 4301, {}};
  const UserIds clerk{4302, 4302, {}};
  std::filesystem::permissions(dir_, std::filesystem::perms(0755));
  const std::filesystem::path box = dir_ / "box";
  std::filesystem::create_directory(box);
  ASSERT_EQ(chown(box.c_str(), manager.uid, manager.gid), 0);
  const std::string file = (box / "ticket.txt").string();
  writeFile("box/ticket.txt", kFirst);
  ASSERT_EQ(chown(file.c_str(), manager.uid, manager.gid), 0);
  ASSERT_EQ(chmod(file.c_str(), 0644), 0);
  // The clerk may write the file only as the ACL lets them.
  const int acl = setfacl({"-m", "u:4302:rw", file});
  if (acl < 0) GTEST_SKIP() << "setfacl is missing (Debian package acl)";
  if (acl != 0) GTEST_SKIP() << "this file system keeps no ACLs";
  if (setxattr(file.c_str(), "user.note", "kept", 4, 0) != 0 ||
      setxattr(file.c_str(), "user.velvarin.end", "old", 3, 0) != 0) {
    GTEST_SKIP() << "this file system keeps no user attributes: " << std::strerror(errno);
  }
  const auto book = [&] { return appendRecord(bookingOf(7), file).error; };
  ASSERT_EQ(inChild(book, &clerk), 0) << "the ACL does not let the clerk book";

  const int rewritten = inChild(
      [&] {
        return rewriteTicketFile(
                   file,
                   [](int oldFd, int newFd) {
                     char block[4096];
                     const ssize_t n = read(oldFd, block, sizeof block);
                     const ssize_t first = static_cast<ssize_t>(sizeof kFirst - 1);
                     if (n < first ||
                         write(newFd, block, static_cast<std::size_t>(first)) != first) {
                       return FileStatus{EIO};
                     }
                     return FileStatus{};
                   })
            .error;
      },
      &manager);
  ASSERT_EQ(rewritten, 0);
  // Looked at before the clerk's next booking, which stamps the new file.
  EXPECT_EQ(attribute(file, "user.velvarin.end"), "(none)") << "the old file's stamp was copied";
  EXPECT_EQ(inChild(book, &clerk), 0) << "the rewrite locked the clerk out";
  EXPECT_EQ(readFile("box/ticket.txt"), std::string(kFirst) + kSecond);
  EXPECT_EQ(attribute(file, "user.note"), "kept");
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0664U) << "the ACL's mask shows as the group's bits";
}

// Where the new file cannot take an attribute, the copy says so, and why.
TEST_F(FileAttributesTest, AttributesThatCannotBeCopiedAreReported) {
  writeFile("ticket.txt", kFirst);
  if (setxattr(ticketPath().c_str(), "user.note", "kept", 4, 0) != 0) {
    GTEST_SKIP() << "this file system keeps no user attributes: " << std::strerror(errno);
  }
  UniqueFd from(open(ticketPath().c_str(), O_RDONLY | O_CLOEXEC));
  // A pipe takes no extended attributes at all.
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  const UniqueFd in(ends[0]);
  const UniqueFd out(ends[1]);
  const FileStatus status = copyFileAttributes(from.get(), out.get());
  EXPECT_EQ(status.refusal, FileRefusal::xattrsLost);
  EXPECT_NE(status.error, 0);

  // A file without attributes to carry copies to anything.
  writeFile("plain.txt", kFirst);
  UniqueFd plain(open(path("plain.txt").c_str(), O_RDONLY | O_CLOEXEC));
  EXPECT_TRUE(copyFileAttributes(plain.get(), out.get()).ok());
}

}  // namespace
