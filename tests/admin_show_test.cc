// velvarin-admin and the shows: what check says of a show sold past its
// house's seats or showing two movies, and the bookings of one show listed
// and cancelled; several bookings cancelled at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "run_program.h"
#include "scratch_dir.h"

namespace {

// A booking of show 24-12-2026 1930 in `house`, unless other lines are given.
std::string booking(const std::string& number, const std::string& movie, const std::string& guests,
                    const std::string& house = "3", const std::string& time = "1930",
                    const std::string& date = "24-12-2026") {
  return number + "\nAda\n" + movie + "\n" + date + "\n" + time + "\n" + guests + "\n" + house +
         "\nAdult\n150\n\n";
}

// One run of velvarin-admin and everything it should leave behind: its standard output and error,
// its exit status and the ticket file.
struct Case {
  const char* name;
  std::string file;
  std::optional<std::string> houses;  // houses.txt beside the ticket file
  std::vector<std::string> args;
  std::string output;
  std::string errors;
  // In these cases the status is 0 when all went well, 1 when check found problems or nothing
  // matched, and 2 when the command was refused or could not run.
  int status;
  std::optional<std::string> after;  // the ticket file after, if it changed
};

// All cases of a test share one scratch directory, so each is run through expect, which resets the
// files first.
class AdminShows : public ScratchDirTest {
 protected:
  // Deletes both files before writing them, so a house table from an earlier case never applies to
  // a case whose houses is empty.
  void expect(const Case& c) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(ticketPath());
    std::filesystem::remove(path("houses.txt"));
    writeFile("ticket.txt", c.file);
    if (c.houses) writeFile("houses.txt", *c.houses);
    ProgramRun run = runAdmin(dir_.string(), c.args);
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_EQ(run.status, c.status);
    // A case without after demands the ticket file byte for byte as written, which is how dry runs
    // and refused commands show that they changed nothing.
    EXPECT_EQ(readFile("ticket.txt"), c.after.value_or(c.file));
  }
};

// Check reports nothing of the first line, which starts with '#'. House 3 has 6 seats and a name;
// house 4 has 2 seats and no name.
const std::string kHouses = "# house seats name\n3 6 Big\n4 2\n";

// Each booking past a show's seats is named where it stands; the show's
// total, known only at the end, follows the rest.
TEST_F(AdminShows, CheckTellsEveryBookingPastAShowsSeatsAndTheShowsTotal) {
  // House 3 has 10 seats and house 4 has 2.
  const std::string kTen = "3 10\n4 2\n";
  const Case cases[] = {
      {"8, 6 and 4 guests in 10 seats",
       booking("1", "IT", "8") + booking("2", "IT", "6") + booking("3", "IT", "4"),
       kTen,
       {"check"},
       "ticket.txt:11: booking 2 takes show 24-12-2026 1930 house 3 past its 10 seats by 4 guests\n"
       "ticket.txt:21: booking 3 adds 4 guests to show 24-12-2026 1930 house 3 past its 10 seats\n"
       "ticket.txt:11: show 24-12-2026 1930 house 3 sold past its 10 seats: 18 guests of 10, 8 "
       "over\n",
       "",
       1,
       {}},
      // Bookings that take no seat are past nothing; totals come in the
      // order the shows went past their seats.
      {"two shows, interleaved, with bookings of no seat",
       booking("1", "IT", "2", "4") + booking("2", "IT", "9") + booking("3", "IT", "0", "4") +
           booking("4", "IT", "1", "4") + booking("5", "IT", "2") + booking("6", "IT", "-1") +
           booking("x\x1b", "IT", "1", "4"),
       kTen,
       {"check"},
       "ticket.txt:31: booking 4 takes show 24-12-2026 1930 house 4 past its 2 seats by 1 guest\n"
       "ticket.txt:41: booking 5 takes show 24-12-2026 1930 house 3 past its 10 seats by 1 guest\n"
       "ticket.txt:51: guests '-1' take no seat of show 24-12-2026 1930 house 3: counted as none\n"
       "ticket.txt:61: booking number 'x^[' is not 1 to 9999 in plain decimal\n"
       "ticket.txt:61: booking 'x^[' adds 1 guest to show 24-12-2026 1930 house 4 past its 2 "
       "seats\n"
       "ticket.txt:31: show 24-12-2026 1930 house 4 sold past its 2 seats: 4 guests of 2, 2 over\n"
       "ticket.txt:41: show 24-12-2026 1930 house 3 sold past its 10 seats: 11 guests of 10, 1 "
       "over\n",
       "",
       1,
       {}},
  };
  // Each case runs against freshly written files, so none sees what another left.
  for (const Case& c : cases) expect(c);
}

