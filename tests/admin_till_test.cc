// report as the till sees it: refunds and net beside the fees, --sold for
// the day of sale and --by user, from journals written here as the console
// and velvarin-admin write them, and through velvarin-admin's own changes.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "admin_files.h"
#include "run_program.h"
#include "scratch_dir.h"
#include "tickets/journal.h"

namespace {

const std::string kCsvHeader = "bookings,guests,fee,average,occupancy,refunds,net,left_out\r\n";

// A booking of the ticket file as the journal holds it.
std::string json(const std::string& booking) {
  std::array<std::string_view, kRecordFields> fields;
  std::string_view rest = booking;
  for (std::string_view& f : fields) {
    f = rest.substr(0, rest.find('\n'));
    rest.remove_prefix(f.size() + 1);
  }
  std::string out;
  appendBookingJson(out, fields);
  return out;
}

std::string sale(const std::string& booking) {
  return "\"booking\":" + json(booking) + ",\"offset\":0";
}
std::string cancel(const std::string& booking, int refund) {
  return "\"bookings\":[{\"booking\":" + json(booking) +
         ",\"offset\":0,\"refund\":" + std::to_string(refund) + "}]";
}
std::string restore(int cancelId, const std::string& booking) {
  return "\"restores\":" + std::to_string(cancelId) + ",\"booking\":" + json(booking) +
         ",\"offset\":0";
}

struct Entry {
  std::string time;
  std::string user;
  std::string action;
  std::string members;
  bool made = true;
};

struct Report {
  const char* name;
  std::vector<std::string> args;
  std::string output;
};

class Till : public ScratchDirTest {
 protected:
  // Writes the ticket file, then its journal: each entry's change made as
  // `made` says, the last one's told by the ticket file as it stands.
  void write(const std::string& tickets, const std::vector<Entry>& entries) {
    writeFile("ticket.txt", tickets);
    struct stat st {};
    ASSERT_EQ(stat(ticketPath().c_str(), &st), 0);
    std::string journal;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const Entry& e = entries[i];
      journal += "{\"id\":" + std::to_string(i + 1) + ",\"time\":\"" + e.time + "\",\"user\":\"" +
                 e.user + "\",\"action\":\"" + e.action + "\"," + e.members;
      if (i > 0) {
        journal += ",\"previous\":{\"id\":" + std::to_string(i) +
                   ",\"made\":" + (entries[i - 1].made ? "true" : "false") + "}";
      }
      const std::uint64_t inode = i + 1 == entries.size() && !e.made ? 1 : st.st_ino;
      journal +=
          ",\"check\":{\"file\":\"ticket\",\"inode\":" + std::to_string(inode) + ",\"size\":0}}\n";
    }
    writeFile("ticket.txt.journal", journal);
  }

  // velvarin-admin's output and errors, its days those of the time zone `tz`.
  ProgramRun report(const std::vector<std::string>& args, const char* tz = "UTC0") {
    return runAdmin(dir_.string(), args, 60, [tz] { setenv("TZ", tz, 1); });
  }

  // Runs each report, which must succeed with its output.
  void expect(const std::vector<Report>& reports) {
    for (const Report& r : reports) {
      const ProgramRun run = report(r.args);
      EXPECT_EQ(run.status, 0) << r.name << run.errors;
      EXPECT_EQ(run.output, r.output) << r.name;
      EXPECT_EQ(run.errors, "") << r.name;
    }
  }
};

// Ada and Cy sold by alice, Bob by bob, on 20 and 21 December.
const std::string kCy = "9\nCy\nIT\n02-01-2026\n1000\n3\n1\nAdult\n30\n\n";
const std::vector<Entry> kSales = {
    {"2026-12-20T10:00:00Z", "alice", "sale", sale(kAda)},
    {"2026-12-20T15:00:00Z", "bob", "sale", sale(kBob)},
    {"2026-12-21T09:00:00Z", "alice", "sale", sale(kCy)},
};

