// velvarin-admin history: the journal's entries as a manager reads them,
// the filters, and the refund audit with what restores take back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "admin_files.h"
#include "run_program.h"
#include "scratch_dir.h"

namespace {

// The JSON form of the booking in kAda, in the shape a journal entry stores it.
const std::string kAdaJson =
    R"({"booking":42,"customer":"Ada Lovelace","movie":"Zootopia","date":"24-12-2026",)"
    R"("time":1930,"guests":2,"house":3,"type":"Adult","fee":150})";
// Bob's name has a comma and quotes, so the JSON escapes the quotes here, while CSV output below
// doubles them.
const std::string kBobJson =
    R"({"booking":7,"customer":"Bob, \"B\"","movie":"IT","date":"01-01-2026",)"
    R"("time":1000,"guests":1,"house":1,"type":"VIP","fee":10})";
// Booking 7 as amended: the customer and the fee differ from kBobJson, and nothing else does.
const std::string kBobAmended =
    R"({"booking":7,"customer":"Bobby","movie":"IT","date":"01-01-2026",)"
    R"("time":1000,"guests":1,"house":1,"type":"VIP","fee":20})";

// An entry as a writer writes it; `previous` is whether the one before was
// made, where there is one, and `check` what tells whether its own was.
std::string entry(int id, const std::string& time, const std::string& user,
                  const std::string& action, const std::string& members, bool previous = true,
                  const std::string& check = {}) {
  // `members` is pasted in raw after the action, so each caller must hand in valid JSON members
  // without braces.
  std::string line = "{\"id\":" + std::to_string(id) + ",\"time\":\"" + time + "\",\"user\":\"" +
                     user + "\",\"action\":\"" + action + "\"," + members;
  // The first entry has nothing before it. Every later entry says whether entry id − 1 was made,
  // which is how history judges its predecessor.
  if (id > 1) {
    line += ",\"previous\":{\"id\":" + std::to_string(id - 1) +
            ",\"made\":" + (previous ? "true" : "false") + '}';
  }
  // Only an entry given a check gets one. In kJournal only the close entry has one, and no entry
  // follows it to confirm it.
  if (!check.empty()) line += ",\"check\":" + check;
  return line + "}\n";
}

// A week of a box office: sales, a cancel with its reason, its restore, an
// amend, a cancel that was not made (the next entry says so), a late
// cancel without refund, and a close whose file does not stand (yet).
const std::string kJournal =
    entry(1, "2026-12-20T10:00:00Z", "ann", "sale", "\"booking\":" + kAdaJson + ",\"offset\":0") +
    entry(2, "2026-12-20T11:00:00Z", "bob", "sale", "\"booking\":" + kBobJson + ",\"offset\":90") +
    entry(3, "2026-12-22T19:15:00Z", "ann", "cancel",
          "\"bookings\":[{\"booking\":" + kAdaJson +
              ",\"offset\":0,\"refund\":150}],\"reason\":\"ill\"") +
    entry(4, "2026-12-23T09:00:00Z", "cat", "restore",
          "\"restores\":3,\"booking\":" + kAdaJson + ",\"offset\":100") +
    entry(5, "2026-12-23T10:00:00Z", "ann", "amend",
          "\"before\":" + kBobJson + ",\"after\":" + kBobAmended + ",\"offset\":0") +
    entry(6, "2026-12-23T12:00:00Z", "ann", "cancel",
          "\"bookings\":[{\"booking\":" + kBobAmended + ",\"offset\":0,\"refund\":20}]") +
    entry(7, "2026-12-24T08:00:00Z", "bob", "cancel",
          "\"bookings\":[{\"booking\":" + kBobAmended + ",\"offset\":0,\"refund\":0}]", false) +
    entry(8, "2026-12-24T09:00:00Z", "ann", "close",
          R"("show":{"date":"24-12-2026","time":1930,"house":3})", true,
          R"({"file":"closed","inode":1,"size":1})");