// The crossing booking is named once, with "takes ... by", and each later booking of the show with
// "adds", mixed in line order with the bookings' other problems.
TEST_F(AdminShows, CheckTellsAShowSoldPastItsSeatsAtTheBookingsThatDoIt) {
  const Case cases[] = {
      {"exactly the seats are fine",
       booking("1", "IT", "2") + booking("2", "IT", "4"),
       kHouses,
       {"check"},
       "",
       "",
       0,
       {}},
      {"past them at the crossing booking, once, in line order with the rest",
       booking("1", "IT", "2") + booking("2", "IT", "3") + booking("3", "IT", "4") + "\n" +
           booking("4", "IT", "x") + booking("5", "IT", "9"),
       kHouses,
       {"check"},
       "ticket.txt:21: booking 3 takes show 24-12-2026 1930 house 3 past its 6 seats by 3 guests\n"
       "ticket.txt:31: booking not followed by exactly one empty line\n"
       "ticket.txt:37: number of guests 'x' is not a 32-bit integer in plain decimal\n"
       "ticket.txt:42: booking 5 adds 9 guests to show 24-12-2026 1930 house 3 past its 6 seats\n"
       "ticket.txt:21: show 24-12-2026 1930 house 3 sold past its 6 seats: 18 guests of 6, 12 "
       "over\n",
       "",
       1,
       {}},
      // A negative booking gives no seat back.
      {"past them, with a negative booking before",
       booking("1", "IT", "-2") + booking("2", "IT", "8") + booking("3", "IT", "1"),
       kHouses,
       {"check"},
       "ticket.txt:1: guests '-2' take no seat of show 24-12-2026 1930 house 3: counted as none\n"
       "ticket.txt:11: booking 2 takes show 24-12-2026 1930 house 3 past its 6 seats by 2 guests\n"
       "ticket.txt:21: booking 3 adds 1 guest to show 24-12-2026 1930 house 3 past its 6 seats\n"
       "ticket.txt:11: show 24-12-2026 1930 house 3 sold past its 6 seats: 9 guests of 6, 3 over\n",
       "",
       1,
       {}},
      {"each show on its own: date text, time and house",
       booking("1", "IT", "2", "4") + booking("2", "IT", "2", "4", "2000") +
           booking("3", "IT", "2", "4", "1930", "25-12-2026") + booking("4", "IT", "1", "4") +
           booking("5", "IT", "2", "3"),
       kHouses,
       {"check"},
       "ticket.txt:31: booking 4 takes show 24-12-2026 1930 house 4 past its 2 seats by 1 guest\n"
       "ticket.txt:31: show 24-12-2026 1930 house 4 sold past its 2 seats: 3 guests of 2, 1 over\n",
       "",
       1,
       {}},
      {"houses not in the table have no limit",
       booking("1", "IT", "900", "5") + booking("2", "IT", "900", "5"),
       kHouses,
       {"check"},
       "",
       "",
       0,
       {}},
      {"no house table, no limit",
       booking("1", "IT", "900") + booking("2", "IT", "900"),
       {},
       {"check"},
       "",
       "",
       0,
       {}},
      // "+5" and "03" are reported as values, and count as 5 and 3 in their
      // show; "0930" is another show's time.
      {"numbers however written count as their values",
       booking("1", "IT", "5") + booking("2", "IT", "+5") + booking("3", "IT", "5", "03") +
           booking("4", "IT", "5", "3", "0930") + booking("5", "Zootopia", "1"),
       kHouses,
       {"check"},
       "ticket.txt:11: booking 2 takes show 24-12-2026 1930 house 3 past its 6 seats by 4 guests\n"
       "ticket.txt:16: number of guests '+5' is not a 32-bit integer in plain decimal\n"
       "ticket.txt:21: booking 3 adds 5 guests to show 24-12-2026 1930 house 3 past its 6 seats\n"
       "ticket.txt:27: house number '03' is not a 32-bit integer in plain decimal\n"
       "ticket.txt:35: show time '0930' is not 1000 to 2300 in plain decimal\n"
       "ticket.txt:41: show 24-12-2026 1930 house 3 also shows 'Zootopia' besides 'IT' (line 1)\n"
       "ticket.txt:41: booking 5 adds 1 guest to show 24-12-2026 1930 house 3 past its 6 seats\n"
       "ticket.txt:11: show 24-12-2026 1930 house 3 sold past its 6 seats: 16 guests of 6, 10 "
       "over\n",
       "",
       1,
       {}},
  };
  for (const Case& c : cases) expect(c);
}

