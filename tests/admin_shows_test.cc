// velvarin-admin's houses and shows, and report's average and occupancy:
// a ticket file and a house table in, standard output, standard error and
// the exit status out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "admin/common/show_table.h"
#include "admin/formats/numbers.h"
#include "run_program.h"
#include "scratch_dir.h"

namespace {

// A booking as velvarin writes it; only what a case looks at is given.
std::string booking(const std::string& movie, const std::string& date, const std::string& time,
                    const std::string& guests, const std::string& house,
                    const std::string& fee = "10") {
  // The fields go one per line: a fixed "1" and "Ada", then movie, date, time, guests and house, a
  // fixed "Adult", and the fee. The record closes with an empty line, so bookings joined with +
  // follow one another in one ticket file.
  return "1\nAda\n" + movie + "\n" + date + "\n" + time + "\n" + guests + "\n" + house +
         "\nAdult\n" + fee + "\n\n";
}

// A line starting with '#' and an empty line are both skipped. House 1 has 8 seats and house 3 has
// 100. House 3's name runs to the end of its line, comma and quotes included, so the CSV and JSON
// cases exercise quoting. Any other house number, such as 2 or 7, has no seat count.
const std::string kHouses = "# house seats name\n1 8 Small\n\n3 100 Main, \"big\" hall\n";

// One run of velvarin-admin. The output, errors and status it expects are compared byte for byte,
// so CSV rows keep their \r\n.
struct Case {
  const char* name;
  // Always written as ticket.txt; an empty string gives an empty file, not a missing one.
  std::string tickets;
  std::optional<std::string> houses;  // houses.txt beside the ticket file, if any
  // Arguments after the program name, in the order given; global options such as --houses come
  // before the command.
  std::vector<std::string> args;
  std::string output;
  std::string errors;
  // The exit status: 0 when all went well, 1 when the house table had bad lines, 2 for a missing
  // file or a bad option.
  int status;
};

// Worked numbers the expectations rest on: free is seats minus guests and can go below zero (9
// guests in 8 seats gives -1). Occupancy is guests times 100 over seats, rounded half up: 1 of 8
// is 12.5, so 13; 9 of 8 is 112.5, so 113; 2 of 3 is 66.7, so 67. Rows sort by calendar day, then
// time, then house, not by file order. Dates such as "soon" or "1-1-2026" are counted on standard
// error and left out.
const Case kCases[] = {
    // shows: order and what goes into a row.
    {"ShowsGoByCalendarThenTimeThenHouse",
     booking("A", "soon", "1000", "1", "1") + booking("B", "02-01-2026", "1000", "1", "3") +
         booking("C", "02-01-2026", "1000", "1", "1") +
         booking("D", "02-01-2026", "900", "1", "1") + booking("E", "later", "1000", "1", "1") +
         booking("F", "31-12-2025", "2300", "1", "1") + booking("G", "1-1-2026", "1000", "1", "1"),
     kHouses,
     {"shows", "--format", "csv"},
     "date,time,house,movies,bookings,guests,seats,free,occupancy\r\n"
     "31-12-2025,2300,1,F,1,1,8,7,13\r\n"
     "02-01-2026,900,1,D,1,1,8,7,13\r\n"
     "02-01-2026,1000,1,C,1,1,8,7,13\r\n"
     "02-01-2026,1000,3,B,1,1,100,99,1\r\n",
     // A date that is no calendar day is in no show.
     "velvarin-admin: 3 bookings left out: show date not a DD-MM-YYYY day, or show time or house "
     "not a "
     "32-bit number\n",
     0},
    {"ShowsSumAShowsBookingsAndListItsMoviesOnceInTheOrderMet",
     booking("IT", "24-12-2026", "1930", "2", "3") +
         booking("Zootopia", "24-12-2026", "1930", "4", "3") +
         booking("IT", "24-12-2026", "1930", "1", "3") +
         booking("Am\xC3\xA9lie, \"2\"", "24-12-2026", "1930", "3", "3") +
         booking("Zootopia", "24-12-2026", "1930", "1", "3") +
         booking("IT", "24-12-2026", "2000", "5", "3"),
     kHouses,
     {"shows", "--format", "csv"},
     "date,time,house,movies,bookings,guests,seats,free,occupancy\r\n"
     "24-12-2026,1930,3,\"IT; Zootopia; Am\xC3\xA9lie, \"\"2\"\"\",5,11,100,89,11\r\n"
     "24-12-2026,2000,3,IT,1,5,100,95,5\r\n",
     "",
     0},
    {"ShowsAsJsonLines",
     booking("IT", "24-12-2026", "1930", "2", "3") +
         booking("Zootopia", "24-12-2026", "1930", "9", "1") +
         booking("IT", "25-12-2026", "1000", "3", "7"),
     kHouses,
     {"shows", "--format", "json"},
     "{\"date\":\"24-12-2026\",\"time\":1930,\"house\":1,\"movies\":[\"Zootopia\"],\"bookings\":1,"
     "\"guests\":9,\"seats\":8,\"free\":-1,\"occupancy\":113}\n"
     "{\"date\":\"24-12-2026\",\"time\":1930,\"house\":3,\"movies\":[\"IT\"],\"bookings\":1,"
     "\"guests\":2,\"seats\":100,\"free\":98,\"occupancy\":2}\n"
     "{\"date\":\"25-12-2026\",\"time\":1000,\"house\":7,\"movies\":[\"IT\"],\"bookings\":1,"
     "\"guests\":3,\"seats\":null,\"free\":null,\"occupancy\":null}\n",
     "",
     0},
    {"ShowsAsATable",
     booking("IT", "24-12-2026", "1930", "9", "1") + booking("Zootopia", "soon", "1000", "3", "7"),
     kHouses,
     {"shows"},
     "date        time  house  movies  bookings  guests  seats  free  occupancy\n"
     "24-12-2026  1930      1  IT             1       9      8    -1        113\n",
     "velvarin-admin: 1 booking left out: show date not a DD-MM-YYYY day, or show time or house "
     "not a "
     "32-bit number\n",
     0},
    // Occupancy is rounded half up: 1 of 8 is 12.5%, 1 of 400 0.25%.
    {"ShowsRoundOccupancyHalfUp",
     booking("A", "01-01-2026", "1000", "1", "1") + booking("A", "01-01-2026", "1100", "3", "1") +
         booking("A", "01-01-2026", "1000", "1", "4") +
         booking("A", "01-01-2026", "1000", "2", "5") +
         booking("A", "01-01-2026", "1000", "0", "6"),
     "1 8\n4 400\n5 3\n6 1\n",
     {"shows", "--format", "csv"},
     "date,time,house,movies,bookings,guests,seats,free,occupancy\r\n"
     "01-01-2026,1000,1,A,1,1,8,7,13\r\n"
     "01-01-2026,1000,4,A,1,1,400,399,0\r\n"
     "01-01-2026,1000,5,A,1,2,3,1,67\r\n"
     "01-01-2026,1000,6,A,1,0,1,1,0\r\n"
     "01-01-2026,1100,1,A,1,3,8,5,38\r\n",
     "",
     0},
    // Guests that are no number take no seat; a number with a leading zero
    // is the number.
    {"ShowsLeaveOutAndCountWhatTheyCannotPlace",
     booking("A", "01-01-2026", "1000", "two", "1") + booking("A", "01-01-2026", "7pm", "1", "1") +
         booking("A", "01-01-2026", "1000", "1", "A") +
         booking("A", "01-01-2026", "1000", "01", "1") +
         booking("A", "01-01-2026", "1000", "1", "1", "free"),
     kHouses,
     {"shows", "--format", "csv"},
     "date,time,house,movies,bookings,guests,seats,free,occupancy\r\n"
     "01-01-2026,1000,1,A,3,2,8,6,25\r\n",
     "velvarin-admin: 2 bookings left out: show date not a DD-MM-YYYY day, or show time or house "
     "not a "
     "32-bit number\n",
     0},

    // shows: filters.
    {"ShowsWithinDaysLeaveOutDatesThatAreNoDay",
     booking("A", "31-12-2025", "1000", "1", "1") + booking("B", "01-01-2026", "1000", "1", "1") +
         booking("C", "02-01-2026", "1000", "1", "1") +
         booking("D", "03-01-2026", "1000", "1", "1") + booking("E", "soon", "1000", "1", "1"),
     kHouses,
     {"shows", "--from", "01-01-2026", "--to", "02-01-2026", "--format", "csv"},
     "date,time,house,movies,bookings,guests,seats,free,occupancy\r\n"
     "01-01-2026,1000,1,B,1,1,8,7,13\r\n"
     "02-01-2026,1000,1,C,1,1,8,7,13\r\n",
     "velvarin-admin: 1 booking left out: show date not a DD-MM-YYYY day, or show time or house "
     "not a "
     "32-bit number\n",
     0},
    {"ShowsOfOneHouse",
     booking("A", "01-01-2026", "1000", "1", "1") + booking("B", "01-01-2026", "1000", "1", "3") +
         booking("C", "01-01-2026", "1000", "1", "03"),
     kHouses,
     {"shows", "--house", "03", "--format", "csv"},
     "date,time,house,movies,bookings,guests,seats,free,occupancy\r\n"
     "01-01-2026,1000,3,B; C,2,2,100,98,2\r\n",
     "",
     0},
    // A show is kept whole when one of its bookings is for the movie.
    {"ShowsOfOneMovie",
     booking("Zootopia", "01-01-2026", "1000", "2", "1") +
         booking("IT", "01-01-2026", "1000", "1", "1") +
         booking("IT ", "01-01-2026", "1100", "1", "1") +
         booking("Zootopia", "01-01-2026", "1200", "1", "1"),
     kHouses,
     {"shows", "--movie", "IT", "--format", "csv"},
     "date,time,house,movies,bookings,guests,seats,free,occupancy\r\n"
     "01-01-2026,1000,1,Zootopia; IT,2,3,8,5,38\r\n",
     "",
     0},
    // Movies of one length with the same first and last eight bytes are
    // still two movies.
    {"ShowsTellApartMoviesThatDifferInTheMiddle",
     booking("Lord of the Rings: Part One", "01-01-2026", "1000", "1", "1") +
         booking("Lord of THE Rings: Part One", "01-01-2026", "1000", "1", "1") +
         booking("Tenet, part 2", "01-01-2026", "1100", "1", "1") +
         booking("Tenet; part 2", "01-01-2026", "1100", "1", "1"),
     kHouses,
     {"shows", "--format", "csv"},
     "date,time,house,movies,bookings,guests,seats,free,occupancy\r\n"
     "01-01-2026,1000,1,Lord of the Rings: Part One; Lord of THE Rings: Part One,2,2,8,6,"
     "25\r\n"
     "01-01-2026,1100,1,\"Tenet, part 2; Tenet; part 2\",2,2,8,6,25\r\n",
     "",
     0},
    {"NoShowsAsATablePrintNothing",
     booking("A", "01-01-2026", "1000", "1", "1"),
     kHouses,
     {"shows", "--house", "2"},
     "",
     "",
     0},
    {"NoShowsAsCsvPrintTheHeader",
     "",
     kHouses,
     {"shows", "--format", "csv"},
     "date,time,house,movies,bookings,guests,seats,free,occupancy\r\n",
     "",
     0},
    {"NoShowsAsJsonPrintNothing", "", {}, {"shows", "--format", "json"}, "", "", 0},

    // shows: the house table.
    {"ShowsWithoutAHouseTableKnowNoSeats",
     booking("A", "01-01-2026", "1000", "1", "1"),
     {},
     {"shows", "--format", "csv"},
     "date,time,house,movies,bookings,guests,seats,free,occupancy\r\n"
     "01-01-2026,1000,1,A,1,1,,,\r\n",
     "",
     0},
    // A house on a bad line has no limit, even where another line gives it one.
    {"ShowsTellTheHouseTablesBadLines",
     booking("A", "01-01-2026", "1000", "1", "1") + booking("A", "01-01-2026", "1000", "1", "2"),
     "1 8\n2 10\n2 12\nx 5\n",
     {"shows", "--format", "csv"},
     "date,time,house,movies,bookings,guests,seats,free,occupancy\r\n"
     "01-01-2026,1000,1,A,1,1,8,7,13\r\n"
     "01-01-2026,1000,2,A,1,1,,,\r\n",
     "velvarin-admin: houses.txt:3: house 2 is listed twice (first on line 2)\n"
     "velvarin-admin: houses.txt:4: house 'x' is not a number within 32 bits\n",
     0},
    {"ShowsWithAMissingHouseTableNamed",
     booking("A", "01-01-2026", "1000", "1", "1"),
     {},
     {"--houses", "seats.txt", "shows"},
     "",
     "velvarin-admin: seats.txt: No such file or directory\n",
     2},
    {"ShowsOfAHouseThatIsNoNumber",
     "",
     {},
     {"shows", "--house", "3x"},
     "",
     "velvarin-admin: --house: '3x' is not a 32-bit number\n"
     "Try 'velvarin-admin --help' for more information.\n",
     2},
    {"ShowsFromADayThatIsNone",
     "",
     {},
     {"shows", "--from", "31-04-2026"},
     "",
     "velvarin-admin: --from '31-04-2026' is not a day written DD-MM-YYYY\n",
     2},

    // houses.
    {"HousesAsATable",
     "",
     kHouses,
     {"houses"},
     "house  seats  name\n"
     "    1      8  Small\n"
     "    3    100  Main, \"big\" hall\n",
     "",
     0},
    // A house without a name ends its row at its seats, with no trailing
    // spaces.
    {"HousesWithoutANameEndAtTheirSeats",
     "",
     "4 4294967295\n" + kHouses,
     {"houses"},
     "house       seats  name\n"
     "    4  4294967295\n"
     "    1           8  Small\n"
     "    3         100  Main, \"big\" hall\n",
     "",
     0},
    {"HousesAsCsv",
     "",
     kHouses + "4 4294967295\n",
     {"houses", "--format", "csv"},
     "house,seats,name\r\n1,8,Small\r\n3,100,\"Main, \"\"big\"\" hall\"\r\n4,4294967295,\r\n",
     "",
     0},
    {"HousesAsJsonLines",
     "",
     kHouses + "4 4294967295\n",
     {"houses", "--format", "json"},
     "{\"house\":1,\"seats\":8,\"name\":\"Small\"}\n"
     "{\"house\":3,\"seats\":100,\"name\":\"Main, \\\"big\\\" hall\"}\n"
     "{\"house\":4,\"seats\":4294967295,\"name\":\"\"}\n",
     "",
     0},
    {"HousesOnBadLinesAreToldAndTheRestListed",
     "",
     "1 8 Small\n2 0 Closed\n3\n4 x\n1 8 Small\n",
     {"houses", "--format", "csv"},
     "house,seats,name\r\n2,0,Closed\r\n",
     "velvarin-admin: houses.txt:3: house 3 has no seats given\n"
     "velvarin-admin: houses.txt:4: seats 'x' of house 4 are not a whole number from 0 to "
     "4294967295\n"
     "velvarin-admin: houses.txt:5: house 1 is listed twice (first on line 1)\n",
     1},
    {"HousesWithoutAHouseTable",
     "",
     {},
     {"houses"},
     "",
     "velvarin-admin: houses.txt: No such file or directory\n",
     2},

    // report: the fee per guest and the occupancy of the group's shows.
    {"ReportAveragesHalfUpAndLeavesGroupsWithoutGuestsEmpty",
     booking("A", "01-01-2026", "1000", "2", "1", "25") +
         booking("B", "01-01-2026", "1000", "8", "1", "1") +
         booking("C", "01-01-2026", "1000", "3", "1", "2") +
         booking("D", "01-01-2026", "1000", "0", "1", "50") +
         booking("E", "01-01-2026", "1000", "8", "1", "-1") +
         booking("F", "01-01-2026", "1000", "3", "1", "-1"),
     {},
     {"report", "--format", "csv"},
     "movie,bookings,guests,fee,average,occupancy,refunds,net,left_out\r\n"
     "A,1,2,25,12.50,,0,25,\r\nB,1,8,1,0.13,,0,1,\r\nC,1,3,2,0.67,,0,2,\r\nD,1,0,50,,,0,50,\r\n"
     "E,1,8,-1,-0.12,,0,-1,\r\nF,1,3,-1,-0.33,,0,-1,\r\ntotal,6,24,76,3.17,,0,76,0\r\n",
     "",
     0},
    // A fee beyond 32 bits, with a sign or a leading zero is left out; "-0"
    // counts as 0.
    {"ReportLeavesOutWhatIsNoPlainDecimal32BitInteger",
     booking("A", "01-01-2026", "1000", "2", "1", "2147483648") +
         booking("A", "01-01-2026", "1000", "2", "1", "+1") +
         booking("A", "01-01-2026", "1000", "2", "1", "01") +
         booking("A", "01-01-2026", "1000", "1", "1", "-0") +
         booking("A", "01-01-2026", "1000", "1", "1", "2147483647"),
     {},
     {"report", "--format", "csv"},
     "movie,bookings,guests,fee,average,occupancy,refunds,net,left_out\r\n"
     "A,2,2,2147483647,1073741823.50,,0,2147483647,\r\n"
     "total,2,2,2147483647,1073741823.50,,0,2147483647,3\r\n",
     "velvarin-admin: 3 bookings left out: guests or fee not a 32-bit integer in plain decimal\n",
     0},
    // IT plays twice in house 1 (8 seats) and shares a show of house 3
    // with Zootopia; Zootopia also plays in house 7, which has no seats.
    {"ReportCountsEachShowOfAGroupOnce",
     booking("IT", "01-01-2026", "1000", "2", "1") + booking("IT", "01-01-2026", "1000", "1", "1") +
         booking("IT", "02-01-2026", "1000", "1", "1") +
         booking("IT", "01-01-2026", "1000", "6", "3") +
         booking("Zootopia", "01-01-2026", "1000", "4", "3") +
         booking("Zootopia", "01-01-2026", "1000", "4", "7"),
     kHouses,
     {"report", "--format", "json"},
     "{\"movie\":\"IT\",\"bookings\":4,\"guests\":10,\"fee\":40,\"average\":4.00,"
     "\"occupancy\":9,\"refunds\":0,\"net\":40,\"left_out\":null}\n"
     "{\"movie\":\"Zootopia\",\"bookings\":2,\"guests\":8,\"fee\":20,\"average\":2.50,"
     "\"occupancy\":null,\"refunds\":0,\"net\":20,\"left_out\":null}\n"
     "{\"movie\":null,\"bookings\":6,\"guests\":18,\"fee\":60,\"average\":3.33,"
     "\"occupancy\":null,\"refunds\":0,\"net\":60,\"left_out\":0}\n",
     "",
     0},
    {"ReportTotalCountsEachShowOnce",
     booking("IT", "01-01-2026", "1000", "2", "1") + booking("IT", "02-01-2026", "1000", "4", "1") +
         booking("Zootopia", "01-01-2026", "1000", "1", "1"),
     kHouses,
     {"report"},
     "movie     bookings  guests  fee  average  occupancy  refunds  net\n"
     "IT               2       6   20     3.33         38        0   20\n"
     "Zootopia         1       1   10    10.00         13        0   10\n"
     "total            3       7   30     4.29         44        0   30\n",
     "",
     0},
    {"ReportTotalHasNoOccupancyWhenAGroupHasNone",
     booking("IT", "01-01-2026", "1000", "2", "1") + booking("IT", "02-01-2026", "1000", "4", "1") +
         booking("Zootopia", "01-01-2026", "1000", "1", "9"),
     kHouses,
     {"report"},
     "movie     bookings  guests  fee  average  occupancy  refunds  net\n"
     "IT               2       6   20     3.33         38        0   20\n"
     "Zootopia         1       1   10    10.00                   0   10\n"
     "total            3       7   30     4.29                   0   30\n",
     "",
     0},
    {"ReportWithAMissingHouseTableNamed",
     booking("A", "01-01-2026", "1000", "1", "1"),
     {},
     {"--houses", "seats.txt", "report"},
     "",
     "velvarin-admin: seats.txt: No such file or directory\n",
     2},
};

// Found by googletest through argument-dependent lookup, since it shares Case's unnamed namespace.
// A failing case is then printed by its name instead of as the struct's raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// ScratchDirTest supplies dir_ and writeFile; the parameter interface hands each test one Case
// from kCases.
class Seating : public ScratchDirTest, public ::testing::WithParamInterface<Case> {};

TEST_P(Seating, BehavesByteForByte) {
  const Case& c = GetParam();
  // Written even when empty, so every case has a ticket file to read.
  writeFile("ticket.txt", c.tickets);
  // Without houses the directory has no houses.txt. That is the default table the program looks
  // for, as the "houses.txt: No such file" case shows.
  if (c.houses) writeFile("houses.txt", *c.houses);
  ProgramRun run = runAdmin(dir_.string(), c.args);
  // ASSERT, not EXPECT: a run that timed out stops here instead of comparing partial output.
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.output, c.output);
  EXPECT_EQ(run.errors, c.errors);
  EXPECT_EQ(run.status, c.status);
}

