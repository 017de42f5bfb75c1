#include "tickets/ticket_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <utility>

#include "booking.h"
#include "in_child.h"
#include "in_process.h"
#include "scratch_dir.h"
#include "ticket_reader.h"
#include "tickets/record_stream.h"

namespace {

using namespace std::string_literals;

const char kFirst[] = "42\nAda Lovelace\nZootopia\n24-12-2026\n1930\n2\n-3\nAdult\n0\n\n";
const char kSecond[] = "7\nBob\nZootopia\n24-12-2026\n1930\n2\n-3\nAdult\n0\n\n";

class TicketFileTest : public ScratchDirTest {};

// A one-shot signal between threads.
class Flag {
 public:
  void set() {
    std::lock_guard<std::mutex> hold(mutex_);
    set_ = true;
    changed_.notify_all();
  }
  // False if the flag is still not set after a generous while, so that a
  // writer that never waits fails the test instead of hanging it.
  bool wait() {
    std::unique_lock<std::mutex> hold(mutex_);
    return changed_.wait_for(hold, std::chrono::seconds(20), [this] { return set_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool set_ = false;
};

enum class Fault {
  none,
  shortWrite,
  failedWrite,
  failedFsync,
  failedDirectorySync,
  nfsLocks,  // an exclusive flock needs the file open for writing, as on NFS
};

// A writer's calls with one fault injected, and an action at one step.
class FaultyCalls : public FileCalls {
 public:
  explicit FaultyCalls(Fault fault = Fault::none) : fault_(fault) {}

  ssize_t write(int fd, const void* data, std::size_t size) override {
    if (fault_ == Fault::failedWrite) {
      errno = ENOSPC;
      return -1;
    }
    // Half the record reaches the file, as when the disk fills up.
    return ::write(fd, data, fault_ == Fault::shortWrite ? size / 2 : size);
  }
  // The first fsync is the file's, the second its directory's.
  int fsync(int fd) override {
    ++fsyncs;
    if ((fault_ == Fault::failedFsync && fsyncs == 1) ||
        (fault_ == Fault::failedDirectorySync && fsyncs == 2)) {
      errno = EIO;
      return -1;
    }
    return ::fsync(fd);
  }
  int flock(int fd, int operation) override {
    if (fault_ == Fault::nfsLocks && (operation & LOCK_EX) != 0 &&
        (fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY) {
      errno = EBADF;
      return -1;
    }
    // Taking its time, as a writer the scheduler has put aside.
    if (beforeFlock) std::exchange(beforeFlock, nullptr)();
    return ::flock(fd, operation);
  }
  int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) override {
    if (!hardLinks) {
      errno = EPERM;
      return -1;
    }
    return ::linkat(fromDir, from, toDir, to, flags);
  }
  void stepReached(WriterStep step) override {
    if (step == at && action) std::exchange(action, nullptr)();
  }

  int fsyncs = 0;
  bool hardLinks = true;  // false: a file system such as FAT
  WriterStep at = WriterStep::locked;
  std::function<void()> action;
  std::function<void()> beforeFlock;  // once, before the first flock

 private:
  Fault fault_;
};

WriterSetup through(FileCalls& calls, std::chrono::milliseconds wait = std::chrono::seconds(10)) {
  return WriterSetup{wait, &calls};
}

// A second operator who adds booking 7 from another thread while the test
// holds the lock or stalls another writer.
class OtherOperator {
 public:
  explicit OtherOperator(std::string path,
                         std::chrono::milliseconds wait = std::chrono::seconds(10))
      : path_(std::move(path)), wait_(wait) {
    calls_.at = WriterStep::lockBusy;
    calls_.action = [this] {
      waited_ = true;
      waitingOrDone_.set();
    };
  }
  ~OtherOperator() {
    if (thread_.joinable()) thread_.join();
  }
  OtherOperator(const OtherOperator&) = delete;
  OtherOperator& operator=(const OtherOperator&) = delete;

  // Starts the booking; true once it waits for the lock, false when it got
  // through without waiting.
  bool start() {
    thread_ = std::thread([this] {
      status_ = appendRecord(booking(7, "Bob"), path_, through(calls_, wait_));
      waitingOrDone_.set();
    });
    return waitingOrDone_.wait() && waited_;
  }
  FileStatus finish() {
    thread_.join();
    return status_;
  }

 private:
  std::string path_;
  std::chrono::milliseconds wait_;
  FaultyCalls calls_;
  Flag waitingOrDone_;
  bool waited_ = false;
  FileStatus status_;
  std::thread thread_;
};

TEST_F(TicketFileTest, AppendCreatesTheFileAndAddsRecordsInOrder) {
  // A booking that makes the file also syncs the directory that holds it.
  FaultyCalls creating;
  ASSERT_TRUE(appendRecord(booking(42, "Ada Lovelace"), ticketPath(), through(creating)).ok());
  EXPECT_EQ(readFile("ticket.txt"), kFirst);
  EXPECT_EQ(creating.fsyncs, 2);
  FaultyCalls appending;
  ASSERT_TRUE(appendRecord(booking(7, "Bob"), ticketPath(), through(appending)).ok());
  EXPECT_EQ(readFile("ticket.txt"), std::string(kFirst) + kSecond);
  EXPECT_EQ(appending.fsyncs, 1);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);

  // Where the file system has no hard links, the file is made another way.
  std::filesystem::remove(ticketPath());
  FaultyCalls noLinks;
  noLinks.hardLinks = false;
  ASSERT_TRUE(appendRecord(booking(42, "Ada Lovelace"), ticketPath(), through(noLinks)).ok());
  EXPECT_EQ(readFile("ticket.txt"), kFirst);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
}

TEST_F(TicketFileTest, FormatWritesNumbersInPlainDecimalWithTheirSign) {
  movRecord r = booking(9999, "");
  r.guests = -2147483647 - 1;
  r.totalFee = -15;
  EXPECT_EQ(formatRecord(r), "9999\n\nZootopia\n24-12-2026\n1930\n-2147483648\n-3\nAdult\n-15\n\n");
}

// Each fault must report failure and leave what stands at the path as it
// was: the same bytes, or still no file at all, and no other file.
TEST_F(TicketFileTest, FailedAppendLeavesNothingBehind) {
  struct Case {
    const char* name;
    std::function<void(const ScratchDirTest&)> prepare;
    Fault fault;
    std::string path = "ticket.txt";
    // Where a file was made and other writers may already wait for it, it
    // stays, empty.
    const char* after = nullptr;
    bool hardLinks = true;
  };
  auto file = [](const ScratchDirTest& t) { t.writeFile("ticket.txt", kFirst); };
  auto none = [](const ScratchDirTest&) {};
  const Case cases[] = {
      {"directory",
       [](const ScratchDirTest& t) { std::filesystem::create_directory(t.ticketPath()); },
       Fault::none},
      {"link to a device",
       [](const ScratchDirTest& t) {
         std::filesystem::create_symlink("/dev/full", t.ticketPath());
       },
       Fault::none},
      {"no such directory", none, Fault::none, "none/ticket.txt"},
      {"short write", file, Fault::shortWrite},
      {"short write to a new file", none, Fault::shortWrite},
      {"failed write", file, Fault::failedWrite},
      {"failed fsync", file, Fault::failedFsync},
      {"failed fsync of a new file", none, Fault::failedFsync},
      {"failed sync of the directory", none, Fault::failedDirectorySync, "ticket.txt", ""},
      {"link into a missing directory",
       [](const ScratchDirTest& t) { std::filesystem::create_symlink("none/x", t.ticketPath()); },
       Fault::none},
      {"short write to a new file without hard links", none, Fault::shortWrite, "ticket.txt",
       nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directory(dir_);
    c.prepare(*this);
    const std::string before = ticketState();
    const auto entries = [&] {
      return std::distance(std::filesystem::directory_iterator(dir_), {});
    };
    const auto entriesBefore = entries();
    FaultyCalls calls(c.fault);
    calls.hardLinks = c.hardLinks;
    EXPECT_FALSE(appendRecord(booking(1, "X"), path(c.path), through(calls)).ok());
    EXPECT_EQ(ticketState(), c.after != nullptr ? c.after : before);
    EXPECT_EQ(entries(), entriesBefore + (c.after != nullptr ? 1 : 0));
  }
}

// Operator A's append is paused while operator B books: right after its
// write, when B must wait for A; or, when A's booking is the first and makes
// the file, just before A takes the lock. Whatever then becomes of A's
// booking, B's stays whole and in the file.
TEST_F(TicketFileTest, AnotherOperatorsBookingSurvivesAFailedAppend) {
  const std::string a = "42\nAda\nZootopia\n24-12-2026\n1930\n2\n-3\nAdult\n0\n\n";
  struct Case {
    const char* name;
    Fault fault;
    bool aStored;
  } cases[] = {
      {"short write", Fault::shortWrite, false},
      {"failed write", Fault::failedWrite, false},
      {"failed fsync", Fault::failedFsync, false},
      {"no fault", Fault::none, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("ticket.txt", "");
    OtherOperator b(ticketPath());
    FaultyCalls aCalls(c.fault);
    aCalls.at = WriterStep::written;
    aCalls.action = [&] { EXPECT_TRUE(b.start()) << "B did not wait for A's lock"; };
    EXPECT_EQ(appendRecord(booking(42, "Ada"), ticketPath(), through(aCalls)).ok(), c.aStored);
    EXPECT_TRUE(b.finish().ok());
    EXPECT_EQ(readFile("ticket.txt"), (c.aStored ? a : "") + kSecond);

    std::filesystem::remove(ticketPath());
    FaultyCalls first(c.fault);
    first.beforeFlock = [&] { EXPECT_TRUE(appendRecord(booking(7, "Bob"), ticketPath()).ok()); };
    EXPECT_EQ(appendRecord(booking(42, "Ada"), ticketPath(), through(first)).ok(), c.aStored);
    EXPECT_EQ(readFile("ticket.txt"), kSecond + (c.aStored ? a : ""));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
  }
}

// Takes the writers' lock on the ticket file as another program would;
// releases it when closed.
UniqueFd holdLock(const std::string& path) {
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  EXPECT_EQ(flock(fd.get(), LOCK_EX), 0);
  return fd;
}

TEST_F(TicketFileTest, WriterThatWaitedAppendsToTheFileThatReplacedTheOldOne) {
  writeFile("ticket.txt", kFirst);
  std::filesystem::create_hard_link(ticketPath(), path("old.txt"));
  UniqueFd lock = holdLock(ticketPath());
  OtherOperator writer(ticketPath());
  EXPECT_TRUE(writer.start()) << "the writer did not wait for the lock";
  writeFile("new.txt", "1\nNew\n\n\n\n\n\n\n\n\n");
  std::filesystem::rename(path("new.txt"), ticketPath());
  lock.reset();
  EXPECT_TRUE(writer.finish().ok());
  EXPECT_EQ(readFile("ticket.txt"), "1\nNew\n\n\n\n\n\n\n\n\n"s + kSecond);
  EXPECT_EQ(readFile("old.txt"), kFirst);
}

TEST_F(TicketFileTest, LockHeldPastTheWaitLimitFailsCleanly) {
  writeFile("ticket.txt", kFirst);
  UniqueFd lock = holdLock(ticketPath());
  FaultyCalls calls;
  FileStatus status =
      appendRecord(booking(7, "Bob"), ticketPath(), through(calls, std::chrono::milliseconds(50)));
  EXPECT_EQ(status.error, EWOULDBLOCK);
  EXPECT_EQ(readFile("ticket.txt"), kFirst);
  EXPECT_EQ(calls.fsyncs, 0);
}

// Copies the old file and adds `extra`.
Rewriter addingText(const std::string& extra) {
  return [extra](int oldFd, int newFd) {
    char block[4096];
    ssize_t n = 0;
    while ((n = read(oldFd, block, sizeof block)) > 0) {
      if (write(newFd, block, static_cast<std::size_t>(n)) != n) return FileStatus{errno};
    }
    if (n < 0 || write(newFd, extra.data(), extra.size()) != static_cast<ssize_t>(extra.size())) {
      return FileStatus{EIO};
    }
    return FileStatus{};
  };
}

TEST_F(TicketFileTest, RewriteReplacesTheFileWholeWhileWritersWait) {
  writeFile("ticket.txt", kFirst);
  std::filesystem::permissions(ticketPath(), std::filesystem::perms(0640));
  UniqueFd reader = openTicketFile(ticketPath());
  // A booking added during the rewrite waits and lands in the new file.
  OtherOperator appender(ticketPath());
  const std::string added = "1\nNew\n\n\n\n\n\n\n\n\n";
  Rewriter copy = addingText(added);
  FileStatus rewritten = rewriteTicketFile(ticketPath(), [&](int oldFd, int newFd) {
    EXPECT_TRUE(appender.start()) << "the writer did not wait for the lock";
    return copy(oldFd, newFd);
  });
  EXPECT_TRUE(rewritten.ok());
  EXPECT_TRUE(appender.finish().ok());
  EXPECT_EQ(readFile("ticket.txt"), kFirst + added + kSecond);
  EXPECT_EQ(std::filesystem::status(ticketPath()).permissions(), std::filesystem::perms(0640));
  // A reader that opened the file before still reads the old one whole.
  char block[256];
  EXPECT_EQ(read(reader.get(), block, sizeof block), static_cast<ssize_t>(sizeof kFirst - 1));
  EXPECT_EQ(std::string(block, sizeof kFirst - 1), kFirst);
}

TEST_F(TicketFileTest, FailedRewriteLeavesTheFileAndNoTemporaryFile) {
  struct Case {
    const char* name;
    Fault fault;
    Rewriter transform;
  } cases[] = {
      {"transform fails", Fault::none, [](int, int) { return FileStatus{EIO}; }},
      {"fsync fails", Fault::failedFsync, addingText("more\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("ticket.txt", kFirst);
    FaultyCalls calls(c.fault);
    EXPECT_FALSE(rewriteTicketFile(ticketPath(), c.transform, through(calls)).ok());
    EXPECT_EQ(readFile("ticket.txt"), kFirst);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
  }
  EXPECT_EQ(rewriteTicketFile(path("missing.txt"), addingText("")).error, ENOENT);
}

// Once the new file is renamed into place, a failed sync of its directory
// cannot take the change back: the status says it is made.
TEST_F(TicketFileTest, RewriteWhoseDirectorySyncFailsIsMadeAndSaysSo) {
  writeFile("ticket.txt", kFirst);
  FaultyCalls calls(Fault::failedDirectorySync);
  const FileStatus status = rewriteTicketFile(ticketPath(), addingText(kSecond), through(calls));
  EXPECT_EQ(status.error, EIO);
  EXPECT_TRUE(status.made);
  EXPECT_EQ(status.part, FilePart::directory);
  EXPECT_EQ(status.name, dir_.string());
  EXPECT_EQ(readFile("ticket.txt"), std::string(kFirst) + kSecond);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
  // Any other failure leaves nothing made.
  FaultyCalls failing(Fault::failedFsync);
  EXPECT_FALSE(rewriteTicketFile(ticketPath(), addingText(kSecond), through(failing)).made);
}

TEST_F(TicketFileTest, WriteCutShortByFileSizeLimitIsTakenBack) {
  writeFile("ticket.txt", kFirst);
  // The limit lands in the middle of the next record; a child process takes
  // it so that the test process keeps no limit.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{sizeof kFirst + 10, sizeof kFirst + 10};
    setrlimit(RLIMIT_FSIZE, &limit);
    _exit(appendRecord(booking(7, "Bob"), ticketPath()).ok() ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the short write was reported as success";
  EXPECT_EQ(readFile("ticket.txt"), kFirst);
  ASSERT_TRUE(appendRecord(booking(7, "Bob"), ticketPath()).ok());
  EXPECT_EQ(readFile("ticket.txt"), std::string(kFirst) + kSecond);
}

// The records of the ticket file, read back: fields joined, one a line.
std::vector<std::string> recordsIn(const std::string& path) {
  std::vector<std::string> records;
  TicketReader reader(path);
  while (auto record = reader.readRecord()) {
    std::string joined;
    for (const std::string& field : *record) joined += field + "|";
    records.push_back(joined);
  }
  return records;
}

// A booking appended after one cut short (by a hand edit, a kill, a crash)
// must read back as written, not fill the missing lines of the one before.
TEST_F(TicketFileTest, AppendAfterACutShortBookingCompletesItFirst) {
  const std::string whole = kFirst;
  const std::string crlf =
      "42\r\nAda Lovelace\r\nZootopia\r\n24-12-2026\r\n1930\r\n2\r\n-3\r\nAdult\r\n0\r\n\r\n";
  struct Case {
    const char* name;
    std::string before;
    std::string completed;  // what goes before the new booking
  } cases[] = {
      // After a whole booking the file is appended to exactly as always.
      {"whole booking and its empty line", whole, whole},
      {"whole booking without its empty line", whole.substr(0, whole.size() - 1),
       whole.substr(0, whole.size() - 1)},
      {"whole booking with CRLF line ends", crlf, crlf},
      {"blank lines only", "\n\n", "\n\n"},
      {"no final line break", whole.substr(0, whole.size() - 2), whole.substr(0, whole.size() - 1)},
      {"white space without a line break", "  ", "  \n"},
      {"cut short after a line", "42\nAda\nZootopia\n",
       "42\nAda\nZootopia\n" + std::string(7, '\n')},
      {"cut short within a line", "42\nAda\nZoo", "42\nAda\nZoo" + std::string(8, '\n')},
      {"cut short within its number", whole + "4", whole + "4" + std::string(10, '\n')},
  };
  const std::string bob = "7|Bob\n|Zootopia\n|24-12-2026\n|1930\n|2\n|-3\n|Adult\n|0\n|";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("ticket.txt", c.before);
    const std::size_t before = recordsIn(ticketPath()).size();
    ASSERT_TRUE(appendRecord(booking(7, "Bob"), ticketPath()).ok());
    EXPECT_EQ(readFile("ticket.txt"), c.completed + kSecond);
    std::vector<std::string> after = recordsIn(ticketPath());
    ASSERT_EQ(after.size(), before + 1);
    EXPECT_EQ(after.back(), bob);
  }
}

// The first booking's file under its own name, stopped by Ctrl-C, SIGTERM
// or SIGHUP while it is synced, is removed before the program ends.
TEST_F(TicketFileTest, FirstBookingStoppedBySignalLeavesNoFile) {
  // Stops the writer at its first sync, as a slow disk would let a user.
  class StoppedCalls : public FileCalls {
   public:
    explicit StoppedCalls(int signal) : signal_(signal) {}
    int fsync(int) override { return raise(signal_); }

   private:
    int signal_;
  };
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    const int ended = inChild([&] {
      for (int s : {SIGINT, SIGTERM, SIGHUP}) ::signal(s, SIG_DFL);
      StoppedCalls calls(signal);
      return appendRecord(booking(7, "Bob"), ticketPath(), through(calls)).error;
    });
    EXPECT_EQ(ended, -1) << "not ended by the signal";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 0);
  }
}

// A link at ticket.txt that leads nowhere is written through once, or
// refused at once; never tried again and again.
TEST_F(TicketFileTest, DanglingLinksAreFollowedOnceOrRefusedAtOnce) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // name, where it leads
    int error;
  } cases[] = {
      {"link to a missing file", {{"ticket.txt", "bookings.txt"}}, 0},
      {"link to a link to a missing file",
       {{"ticket.txt", "here.txt"}, {"here.txt", "sub/../bookings.txt"}},
       0},
      {"link into a missing directory", {{"ticket.txt", "none/bookings.txt"}}, ENOENT},
      {"loop", {{"ticket.txt", "loop.txt"}, {"loop.txt", "ticket.txt"}}, ELOOP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "sub");
    for (const auto& [name, to] : c.links) std::filesystem::create_symlink(to, dir_ / name);
    EXPECT_EQ(inChild([&] { return appendRecord(booking(7, "Bob"), ticketPath()).error; }),
              c.error);
    if (c.error == 0) {
      EXPECT_EQ(readFile("bookings.txt"), kSecond);
      EXPECT_TRUE(std::filesystem::is_symlink(ticketPath()));
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}),
              static_cast<std::ptrdiff_t>(c.links.size() + (c.error == 0 ? 2 : 1)));
  }
}

// A link is followed for writing only when root or the user writing made
// it, or the owner of its directory where nobody else could have made or
// replaced that directory; else one member of a shared box office could
// have another's booking written into any file of theirs. A shared
// directory without links works for every member.
TEST_F(TicketFileTest, LinksAreFollowedForWritingOnlyWhereTheyCanBeTrusted) {
  if (!canActAsOthers()) GTEST_SKIP() << "only root can make links that other users own";
  const UserIds clerk{4101, 4200, {4200}};
  const uid_t other = 4102;
  using std::filesystem::perms;
  struct Case {
    const char* name;
    perms mode;  // of the box office's directory
    uid_t dirOwner;
    std::optional<uid_t> linkOwner;  // none: ticket.txt is a plain file
    bool followed;
    perms above = perms(0755);  // the directory that holds the box office's, root's
  } cases[] = {
      {"group may write, link by another member", perms(0775), 0, other, false},
      {"sticky and open to all, link by another user", perms(01777), 0, other, false},
      {"group may write, link by the clerk", perms(0775), 0, clerk.uid, true},
      {"group may write, link by root", perms(0775), other, 0, true},
      {"group may write, link by the directory's owner", perms(0775), other, other, true},
      {"only its owner may write, link by another user", perms(0755), 0, other, false},
      {"link by the directory's owner, in a shared directory", perms(0755), other, other, false,
       perms(0775)},
      {"link by the directory's owner, in a sticky shared directory", perms(0755), other, other,
       true, perms(01777)},
      {"group may write, no link", perms(0775), other, std::nullopt, true, perms(0775)},
  };
  std::filesystem::permissions(dir_, perms(0755));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path above = dir_ / "above";
    const std::filesystem::path box = above / "box";
    std::filesystem::remove_all(above);
    std::filesystem::create_directories(box);
    ASSERT_EQ(chown(above.c_str(), 0, 4200), 0);
    std::filesystem::permissions(above, c.above);
    ASSERT_EQ(chown(box.c_str(), c.dirOwner, 4200), 0);
    std::filesystem::permissions(box, c.mode);
    const std::string lands = c.linkOwner ? "elsewhere.txt" : "above/box/ticket.txt";
    writeFile(lands, kFirst);
    std::filesystem::permissions(path(lands), perms(0666));
    if (c.linkOwner) {
      std::filesystem::create_symlink(path("elsewhere.txt"), box / "ticket.txt");
      ASSERT_EQ(lchown((box / "ticket.txt").c_str(), *c.linkOwner, 4200), 0);
    }
    const int error = inChild(
        [&] { return appendRecord(booking(7, "Bob"), (box / "ticket.txt").string()).error; },
        &clerk);
    EXPECT_EQ(error, c.followed ? 0 : EPERM);
    EXPECT_EQ(readFile(lands), c.followed ? std::string(kFirst) + kSecond : kFirst);
  }

