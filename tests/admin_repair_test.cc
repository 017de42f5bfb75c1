// velvarin-admin repair as the manager runs it on hand-edited files: what
// it says, its status, the file's bytes after, and that a file it leaves
// alone is not even rewritten.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "admin/commands/commands.h"
#include "admin_files.h"
#include "run_program.h"
#include "scratch_dir.h"

namespace {

using namespace std::string_literals;

// `text` less its last `n` bytes.
std::string cut(const std::string& text, std::size_t n) { return text.substr(0, text.size() - n); }

const std::string kCutShortMessage =
    "booking cut short: empty customer, movie, date, time, guests, house, type and fee lines "
    "added, and the empty line after it\n";

// A file with a change of every kind that stands between bookings, and
// what repair says of it.
const std::string kEverything = "\n" + crlf(kAda) + "\n" + cut(kBob, 1) + cut(kJo, 2);
const std::string kEverythingTold =
    "ticket.txt:1: blank line removed\n"
    "ticket.txt:2: CR LF line end made LF here and on 9 later lines\n"
    "ticket.txt:12: blank line removed\n"
    "ticket.txt:21: empty line added after the booking\n"
    "ticket.txt:30: line break added at the end of the file\n"
    "ticket.txt:30: empty line added after the booking\n";

const std::vector<std::string> kRepair = {"repair"};
const std::vector<std::string> kDryRun = {"repair", "--dry-run"};

const Case kCases[] = {
    {"AlreadyAsVelvarinWritesIt", kThree, kRepair, "", 0, false, {}},
    {"EmptyFile", "", kRepair, "", 0, false, {}},
    {"DryRunOfAFileAsVelvarinWritesIt", kThree, kDryRun, "", 0, false, {}},
    {"CrLfLineEndsToldInOneLine", crlf(kThree), kRepair,
     "ticket.txt:1: CR LF line end made LF here and on 29 later lines\n", 0, false, kThree},
    {"DryRunTellsAndChangesNothing",
     crlf(kThree),
     kDryRun,
     "ticket.txt:1: CR LF line end made LF here and on 29 later lines\n",
     1,
     false,
     {}},
    {"OneCrLfLine", kAda + cut(kBob, 2) + "\r\n\n" + kJo, kRepair,
     "ticket.txt:19: CR LF line end made LF\n", 0, false, kThree},
    {"TwoCrLfLines", kAda + cut(kBob, 2) + "\r\n\r\n" + kJo, kRepair,
     "ticket.txt:19: CR LF line end made LF here and on 1 later line\n", 0, false, kThree},
    {"BlankLinesBeforeTheFirstBooking", "\n \t\n\r\n" + kThree, kRepair,
     "ticket.txt:1: 3 blank lines removed\n", 0, false, kThree},
    {"BlankLinesBetweenBookings", kAda + "\n" + kBob + "\n\n" + kJo, kRepair,
     "ticket.txt:11: blank line removed\nticket.txt:22: 2 blank lines removed\n", 0, false, kThree},
    {"BlankLinesAtTheEnd", kThree + "\n \n\t", kRepair, "ticket.txt:31: 3 blank lines removed\n", 0,
     false, kThree},
    {"OnlyBlankLines", "\n \n\r\n", kRepair, "ticket.txt:1: 3 blank lines removed\n", 0, false, ""},
    {"WhiteSpaceOnTheEmptyLine", cut(kAda, 1) + " \t\n" + kBob + cut(kJo, 1) + "\r\r\n", kRepair,
     "ticket.txt:10: white space removed from the empty line after the booking\n"
     "ticket.txt:30: white space removed from the empty line after the booking\n",
     0, false, kThree},
    {"NoEmptyLineBetweenBookings", cut(kAda, 1) + kBob + kJo, kRepair,
     "ticket.txt:9: empty line added after the booking\n", 0, false, kThree},
    {"NoEmptyLineAtTheEnd", cut(kThree, 1), kRepair,
     "ticket.txt:29: empty line added after the booking\n", 0, false, kThree},
    {"NoFinalLineBreak", cut(kThree, 2), kRepair,
     "ticket.txt:29: line break added at the end of the file\n"
     "ticket.txt:29: empty line added after the booking\n",
     0, false, kThree},
    {"CutShortInALine", kAda + "7\nBob, \"B\"\nIT", kRepair,
     "ticket.txt:13: line break added at the end of the file\n"
     "ticket.txt:13: booking cut short: empty date, time, guests, house, type and fee lines "
     "added, and the empty line after it\n",
     0, false, kAda + "7\nBob, \"B\"\nIT\n\n\n\n\n\n\n\n"},
    {"CutShortAfterALineBreak", kAda + "7\nBob\n", kRepair,
     "ticket.txt:12: booking cut short: empty movie, date, time, guests, house, type and fee "
     "lines added, and the empty line after it\n",
     0, false, kAda + "7\nBob\n\n\n\n\n\n\n\n\n"},
    {"CutShortLackingOnlyItsFee", cut(kAda, 5), kRepair,
     "ticket.txt:8: booking cut short: empty fee line added, and the empty line after it\n", 0,
     false, cut(kAda, 5) + "\n\n"},
    {"CutShortToItsNumber", "42", kRepair,
     "ticket.txt:1: line break added at the end of the file\nticket.txt:1: " + kCutShortMessage, 0,
     false, "42" + std::string(10, '\n')},
    // A CR that ends the file is what is left of a CR LF line end.
    {"CutShortInACrLfLine", crlf(kAda) + "7\r\nBob\r", kRepair,
     "ticket.txt:1: CR LF line end made LF here and on 11 later lines\n"
     "ticket.txt:12: line break added at the end of the file\n"
     "ticket.txt:12: booking cut short: empty movie, date, time, guests, house, type and fee "
     "lines added, and the empty line after it\n",
     0, false, kAda + "7\nBob\n\n\n\n\n\n\n\n\n"},
    {"WhiteSpaceAroundTheBookingNumber", " \t42 \t\n" + kAda.substr(3) + "\v7\r\n" + kBob.substr(2),
     kRepair,
     "ticket.txt:1: white space before the booking number removed\n"
     "ticket.txt:1: white space after the booking number removed\n"
     "ticket.txt:11: white space before the booking number removed\n"
     "ticket.txt:11: CR LF line end made LF\n",
     0, false, kAda + kBob},
    // Text after the number is not white space: it stays, and check says so.
    {"TextAfterTheBookingNumberStays", crlf("42 x" + kAda.substr(2)), kRepair,
     "ticket.txt:1: CR LF line end made LF here and on 9 later lines\n", 0, false,
     "42 x" + kAda.substr(2)},
    // One or two bookings that are odd in their number, time or house are
    // still bookings: their layout is repaired.
    {"OddBookingsAmongOthers",
     "x1\nAl\nIT\n01-01-2026\n19:30\n1\nA\nT\n5\n" + kAda +
         "0\nAl\nIT\n01-01-2026\n1000\n1\n1\nT\n5\n\n" + kBob,
     kRepair, "ticket.txt:9: empty line added after the booking\n", 0, false,
     "x1\nAl\nIT\n01-01-2026\n19:30\n1\nA\nT\n5\n\n" + kAda +
         "0\nAl\nIT\n01-01-2026\n1000\n1\n1\nT\n5\n\n" + kBob},
    {"EverythingInLineOrder", kEverything, kRepair, kEverythingTold, 0, false, kThree},
    {"EverythingInLineOrderDryRun", kEverything, kDryRun, kEverythingTold, 1, false, {}},
};

// What check says of a file's layout, which repair leaves nothing of.
bool aboutLayout(const std::string& line) {
  for (const char* message :
       {"booking not followed by exactly one empty line", "last line has no line break",
        "booking cut short by the end of the file", "line ends in CR"}) {
    if (line.find(message) != std::string::npos) return true;
  }
  return false;
}

class Repair : public ScratchDirTest, public ::testing::WithParamInterface<Case> {
 public:
  struct stat stated() const {
    struct stat st {};
    EXPECT_EQ(stat(ticketPath().c_str(), &st), 0);
    return st;
  }
};

TEST_P(Repair, RewritesOnlyTheLayout) {
  const Case& c = GetParam();
  writeFile("ticket.txt", c.file);
  std::filesystem::permissions(ticketPath(), std::filesystem::perms(0640));
  // An old time, so that a rewrite cannot keep it by chance.
  const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, ticketPath().c_str(), past, 0), 0);
  const struct stat before = stated();

  ProgramRun run = runAdmin(dir_.string(), c.args);
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.output, c.output);
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(!run.errors.empty(), c.errors) << run.errors;
  EXPECT_EQ(readFile("ticket.txt"), c.after.value_or(c.file));
  // The journal beside it, where it changed.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), c.after ? 2 : 1);
  const struct stat now = stated();
  EXPECT_EQ(now.st_mode & 07777, 0640U);
  if (!c.after) {
    // Not rewritten: the same file, not touched.
    EXPECT_EQ(now.st_ino, before.st_ino);
    EXPECT_EQ(now.st_mtim.tv_sec, before.st_mtim.tv_sec);
    return;
  }
  // Its entry tells each change as repair told it, in order.
  const std::string journal = readFile("ticket.txt.journal").value_or("");
  std::size_t at = 0;
  for (std::string_view told = run.output; !told.empty();) {
    const std::string_view line = told.substr(0, told.find('\n'));
    told.remove_prefix(line.size() + 1);
    const std::size_t colon = line.find(':', 11);
    const std::string change = R"({"line":)" + std::string(line.substr(11, colon - 11)) +
                               R"(,"what":")" + std::string(line.substr(colon + 2)) + '"';
    at = journal.find(change, at);
    ASSERT_NE(at, std::string::npos) << change << " in " << journal;
  }
  EXPECT_EQ(journalEntries(journal).size(), 1U);
  // Repaired, it is as velvarin writes it: a second repair finds nothing,
  // and check nothing of its layout.
  ProgramRun again = runAdmin(dir_.string(), kRepair);
  EXPECT_EQ(again.output, "");
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(readFile("ticket.txt"), c.after);
  EXPECT_EQ(stated().st_ino, now.st_ino);
  for (const std::string& line : checkLines(dir_.string())) {
    EXPECT_FALSE(aboutLayout(line)) << line;
  }
}