// Each case's name becomes its test name. googletest needs those to be unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Admin, Seating, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// No house table is written here, so every row of this fixture's test has empty seats, free and
// occupancy.
class ShowsOfManyMovies : public ScratchDirTest {};

// Past the first 64 movies of the file, and past a show's first 64
// further movies, a show's movies are told apart other ways: each is still
// listed once, in the order first met, and two shows of the same movies
// keep them apart.
TEST_F(ShowsOfManyMovies, ListEachMovieOnce) {
  // 300 is far past the 64 movies the comment above speaks of, so the listing is checked beyond
  // that point.
  constexpr int kMovies = 300;
  std::string tickets;
  std::string forward;
  std::string backward;
  // Both rounds add every booking again, so each show has 2 × 300 = 600 bookings of one guest
  // each. Each movie's second booking must not list it twice.
  for (int round = 0; round < 2; ++round) {
    for (int m = 0; m < kMovies; ++m) {
      const std::string movie = std::string("M").append(std::to_string(m));
      // House 2 meets the movies in the reverse order, M299 first. The same set of movies must
      // then be listed backwards for that show.
      const std::string other = std::string("M").append(std::to_string(kMovies - 1 - m));
      tickets += booking(movie, "01-01-2026", "1000", "1", "1") +
                 booking(other, "01-01-2026", "1000", "1", "2");
      // The expected listings are built in the first round only, because a movie is listed once
      // however often it is booked.
      if (round == 0) {
        // The "; " separator goes only before the second and later movies, as in the program's own
        // rows.
        forward.append(m > 0 ? "; " : "").append(movie);
        backward.append(m > 0 ? "; " : "").append(other);
      }
    }
  }
  writeFile("ticket.txt", tickets);
  ProgramRun run = runAdmin(dir_.string(), {"shows", "--format", "csv"});
  // Both shows fall on the same day and time, so house 1's row comes first. The trailing ",,," are
  // the empty seats, free and occupancy of a run without houses.txt.
  EXPECT_EQ(run.output,
            "date,time,house,movies,bookings,guests,seats,free,occupancy\r\n"
            "01-01-2026,1000,1," +
                forward + ",600,600,,,\r\n01-01-2026,1000,2," + backward + ",600,600,,,\r\n");
  EXPECT_EQ(run.status, 0);
}