  // The same for a link on the way: the clerk's own ticket.txt leads
  // through a directory link that another member planted.
  const std::filesystem::path box = dir_ / "box";
  std::filesystem::remove_all(box);
  std::filesystem::create_directory(box);
  ASSERT_EQ(chown(box.c_str(), 0, 4200), 0);
  std::filesystem::permissions(box, std::filesystem::perms(0775));
  std::filesystem::create_symlink("sub/elsewhere.txt", box / "ticket.txt");
  ASSERT_EQ(lchown((box / "ticket.txt").c_str(), clerk.uid, 4200), 0);
  std::filesystem::create_symlink(dir_, box / "sub");
  ASSERT_EQ(lchown((box / "sub").c_str(), other, 4200), 0);
  writeFile("elsewhere.txt", kFirst);
  EXPECT_EQ(
      inChild([&] { return appendRecord(booking(7, "Bob"), (box / "ticket.txt").string()).error; },
              &clerk),
      EPERM);
  EXPECT_EQ(readFile("elsewhere.txt"), kFirst);
}

// A member of the shared box office renames the clerk's subdirectory away
// and makes one of their own in its place, holding a link to the clerk's
// private file: the link's directory is the member's, but so could anyone
// in the group have made it.
TEST_F(TicketFileTest, SubdirectoryReplacedByAnotherMembersIsNotFollowed) {
  if (!canActAsOthers()) GTEST_SKIP() << "only root can act as the clerk and another member";
  const UserIds clerk{4101, 4200, {4200}};
  const UserIds member{4102, 4200, {4200}};
  std::filesystem::permissions(dir_, std::filesystem::perms(0755));
  const std::filesystem::path box = dir_ / "box";
  std::filesystem::create_directories(box / "sub");
  ASSERT_EQ(chown(box.c_str(), 0, 4200), 0);
  std::filesystem::permissions(box, std::filesystem::perms(0775));
  ASSERT_EQ(chown((box / "sub").c_str(), clerk.uid, 4200), 0);
  writeFile("box/sub/ticket.txt", kFirst);
  writeFile("private.txt", kFirst);
  for (const char* name : {"box/sub/ticket.txt", "private.txt"}) {
    ASSERT_EQ(chown(path(name).c_str(), clerk.uid, 4200), 0);
  }
  ASSERT_EQ(inChild(
                [&] {
                  return rename((box / "sub").c_str(), (box / "old").c_str()) == 0 &&
                                 mkdir((box / "sub").c_str(), 0755) == 0 &&
                                 symlink(path("private.txt").c_str(),
                                         (box / "sub/ticket.txt").c_str()) == 0
                             ? 0
                             : errno;
                },
                &member),
            0);
  EXPECT_EQ(
      inChild(
          [&] { return appendRecord(booking(7, "Bob"), (box / "sub/ticket.txt").string()).error; },
          &clerk),
      EPERM);
  EXPECT_EQ(readFile("private.txt"), kFirst);
}