// A show's movie is set by its first booking, and only the first booking of another movie is told,
// however many follow; letter case counts, so one capital in the middle makes another movie.
TEST_F(AdminShows, CheckTellsAShowOfTwoMoviesOnceAtTheFirstOther) {
  const Case cases[] = {
      {"a second and a third movie",
       booking("1", "A", "1") + booking("2", "A", "1") + booking("3", "B", "1") +
           booking("4", "C", "1") + booking("5", "B", "1"),
       {},
       {"check"},
       "ticket.txt:21: show 24-12-2026 1930 house 3 also shows 'B' besides 'A' (line 1)\n",
       "",
       1,
       {}},
      {"movies that differ only in the middle",
       booking("1", "Lord of the Rings: Part One", "1") +
           booking("2", "Lord of THE Rings: Part One", "1"),
       {},
       {"check"},
       "ticket.txt:11: show 24-12-2026 1930 house 3 also shows 'Lord of THE Rings: Part One' "
       "besides 'Lord of the Rings: Part One' (line 1)\n",
       "",
       1,
       {}},
      // Each digit of the time tells shows apart.
      {"shows a minute apart",
       booking("1", "A", "1", "3", "1931") + booking("2", "B", "1", "3", "1932") +
           booking("3", "C", "1", "3", "1931") + booking("4", "D", "1", "3", "2031"),
       {},
       {"check"},
       "ticket.txt:21: show 24-12-2026 1931 house 3 also shows 'C' besides 'A' (line 1)\n",
       "",
       1,
       {}},
      {"movies of other shows do not count",
       booking("1", "A", "1") + booking("2", "B", "1", "4") + booking("3", "A", "1"),
       {},
       {"check"},
       "",
       "",
       0,
       {}},
      {"told in line order with the booking's other problems, seats after the movie",
       booking("1", "A", "6") + booking("02", "B\r", "1") + booking("3", "B", "1"),
       kHouses,
       {"check"},
       "ticket.txt:11: booking number '02' is not 1 to 9999 in plain decimal\n"
       "ticket.txt:11: show 24-12-2026 1930 house 3 also shows 'B^M' besides 'A' (line 1)\n"
       "ticket.txt:11: booking 02 takes show 24-12-2026 1930 house 3 past its 6 seats by 1 guest\n"
       "ticket.txt:13: line ends in CR\n"
       "ticket.txt:21: booking 3 adds 1 guest to show 24-12-2026 1930 house 3 past its 6 seats\n"
       "ticket.txt:11: show 24-12-2026 1930 house 3 sold past its 6 seats: 8 guests of 6, 2 over\n",
       "",
       1,
       {}},
  };
  for (const Case& c : cases) expect(c);
}

// Plain bookings' shows are looked up a few bookings late, the others' at
// once (as with --duplicates, every one): both must say the same, in the
// same order, over many shows met in no order.
TEST_F(AdminShows, CheckSaysTheSameOfShowsLookedUpLateOrAtOnce) {
  // The file is built in this process from a fixed seed, so each run of the test checks the same
  // bookings.
  std::string file;
  std::uint32_t random = 7;
  // A linear congruential step modulo 2^32 by unsigned wrap-around. The low 8 bits, which repeat
  // quickly in such a generator, are dropped before taking the remainder, which gives 0 to below -
  // 1.
  auto next = [&](std::uint32_t below) {
    random = random * 1103515245 + 12345;
    return (random >> 8) % below;
  };
  // Numbers n % 9999 + 1 run from 2 to 6001 without repeats, so no booking stands twice by its
  // number.
  for (int n = 1; n <= 6000; ++n) {
    // About one booking in 40 names another movie, which gives shows of two movies.
    const std::string movie = next(40) == 0 ? "Zootopia" : "IT";
    // Now and then a value that only the full check looks at.
    const std::string guests = next(50) == 0 ? "+1" : std::to_string(next(5));
    // Five houses, four times from 1000 to 1300 and three days make 60 shows; house 5 is not in
    // the table below and so has no limit.
    file +=
        booking(std::to_string(n % 9999 + 1), movie, guests, std::to_string(next(5) + 1),
                std::to_string(1000 + 100 * next(4)), std::to_string(10 + next(3)) + "-12-2026");
  }
  writeFile("ticket.txt", file);
  // About 100 bookings of about 2 guests each fall in every show, so house 1's 30 seats are sure
  // to be passed.
  writeFile("houses.txt", "1 30\n2 60\n3 90\n4 200\n");
  ProgramRun late = runAdmin(dir_.string(), {"check"});
  // --duplicates also prints warnings of its own, lines holding ": warning: ", which the loop
  // below drops before the comparison.
  ProgramRun atOnce = runAdmin(dir_.string(), {"check", "--duplicates"});
  std::string problems;
  for (std::size_t at = 0; at < atOnce.output.size();) {
    // Taking one past the newline keeps the newline with its line and starts the next line there.
    const std::size_t end = atOnce.output.find('\n', at) + 1;
    const std::string line = atOnce.output.substr(at, end - at);
    if (line.find(": warning: ") == std::string::npos) problems += line;
    at = end;
  }
  // These make sure the file raised seat, movie and full-check problems, so the comparison below
  // cannot pass just because both outputs are empty.
  EXPECT_EQ(late.status, 1);
  EXPECT_NE(late.output.find("past its 30 seats"), std::string::npos);
  EXPECT_NE(late.output.find("also shows 'Zootopia'"), std::string::npos);
  EXPECT_NE(late.output.find("'+1'"), std::string::npos);
  EXPECT_EQ(late.output, problems);
}