// shows' output with standard output on a terminal of `columns`, or, with
// `columns` 0, through a pipe; `noColour` sets NO_COLOR.
class Gauges : public ScratchDirTest {
 protected:
  // The three shows cover each gauge case. House 1 holds 10 guests in 8 seats (125%, free -2).
  // House 3 holds 50 in 100 (50%). House 7 is not in kHouses and so has no seat count.
  void SetUp() override {
    ScratchDirTest::SetUp();
    writeFile("ticket.txt", booking("IT", "01-01-2026", "1000", "10", "1") +
                                booking("IT", "01-01-2026", "1100", "50", "3") +
                                booking("IT", "01-01-2026", "1200", "5", "7"));
    writeFile("houses.txt", kHouses);
  }

  std::string shows(unsigned short columns, bool noColour = false) {
    // NO_COLOR is set inside the callable handed to the runner, not here. With noColour false the
    // callable does nothing.
    auto colour = [noColour] {
      if (noColour) setenv("NO_COLOR", "1", 1);
    };
    // Zero columns means standard output is a pipe, so runAdmin is used instead of the terminal
    // runner.
    if (columns == 0) return runAdmin(dir_.string(), {"shows"}, 60, colour).output;
    ProgramRun run = runAdminOnTerminal(dir_.string(), {"shows"}, columns, colour);
    // A negative status returns the errors in place of the output, so a failed terminal run shows
    // its message in the failing EXPECT.
    return run.status < 0 ? run.errors : run.output;
  }
};

