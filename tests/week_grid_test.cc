// The week grid's sums: cell by cell as report gives them for each day, the
// totals, the order of the rows, and the bookings it leaves out.
#include "admin/common/week_grid.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_program.h"
#include "scratch_dir.h"
#include "tickets/show.h"
#include "tickets/unique_fd.h"

namespace {

std::string booking(const std::string& movie, const std::string& date, const std::string& guests,
                    const std::string& house, const std::string& fee) {
  return "1\nAda\n" + movie + "\n" + date + "\n1930\n" + guests + "\n" + house + "\nAdult\n" + fee +
         "\n\n";
}

// The report of one row in CSV: bookings, guests and fee.
std::string figures(const GridFigures& f) {
  return std::to_string(f.bookings) + "," + std::to_string(f.guests) + "," + std::to_string(f.fee);
}

class WeekGridTest : public ScratchDirTest {
 protected:
  // The grid of `tickets` for the days `from` to `to`.
  WeekGrid grid(const std::string& tickets, const std::string& from, const std::string& to,
                bool byHouse = false) {
    writeFile("ticket.txt", tickets);
    WeekGrid g(*dayNumber(from), *dayNumber(to), byHouse);
    const UniqueFd fd(open(ticketPath().c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_TRUE(fd.isOpen());
    EXPECT_TRUE(readWeekGrid(fd.get(), g));
    return g;
  }

  // report's rows, as "group,bookings,guests,fee", for the same file and days.
  std::vector<std::string> reported(const std::string& by, const std::string& from,
                                    const std::string& to) {
    const ProgramRun run = runAdmin(
        dir_.string(), {"report", "--by", by, "--from", from, "--to", to, "--format", "csv"});
    EXPECT_EQ(run.status, 0) << run.errors;
    std::vector<std::string> rows;
    std::string_view rest = run.output;
    rest.remove_prefix(rest.find('\n') + 1);  // the header
    while (!rest.empty()) {
      std::string_view line = rest.substr(0, rest.find("\r\n"));
      rest.remove_prefix(line.size() + 2);
      if (line.starts_with("total")) continue;
      std::size_t end = 0;  // past the group and three numbers
      for (int i = 0; i < 4; ++i) end = line.find(',', end) + 1;
      rows.emplace_back(line.substr(0, end - 1));
    }
    return rows;
  }
};

// A week's file with shows before, in and after it, a house written two
// ways, and movies whose byte order is not the order met.
const std::string kWeek = booking("Zootopia", "20-12-2026", "2", "3", "150") +  // the Sunday before
                          booking("Zootopia", "21-12-2026", "2", "3", "150") +
                          booking("IT", "21-12-2026", "1", "1", "10") +
                          booking("Zootopia", "21-12-2026", "4", "3", "90") +
                          booking("Avengers: Endgame", "23-12-2026", "3", "10", "45") +
                          booking("IT", "27-12-2026", "5", "03", "75") +
                          booking("IT", "28-12-2026", "9", "1", "999");  // the Monday after

TEST_F(WeekGridTest, EqualsReportRowByRowAndDayByDay) {
  for (bool byHouse : {false, true}) {
    const WeekGrid g = grid(kWeek, "21-12-2026", "27-12-2026", byHouse);
    const std::string by = byHouse ? "house" : "movie";
    std::vector<std::string> rows;
    for (std::size_t r = 0; r < g.rows(); ++r) {
      rows.push_back(std::string(g.rowText(r)) + "," + figures(g.rowTotal(r)));
    }
    EXPECT_EQ(rows, reported(by, "21-12-2026", "27-12-2026")) << by;
    // Each column is report's of its day.
    for (std::size_t c = 0; c < g.days(); ++c) {
      const std::string day = dateText(g.day(c));
      std::vector<std::string> cells;
      for (std::size_t r = 0; r < g.rows(); ++r) {
        if (g.cell(r, c).bookings > 0) {
          cells.push_back(std::string(g.rowText(r)) + "," + figures(g.cell(r, c)));
        }
      }
      EXPECT_EQ(cells, reported(by, day, day)) << by << " " << day;
    }
  }
}

TEST_F(WeekGridTest, TotalsAddUpTheCells) {
  const WeekGrid g = grid(kWeek, "21-12-2026", "27-12-2026");
  ASSERT_EQ(g.rows(), 3U);
  EXPECT_EQ(g.rowText(0), "Avengers: Endgame");
  EXPECT_EQ(g.rowText(1), "IT");
  EXPECT_EQ(g.rowText(2), "Zootopia");
  EXPECT_EQ(figures(g.cell(2, 0)), "2,6,240");
  EXPECT_EQ(figures(g.cell(2, 1)), "0,0,0");
  EXPECT_EQ(figures(g.rowTotal(1)), "2,6,85");
  EXPECT_EQ(figures(g.dayTotal(0)), "3,7,250");
  EXPECT_EQ(figures(g.dayTotal(6)), "1,5,75");
  EXPECT_EQ(figures(g.total()), "5,15,370");
  EXPECT_TRUE(g.leftOutMessage().empty());
}

TEST_F(WeekGridTest, HousesGoByNumberAsWritten) {
  const WeekGrid g =
      grid(kWeek + booking("IT", "22-12-2026", "1", "Main", "5"), "21-12-2026", "27-12-2026", true);
  std::vector<std::string_view> rows;
  for (std::size_t r = 0; r < g.rows(); ++r) rows.push_back(g.rowText(r));
  // "3" and "03" are one house to a show, but two groups to report, and
  // "03" no plain number: it goes with the texts.
  EXPECT_EQ(rows, (std::vector<std::string_view>{"1", "3", "10", "03", "Main"}));
}

TEST_F(WeekGridTest, WeekAcrossAMonthAndAYear) {
  const WeekGrid g = grid(
      booking("IT", "28-12-2026", "1", "1", "10") + booking("IT", "31-12-2026", "2", "1", "20") +
          booking("IT", "01-01-2027", "3", "1", "30") +
          booking("IT", "03-01-2027", "4", "1", "40") + booking("IT", "04-01-2027", "5", "1", "50"),
      "28-12-2026", "03-01-2027");
  ASSERT_EQ(g.days(), 7U);
  EXPECT_EQ(dateText(g.day(4)), "01-01-2027");
  ASSERT_EQ(g.rows(), 1U);
  EXPECT_EQ(figures(g.cell(0, 3)), "1,2,20");
  EXPECT_EQ(figures(g.cell(0, 4)), "1,3,30");
  EXPECT_EQ(figures(g.cell(0, 6)), "1,4,40");
  EXPECT_EQ(figures(g.total()), "4,10,100");
}

TEST_F(WeekGridTest, LeavesOutWhatReportLeavesOut) {
  const std::string file = kWeek + booking("IT", "22-12-2026", "two", "1", "10") +
                           booking("IT", "22-12-2026", "1", "1", "+10") +
                           booking("IT", "31-02-2026", "1", "1", "10") +
                           booking("IT", "22-12-2026\r", "1\r", "1\r", "10\r") +
                           booking("IT", "02-01-2027", "1", "1", "1e3");  // outside, yet left out
  const WeekGrid g = grid(file, "21-12-2026", "27-12-2026");
  EXPECT_EQ(g.leftOut().count, 5U);
  EXPECT_EQ(g.leftOut().forCr, 1U);
  EXPECT_EQ(figures(g.total()), "5,15,370");
  const ProgramRun run =
      runAdmin(dir_.string(), {"report", "--from", "21-12-2026", "--to", "27-12-2026"});
  EXPECT_EQ(run.errors, "velvarin-admin: " + g.leftOutMessage() + "\n");
}

TEST_F(WeekGridTest, EmptyWeek) {
  for (const std::string& file : {std::string(), kWeek}) {
    const WeekGrid g = grid(file, "04-01-2027", "10-01-2027");
    EXPECT_EQ(g.rows(), 0U);
    EXPECT_EQ(g.days(), 7U);
    EXPECT_EQ(figures(g.total()), "0,0,0");
    EXPECT_EQ(figures(g.dayTotal(3)), "0,0,0");
  }
}

}  // namespace
