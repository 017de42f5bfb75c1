// Seats: houses.txt beside the ticket file gives houses their seats, and the
// console never sells a show past them, alone or with others at work.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "child.h"
#include "in_child.h"
#include "run_program.h"
#include "scratch_dir.h"
#include "screens.h"
#include "support/record_check.h"
#include "tickets/houses.h"
#include "tickets/unique_fd.h"

namespace {

// The table as one text: "number:seats:name;" per house, then
// "line:message;" per problem.
std::string described(const HouseTable& table) {
  std::string out;
  for (const House& h : table.houses) {
    out += std::to_string(h.number) + ":" + std::to_string(h.seats) + ":" + h.name + ";";
  }
  for (const HouseProblem& p : table.problems) {
    out.append(" ").append(std::to_string(p.line)).append(":").append(p.message).append(";");
  }
  return out;
}

TEST(HouseTable, ReadsWhatAManagerTypes) {
  const struct {
    const char* text;
    const char* table;
  } kCases[] = {
      {"", ""},
      {"1 96\n2 120 Grand Hall\n", "1:96:;2:120:Grand Hall;"},
      {"# house seats name\n\n  \t\n 3\t40  Small  room \r\n#4 10\n", "3:40:Small  room;"},
      {"1 96", "1:96:;"},
      {"01 +5\n", " 1:seats '+5' of house 1 are not a whole number from 0 to 4294967295;"},
      {"-2 4294967295 Max\n007 5\n", "-2:4294967295:Max;7:5:;"},
      // A house of 0 seats is closed.
      {"1 4294967296\n2 0 Closed\n3\n",
       "2:0:Closed; 1:seats '4294967296' of house 1 are not a whole number from 0 to 4294967295;"
       " 3:house 3 has no seats given;"},
      {"one 96\n2147483648 5\n",
       " 1:house 'one' is not a number within 32 bits; 2:house '2147483648' is not a number within "
       "32 bits;"},
      // A house listed twice, or on a bad line, has no limit at all.
      {"1 96\n2 50\n1 80\n", "2:50:; 3:house 1 is listed twice (first on line 1);"},
      {"1 96\n1 x\n", " 2:seats 'x' of house 1 are not a whole number from 0 to 4294967295;"},
      {"h\x1b[2J 3\n", " 1:house 'h^[[2J' is not a number within 32 bits;"},
      {"1 \xC2\x9B"
       "2J\n",
       " 1:seats 'M-^[2J' of house 1 are not a whole number from 0 to 4294967295;"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(described(parseHouses(c.text)), c.table) << c.text;
  }
}

TEST(HouseTable, BesideTheTicketFile) {
  EXPECT_EQ(housesBeside("ticket.txt"), "houses.txt");
  EXPECT_EQ(housesBeside("box/office/t.txt"), "box/office/houses.txt");
  EXPECT_EQ(housesBeside("/t.txt"), "/houses.txt");
}

const std::string kDirectory = "<directory>";

std::string left(const std::string& seats) { return seats + " left for this show.\n"; }
std::string refused(const std::string& seats) { return "Not enough seats! " + left(seats); }

// The prompts up to the house's answer, and those after it.
const std::string kUpToHouse = kAskNo + kAskTexts + kAskTime + kAskGuests + kAskHouse;
const std::string kTypeAndFee = kAskType + kAskFee;
const std::string kReDate = "Re-enter Movie Schedule! It should be a day written DD-MM-YYYY!: ";
const std::string kReGuests = "Re-enter Number of Guests! It should be at least 1!: ";
std::string reGuestsUpTo(const std::string& most) {
  return "Re-enter Number of Guests! It should be between 1 to " + most + "!: ";
}
// A booking in house -3 that is stored, with the seats left before and after.
std::string sold(const std::string& before, const std::string& after) {
  return kUpToHouse + left(before) + kTypeAndFee + kStored + left(after) + kAddAgain + "\n";
}
// A booking refused once its house is known.
std::string refusedAtOnce(const std::string& why) {
  return kUpToHouse + why + "\n" + kAddAgain + "\n";
}

// The answers of a booking up to its house, -3 unless told otherwise.
std::string upToHouse(const std::string& no, const std::string& guests,
                      const std::string& date = "24-12-2026", const std::string& house = "-3") {
  return no + "\nAda\nZootopia\n" + date + "\n1930\n" + guests + "\n" + house + "\n";
}
// A stored booking of show 24-12-2026 1930 in house -3.
std::string stored(const std::string& no, const std::string& guests) {
  return no + "\nAda\nZootopia\n24-12-2026\n1930\n" + guests + "\n-3\nAdult\n150\n\n";
}

struct SeatSession {
  const char* name;
  std::optional<std::string> houses;  // houses.txt; kDirectory for a directory
  std::optional<std::string> ticketBefore;
  std::string input;
  std::string output;
  std::string errors;
  std::optional<std::string> ticketAfter;
};

// Every booking below is for show 24-12-2026 1930 in house -3, of 2 guests,
// unless it says otherwise.
const std::string kOtherShows = record("1", "Ada", "1000") +
                                "2\nAda\nZootopia\n24-12-2027\n1930\n2\n-3\nAdult\n150\n\n"
                                "3\nAda\nZootopia\n24-12-2026\n1930\n2\n4\nAdult\n150\n\n"
                                "4\nAda\nZootopia\n24-12-2026\n1930\nmany\n-3\nAdult\n150\n\n"
                                "5\nAda\nZootopia\n24-12-2026\n1930\n-4\n-3\nAdult\n150\n\n"
                                "6\nAda\nZootopia\n24.12.2026\n1930\n2\n-3\nAdult\n150\n\n";
// One guest each in show 24-12-2026 1930 of house -3, however the file
// spells it.
const std::string kSpellings =
    "1\nAda\nZootopia\n24-12-2026 \n1930\n1\n-3\nAdult\n150\n\n"
    "2\nAda\nZootopia\n 24-12-2026\n01930\n01\n-3\nAdult\n150\n\n"
    "3\r\nAda\r\nZootopia\r\n24-12-2026\r\n1930\r\n1\r\n-3\r\nAdult\r\n150\r\n\r\n"
    "4\nAda\nZootopia\n24-12-2026\n+1930\n +1\n-03\nAdult\n150\n\n"
    "5\nAda\nZootopia\n\t24-12-2026\t\n 1930 \n1 \n -3 \nAdult\n150\n\n"
    "6\nAda\nZootopia\n24-12-2026\n1930\n+01\n-0003\nAdult\n150\n\n"
    "7\nAda\nZootopia\n24-12-2026\n1930\r\n1\r\n-3\r\nAdult\n150\n\n" +
    record("8");
const std::string kCutShort = "1\nAda\nZootopia\n24-12-2026\n1930\n2";
const std::string kTableCannotBeRead = "Seats cannot be checked: houses.txt: Is a directory!";
const std::string kEnd = kStart + kBye;  // after the follow-up's answer

const SeatSession kSeatSessions[] = {
    {"GuestsPastTheSeatsLeftAreAskedAgain", "-3 3 Studio\n", record("1"),
     "1\n" + upToHouse("2", "2") + "1\nAdult\n150\nn\n7\n",
     kStart + kUpToHouse + refused("1 seat") + reGuestsUpTo("1") + left("1 seat") + kTypeAndFee +
         kStored + left("0 seats") + kAddAgain + "\n" + kEnd,
     "", record("1") + stored("2", "1")},
    {"UpToTheLastSeatIsStored", "-3 4\n", record("1"), "1\n" + answers("2") + "n\n7\n",
     kStart + sold("2 seats", "0 seats") + kEnd, "", record("1") + record("2")},
    // Guests that are no number, or fewer than none, take no seat: a
    // booking never gives seats back.
    {"OtherShowsNoNumbersAndNegativeGuestsTakeNoSeat", "-3 2\n", kOtherShows,
     "1\n" + answers("7") + "n\n7\n", kStart + sold("2 seats", "0 seats") + kEnd, "",
     kOtherShows + record("7")},
    {"EverySpellingOfTheShowCounts", "-3 10\n", kSpellings,
     "1\n" + upToHouse("9", "2") + "1\nAdult\n150\nn\n7\n",
     kStart + kUpToHouse + refused("1 seat") + reGuestsUpTo("1") + left("1 seat") + kTypeAndFee +
         kStored + left("0 seats") + kAddAgain + "\n" + kEnd,
     "", kSpellings + stored("9", "1")},
    // A show with no seat left refuses before the ticket type is asked.
    {"BookingsOfOneSessionCountEachOther",
     "-3 4\n",
     {},
     "1\n" + answers("1") + "y\n" + answers("2") + "y\n" + upToHouse("3", "1") + "n\n7\n",
     kStart + sold("4 seats", "2 seats") + sold("2 seats", "0 seats") +
         refusedAtOnce("Not enough seats! 0 seats left for this show.") + kEnd,
     "",
     record("1") + record("2")},
    {"ALongBookingCountsAsAnother", "-3 2\n", record("1", std::string(3 << 20, 'x')),
     "1\n" + upToHouse("2", "1") + "n\n7\n",
     kStart + refusedAtOnce("Not enough seats! 0 seats left for this show.") + kEnd, "",
     record("1", std::string(3 << 20, 'x'))},
    // No guests, or fewer, are no way into a show that is full or past it.
    {"ASoldOutShowTakesNoGuests", "-3 2\n", record("1"),
     "1\n" + upToHouse("2", "0") + "y\n" + upToHouse("3", "-1") + "n\n7\n",
     kStart + refusedAtOnce("Not enough seats! 0 seats left for this show.") +
         refusedAtOnce("Not enough seats! 0 seats left for this show.") + kEnd,
     "", record("1")},
    {"AShowPastItsSeatsTakesNoMore", "-3 1\n", record("1"), "1\n" + upToHouse("2", "0") + "n\n7\n",
     kStart + refusedAtOnce("Not enough seats! 0 seats left for this show.") + kEnd, "",
     record("1")},
    {"ACutShortLastBookingIsCompletedFirst", "-3 4\n", kCutShort, "1\n" + answers("2") + "n\n7\n",
     kStart + sold("4 seats", "2 seats") + kEnd, "", kCutShort + "\n\n\n\n\n" + record("2")},
    // Guests that could give seats back are asked again, after a date that
    // is no calendar day; the date is stored without what surrounds it.
    {"ADateAndGuestsThatCannotBeCountedAreAskedAgain", "-3 4\n", record("1"),
     "1\n" + upToHouse("2", "-2", "24.12.2026") +
         "1-1-2026\n\t24-12-2026 \r\n0\n2\nAdult\n150\nn\n7\n",
     kStart + kUpToHouse + kReDate + kReDate + kReGuests + kReGuests + left("2 seats") +
         kTypeAndFee + kStored + left("0 seats") + kAddAgain + "\n" + kEnd,
     "", record("1") + record("2")},
    {"AroundADayWhiteSpaceAndCRAreDropped",
     "-3 4\n",
     {},
     "1\n" + upToHouse("2", "2", " 24-12-2026\r") + "Adult\n150\nn\n7\n",
     kStart + sold("4 seats", "2 seats") + kEnd,
     "",
     record("2")},
    // Without a limit for the house, every byte is as without houses.txt.
    {"HouseNotListed", "5 10\n4 0\n# no house -3\n\n", record("1"),
     "1\n" + upToHouse("2", "-2", "24.12.2026\r") + "Adult\n150\nn\n7\n",
     kStart + kAllPrompts + kStored + kAddAgain + "\n" + kEnd, "",
     record("1") + "2\nAda\nZootopia\n24.12.2026\r\n1930\n-2\n-3\nAdult\n150\n\n"},
    // A refusal comes before any question is asked again.
    {"AClosedHouseSellsNothing",
     "-3 0 Closed for repairs\n",
     {},
     "1\n" + upToHouse("1", "0", "1-1-2026") + "n\n7\n",
     kStart + refusedAtOnce("House -3 is closed!") + kEnd,
     "",
     {}},
    {"ABadLineRefusesItsHouseAndIsToldOnce", "-3 none\n5 4\n", record("1"),
     "1\n" + upToHouse("2", "2") + "y\n" + upToHouse("3", "2") + "y\n" +
         upToHouse("4", "2", "24-12-2026", "5") + "Adult\n150\n" + "n\n7\n",
     kStart +
         refusedAtOnce("Seats cannot be checked: houses.txt:1: seats 'none' of house -3 are not a "
                       "whole number from 0 to 4294967295!") +
         refusedAtOnce("Seats cannot be checked: houses.txt:1: seats 'none' of house -3 are not a "
                       "whole number from 0 to 4294967295!") +
         kUpToHouse + left("4 seats") + kTypeAndFee + kStored + left("2 seats") + kAddAgain + "\n" +
         kEnd,
     "velvarin: houses.txt:1: seats 'none' of house -3 are not a whole number from 0 to "
     "4294967295\n",
     record("1") + "4\nAda\nZootopia\n24-12-2026\n1930\n2\n5\nAdult\n150\n\n"},
    // Two lines for one house are a doubt, even where they agree.
    {"AHouseListedTwiceSellsNothing",
     "-3 4\n5 4\n-3 4\n",
     {},
     "1\n" + upToHouse("1", "2") + "n\n7\n",
     kStart +
         refusedAtOnce("Seats cannot be checked: houses.txt:3: house -3 is listed twice (first on "
                       "line 1)!") +
         kEnd,
     "velvarin: houses.txt:3: house -3 is listed twice (first on line 1)\n",
     {}},
    // A line that names no house leaves no house's seats known.
    {"ALineNamingNoHouseRefusesEveryHouse",
     "5 4\nfive 4\n",
     {},
     "1\n" + upToHouse("1", "2", "24-12-2026", "7") + "n\n7\n",
     kStart +
         refusedAtOnce("Seats cannot be checked: houses.txt:2: house 'five' is not a number within "
                       "32 bits!") +
         kEnd,
     "velvarin: houses.txt:2: house 'five' is not a number within 32 bits\n",
     {}},
    {"UnreadableTable", kDirectory, record("1"),
     "1\n" + upToHouse("2", "2", "24-12-2026", "7") + "n\n7\n",
     kStart + refusedAtOnce(kTableCannotBeRead) + kEnd, "", record("1")},
};

void PrintTo(const SeatSession& s, std::ostream* os) { *os << s.name; }

class SeatSessions : public ScratchDirTest, public ::testing::WithParamInterface<SeatSession> {};

TEST_P(SeatSessions, BehaveByteForByte) {
  const SeatSession& s = GetParam();
  if (s.houses == kDirectory) {
    std::filesystem::create_directory(path("houses.txt"));
  } else if (s.houses) {
    writeFile("houses.txt", *s.houses);
  }
  if (s.ticketBefore) writeFile("ticket.txt", *s.ticketBefore);
  ProgramRun run = runVelvarin(dir_.string(), s.input);
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.output, s.output);
  EXPECT_EQ(run.errors, s.errors);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(readFile("ticket.txt"), s.ticketAfter);
}

INSTANTIATE_TEST_SUITE_P(Program, SeatSessions, ::testing::ValuesIn(kSeatSessions),
                         [](const auto& info) { return std::string(info.param.name); });

class SeatsBesideTheBoxOffice : public ScratchDirTest {};

// Promise: where ticket.txt is a link, the seats are those of the house
// table beside the file it leads to, whatever table stands beside the link.
TEST_F(SeatsBesideTheBoxOffice, ALinkedTicketFileTakesTheTableOfItsTarget) {
  std::filesystem::create_directory(path("office"));
  writeFile("office/ticket.txt", record("1"));
  writeFile("office/houses.txt", "-3 2 Studio\n");
  writeFile("houses.txt", "-3 100 Elsewhere\n");
  std::filesystem::create_symlink("office/ticket.txt", path("ticket.txt"));
  EXPECT_EQ(housesBeside(path("ticket.txt")), path("office/houses.txt"));
  EXPECT_EQ(housesBeside(path("office/ticket.txt")), path("office/houses.txt"));
  // Links are followed one by one, relative ones from their own directory,
  // to a file that need not exist yet.
  std::filesystem::create_directory(path("till"));
  std::filesystem::create_symlink("../ticket.txt", path("till/ticket.txt"));
  EXPECT_TRUE(std::filesystem::equivalent(housesBeside(path("till/ticket.txt")),
                                          path("office/houses.txt")));
  std::filesystem::create_symlink(path("office/later.txt"), path("later.txt"));
  EXPECT_EQ(housesBeside(path("later.txt")), path("office/houses.txt"));

  ProgramRun run = runVelvarin(dir_.string(), "1\n" + upToHouse("2", "1") + "n\n7\n");
  EXPECT_EQ(run.output,
            kStart + refusedAtOnce("Not enough seats! 0 seats left for this show.") + kEnd);
  EXPECT_EQ(readFile("office/ticket.txt"), record("1"));

  // The first booking through a link makes the file it leads to, within the
  // seats of the table beside that file.
  std::filesystem::remove(path("ticket.txt"));
  std::filesystem::create_symlink("office/new.txt", path("ticket.txt"));
  writeFile("office/houses.txt", "-3 0 Closed\n");
  run = runVelvarin(dir_.string(), "1\n" + upToHouse("2", "1") + "n\n7\n");
  EXPECT_EQ(run.output, kStart + refusedAtOnce("House -3 is closed!") + kEnd);
  EXPECT_FALSE(std::filesystem::exists(path("office/new.txt")));
}

// Promise: a house table the operator may not read sells nothing, since no
// house can be known to be unlisted; the manager's 0600 table, say.
TEST_F(SeatsBesideTheBoxOffice, ATableTheOperatorMayNotReadSellsNothing) {
  if (!canActAsOthers()) GTEST_SKIP() << "only root can act as other users";
  const UserIds clerk{4402, 4402, {}};
  std::filesystem::permissions(dir_, std::filesystem::perms(0777));
  writeFile("ticket.txt", record("1"));
  ASSERT_EQ(chmod(ticketPath().c_str(), 0666), 0);
  writeFile("houses.txt", "5 100 Main\n");
  ASSERT_EQ(chmod(path("houses.txt").c_str(), 0600), 0);
  const ProgramRun run = runVelvarin(dir_.string(), "1\n" + upToHouse("2", "1") + "n\n7\n", {}, 60,
                                     [&] { takeIds(clerk); });
  EXPECT_EQ(
      run.output,
      kStart + refusedAtOnce("Seats cannot be checked: houses.txt: Permission denied!") + kEnd);
  EXPECT_EQ(readFile("ticket.txt"), record("1"));
}

// Promise: each booking's outcome, and the seats left before the ticket type
// is asked, are on the screen while the answers after them wait unread. The
// test holds the writers' lock so that velvarin stops at the last booking's
// append, with every answer typed.
TEST_F(SeatsBesideTheBoxOffice, EachOutcomeIsOnTheScreenBeforeTheNextAnswerIsRead) {
  writeFile("houses.txt", "4 0\n-3 4\n");
  writeFile("ticket.txt", record("1"));
  UniqueFd held(open(path("ticket.txt").c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_TRUE(held.isOpen());
  ASSERT_EQ(flock(held.get(), LOCK_EX), 0);
  Child velvarin(dir_.string(), Link::pipes);
  ASSERT_TRUE(velvarin.started());
  velvarin.type("1\n" + upToHouse("2", "2", "24-12-2026", "4") + "y\n" + answers("3") + "n\n7\n");
  const std::string beforeTheLock =
      refusedAtOnce("House 4 is closed!") + kUpToHouse + left("2 seats");
  EXPECT_TRUE(velvarin.waitFor(beforeTheLock)) << velvarin.output();
  ASSERT_EQ(flock(held.get(), LOCK_UN), 0);
  EXPECT_TRUE(velvarin.waitFor(kTypeAndFee + kStored + left("0 seats") + kAddAgain + "\n" + kEnd))
      << velvarin.output();
  EXPECT_EQ(velvarin.wait(), 0);
  EXPECT_EQ(readFile("ticket.txt"), record("1") + record("3"));
}

class SeatRaces : public ScratchDirTest {};

// Promise: operators selling the last seats of a show at once, while the
// manager cancels bookings of that show, never sell past the seats; each is
// told whether each booking was stored, and every stored one is there.
TEST_F(SeatRaces, OperatorsSellTheLastSeatsWhileTheManagerCancels) {
  const int seats = 100;
  writeFile("houses.txt", "-3 " + std::to_string(seats) + " Studio\n");
  // 80 of the seats are taken: 20 are left, and the manager frees 20 more.
  std::string before;
  for (int n = 5001; n <= 5040; ++n) before += record(std::to_string(n), "Early");
  writeFile("ticket.txt", before);
  const int operators = 4;
  const int each = 40;
  OperatorsAtWork selling(dir_.string(), operators, each);
  for (int n = 5001; n <= 5010; ++n) {
    EXPECT_EQ(runAdmin(dir_.string(), {"cancel", std::to_string(n)}).status, 0);
  }
  const std::vector<ProgramRun>& runs = selling.finish();

  RecordCheck check = checkRecords(readFile("ticket.txt").value_or(""));
  ASSERT_TRUE(check.ok) << check.why;
  int guests = 0;
  std::vector<int> inFile(operators, 0);
  for (const std::string& r : check.records) {
    EXPECT_NE(r.find("\n24-12-2026\n1930\n2\n-3\n"), std::string::npos) << r;
    guests += 2;
    const int number = std::stoi(r);
    EXPECT_FALSE(number >= 5001 && number <= 5010 && r.find("\nEarly\n") != std::string::npos)
        << "cancelled booking " << number << " stays";
    for (int i = 0; i < operators; ++i) {
      inFile[i] += r.find("\noperator " + std::to_string(i) + "\n") != std::string::npos;
    }
  }
  EXPECT_LE(guests, seats);
  int sold = 0;
  for (int i = 0; i < operators; ++i) {
    const std::string& out = runs[i].output;
    EXPECT_EQ(runs[i].status, 0);
    EXPECT_EQ(out.find(kNotFoundFile), std::string::npos);
    int stored = 0;
    int refusals = 0;
    for (std::size_t at = 0; (at = out.find(kStored, at)) != std::string::npos; ++at) ++stored;
    for (std::size_t at = 0; (at = out.find("Not enough seats! ", at)) != std::string::npos; ++at) {
      ++refusals;
    }
    EXPECT_EQ(stored + refusals, each) << "operator " << i;
    EXPECT_EQ(stored, inFile[i]) << "operator " << i;
    sold += stored;
  }
  // The 20 seats free at the start, at least, went to the operators.
  EXPECT_GE(sold, 10);
}

// The guests of every booking in the ticket file `text`, which must be
// whole bookings.
int guestsIn(const std::string& text) {
  RecordCheck records = checkRecords(text);
  EXPECT_TRUE(records.ok) << records.why;
  int guests = 0;
  for (const std::string& r : records.records) {
    // The sixth line of a booking holds its guests.
    std::size_t at = 0;
    for (int line = 0; line < 5; ++line) at = r.find('\n', at) + 1;
    guests += std::stoi(r.substr(at));
  }
  return guests;
}

// Promise: a manager raising a booking's guests, and lowering them again,
// while operators sell the last seats of its show, never takes the show
// past them: each raise is counted against the file as it then stands.
TEST_F(SeatRaces, OperatorsSellWhileTheManagerRaisesGuests) {
  const int seats = 100;
  writeFile("houses.txt", "-3 " + std::to_string(seats) + " Studio\n");
  std::string before;
  for (int n = 5001; n <= 5040; ++n) before += record(std::to_string(n), "Early");
  writeFile("ticket.txt", before);
  OperatorsAtWork selling(dir_.string(), 4, 40);
  for (int round = 0; round < 60; ++round) {
    // Down again every other round, so that the operators and the next
    // raise vie for the seats it frees.
    const bool raise = round % 2 == 0;
    ProgramRun run = runAdmin(dir_.string(), {"amend", "5001", raise ? "guests=12" : "guests=2"});
    if (run.status != 0) {
      EXPECT_TRUE(raise);
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.errors.rfind("velvarin-admin: not enough seats! ", 0), 0) << run.errors;
    }
    // A rewrite is whole when it is in place: the file is read between.
    EXPECT_LE(guestsIn(readFile("ticket.txt").value_or("")), seats) << "round " << round;
  }
  selling.finish();

  EXPECT_LE(guestsIn(readFile("ticket.txt").value_or("")), seats);
  // Nothing for check to report: no show past its seats, no booking torn.
  const ProgramRun check = runAdmin(dir_.string(), {"check"});
  EXPECT_EQ(check.output, "");
  EXPECT_EQ(check.status, 0);
}

}  // namespace