// Problems of houses.txt come before any of ticket.txt, each at its own line. A house listed twice
// loses its limit altogether, so 9 guests in house 3 are not reported, though both entries give
// fewer seats.
TEST_F(AdminShows, CheckTellsTheHouseTableFirst) {
  const Case cases[] = {
      {"its problems, each a problem",
       booking("1", "IT", "1") + booking("x", "IT", "1"),
       "3 6\nx 5\n4\n3 7\n",
       {"check"},
       "houses.txt:2: house 'x' is not a number within 32 bits\n"
       "houses.txt:3: house 4 has no seats given\n"
       "houses.txt:4: house 3 is listed twice (first on line 1)\n"
       "ticket.txt:11: booking number 'x' is not 1 to 9999 in plain decimal\n",
       "",
       1,
       {}},
      {"a house listed twice has no limit",
       booking("1", "IT", "9"),
       "3 6\n3 7\n",
       {"check"},
       "houses.txt:2: house 3 is listed twice (first on line 1)\n",
       "",
       1,
       {}},
      {"even with the same seats",
       booking("1", "IT", "1"),
       "3 6\n3 6\n",
       {"check"},
       "houses.txt:2: house 3 is listed twice (first on line 1)\n",
       "",
       1,
       {}},
      // A closed house has no seats to sell, nor any to count against.
      {"a closed house is no problem",
       booking("1", "IT", "9"),
       "3 0 Closed\n",
       {"check"},
       "",
       "",
       0,
       {}},
      {"named by --houses",
       booking("1", "IT", "3"),
       {},
       {"--houses", "rooms.txt", "check"},
       "",
       "velvarin-admin: rooms.txt: No such file or directory\n",
       2,
       {}},
  };
  for (const Case& c : cases) expect(c);
  // rooms.txt gives house 3 two seats where houses.txt gives six, so the 3 guests are reported
  // only if --houses replaces the default table.
  writeFile("rooms.txt", "3 2\n");
  // Unlike the missing rooms.txt above, which stops the run on standard error with status 2 before
  // anything is checked.
  expect(
      {"the table --houses names",
       booking("1", "IT", "3"),
       kHouses,
       {"--houses", "rooms.txt", "check"},
       "ticket.txt:1: booking 1 takes show 24-12-2026 1930 house 3 past its 2 seats by 1 guest\n"
       "ticket.txt:1: show 24-12-2026 1930 house 3 sold past its 2 seats: 3 guests of 2, 1 over\n",
       "",
       1,
       {}});
}

// A house table that is there but cannot be read is a problem, as the
// console sells nothing beside it; the rest is checked without limits.
TEST_F(AdminShows, CheckTellsAHouseTableItCannotRead) {
  // The second booking's number 'x' gives check something to report after the table.
  writeFile("ticket.txt", booking("1", "IT", "1") + booking("x", "IT", "1"));
  // A directory at the table's name exists, but it cannot be read as a file.
  std::filesystem::create_directory(path("houses.txt"));
  ProgramRun run = runAdmin(dir_.string(), {"check"});
  // check tells the unreadable table on its standard output like any other problem, with status 1,
  // and then checks the bookings without limits; the houses command below prints it as an error
  // instead.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output,
            "houses.txt: Is a directory\n"
            "ticket.txt:11: booking number 'x' is not 1 to 9999 in plain decimal\n");
  EXPECT_EQ(run.errors, "");
  ProgramRun houses = runAdmin(dir_.string(), {"houses"});
  EXPECT_EQ(houses.status, 1);
  EXPECT_EQ(houses.output, "");
  EXPECT_EQ(houses.errors, "velvarin-admin: houses.txt: Is a directory\n");
}

// Two shows of 24-12-2026 in house 3, another date's, and a hand-edited
// booking with CR LF lines, a number with text after it and no empty line
// after it: a show is every booking of its day, time and house, however
// written, and every byte but the show's bookings stays.
const std::string kOther = booking("7", "IT", "1", "3", "2000");
// Nine CR LF lines: every field of this booking ends in CR, its number has " x" after it, and no
// empty line follows it.
const std::string kEdited = "9 x\r\nBo\r\nIT\r\n24-12-2026\r\n1930\r\n1\r\n3\r\nVIP\r\n5\r\n";
const std::string kShows = booking("42", "IT", "2") + kOther + booking("8", "IT", "+3") + kEdited +
                           "\n\n" + booking("5", "IT", "1", "3", "1930", "25-12-2026") +
                           booking("6", "IT", "1", "+3", "1930");

