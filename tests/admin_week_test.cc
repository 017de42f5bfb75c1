// velvarin-admin week in every format, and the tables of week, shows and
// list on terminals of real widths, with real movie names: names give way,
// dates, times, numbers and headers never do.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "run_program.h"
#include "scratch_dir.h"

namespace {

std::string booking(const std::string& customer, const std::string& movie, const std::string& date,
                    const std::string& guests, const std::string& house, const std::string& fee) {
  return "1\n" + customer + "\n" + movie + "\n" + date + "\n1930\n" + guests + "\n" + house +
         "\nAdult\n" + fee + "\n\n";
}

// The week from Monday 28-12-2026, across a month and a year: a show on
// each side of it, and a booking left out for its fee.
const std::string kNewYear = booking("Ann", "IT", "27-12-2026", "9", "1", "99") +
                             booking("Ann", "IT", "28-12-2026", "2", "1", "20") +
                             booking("Bob", "Zootopia", "31-12-2026", "3", "2", "45") +
                             booking("Cy", "IT", "01-01-2027", "1", "2", "10") +
                             booking("Di", "IT", "01-01-2027", "4", "1", "60") +
                             booking("Ed", "IT", "02-01-2027", "1", "1", "ten") +
                             booking("Fay", "Zootopia", "04-01-2027", "5", "1", "50");

const std::string kLeftOut =
    "1 booking left out: guests or fee not a 32-bit integer in plain decimal, or show date not a "
    "DD-MM-YYYY day";

class WeekCommand : public ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    writeFile("ticket.txt", kNewYear);
  }
  ProgramRun week(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"week"};
    all.insert(all.end(), args.begin(), args.end());
    return runAdmin(dir_.string(), all);
  }
};

// A week across a month and a year, and an empty one, which is its total
// alone; the booking left out is said either way.
TEST_F(WeekCommand, Table) {
  const struct {
    const char* day;
    std::string output;
  } weeks[] = {
      {"01-01-2027",
       "movie    Mo 28-12 Tu 29-12 We 30-12 Th 31-12 Fr 01-01 Sa 02-01 Su 03-01  total\n"
       "IT           20/2                                70/5                     90/7\n"
       "Zootopia                                45/3                              45/3\n"
       "total        20/2                       45/3     70/5                   135/10\n"},
      {"18-01-2027",
       "movie Mo 18-01 Tu 19-01 We 20-01 Th 21-01 Fr 22-01 Sa 23-01 Su 24-01 total\n"
       "total\n"},
  };
  for (const auto& w : weeks) {
    const ProgramRun run = week({w.day});
    EXPECT_EQ(run.output, w.output + kLeftOut + "\n");
    EXPECT_EQ(run.errors, "velvarin-admin: " + kLeftOut + "\n");
    EXPECT_EQ(run.status, 0);
  }
}

TEST_F(WeekCommand, EveryDayOfTheWeekNamesIt) {
  const std::string monday = week({"28-12-2026"}).output;
  for (const char* day : {"29-12-2026", "31-12-2026", "01-01-2027", "03-01-2027"}) {
    EXPECT_EQ(week({day}).output, monday) << day;
  }
  // The Sunday before is the week before.
  EXPECT_NE(week({"27-12-2026"}).output.find("Mo 21-12"), std::string::npos);
  EXPECT_NE(week({"04-01-2027"}).output.find("Su 10-01"), std::string::npos);
}