// A directory on the path swapped for a link to another place, after the
// path was walked and before the file is opened (as renameat2's
// RENAME_EXCHANGE lets anyone who may write the directory above do): the
// writer stays on the directory it checked, for an append as for a
// rewrite's temporary file, its rename and its sync.
TEST_F(TicketFileTest, DirectorySwappedAfterTheWalkIsNotFollowed) {
  struct Case {
    const char* name;
    std::function<FileStatus(const std::string&, FileCalls&)> write;
  } cases[] = {
      {"append",
       [](const std::string& file, FileCalls& calls) {
         return appendRecord(booking(7, "Bob"), file, through(calls));
       }},
      {"rewrite",
       [](const std::string& file, FileCalls& calls) {
         return rewriteTicketFile(file, addingText(kSecond), through(calls));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "box/sub");
    std::filesystem::create_directories(dir_ / "private");
    std::filesystem::create_symlink("../private", dir_ / "box/evil");
    writeFile("box/sub/ticket.txt", kFirst);
    writeFile("private/ticket.txt", kFirst);
    FaultyCalls calls;
    calls.at = WriterStep::walked;
    calls.action = [&] {
      EXPECT_EQ(renameat2(AT_FDCWD, path("box/sub").c_str(), AT_FDCWD, path("box/evil").c_str(),
                          RENAME_EXCHANGE),
                0);
    };
    EXPECT_TRUE(c.write(path("box/sub/ticket.txt"), calls).ok());
    EXPECT_EQ(readFile("private/ticket.txt"), kFirst);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_ / "private"), {}), 1);
    // The directory the writer walked is now named evil.
    EXPECT_EQ(readFile("box/evil/ticket.txt"), std::string(kFirst) + kSecond);
  }
}