TEST_F(Gauges, OnATerminalEachShowOfKnownSeatsHasOne) {
  // The gauge is 20 cells wide. The 125% show fills all 20, in bold red, with "+2 over" for the 10
  // − 8 guests past its seats, then a colour reset. The 50% show fills 10 of 20. House 7, with no
  // seats, ends at its guests with no gauge.
  EXPECT_EQ(shows(105),
            "date        time  house  movies  bookings  guests  seats  free  occupancy\n"
            "01-01-2026  1000      1  IT             1      10      8    -2        125  "
            "\x1b[1;31m│████████████████████│ +2 over\x1b[0m\n"
            "01-01-2026  1100      3  IT             1      50    100    50         50  "
            "│██████████          │\n"
            "01-01-2026  1200      7  IT             1       5\n");
}

// The mark of a show sold past its seats takes its room first and the
// table fits the rest; the bars take what is left, or are left out.
TEST_F(Gauges, RowsFitTheTerminal) {
  // Both widths are narrower than the 105 that shows the full row, so the table must shrink or
  // drop its bars.
  for (unsigned short columns : {104, 80}) {
    // NO_COLOR is set so no escape bytes inflate the width count.
    const std::string output = shows(columns, true);
    std::size_t width = 0;
    std::size_t widest = 0;
    for (char c : output) {
      if (c == '\n') {
        widest = std::max(widest, width);
        width = 0;
      } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
        ++width;  // the characters of a table and its gauges take a column each
      }
    }
    // The widest line, not the last one, must fit, since the gauge rows are longer than the
    // header.
    EXPECT_LE(widest, columns) << output;
    // However narrow the terminal, the over mark survives at the end of its line.
    EXPECT_NE(output.find("+2 over\n"), std::string::npos) << output;
  }
}