TEST_F(WeekCommand, CsvGivesEveryCellItsNumbersApart) {
  const ProgramRun run = week({"28-12-2026", "--by", "house", "--format", "csv"});
  EXPECT_EQ(run.output,
            "house,date,bookings,guests,fee,left_out\r\n"
            "1,28-12-2026,1,2,20,\r\n1,29-12-2026,0,0,0,\r\n1,30-12-2026,0,0,0,\r\n"
            "1,31-12-2026,0,0,0,\r\n1,01-01-2027,1,4,60,\r\n1,02-01-2027,0,0,0,\r\n"
            "1,03-01-2027,0,0,0,\r\n1,total,2,6,80,\r\n"
            "2,28-12-2026,0,0,0,\r\n2,29-12-2026,0,0,0,\r\n2,30-12-2026,0,0,0,\r\n"
            "2,31-12-2026,1,3,45,\r\n2,01-01-2027,1,1,10,\r\n2,02-01-2027,0,0,0,\r\n"
            "2,03-01-2027,0,0,0,\r\n2,total,2,4,55,\r\n"
            "total,28-12-2026,1,2,20,\r\ntotal,29-12-2026,0,0,0,\r\ntotal,30-12-2026,0,0,0,\r\n"
            "total,31-12-2026,1,3,45,\r\ntotal,01-01-2027,2,5,70,\r\ntotal,02-01-2027,0,0,0,\r\n"
            "total,03-01-2027,0,0,0,\r\ntotal,total,4,10,135,1\r\n");
  EXPECT_EQ(run.status, 0);
}

TEST_F(WeekCommand, JsonTellsTotalsByNull) {
  writeFile("ticket.txt", booking("Ann", "\"Q\" & A", "30-12-2026", "2", "1", "20"));
  const ProgramRun run = week({"30-12-2026", "--format", "json"});
  // The movie's days and total, then the days' totals and the grand total:
  // one booking, on the Wednesday.
  std::string expected;
  for (const std::string movie : {"\"\\\"Q\\\" & A\"", "null"}) {
    for (const char* day : {"\"28-12-2026\"", "\"29-12-2026\"", "\"30-12-2026\"", "\"31-12-2026\"",
                            "\"01-01-2027\"", "\"02-01-2027\"", "\"03-01-2027\"", "null"}) {
      const bool counted = std::string(day) == "\"30-12-2026\"" || std::string(day) == "null";
      const bool total = movie == "null" && std::string(day) == "null";
      expected += "{\"movie\":" + movie + ",\"date\":" + day +
                  (counted ? ",\"bookings\":1,\"guests\":2,\"fee\":20"
                           : ",\"bookings\":0,\"guests\":0,\"fee\":0") +
                  ",\"left_out\":" + (total ? "0" : "null") + "}\n";
    }
  }
  EXPECT_EQ(run.output, expected);
  EXPECT_EQ(run.status, 0);
}

TEST_F(WeekCommand, RefusesWhatIsNoDayOrGrouping) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"31-02-2027"}, {"1-1-2027"}, {"--by", "date"}}) {
    const ProgramRun run = week(args);
    EXPECT_EQ(run.output, "") << args[0];
    EXPECT_NE(run.errors, "") << args[0];
    EXPECT_EQ(run.status, 2) << args[0];
  }
}

// A week of real movie names, one of 40 characters, in houses whose seats
// are known, with takings of five digits.
const std::string kForty = "A movie with a name of forty characters!";

std::string realWeek() {
  const char* movies[] = {"Avengers: Endgame", "Mad Max: Fury Road", "Zootopia"};
  std::string tickets;
  for (int day = 21; day <= 27; ++day) {
    const std::string date = std::to_string(day) + "-12-2026";
    for (int m = 0; m < 3; ++m) {
      tickets +=
          booking("Customer " + std::to_string(m), movies[m], date, std::to_string(day - 18 + m),
                  std::to_string(m + 1), std::to_string(10000 + day * 100 + m));
    }
  }
  return tickets + booking("Edsger Wybe Dijkstra", kForty, "24-12-2026", "8", "4", "99999");
}

// The columns a line of a table takes: every character one, as the names
// and marks here are.
std::size_t columnsOf(std::string_view line) {
  std::size_t columns = 0;
  for (char c : line) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return columns;
}

std::set<std::string> wordsOf(const std::string& text) {
  std::istringstream in(text);
  std::set<std::string> words;
  for (std::string word; in >> word;) words.insert(word);
  return words;
}