// Bookings are listed in file order. CSV rows end in CR LF and quote fields holding CR, a table
// shows CR as ^M, and JSON writes numbers unquoted, one object per line.
TEST_F(AdminShows, ListShowListsTheBookingsOfOneShowInEveryFormat) {
  // Values on the command line may have white space around them, a sign and leading zeros, unlike
  // the file's values, which check flags. No match gives status 1. A date not written DD-MM-YYYY,
  // or a number past 32 bits such as 2147483648 (one past the largest signed 32-bit value), is a
  // usage error with status 2.
  const Case cases[] = {
      {"table",
       kShows,
       {},
       {"list", "--show", "24-12-2026", "1930", "3"},
       "line  booking  customer  movie  date            time  guests  house  type   fee\n"
       "   1       42  Ada       IT     24-12-2026      1930       2      3  Adult  150\n"
       "  21        8  Ada       IT     24-12-2026      1930      +3      3  Adult  150\n"
       "  31        9  Bo^M      IT^M   24-12-2026^M  1930^M     1^M    3^M  VIP^M  5^M\n"
       "  52        6  Ada       IT     24-12-2026      1930       1     +3  Adult  150\n",
       "",
       0,
       {}},
      {"csv, the show typed with white space, a sign and leading zeros",
       kShows,
       {},
       {"list", "--show", " 24-12-2026\r", " +01930", "003 ", "--format", "csv"},
       "booking,customer,movie,date,time,guests,house,type,fee\r\n"
       "42,Ada,IT,24-12-2026,1930,2,3,Adult,150\r\n"
       "8,Ada,IT,24-12-2026,1930,+3,3,Adult,150\r\n"
       "9,\"Bo\r\",\"IT\r\",\"24-12-2026\r\",\"1930\r\",\"1\r\",\"3\r\",\"VIP\r\",\"5\r\"\r\n"
       "6,Ada,IT,24-12-2026,1930,1,+3,Adult,150\r\n",
       "",
       0,
       {}},
      {"json",
       kShows,
       {},
       {"list", "--show", "24-12-2026", "2000", "3", "--format", "json"},
       "{\"line\":11,\"booking\":7,\"customer\":\"Ada\",\"movie\":\"IT\",\"date\":\"24-12-2026\","
       "\"time\":2000,\"guests\":1,\"house\":3,\"type\":\"Adult\",\"fee\":150}\n",
       "",
       0,
       {}},
      {"none",
       kShows,
       {},
       {"list", "--show", "24-12-2026", "1930", "4"},
       "",
       "velvarin-admin: no booking in show 24-12-2026 1930 house 4\n",
       1,
       {}},
      {"a date that is no calendar day",
       kShows,
       {},
       {"list", "--show", "24-12-26", "1930", "3", "--format", "csv"},
       "",
       "velvarin-admin: --show: '24-12-26' is not a day written DD-MM-YYYY\n"
       "Try 'velvarin-admin --help' for more information.\n",
       2,
       {}},
      {"a time that is no number",
       kShows,
       {},
       {"list", "--show", "24-12-2026", "7pm", "3"},
       "",
       "velvarin-admin: --show: '7pm' is not a whole number within 32 bits\n"
       "Try 'velvarin-admin --help' for more information.\n",
       2,
       {}},
      {"a house past 32 bits",
       kShows,
       {},
       {"list", "--show", "24-12-2026", "1930", "2147483648"},
       "",
       "velvarin-admin: --show: '2147483648' is not a whole number within 32 bits\n"
       "Try 'velvarin-admin --help' for more information.\n",
       2,
       {}},
  };
  for (const Case& c : cases) expect(c);
}

// Every misuse of --show with cancel gets this one message and status 2.
const std::string kShowAlone =
    "velvarin-admin: --show takes exactly a date, a time and a house, and cannot be combined "
    "with booking numbers, --line or --all\nTry 'velvarin-admin --help' for more information.\n";