INSTANTIATE_TEST_SUITE_P(Admin, Repair, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

class AdminRepair : public ScratchDirTest {};

// A field's text stays as it is, white space and CRs within it too; only
// the one CR of a CR LF line end goes. A line that ends in two CRs is text
// that ends in CR, which check tells and repair leaves.
TEST_F(AdminRepair, JournalsEachBookingChangedAsItStandsAfter) {
  writeFile("ticket.txt", crlf(kAda) + "\n" + kBob);
  ASSERT_EQ(runAdmin(dir_.string(), kDryRun).status, 1);
  EXPECT_EQ(readFile("ticket.txt.journal"), std::nullopt);
  ASSERT_EQ(runAdmin(dir_.string(), kRepair).status, 0);
  EXPECT_EQ(journalEntries(readFile("ticket.txt.journal").value_or("")),
            std::vector<std::string>{
                R"({"id":1,"time":"T","user":"U","action":"repair","changes":[)"
                R"({"line":1,"what":"CR LF line end made LF here and on 9 later lines",)"
                R"("booking":{"booking":42,"customer":"Ada Lovelace","movie":"Zootopia",)"
                R"("date":"24-12-2026","time":1930,"guests":2,"house":3,"type":"Adult",)"
                R"("fee":150},"offset":0},)"
                R"({"line":11,"what":"blank line removed"}],)"
                R"("check":{"file":"ticket","inode":I}})"});

  // Killed once journalled: the file stays, and the next entry says so.
  writeFile("ticket.txt", kAda + "\n" + kBob);
  EXPECT_EQ(killedWhenJournalled(ticketPath(),
                                 [](const AdminRun& run) { return repairFile(run, false); }),
            0);
  EXPECT_EQ(readFile("ticket.txt"), kAda + "\n" + kBob);
  ASSERT_EQ(runAdmin(dir_.string(), kRepair).status, 0);
  const std::vector<std::string> entries =
      journalEntries(readFile("ticket.txt.journal").value_or(""));
  ASSERT_EQ(entries.size(), 3U);
  EXPECT_NE(entries[2].find(R"("previous":{"id":2,"made":false})"), std::string::npos);
}

// check tells the journal's lines that are no entries and ids out of turn;
// repair lays out the ticket file only, and its entry follows the rest.
TEST_F(AdminRepair, CheckTellsTheJournalsFaultsAndRepairLeavesThem) {
  auto entry = [](int id) {
    return R"({"id":)" + std::to_string(id) +
           R"(,"time":"2026-12-24T18:02:11Z","user":"ann","action":"open",)"
           R"("show":{"date":"24-12-2026","time":1930,"house":1},)"
           R"("check":{"file":"closed","inode":1}})"
           "\n";
  };
  // Line 6 has every key an entry has, but no JSON within.
  std::string spoilt = entry(5);
  spoilt.replace(spoilt.find(R"("date")"), 6, "date");
  const std::string journal =
      entry(1) + "a note\n" + entry(3) + entry(4) + entry(4) + spoilt + "{\"id\":";
  writeFile("ticket.txt", kThree);
  writeFile("ticket.txt.journal", journal);
  ProgramRun run = runAdmin(dir_.string(), {"check"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output,
            "ticket.txt.journal:2: not a journal entry\n"
            "ticket.txt.journal:3: id 3 is not one higher than the id before it, 1\n"
            "ticket.txt.journal:5: id 4 is not one higher than the id before it, 4\n"
            "ticket.txt.journal:6: not a journal entry\n");
  ASSERT_EQ(runAdmin(dir_.string(), kRepair).status, 0);
  EXPECT_EQ(readFile("ticket.txt.journal"), journal);
  writeFile("ticket.txt", kAda + "\n" + kBob);
  ASSERT_EQ(runAdmin(dir_.string(), kRepair).status, 0);
  const std::string now = readFile("ticket.txt.journal").value_or("");
  // The half-written last line is taken back, as every writer does.
  const std::string kept = journal.substr(0, journal.rfind('\n') + 1);
  EXPECT_EQ(now.substr(0, kept.size()), kept);
  EXPECT_NE(now.find(R"({"id":6,)", kept.size()), std::string::npos) << now;
}

TEST_F(AdminRepair, FieldTextStays) {
  const std::string fields = "42\n Ada \r\r\nZoo\rtopia\n24-12-2026\n1930\n2\n3\nAdult\n150";
  writeFile("ticket.txt", fields + "\r\n\n");
  ProgramRun run = runAdmin(dir_.string(), kRepair);
  EXPECT_EQ(run.output, "ticket.txt:9: CR LF line end made LF\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(readFile("ticket.txt"), fields + "\n\n");
  EXPECT_EQ(runAdmin(dir_.string(), kRepair).output, "");
  EXPECT_EQ(checkLines(dir_.string()), std::vector<std::string>{"ticket.txt:2: line ends in CR\n"});
}

// Where from some line on the lines no longer read as bookings, laying them
// out would bury what went wrong: repair changes nothing and names the
// booking where the reading went out of step, and check says the same.
TEST_F(AdminRepair, FileReadOutOfStepIsLeftAlone) {
  std::string binary =
      "\x7f"
      "ELF\x02\x01\x01";
  for (int i = 0; i < 400; ++i) binary += static_cast<char>(i * 37 % 256);
  const struct {
    const char* name;
    std::string file;
    int line;
  } files[] = {
      // A note line inside the first booking: each later one reads shifted.
      {"a note inside booking 1",
       "42\nAda\nphoned: two more may come\nZootopia\n24-12-2026\n1930\n2\n3\nAdult\n150\n\n" +
           kBob + kJo + kAda,
       1},
      {"a note inside a later booking",
       kAda + kBob + "42\nJos\nZootopia\n25-12-2026\nnote\n2000\n4\n3\nChild\n90\n\n" + kAda + kBob,
       21},
      // Only the end of the file cut short follows: no three bookings in a row.
      {"a note inside the last booking",
       kAda + kBob + "42\nJos\nZootopia\n25-12-2026\nnote\n2000\n4\n3\nChild\n90\n\n", 21},
      {"a note inside the only booking",
       "42\nAda\nphoned: two more may come\nZootopia\n24-12-2026\n1930\n2\n3\nAdult\n150\n\n", 1},
      {"a CSV export",
       "number,customer,movie,date,time,guests,house,type,fee\n"
       "42,Ada,Zootopia,24-12-2026,1930,2,3,Adult,150\n"
       "7,Bob,IT,01-01-2026,1000,1,1,VIP,10\n",
       1},
      {"a binary file", binary, 1},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    writeFile("ticket.txt", f.file);
    const std::string said = "ticket.txt:" + std::to_string(f.line) +
                             ": from this booking on the lines read as no bookings";
    for (const std::vector<std::string>& args : {kRepair, kDryRun}) {
      ProgramRun run = runAdmin(dir_.string(), args);
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.output, "");
      EXPECT_EQ(run.errors.find("velvarin-admin: " + said), 0U) << run.errors;
      EXPECT_NE(run.errors.find("; nothing was changed\n"), std::string::npos) << run.errors;
      EXPECT_EQ(readFile("ticket.txt"), f.file);
    }
    const std::vector<std::string> check = checkLines(dir_.string());
    EXPECT_EQ(std::count_if(check.begin(), check.end(),
                            [&](const std::string& line) { return line.starts_with(said); }),
              1);
  }
}

// What a writer killed at the wrong moment leaves beside the ticket file:
// check names it; repair removes, under the writers' lock, a second name of
// the ticket file and a temporary file no writer holds, and nothing else.
// Once the second name is gone, cancel works again.
TEST_F(AdminRepair, WritersLeftoversAreNamedAndRemoved) {
  writeFile("ticket.txt", kThree);
  std::filesystem::create_hard_link(ticketPath(), path("ticket.txt.velvarin-4242-0"));
  writeFile("ticket.txt.velvarin-new", cut(kAda, 3));
  writeFile("ticket.txt.velvarin-4243-1", kBob);
  writeFile("ticket.txt.velvarin-notes", "mine\n");
  writeFile("ticket.txt.bak", kAda);
  std::filesystem::create_directory(path("ticket.txt.velvarin-dir"));
  // A writer at work holds its temporary file locked.
  const int held = open(path("ticket.txt.velvarin-4243-1").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(held, LOCK_EX), 0);

  const std::string named =
      "ticket.txt.velvarin-4242-0: a second name of the ticket file, left by a killed writer\n"
      "ticket.txt.velvarin-4243-1: a temporary file that a writer still holds\n"
      "ticket.txt.velvarin-dir: no regular file, though named as a writer's file\n"
      "ticket.txt.velvarin-new: a temporary file of a killed writer\n"
      "ticket.txt.velvarin-notes: a temporary file of a killed writer\n";
  ProgramRun check = runAdmin(dir_.string(), {"check"});
  EXPECT_EQ(check.output, named);
  EXPECT_EQ(check.status, 1);
  ProgramRun refused = runAdmin(dir_.string(), {"cancel", "7"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.errors.find("'velvarin-admin repair' removes a second name"), std::string::npos)
      << refused.errors;

  const std::string told =
      "ticket.txt.velvarin-4242-0: a second name of the ticket file, left by a killed writer: "
      "removed\n"
      "ticket.txt.velvarin-4243-1: a temporary file that a writer still holds: left alone\n"
      "ticket.txt.velvarin-dir: no regular file, though named as a writer's file: left alone\n"
      "ticket.txt.velvarin-new: a temporary file of a killed writer: removed\n"
      "ticket.txt.velvarin-notes: a temporary file of a killed writer: removed\n";
  ProgramRun dry = runAdmin(dir_.string(), kDryRun);
  // A dry run removes nothing, and says so.
  std::string wouldBe = told;
  for (std::size_t at = 0; (at = wouldBe.find(": removed\n", at)) != std::string::npos;) {
    wouldBe.replace(at, 10, ": would be removed\n");
    at += 19;
  }
  EXPECT_EQ(dry.output, wouldBe);
  EXPECT_EQ(dry.status, 1);
  EXPECT_TRUE(std::filesystem::exists(path("ticket.txt.velvarin-4242-0")));
  ProgramRun run = runAdmin(dir_.string(), kRepair);
  EXPECT_EQ(run.output, told);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.status, 0);
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    names.insert(entry.path().filename().string());
  }
  EXPECT_EQ(names,
            (std::set<std::string>{"ticket.txt", "ticket.txt.bak", "ticket.txt.velvarin-4243-1",
                                   "ticket.txt.velvarin-dir"}));
  EXPECT_EQ(readFile("ticket.txt"), kThree);
  EXPECT_EQ(readFile("ticket.txt.velvarin-4243-1"), kBob);
  close(held);
  EXPECT_EQ(runAdmin(dir_.string(), {"cancel", "7"}).status, 0);
  EXPECT_EQ(readFile("ticket.txt"), kAda + kJo);
}

// The leftovers removed along with a rewrite are named in its entry.
TEST_F(AdminRepair, EntryNamesTheLeftoversRemoved) {
  writeFile("ticket.txt", kAda + "\n" + kBob);
  writeFile("ticket.txt.velvarin-new", kAda);
  ASSERT_EQ(runAdmin(dir_.string(), kRepair).status, 0);
  const std::vector<std::string> entries =
      journalEntries(readFile("ticket.txt.journal").value_or(""));
  ASSERT_EQ(entries.size(), 1U);
  EXPECT_NE(entries[0].find(R"("removed":["ticket.txt.velvarin-new"],"check")"), std::string::npos)
      << entries[0];
}

// A change whose entry cannot be written is not made, whichever command.
TEST_F(AdminRepair, NoChangeWhereItsEntryCannotBeWritten) {
  const std::string file = kAda + "\n" + kBob;
  std::filesystem::create_directory(path("ticket.txt.journal"));
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           kRepair, {"archive", "--before", "25-12-2026"}, {"close", "24-12-2026", "1930", "3"}}) {
    SCOPED_TRACE(args[0]);
    writeFile("ticket.txt", file);
    const ProgramRun run = runAdmin(dir_.string(), args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find("ticket.txt.journal"), std::string::npos) << run.errors;
    EXPECT_EQ(readFile("ticket.txt"), file);
    EXPECT_EQ(readFile("closed.txt").value_or(""), "");
  }
}

