// Seats: houses.txt beside the ticket file gives houses their seats, and the
// console never sells a show past them, alone or with others at work.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "run_program.h"
#include "scratch_dir.h"
#include "screens.h"
#include "support/record_check.h"
#include "tickets/houses.h"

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
      {"01 +5\n", " 1:seats '+5' of house 1 are not a whole number from 1 to 4294967295;"},
      {"-2 4294967295 Max\n007 5\n", "-2:4294967295:Max;7:5:;"},
      {"1 4294967296\n2 0\n3\n",
       " 1:seats '4294967296' of house 1 are not a whole number from 1 to 4294967295;"
       " 2:seats '0' of house 2 are not a whole number from 1 to 4294967295;"
       " 3:house 3 has no seats given;"},
      {"one 96\n2147483648 5\n",
       " 1:house 'one' is not a number within 32 bits; 2:house '2147483648' is not a number within "
       "32 bits;"},
      // A house listed twice, or on a bad line, has no limit at all.
      {"1 96\n2 50\n1 80\n", "2:50:; 3:house 1 is listed twice (first on line 1);"},
      {"1 96\n1 x\n", " 2:seats 'x' of house 1 are not a whole number from 1 to 4294967295;"},
      {"h\x1b[2J 3\n", " 1:house 'h?[2J' is not a number within 32 bits;"},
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
const std::string kUncounted =
    "Seats cannot be counted! The date must be a day and the guests 1 or more.\n";

// A booking of `guests` typed at the follow-up or the menu.
std::string answersFor(const std::string& no, const std::string& guests) {
  return no + "\nAda\nZootopia\n24-12-2026\n1930\n" + guests + "\n-3\nAdult\n150\n";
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

const SeatSession kSeatSessions[] = {
    {"PastTheSeatsIsRefused", "-3 3 Studio\n", record("1"), "1\n" + answers("2") + "n\n7\n",
     kStart + kAllPrompts + refused("1 seat") + kAddAgain + "\n" + kStart + kBye, "", record("1")},
    {"UpToTheLastSeatIsStored", "-3 4\n", record("1"), "1\n" + answers("2") + "n\n7\n",
     kStart + kAllPrompts + kStored + left("0 seats") + kAddAgain + "\n" + kStart + kBye, "",
     record("1") + record("2")},
    // Guests that are no number, or fewer than none, take no seat: a
    // booking never gives seats back.
    {"OtherShowsNoNumbersAndNegativeGuestsTakeNoSeat", "-3 2\n", kOtherShows,
     "1\n" + answers("7") + "n\n7\n",
     kStart + kAllPrompts + kStored + left("0 seats") + kAddAgain + "\n" + kStart + kBye, "",
     kOtherShows + record("7")},
    {"EverySpellingOfTheShowCounts", "-3 10\n", kSpellings, "1\n" + answers("9") + "n\n7\n",
     kStart + kAllPrompts + refused("1 seat") + kAddAgain + "\n" + kStart + kBye, "", kSpellings},
    {"BookingsOfOneSessionCountEachOther",
     "-3 5\n",
     {},
     "1\n" + answers("1") + "y\n" + answers("2") + "y\n" + answers("3") + "n\n7\n",
     kStart + kAllPrompts + kStored + left("3 seats") + kAddAgain + "\n" + kAllPrompts + kStored +
         left("1 seat") + kAddAgain + "\n" + kAllPrompts + refused("1 seat") + kAddAgain + "\n" +
         kStart + kBye,
     "",
     record("1") + record("2")},
    {"ALongBookingCountsAsAnother", "-3 3\n", record("1", std::string(3 << 20, 'x')),
     "1\n" + answers("2") + "n\n7\n",
     kStart + kAllPrompts + refused("1 seat") + kAddAgain + "\n" + kStart + kBye, "",
     record("1", std::string(3 << 20, 'x'))},
    {"NoFileIsMadeForARefusedBooking",
     "-3 1\n",
     {},
     "1\n" + answers("1") + "n\n7\n",
     kStart + kAllPrompts + refused("1 seat") + kAddAgain + "\n" + kStart + kBye,
     "",
     {}},
    // Guests below 1 cannot be counted against the seats: a booking of
    // none adds nothing, and one of fewer would give seats back.
    {"NoGuestsOrFewerAreRefused", "-3 2\n", record("1"),
     "1\n" + answersFor("2", "0") + "y\n" + answersFor("3", "-1") + "n\n7\n",
     kStart + kAllPrompts + kUncounted + kAddAgain + "\n" + kAllPrompts + kUncounted + kAddAgain +
         "\n" + kStart + kBye,
     "", record("1")},
    // A show sold past its seats before they were listed stays past them.
    {"AShowPastItsSeatsTakesNoMore", "-3 1\n", record("1"), "1\n" + answersFor("2", "1") + "n\n7\n",
     kStart + kAllPrompts + refused("0 seats") + kAddAgain + "\n" + kStart + kBye, "", record("1")},
    {"ACutShortLastBookingIsCompletedFirst", "-3 4\n", kCutShort, "1\n" + answers("2") + "n\n7\n",
     kStart + kAllPrompts + kStored + left("2 seats") + kAddAgain + "\n" + kStart + kBye, "",
     kCutShort + "\n\n\n\n\n" + record("2")},
    // Without a limit for the house, every byte is as without houses.txt.
    {"HouseNotListed", "5 10\n# no house -3\n\n", record("1"), "1\n" + answers("2") + "n\n7\n",
     kStart + kAllPrompts + kStored + kAddAgain + "\n" + kStart + kBye, "",
     record("1") + record("2")},
    {"BadLinesAreToldOnce", "-3 none\n7 0 Small\n", record("1"),
     "1\n" + answers("2") + "y\n" + answers("3") + "n\n7\n",
     kStart + kAllPrompts + kStored + kAddAgain + "\n" + kAllPrompts + kStored + kAddAgain + "\n" +
         kStart + kBye,
     "velvarin: houses.txt:1: seats 'none' of house -3 are not a whole number from 1 to "
     "4294967295\n"
     "velvarin: houses.txt:2: seats '0' of house 7 are not a whole number from 1 to 4294967295\n",
     record("1") + record("2") + record("3")},
    {"UnreadableTable", kDirectory, record("1"), "1\n" + answers("2") + "n\n7\n",
     kStart + kAllPrompts + kStored + kAddAgain + "\n" + kStart + kBye, "",
     record("1") + record("2")},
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

}  // namespace
