// gen_journal: writes a journal of made-up entries, the same for the same
// seed, as a box office's would read: mostly the console's sales, and the
// manager's cancels (with refunds), amends and restores among them.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

const char* const kNames[] = {"Ada Lovelace", "Bob Smith",     "Grace Hopper", "Linus Torvalds",
                              "José Núñez",   "Zoë Østergård", "Ngozi Okafor", "Hiroshi Yamada"};
const char* const kMovies[] = {"The Equalizer", "Mad Max: Fury Road", "Inside Out", "Zootopia",
                               "Amélie",        "Finding Nemo",       "IT",         "Get Out"};
const char* const kTypes[] = {"Adult", "Child", "Student", "Senior", "VIP", "Family"};
const char* const kUsers[] = {"operator1", "operator2", "operator3", "manager"};
const char* const kReasons[] = {"ill", "show moved", "double booking", "asked by phone"};
constexpr int kTimes[] = {1030, 1300, 1545, 1830, 2115};

template <typename T, std::size_t N>
const T& pick(std::mt19937_64& random, const T (&items)[N]) {
  return items[random() % N];
}

bool parse(const char* text, unsigned long long& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtoull(text, &end, 10);
  return *text >= '0' && *text <= '9' && *end == '\0' && errno == 0;
}

// A booking as the journal holds it, for a show in the week after `day`
// (days since 1 January 2010, every month taken as 28 days: a made-up
// calendar is enough here).
std::string booking(std::mt19937_64& random, unsigned long long day) {
  const unsigned long long show = day + random() % 7;
  char text[400];
  std::snprintf(text, sizeof text,
                R"({"booking":%d,"customer":"%s","movie":"%s","date":"%02llu-%02llu-%04llu",)"
                R"("time":%d,"guests":%d,"house":%d,"type":"%s","fee":%d})",
                static_cast<int>(random() % 9999 + 1), pick(random, kNames), pick(random, kMovies),
                show % 28 + 1, show / 28 % 12 + 1, 2010 + show / 336, pick(random, kTimes),
                static_cast<int>(random() % 6 + 1), static_cast<int>(random() % 12 + 1),
                pick(random, kTypes), static_cast<int>(random() % 90 * 5 + 50));
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned long long entries = 0;
  unsigned long long seed = 0;
  if (argc != 3 || !parse(argv[1], entries) || !parse(argv[2], seed)) {
    std::fputs("usage: gen_journal ENTRIES SEED > ticket.txt.journal\n", stderr);
    return 2;
  }
  std::mt19937_64 random(seed);
  static char buffer[1 << 20];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  unsigned long long offset = 0;
  unsigned long long lastCancel = 0;
  std::string cancelled;
  for (unsigned long long id = 1; id <= entries; ++id) {
    // 2000 entries a day, a few seconds apart.
    const unsigned long long day = (id - 1) / 2000;
    const unsigned long long second = (id - 1) % 2000 * 40;
    std::printf(R"({"id":%llu,"time":"%04llu-%02llu-%02lluT%02llu:%02llu:%02lluZ","user":"%s",)",
                id, 2010 + day / 336, day / 28 % 12 + 1, day % 28 + 1, second / 3600,
                second / 60 % 60, second % 60, pick(random, kUsers));
    const unsigned long long draw = random() % 100;
    const std::string b = booking(random, day);
    // A restore needs a cancel before it.
    if (draw < 90 || (draw >= 99 && lastCancel == 0)) {
      std::printf(R"("action":"sale","booking":%s,"offset":%llu)", b.c_str(), offset);
      offset += 80;
    } else if (draw < 97) {
      const unsigned long long fee = random() % 90 * 5 + 50;
      std::printf(R"("action":"cancel","bookings":[{"booking":%s,"offset":%llu,"refund":%llu}])",
                  b.c_str(), offset / 2, draw < 95 ? fee : 0);
      if (draw % 2 == 0) std::printf(R"(,"reason":"%s")", pick(random, kReasons));
      lastCancel = id;
      cancelled = b;
    } else if (draw < 99) {
      std::printf(R"("action":"amend","before":%s,"after":%s,"offset":%llu)", b.c_str(),
                  booking(random, day).c_str(), offset / 2);
    } else {
      std::printf(R"("action":"restore","restores":%llu,"booking":%s,"offset":%llu)", lastCancel,
                  cancelled.c_str(), offset);
      offset += 80;
    }
    if (id > 1) std::printf(R"(,"previous":{"id":%llu,"made":true})", id - 1);
    std::printf(R"(,"check":{"file":"ticket","inode":1,"size":%llu}})"
                "\n",
                offset);
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