TEST_F(Till, GroupsAndPicksByTheSaleAndItsUser) {
  write(kAda + kBob + kCy, kSales);
  expect({
      {"by user",
       {"report", "--by", "user", "--format", "csv"},
       "user," + kCsvHeader +
           "alice,2,5,180,36.00,,0,180,\r\nbob,1,1,10,10.00,,0,10,\r\n"
           "total,3,6,190,31.67,,0,190,0\r\n"},
      {"by the day of sale",
       {"report", "--sold", "--by", "date", "--format", "csv"},
       "sold," + kCsvHeader +
           "20-12-2026,2,3,160,53.33,,0,160,\r\n21-12-2026,1,3,30,10.00,,0,30,\r\n"
           "total,3,6,190,31.67,,0,190,0\r\n"},
      {"sold on a day, by movie",
       {"report", "--sold", "--from", "21-12-2026", "--to", "21-12-2026", "--format", "csv"},
       "movie," + kCsvHeader + "IT,1,3,30,10.00,,0,30,\r\ntotal,1,3,30,10.00,,0,30,0\r\n"},
      // Without --sold the days are the shows'.
      {"shows of a day",
       {"report", "--from", "24-12-2026", "--to", "24-12-2026", "--format", "csv"},
       "movie," + kCsvHeader +
           "Zootopia,1,2,150,75.00,,0,150,\r\ntotal,1,2,150,75.00,,0,150,0\r\n"},
  });
  // The day of sale is the local calendar's: 15:00 UTC is the next day ten
  // hours east.
  const ProgramRun east = report({"report", "--sold", "--by", "date", "--format", "csv"}, "UTC-10");
  EXPECT_EQ(east.output,
            "sold," + kCsvHeader +
                "20-12-2026,1,2,150,75.00,,0,150,\r\n21-12-2026,2,4,40,10.00,,0,40,\r\n"
                "total,3,6,190,31.67,,0,190,0\r\n");
}

// A customer's name may hold what ends a sale's booking in its line, and
// a line may come in another order of keys (from another tool): both sales
// are still found.
TEST_F(Till, SalesAreFoundWhateverTheirTextsAndOrder) {
  const std::string odd = "9\nCy},\"offset\":1\nIT\n02-01-2026\n1000\n3\n1\nAdult\n30\n\n";
  write(kAda + odd, {{"2026-12-20T10:00:00Z", "alice", "sale", sale(kAda)},
                     {"2026-12-20T15:00:00Z", "bob", "sale", sale(odd)}});
  std::string journal = readFile("ticket.txt.journal").value();
  const std::string inOrder = R"("time":"2026-12-20T10:00:00Z","user":"alice")";
  journal.replace(journal.find(inOrder), inOrder.size(),
                  R"("user":"alice","time":"2026-12-20T10:00:00Z")");
  writeFile("ticket.txt.journal", journal);
  expect({{"by user",
           {"report", "--by", "user", "--format", "csv"},
           "user," + kCsvHeader +
               "alice,1,2,150,75.00,,0,150,\r\nbob,1,3,30,10.00,,0,30,\r\n"
               "total,2,5,180,36.00,,0,180,0\r\n"}});
}

