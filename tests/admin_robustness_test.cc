// What velvarin-admin's rewrites promise under hostile conditions: operators
// appending all the while, kills at any moment, a file-size limit, a full
// disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "admin_files.h"
#include "booking.h"
#include "in_child.h"
#include "record_check.h"
#include "run_program.h"
#include "sanitizers.h"
#include "scratch_dir.h"
#include "tickets/ticket_file.h"
#include "tickets/writers.h"

namespace {

// Booking `number` as velvarin writes it, with `name` and `fee`.
std::string booking(int number, const std::string& name, int fee = 150) {
  return std::to_string(number) + "\n" + name + "\nZootopia\n24-12-2026\n1930\n2\n3\nAdult\n" +
         std::to_string(fee) + "\n\n";
}

// Starts velvarin-admin with `args` in `dir`, output thrown away;
// `beforeExec` runs in the child first.
pid_t startAdmin(const std::string& dir, const std::vector<std::string>& args,
                 const std::function<void()>& beforeExec = {}) {
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    if (chdir(dir.c_str()) != 0) _exit(127);
    if (beforeExec) beforeExec();
    std::vector<char*> argv{const_cast<char*>(ADMIN_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(ADMIN_BINARY, argv.data());
    _exit(127);
  }
  return pid;
}

int waitStatus(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class AdminRobustness : public ScratchDirTest {
 public:
  // The journal that velvarin-admin's first change makes: no leftover.
  static bool journal(const std::filesystem::directory_entry& entry) {
    return entry.path().filename() == "ticket.txt.journal";
  }
  std::size_t temporaryFiles() const {
    std::size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      n += entry.path().filename() != "ticket.txt" && !journal(entry) ? 1 : 0;
    }
    return n;
  }
  // The names beside ticket.txt, each followed by a space.
  std::string otherNames() const {
    std::string names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      if (entry.path().filename() != "ticket.txt" && !journal(entry)) {
        names += entry.path().filename().string() + " ";
      }
    }
    return names;
  }
};

// Promise: cancelling and amending while operators add bookings loses no
// booking confirmed to an operator, removes only the cancelled ones and
// applies each amendment whole.
TEST_F(AdminRobustness, OperatorsAppendWhileBookingsAreCancelledAndAmended) {
  std::string before;
  for (int n = 5001; n <= 5040; ++n) before += booking(n, "Old");
  writeFile("ticket.txt", before);
  const int operators = 3;
  const int each = 150;
  OperatorsAtWork adding(dir_.string(), operators, each);
  std::vector<int> statuses;
  for (int n = 5001; n <= 5020; ++n) {
    statuses.push_back(runAdmin(dir_.string(), {"cancel", std::to_string(n)}).status);
    statuses.push_back(
        runAdmin(dir_.string(), {"amend", std::to_string(n + 20), "customer=Amended", "fee=999"})
            .status);
  }
  const std::vector<ProgramRun>& runs = adding.finish();
  for (int status : statuses) EXPECT_EQ(status, 0);
  for (const ProgramRun& run : runs) {
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output.find("File not found!"), std::string::npos);
  }

  RecordCheck check = checkRecords(readFile("ticket.txt").value_or(""));
  ASSERT_TRUE(check.ok) << check.why;
  EXPECT_EQ(check.records.size(), static_cast<std::size_t>(operators * each + 20));
  std::vector<int> confirmed(operators, 0);
  int amended = 0;
  for (const std::string& record : check.records) {
    int number = std::stoi(record);
    EXPECT_FALSE(number >= 5001 && number <= 5020) << "cancelled booking " << number << " stays";
    if (number > 5020) {
      EXPECT_EQ(record, booking(number, "Amended", 999));
      ++amended;
    }
    for (int i = 0; i < operators; ++i) {
      confirmed[i] += record.find("\noperator " + std::to_string(i) + "\n") != std::string::npos;
    }
  }
  EXPECT_EQ(amended, 20);
  for (int n : confirmed) EXPECT_EQ(n, each);
}