// The first booking's file is made unnamed and linked into place: a writer
// killed right after the link leaves no second name. Where the file system
// cannot make unnamed files, it is made under a name of the writer's own.
TEST_F(TicketFileTest, FirstBookingLeavesNoOtherName) {
  {
    const UniqueFd probe(open(dir_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (!probe.isOpen()) GTEST_SKIP() << "the scratch directory's file system has no O_TMPFILE";
  }
  class KilledAfterLink : public FileCalls {
   public:
    int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) override {
      if (::linkat(fromDir, from, toDir, to, flags) == 0) raise(SIGKILL);
      return -1;
    }
  };
  EXPECT_EQ(inChild([&] {
              KilledAfterLink calls;
              return appendRecord(booking(7, "Bob"), ticketPath(), through(calls)).error;
            }),
            -1);
  EXPECT_EQ(readFile("ticket.txt"), kSecond);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);

  // Without O_TMPFILE, or without a way to link an unnamed file (no /proc,
  // no right to link by descriptor).
  class NoUnnamedFiles : public FileCalls {
   public:
    explicit NoUnnamedFiles(bool noTmpfile) : noTmpfile_(noTmpfile) {}
    int openat(int dir, const char* name, int flags, mode_t mode) override {
      if (noTmpfile_ && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
      }
      return ::openat(dir, name, flags, mode);
    }
    int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) override {
      if (!noTmpfile_ && (flags & (AT_SYMLINK_FOLLOW | AT_EMPTY_PATH)) != 0) {
        errno = ENOENT;
        return -1;
      }
      linked = from;
      return ::linkat(fromDir, from, toDir, to, flags);
    }
    std::string linked;

   private:
    bool noTmpfile_;
  };
  for (const bool noTmpfile : {true, false}) {
    SCOPED_TRACE(noTmpfile ? "no O_TMPFILE" : "no way to link it");
    std::filesystem::remove(ticketPath());
    NoUnnamedFiles calls(noTmpfile);
    ASSERT_TRUE(appendRecord(booking(42, "Ada Lovelace"), ticketPath(), through(calls)).ok());
    EXPECT_TRUE(calls.linked.starts_with("ticket.txt.velvarin-")) << calls.linked;
    EXPECT_EQ(readFile("ticket.txt"), kFirst);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
  }
}