// carol cancels Bob on the 22nd and gives back 4 of his 10; dave restores
// him on the 23rd, which takes the 4 back.
TEST_F(Till, RefundsFallToTheirDayAndUserAndTheirBookingsGroup) {
  std::vector<Entry> entries = kSales;
  entries.push_back({"2026-12-22T12:00:00Z", "carol", "cancel", cancel(kBob, 4)});
  write(kAda + kCy, entries);
  expect({
      {"by movie",
       {"report", "--format", "csv"},
       "movie," + kCsvHeader +
           "IT,1,3,30,10.00,,4,36,\r\nZootopia,1,2,150,75.00,,0,150,\r\n"
           "total,2,5,180,36.00,,4,186,0\r\n"},
      {"by user",
       {"report", "--by", "user", "--format", "csv"},
       "user," + kCsvHeader +
           "alice,2,5,180,36.00,,0,180,\r\nbob,0,0,0,,,0,10,\r\ncarol,0,0,0,,,4,-4,\r\n"
           "total,2,5,180,36.00,,4,186,0\r\n"},
      {"by the day of sale",
       {"report", "--sold", "--by", "date", "--format", "csv"},
       "sold," + kCsvHeader +
           "20-12-2026,1,2,150,75.00,,0,160,\r\n21-12-2026,1,3,30,10.00,,0,30,\r\n"
           "22-12-2026,0,0,0,,,4,-4,\r\ntotal,2,5,180,36.00,,4,186,0\r\n"},
      {"refunded on a day",
       {"report", "--sold", "--from", "22-12-2026", "--format", "csv"},
       "movie," + kCsvHeader + "IT,0,0,0,,,4,-4,\r\ntotal,0,0,0,,,4,-4,0\r\n"},
      {"Bob's show",
       {"report", "--from", "01-01-2026", "--to", "01-01-2026", "--format", "json"},
       "{\"movie\":\"IT\",\"bookings\":0,\"guests\":0,\"fee\":0,\"average\":null,"
       "\"occupancy\":null,\"refunds\":4,\"net\":6,\"left_out\":null}\n"
       "{\"movie\":null,\"bookings\":0,\"guests\":0,\"fee\":0,\"average\":null,"
       "\"occupancy\":null,\"refunds\":4,\"net\":6,\"left_out\":0}\n"},
      {"table",
       {"report", "--by", "user"},
       "user   bookings  guests  fee  average  occupancy  refunds  net\n"
       "alice         2       5  180    36.00                   0  180\n"
       "bob           0       0    0                            0   10\n"
       "carol         0       0    0                            4   -4\n"
       "total         2       5  180    36.00                   4  186\n"},
  });

  entries.push_back({"2026-12-23T12:00:00Z", "dave", "restore", restore(4, kBob)});
  write(kAda + kCy + kBob, entries);
  expect({
      {"by movie",
       {"report", "--format", "csv"},
       "movie," + kCsvHeader +
           "IT,2,4,40,10.00,,0,40,\r\nZootopia,1,2,150,75.00,,0,150,\r\n"
           "total,3,6,190,31.67,,0,190,0\r\n"},
      // Bob stays bob's sale of the 20th, counted once.
      {"by user",
       {"report", "--by", "user", "--format", "csv"},
       "user," + kCsvHeader +
           "alice,2,5,180,36.00,,0,180,\r\nbob,1,1,10,10.00,,0,10,\r\ncarol,0,0,0,,,4,-4,\r\n"
           "dave,0,0,0,,,-4,4,\r\ntotal,3,6,190,31.67,,0,190,0\r\n"},
      {"by the day of sale",
       {"report", "--sold", "--by", "date", "--format", "csv"},
       "sold," + kCsvHeader +
           "20-12-2026,2,3,160,53.33,,0,160,\r\n21-12-2026,1,3,30,10.00,,0,30,\r\n"
           "22-12-2026,0,0,0,,,4,-4,\r\n23-12-2026,0,0,0,,,-4,4,\r\n"
           "total,3,6,190,31.67,,0,190,0\r\n"},
  });
}

// Only changes made count: a cancel the next entry says was not made, or a
// last one whose file does not stand, gave nothing back.
TEST_F(Till, ChangesNotMadeCountForNothing) {
  for (bool last : {false, true}) {
    std::vector<Entry> entries = kSales;
    entries.push_back({"2026-12-22T12:00:00Z", "carol", "cancel", cancel(kBob, 4), false});
    if (!last) entries.push_back({"2026-12-22T13:00:00Z", "carol", "sale", sale(kJo)});
    write(kAda + kBob + kCy + (last ? "" : kJo), entries);
    const ProgramRun run = report({"report", "--by", "user", "--format", "csv"});
    EXPECT_EQ(run.output,
              "user," + kCsvHeader + "alice,2,5,180,36.00,,0,180,\r\nbob,1,1,10,10.00,,0,10,\r\n" +
                  (last ? "total,3,6,190,31.67,,0,190,0\r\n"
                        : "carol,1,4,90,22.50,,0,90,\r\ntotal,4,10,280,28.00,,0,280,0\r\n"))
        << last;
  }
}