TEST_F(AdminRepair, MissingFileIsSaid) {
  ProgramRun run = runAdmin(dir_.string(), kRepair);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errors, "velvarin-admin: ticket.txt: No such file or directory\n");
  EXPECT_FALSE(readFile("ticket.txt"));
}

// report and shows leave out a booking whose numbers keep a CR, and say so
// in one line; where repair would let it in, the line names repair.
TEST_F(AdminRepair, ReportNamesRepairWhereCrsLeaveBookingsOut) {
  const std::string kBadFee = "5\nAl\nIT\n01-01-2026\n1000\n1\n1\nT\nfree\n\n";
  const std::string kLeftOut =
      "velvarin-admin: 1 booking left out: guests or fee not a 32-bit integer in plain decimal";
  const std::string kRepairs = " for CR LF line ends, which 'velvarin-admin repair' makes LF\n";
  struct Report {
    const char* name;
    std::string file;
    std::vector<std::string> args;
    std::string errors;
  } reports[] = {
      {"every booking",
       crlf(kThree),
       {"report"},
       "velvarin-admin: 3 bookings left out: guests or fee not a 32-bit integer in plain decimal; "
       "all are" +
           kRepairs},
      {"the only booking", crlf(kAda), {"report"}, kLeftOut + "; it is" + kRepairs},
      {"one of two",
       crlf(kAda) + kBadFee,
       {"report"},
       "velvarin-admin: 2 bookings left out: guests or fee not a 32-bit integer in plain decimal; "
       "1 "
       "of them is" +
           kRepairs},
      {"within dates",
       crlf(kAda),
       {"report", "--from", "24-12-2026"},
       kLeftOut + ", or show date not a DD-MM-YYYY day; it is" + kRepairs},
      {"not for a CR", kAda + kBadFee, {"report"}, kLeftOut + "\n"},
      {"not only for a CR", crlf(kBadFee), {"report"}, kLeftOut + "\n"},
      // A show is told however its lines end: shows leaves nothing out.
      {"shows", crlf(kThree), {"shows"}, ""},
      {"shows of one of two",
       crlf(kAda) + kBadFee + "6\nBo\nIT\n01-01-2026\n1000\nx\n1\nT\n5\n\n",
       {"shows"},
       ""},
  };
  for (const Report& r : reports) {
    SCOPED_TRACE(r.name);
    writeFile("ticket.txt", r.file);
    ProgramRun run = runAdmin(dir_.string(), r.args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, r.errors);
  }
  // Repaired, the takings are those of the file velvarin wrote.
  writeFile("ticket.txt", crlf(kThree));
  ASSERT_EQ(runAdmin(dir_.string(), kRepair).status, 0);
  ProgramRun repaired = runAdmin(dir_.string(), {"report"});
  writeFile("ticket.txt", kThree);
  ProgramRun written = runAdmin(dir_.string(), {"report"});
  EXPECT_EQ(repaired.errors, "");
  EXPECT_EQ(repaired.output, written.output);
}

}  // namespace
