// The bookings a command wants, by their numbers or their show, found in
// the ticket file, and which of them its pick chooses: what find, cancel
// and amend share.
#ifndef VELVARIN_ADMIN_COMMON_WANTED_H_
#define VELVARIN_ADMIN_COMMON_WANTED_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "admin/common/run.h"
#include "tickets/record_stream.h"
#include "tickets/show.h"
#include "tickets/unique_fd.h"

// Which of several bookings with one number a change is for.
struct Pick {
  std::optional<std::uint64_t> line;  // the one whose number stands on this line
  bool all = false;                   // every one (cancel only)
};

// A booking with that number, and where its record and fields stand.
struct Match {
  std::uint64_t line;
  std::array<std::string, kFields> fields;  // empty where longer than kKeptField
  std::array<RawRecord::Span, kFields> spans;
  std::array<bool, kFields> endsInCr;  // for the booking number: the rest of its line
  std::uint64_t start;
  std::uint64_t firstLineEnd;  // just past the number's line, before its line break
  std::uint64_t end;           // just past the record's last line
  unsigned emptyLine;  // the bytes of the empty line after it, which goes with it; 0 for none
  unsigned lines;
  bool ended;
  std::size_t key = 0;  // what it was wanted by (see Wanted)
  // The bytes of the line after it where that holds white space only, the
  // empty line among them, as a cancel takes it along; 0 for none.
  std::uint64_t whiteLine = 0;
};

// What a change is for: the bookings numbered one of `numbers`, each number
// a key of its own, or those of `show`, one key.
class Wanted {
 public:
  // `allTaken`: whether --all may choose every booking of a number, as
  // cancel's may and amend's may not.
  Wanted(const std::vector<std::string>& numbers, Pick which, bool allTaken)
      : which_(which), allTaken_(allTaken) {
    numbers_.reserve(numbers.size());
    for (const std::string& n : numbers) {
      // A number named twice is wanted once.
      if (keys_.contains(n)) continue;
      numbers_.push_back(n);
      keys_.emplace(numbers_.back(), numbers_.size() - 1);
    }
  }
  explicit Wanted(const ShowKey& show) : show_(show) { which_.all = true; }
  // keys_ holds views of numbers_.
  Wanted(const Wanted&) = delete;
  Wanted& operator=(const Wanted&) = delete;

  [[nodiscard]] std::size_t keys() const { return show_ ? 1 : numbers_.size(); }
  [[nodiscard]] Pick which() const { return which_; }
  [[nodiscard]] bool allTaken() const { return allTaken_; }

  // Bookings numbered `number` are looked for too, to be told of.
  void alsoNumbered(std::string number) { also_ = std::move(number); }
  [[nodiscard]] bool numberedAlso(const RawRecord& r) const {
    return also_ && r.fields[0] == *also_;
  }
  [[nodiscard]] const std::optional<ShowKey>& show() const { return show_; }
  [[nodiscard]] const std::string& number(std::size_t key) const { return numbers_[key]; }

  // The key by which the booking `r` is wanted, if it is.
  [[nodiscard]] std::optional<std::size_t> keyOf(const RawRecord& r) const {
    if (show_) return bookedFor(r, *show_) ? std::optional<std::size_t>(0) : std::nullopt;
    // One number, as most changes name, is looked for without a hash.
    if (numbers_.size() == 1) {
      return r.fields[0] == numbers_[0] ? std::optional<std::size_t>(0) : std::nullopt;
    }
    const auto key = keys_.find(r.fields[0]);
    return key == keys_.end() ? std::nullopt : std::optional<std::size_t>(key->second);
  }

 private:
  std::vector<std::string> numbers_;
  std::unordered_map<std::string_view, std::size_t> keys_;  // views of numbers_
  std::optional<ShowKey> show_;
  Pick which_;
  bool allTaken_ = true;
  std::optional<std::string> also_;
};

enum class Outcome { chosen, none, several, problem };

// The bookings wanted in the file `fd`, in file order, and those of them
// that the pick chooses.
struct Search {
  std::vector<Match> all;
  std::vector<std::size_t> found;  // by key: how many of `all` it wants
  std::vector<const Match*> chosen;
  std::vector<Outcome> outcomes;  // by key
  bool failed = false;
  std::optional<std::size_t> refused;       // the chosen booking (in all) that could not be changed
  std::vector<std::uint64_t> numberedAlso;  // the lines of the bookings so numbered

  explicit Search(const Wanted& wanted) : found(wanted.keys(), 0) {}

  void add(Match m) {
    ++found[m.key];
    all.push_back(std::move(m));
  }

  // Every key must choose one booking, or with --all at least one.
  Outcome decide(Pick which) {
    std::vector<std::size_t> picked(found.size(), 0);
    for (const Match& m : all) {
      if (which.all || !which.line || m.line == *which.line) {
        chosen.push_back(&m);
        ++picked[m.key];
      }
    }
    Outcome result = Outcome::chosen;
    for (std::size_t n : picked) {
      outcomes.push_back(n == 0                ? Outcome::none
                         : n > 1 && !which.all ? Outcome::several
                                               : Outcome::chosen);
      if (outcomes.back() != Outcome::chosen) result = outcomes.back();
    }
    return result;
  }
};

// The record `r` of `stream`, reading the file `fd`, as a match, or nothing
// if the file cannot be read. The empty line after a booking is "\n" or
// "\r\n", as check counts it; after other white space the rest of its line
// is read to tell, and whether it holds white space only.
std::optional<Match> matchOf(int fd, const RecordStream& stream, const RawRecord& r);

// The text of field `i` of `m`, read back from `fd` where it was too long
// to keep; nothing if reading it fails.
std::optional<std::string> fieldText(const Match& m, std::size_t i, int fd);

// The bookings wanted in the file `fd`, in file order.

Search findBookings(int fd, const Wanted& wanted);

// Says, for each key, why it did not choose one booking; returns the exit
// status.
int explain(const AdminRun& run, const Search& found, const Wanted& wanted);

// Finds the bookings wanted and those the pick chooses, changing nothing,
// as a dry run does; `fd` keeps the file open to show them from. Returns
// the exit status: 0 when the pick chose.
int findOnly(const AdminRun& run, const Wanted& wanted, Search& found, UniqueFd& fd);

#endif  // VELVARIN_ADMIN_COMMON_WANTED_H_
