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

TEST_F(AdminArchive, JournalsTheBookingsMovedOrWhereTheyAre) {
  writeFile("ticket.txt", kAda + kJo + kBob);
  ASSERT_EQ(runAdmin(dir_.string(), {"archive", "--before", "25-12-2026"}).status, 0);
  // Nothing moved, nothing journalled.
  ASSERT_EQ(runAdmin(dir_.string(), {"archive", "--before", "25-12-2026"}).status, 1);
  EXPECT_EQ(
      journalEntries(readFile("ticket.txt.journal").value_or("")),
      std::vector<std::string>{
          R"({"id":1,"time":"T","user":"U","action":"archive","archive":")" + kArchive +
          R"(","before":"25-12-2026","bookings":[)"
          R"({"booking":{"booking":42,"customer":"Ada Lovelace","movie":"Zootopia",)"
          R"("date":"24-12-2026","time":1930,"guests":2,"house":3,"type":"Adult","fee":150},)"
          R"("offset":0},)"
          R"({"booking":{"booking":7,"customer":"Bob, \"B\"","movie":"IT","date":"01-01-2026",)"
          R"("time":1000,"guests":1,"house":1,"type":"VIP","fee":10},"offset":)" +
          std::to_string(kAda.size() + kJo.size()) + "}]," +
          R"("check":{"file":"ticket","inode":I}})"});

  // Beyond what an entry lists: their count, and the first and last offsets.
  std::string many;
  for (int i = 0; i <= 2000; ++i) many += kBob;
  writeFile("ticket.txt", many);
  ASSERT_EQ(runAdmin(dir_.string(), {"archive", "--before", "25-12-2026"}).status, 0);
  const std::vector<std::string> entries =
      journalEntries(readFile("ticket.txt.journal").value_or(""));
  ASSERT_EQ(entries.size(), 2U);
  EXPECT_NE(entries[1].find(R"("bookings":2001,"bookingsFrom":0,"bookingsTo":)" +
                            std::to_string(2000 * kBob.size()) + ',' + R"("previous")"),
            std::string::npos)
      << entries[1];
}

TEST_F(AdminArchive, KilledOnceJournalledMovesNothingAndTheNextEntrySaysSo) {
  writeFile("ticket.txt", kAda + kJo);
  const std::int32_t day = *dayNumber("25-12-2026");
  EXPECT_EQ(killedWhenJournalled(ticketPath(),
                                 [&](const AdminRun& run) { return archiveBefore(run, day); }),
            0);
  EXPECT_EQ(readFile("ticket.txt"), kAda + kJo);
  // The next change, a repair, journals that this one was not made.
  writeFile("ticket.txt", kAda + "\n" + kJo);
  ASSERT_EQ(runAdmin(dir_.string(), {"repair"}).status, 0);
  const std::vector<std::string> entries =
      journalEntries(readFile("ticket.txt.journal").value_or(""));
  ASSERT_EQ(entries.size(), 2U);
  EXPECT_NE(entries[1].find(R"("previous":{"id":1,"made":false})"), std::string::npos);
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
