// gen_tickets: writes a ticket file of made-up bookings, the same for the
// same seed, in one of three shapes (see kUsage).
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

const char* const kFirst[] = {"Ada",        "Bob",     "Grace", "Linus",   "Margaret",
                              "Dennis",     "Barbara", "Ken",   "Frances", "Edsger",
                              "Radia",      "Niklaus", "Søren", "Zoë",     "José",
                              "Małgorzata", "Björn",   "Ngozi", "Hiroshi", "Anaïs"};
const char* const kLast[] = {"Lovelace",  "Smith",  "Hopper",      "Torvalds", "Hamilton",
                             "Ritchie",   "Liskov", "Thompson",    "Allen",    "Dijkstra",
                             "Perlman",   "Wirth",  "Kierkegaard", "Núñez",    "Okafor",
                             "Østergård", "Yamada", "Brown"};
const char* const kMovies[] = {"The Equalizer",
                               "Mad Max: Fury Road",
                               "John Wick 3",
                               "Saving Private Ryan",
                               "Braveheart",
                               "Avengers:EndGame",
                               "Captain Marvel",
                               "IT",
                               "Get Out",
                               "The Witch",
                               "Inside Out",
                               "Zootopia",
                               "Finding Nemo",
                               "Amélie",
                               "Spider-Man:Far From Home"};
const char* const kTypes[] = {"Adult", "Child", "Student", "Senior", "VIP", "Family"};

template <typename T, std::size_t N>
const T& pick(std::mt19937_64& random, const T (&items)[N]) {
  return items[random() % N];
}

struct Day {
  int day;
  int month;
  int year;
};

Day following(Day d) {
  const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (++d.day > kDays[d.month - 1] + (d.month == 2 && leap ? 1 : 0)) {
    d.day = 1;
    if (++d.month > 12) {
      d.month = 1;
      ++d.year;
    }
  }
  return d;
}

// `count` days of the calendar from `first` on, as DD-MM-YYYY.
std::vector<std::string> calendar(Day first, std::size_t count) {
  std::vector<std::string> days;
  days.reserve(count);
  char buf[40];
  for (Day d = first; days.size() < count; d = following(d)) {
    std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", d.day, d.month, d.year);
    days.emplace_back(buf);
  }
  return days;
}

// A house plays one movie a week.
const char* movieOf(std::size_t day, int house) {
  return kMovies[(day / 7 * 7 + static_cast<std::size_t>(house) * 5) % std::size(kMovies)];
}

// Which show a booking is for.
struct Show {
  const char* date;
  int time;
  int house;
  const char* movie;
};

// Writes one made-up booking for the show that `drawShow` draws, after the
// booking number, so that the default shape's files stay as they always were.
template <typename DrawShow>
void book(std::mt19937_64& random, DrawShow drawShow) {
  std::string name = std::string(pick(random, kFirst)) + " " + pick(random, kLast);
  name.resize(std::min<std::size_t>(name.size(), 29));
  const int number = static_cast<int>(random() % 9999 + 1);
  const Show show = drawShow();
  const int guests = static_cast<int>(random() % 6 + 1);
  const char* type = pick(random, kTypes);
  const int fee = static_cast<int>(random() % 90 * 5 + 50);
  std::printf("%d\n%s\n%s\n%s\n%d\n%d\n%d\n%s\n%d\n\n", number, name.c_str(), show.movie, show.date,
              show.time, guests, show.house, type, fee);
}

bool parse(const char* text, unsigned long long& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtoull(text, &end, 10);
  return *text >= '0' && *text <= '9' && *end == '\0' && errno == 0;
}

}  // namespace

const char* const kUsage =
    "usage: gen_tickets [--season | --shows-as-bookings] RECORDS SEED > ticket.txt\n"
    "  (default)            bookings day after day, each for a show in the week ahead:\n"
    "                       2000 a day, 12 houses, five shows a day\n"
    "  --season             a multiplex's year: 12 houses, six shows a day for 365\n"
    "                       days, each booking a random show, in random order\n"
    "  --shows-as-bookings  date over 20 years, time and house at random, so that\n"
    "                       almost every booking is a show of its own\n";

int main(int argc, char** argv) {
  enum class Shape { kDays, kSeason, kShowsAsBookings } shape = Shape::kDays;
  int arg = 1;
  if (argc == 4 && std::strcmp(argv[1], "--season") == 0) {
    shape = Shape::kSeason;
    ++arg;
  } else if (argc == 4 && std::strcmp(argv[1], "--shows-as-bookings") == 0) {
    shape = Shape::kShowsAsBookings;
    ++arg;
  }
  unsigned long long records = 0;
  unsigned long long seed = 0;
  if (argc != arg + 2 || !parse(argv[arg], records) || !parse(argv[arg + 1], seed)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::mt19937_64 random(seed);
  static char buffer[1 << 20];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  constexpr int kHouses = 12;
  switch (shape) {
    case Shape::kDays: {
      // Bookings as a cinema takes them: day after day, each for a show in
      // the week ahead. Each house plays five shows a day; a day brings 2000
      // bookings, so that a show has some 30 and the file's shows grow with
      // it, as a real one's do.
      constexpr int kTimes[] = {1030, 1300, 1545, 1830, 2115};
      constexpr unsigned long long kPerDay = 2000;
      const std::vector<std::string> days = calendar({1, 1, 2010}, records / kPerDay + 7);
      for (unsigned long long i = 0; i < records; ++i) {
        book(random, [&] {
          const std::size_t day = i / kPerDay + random() % 7;
          const int time = pick(random, kTimes);
          const int house = static_cast<int>(random() % kHouses + 1);
          return Show{days[day].c_str(), time, house, movieOf(day, house)};
        });
      }
      break;
    }
    case Shape::kSeason: {
      // About 26,000 shows, each booked about once in 26 bookings.
      constexpr int kTimes[] = {1000, 1230, 1500, 1730, 2000, 2230};
      const std::vector<std::string> days = calendar({1, 1, 2026}, 365);
      for (unsigned long long i = 0; i < records; ++i) {
        book(random, [&] {
          const std::size_t day = random() % days.size();
          const int time = pick(random, kTimes);
          const int house = static_cast<int>(random() % kHouses + 1);
          return Show{days[day].c_str(), time, house, movieOf(day, house)};
        });
      }
      break;
    }
    case Shape::kShowsAsBookings: {
      // Some two million shows to draw from, so that a million bookings
      // fall on about 790,000 of them.
      std::vector<int> times;
      for (int t = 1000; t <= 2130; t += t % 100 == 0 ? 30 : 70) times.push_back(t);
      const std::vector<std::string> days = calendar({1, 1, 2010}, 7305);
      for (unsigned long long i = 0; i < records; ++i) {
        book(random, [&] {
          const std::size_t day = random() % days.size();
          const int time = times[random() % times.size()];
          const int house = static_cast<int>(random() % kHouses + 1);
          return Show{days[day].c_str(), time, house, movieOf(day, house)};
        });
      }
      break;
    }
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