// A rewrite keeps the file's owner and group, or changes nothing: a file
// left to the manager's own group would lock the operators out.
TEST_F(TicketFileTest, RewriteKeepsOwnerAndGroupOrIsRefused) {
  if (!canActAsOthers()) GTEST_SKIP() << "only root can hand files to other users";
  const UserIds manager{4301, 4301, {4200}};
  struct Case {
    const char* name;
    uid_t owner;
    gid_t group;
    const UserIds* as;  // null: root
    FileRefusal refusal;
  } cases[] = {
      {"the manager's own file, the operators' group", 4301, 4200, &manager, FileRefusal::none},
      {"another user's file", 4302, 4200, &manager, FileRefusal::otherOwner},
      {"a group the manager is not in", 4301, 4201, &manager, FileRefusal::otherGroup},
      {"root keeps both", 4302, 4201, nullptr, FileRefusal::none},
  };
  std::filesystem::permissions(dir_, std::filesystem::perms(0755));
  const std::filesystem::path box = dir_ / "box";
  std::filesystem::create_directory(box);
  ASSERT_EQ(chown(box.c_str(), 0, 4200), 0);
  std::filesystem::permissions(box, std::filesystem::perms(0775));
  const std::string file = (box / "ticket.txt").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("box/ticket.txt", kFirst);
    ASSERT_EQ(chown(file.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(chmod(file.c_str(), 0664), 0);
    const int refusal = inChild(
        [&] {
          FileStatus status = rewriteTicketFile(file, addingText("more\n"));
          return status.ok()                           ? 0
                 : status.refusal != FileRefusal::none ? 100 + static_cast<int>(status.refusal)
                                                       : 99;
        },
        c.as);
    EXPECT_EQ(refusal, c.refusal == FileRefusal::none ? 0 : 100 + static_cast<int>(c.refusal));
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(readFile("box/ticket.txt"),
              kFirst + (c.refusal == FileRefusal::none ? "more\n"s : ""));
    EXPECT_EQ(st.st_uid, c.owner);
    EXPECT_EQ(st.st_gid, c.group);
    EXPECT_EQ(st.st_mode & 07777, 0664U);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(box), {}), 1);
  }
}

