// check: everything in the ticket file that velvarin would never have
// written, one problem a line as FILE:LINE: message, in line order.
#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "admin/commands/commands.h"
#include "admin/common/field_rules.h"
#include "admin/common/journal_reader.h"
#include "admin/common/leftovers.h"
#include "admin/common/show_table.h"
#include "admin/formats/numbers.h"

#include "text/record_format.h"
#include "tickets/journal.h"

namespace {

// Four digits as the bytes of one number, the first byte highest.
constexpr std::uint32_t packed(std::int32_t fourDigits) {
  std::uint32_t bytes = 0;
  for (int shift = 0; shift < 32; shift += 8, fourDigits /= 10) {
    bytes |= static_cast<std::uint32_t>('0' + fourDigits % 10) << shift;
  }
  return bytes;
}
static_assert(kEarliestTime >= 1000 && kLatestTime <= 9999 && packed(1930) == 0x31393330);

// What check keeps of a show while it reads on: little, as it is looked up
// once a booking.
struct ShowState {
  std::int64_t seatsLeft = 0;  // the house's seats less the guests so far; below 0 once past them
  std::uint64_t line = 0;      // of the show's first booking
  std::uint32_t movie = 0;     // the first booking's, in the movies met
  bool mixed = false;          // a second movie is told
  bool limited = false;        // the house table gives the house its seats
};

// A show sold past its seats, and the booking that took it past them.
struct Oversold {
  ShowKey show;
  std::uint64_t line = 0;
};

// "1 guest", "3 guests".
std::string guestsText(std::int64_t guests) {
  return std::to_string(guests) + (guests == 1 ? " guest" : " guests");
}

// "1 seat", "8 seats".
std::string seatsText(std::uint32_t seats) {
  return std::to_string(seats) + (seats == 1 ? " seat" : " seats");
}

// "booking 42" as a message names a booking; a number velvarin would not
// write is quoted.
std::string bookingNamed(std::string_view number) {
  return "booking " +
         (allDigits(number) && number.size() <= 10 ? std::string(number) : quoted(number));
}

// Checks records in file order and says what it finds at once.
class Checker {
 public:
  Checker(const AdminRun& run, bool duplicates, const HouseTable& houses)
      : run_(run), duplicates_(duplicates), seats_(houses) {
    if (duplicates_) firstUse_.assign(kLastBookingNo + 1, 0);
  }

  // White space between records, a line (or the file's last bytes) at a
  // time.
  void gap(std::string_view piece, std::uint64_t line) {
    // The empty line after a booking, as it mostly is: nothing to look at.
    if (piece == "\n" && separator_ == Expect::empty) {
      separator_ = Expect::nothing;
      return;
    }
    bytes(piece, line);
    const bool blank = piece == "\n" || piece == "\r\n";  // a CR is told above
    if (piece.back() != '\n') {
      report(line, "last line has no line break");
    } else if (blank && separator_ == Expect::empty) {
      separator_ = Expect::nothing;
      return;
    } else if (separator_ == Expect::start || separator_ == Expect::leading) {
      // Blank lines, or lines of white space only, before the first
      // booking: told once, at the first.
      if (separator_ == Expect::start) report(line, "blank line before the first booking");
      separator_ = Expect::leading;
      return;
    } else if (!blank && separator_ != Expect::empty) {
      report(line, "line of white space only where a booking number should stand");
      return;
    }
    if (separator_ == Expect::empty || separator_ == Expect::nothing) {
      report(line, "booking not followed by exactly one empty line");
    }
    separator_ = Expect::none;
  }

  void record(const RawRecord& r) {
    step(r);
    if (separator_ == Expect::empty) {
      report(r.line, "booking not followed by exactly one empty line");
    }
    const std::uint64_t last = r.line + r.lines - 1;
    // Most records hold no byte to look at more closely, and only their
    // values need a look.
    const char* from = r.lead.data();
    const char* to = r.fields[r.lines - 1].data() + r.fields[r.lines - 1].size();
    const bool plain =
        r.lines == 9 && cleanText(std::string_view(from, static_cast<std::size_t>(to - from)));
    Seated seated;
    const bool valuesFine = r.lines == 9 && fine(r, seated);
    if (plain && valuesFine && !duplicates_) {
      // A booking as velvarin writes it: nothing to say but of its show,
      // whose numbers are read already.
      fill(seated, r, r.line);
      separator_ = Expect::empty;
      lastLine_ = last;
      return;
    }
    for (unsigned i = 0; i < r.lines; ++i) {
      const std::uint64_t line = r.line + i;
      if (i == 0) {
        bookingLine(r, plain, valuesFine);
        lookUpNow(r);
      } else {
        if (!valuesFine) value(static_cast<Field>(i), r.fields[i], line);
        if (!plain) bytes(r.fields[i], line);
      }
    }
    if (r.lines < 9) report(last, "booking cut short by the end of the file");
    if (!r.ended) report(last, "last line has no line break");
    separator_ = r.lines == 9 && r.ended ? Expect::empty : Expect::none;
    lastLine_ = last;
  }