// A pipe that holds as much as it can, so that the next write to it waits
// until somebody reads; {read end, write end}, both blocking.
std::array<int, 2> fullPipe() {
  std::array<int, 2> ends{-1, -1};
  if (pipe(ends.data()) != 0) return ends;
  const int flags = fcntl(ends[1], F_GETFL);
  fcntl(ends[1], F_SETFL, flags | O_NONBLOCK);
  const std::string block(4096, 'x');
  while (write(ends[1], block.data(), block.size()) > 0) {
  }
  while (write(ends[1], "x", 1) > 0) {
  }
  fcntl(ends[1], F_SETFL, flags);
  return ends;
}

// An operator's writer that opens the ticket file and then, before it
// tries the lock, waits for the test's word.
class HeldBack : public FileCalls {
 public:
  int flock(int fd, int operation) override {
    if (!opened_.exchange(true)) {
      std::unique_lock lock(mutex_);
      woken_.wait(lock, [&] { return go_; });
    }
    return FileCalls::flock(fd, operation);
  }
  [[nodiscard]] bool opened() const { return opened_; }
  void go() {
    const std::lock_guard lock(mutex_);
    go_ = true;
    woken_.notify_all();
  }

 private:
  std::atomic<bool> opened_{false};
  std::mutex mutex_;
  std::condition_variable woken_;
  bool go_ = false;
};

// Promise: cancel and amend let go of the writers' lock once their change
// is made, whoever reads their report and however slowly: an operator who
// opened the old file meanwhile books at once.
TEST_F(AdminRobustness, ChangesLetGoOfTheLockBeforeTheirReport) {
  // The shared test booking, not this file's booking text.
  movRecord added = ::booking(7, "Eve");
  added.houseNo = 3;
  added.totalFee = 150;
  const std::vector<std::vector<std::string>> commands = {{"cancel", "1"}, {"amend", "1", "fee=1"}};
  for (const std::vector<std::string>& args : commands) {
    SCOPED_TRACE(args[0]);
    writeFile("ticket.txt", booking(1, "Ann") + booking(2, "Bob"));
    struct stat before {};
    ASSERT_EQ(stat(ticketPath().c_str(), &before), 0);
    // The test holds the lock until the operator has the old file open.
    const int held = open(ticketPath().c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const std::array<int, 2> report = fullPipe();
    ASSERT_GE(report[0], 0);
    const pid_t admin = startAdmin(dir_.string(), args, [&] { dup2(report[1], STDOUT_FILENO); });
    close(report[1]);

    HeldBack calls;
    FileStatus booked{-1};
    std::thread operatorBooks([&] {
      WriterSetup setup;
      setup.lockWait = std::chrono::milliseconds(3000);
      setup.calls = &calls;
      booked = appendRecord(added, ticketPath(), setup);
    });
    while (!calls.opened()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    close(held);
    // The change is made once the new file stands at the name.
    struct stat now = before;
    for (int i = 0; i < 10000 && now.st_ino == before.st_ino; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ASSERT_EQ(stat(ticketPath().c_str(), &now), 0);
    }
    ASSERT_NE(now.st_ino, before.st_ino);
    calls.go();
    operatorBooks.join();
    EXPECT_EQ(booked.error, 0) << std::strerror(booked.error);
    EXPECT_NE(readFile("ticket.txt").value_or("").find("\nEve\n"), std::string::npos);
    // The report is still unread, and its writer waits for a reader.
    EXPECT_EQ(waitpid(admin, nullptr, WNOHANG), 0);

    std::string shown;
    char block[4096];
    for (ssize_t n = 0; (n = read(report[0], block, sizeof block)) > 0;) {
      shown.append(block, static_cast<std::size_t>(n));
    }
    close(report[0]);
    EXPECT_EQ(waitStatus(admin), 0);
    EXPECT_NE(shown.find("Ann"), std::string::npos);
  }
}

// Promise: a rewrite killed at any moment leaves the old file or the new
// one, and at most one temporary file, which the next rewrite clears.
TEST_F(AdminRobustness, RewritesKilledAtRandomMoments) {
  std::mt19937 random(20261211);
  std::string file;
  for (int n = 1; n <= 20000; ++n) file += booking(n % 9999 + 1, "Name " + std::to_string(n));
  int sawOld = 0;
  int sawNew = 0;
  for (int round = 0; round < 25; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    writeFile("ticket.txt", file);
    // Booking 5000 stands once among the 20000, as the 4999th.
    const std::string gone = booking(5000, "Name 4999");
    std::string after = file;
    after.erase(after.find(gone), gone.size());
    pid_t admin = startAdmin(dir_.string(), {"cancel", "5000", "--line", "49981"});
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 40000));
    kill(admin, SIGKILL);
    waitStatus(admin);
    std::string now = readFile("ticket.txt").value_or("");
    ASSERT_TRUE(now == file || now == after) << "a mix of old and new";
    (now == file ? sawOld : sawNew)++;
    // Only the rewrite's own temporary file, at most.
    const std::string left = otherNames();
    EXPECT_TRUE(left.empty() || left == "ticket.txt.velvarin-new ") << left;
    // The next rewrite clears what the killed one left.
    EXPECT_EQ(runAdmin(dir_.string(), {"amend", "7", "--line", "51", "fee=1"}).status, 0);
    EXPECT_EQ(temporaryFiles(), 0U);
  }
  RecordProperty("old", sawOld);
  RecordProperty("new", sawNew);
}