// Two bookings alike to the byte are matched to their sales in order: the
// cancel took the first, alice's.
TEST_F(Till, IdenticalBookingsMatchTheirSalesInOrder) {
  write(kBob, {{"2026-12-20T10:00:00Z", "alice", "sale", sale(kBob)},
               {"2026-12-20T11:00:00Z", "bob", "sale", sale(kBob)},
               {"2026-12-21T10:00:00Z", "carol", "cancel", cancel(kBob, 10)}});
  const ProgramRun run = report({"report", "--by", "user", "--format", "csv"});
  EXPECT_EQ(run.output,
            "user," + kCsvHeader +
                "alice,0,0,0,,,0,10,\r\nbob,1,1,10,10.00,,0,10,\r\ncarol,0,0,0,,,10,-10,\r\n"
                "total,1,1,10,10.00,,10,10,0\r\n");
}

// Bookings stand in the order of their sales, but not always: a booking
// appended before the journal began, rewrites by hand, a sale whose booking
// is gone. Each booking still finds its own sale.
TEST_F(Till, SalesAreFoundInAnyOrderOfTheFile) {
  const std::string gone = "5\nGone\nIT\n02-01-2026\n1000\n1\n1\nAdult\n20\n\n";
  const std::vector<Entry> sales = {
      {"2026-12-20T10:00:00Z", "alice", "sale", sale(kAda)},
      {"2026-12-20T11:00:00Z", "carol", "sale", sale(gone)},
      {"2026-12-20T12:00:00Z", "bob", "sale", sale(kBob)},
      {"2026-12-20T13:00:00Z", "dave", "sale", sale(kCy)},
      {"2026-12-20T14:00:00Z", "erin", "sale", sale(kJo)},
  };
  const std::string sold =
      "alice,1,2,150,75.00,,0,150,\r\nbob,1,1,10,10.00,,0,10,\r\n"
      "dave,1,3,30,10.00,,0,30,\r\nerin,1,4,90,22.50,,0,90,\r\n";
  const std::string before = "3\nPre\nIT\n02-01-2026\n1000\n1\n1\nAdult\n5\n\n";
  const struct {
    const char* name;
    std::string tickets;
    std::string rows;
  } orders[] = {
      {"as sold", kAda + kBob + kCy + kJo, sold + "total,4,10,280,28.00,,0,280,0\r\n"},
      {"backwards", kJo + kCy + kBob + kAda, sold + "total,4,10,280,28.00,,0,280,0\r\n"},
      {"shuffled", kCy + kAda + kJo + kBob, sold + "total,4,10,280,28.00,,0,280,0\r\n"},
      {"after one from before the journal", before + kBob + kAda + kJo + kCy,
       "(before the journal),1,1,5,5.00,,0,5,\r\n" + sold +
           "total (1 before the journal),5,11,285,25.91,,0,285,0\r\n"},
  };
  for (const auto& order : orders) {
    write(order.tickets, sales);
    const ProgramRun run = report({"report", "--by", "user", "--format", "csv"});
    EXPECT_EQ(run.output, "user," + kCsvHeader + order.rows) << order.name;
  }
}

