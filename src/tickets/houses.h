// The houses of the cinema and their seats, as houses.txt beside the ticket
// file lists them, and the shows that bookings fill.
#ifndef VELVARIN_TICKETS_HOUSES_H_
#define VELVARIN_TICKETS_HOUSES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/record_format.h"
#include "tickets/record_stream.h"

// The seats a house may have: a whole number from 1 up, within 32 bits.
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
};

// The most bytes houses.txt may take: it is a short list typed by hand.
constexpr std::size_t kMostHouseBytes = std::size_t{1} << 20;

// Reads the house table at `path`. A larger file than kMostHouseBytes, or
// one that is not a regular file, cannot be read (EFBIG, EINVAL).
HouseTable readHouses(const std::string& path);
// Takes the house table from its text.
HouseTable parseHouses(std::string_view text);

// The house table's name beside the ticket file `ticketFile`.
std::string housesBeside(const std::string& ticketFile);

// A show: every booking with this date text, show time and house.
struct ShowKey {
  std::string_view date;
  std::int32_t time = 0;
  std::int32_t house = 0;
  bool operator==(const ShowKey&) const = default;
};

// A booking's place in its show.
struct Seated {
  ShowKey show;
  std::int32_t guests = 0;
};

// Reads bookings' shows and guests: nothing for a booking whose guests,
// show time or house is no number, read as plainInt32 reads it. Inline, as
// it is asked once a booking; one reader serves a whole file, as it
// remembers the numbers it met.
class SeatReader {
 public:
  std::optional<Seated> operator()(const RawRecord& r) {
    const std::optional<std::int32_t> guests = guests_(r[Field::guests]);
    const std::optional<std::int32_t> time = times_(r[Field::time]);
    const std::optional<std::int32_t> house = houses_(r[Field::house]);
    if (!guests || !time || !house) return std::nullopt;
    return Seated{{r[Field::date], *time, *house}, *guests};
  }

 private:
  PlainInt32Memo guests_;
  PlainInt32Memo times_;
  PlainInt32Memo houses_;
};

#endif  // VELVARIN_TICKETS_HOUSES_H_