// The fields of CSV lines without quotes, each line's in order.
std::vector<std::vector<std::string>> csvLines(const std::string& csv) {
  std::vector<std::vector<std::string>> lines;
  std::istringstream in(csv);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> fields;
    std::istringstream cells(line);
    for (std::string field; std::getline(cells, field, ',');) fields.push_back(field);
    lines.push_back(fields);
  }
  return lines;
}

class NeverCut : public ScratchDirTest,
                 public ::testing::WithParamInterface<std::vector<std::string>> {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    writeFile("ticket.txt", realWeek());
    writeFile("houses.txt", "1 300 Grand Hall\n2 200\n3 120\n4 90\n");
  }
};

// What the table must show whole: its headers, and every field of its CSV
// that is no name (in week's table, a day's takings and guests as one).
std::vector<std::string> wholeWords(const std::vector<std::vector<std::string>>& csv,
                                    const std::vector<std::string>& args) {
  std::vector<std::string> words;
  const std::string command = args[0];
  for (std::size_t i = 1; i < csv.size(); ++i) {
    const std::vector<std::string>& f = csv[i];
    if (command == "week") {
      if (f[2] != "0") words.push_back(f[4] + "/" + f[3]);
    } else if (command == "shows") {
      // date, time, house, movies, bookings, guests, seats, free, occupancy
      for (std::size_t n : {0, 1, 2, 4, 5, 6, 7, 8}) words.push_back(f[n]);
    } else {
      // booking, customer, movie, date, time, guests, house, type, fee
      for (std::size_t n : {0, 3, 4, 5, 6, 8}) words.push_back(f[n]);
    }
  }
  for (const std::string& header : csv[0]) {
    if (command != "week") words.push_back(header);
  }
  return words;
}

TEST_P(NeverCut, OnTerminalsOfEveryWidth) {
  std::vector<std::string> args = GetParam();
  std::vector<std::string> csvArgs = args;
  csvArgs.insert(csvArgs.end(), {"--format", "csv"});
  const std::vector<std::vector<std::string>> csv =
      csvLines(runAdmin(dir_.string(), csvArgs).output);
  ASSERT_GT(csv.size(), 1U);
  for (unsigned short columns : {130, 80, 50}) {
    SCOPED_TRACE(columns);
    const ProgramRun run =
        runAdminOnTerminal(dir_.string(), args, columns, [] { setenv("NO_COLOR", "1", 1); });
    ASSERT_EQ(run.status, 0) << run.errors;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_LE(columnsOf(line), columns) << line;
    }
    const std::set<std::string> words = wordsOf(run.output);
    for (const std::string& word : wholeWords(csv, args)) {
      EXPECT_TRUE(words.contains(word)) << word << " in\n" << run.output;
    }
    if (args[0] == "week") {
      for (const char* day : {"Mo 21-12", "Th 24-12", "Su 27-12"}) {
        EXPECT_NE(run.output.find(day), std::string::npos) << day << " in\n" << run.output;
      }
    }
    // Every show has its gauge, of two ends.
    if (args[0] == "shows") {
      std::size_t ends = 0;
      for (std::size_t at = 0; (at = run.output.find("\u2502", at)) != std::string::npos; ++at) {
        ++ends;
      }
      EXPECT_EQ(ends, 2 * (csv.size() - 1)) << run.output;
    }
    // At 130 columns the real names stand whole.
    if (columns == 130 && args.back() != "house") {
      for (const char* movie : {"Avengers: Endgame", "Mad Max: Fury Road"}) {
        EXPECT_NE(run.output.find(movie), std::string::npos) << movie << " in\n" << run.output;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Admin, NeverCut,
    ::testing::Values(std::vector<std::string>{"week", "24-12-2026"},
                      std::vector<std::string>{"week", "24-12-2026", "--by", "house"},
                      std::vector<std::string>{"shows"}, std::vector<std::string>{"list"}),
    [](const auto& info) {
      std::string name;
      for (const std::string& a : info.param) {
        for (char c : a) name += std::isalnum(c) ? c : '_';
      }
      return name;
    });

}  // namespace