  // The end of the file.
  void end() {
    if (!steps_.outOfStep() && steps_.end()) {
      holding_ = false;
      report(steps_.since(), kOutOfStep);
    }
    holding_ = false;
    release();
    if (separator_ == Expect::empty) {
      report(lastLine_, "booking not followed by exactly one empty line");
    }
    // A show's whole excess is known only now: told at the booking that
    // took it past its seats, in the order those bookings stand.
    for (const Oversold& o : oversold_) {
      const ShowState& show = shows_.find(o.show).first;
      const std::uint32_t seats = *seats_(o.show.house);
      report(o.line, "show " + showName(o.show) + " sold past its " + seatsText(seats) + ": " +
                         guestsText(seats - show.seatsLeft) + " of " + std::to_string(seats) +
                         ", " + std::to_string(-show.seatsLeft) + " over");
    }
  }

  [[nodiscard]] bool found() const { return errors_ > 0; }

 private:
  enum class Expect {
    start,    // no booking yet
    leading,  // no booking yet, after blank lines
    none,     // nothing in particular
    empty,    // the empty line that ends a booking
    nothing,  // no more blank lines after that empty line
  };

  void report(std::uint64_t line, std::string_view message) {
    ++errors_;
    say(line, message);
  }
  void say(std::uint64_t line, std::string_view message) {
    std::string text = run_.file + ':' + std::to_string(line) + ": ";
    text.append(message).append("\n");
    if (holding_) {
      held_ += text;
    } else {
      run_.out << text;
    }
  }
  void release() {
    run_.out << held_;
    held_.clear();
  }

  // Whether the reading is out of step from here: said at the first record
  // that went so, before what is told of it. What is told of a record that
  // may be that first is held back until that is known, to keep line order.
  void step(const RawRecord& r) {
    if (steps_.outOfStep()) return;
    if (steps_.add(r)) {
      holding_ = false;
      report(steps_.since(), kOutOfStep);
      release();
      return;
    }
    holding_ = steps_.inDoubt();
    if (!holding_) release();
  }

  // Whether every value of a whole record is as velvarin writes it, the
  // common case, told at little cost; if so, `seated` is its show and
  // guests, as seatedIn reads them.
  static bool fine(const RawRecord& r, Seated& seated) {
    // A number of up to nine digits with no leading zero is a 32-bit
    // integer as velvarin writes it; others are asked about in full.
    auto integer = [](std::string_view text) {
      return (text.size() <= 9 && !text.empty() && (text[0] != '0' || text.size() == 1) &&
              allDigits(text)) ||
             writtenInt32(text);
    };
    // Up to four digits without a leading zero are the booking numbers.
    static_assert(kFirstBookingNo == 1 && kLastBookingNo == 9999);
    const std::string_view booking = r[Field::booking];
    const std::string_view time = r[Field::time];
    const std::optional<std::int32_t> guests = writtenInt32(r[Field::guests]);
    const std::optional<std::int32_t> house = writtenInt32(r[Field::house]);
    const std::optional<std::int32_t> day = dayNumber(r[Field::date]);
    if (booking.empty() || booking.size() > 4 || booking[0] == '0' || !allDigits(booking) ||
        time.size() != 4 || !allDigits(time) || !showTime(time) || !r.lead.empty() ||
        !r.rest.empty() || !guests || *guests < 0 || !house || !day || !integer(r[Field::fee]) ||
        r[Field::customer].size() > kCustomerWidth || r[Field::movie].size() > kMovieWidth ||
        r[Field::date].size() > kDateWidth || r[Field::type].size() > kTypeWidth ||
        r[Field::type].empty() || holdsWhiteSpace(r[Field::type])) {
      return false;
    }
    // Four digits from 1000 up are the time's plain decimal.
    auto digit = [&](std::size_t i) { return static_cast<std::int32_t>(time[i] - '0'); };
    seated = {{*day, digit(0) * 1000 + digit(1) * 100 + digit(2) * 10 + digit(3), *house}, *guests};
    return true;
  }