// Promise: a rewrite that cannot be written whole (file-size limit, full
// disk) says so with status 2 and leaves the ticket file and no temporary
// file behind.
TEST_F(AdminRobustness, RewriteThatCannotBeWrittenChangesNothing) {
  std::string file;
  for (int n = 1; n <= 200; ++n) file += booking(n, "Name");
  writeFile("ticket.txt", file);
  // SIGXFSZ at its default, as a user's shell leaves it.
  pid_t admin = startAdmin(dir_.string(), {"cancel", "100"}, [&] {
    signal(SIGXFSZ, SIG_DFL);
    rlimit limit{file.size() / 2, file.size() / 2};
    setrlimit(RLIMIT_FSIZE, &limit);
  });
  EXPECT_EQ(waitStatus(admin), 2);
  EXPECT_EQ(readFile("ticket.txt"), file);
  EXPECT_EQ(temporaryFiles(), 0U);

  const std::string disk = path("disk");
  std::filesystem::create_directory(disk);
  if (mount("velvarin-test", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "no small file system to fill: mounting tmpfs needs root";
  }
  std::string big;
  for (int n = 1; n <= 900; ++n) big += booking(n % 9999 + 1, "Name");
  ASSERT_LT(big.size(), 64U * 1024);
  ASSERT_GT(2 * big.size(), 64U * 1024);
  writeFile("disk/ticket.txt", big);
  ProgramRun run = runAdmin(disk, {"cancel", "300"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.errors.find("No space left on device"), std::string::npos) << run.errors;
  EXPECT_EQ(readFile("disk/ticket.txt"), big);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(disk), {}), 1);
  umount(disk.c_str());
}

// Promise: a rewrite stopped by Ctrl-C, SIGTERM or SIGHUP leaves no
// temporary file behind, and the program ends by that signal.
TEST_F(AdminRobustness, RewriteStoppedBySignalRemovesItsTemporaryFile) {
  std::string file;
  for (int n = 1; n <= 60000; ++n) file += booking(n % 9999 + 1, "Name " + std::to_string(n));
  std::string after;
  for (int n = 1; n <= 60000; ++n) {
    if (n % 9999 + 1 != 5000) after += booking(n % 9999 + 1, "Name " + std::to_string(n));
  }
  const std::string temporary = path("ticket.txt.velvarin-new");
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    bool caught = false;
    int status = 0;
    // Stopped while its temporary file stands, then sent the signal; a run
    // that got past the file is tried again.
    for (int attempt = 0; attempt < 50 && !caught; ++attempt) {
      writeFile("ticket.txt", file);
      pid_t admin = startAdmin(dir_.string(), {"cancel", "5000", "--all"}, [] {
        for (int s : {SIGINT, SIGTERM, SIGHUP}) ::signal(s, SIG_DFL);
      });
      bool running = true;
      while (!std::filesystem::exists(temporary) &&
             (running = waitpid(admin, &status, WNOHANG) == 0)) {
      }
      if (running) {
        kill(admin, SIGSTOP);
        while (waitpid(admin, &status, WUNTRACED) < 0 && errno == EINTR) {
        }
      }
      if (running && WIFSTOPPED(status)) {
        caught = std::filesystem::exists(temporary);
        kill(admin, caught ? signal : SIGKILL);
        kill(admin, SIGCONT);
        while (waitpid(admin, &status, 0) < 0 && errno == EINTR) {
        }
      }
      // A run killed here leaves its temporary file, as any kill does; it
      // must not be taken for the next run's own.
      if (!caught) std::filesystem::remove(temporary);
    }
    ASSERT_TRUE(caught) << "the rewrite was never caught with its temporary file";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_EQ(otherNames(), "");
    const std::string now = readFile("ticket.txt").value_or("");
    EXPECT_TRUE(now == file || now == after) << "a mix of old and new";
  }
}

