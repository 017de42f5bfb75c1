// velvarin-admin restore: a cancel or an amend undone from its journal
// entry, under the rules a sale keeps, and journalled itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "admin/commands/commands.h"
#include "admin_files.h"
#include "run_program.h"
#include "scratch_dir.h"

namespace {

// Fixture for the restore tests. Each test writes its own ticket.txt in the scratch directory and
// drives velvarin-admin there, so journal ids start again at 1 whenever the journal file is
// removed.
class Restore : public ScratchDirTest {
 public:
  ProgramRun admin(const std::vector<std::string>& args) const {
    // Every run works on the scratch directory. Bare names such as "ticket.txt" in the tests refer
    // to files there.
    return runAdmin(dir_.string(), args);
  }
  // Runs a change that must be made.
  void made(const std::vector<std::string>& args) const {
    const ProgramRun run = admin(args);
    // A fatal assertion here only leaves this helper, but gtest still records the failure, so the
    // calling test is marked failed with the program's errors attached.
    ASSERT_EQ(run.status, 0) << run.errors;
  }
  // Splits the journal into its lines without their '\n'. A journal that ends in a newline yields
  // no trailing empty element, and a missing journal yields an empty vector.
  std::vector<std::string> journal() const {
    std::vector<std::string> lines;
    const std::string all = readFile("ticket.txt.journal").value_or("");
    for (std::size_t at = 0; at < all.size();) {
      const std::size_t end = all.find('\n', at);
      // end - at is the length of the line. For "a\nb\n" this gives "a" from 0 to 1, then "b" from
      // 2 to 3, and at reaches 4, which ends the loop.
      lines.push_back(all.substr(at, end - at));
      at = end + 1;
    }
    return lines;
  }
};

// Bob's booking as the journal writes it, field by field in the order of a ticket record. The
// customer holds a comma and escaped quotes, so a match shows the entry's JSON escaping too.
constexpr std::string_view kBobJson =
    R"("booking":{"booking":7,"customer":"Bob, \"B\"","movie":"IT","date":"01-01-2026",)"
    R"("time":1000,"guests":1,"house":1,"type":"VIP","fee":10})";

TEST_F(Restore, CancelledBookingIsAppendedAgainAndJournalled) {
  writeFile("ticket.txt", kThree);
  // The cancel is journal entry 1, so the restore below refers to it by that id.
  made({"cancel", "7"});
  const ProgramRun run = admin({"restore", "1"});
  ASSERT_EQ(run.status, 0) << run.errors;
  // A restored booking is appended at the end of the file rather than put back at its old place.
  EXPECT_EQ(readFile("ticket.txt"), kAda + kJo + kBob);
  // Shown as it now stands, on the line it now has.
  EXPECT_EQ(run.output, admin({"find", "7"}).output);
  EXPECT_NE(run.output.find("21"), std::string::npos) << run.output;
  const std::vector<std::string> lines = journal();
  ASSERT_EQ(lines.size(), 2U);
  const std::string& entry = lines[1];
  // The restore is journalled as the next id, 2.
  EXPECT_NE(entry.find(R"("id":2,)"), std::string::npos) << entry;
  // The offset is the byte where the booking now starts, which is the length of the two records
  // before it, not where it stood before the cancel.
  EXPECT_NE(entry.find(R"("action":"restore","restores":1,)" + std::string(kBobJson) +
                       ",\"offset\":" + std::to_string((kAda + kJo).size()) + ","),
            std::string::npos)
      << entry;
  // Each entry names the entry before it and whether that one was made. Here the cancel it
  // restores was made.
  EXPECT_NE(entry.find(R"("previous":{"id":1,"made":true})"), std::string::npos) << entry;

  // Once restored, it is not restored twice.
  const ProgramRun again = admin({"restore", "1"});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.errors, "velvarin-admin: entry 1 was restored already, by entry 2\n");
  EXPECT_EQ(readFile("ticket.txt"), kAda + kJo + kBob);
  EXPECT_EQ(journal().size(), 2U);
}

