// The houses of the cinema and their seats, as houses.txt beside the ticket
// file lists them, and the shows that bookings fill.
#ifndef VELVARIN_TICKETS_HOUSES_H_
#define VELVARIN_TICKETS_HOUSES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/record_format.h"
#include "tickets/record_stream.h"
#include "tickets/typed_file.h"

// The seats a house may have: a whole number within 32 bits. A house of 0
// seats is closed: it sells nothing.
constexpr std::uint64_t kMostSeats = UINT32_MAX;

struct House {
  std::int32_t number = 0;
  std::uint32_t seats = 0;
  std::string name;        // the rest of its line; may be empty
  std::uint64_t line = 0;  // where houses.txt lists it
};

// A line of houses.txt that could not be taken as it stands.
struct HouseProblem {
  std::uint64_t line = 0;
  std::string message;
  // The house the line names; none where it names no house, and then no
  // house's seats can be known.
  std::optional<std::int32_t> house;
};

// houses.txt, read: one house a line, "NUMBER SEATS [NAME]", with blank lines
// and lines starting with '#' between them.
struct HouseTable {
  int error = 0;              // why the file could not be read at all (ENOENT: there is none)
  std::vector<House> houses;  // those with a seat limit, in file order
  std::vector<HouseProblem> problems;
  // Houses named on a bad line: they have no limit, even where another line
  // gives them one.
  std::vector<std::int32_t> doubtful;

  // The house `number` with its seats, or null when it has no limit.
  [[nodiscard]] const House* find(std::int32_t number) const;
  // The first problem that leaves the seats of house `number` unknown: a
  // line that names it, or one that names no house; null when there is none.
  [[nodiscard]] const HouseProblem* problemOf(std::int32_t number) const;
};

// The most bytes houses.txt may take: it is a short list typed by hand.
constexpr std::size_t kMostHouseBytes = kMostTypedBytes;

// Reads the house table at `path`. A larger file than kMostHouseBytes, or
// one that is not a regular file, cannot be read (EFBIG, EINVAL).
HouseTable readHouses(const std::string& path);
// Takes the house table from its text.
HouseTable parseHouses(std::string_view text);

// The seats of the open houses of a house table, by house number: a closed
// house has no seats to count against, as one with no limit.
class SeatsByHouse {
 public:
  explicit SeatsByHouse(const HouseTable& table);
  // The seats of `house`, or null when the table gives it none.
  [[nodiscard]] std::optional<std::uint32_t> operator()(std::int32_t house) const;

 private:
  std::vector<std::pair<std::int32_t, std::uint32_t>> sorted_;
};

// The house table's name beside the ticket file `ticketFile`; where that is
// a symbolic link, beside the file it leads to, the box office's own.
std::string housesBeside(const std::string& ticketFile);

#endif  // VELVARIN_TICKETS_HOUSES_H_