TEST_F(Gauges, NoColourKeepsTheMarkOfAShowSoldPastItsSeats) {
  const std::string output = shows(105, true);
  // No escape byte at all appears, neither the bold red nor its reset.
  EXPECT_EQ(output.find('\x1b'), std::string::npos) << output;
  // The bar and its mark are the same as in colour, just without the escape codes.
  EXPECT_NE(output.find("│████████████████████│ +2 over\n"), std::string::npos) << output;
}

TEST_F(Gauges, ThroughAPipeThereAreNoneWhateverTheTerminal) {
  const std::string piped = shows(0);
  // Through a pipe the rows are the plain table, with no bars and no over mark, even for the 125%
  // show.
  EXPECT_EQ(piped,
            "date        time  house  movies  bookings  guests  seats  free  occupancy\n"
            "01-01-2026  1000      1  IT             1      10      8    -2        125\n"
            "01-01-2026  1100      3  IT             1      50    100    50         50\n"
            "01-01-2026  1200      7  IT             1       5\n");
  // COLUMNS is set in this test process's own environment.
  setenv("COLUMNS", "40", 1);
  // A COLUMNS of 40 changes nothing through a pipe: the output matches the run without it byte for
  // byte.
  EXPECT_EQ(shows(0), piped);
  // Removed again so later tests in this process do not inherit it.
  unsetenv("COLUMNS");
}