TEST_F(TicketFileTest, RewriteOfAFileWithSeveralNamesIsRefused) {
  writeFile("ticket.txt", kFirst);
  std::filesystem::create_hard_link(ticketPath(), path("also.txt"));
  FileStatus status = rewriteTicketFile(ticketPath(), addingText("more\n"));
  EXPECT_EQ(status.error, EPERM);
  EXPECT_EQ(status.refusal, FileRefusal::hardLinks);
  EXPECT_EQ(readFile("ticket.txt"), kFirst);
  EXPECT_EQ(std::filesystem::hard_link_count(ticketPath()), 2U);
}

// Over NFS an exclusive flock needs the file open for writing.
TEST_F(TicketFileTest, WritersLockAsNfsAllows) {
  writeFile("ticket.txt", kFirst);
  FaultyCalls nfs(Fault::nfsLocks);
  EXPECT_TRUE(rewriteTicketFile(ticketPath(), addingText(kSecond), through(nfs)).ok());
  EXPECT_TRUE(appendRecord(booking(7, "Bob"), ticketPath(), through(nfs)).ok());
  EXPECT_EQ(readFile("ticket.txt"), std::string(kFirst) + kSecond + kSecond);
}

// A rewrite of a large file holds the lock as long as its copy takes; a
// booking waits for it as long as the copy goes on, however long that is.
TEST_F(TicketFileTest, BookingWaitsForARewriteThatMakesProgress) {
  writeFile("ticket.txt", kFirst);
  OtherOperator appender(ticketPath(), std::chrono::milliseconds(400));
  FileStatus rewritten = rewriteTicketFile(ticketPath(), [&](int, int newFd) {
    EXPECT_TRUE(appender.start()) << "the writer did not wait for the lock";
    // A byte every 25 ms: four times as long in all as the writer waits.
    for (const char* c = kFirst; *c != '\0'; ++c) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
      if (write(newFd, c, 1) != 1) return FileStatus{errno};
    }
    return FileStatus{};
  });
  EXPECT_TRUE(rewritten.ok());
  EXPECT_TRUE(appender.finish().ok());
  EXPECT_EQ(readFile("ticket.txt"), std::string(kFirst) + kSecond);
}

// A manager rewriting the file back to back, a moment apart as separate
// runs of a program are, never keeps an operator from booking.
TEST_F(TicketFileTest, BackToBackRewritesLetBookingsThrough) {
  writeFile("ticket.txt", "");
  std::atomic<bool> done{false};
  std::thread manager([&] {
    while (!done) {
      EXPECT_TRUE(rewriteTicketFile(ticketPath(), [](int oldFd, int newFd) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    return addingText("")(oldFd, newFd);
                  }).ok());
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  std::string expected;
  for (int i = 1; i <= 10; ++i) {
    FaultyCalls calls;
    EXPECT_TRUE(appendRecord(booking(i, "Bob"), ticketPath(),
                             through(calls, std::chrono::milliseconds(200)))
                    .ok())
        << "booking " << i;
    expected += std::to_string(i);
    expected += std::string_view(kSecond).substr(1);
  }
  done = true;
  manager.join();
  EXPECT_EQ(readFile("ticket.txt"), expected);
}

// Reads every record of `bytes` and joins them: fields by '|', records by '#'.
std::string readBack(const ScratchDirTest& t, const std::string& bytes) {
  t.writeFile("ticket.txt", bytes);
  TicketReader reader(t.ticketPath());
  EXPECT_TRUE(reader.isOpen());
  std::string all;
  while (auto record = reader.readRecord()) {
    for (const std::string& field : *record) all += field + "|";
    all += "#";
  }
  EXPECT_FALSE(reader.failed());
  return all;
}

TEST_F(TicketFileTest, ReadsBackRecordsWhateverTheFileHolds) {
  const std::string longName(300000, 'n');
  struct Case {
    const char* name;
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"empty", "", ""},
      {"blank lines only", "\n\n \n\t\n", ""},
      {"written records", std::string(kFirst) + kSecond,
       "42|Ada Lovelace\n|Zootopia\n|24-12-2026\n|1930\n|2\n|-3\n|Adult\n|0\n|#"
       "7|Bob\n|Zootopia\n|24-12-2026\n|1930\n|2\n|-3\n|Adult\n|0\n|#"},
      {"empty name kept", "1\n\nM\nS\n1000\n1\n1\nT\n1\n\n",
       "1|\n|M\n|S\n|1000\n|1\n|1\n|T\n|1\n|#"},
      {"cut short at the end", "5\nAnn\nM\n", "5|Ann\n|M\n|\n|\n|\n|\n|\n|\n|#"},
      {"no final line break", "5\nA\nB\nC\nD\nE\nF\nG\nH", "5|A\n|B\n|C\n|D\n|E\n|F\n|G\n|H\n|#"},
      {"rest of the number line dropped", "\n\n  5 extra\nA\nB\nC\nD\nE\nF\nG\nH\n",
       "5|A\n|B\n|C\n|D\n|E\n|F\n|G\n|H\n|#"},
      {"long line shifts nothing",
       "5\n" + longName + "\nB\nC\nD\nE\nF\nG\nH\n\n6\nA\nB\nC\nD\nE\nF\nG\nH\n",
       "5|" + longName + "\n|B\n|C\n|D\n|E\n|F\n|G\n|H\n|#6|A\n|B\n|C\n|D\n|E\n|F\n|G\n|H\n|#"},
      {"odd bytes", "9\r\nA\0\xff\nB\r\nC\nD\nE\nF\nG\nH\n"s,
       "9|A\0\xff\n|B\r\n|C\n|D\n|E\n|F\n|G\n|H\n|#"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readBack(*this, c.bytes), c.expected);
  }
}

TEST_F(TicketFileTest, MissingOrUnreadableFileIsNotOpen) {
  EXPECT_FALSE(TicketReader(ticketPath()).isOpen());
  std::filesystem::create_directory(ticketPath());
  EXPECT_FALSE(TicketReader(ticketPath()).isOpen());
}

}  // namespace