// Promise: a rewrite that would part a file's names, hand it to another
// owner or group, or write through a link another user planted is refused
// with a message that says why, and changes nothing.
// Promise: a booking longer than the read buffer costs about one copy of
// itself, whatever the command makes of it: a table shows and pads its long
// cell without copying it, and cancel and amend keep only where a long
// field stands, to show or copy it from the file.
TEST_F(AdminRobustness, LongBookingIsHeldOnce) {
#ifdef VELVARIN_ASAN
  // The sanitizers measure no memory here and run ten times slower; the
  // booking still outgrows the read buffer eight times.
  constexpr std::size_t kLong = std::size_t{8} << 20;
#else
  // A second copy would pass the bound below by 8 MiB.
  constexpr std::size_t kLong = std::size_t{32} << 20;
#endif
  // Kept on disk, not in this process: a child's peak counts what it had
  // from its parent before it ran the program. Control bytes, which a table
  // shows in caret notation, twice as wide.
  // A blank line too many at the end gives repair its rewrite to make.
  writeFile("long.txt", booking(41, "Ada") + booking(42, std::string(kLong, '\x01')) +
                            booking(43, "Bob") + "\n");
  const std::vector<std::vector<std::string>> commands = {
      {"list"},
      {"list", "--format", "csv"},
      {"find", "42"},
      {"check"},
      {"report"},
      {"cancel", "42", "--dry-run"},
      {"cancel", "42"},
      {"amend", "42", "fee=1"},
      {"cancel", "--show", "24-12-2026", "1930", "3"},
      {"cancel", "43", "42"},
      {"repair", "--dry-run"},
      {"repair"}};
  for (const std::vector<std::string>& args : commands) {
    SCOPED_TRACE(args.front() + (args.size() > 1 ? " " + args[1] : std::string()));
    std::filesystem::copy_file(dir_ / "long.txt", dir_ / "ticket.txt",
                               std::filesystem::copy_options::overwrite_existing);
    const pid_t pid = startAdmin(dir_.string(), args);
    int status = 0;
    rusage usage{};
    ASSERT_EQ(wait4(pid, &status, 0, &usage), pid);
    // check finds the long name too long, and says so with status 1.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1);
#ifndef VELVARIN_ASAN
    // ru_maxrss is in KiB.
    EXPECT_LT(static_cast<std::size_t>(usage.ru_maxrss), (kLong + (std::size_t{24} << 20)) / 1024);
#endif
  }
}

