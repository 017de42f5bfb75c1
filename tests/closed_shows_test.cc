// Closed shows: closed.txt beside the house table lists them, velvarin-admin
// closes and opens them under the ticket file's lock, and the console sells
// no seat of one, whatever its house.
#include <sys/file.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "admin/commands/commands.h"
#include "admin_files.h"
#include "in_child.h"
#include "run_program.h"
#include "scratch_dir.h"
#include "screens.h"
#include "tickets/closed_shows.h"
#include "tickets/show.h"
#include "tickets/unique_fd.h"

namespace {

// The list as one text: "day/time/house;" per show, the day counted from
// 24-12-2026, then " line:house:message;" per problem (house '-' where
// none was read).
std::string described(const ClosedShows& closed) {
  const std::int32_t christmas = *dayNumber("24-12-2026");
  std::string out;
  for (const ShowKey& s : closed.shows) {
    out += std::to_string(s.day - christmas) + "/" + std::to_string(s.time) + "/" +
           std::to_string(s.house) + ";";
  }
  for (const ClosedProblem& p : closed.problems) {
    // Appended, not summed: GCC 12 optimising sees an overlap in " " + text.
    out.append(" ")
        .append(std::to_string(p.line))
        .append(":")
        .append(p.house ? std::to_string(*p.house) : "-")
        .append(":")
        .append(p.message)
        .append(";");
  }
  return out;
}

TEST(ClosedList, ReadsWhatAManagerTypes) {
  const struct {
    const char* text;
    const char* closed;
  } kCases[] = {
      {"", ""},
      {"24-12-2026 1930 1\n25-12-2026 2115 3", "0/1930/1;1/2115/3;"},
      // Spellings of one show are that show.
      {"# closed for the gala\n\n \t24-12-2026\t01930  +01 \r\n", "0/1930/1;"},
      {"24-12-2026 1930\n", " 1:-:'24-12-2026 1930' is not a show: DATE TIME HOUSE;"},
      {"24-12-2026 1930 1 gala\n", " 1:1:'24-12-2026 1930 1 gala' is not a show: DATE TIME HOUSE;"},
      {"24-12-2026 1930 one\n", " 1:-:house 'one' is not a number within 32 bits;"},
      {"24-12-2026 7pm 2\n", " 1:2:time '7pm' of house 2 is not a number within 32 bits;"},
      {"24.12.2026 1930 2\n31-11-2026 1930 2\n",
       " 1:2:date '24.12.2026' of house 2 is not a day DD-MM-YYYY;"
       " 2:2:date '31-11-2026' of house 2 is not a day DD-MM-YYYY;"},
      {"24-12-2026 1930 1\nh\x1b[2J\n", "0/1930/1; 2:-:'h^[[2J' is not a show: DATE TIME HOUSE;"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(described(parseClosedShows(c.text)), c.closed) << c.text;
  }
}

TEST(ClosedList, ABadLineDoubtsItsHouseOrEveryHouse) {
  const ClosedShows ofHouse2 = parseClosedShows("24-12-2026 7pm 2\n");
  EXPECT_NE(ofHouse2.doubt(2), nullptr);
  EXPECT_EQ(ofHouse2.doubt(3), nullptr);
  const ClosedShows ofNone = parseClosedShows("24-12-2026 1930 one\n");
  EXPECT_NE(ofNone.doubt(3), nullptr);
}

TEST(ClosedList, BesideTheHouseTable) {
  EXPECT_EQ(closedBeside("ticket.txt"), "closed.txt");
  EXPECT_EQ(closedBeside("box/office/t.txt"), "box/office/closed.txt");
  EXPECT_EQ(closedBeside("/t.txt"), "/closed.txt");
}

const std::string kDirectory = "<directory>";
const std::string kClosed = "This show is closed!\n";
// A booking typed at the menu: record(no)'s show (24-12-2026 1930 house -3)
// unless another house is given.
std::string booking(const std::string& no, const std::string& house = "-3") {
  return "1\n" + no + "\nAda\nZootopia\n24-12-2026\n1930\n2\n" + house + "\nAdult\n150\nn\n";
}
std::string inHouse(const std::string& no, const std::string& house) {
  return no + "\nAda\nZootopia\n24-12-2026\n1930\n2\n" + house + "\nAdult\n150\n\n";
}

struct ClosedSession {
  const char* name;
  std::optional<std::string> closed;  // closed.txt; kDirectory for a directory
  std::optional<std::string> houses;
  std::string input;
  std::string said;  // after the booking's prompts, before "Add another record"
  std::string ticketAfter;
  // For a listed house a show that cannot be sold is refused once the house
  // is known, before the ticket type is asked.
  std::string prompts = kAllPrompts;
};
const std::string kToHouse = kAskNo + kAskTexts + kAskTime + kAskGuests + kAskHouse;

const std::string kSold = kStored;
const ClosedSession kClosedSessions[] = {
    {"NoListSellsAsToday", {}, {}, booking("2"), kSold, record("1") + record("2")},
    {"AnEmptyListSellsAsToday", "", {}, booking("2"), kSold, record("1") + record("2")},
    {"AnotherShowClosedSellsAsToday",
     "24-12-2026 1931 -3\n25-12-2026 1930 -3\n",
     {},
     booking("2"),
     kSold,
     record("1") + record("2")},
    {"AnUnlistedHouseIsRefused", "24-12-2026 1930 -3\n", {}, booking("2"), kClosed, record("1")},
    {"AListedHouseIsRefused", "24-12-2026 1930 -3\n", "-3 100\n",
     "1\n2\nAda\nZootopia\n24-12-2026\n1930\n2\n-3\nn\n", kClosed, record("1"), kToHouse},
    // A date asked again is looked for among the closed shows too.
    {"AListedHouseIsRefusedOnceTheDateIsADay", "24-12-2026 1930 -3\n", "-3 100\n",
     "1\n2\nAda\nZootopia\n24.12.2026\n1930\n2\n-3\n24-12-2026\nn\n", kClosed, record("1"),
     kToHouse + "Re-enter Movie Schedule! It should be a day written DD-MM-YYYY!: "},
    {"AnotherSpellingIsTheShow",
     "# gala\n 24-12-2026 01930 -03\r\n",
     {},
     booking("2"),
     kClosed,
     record("1")},
    {"AnUnreadableListRefusesAll",
     kDirectory,
     {},
     booking("2", "7"),
     "Show cannot be checked: closed.txt: Is a directory!\n",
     record("1")},
    {"ABadLineRefusesItsHouse",
     "24-12-2026 7pm 7\n",
     {},
     booking("2", "7"),
     "Show cannot be checked: closed.txt:1: time '7pm' of house 7 is not a number within 32 "
     "bits!\n",
     record("1")},
    {"ABadLineOfAnotherHouseDoesNot",
     "24-12-2026 7pm 8\n",
     {},
     booking("2", "7"),
     kSold,
     record("1") + inHouse("2", "7")},
    {"ABadLineOfNoHouseRefusesAll",
     "24-12-2026 1930\n",
     {},
     booking("2", "7"),
     "Show cannot be checked: closed.txt:1: '24-12-2026 1930' is not a show: DATE TIME HOUSE!\n",
     record("1")},
};

void PrintTo(const ClosedSession& s, std::ostream* os) { *os << s.name; }

class ClosedSessions : public ScratchDirTest,
                       public ::testing::WithParamInterface<ClosedSession> {};

// Promise: a closed show is refused in the dialogue, which goes on as after
// "Not enough seats!"; without a closed show, every byte is as before.
TEST_P(ClosedSessions, BehaveByteForByte) {
  const ClosedSession& s = GetParam();
  if (s.closed == kDirectory) {
    std::filesystem::create_directory(path("closed.txt"));
  } else if (s.closed) {
    writeFile("closed.txt", *s.closed);
  }
  if (s.houses) writeFile("houses.txt", *s.houses);
  writeFile("ticket.txt", record("1"));
  const ProgramRun run = runVelvarin(dir_.string(), s.input + "7\n");
  ASSERT_FALSE(run.timedOut);
  const std::string left = s.houses && s.said == kSold ? "97 seats left for this show.\n" : "";
  EXPECT_EQ(run.output, kStart + s.prompts + s.said + left + kAddAgain + "\n" + kStart + kBye);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(readFile("ticket.txt"), s.ticketAfter);
}

INSTANTIATE_TEST_SUITE_P(Program, ClosedSessions, ::testing::ValuesIn(kClosedSessions),
                         [](const auto& info) { return std::string(info.param.name); });

class ClosingShows : public ScratchDirTest {
 protected:
  ProgramRun admin(const std::vector<std::string>& args) { return runAdmin(dir_.string(), args); }
};

// Promise: close and open change only the lines of their show, say so when
// the show already is as asked (status 1), and refuse what is no show.
TEST_F(ClosingShows, CloseAndOpenRoundTrip) {
  writeFile("ticket.txt", record("1"));
  const struct {
    std::vector<std::string> args;
    int status;
    std::string errors;
    std::optional<std::string> closed;  // closed.txt after
  } kSteps[] = {
      {{"open", "24-12-2026", "1930", "-3"},
       1,
       "velvarin-admin: 24-12-2026 1930 house -3 is not closed\n",
       std::nullopt},
      {{"close", "24-12-2026", "1930", "-3"}, 0, "", "24-12-2026 1930 -3\n"},
      {{"close", " 24-12-2026", "01930", "-03"},
       1,
       "velvarin-admin: 24-12-2026 1930 house -3 is closed already\n",
       "24-12-2026 1930 -3\n"},
      {{"close", "25-12-2026", "1930", "+4"}, 0, "", "24-12-2026 1930 -3\n25-12-2026 1930 4\n"},
      {{"open", "24-12-2026", "01930", "-3"}, 0, "", "25-12-2026 1930 4\n"},
      {{"open", "24-12-2026", "1930", "-3"},
       1,
       "velvarin-admin: 24-12-2026 1930 house -3 is not closed\n",
       "25-12-2026 1930 4\n"},
      {{"close", "24.12.2026", "1930", "-3"},
       2,
       "velvarin-admin: '24.12.2026 1930 -3' is not a show: a day written DD-MM-YYYY, a time "
       "and a house\n",
       "25-12-2026 1930 4\n"},
      {{"close", "24-12-2026", "1930"}, 2, "*", "25-12-2026 1930 4\n"},
      {{"open", "25-12-2026", "1930", "4"}, 0, "", ""},
  };
  for (const auto& step : kSteps) {
    std::string said;
    for (const std::string& a : step.args) said += a + " ";
    SCOPED_TRACE(said);
    const ProgramRun run = admin(step.args);
    EXPECT_EQ(run.status, step.status);
    EXPECT_EQ(run.output, "");
    if (step.errors == "*") {
      EXPECT_NE(run.errors, "");
    } else {
      EXPECT_EQ(run.errors, step.errors);
    }
    EXPECT_EQ(readFile("closed.txt"), step.closed);
  }
  EXPECT_EQ(readFile("ticket.txt"), record("1"));
}

// Promise: what a person wrote in closed.txt stays: comments, other lines,
// bad lines (told), the file's mode; open takes away every line of its show.
TEST_F(ClosingShows, KeepWhatAPersonWrote) {
  writeFile("ticket.txt", record("1"));
  writeFile("closed.txt", "# gala night\n24-12-2026 1930 -3\nbad line\n 24-12-2026 01930 -3");
  ASSERT_EQ(chmod(path("closed.txt").c_str(), 0640), 0);
  ProgramRun run = admin({"close", "01-01-2027", "1000", "1"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.errors,
            "velvarin-admin: closed.txt:3: 'bad line' is not a show: DATE TIME HOUSE\n");
  EXPECT_EQ(
      readFile("closed.txt"),
      "# gala night\n24-12-2026 1930 -3\nbad line\n 24-12-2026 01930 -3\n01-01-2027 1000 1\n");
  run = admin({"open", "24-12-2026", "1930", "-3"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(readFile("closed.txt"), "# gala night\nbad line\n01-01-2027 1000 1\n");
  struct stat st {};
  ASSERT_EQ(stat(path("closed.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640U);
}

// Promise: cancel --show --close removes the show's bookings and closes it,
// so that the console sells it no more; --dry-run closes nothing.
TEST_F(ClosingShows, CancelAndCloseInOneStep) {
  const std::string other = inHouse("3", "7");
  writeFile("ticket.txt", record("1") + other + record("2"));
  ProgramRun run = admin({"cancel", "--show", "24-12-2026", "1930", "-3", "--close", "--dry-run"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(readFile("closed.txt"), std::nullopt);
  EXPECT_EQ(readFile("ticket.txt"), record("1") + other + record("2"));

  run = admin({"cancel", "--show", "24-12-2026", "1930", "-3", "--close", "--format", "csv"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 3) << run.output;
  EXPECT_EQ(readFile("ticket.txt"), other);
  EXPECT_EQ(readFile("closed.txt"), "24-12-2026 1930 -3\n");
  // Again: closed already and no booking left, which is what nothing found says.
  run = admin({"cancel", "--show", "24-12-2026", "1930", "-3", "--close"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(readFile("closed.txt"), "24-12-2026 1930 -3\n");

  const ProgramRun sale = runVelvarin(dir_.string(), booking("4") + "7\n");
  EXPECT_NE(sale.output.find(kClosed), std::string::npos) << sale.output;
  EXPECT_EQ(readFile("ticket.txt"), other);

  run = admin({"cancel", "--close", "42"});
  EXPECT_EQ(run.status, 2);
}

// Promise: shows marks closed shows in every format, and prints every byte
// as before where none of its shows is closed.
TEST_F(ClosingShows, ShowsMarksThem) {
  writeFile("ticket.txt", record("1") + inHouse("2", "7"));
  writeFile("houses.txt", "7 10 Studio\n");
  const std::vector<std::vector<std::string>> formats = {
      {"shows"}, {"shows", "--format", "csv"}, {"shows", "--format", "json"}};
  std::vector<std::string> before;
  for (const auto& args : formats) before.push_back(admin(args).output);
  writeFile("closed.txt", "01-01-2027 1000 7\n");
  for (std::size_t i = 0; i < formats.size(); ++i) EXPECT_EQ(admin(formats[i]).output, before[i]);

  writeFile("closed.txt", "24-12-2026 1930 7\n");
  EXPECT_EQ(
      admin(formats[0]).output,
      "date        time  house  movies    bookings  guests  seats  free  occupancy\n"
      "24-12-2026  1930     -3  Zootopia         1       2\n"
      "24-12-2026  1930      7  Zootopia         1       2     10     8         20  closed\n");
  EXPECT_EQ(admin(formats[1]).output,
            "date,time,house,movies,bookings,guests,seats,free,occupancy,closed\r\n"
            "24-12-2026,1930,-3,Zootopia,1,2,,,,no\r\n"
            "24-12-2026,1930,7,Zootopia,1,2,10,8,20,yes\r\n");
  EXPECT_EQ(admin(formats[2]).output,
            "{\"date\":\"24-12-2026\",\"time\":1930,\"house\":-3,\"movies\":[\"Zootopia\"],"
            "\"bookings\":1,\"guests\":2,\"seats\":null,\"free\":null,\"occupancy\":null,"
            "\"closed\":false}\n"
            "{\"date\":\"24-12-2026\",\"time\":1930,\"house\":7,\"movies\":[\"Zootopia\"],"
            "\"bookings\":1,\"guests\":2,\"seats\":10,\"free\":8,\"occupancy\":20,"
            "\"closed\":true}\n");
  const ProgramRun onScreen = runAdminOnTerminal(dir_.string(), {"shows"}, 100);
  ASSERT_EQ(onScreen.status, 0) << onScreen.errors;
  EXPECT_NE(onScreen.output.find("│ closed\n"), std::string::npos) << onScreen.output;

  std::filesystem::remove(path("closed.txt"));
  std::filesystem::create_directory(path("closed.txt"));
  const ProgramRun unread = admin(formats[0]);
  EXPECT_EQ(unread.status, 2);
  EXPECT_EQ(unread.errors, "velvarin-admin: closed.txt: Is a directory\n");
}

// Promise: a close waits for the ticket file's lock, so that a booking
// being stored lands before it; and a booking waiting for the lock while a
// close holds it sees the show closed once it gets the lock.
TEST_F(ClosingShows, TheLockDecidesARace) {
  writeFile("ticket.txt", record("1"));
  {
    const UniqueFd held(open(ticketPath().c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_EQ(flock(held.get(), LOCK_EX), 0);
    std::thread closing([&] { admin({"close", "24-12-2026", "1930", "-3"}); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(readFile("closed.txt"), std::nullopt) << "closed while a booking held the lock";
    flock(held.get(), LOCK_UN);
    closing.join();
  }
  EXPECT_EQ(readFile("closed.txt"), "24-12-2026 1930 -3\n");
  ASSERT_EQ(admin({"open", "24-12-2026", "1930", "-3"}).status, 0);

  // The close holds the lock while an operator's booking comes: it must
  // look at closed.txt under the lock, not before.
  struct Holding : FileCalls {
    std::function<void()> atLock;
    void stepReached(WriterStep step) override {
      if (step == WriterStep::locked && atLock) std::exchange(atLock, nullptr)();
    }
  } calls;
  ProgramRun sale;
  std::thread selling;
  calls.atLock = [&] {
    selling = std::thread([&] { sale = runVelvarin(dir_.string(), booking("2") + "7\n"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  };
  WriterSetup setup;
  setup.calls = &calls;
  const ClosedChange change =
      closeShow(ticketPath(), *showKeyOf("24-12-2026", "1930", "-3"), setup);
  EXPECT_TRUE(change.status.ok() && change.changed);
  selling.join();
  EXPECT_NE(sale.output.find(kClosed), std::string::npos) << sale.output;
  EXPECT_EQ(readFile("ticket.txt"), record("1"));
}

// Promise: each close and open that changes closed.txt is journalled, in
// the ticket file's journal, before it is made; one that changes nothing
// is not.
TEST_F(ClosingShows, JournalWhatChangesTheList) {
  writeFile("ticket.txt", record("1"));
  const std::string show = R"("show":{"date":"24-12-2026","time":1930,"house":-3})";
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"close", "24-12-2026", "1930", "-3"},
                                             {"close", "24-12-2026", "1930", "-3"},
                                             {"open", "24-12-2026", "1930", "-3"},
                                             {"open", "24-12-2026", "1930", "-3"}}) {
    admin(args);
  }
  EXPECT_EQ(journalEntries(readFile("ticket.txt.journal").value_or("")),
            (std::vector<std::string>{
                R"({"id":1,"time":"T","user":"U","action":"close",)" + show +
                    R"(,"check":{"file":"closed","inode":I}})",
                R"({"id":2,"time":"T","user":"U","action":"open",)" + show +
                    R"(,"previous":{"id":1,"made":true},"check":{"file":"closed","inode":I}})",
            }));

  // Killed once its entry is written: the next change tells it was not made.
  auto close = [](const AdminRun& run) {
    return closeShows(run, {"25-12-2026", "2000", "1"}, true);
  };
  EXPECT_EQ(killedWhenJournalled(ticketPath(), close), 0);
  EXPECT_EQ(readFile("closed.txt"), "");
  ASSERT_EQ(admin({"close", "25-12-2026", "2000", "1"}).status, 0);
  EXPECT_EQ(readFile("closed.txt"), "25-12-2026 2000 1\n");
  const std::vector<std::string> entries =
      journalEntries(readFile("ticket.txt.journal").value_or(""));
  ASSERT_EQ(entries.size(), 4U);
  EXPECT_NE(entries[3].find(R"("previous":{"id":3,"made":false})"), std::string::npos);
}

// Promise: without a ticket file, a close makes it empty, so that its
// entry is written under the file's lock as any other.
TEST_F(ClosingShows, CloseBeforeTheFirstBookingMakesTheFileToJournalUnder) {
  ASSERT_EQ(admin({"close", "24-12-2026", "1930", "1"}).status, 0);
  EXPECT_EQ(readFile("ticket.txt"), "");
  EXPECT_EQ(readFile("closed.txt"), "24-12-2026 1930 1\n");
  EXPECT_EQ(journalEntries(readFile("ticket.txt.journal").value_or("")).size(), 1U);
}

// Promise: the journal that a close makes is the ticket file's, and takes
// its mode, not that of the list the close rewrites; so does a list the
// close makes.
TEST_F(ClosingShows, TheFilesACloseMakesTakeTheTicketFilesMode) {
  writeFile("ticket.txt", record("1"));
  ASSERT_EQ(chmod(ticketPath().c_str(), 0640), 0);
  const auto modeOf = [&](const std::string& name) {
    struct stat st {};
    EXPECT_EQ(stat(path(name).c_str(), &st), 0) << name;
    return st.st_mode & 07777;
  };
  for (const bool listThere : {true, false}) {
    SCOPED_TRACE(listThere ? "closed.txt there" : "no closed.txt");
    std::filesystem::remove(path("ticket.txt.journal"));
    std::filesystem::remove(path("closed.txt"));
    if (listThere) {
      writeFile("closed.txt", "");
      ASSERT_EQ(chmod(path("closed.txt").c_str(), 0604), 0);
    }
    ASSERT_EQ(admin({"close", "24-12-2026", "1930", "1"}).status, 0);
    EXPECT_EQ(modeOf("ticket.txt.journal"), 0640U);
    EXPECT_EQ(modeOf("closed.txt"), listThere ? 0604U : 0640U);
  }
}

// Promise: a closed.txt the operator may not read refuses every booking,
// naming it; a rewrite keeps closed.txt's owner, or is refused naming it.
TEST_F(ClosingShows, AsOtherUsers) {
  if (!canActAsOthers()) GTEST_SKIP() << "only root can act as other users";
  const UserIds clerk{4401, 4401, {}};
  std::filesystem::permissions(dir_, std::filesystem::perms(0777));
  writeFile("ticket.txt", record("1"));
  ASSERT_EQ(chmod(ticketPath().c_str(), 0666), 0);
  writeFile("closed.txt", "01-01-2027 1000 1\n");
  ASSERT_EQ(chmod(path("closed.txt").c_str(), 0600), 0);
  EXPECT_EQ(inChild(
                [&] {
                  const ClosedVerdict v = closedVerdict(ticketPath(), "24-12-2026", 1930, 7);
                  return v.state == ClosedVerdict::State::unknown &&
                                 v.why == path("closed.txt") + ": Permission denied"
                             ? 0
                             : 1;
                },
                &clerk),
            0);

  ProgramRun run =
      runAdmin(dir_.string(), {"close", "24-12-2026", "1930", "-3"}, 60, [&] { takeIds(clerk); });
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.errors, "velvarin-admin: closed.txt: Permission denied\n");
  ASSERT_EQ(chmod(path("closed.txt").c_str(), 0666), 0);
  run = runAdmin(dir_.string(), {"close", "24-12-2026", "1930", "-3"}, 60, [&] { takeIds(clerk); });
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.errors.find("velvarin-admin: closed.txt: it belongs to another user"),
            std::string::npos)
      << run.errors;
  EXPECT_EQ(readFile("closed.txt"), "01-01-2027 1000 1\n");

  // Root keeps the clerk's file the clerk's.
  ASSERT_EQ(chown(path("closed.txt").c_str(), clerk.uid, clerk.gid), 0);
  EXPECT_EQ(admin({"close", "24-12-2026", "1930", "-3"}).status, 0);
  struct stat st {};
  ASSERT_EQ(stat(path("closed.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, clerk.uid);
  EXPECT_EQ(st.st_mode & 07777, 0666U);
  EXPECT_EQ(readFile("closed.txt"), "01-01-2027 1000 1\n24-12-2026 1930 -3\n");
}

}  // namespace