namespace {

// What the search shows for `target`, as the plain reader reads the file:
// every record with that booking number under its labels.
std::string plainSearch(const std::string& path, const std::string& target) {
  static const char* const labels[] = {"\nRecord found.\n\nBooking number: ",
                                       "\nName: ",
                                       "Movie name: ",
                                       "Movie Schedule : ",
                                       "Time: ",
                                       "Number of Guests: ",
                                       "House Number: ",
                                       "Type: ",
                                       "Total fee: "};
  TicketReader reader(path);
  std::string shown;
  while (auto record = reader.readRecord()) {
    if ((*record)[0] != target) continue;
    for (std::size_t i = 0; i < record->size(); ++i) shown += labels[i] + (*record)[i];
  }
  return shown.empty() ? "\nRecord not found!" : shown;
}

// What the search dialogue shows for `target`.
std::string searched(const std::string& path, const std::string& target) {
  const std::string ask = "Enter booking number: ";
  SessionRun run = runInProcess(path, "4\n" + target + "\nn\n7\n");
  EXPECT_EQ(run.status, 0);
  const std::size_t from = run.output.find(ask) + ask.size();
  return run.output.substr(from, run.output.rfind("\nFind another record (y/n)?") - from);
}

TEST_F(TicketFileTest, SearchShowsWhatThePlainReaderReads) {
  const std::string two = std::string(kFirst) + kSecond;
  auto record = [](const std::string& number) { return number + "\nA\nB\nC\nD\nE\nF\nG\nH\n\n"; };
  const std::string longNo((std::size_t{3} << 20) + 5, '7');
  const std::string bigText(std::size_t{9} << 20, 'n');
  struct Case {
    const char* name;
    std::string bytes;
    std::string target;
  } cases[] = {
      {"written records", two + two + kFirst, "42"},
      {"other number", two + two, "7"},
      {"no match", two, "4"},
      {"prefix is no match", "420\nA\nB\nC\nD\nE\nF\nG\nH\n\n4\nA\n", "42"},
      {"longer target", two, "4242"},
      {"extra text after the number", "42 x\nA\nB\nC\nD\nE\nF\nG\nH\n\n42\tB\n", "42"},
      {"cut short", two + "42\nAda\nZoo", "42"},
      {"cut in the word", two + "4", "4"},
      {"word at the very end", two + "42", "42"},
      {"no final line break", "42\nA\nB\nC\nD\nE\nF\nG\nH", "42"},
      {"blank lines and spaces", "\n\n  42\nA\n\nC\nD\nE\nF\nG\nH\n \n\r\n42\n", "42"},
      {"CRLF", "42\r\nA\r\nB\r\nC\r\nD\r\nE\r\nF\r\nG\r\nH\r\n\r\n42\r\n", "42"},
      {"long lines",
       "42\n" + std::string(300, 'x') + "\nB\n\n\n\n\n\nH\n\n9\n" + std::string(200, '\n') +
           "42\n" + std::string(150, 'y'),
       "42"},
      {"NUL and high bytes", "42\n\0\xff\xc3\xa9\nB\n\0\nD\nE\nF\nG\nH\n\n"s, "42"},
      // An empty name makes an empty line inside a record, which ends no
      // record: the lines after it are still that record's.
      {"empty line inside a record", two + "42\n\nM\nD\n1000\n1\n1\nT\n1\n\n" + two, "42"},
      // Past what the search holds in memory: more than 2 MiB of answer, more
      // than 8 MiB of record, and both.
      {"answer longer than the search holds",
       record(longNo) + record(longNo + "7") + record(longNo.substr(0, longNo.size() - 1) + "8") +
           record(longNo.substr(0, std::size_t{2} << 20)) + two + record(longNo),
       longNo},
      {"longer answer found nowhere", two + record(longNo.substr(1)), longNo},
      {"record longer than the search holds",
       two + "42\n" + bigText + "\nB\nC\nD\nE\nF\nG\nH\n\n" + "420\n" + bigText +
           "\nB\n\n\n\n\n\nH\n\n" + two + "42 " + bigText + "\nA",
       "42"},
      {"number longer than the search holds",
       record(bigText) + two + record(bigText + "x") + record(bigText), bigText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("ticket.txt", c.bytes);
    EXPECT_EQ(searched(ticketPath(), c.target), plainSearch(ticketPath(), c.target));
  }
}

}  // namespace

namespace {

// Every record with its line, span and fields, and every gap, as the record
// stream reads `path` in blocks of `blockSize`, holding at most `limit`
// bytes; one text to compare.
std::string streamed(const std::string& path, std::size_t blockSize, std::size_t limit = SIZE_MAX) {
  UniqueFd fd = openTicketFile(path);
  RecordStream stream(fd.get(), blockSize, limit);
  std::ostringstream all;
  stream.onGap([&](std::string_view piece, std::uint64_t line) {
    all << "gap@" << line << "[" << piece << "]";
  });
  while (const RawRecord* r = stream.readRecord()) {
    all << "#" << r->line << "@" << r->start << "-" << r->end << " lines " << r->lines
        << (r->ended ? "" : " unended") << " next " << r->next << " [" << r->lead << "|" << r->rest
        << "]";
    for (std::size_t i = 0; i < kFields; ++i) {
      const auto f = static_cast<Field>(i);
      std::string text;
      std::string again;
      EXPECT_TRUE(stream.pieces(*r, f, [&](std::string_view piece) { text += piece; }));
      const RawRecord::Span span = stream.spanOf(*r, f);
      EXPECT_TRUE(
          stream.readBack(span.offset, span.size, [&](std::string_view piece) { again += piece; }));
      EXPECT_EQ(again, text);
      if (!r->cut) {
        EXPECT_EQ(text, r->fields[i]);
      }
      all << "|" << text;
    }
  }
  EXPECT_FALSE(stream.failed());
  EXPECT_EQ(stream.size(), std::filesystem::file_size(path));
  return all.str();
}

TEST_F(TicketFileTest, RecordStreamKnowsWhereEachRecordStands) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"empty", "", ""},
      {"written records", std::string(kFirst) + kSecond,
       "#1@0-54 lines 9 next 10 [|]|42|Ada Lovelace|Zootopia|24-12-2026|1930|2|-3|Adult|0"
       "gap@10[\n]"
       "#11@55-99 lines 9 next 10 [|]|7|Bob|Zootopia|24-12-2026|1930|2|-3|Adult|0"
       "gap@20[\n]"},
      {"blank lines, lead and rest", "\n \t\n  5 x\r\nA\nB\nC\nD\nE\nF\nG\nH",
       "gap@1[\n]gap@2[ \t\n]#3@4-26 lines 9 unended next -1 [  | x\r]|5|A|B|C|D|E|F|G|H"},
      {"cut short after a line break", "5\nAnn\nM\n", "#1@0-8 lines 3 next -1 [|]|5|Ann|M||||||"},
      {"cut short inside a line", "5\nA\nB", "#1@0-5 lines 3 unended next -1 [|]|5|A|B||||||"},
      {"only a word", "  77", "#1@0-4 lines 1 unended next -1 [  |]|77||||||||"},
      {"trailing white space", "1\nA\nB\nC\nD\nE\nF\nG\nH\n\n  ",
       "#1@0-18 lines 9 next 10 [|]|1|A|B|C|D|E|F|G|H"
       "gap@10[\n]gap@11[  ]"},
      {"CRLF", "1\r\nA\r\nB\r\nC\r\nD\r\nE\r\nF\r\nG\r\nH\r\n\r\n",
       "#1@0-27 lines 9 next 13 [|\r]|1|A\r|B\r|C\r|D\r|E\r|F\r|G\r|H\r"
       "gap@10[\r\n]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("ticket.txt", c.bytes);
    EXPECT_EQ(streamed(ticketPath(), 1 << 20), c.expected);
  }
}