  // Whether four digits are a show time: digits of one length compare as
  // their values do, and four bytes at once as a number.
  static bool showTime(std::string_view digits) {
    auto byte = [&](std::size_t i) { return std::uint32_t{static_cast<unsigned char>(digits[i])}; };
    const std::uint32_t number = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
    constexpr std::uint32_t kEarliest = packed(kEarliestTime);
    constexpr std::uint32_t kLatest = packed(kLatestTime);
    return number >= kEarliest && number <= kLatest;
  }

  void bookingLine(const RawRecord& r, bool plain, bool valuesFine) {
    std::string_view word = r.fields[0];
    std::optional<std::int32_t> number = writtenInt32(word);
    if (!valuesFine) valueProblems(Field::booking, word, tell(r.line));
    std::string_view rest = r.rest;
    if (rest.ends_with('\r')) rest.remove_suffix(1);
    if (!valuesFine && (!r.lead.empty() || !rest.empty())) {
      report(r.line, "more than the booking number on its line");
    }
    if (duplicates_ && number && isBookingNo(*number)) {
      std::uint64_t& first = firstUse_[static_cast<std::size_t>(*number)];
      if (first == 0) {
        first = r.line;
      } else {
        say(r.line, "warning: booking number " + std::string(word) + " used before, at line " +
                        std::to_string(first));
      }
    }
    if (!plain) {
      // The line as it stands, for the checks of its bytes.
      std::string line(r.lead);
      line.append(word).append(r.rest);
      bytes(line, r.line);
    }
  }

  // What the booking `r` does to its show, if it is in one.
  void lookUpNow(const RawRecord& r) {
    const std::optional<Seated> seated = seatedIn(r);
    if (!seated) return;
    const std::optional<std::int32_t> guests = showNumber(r[Field::guests]);
    if (guests && *guests < 0 && seats_(seated->show.house)) {
      report(r.line, "guests " + quoted(r[Field::guests]) + " take no seat of show " +
                         showName(seated->show) + ": counted as none");
    }
    fill(*seated, r, r.line);
  }

  // A second movie in one house at one time, told once a show at the
  // booking that brings it; guests past the house's seats, told at each
  // booking that takes seats past them.
  void fill(const Seated& seated, const RawRecord& r, std::uint64_t line) {
    const std::string_view movie = r[Field::movie];
    auto [show, made] = shows_.find(seated.show);
    if (made) {
      show.line = line;
      show.movie = movies_.numberOf(movie);
      const std::optional<std::uint32_t> seats = seats_(seated.show.house);
      show.limited = seats.has_value();
      show.seatsLeft = seats.value_or(0);
    } else if (!show.mixed && movie != movies_.text(show.movie)) {
      show.mixed = true;
      report(line, "show " + showName(seated.show) + " also shows " + quoted(movie) + " besides " +
                       quoted(movies_.text(show.movie)) + " (line " + std::to_string(show.line) +
                       ")");
    }
    if (!show.limited || seated.guests == 0) return;
    const bool wasOver = show.seatsLeft < 0;
    show.seatsLeft -= seated.guests;
    if (show.seatsLeft >= 0) return;
    const std::string seats = seatsText(*seats_(seated.show.house));
    const std::string booking = bookingNamed(r[Field::booking]);
    if (wasOver) {
      report(line, booking + " adds " + guestsText(seated.guests) + " to show " +
                       showName(seated.show) + " past its " + seats);
      return;
    }
    oversold_.push_back({seated.show, line});
    report(line, booking + " takes show " + showName(seated.show) + " past its " + seats + " by " +
                     guestsText(-show.seatsLeft));
  }

  // What a field's text must be; a CR at the end is told apart.
  void value(Field f, std::string_view text, std::uint64_t line) {
    if (text.ends_with('\r')) text.remove_suffix(1);
    valueProblems(f, text, tell(line));
  }

  // What no line may hold, whatever its field.
  void bytes(std::string_view text, std::uint64_t line) {
    std::string_view body = text.ends_with('\n') ? text.substr(0, text.size() - 1) : text;
    if (body.ends_with('\r')) report(line, "line ends in CR");
    byteProblems(body, tell(line));
  }

  // Reports what a rule tells of line `line`.
  Tell tell(std::uint64_t line) {
    return [this, line](const std::string& message) { report(line, message); };
  }