// Promise: the table keeps every show apart, by its day, time and house,
// and gives the shows back in the order first met, however much it grew.
TEST(ShowTableTest, KeepsEveryShowApartInTheOrderMet) {
  // The keys repeat the same numbers in other fields, add negatives and add an all-zero key. A
  // table that mixed up day, time and house, or merged permuted keys, would merge some of them and
  // fail the count.
  const ShowKey kShows[] = {
      {1000, 1930, 3}, {1000, 1930, 4},  {1000, 1931, 3}, {1001, 1930, 3}, {0, 0, 0},
      {1000, -1, 3},   {1000, 1930, -3}, {1000, 3, 1930}, {3, 1000, 1930}, {1930, 3, 1000},
  };
  // The value type is int, so each stored value starts at 0 when find makes it.
  ShowTable<int> table;
  // Many shows, so that the table grows while the first are kept.
  for (int round = 1; round <= 2; ++round) {
    for (std::size_t i = 0; i < std::size(kShows); ++i) {
      // auto copies the pair, so value must refer into the table. The sums checked later only hold
      // if adding to it changes the stored value.
      auto [value, made] = table.find(kShows[i]);
      // A key is made only the first time it is met; the second round must find every one of them.
      EXPECT_EQ(made, round == 1) << i;
      // Each round adds i + 1 to key i, so after two rounds key i holds 2 × (i + 1), e.g. key 0
      // holds 2.
      value += static_cast<int>(i) + 1;
    }
    // 28 days × 100 houses add 2,800 more keys each round, enough for the table to grow after the
    // first ten are in.
    for (int day = 1; day <= 28; ++day) {
      for (int house = 0; house < 100; ++house) table.find({5000 + day, 1000, house}).first += 1;
    }
  }
  std::size_t seen = 0;
  // forEach must give the ten test keys first, in their order, then the filler keys, each bumped
  // once per round to 2.
  table.forEach([&](const ShowKey& show, const int& value) {
    if (seen < std::size(kShows)) {
      EXPECT_EQ(show, kShows[seen]);
      EXPECT_EQ(value, 2 * static_cast<int>(seen + 1));
    } else {
      EXPECT_EQ(value, 2);
      EXPECT_GT(show.day, 5000);
    }
    ++seen;
  });
  // 10 test keys plus 2,800 filler keys, each seen once.
  EXPECT_EQ(seen, std::size(kShows) + 28 * 100);
}