class AdminHistory : public ScratchDirTest {
 protected:
  // Each test starts with kJo as the ticket file. Tests that need other bookings overwrite it.
  void SetUp() override {
    ScratchDirTest::SetUp();
    writeFile("ticket.txt", kJo);
  }
  // velvarin-admin `args` with the local clock `zone`.
  ProgramRun run(const std::vector<std::string>& args, const std::string& zone = "UTC") const {
    // The function given to runAdmin sets TZ to `zone`, so history's day bounds and the times it
    // shows follow that zone.
    return runAdmin(dir_.string(), args, 60, [zone] { setenv("TZ", zone.c_str(), 1); });
  }
  // The ids (the first column) of the CSV rows that `args` lists; filters
  // that list nothing give status 1, as a search that finds nothing.
  std::string ids(std::vector<std::string> args, const std::string& zone = "UTC") const {
    // Only the filters come from the caller. An empty `args` lists the whole journal, where
    // finding nothing is no failure.
    const bool filtered = !args.empty();
    args.insert(args.begin(), "history");
    args.insert(args.end(), {"--format", "csv"});
    const ProgramRun r = run(args, zone);
    // The CSV has only its header line when the first newline ends the output. An empty output
    // also counts: npos + 1 wraps to 0, which equals the size 0.
    const bool none = r.output.find('\n') + 1 == r.output.size();
    EXPECT_EQ(r.status, none && filtered ? 1 : 0) << r.errors;
    std::string listed;
    // Each row's text before its first comma is its id. For example "5,2026-12-23T10:00:00Z,…"
    // gives "5", and the ids are joined with spaces.
    for (std::size_t at = r.output.find('\n') + 1; at < r.output.size();) {
      const std::size_t end = r.output.find('\n', at);
      if (!listed.empty()) listed += ' ';
      listed += r.output.substr(at, r.output.find(',', at) - at);
      at = end + 1;
    }
    return listed;
  }
};

