#include "tickets/houses.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>

#include "text/record_format.h"
#include "tickets/typed_file.h"

namespace {

// Seats as typed: decimal digits only, from 0 (a closed house) up within
// 32 bits.
std::optional<std::uint32_t> seatsOf(std::string_view word) {
  if (word.empty() || word.size() > 20) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : word) {
    if (!isDecimalDigit(c)) return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > kMostSeats) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace

const House* HouseTable::find(std::int32_t number) const {
  for (const House& h : houses) {
    if (h.number == number) return &h;
  }
  return nullptr;
}

const HouseProblem* HouseTable::problemOf(std::int32_t number) const {
  for (const HouseProblem& p : problems) {
    if (!p.house || *p.house == number) return &p;
  }
  return nullptr;
}

HouseTable parseHouses(std::string_view text) {
  HouseTable table;
  std::vector<House> listed;
  std::uint64_t line = 0;
  while (!text.empty()) {
    ++line;
    std::string_view rest = nextLine(text);
    if (trimmed(rest).empty() || trimmed(rest).front() == '#') continue;
    const std::string_view houseWord = nextWord(rest);
    const std::optional<std::int32_t> number = typedInt32(houseWord);
    if (!number) {
      table.problems.push_back(
          {line, "house '" + shownTyped(houseWord) + "' is not a number within 32 bits",
           std::nullopt});
      continue;
    }
    const std::string house = "house " + std::to_string(*number);
    const std::string_view seatsWord = nextWord(rest);
    const std::optional<std::uint32_t> seats = seatsOf(seatsWord);
    if (!seats) {
      table.problems.push_back({line,
                                seatsWord.empty()
                                    ? house + " has no seats given"
                                    : "seats '" + shownTyped(seatsWord) + "' of " + house +
                                          " are not a whole number from 0 to " +
                                          std::to_string(kMostSeats),
                                *number});
      table.doubtful.push_back(*number);
      continue;
    }
    auto first = std::find_if(listed.begin(), listed.end(),
                              [&](const House& h) { return h.number == *number; });
    if (first != listed.end()) {
      table.problems.push_back(
          {line, house + " is listed twice (first on line " + std::to_string(first->line) + ")",
           *number});
      table.doubtful.push_back(*number);
      continue;
    }
    listed.push_back({*number, *seats, std::string(trimmed(rest)), line});
  }
  for (House& h : listed) {
    if (std::find(table.doubtful.begin(), table.doubtful.end(), h.number) == table.doubtful.end()) {
      table.houses.push_back(std::move(h));
    }
  }
  return table;
}

HouseTable readHouses(const std::string& path) {
  std::string text;
  if (const int error = readTypedFile(path, text)) {
    HouseTable table;
    table.error = error;
    return table;
  }
  return parseHouses(text);
}

namespace {

// The file that `path` names through its links, followed one by one, so
// that a link to a file not made yet names that file too; `path` itself
// where it is no link, or where a link cannot be read.
std::string linkedFile(std::string path) {
  // As many links as the kernel follows before it gives up (ELOOP).
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    std::string target(PATH_MAX, '\0');
    const ssize_t n = readlink(path.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) break;
    target.resize(static_cast<std::size_t>(n));
    // A relative link leads from the directory that holds it.
    const std::size_t slash = path.rfind('/');
    if (target.front() != '/' && slash != std::string::npos) {
      target.insert(0, path, 0, slash + 1);
    }
    path = std::move(target);
  }
  return path;
}

}  // namespace

std::string housesBeside(const std::string& ticketFile) {
  // Only a link is followed: a plain file's table keeps the name the
  // operator gave.
  const std::string file = linkedFile(ticketFile);
  const std::size_t slash = file.rfind('/');
  if (slash == std::string::npos) return "houses.txt";
  return file.substr(0, slash + 1) + "houses.txt";
}

SeatsByHouse::SeatsByHouse(const HouseTable& table) {
  for (const House& h : table.houses) {
    if (h.seats > 0) sorted_.emplace_back(h.number, h.seats);
  }
  std::sort(sorted_.begin(), sorted_.end());
}

std::optional<std::uint32_t> SeatsByHouse::operator()(std::int32_t house) const {
  auto at = std::lower_bound(sorted_.begin(), sorted_.end(), house,
                             [](const auto& entry, std::int32_t n) { return entry.first < n; });
  if (at == sorted_.end() || at->first != house) return std::nullopt;
  return at->second;
}