// The whole show goes in one cancel, listed with a refund column; with --dry-run the listing is
// the same and the file stays as it was.
TEST_F(AdminShows, CancelShowRemovesEveryBookingOfTheShowAtOnce) {
  // What is left once the show's four bookings go: booking 7, one of the two empty lines after the
  // edited booking (the other goes with it), and booking 5 of another day.
  const std::string left = kOther + "\n" + booking("5", "IT", "1", "3", "1930", "25-12-2026");
  // The edited booking's fee '5\r' refunds 5, so the refunds add up to 150 + 150 + 5 + 150 = 455,
  // the table's total.
  const std::string shown =
      "booking,customer,movie,date,time,guests,house,type,fee,refund\r\n"
      "42,Ada,IT,24-12-2026,1930,2,3,Adult,150,150\r\n"
      "8,Ada,IT,24-12-2026,1930,+3,3,Adult,150,150\r\n"
      "9,\"Bo\r\",\"IT\r\",\"24-12-2026\r\",\"1930\r\",\"1\r\",\"3\r\",\"VIP\r\",\"5\r\",5\r\n"
      "6,Ada,IT,24-12-2026,1930,1,+3,Adult,150,150\r\n";
  // The JSON case removes only booking 7, typed as house '+3', so the file keeps booking 42 and
  // everything after booking 7.
  const Case cases[] = {
      {"csv",
       kShows,
       {},
       {"cancel", "--show", "24-12-2026", "1930", "3", "--format", "csv"},
       shown,
       "",
       0,
       left},
      {"dry run",
       kShows,
       {},
       {"cancel", "--show", "24-12-2026", "1930", "3", "--format", "csv", "--dry-run"},
       shown,
       "",
       0,
       {}},
      {"table",
       kShows,
       {},
       {"cancel", "--show", "24-12-2026", "1930", "3"},
       "line  booking  customer  movie  date            time  guests  house  type   fee  refund\n"
       "   1       42  Ada       IT     24-12-2026      1930       2      3  Adult  150     150\n"
       "  21        8  Ada       IT     24-12-2026      1930      +3      3  Adult  150     150\n"
       "  31        9  Bo^M      IT^M   24-12-2026^M  1930^M     1^M    3^M  VIP^M  5^M       5\n"
       "  52        6  Ada       IT     24-12-2026      1930       1     +3  Adult  150     150\n"
       "cancelled 4 bookings, refund 455\n",
       "",
       0,
       left},
      {"json, the house typed +3",
       kShows,
       {},
       {"cancel", "--show", "24-12-2026", "2000", "+3", "--format", "json"},
       "{\"line\":11,\"booking\":7,\"customer\":\"Ada\",\"movie\":\"IT\",\"date\":\"24-12-2026\","
       "\"time\":2000,\"guests\":1,\"house\":3,\"type\":\"Adult\",\"fee\":150,\"refund\":150}\n",
       "",
       0,
       booking("42", "IT", "2") + kShows.substr(booking("42", "IT", "2").size() + kOther.size())},
      {"none",
       kShows,
       {},
       {"cancel", "--show", "24-12-2026", "1931", "3"},
       "",
       "velvarin-admin: no booking in show 24-12-2026 1931 house 3\n",
       1,
       {}},
      // --show takes three values and stands alone: numbers before or
      // after it, --all, or a value short are all told the same way.
      {"not with a number",
       kShows,
       {},
       {"cancel", "42", "--show", "24-12-2026", "1930", "3"},
       "",
       kShowAlone,
       2,
       {}},
      {"not with a number after it",
       kShows,
       {},
       {"cancel", "--show", "24-12-2026", "1930", "3", "42"},
       "",
       kShowAlone,
       2,
       {}},
      {"not with --all",
       kShows,
       {},
       {"cancel", "--all", "--show", "24-12-2026", "1930", "3"},
       "",
       kShowAlone,
       2,
       {}},
      {"not with a value short",
       kShows,
       {},
       {"cancel", "--show", "24-12-2026", "1930"},
       "",
       kShowAlone,
       2,
       {}},
      {"not without values", kShows, {}, {"cancel", "--show"}, "", kShowAlone, 2, {}},
      {"list --show a value short",
       kShows,
       {},
       {"list", "--show", "24-12-2026"},
       "",
       "velvarin-admin: --show takes exactly a date, a time and a house\n"
       "Try 'velvarin-admin --help' for more information.\n",
       2,
       {}},
      {"nothing to cancel",
       kShows,
       {},
       {"cancel"},
       "",
       "velvarin-admin: NUMBER or --show is required\n"
       "Try 'velvarin-admin --help' for more information.\n",
       2,
       {}},
  };
  for (const Case& c : cases) expect(c);
}

// The CSV header of a cancel, and the row of a booking made by booking(),
// its fee refunded.
const std::string kCsvHeader = "booking,customer,movie,date,time,guests,house,type,fee,refund\r\n";
// The refund equals the fee of 150 in every row.
std::string row(const std::string& number, const std::string& guests) {
  return number + ",Ada,IT,24-12-2026,1930," + guests + ",3,Adult,150,150\r\n";
}

// Every number is checked first: one missing or standing twice refuses the whole cancel and leaves
// the file as it was. Otherwise all are removed and shown in file order, not argument order.
TEST_F(AdminShows, CancelOfSeveralNumbersRemovesThemAllOrNone) {
  const std::string a = booking("1", "IT", "1");
  const std::string b = booking("2", "IT", "1");
  const std::string c = booking("3", "IT", "2");
  const std::string file = a + b + c + booking("2", "IT", "3") + booking("4", "IT", "1");
  const Case cases[] = {
      {"all found, shown in file order",
       file,
       {},
       {"cancel", "4", "1", "3", "--format", "csv"},
       kCsvHeader + row("1", "1") + row("3", "2") + row("4", "1"),
       "",
       0,
       b + booking("2", "IT", "3")},
      {"a number given twice counts once",
       file,
       {},
       {"cancel", "3", "1", "3", "--format", "csv"},
       kCsvHeader + row("1", "1") + row("3", "2"),
       "",
       0,
       b + booking("2", "IT", "3") + booking("4", "IT", "1")},
      {"missing ones named, nothing changed",
       file,
       {},
       {"cancel", "1", "9", "3", "12"},
       "",
       "velvarin-admin: no booking numbered 9\nvelvarin-admin: no booking numbered 12\n",
       1,
       {}},
      {"one standing twice refuses the whole cancel",
       file,
       {},
       {"cancel", "1", "2"},
       "",
       "velvarin-admin: booking 2 stands 2 times; name one with --line (or --all to cancel every "
       "one)\nticket.txt:11: booking 2\nticket.txt:31: booking 2\n",
       1,
       {}},
      {"with --all every booking of each",
       file,
       {},
       {"cancel", "1", "2", "--all", "--format", "csv"},
       kCsvHeader + row("1", "1") + row("2", "1") + row("2", "3"),
       "",
       0,
       c + booking("4", "IT", "1")},
      {"dry run",
       file,
       {},
       {"cancel", "4", "1", "--dry-run", "--format", "csv"},
       kCsvHeader + row("1", "1") + row("4", "1"),
       "",
       0,
       {}},
      {"dry run of a missing one",
       file,
       {},
       {"cancel", "4", "5", "--dry-run"},
       "",
       "velvarin-admin: no booking numbered 5\n",
       1,
       {}},
      {"--line with two numbers",
       file,
       {},
       {"cancel", "2", "1", "--line", "11"},
       "",
       "velvarin-admin: --line: names the booking of a single NUMBER\n"
       "Try 'velvarin-admin --help' for more information.\n",
       2,
       {}},
      {"--line with one number",
       file,
       {},
       {"cancel", "2", "--line", "31", "--format", "csv"},
       kCsvHeader + row("2", "3"),
       "",
       0,
       a + b + c + booking("4", "IT", "1")},
  };
  for (const Case& c : cases) expect(c);
}