// Every booking of the cancel comes back, each with an entry of its own,
// though they share a number.
TEST_F(Restore, CancelOfSeveralBookingsComesBackWhole) {
  writeFile("ticket.txt", kThree);
  // --all cancels every booking numbered 42. That is both Ada's and Jo's, and Bob's 7 is the only
  // one left.
  made({"cancel", "42", "--all"});
  const ProgramRun run = admin({"restore", "1", "--format", "csv"});
  ASSERT_EQ(run.status, 0) << run.errors;
  // Ada and Jo are appended back after Bob, in their old order.
  EXPECT_EQ(readFile("ticket.txt"), kBob + kAda + kJo);
  EXPECT_EQ(run.output, admin({"find", "42", "--format", "csv"}).output);
  const std::vector<std::string> lines = journal();
  // Two restore entries are written, one per booking, and both name entry 1 as the entry they
  // restore.
  ASSERT_EQ(lines.size(), 3U);
  EXPECT_NE(lines[1].find(R"("restores":1,"booking":{"booking":42,"customer":"Ada Lovelace")"),
            std::string::npos);
  EXPECT_NE(lines[2].find(R"("restores":1,"booking":{"booking":42,"customer":"José")"),
            std::string::npos);
  // The second restore entry chains to the first restore (id 2), not to the cancel.
  EXPECT_NE(lines[2].find(R"("previous":{"id":2,"made":true})"), std::string::npos);
}

