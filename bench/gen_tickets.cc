// gen_tickets: writes a ticket file of made-up bookings, the same for the
// same seed. Usage: gen_tickets RECORDS SEED > ticket.txt
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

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

// The days of the calendar from 01-01-2010 on, as DD-MM-YYYY.
class Calendar {
 public:
  Calendar() {
    for (std::size_t i = 0; i < week_.size(); ++i, last_ = following(last_)) week_[i] = text(last_);
  }
  // The date `ahead` days after the current one, less than a week ahead.
  [[nodiscard]] const std::string& date(std::size_t ahead) const { return week_[ahead]; }
  void nextDay() {
    std::rotate(week_.begin(), week_.begin() + 1, week_.end());
    week_.back() = text(last_);
    last_ = following(last_);
  }

 private:
  struct Day {
    int day;
    int month;
    int year;
  };
  static Day following(Day d) {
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
  static std::string text(Day d) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", d.day, d.month, d.year);
    return buf;
  }
  Day last_{1, 1, 2010};  // the day after the week's last
  std::array<std::string, 7> week_;
};

}  // namespace

// Bookings as a cinema takes them: day after day, each for a show in the
// week ahead. Twelve houses play five shows a day, each house one movie a
// week; a day brings 2000 bookings, so that a show has some 30 and the
// file's shows grow with it, as a real one's do.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: gen_tickets RECORDS SEED\n");
    return 2;
  }
  const unsigned long long records = std::strtoull(argv[1], nullptr, 10);
  std::mt19937_64 random(std::strtoull(argv[2], nullptr, 10));
  static char buffer[1 << 20];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  std::string name;
  constexpr int kTimes[] = {1030, 1300, 1545, 1830, 2115};
  constexpr unsigned long long kPerDay = 2000;
  Calendar calendar;
  for (unsigned long long i = 0; i < records; ++i) {
    if (i > 0 && i % kPerDay == 0) calendar.nextDay();
    name = std::string(pick(random, kFirst)) + " " + pick(random, kLast);
    name.resize(std::min<std::size_t>(name.size(), 29));
    int number = static_cast<int>(random() % 9999 + 1);
    const std::size_t ahead = random() % 7;
    int time = pick(random, kTimes);
    int house = static_cast<int>(random() % 12 + 1);
    const unsigned long long week = (i / kPerDay + ahead) / 7;
    const char* movie = kMovies[(week * 7 + static_cast<unsigned>(house) * 5) % std::size(kMovies)];
    int guests = static_cast<int>(random() % 6 + 1);
    const char* type = pick(random, kTypes);
    int fee = static_cast<int>(random() % 90 * 5 + 50);
    std::printf("%d\n%s\n%s\n%s\n%d\n%d\n%d\n%s\n%d\n\n", number, name.c_str(), movie,
                calendar.date(ahead).c_str(), time, guests, house, type, fee);
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
