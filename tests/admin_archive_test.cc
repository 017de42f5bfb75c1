// velvarin-admin archive --before: what moves, what stays, and that a
// crash between the archive and the live file loses no booking.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "admin/commands/commands.h"
#include "admin_files.h"
#include "in_child.h"
#include "run_program.h"
#include "scratch_dir.h"

namespace {

// Ada (24-12-2026) and Bob (01-01-2026) are before 25-12-2026, Jo is on it.
const std::string kSoon = "9\nSam\nIT\nsoon\n1000\n1\n1\nVIP\n10\n\n";
const std::string kCutShort = "8\nEve\nIT\n01-01-2020\n1000\n";
const std::string kArchive = "ticket-before-25-12-2026.txt";

class AdminArchive : public ScratchDirTest {};

TEST_F(AdminArchive, MovesTheBookingsOfShowsBeforeTheDay) {
  writeFile("ticket.txt", kAda + kJo + kSoon + kBob + kCutShort);
  ProgramRun run = runAdmin(dir_.string(), {"archive", "--before", "25-12-2026"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "moved 2 bookings to " + kArchive + "\n");
  // No calendar day, or cut short: they stay.
  EXPECT_EQ(readFile("ticket.txt"), kJo + kSoon + kCutShort);
  EXPECT_EQ(readFile(kArchive), kAda + kBob);

  // The archive is a ticket file.
  run = runAdmin(dir_.string(), {"-f", kArchive, "find", "7"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("Bob"), std::string::npos);

  // Nothing left to move changes nothing.
  run = runAdmin(dir_.string(), {"archive", "--before", "25-12-2026"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(readFile("ticket.txt"), kJo + kSoon + kCutShort);
  EXPECT_EQ(readFile(kArchive), kAda + kBob);
}

TEST_F(AdminArchive, AppendsToAnArchiveThatExists) {
  // Its last booking was cut short before its fee, as a kill may leave
  // it; the last booking moved lacks its empty line.
  const std::string earlier = kAda.substr(0, kAda.size() - 5);
  writeFile(kArchive, earlier);
  writeFile("ticket.txt", kJo + kBob.substr(0, kBob.size() - 1));
  ProgramRun run = runAdmin(dir_.string(), {"archive", "--before", "25-12-2026"});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(readFile(kArchive), earlier + "\n\n" + kBob);
  EXPECT_EQ(readFile("ticket.txt"), kJo);
}

TEST_F(AdminArchive, CheckNamesABookingInBothTheFileAndAnArchiveBesideIt) {
  writeFile("ticket.txt", kJo + kBob + kAda);
  writeFile(kArchive, kAda + kBob);
  // Archives of other files, and an archive's own archive, are not its.
  writeFile("other-before-25-12-2026.txt", kJo);
  writeFile("ticket-before-25-12-2026-before-01-01-2027.txt", kJo);
  ProgramRun run = runAdmin(dir_.string(), {"check"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "ticket.txt:11: booking 7 is also in " + kArchive +
                            ", as an archive stopped before this file was replaced leaves it\n"
                            "ticket.txt:21: booking 42 is also in " +
                            kArchive +
                            ", as an archive stopped before this file was replaced leaves it\n");
  // With the copies in the live file cancelled, nothing is in both.
  writeFile("ticket.txt", kJo);
  run = runAdmin(dir_.string(), {"check"});
  EXPECT_EQ(run.status, 0) << run.output;
}

TEST_F(AdminArchive, NamesTheArchiveByTheDay) {
  EXPECT_EQ(archiveName("ticket.txt", *dayNumber("01-01-2026")), "ticket-before-01-01-2026.txt");
  EXPECT_EQ(archiveName("box.d/tickets", *dayNumber("01-01-2026")),
            "box.d/tickets-before-01-01-2026");
  EXPECT_EQ(archiveName(".tickets", *dayNumber("01-01-2026")), ".tickets-before-01-01-2026");
}

// Ends the process when the rewrite syncs its new file: the archive is
// written and synced by then, the live file not yet replaced.
class CrashBeforeRename : public FileCalls {
 public:
  explicit CrashBeforeRename(bool crash) : crash_(crash) {}
  int fsync(int fd) override {
    char name[PATH_MAX] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(link.c_str(), name, sizeof name - 1);
    if (n > 0 && std::string(name).ends_with(".velvarin-new")) {
      if (crash_) _exit(0);
      errno = EIO;
      return -1;
    }
    return ::fsync(fd);
  }

 private:
  bool crash_;
};

TEST_F(AdminArchive, AStopBetweenTheArchiveAndTheRenameLeavesBookingsInBoth) {
  for (bool crash : {true, false}) {
    SCOPED_TRACE(crash ? "killed" : "failed");
    writeFile("ticket.txt", kAda + kJo + kBob);
    std::remove(path(kArchive).c_str());
    const int status = inChild([&] {
      std::string out;
      std::string err;
      Output toOut(out);
      Output toErr(err);
      CrashBeforeRename calls(crash);
      WriterSetup setup;
      setup.calls = &calls;
      AdminRun run{ticketPath(), toOut, toErr, setup, {}};
      const int result = archiveBefore(run, *dayNumber("25-12-2026"));
      toErr.flush();
      // A failure says where the bookings are.
      return result == 2 && err.find("stand in both") != std::string::npos ? 3 : 4;
    });
    EXPECT_EQ(status, crash ? 0 : 3);
    EXPECT_EQ(readFile("ticket.txt"), kAda + kJo + kBob);
    EXPECT_EQ(readFile(kArchive), kAda + kBob);
    EXPECT_FALSE(readFile("ticket.txt.velvarin-new") && !crash);
    // And check names them.
    const ProgramRun checked = runAdmin(dir_.string(), {"check"});
    EXPECT_EQ(checked.status, 1);
    EXPECT_NE(checked.output.find("ticket.txt:1: booking 42 is also in"), std::string::npos);
  }
}

}  // namespace