// What cannot be restored is refused with its reason and status 1; the
// ticket file and the journal stay as they were.
TEST_F(Restore, RefusalsSayWhyAndChangeNothing) {
  // One refused restore. meanwhile, when set, changes the files after the cancel and before the
  // restore is tried.
  struct Refusal {
    const char* name;
    std::string houses;                       // houses.txt, if any
    std::function<void(Restore&)> meanwhile;  // after the cancel of 7
    std::vector<std::string> args;
    std::string errors;
  };
  // Booking 7 for Bob's show (01-01-2026 1000, house 1, one guest), sold to Eve so that it takes
  // the cancelled number.
  const std::string seven = "7\nEve\nIT\n01-01-2026\n1000\n1\n1\nAdult\n10\n\n";
  // The same show under another number, which takes the only seat when houses.txt gives house 1
  // one seat.
  const std::string otherSeat = "8\nEve\nIT\n01-01-2026\n1000\n1\n1\nAdult\n10\n\n";
  const std::vector<Refusal> cases = {
      {"NoSuchEntry",
       "",
       {},
       {"restore", "5"},
       "velvarin-admin: ticket.txt.journal: there is no entry 5\n"},
      {"NumberTaken",
       "",
       [&](Restore& t) { t.writeFile("ticket.txt", kAda + kJo + seven); },
       {"restore", "1"},
       "velvarin-admin: booking 7: its number is taken by the booking at ticket.txt:21\n"
       "velvarin-admin: entry 1 was not restored: nothing was changed\n"},
      {"ShowFull",
       "1 1\n",
       [&](Restore& t) { t.writeFile("ticket.txt", kAda + kJo + otherSeat); },
       {"restore", "1"},
       "velvarin-admin: booking 7: not enough seats! 0 seats left for show 01-01-2026 1000 "
       "house 1\n"
       "velvarin-admin: entry 1 was not restored: nothing was changed\n"},
      {"ShowClosed",
       "",
       [](Restore& t) {
         t.made({"close", "01-01-2026", "1000", "1"});
       },
       {"restore", "1"},
       "velvarin-admin: booking 7: show 01-01-2026 1000 house 1 is closed\n"
       "velvarin-admin: entry 1 was not restored: nothing was changed\n"},
      {"HouseClosed",
       "1 0\n",
       {},
       {"restore", "1"},
       "velvarin-admin: booking 7: house 1 is closed\n"
       "velvarin-admin: entry 1 was not restored: nothing was changed\n"},
      {"SeatsUnknown",
       "1 x\n",
       {},
       {"restore", "1"},
       "velvarin-admin: booking 7: the seats of house 1 cannot be known: houses.txt:1: seats 'x' "
       "of house 1 are not a whole number from 0 to 4294967295\n"
       "velvarin-admin: entry 1 was not restored: nothing was changed\n"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing the journal, closed.txt and houses.txt keeps one case's state from carrying into
    // the next, and keeps the cancel at entry 1.
    std::filesystem::remove(path("ticket.txt.journal"));
    std::filesystem::remove(path("closed.txt"));
    std::filesystem::remove(path("houses.txt"));
    writeFile("ticket.txt", kThree);
    made({"cancel", "7"});
    // An empty houses string means no houses.txt is written at all.
    if (!c.houses.empty()) writeFile("houses.txt", c.houses);
    if (c.meanwhile) c.meanwhile(*this);
    // The snapshot is taken after meanwhile, so the checks below compare against the state the
    // restore itself found.
    const std::optional<std::string> file = readFile("ticket.txt");
    const std::vector<std::string> lines = journal();
    const ProgramRun run = admin(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(readFile("ticket.txt"), file);
    EXPECT_EQ(journal(), lines);
  }
}

// Where one booking of a cancel cannot come back, none does.
TEST_F(Restore, AllOfACancelOrNone) {
  writeFile("ticket.txt", kThree);
  // Cancels 7 and both 42s in one entry, which empties ticket.txt. The close then shuts the show
  // of one of the 42s.
  made({"cancel", "7", "42", "--all"});
  made({"close", "25-12-2026", "2000", "3"});
  const ProgramRun run = admin({"restore", "1"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors,
            "velvarin-admin: booking 42: show 25-12-2026 2000 house 3 is closed\n"
            "velvarin-admin: entry 1 was not restored: nothing was changed\n");
  // Booking 7 could come back on its own, but since one booking of the entry is refused, the file
  // stays empty.
  EXPECT_EQ(readFile("ticket.txt"), "");
}

// Two bookings of one show are counted together against its seats.
TEST_F(Restore, BookingsOfOneShowAreCountedTogether) {
  // Booking 9 takes two guests at Zootopia 24-12-2026 1930 in house 3, the same show Ada's booking
  // 42 is for.
  const std::string two = "9\nEve\nZootopia\n24-12-2026\n1930\n2\n3\nAdult\n10\n\n";
  writeFile("ticket.txt", kAda + two);
  made({"cancel", "42", "9"});
  writeFile("houses.txt", "3 3\n");
  // With three seats, Ada's booking is counted first and leaves 1 seat, too few for 9's two
  // guests.
  ProgramRun run = admin({"restore", "1"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors,
            "velvarin-admin: booking 9: not enough seats! 1 seat left for show 24-12-2026 1930 "
            "house 3\n"
            "velvarin-admin: entry 1 was not restored: nothing was changed\n");
  // With four seats, 2 are left after Ada, so both bookings fit and come back in their old order.
  writeFile("houses.txt", "3 4\n");
  run = admin({"restore", "1"});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(readFile("ticket.txt"), kAda + two);
}

TEST_F(Restore, OnlyAMadeCancelOrAmendIsRestored) {
  writeFile("ticket.txt", kThree);
  made({"cancel", "7"});
  made({"restore", "1"});
  // Entry 2 is the restore just written, and a restore cannot itself be restored.
  ProgramRun run = admin({"restore", "2"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors,
            "velvarin-admin: entry 2 is a restore: only a cancel or an amend can be restored\n");

  // A cancel that the next writer found not made, and one that no writer
  // has followed and that does not stand.
  const std::string cancel =
      R"({"id":1,"time":"2026-12-13T20:00:00Z","user":"ann","action":"cancel","bookings":[{)" +
      std::string(kBobJson) + R"(,"offset":0,"refund":10}],"check":{"file":"ticket","inode":1}})";
  // Hand-written journal. Entry 2's previous says entry 1 was not made, and entry 2 is last, so
  // nothing follows to say whether it was made.
  writeFile("ticket.txt.journal",
            cancel + "\n" +
                R"({"id":2,"time":"2026-12-13T20:00:01Z","user":"ann","action":"cancel",)"
                R"("bookings":[],"previous":{"id":1,"made":false},)"
                R"("check":{"file":"ticket","inode":1}})"
                "\n");
  run = admin({"restore", "1"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors,
            "velvarin-admin: entry 1's cancel was never made: there is nothing to restore\n");
  run = admin({"restore", "2"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors,
            "velvarin-admin: entry 2's cancel is not known to be made: its writer may still be at "
            "work, or was stopped\n");
  // Both refusals leave the file as the earlier restore left it.
  EXPECT_EQ(readFile("ticket.txt"), kAda + kJo + kBob);

  std::filesystem::remove(path("ticket.txt.journal"));
  // Without a journal, every entry id is reported as missing.
  run = admin({"restore", "1"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors, "velvarin-admin: ticket.txt.journal: no such file: there is no entry 1\n");
  run = admin({"restore", "0"});
  // Entry 0 is refused with status 2, not the status 1 that the other refusals here give.
  EXPECT_EQ(run.status, 2);
}

// A booking the console could not have stored as it stood (a name longer
// than it keeps) is left to edit.
TEST_F(Restore, BookingTheConsoleCannotStoreIsLeftToEdit) {
  const std::string longName =
      "5\nA name far longer than the console keeps\nIT\n01-01-2026\n1000\n1\n1\nVIP\n10\n\n";
  writeFile("ticket.txt", kAda + longName);
  made({"cancel", "5"});
  // The cancel removed the booking, but restoring it is refused because the console could not have
  // stored the customer as written.
  const ProgramRun run = admin({"restore", "1"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors,
            "velvarin-admin: booking 5: its customer is not as the console stores it; "
            "velvarin-admin edit can put it back\n");
  // The file stays as the cancel left it, with only Ada's booking.
  EXPECT_EQ(readFile("ticket.txt"), kAda);
}

TEST_F(Restore, AmendIsTakenBackToTheOldValues) {
  struct File {
    const char* name;
    std::string bytes;
    // Byte offset of Bob's record in the file. It differs between the LF and CRLF files because
    // each line ending before it adds a byte.
    std::size_t bob;  // where Bob's booking begins
  };
  for (const File& f :
       {File{"LF", kThree, kAda.size()}, File{"CRLF", crlf(kThree), crlf(kAda).size()}}) {
    SCOPED_TRACE(f.name);
    std::filesystem::remove(path("ticket.txt.journal"));
    writeFile("ticket.txt", f.bytes);
    // Changes guests, fee and number in one amend. The restore must put all three back.
    made({"amend", "7", "guests=3", "fee=30", "booking=8"});
    const ProgramRun run = admin({"restore", "1"});
    ASSERT_EQ(run.status, 0) << run.errors;
    // The file comes back byte for byte, CRLF line ends included.
    EXPECT_EQ(readFile("ticket.txt"), f.bytes);
    EXPECT_EQ(run.output, admin({"find", "7"}).output);
    const std::vector<std::string> lines = journal();
    ASSERT_EQ(lines.size(), 2U);
    // The restore entry's before is the amended booking (number 8) and its after is the old one
    // (number 7).
    EXPECT_NE(lines[1].find(R"("action":"restore","restores":1,"before":{"booking":8,)"),
              std::string::npos)
        << lines[1];
    EXPECT_NE(lines[1].find(R"("after":{"booking":7,)"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find(R"("offset":)" + std::to_string(f.bob) + ","), std::string::npos)
        << lines[1];
    EXPECT_NE(lines[1].find(R"("previous":{"id":1,"made":true})"), std::string::npos);
    const ProgramRun again = admin({"restore", "1"});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.errors, "velvarin-admin: entry 1 was restored already, by entry 2\n");
  }
}

// An amend is undone only where its booking stands as it left it, and
// its old values must keep the rules a sale keeps.
TEST_F(Restore, AmendRefusals) {
  // One refused amend restore. amend makes entry 1 and meanwhile changes things afterwards. Each
  // case has a meanwhile, so it is called without a check.
  struct Refusal {
    const char* name;
    std::vector<std::string> amend;
    std::function<void(Restore&)> meanwhile;
    std::string errors;
  };
  const std::string seven = "7\nEve\nIT\n02-01-2026\n1000\n1\n1\nAdult\n10\n\n";
  const std::vector<Refusal> cases = {
      {"ChangedSince",
       {"amend", "7", "fee=30"},
       [](Restore& t) {
         // A second amend leaves booking 7 differing from what entry 1 wrote, so entry 1 no longer
         // describes it.
         t.made({"amend", "7", "fee=40"});
       },
       "velvarin-admin: booking 7 no longer stands as entry 1 left it: it changed since; "
       "nothing was changed\n"},
      {"Cancelled",
       {"amend", "7", "fee=30"},
       [](Restore& t) {
         t.made({"cancel", "7"});
       },
       "velvarin-admin: booking 7 no longer stands as entry 1 left it: it changed since; "
       "nothing was changed\n"},
      {"NumberTaken",
       {"amend", "7", "booking=8"},
       [&](Restore& t) { t.writeFile("ticket.txt", *t.readFile("ticket.txt") + seven); },
       "velvarin-admin: booking 7: its number is taken by the booking at ticket.txt:31; "
       "nothing was changed\n"},
      {"ShowFull",
       {"amend", "7", "house=2"},
       [&](Restore& t) {
         // Bob was moved to house 2. Giving house 1 one seat and selling it to booking 9 leaves
         // none for moving Bob back.
         t.writeFile("houses.txt", "1 1\n");
         t.writeFile("ticket.txt", *t.readFile("ticket.txt") +
                                       "9\nEve\nIT\n01-01-2026\n1000\n1\n1\nAdult\n10\n\n");
       },
       "velvarin-admin: booking 7: not enough seats! 0 seats left for show 01-01-2026 1000 "
       "house 1; nothing was changed\n"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(path("ticket.txt.journal"));
    std::filesystem::remove(path("houses.txt"));
    writeFile("ticket.txt", kThree);
    made(c.amend);
    c.meanwhile(*this);
    const std::optional<std::string> file = readFile("ticket.txt");
    const std::vector<std::string> lines = journal();
    const ProgramRun run = admin({"restore", "1"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_EQ(readFile("ticket.txt"), file);
    EXPECT_EQ(journal(), lines);
  }
}

// Sells a booking the moment the restore has walked to the ticket file,
// before it takes the lock: what was looked at first no longer holds.
class SaleMeanwhile : public FileCalls {
 public:
  SaleMeanwhile(std::string path, std::string booking)
      : path_(std::move(path)), booking_(std::move(booking)) {}
  void stepReached(WriterStep step) override {
    // Only the walked step acts. The booking is cleared once written, so later calls of the hook
    // do nothing.
    if (step != WriterStep::walked || booking_.empty()) return;
    // O_APPEND puts the sale at the end of the file as it is then, after whatever the restore saw
    // when it walked.
    const int fd = open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The whole booking must go in one write so that the file holds the complete record.
    ASSERT_EQ(::write(fd, booking_.data(), booking_.size()), static_cast<ssize_t>(booking_.size()));
    close(fd);
    booking_.clear();
  }

 private:
  std::string path_;
  std::string booking_;
};

// The rules are asked again under the writers' lock, of the file as it
// is then.
TEST_F(Restore, RulesAreAskedAgainUnderTheLock) {
  struct Meanwhile {
    const char* name;
    // Of Bob's booking. With the journal cleared, this change is entry 1.
    std::vector<std::string> change;  // of Bob's booking, journalled as entry 1
    std::string sale;
    std::string errors;
  };
  const std::vector<Meanwhile> cases = {
      {"NumberOfACancel",
       {"cancel", "7"},
       "7\nEve\nIT\n01-01-2026\n1000\n1\n2\nVIP\n10\n\n",
       "velvarin-admin: booking 7: its number is taken by the booking at " + ticketPath() +
           ":21\n"
           "velvarin-admin: entry 1 was not restored: nothing was changed\n"},
      {"SeatsOfAnAmend",
       {"amend", "7", "house=2"},
       "9\nEve\nIT\n01-01-2026\n1000\n1\n1\nVIP\n10\n\n",
       "velvarin-admin: booking 7: not enough seats! 0 seats left for show 01-01-2026 1000 house "
       "1; nothing was changed\n"},
  };
  for (const Meanwhile& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(path("ticket.txt.journal"));
    writeFile("ticket.txt", kThree);
    // Houses 1 and 2 have one seat each. After the amend Bob sits in house 2, and the sale of 9
    // takes house 1's seat.
    writeFile("houses.txt", "1 1\n2 1\n");
    made(c.change);
    const std::optional<std::string> before = readFile("ticket.txt");
    const std::vector<std::string> lines = journal();
    std::string out;
    std::string err;
    // The restore runs in-process, so this hook can act between its walk and its lock.
    SaleMeanwhile calls(ticketPath(), c.sale);
    WriterSetup setup;
    setup.calls = &calls;
    {
      Output toOut(out);
      Output toErr(err);
      const AdminRun run{ticketPath(), toOut, toErr, setup, {}};
      // Returns the same status 1 that the program gives for a refusal.
      EXPECT_EQ(restoreEntry(run, 1, Format::table), 1);
    }
    EXPECT_EQ(err, c.errors);
    EXPECT_EQ(out, "");
    // The sale stays in the file and the restore adds nothing, so the rules were checked against
    // the file that held the sale.
    EXPECT_EQ(readFile("ticket.txt"), *before + c.sale);
    EXPECT_EQ(journal(), lines);
  }
}

}  // namespace