// The record stream reads exactly what readRecord reads, at every block
// size, whatever the file holds.
TEST_F(TicketFileTest, RecordStreamReadsAsRecordByRecord) {
  const std::string two = std::string(kFirst) + kSecond;
  const std::string files[] = {
      two + two,
      "\n\n  42 x\nA\n\nC\nD\nE\nF\nG\nH\n \n\r\n42\n",
      "42\r\nA\r\nB\r\nC\r\nD\r\nE\r\nF\r\nG\r\nH\r\n\r\n42\r\n",
      "42\n" + std::string(300, 'x') + "\nB\n\n\n\n\n\nH\n\n9\n" + std::string(200, '\n') + "42\n" +
          std::string(150, 'y'),
      "42\n\0\xff\xc3\xa9\nB\n\0\nD\nE\nF\nG\nH\n\n"s,
      two + "4",
      two + "42\nA\nB\nC\n",
      "42\nA\nB\nC\nD\nE\nF\nG\nH",
      // White space longer than the limit: a blank line, a lead, a tail.
      std::string(100, ' ') + "\n" + std::string(80, '\t') + "7 r\nA\nB\nC\nD\nE\nF\nG\nH\n\n" +
          std::string(100, ' '),
  };
  for (const std::string& bytes : files) {
    writeFile("ticket.txt", bytes);
    std::string expected;
    TicketReader reader(ticketPath());
    while (auto record = reader.readRecord()) {
      for (std::size_t i = 0; i < kFields; ++i) {
        std::string_view f = (*record)[i];
        if (i > 0) f.remove_suffix(1);
        expected += std::string(f) + "|";
      }
    }
    const std::string whole = streamed(ticketPath(), 1 << 20);
    for (std::size_t block = 1; block <= 400; ++block) {
      ASSERT_EQ(streamed(ticketPath(), block), whole) << "block size " << block;
    }
    // Records longer than the stream may hold come cut, and read the same.
    for (std::size_t limit = 1; limit <= 64; ++limit) {
      ASSERT_EQ(streamed(ticketPath(), 1, limit), whole) << "limit " << limit;
      ASSERT_EQ(streamed(ticketPath(), limit, limit), whole) << "limit " << limit;
    }
    // Passing over the records whose number, or another line, is surely
    // not the one sought finds the same records, and the same end.
    const std::pair<Field, std::string_view> sought[] = {
        {Field::booking, "42"}, {Field::booking, "4"}, {Field::booking, "7"},
        {Field::booking, "9"},  {Field::date, "C"},    {Field::date, ""},
        {Field::movie, "B"},    {Field::fee, "H"},     {Field::customer, "A\r"},
    };
    const auto tailOf = [](const RecordStream& stream) {
      return std::to_string(stream.tail().lines) + (stream.tail().ended ? "." : "~");
    };
    for (const auto& one : sought) {
      // Not a structured binding: the lambda below captures these.
      const Field field = one.first;
      const std::string_view text = one.second;
      auto found = [&](std::size_t block, bool pass) {
        UniqueFd fd = openTicketFile(ticketPath());
        RecordStream stream(fd.get(), block);
        std::string got;
        while (const RawRecord* r = !pass                     ? stream.readRecord()
                                    : field == Field::booking ? stream.readRecord(text)
                                                              : stream.readRecord(field, text)) {
          if ((*r)[field] != text) continue;
          got.append("#").append(std::to_string(r->line));
          got.append("@").append(std::to_string(r->start));
          for (std::string_view f : r->fields) got += std::string(f) + "|";
        }
        return got + tailOf(stream);
      };
      const std::string all = found(1 << 20, false);
      for (std::size_t block = 1; block <= 400; ++block) {
        ASSERT_EQ(found(block, true), all)
            << "field " << static_cast<int>(field) << " '" << text << "', block size " << block;
      }
      for (std::size_t block : {1, 3, 64, 1 << 20}) {
        UniqueFd fd = openTicketFile(ticketPath());
        RecordStream stream(fd.get(), block);
        EXPECT_TRUE(stream.skipToEnd());
        EXPECT_EQ(tailOf(stream), all.substr(all.size() - tailOf(stream).size()))
            << "block size " << block;
      }
    }
    UniqueFd fd = openTicketFile(ticketPath());
    RecordStream stream(fd.get(), 7);
    std::string got;
    while (const RawRecord* r = stream.readRecord()) {
      for (std::string_view f : r->fields) got += std::string(f) + "|";
    }
    EXPECT_EQ(got, expected);
  }
}

}  // namespace