// The peak memory, in KiB, of velvarin-admin run with `args` in `dir`,
// which must succeed.
long peakKiB(const std::string& dir, const std::vector<std::string>& args) {
  const pid_t pid = startAdmin(dir, args);
  int status = 0;
  rusage usage{};
  EXPECT_EQ(wait4(pid, &status, 0, &usage), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  return usage.ru_maxrss;
}

// Whether the files at `a` and `b` hold the same bytes, read a block at a
// time.
bool sameBytes(const std::string& a, const std::string& b) {
  std::ifstream first(a, std::ios::binary);
  std::ifstream second(b, std::ios::binary);
  std::string x(1 << 20, '\0');
  std::string y(1 << 20, '\0');
  while (first && second) {
    first.read(x.data(), static_cast<std::streamsize>(x.size()));
    second.read(y.data(), static_cast<std::streamsize>(y.size()));
    if (first.gcount() != second.gcount() ||
        x.compare(0, static_cast<std::size_t>(first.gcount()), y, 0,
                  static_cast<std::size_t>(second.gcount())) != 0) {
      return false;
    }
  }
  return first.eof() && second.eof();
}

// Promise: repair holds no more than a cancel, however much it changes: on
// a CR LF file of a million bookings (70 MB), with a blank line too many
// after each, it rewrites every line and tells a change per booking as it
// goes.
TEST_F(AdminRobustness, RepairHoldsAsLittleAsACancel) {
#ifdef VELVARIN_ASAN
  // Under the sanitizers only what repair writes is compared.
  constexpr int kBookings = 100000;
#else
  constexpr int kBookings = 1000000;
#endif
  // Made in a child of its own, which writes the file as edited and as
  // velvarin writes it: a child's peak counts what it had from its parent,
  // and this process is to hold little more than the program's own peak.
  auto edited = [&] {
    const pid_t pid = fork();
    if (pid == 0) {
      std::ofstream file(ticketPath(), std::ios::binary);
      std::ofstream written(path("written.txt"), std::ios::binary);
      for (int n = 1; n <= kBookings; ++n) {
        const std::string b = booking(n % 9999 + 1, "Name " + std::to_string(n));
        file << crlf(b) << "\r\n";
        written << b;
      }
      file.close();
      written.close();
      _exit(file && written ? 0 : 1);
    }
    ASSERT_EQ(waitStatus(pid), 0);
  };
  edited();
  const long cancel = peakKiB(dir_.string(), {"cancel", "2", "--line", "1"});
  edited();
  const long repair = peakKiB(dir_.string(), {"repair"});
  EXPECT_TRUE(sameBytes(ticketPath(), path("written.txt")));
  RecordProperty("cancel_peak_kib", static_cast<int>(cancel));
  RecordProperty("repair_peak_kib", static_cast<int>(repair));
#ifndef VELVARIN_ASAN
  EXPECT_LT(repair, cancel + 1024) << "repair took " << repair << " KiB, cancel " << cancel;
#endif
}

TEST_F(AdminRobustness, RefusedRewritesSayWhy) {
  const std::string file = booking(1, "Ann") + booking(2, "Bob");
  const UserIds manager{4301, 4301, {4200}};
  struct Case {
    const char* name;
    std::function<void(AdminRobustness&)> make;
    const UserIds* as;
    std::string message;
  } cases[] = {
      {"a second name",
       [](AdminRobustness& t) {
         std::filesystem::create_hard_link(t.ticketPath(), t.path("copy.txt"));
       },
       nullptr, "ticket.txt: it has more than one name (hard links)"},
      {"another user's file",
       [](AdminRobustness& t) { ASSERT_EQ(chown(t.ticketPath().c_str(), 4302, 4200), 0); },
       &manager, "ticket.txt: it belongs to another user"},
      {"a group the manager is not in",
       [](AdminRobustness& t) { ASSERT_EQ(chown(t.ticketPath().c_str(), 4301, 4201), 0); },
       &manager, "ticket.txt: its group is not one of this user's"},
      {"a link another user planted",
       [](AdminRobustness& t) {
         std::filesystem::rename(t.ticketPath(), t.path("real.txt"));
         std::filesystem::create_symlink("real.txt", t.ticketPath());
         ASSERT_EQ(lchown(t.ticketPath().c_str(), 4302, 4200), 0);
       },
       &manager, "ticket.txt: a link that another user made"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.as != nullptr && !canActAsOthers()) continue;
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directory(dir_);
    writeFile("ticket.txt", file);
    // The box office's directory: its group may write it.
    if (canActAsOthers()) {
      ASSERT_EQ(chown(dir_.c_str(), geteuid(), 4200), 0);
    }
    std::filesystem::permissions(dir_, std::filesystem::perms(0775));
    std::filesystem::permissions(ticketPath(), std::filesystem::perms(0664));
    c.make(*this);
    struct stat before {};
    ASSERT_EQ(stat(ticketPath().c_str(), &before), 0);
    ProgramRun run = runAdmin(dir_.string(), {"cancel", "1"}, 60, [&] {
      if (c.as != nullptr && !takeIds(*c.as)) _exit(126);
    });
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find("velvarin-admin: " + c.message), std::string::npos) << run.errors;
    EXPECT_EQ(run.output, "");
    struct stat now {};
    ASSERT_EQ(stat(ticketPath().c_str(), &now), 0);
    EXPECT_EQ(readFile("ticket.txt"), file);
    EXPECT_EQ(now.st_ino, before.st_ino);
    EXPECT_EQ(now.st_uid, before.st_uid);
    EXPECT_EQ(now.st_gid, before.st_gid);
  }
}

}  // namespace