// Each refused amend ends with this; the refusal has status 2 and leaves the file unchanged.
const std::string kUnforced = "; nothing was changed (--force amends it all the same)\n";

// left is the seats the show has for the amended booking: its seats less the other bookings'
// guests. That is 10 - 5 = 5 for booking 2, whose own 3 guests give way, and 10 - 8 = 2 for a
// booking that moves in.
std::string noSeats(const std::string& left) {
  return "velvarin-admin: not enough seats! " + left + " left for show 24-12-2026 1930 house 3" +
         kUnforced;
}

// An amend adds nothing that check would report of a show: one that would
// is refused, saying why and changing nothing, and --force makes it all the
// same, for check to report.
TEST_F(AdminShows, AmendKeepsAShowWithinItsSeatsAndToOneMovie) {
  // Show 24-12-2026 1930 in house 3 holds 8 guests of its 10 seats, for IT;
  // the other bookings of 3 guests stand a time, a day or a house away.
  const std::string file =
      booking("1", "IT", "5") + booking("2", "IT", "3") + booking("3", "IT", "3", "3", "2000") +
      booking("4", "IT", "3", "3", "1930", "25-12-2026") + booking("5", "IT", "3", "4") +
      booking("6", "Zootopia", "1", "8") + booking("7", "IT", "2", "7");
  // Houses 3 and 4 have 10 seats each; houses 7 and 8, where bookings 7 and 6 stand, are not in
  // the table.
  const std::string houses = "3 10\n4 10\n";
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string errors;
    std::string checkSays;  // once forced; empty: not forced
  } refused[] = {
      {"guests raised", {"amend", "2", "guests=6"}, noSeats("5 seats"), "past its 10 seats by 1"},
      {"moved by its time", {"amend", "3", "time=1930"}, noSeats("2 seats"), "past its 10 seats"},
      {"moved by its date", {"amend", "4", "date=24-12-2026"}, noSeats("2 seats"), "past its"},
      {"moved by its house", {"amend", "5", "house=3"}, noSeats("2 seats"), "past its 10 seats"},
      {"a second movie",
       {"amend", "1", "movie=Zootopia"},
       "velvarin-admin: show 24-12-2026 1930 house 3 shows 'IT' (ticket.txt:11), not 'Zootopia'" +
           kUnforced,
       "also shows 'IT' besides 'Zootopia'"},
      {"moved into a show of another movie",
       {"amend", "6", "house=3", "time=2000"},
       "velvarin-admin: show 24-12-2026 2000 house 3 shows 'IT' (ticket.txt:21), not 'Zootopia'" +
           kUnforced,
       "also shows 'Zootopia' besides 'IT'"},
      {"both at once",
       {"amend", "6", "house=3", "guests=3"},
       noSeats("2 seats") +
           "velvarin-admin: show 24-12-2026 1930 house 3 shows 'IT' (ticket.txt:1), not "
           "'Zootopia'" +
           kUnforced,
       "past its 10 seats"},
      {"guests fewer than none in a house with seats",
       {"amend", "7", "house=3", "guests=-1"},
       "velvarin-admin: guests '-1' cannot be counted against the seats of show 24-12-2026 1930 "
       "house 3" +
           kUnforced,
       "take no seat"},
      {"a dry run", {"amend", "2", "guests=6", "--dry-run"}, noSeats("5 seats"), ""},
  };
  // Both files are written afresh each round, since the forced amend of the round before changed
  // the ticket file.
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    writeFile("ticket.txt", file);
    writeFile("houses.txt", houses);
    ProgramRun run = runAdmin(dir_.string(), c.args);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(readFile("ticket.txt"), file);
    // A dry run is not forced, as it would leave nothing for check to find.
    if (c.checkSays.empty()) continue;
    std::vector<std::string> forced = c.args;
    forced.emplace_back("--force");
    // Forced, the same amend succeeds with no error, and check then reports what it was refused
    // for, with status 1.
    run = runAdmin(dir_.string(), forced);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.status, 0);
    ProgramRun check = runAdmin(dir_.string(), {"check"});
    EXPECT_EQ(check.status, 1);
    EXPECT_NE(check.output.find(c.checkSays), std::string::npos) << check.output;
  }

  // These run with the houses.txt that the last refused round left, houses 3 and 4 with 10 seats
  // each. guests=5 fills exactly 8 - 3 + 5 = 10, guests=4 makes 8 - 5 + 4 = 7, and booking 7's 2
  // guests take the last 2 seats.
  const std::vector<std::string> kept[] = {
      // Its own 3 guests give way to the 5.
      {"amend", "2", "guests=5"},
      {"amend", "1", "guests=4"},
      {"amend", "7", "house=3"},         // the last 2 seats, for IT
      {"amend", "6", "guests=99"},       // house 7 has no seats to count
      {"amend", "3", "movie=Zootopia"},  // alone in its show
      {"amend", "1", "customer=Bo", "fee=1"},
  };
  for (const std::vector<std::string>& args : kept) {
    // The third argument, the change itself, names the round.
    SCOPED_TRACE(args[2]);
    writeFile("ticket.txt", file);
    ProgramRun run = runAdmin(dir_.string(), args);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(readFile("ticket.txt"), file);
    // Each kept amend leaves a file in which check finds nothing.
    EXPECT_EQ(runAdmin(dir_.string(), {"check"}).output, "");
  }

  // A show sold past its seats already may get seats back, and keeps
  // the rest of its bookings' changes that add nothing.
  const std::string over = booking("1", "IT", "8") + booking("2", "IT", "6");
  // over holds 8 + 6 = 14 guests of 10. guests=5 makes 13 and guests=6 keeps 14, so neither adds
  // any, and a fee takes no seat.
  for (const char* change : {"guests=5", "guests=6", "fee=1"}) {
    SCOPED_TRACE(change);
    writeFile("ticket.txt", over);
    ProgramRun run = runAdmin(dir_.string(), {"amend", "2", change});
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.status, 0);
  }
  writeFile("ticket.txt", over);
  // 7 guests would make 15; booking 2 is held to the 10 - 8 = 2 seats booking 1 leaves it.
  EXPECT_EQ(runAdmin(dir_.string(), {"amend", "2", "guests=7"}).errors, noSeats("2 seats"));
}