// "made" for entry 6 is "no" because entry 7 says its predecessor was not made. Entry 8 is
// "unconfirmed" because no entry follows it. Times are shown as DD-MM-YYYY in UTC.
TEST_F(AdminHistory, ListsEachEntryWithWhatItChangedAndWhetherItWasMade) {
  writeFile("ticket.txt.journal", kJournal);
  const ProgramRun r = run({"history"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(r.output,
            R"(id  time                 user  action   made         bookings  what
 1  20-12-2026 10:00:00  ann   sale     yes          42        42 Ada Lovelace, Zootopia 24-12-2026 19:30 house 3, 2 guests, fee 150
 2  20-12-2026 11:00:00  bob   sale     yes          7         7 Bob, "B", IT 01-01-2026 10:00 house 1, 1 guest, fee 10
 3  22-12-2026 19:15:00  ann   cancel   yes          42        42 Ada Lovelace, Zootopia 24-12-2026 19:30 house 3, 2 guests, fee 150, refund 150; reason: ill
 4  23-12-2026 09:00:00  cat   restore  yes          42        restores 3; 42 Ada Lovelace, Zootopia 24-12-2026 19:30 house 3, 2 guests, fee 150
 5  23-12-2026 10:00:00  ann   amend    yes          7         7: customer Bob, "B" → Bobby, fee 10 → 20
 6  23-12-2026 12:00:00  ann   cancel   no           7         7 Bobby, IT 01-01-2026 10:00 house 1, 1 guest, fee 20, refund 20
 7  24-12-2026 08:00:00  bob   cancel   yes          7         7 Bobby, IT 01-01-2026 10:00 house 1, 1 guest, fee 20, refund 0
 8  24-12-2026 09:00:00  ann   close    unconfirmed            show 24-12-2026 1930 3
)");
}

// An archive's `before` is its day, which is no amend.
TEST_F(AdminHistory, SaysWhatAnArchiveMoved) {
  writeFile("ticket.txt.journal",
            entry(1, "2026-12-26T10:00:00Z", "ann", "archive",
                  R"("archive":"ticket-before-25-12-2026.txt","before":"25-12-2026","bookings":[)"
                  R"({"booking":)" +
                      kAdaJson + R"(,"offset":0}])"));
  // CSV keeps the time exactly as stored, where the table reformats it.
  const ProgramRun r = run({"history", "--format", "csv"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.output,
            "id,time,user,action,made,bookings,what\r\n"
            "1,2026-12-26T10:00:00Z,ann,archive,yes,42,"
            "archive ticket-before-25-12-2026.txt; before 25-12-2026; bookings: 1\r\n");
}

TEST_F(AdminHistory, CsvKeepsTheStoredTimeAndJsonTheStoredEntry) {
  writeFile("ticket.txt.journal", kJournal);
  // Booking and action filters together leave only entry 5. The CSV quotes the field and doubles
  // the quotes in Bob's name.
  ProgramRun r = run({"history", "--format", "csv", "--booking", "7", "--action", "amend"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.output,
            "id,time,user,action,made,bookings,what\r\n"
            "5,2026-12-23T10:00:00Z,ann,amend,yes,7,\"7: customer Bob, \"\"B\"\" → Bobby, fee 10 "
            "→ 20\"\r\n");
  // --from 24-12-2026 keeps entries 7 and 8.
  r = run({"history", "--format", "json", "--from", "24-12-2026"});
  EXPECT_EQ(r.status, 0) << r.errors;
  // JSON gives each entry as stored with "made" added last. Entry 7 gets true because entry 8 says
  // so, and entry 8 gets null because no entry follows it.
  const std::size_t seventh = kJournal.find("{\"id\":7");
  std::string expected = kJournal.substr(seventh);
  expected.insert(expected.find("}\n"), ",\"made\":true");
  expected.insert(expected.rfind("}\n"), ",\"made\":null");
  EXPECT_EQ(r.output, expected);
}

TEST_F(AdminHistory, FiltersCompose) {
  writeFile("ticket.txt.journal", kJournal);
  struct Filter {
    std::vector<std::string> args;
    std::string ids;
  };
  // --from and --to each include their own day. Booking 7 is matched by the amend's before and
  // after bookings as well as by the sale and the cancels.
  const std::vector<Filter> filters = {
      {{}, "1 2 3 4 5 6 7 8"},
      {{"--from", "23-12-2026"}, "4 5 6 7 8"},
      {{"--to", "22-12-2026"}, "1 2 3"},
      {{"--from", "23-12-2026", "--to", "23-12-2026"}, "4 5 6"},
      // Sold, amended (before and after) and cancelled; restored too.
      {{"--booking", "7"}, "2 5 6 7"},
      {{"--booking", "42"}, "1 3 4"},
      {{"--booking", "4"}, ""},
      {{"--user", "bob"}, "2 7"},
      {{"--action", "cancel"}, "3 6 7"},
      {{"--action", "cancel", "--user", "ann", "--booking", "7"}, "6"},
      {{"--action", "open"}, ""},
  };
  for (const Filter& f : filters) {
    SCOPED_TRACE(::testing::PrintToString(f.args));
    EXPECT_EQ(ids(f.args), f.ids);
  }
}

TEST_F(AdminHistory, SaysWhatFoundNothing) {
  writeFile("ticket.txt.journal", kJournal);
  // The message names every filter given, joined the way it would be read aloud.
  const struct {
    std::vector<std::string> args;
    std::string said;
  } cases[] = {
      {{"history", "--user", "nobody"}, "no journal entry with user 'nobody'"},
      {{"history", "--action", "open", "--from", "20-12-2026", "--to", "21-12-2026"},
       "no journal entry with action open, a day from 20-12-2026 and a day to 21-12-2026"},
      {{"history", "--refunds", "--booking", "4"}, "no refund with booking '4'"},
  };
  for (const auto& c : cases) {
    const ProgramRun r = run(c.args);
    EXPECT_EQ(r.status, 1) << c.said;
    EXPECT_EQ(r.errors, "velvarin-admin: " + c.said + "\n");
  }
  // Without filters an empty journal is no search that failed.
  writeFile("ticket.txt.journal", "");
  EXPECT_EQ(run({"history"}).status, 0);
  EXPECT_EQ(run({"history", "--refunds"}).status, 0);
}

TEST_F(AdminHistory, DaysAreTheLocalCalendars) {
  // 23:30 UTC on the 22nd is the 23rd an hour east of Greenwich.
  writeFile("ticket.txt.journal", entry(1, "2026-12-22T23:30:00Z", "ann", "sale",
                                        "\"booking\":" + kAdaJson + ",\"offset\":0"));
  // A POSIX TZ offset counts hours west, so "CET-1" is an hour east of UTC. The 23:30 UTC sale
  // then falls on the 23rd, where in UTC it stays on the 22nd.
  EXPECT_EQ(ids({"--from", "23-12-2026"}, "CET-1"), "1");
  EXPECT_EQ(ids({"--from", "23-12-2026"}, "UTC"), "");
  const ProgramRun r = run({"history"}, "CET-1");
  EXPECT_NE(r.output.find("23-12-2026 00:30:00"), std::string::npos) << r.output;
}

// "before" is the time from the refund to the show. Entry 3, at 22-12 19:15 for a 24-12 19:30
// show, is 2d 00:15, that is 2 × 1440 + 15 = 2895 minutes in CSV. The restore's −150 cancels out
// the 150 refund, so the total is 0.
TEST_F(AdminHistory, RefundsAuditsEachRefundAndWhatRestoresTakeBack) {
  writeFile("ticket.txt.journal", kJournal);
  // Not entry 6, which the entry after it says was not made.
  ProgramRun r = run({"history", "--refunds"});
  EXPECT_EQ(r.status, 0) << r.errors;
  // Entry 7 came after its show on 01-01-2026 10:00, so the time is negative: 356d 22:00, or −(356
  // × 1440 + 1320) = −513960 minutes.
  EXPECT_EQ(
      r.output,
      R"(   id  time                 user  action   booking  movie     date        showtime  house             before  refund  reason
    3  22-12-2026 19:15:00  ann   cancel   42       Zootopia  24-12-2026  1930      3               2d 00:15     150  ill
    4  23-12-2026 09:00:00  cat   restore  42       Zootopia  24-12-2026  1930      3               1d 10:30    -150  restores 3
    7  24-12-2026 08:00:00  bob   cancel   7        IT        01-01-2026  1000      1      -356d 22:00 after       0
total                                                                                                              0
)");
  r = run({"history", "--refunds", "--format", "csv"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.output,
            "id,time,user,action,booking,movie,date,showtime,house,before,refund,reason\r\n"
            "3,2026-12-22T19:15:00Z,ann,cancel,42,Zootopia,24-12-2026,1930,3,2895,150,ill\r\n"
            "4,2026-12-23T09:00:00Z,cat,restore,42,Zootopia,24-12-2026,1930,3,2070,-150,"
            "restores 3\r\n"
            "7,2026-12-24T08:00:00Z,bob,cancel,7,IT,01-01-2026,1000,1,-513960,0,\r\n");
  // The user filter leaves only cat's restore. JSON gives "before" as plain minutes, like CSV.
  r = run({"history", "--refunds", "--format", "json", "--user", "cat"});
  EXPECT_EQ(r.output, R"({"id":4,"time":"2026-12-23T09:00:00Z","user":"cat","action":"restore",)"
                      R"("booking":42,"movie":"Zootopia","date":"24-12-2026","showtime":1930,)"
                      R"("house":3,"before":2070,"refund":-150,"reason":"restores 3"})"
                      "\n");
}

// How long before the show a refund was given counts whole minutes as a
// clock does, the minute begun left out, before the show and after it.
TEST_F(AdminHistory, RefundsCountTheMinutesBeforeOrAfterTheShowAlike) {
  // The show is at 24-12 19:30. A refund at 19:28:31 is 1 minute 29 seconds early, so it shows 1.
  // One at 19:30:30 shows "-0", so being after the show is still visible. The 25th at 20:30 is 25
  // hours after, that is −1500.
  const struct {
    const char* time;  // of the refund; the show is at 19:30 on the 24th
    const char* table;
    const char* csv;
  } cases[] = {
      {"2026-12-24T19:28:31Z", "0d 00:01", "1"},
      {"2026-12-24T19:29:30Z", "0d 00:00", "0"},
      {"2026-12-24T19:30:00Z", "0d 00:00", "0"},
      {"2026-12-24T19:30:30Z", "-0d 00:00 after", "-0"},
      {"2026-12-24T19:31:00Z", "-0d 00:01 after", "-1"},
      {"2026-12-24T19:31:59Z", "-0d 00:01 after", "-1"},
      {"2026-12-25T20:30:00Z", "-1d 01:00 after", "-1500"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time);
    writeFile("ticket.txt.journal",
              entry(1, c.time, "ann", "cancel",
                    "\"bookings\":[{\"booking\":" + kAdaJson + ",\"offset\":0,\"refund\":150}]"));
    ProgramRun r = run({"history", "--refunds", "--format", "csv"});
    // The expected minutes sit between the house, 3, and the refund, 150, so the match cannot hit
    // another field.
    EXPECT_NE(r.output.find(",1930,3," + std::string(c.csv) + ",150,"), std::string::npos)
        << r.output;
    r = run({"history", "--refunds"});
    // In the table the "before" text is followed by the refund right-aligned in its column.
    EXPECT_NE(r.output.find("  " + std::string(c.table) + "     150"), std::string::npos)
        << r.output;
  }
}

TEST_F(AdminHistory, LinesThatAreNoEntryAreNamedAndLeftOut) {
  // Line 4 has every key an entry has, but no JSON within.
  std::string spoilt = kJournal.substr(kJournal.find("{\"id\":2"));
  spoilt = spoilt.substr(0, spoilt.find('\n') + 1);
  spoilt.replace(spoilt.find(R"("customer")"), 10, "customer");
  writeFile("ticket.txt.journal", "not json\n" + kJournal.substr(0, kJournal.find("{\"id\":2")) +
                                      "{\"id\":2}\n" + spoilt);
  const ProgramRun r = run({"history"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.errors,
            "velvarin-admin: ticket.txt.journal:1: not a journal entry\n"
            "velvarin-admin: ticket.txt.journal:3: not a journal entry\n"
            "velvarin-admin: ticket.txt.journal:4: not a journal entry\n");
  EXPECT_NE(r.output.find("\n3 lines of ticket.txt.journal left out: not a journal entry (the "
                          "first at line 1)\n"),
            std::string::npos)
      << r.output;
}

TEST_F(AdminHistory, RefusesWhatItCannotRead) {
  // No journal at all is a status-2 error, where an empty journal is not.
  ProgramRun r = run({"history"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(r.errors,
            "velvarin-admin: ticket.txt.journal: no journal: velvarin-admin makes it at its first "
            "change of ticket.txt, or 'velvarin-admin init' makes it empty\n");
  writeFile("ticket.txt.journal", kJournal);
  // A --from after the --to, an unknown action, a date not written DD-MM-YYYY and an empty booking
  // are each a usage error.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"history", "--from", "25-12-2026", "--to", "24-12-2026"},
           {"history", "--action", "sell"},
           {"history", "--from", "2026-12-24"},
           {"history", "--booking", ""},
       }) {
    SCOPED_TRACE(args[1] + ' ' + args[2]);
    r = run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.output, "");
    EXPECT_NE(r.errors, "");
  }
}

TEST_F(AdminHistory, TellsTheChangesMadeByVelvarinAdmin) {
  // This journal is written by velvarin-admin itself, so the history must read its own entries
  // back.
  writeFile("ticket.txt", kAda + kBob);
  ASSERT_EQ(runAdmin(dir_.string(), {"cancel", "7"}).status, 0);
  ASSERT_EQ(runAdmin(dir_.string(), {"amend", "42", "fee=100"}).status, 0);
  const ProgramRun r = run({"history", "--format", "csv"});
  EXPECT_EQ(r.status, 0) << r.errors;
  // CSV rows end in CR LF, so the output is split on both characters. That gives the header plus
  // one row per change.
  const std::vector<std::string> lines = [&] {
    std::vector<std::string> all;
    for (std::size_t at = 0; at < r.output.size();) {
      const std::size_t end = r.output.find("\r\n", at);
      all.push_back(r.output.substr(at, end - at));
      at = end + 2;
    }
    return all;
  }();
  ASSERT_EQ(lines.size(), 3U) << r.output;
  // A cancel made by the program refunds the whole fee, 10 here.
  EXPECT_NE(lines[1].find(",cancel,yes,7,\"7 Bob, \"\"B\"\", IT 01-01-2026 10:00 house 1, 1 guest, "
                          "fee 10, refund 10\""),
            std::string::npos)
      << lines[1];
  EXPECT_NE(lines[2].find(",amend,yes,42,42: fee 150 → 100"), std::string::npos) << lines[2];
  // The program's own cancel is also listed among the refunds.
  const ProgramRun refunds = run({"history", "--refunds", "--format", "csv"});
  EXPECT_NE(refunds.output.find(",cancel,7,IT,01-01-2026,1000,1,"), std::string::npos)
      << refunds.output;
}

}  // namespace