namespace {

// A rewrite that cannot be made names what stopped it: the ticket file
// that is no regular file (as the reading commands say), the temporary
// name taken by something else, or the directory that cannot be written.
TEST_F(AdminRobustness, FailedRewritesNameWhatFailed) {
  const std::string file = booking(1, "Ann") + booking(2, "Bob");
  const UserIds manager{4301, 4301, {}};
  struct Case {
    const char* name;
    std::function<void(AdminRobustness&)> make;
    std::vector<std::string> args;
    const UserIds* as;
    std::string errors;
  } cases[] = {
      {"a directory",
       [](AdminRobustness& t) { std::filesystem::create_directory(t.path("box")); },
       {"-f", "box", "cancel", "1"},
       nullptr,
       "velvarin-admin: box: not a regular file\n"},
      {"a FIFO",
       [](AdminRobustness& t) { ASSERT_EQ(mkfifo(t.path("fifo").c_str(), 0600), 0); },
       {"-f", "fifo", "amend", "1", "fee=1"},
       nullptr,
       "velvarin-admin: fifo: not a regular file\n"},
      {"a device",
       [](AdminRobustness&) {},
       {"-f", "/dev/null", "cancel", "1"},
       nullptr,
       "velvarin-admin: /dev/null: not a regular file\n"},
      {"a directory at the temporary name",
       [](AdminRobustness& t) {
         std::filesystem::create_directory(t.path("ticket.txt.velvarin-new"));
       },
       {"amend", "1", "fee=1"},
       nullptr,
       "velvarin-admin: ticket.txt.velvarin-new: Is a directory (the name a rewrite writes the new "
       "file under; nothing was changed)\n"},
      {"a directory the manager may not write",
       [](AdminRobustness& t) {
         std::filesystem::create_directory(t.path("ro"));
         std::filesystem::rename(t.ticketPath(), t.path("ro/ticket.txt"));
         ASSERT_EQ(chown(t.path("ro/ticket.txt").c_str(), 4301, 4301), 0);
       },
       {"-f", "ro/ticket.txt", "cancel", "1"},
       &manager,
       "velvarin-admin: ro: Permission denied (the ticket file's directory, where a rewrite makes "
       "the new file)\n"},
      // Made read-only by its owner, as a file kept for the record may be.
      {"a ticket file the manager may not write",
       [](AdminRobustness& t) {
         std::filesystem::create_directory(t.path("ro"));
         ASSERT_EQ(chown(t.path("ro").c_str(), 4301, 4301), 0);
         std::filesystem::rename(t.ticketPath(), t.path("ro/ticket.txt"));
         ASSERT_EQ(chown(t.path("ro/ticket.txt").c_str(), 4301, 4301), 0);
         ASSERT_EQ(chmod(t.path("ro/ticket.txt").c_str(), 0444), 0);
       },
       {"-f", "ro/ticket.txt", "amend", "1", "fee=1"},
       &manager,
       "velvarin-admin: ro/ticket.txt: Permission denied\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.as != nullptr && !canActAsOthers()) continue;
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directory(dir_);
    std::filesystem::permissions(dir_, std::filesystem::perms(0755));
    writeFile("ticket.txt", file);
    c.make(*this);
    const std::string names = otherNames();
    ProgramRun run = runAdmin(dir_.string(), c.args, 60, [&] {
      if (c.as != nullptr && !takeIds(*c.as)) _exit(126);
    });
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(otherNames(), names);
    if (c.as != nullptr) {
      EXPECT_EQ(readFile("ro/ticket.txt"), file);
    } else if (std::filesystem::exists(ticketPath())) {
      EXPECT_EQ(readFile("ticket.txt"), file);
    }
  }
}

}  // namespace