// Where the house table cannot tell a house's seats, an amend that would
// count them is refused unless forced.
TEST_F(AdminShows, AmendRefusesWhereTheSeatsCannotBeKnown) {
  // Booking 1 in house 3 and booking 2 in house 4, with 2 guests each.
  const std::string file = booking("1", "IT", "2") + booking("2", "IT", "2", "4");
  const std::string unknown =
      "velvarin-admin: the seats of house 3 cannot be known: houses.txt:2: ";
  const std::string unread =
      "velvarin-admin: the seats of the booking's show cannot be counted without the house "
      "table" +
      kUnforced;
  const struct {
    const char* name;
    std::optional<std::string> houses;  // none: a directory
    std::vector<std::string> args;
    std::string errors;
  } cases[] = {
      {"a house listed twice",
       "3 100\n3 100\n",
       {"amend", "1", "guests=3"},
       unknown + "house 3 is listed twice (first on line 1)" + kUnforced},
      {"a line that names no house",
       "3 100\nx 5\n",
       {"amend", "2", "house=3"},
       unknown + "house 'x' is not a number within 32 bits" + kUnforced},
      {"a table that cannot be read",
       {},
       {"amend", "1", "date=25-12-2026"},
       "velvarin-admin: houses.txt: Is a directory\n" + unread},
      {"a table named that is missing",
       "3 100\n",
       {"--houses", "rooms.txt", "amend", "1", "time=2000"},
       "velvarin-admin: rooms.txt: No such file or directory\n" + unread},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // remove_all, since the case before may have left a directory at that name.
    std::filesystem::remove_all(path("houses.txt"));
    if (c.houses) {
      writeFile("houses.txt", *c.houses);
    } else {
      std::filesystem::create_directory(path("houses.txt"));
    }
    writeFile("ticket.txt", file);
    ProgramRun run = runAdmin(dir_.string(), c.args);
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(readFile("ticket.txt"), file);
    // No count is asked for a change of no seats, nor when forced.
    std::vector<std::string> args = c.args;
    // fee=1 replaces the change, which is the last argument in every case, so no seats are counted
    // and the amend succeeds whatever the table.
    args.back() = "fee=1";
    EXPECT_EQ(runAdmin(dir_.string(), args).status, 0);
    args = c.args;
    // --force added to the original change succeeds too, on the file the fee amend just changed.
    args.emplace_back("--force");
    EXPECT_EQ(runAdmin(dir_.string(), args).status, 0);
  }
}

}  // namespace