  const AdminRun& run_;
  bool duplicates_;
  std::vector<std::uint64_t> firstUse_;  // by booking number: the line it first stands on
  SeatsByHouse seats_;
  ShowTable<ShowState> shows_;
  std::vector<Oversold> oversold_;  // in the order they went past their seats
  TextNumbers movies_;              // the first ones
  StepWatch steps_;
  bool holding_ = false;  // what is told is held back in `held_`
  std::string held_;
  Expect separator_ = Expect::start;
  std::uint64_t lastLine_ = 0;
  std::size_t errors_ = 0;
};

// The house table, its problems told first as check's own: the checks of the
// shows rest on it. One that exists but cannot be read is such a problem, as
// the console sells nothing beside it, and leaves every house without a
// limit here. Null, and said, when a table that --houses names is missing.
std::optional<HouseTable> housesChecked(const AdminRun& run, bool& found) {
  const std::string path = run.housesFile();
  HouseTable table = readHouses(path);
  if (table.error == ENOENT && !run.houses.empty()) {
    run.say(path + ": " + typedFileError(table.error));
    return std::nullopt;
  }
  if (table.error != 0 && table.error != ENOENT) {
    run.out << path << ": " << typedFileError(table.error) << '\n';
    found = true;
    return HouseTable{};
  }
  for (const HouseProblem& problem : table.problems) {
    run.out << path << ':' << std::to_string(problem.line) << ": " << problem.message << '\n';
    found = true;
  }
  return table;
}

// Tells each line of the journal beside the file that is no entry, and
// each id that is not one higher than the one before it, in line order;
// how many, or the errno that stopped the reading.
std::optional<std::uint64_t> checkJournal(const AdminRun& run, int& error) {
  std::vector<std::pair<std::uint64_t, std::string>> told;
  std::optional<std::uint64_t> lastId;
  // The readers take an entry by the keys every entry has; check reads
  // the whole line, so that a line spoilt within is named here.
  simdjson::dom::parser parser;
  error = readJournal(
      run.file,
      [&](const JournalEntry& e) {
        simdjson::dom::element doc;
        if (parser.parse(e.json).get(doc) != simdjson::SUCCESS || !doc.is_object()) {
          told.emplace_back(e.line, "not a journal entry");
          return;
        }
        if (lastId && e.id != *lastId + 1) {
          told.emplace_back(e.line, "id " + std::to_string(e.id) +
                                        " is not one higher than the id before it, " +
                                        std::to_string(*lastId));
        }
        lastId = e.id;
      },
      [&](std::uint64_t line) { told.emplace_back(line, "not a journal entry"); });
  if (error == ENOENT) error = 0;
  if (error != 0) return std::nullopt;
  // An entry is told once the next is read; a bad line at once.
  std::stable_sort(told.begin(), told.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  const std::string journal = journalOf(run.file);
  for (const auto& [line, message] : told) {
    run.out << journal << ':' << std::to_string(line) << ": " << message << '\n';
  }
  return told.size();
}

}  // namespace

int checkOpenFile(const AdminRun& run, int fd, bool duplicates) {
  bool housesFound = false;
  const std::optional<HouseTable> houses = housesChecked(run, housesFound);
  if (!houses) return 2;
  Checker checker(run, duplicates, *houses);
  RecordStream stream(fd);
  stream.onGap([&](std::string_view piece, std::uint64_t line) { checker.gap(piece, line); });
  while (const RawRecord* r = stream.readRecord()) checker.record(*r);
  if (stream.failed()) return run.fileError(EIO);
  checker.end();
  return checker.found() || housesFound ? 1 : 0;
}

int checkFile(const AdminRun& run, bool duplicates) {
  UniqueFd fd = run.openForReading();
  if (!fd.isOpen()) return 2;
  int status = checkOpenFile(run, fd.get(), duplicates);
  if (status == 2) return status;
  // What a killed writer left beside the file: later rewrites refuse a
  // file with a second name.
  const std::vector<Leftover> leftovers = findLeftovers(run);
  // A booking that an archive stopped before the rename left in both files.
  const std::optional<std::uint64_t> archived = tellArchivedAgain(run);
  if (!archived) return run.fileError(EIO);
  for (const Leftover& l : leftovers) run.out << l.name << ": " << leftoverText(l.kind) << '\n';
  int error = 0;
  const std::optional<std::uint64_t> journalled = checkJournal(run, error);
  if (!journalled) {
    AdminRun about = run;
    about.file = journalOf(run.file);
    return about.fileError(error);
  }
  if (!leftovers.empty() || *archived > 0 || *journalled > 0) status = 1;
  return run.finish(status);
}