// Promise: a show's movies are each given once, in the order first met,
// however many a show has and however its bookings of them interleave
// with other shows'.
TEST(ShowCountsTest, GivesEachShowsMoviesOnceInTheOrderMet) {
  // "B" is given at construction. Only the second show, which has B bookings, is expected to have
  // named set.
  ShowCounts counts(std::string_view("B"));
  // dayNumber's result is dereferenced directly, so this date must be a real DD-MM-YYYY day.
  const ShowKey first{*dayNumber("01-01-2027"), 1000, 1};
  const ShowKey second{*dayNumber("01-01-2027"), 1000, 2};
  std::vector<std::string> many;
  for (int i = 0; i < 300; ++i) many.push_back("movie " + std::to_string(i));
  // The rounds interleave the two shows' bookings, with A booked twice per round and many movies
  // in between.
  for (int round = 0; round < 2; ++round) {
    counts.add(first, 1, "A");
    counts.add(second, 2, "B");
    // 300 further movies for the first show, past the 64 the comment above speaks of.
    for (const std::string& m : many) counts.add(first, 1, m);
    counts.add(first, 1, "A");
    counts.add(second, 2, "C");
  }
  const std::vector<ShowCounts::Listed> shows = counts.listed();
  ASSERT_EQ(shows.size(), 2U);
  EXPECT_EQ(shows[0].show, first);
  // Each round gives the first show A, 300 movies and A again: 2 × 302 = 604 bookings.
  EXPECT_EQ(shows[0].counts.bookings, 2U * (many.size() + 2));
  EXPECT_FALSE(shows[0].counts.named);
  // The second show gets two bookings of 2 guests per round, so 2 × 2 × 2 = 8 guests.
  EXPECT_EQ(shows[1].counts.guests, 8);
  EXPECT_TRUE(shows[1].counts.named);
  std::vector<std::string_view> movies;
  // movies is filled from the counts of the first show listed; A comes first, then the 300 in
  // order, with no repeats.
  counts.moviesOf(shows[0].counts, movies);
  std::vector<std::string_view> expected = {"A"};
  expected.insert(expected.end(), many.begin(), many.end());
  EXPECT_EQ(movies, expected);
  // The same vector, holding 301 entries, is reused. Only B and C are expected, so moviesOf must
  // replace its contents, not append to them.
  counts.moviesOf(shows[1].counts, movies);
  EXPECT_EQ(movies, (std::vector<std::string_view>{"B", "C"}));
}

}  // namespace