// Ada was there before the journal; Cy was changed by hand after his sale,
// so that no sale entry has his bytes.
TEST_F(Till, SaysWhatNoSaleEntryPlaces) {
  const std::string changedCy = "9\nCyril\nIT\n02-01-2026\n1000\n3\n1\nAdult\n30\n\n";
  write(kAda + kBob + changedCy, {kSales[1], kSales[2]});
  ProgramRun run = report({"report", "--by", "user"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output,
            "user                                           bookings  guests  fee  average  "
            "occupancy  refunds  net\n"
            "(before the journal)                                  1       2  150    75.00       "
            "            0  150\n"
            "(no sale entry)                                       1       3   30    10.00       "
            "            0   30\n"
            "bob                                                   1       1   10    10.00       "
            "            0   10\n"
            "total (1 before the journal, 1 no sale entry)         3       6  190    31.67       "
            "            0  190\n");
  EXPECT_EQ(run.errors,
            "velvarin-admin: 1 booking made before the journal counts under (before the journal)\n"
            "velvarin-admin: 1 booking matching no sale entry of the journal counts under (no sale "
            "entry)\n");
  // With --sold both count under their show's day.
  run = report({"report", "--sold", "--by", "date", "--format", "csv"});
  EXPECT_EQ(run.output,
            "sold," + kCsvHeader +
                "02-01-2026,1,3,30,10.00,,0,30,\r\n20-12-2026,1,1,10,10.00,,0,10,\r\n"
                "24-12-2026,1,2,150,75.00,,0,150,\r\n"
                "\"total (1 before the journal, 1 no sale entry)\",3,6,190,31.67,,0,190,0\r\n");
  EXPECT_EQ(run.errors,
            "velvarin-admin: 1 booking made before the journal counts under its show's day\n"
            "velvarin-admin: 1 booking matching no sale entry of the journal counts under its "
            "show's day\n");
  // Without a journal every booking was made before it.
  std::filesystem::remove(path("ticket.txt.journal"));
  run = report({"report", "--by", "user", "--format", "csv"});
  EXPECT_EQ(run.output, "user," + kCsvHeader +
                            "(before the journal),3,6,190,31.67,,0,190,\r\n"
                            "total (3 before the journal),3,6,190,31.67,,0,190,0\r\n");
  // Only bookings that count are said: one left out (its fee no number)
  // or outside the days asked for is not "before the journal".
  const std::string unpaid = "5\nDan\nIT\n02-01-2026\n1000\n1\n1\nAdult\nfree\n\n";
  write(unpaid + kAda + kBob, {kSales[1]});
  run = report({"report", "--by", "user", "--from", "24-12-2026", "--format", "csv"});
  EXPECT_EQ(run.output, "user," + kCsvHeader +
                            "(before the journal),1,2,150,75.00,,0,150,\r\n"
                            "total (1 before the journal),1,2,150,75.00,,0,150,1\r\n");
  // A line that is no entry is named, and the rest counted.
  write(kBob, {kSales[1]});
  writeFile("ticket.txt.journal", "not json\n" + *readFile("ticket.txt.journal"));
  run = report({"report", "--by", "user", "--format", "csv"});
  EXPECT_EQ(run.output,
            "user," + kCsvHeader + "bob,1,1,10,10.00,,0,10,\r\ntotal,1,1,10,10.00,,0,10,0\r\n");
  EXPECT_EQ(run.errors,
            "velvarin-admin: ticket.txt.journal: 1 line left out: not a journal entry this report "
            "can read\n");
}

// velvarin-admin's own amend and cancel, journalled as they are made: the
// booking amended keeps its sale, and a cancel gives its fee back.
TEST_F(Till, FollowsVelvarinAdminsOwnChanges) {
  write(kAda + kBob, {kSales[0], kSales[1]});
  ASSERT_EQ(report({"amend", "42", "fee=100"}).status, 0);
  ASSERT_EQ(report({"cancel", "7"}).status, 0);
  ProgramRun run = report({"report", "--format", "csv"});
  EXPECT_EQ(run.output, "movie," + kCsvHeader +
                            "IT,0,0,0,,,10,0,\r\nZootopia,1,2,100,50.00,,0,100,\r\n"
                            "total,1,2,100,50.00,,10,100,0\r\n");
  run = report({"report", "--by", "user", "--format", "csv"});
  const std::string me = getpwuid(getuid())->pw_name;
  EXPECT_NE(run.output.find("\nalice,1,2,100,50.00,,0,100,\r\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("\nbob,0,0,0,,,0,10,\r\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("\n" + me + ",0,0,0,,,10,-10,\r\n"), std::string::npos) << run.output;
  EXPECT_EQ(run.errors, "");
}

}  // namespace
