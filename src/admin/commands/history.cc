// history: the journal's entries, oldest first, each with whether its
// change was made; with --refunds, the refunds they gave and took back.
#include <absl/container/flat_hash_map.h>
#include <absl/hash/hash.h>
#include <simdjson.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "admin/commands/commands.h"
#include "admin/common/field_rules.h"
#include "admin/common/journal_reader.h"
#include "admin/formats/numbers.h"
#include "admin/formats/rows.h"
#include "tickets/journal.h"

namespace {

using simdjson::dom::element;
using simdjson::dom::object;

// A member of `o`, where it has it.
std::optional<element> member(object o, std::string_view key) {
  element e;
  if (o[key].get(e) != simdjson::SUCCESS) return std::nullopt;
  return e;
}

// The object `e` is, where it is one.
std::optional<object> objectOf(const std::optional<element>& e) {
  object o;
  if (!e || e->get_object().get(o) != simdjson::SUCCESS) return std::nullopt;
  return o;
}

// The text of a value as the journal holds a booking's field: a string as
// it is, a whole number in decimal, anything else as JSON.
std::string textOf(element e) {
  std::string_view text;
  if (e.get_string().get(text) == simdjson::SUCCESS) return std::string(text);
  std::int64_t n = 0;
  if (e.get_int64().get(n) == simdjson::SUCCESS) return std::to_string(n);
  return simdjson::minify(e);
}

// Whether `o` is a booking: a number and a movie, as every entry writes one.
bool isBooking(object o) {
  element number;
  element movie;
  return o["booking"].get(number) == simdjson::SUCCESS && !number.is_object() &&
         !number.is_array() && o["movie"].get(movie) == simdjson::SUCCESS;
}

// A field of the booking `b` as text, empty where it has none.
std::string field(object b, std::string_view key) {
  element e;
  return b[key].get(e) == simdjson::SUCCESS ? textOf(e) : std::string();
}

// A show time written hhmm as a person reads it ("19:30"); as stored where
// it is no such number.
std::string clockOf(const std::string& time) {
  const std::optional<std::int32_t> n = showNumber(time);
  if (!n || *n < 0 || *n > 9999) return time;
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", *n / 100, *n % 100);
  return text;
}

// "1234 Ann, Dune 24-12-2026 19:00 house 1, 2 guests, fee 20".
std::string bookingText(object b) {
  return field(b, "booking") + ' ' + field(b, "customer") + ", " + field(b, "movie") + ' ' +
         field(b, "date") + ' ' + clockOf(field(b, "time")) + " house " + field(b, "house") + ", " +
         field(b, "guests") + (field(b, "guests") == "1" ? " guest" : " guests") + ", fee " +
         field(b, "fee");
}

// Calls `each` for every booking within `e`, in the order written.
template <typename Each>
void forEachBooking(element e, Each each) {
  simdjson::dom::array items;
  if (e.get_array().get(items) == simdjson::SUCCESS) {
    for (element item : items) forEachBooking(item, each);
    return;
  }
  object o;
  if (e.get_object().get(o) != simdjson::SUCCESS) return;
  if (isBooking(o)) {
    each(o);
    return;
  }
  for (auto [key, value] : o) {
    if (key != "previous" && key != "check") forEachBooking(value, each);
  }
}

// The booking numbers an entry touched, each once, in the order written.
std::vector<std::string> numbersIn(element entry) {
  std::vector<std::string> numbers;
  forEachBooking(entry, [&](object b) {
    std::string number = field(b, "booking");
    for (const std::string& n : numbers) {
      if (n == number) return;
    }
    numbers.push_back(std::move(number));
  });
  return numbers;
}

// What an amend changed: "1234: customer Ann → Anna, fee 20 → 25".
std::string changeText(const std::optional<element>& before, const std::optional<element>& after) {
  const std::optional<object> was = objectOf(before);
  const std::optional<object> is = objectOf(after);
  if (!was || !is) return "amended";
  std::string text = field(*was, "booking") + ':';
  const char* separator = " ";
  for (const char* key : kFieldNames) {
    const std::string old = field(*was, key);
    const std::string now = field(*is, key);
    if (old == now) continue;
    text.append(separator).append(key).append(" ").append(old).append(" → ").append(now);
    separator = ", ";
  }
  return text;
}

// The keys every entry has, which say nothing of its change.
bool commonKey(std::string_view key) {
  return key == "id" || key == "time" || key == "user" || key == "action" || key == "previous" ||
         key == "check";
}

// A short text of what an entry changed.
std::string whatText(std::string_view action, object entry) {
  std::string text;
  auto add = [&](const std::string& part) { text.append(text.empty() ? "" : "; ").append(part); };
  if (const std::optional<element> restores = member(entry, "restores")) {
    add("restores " + textOf(*restores));
  }
  const std::optional<element> before = member(entry, "before");
  const std::optional<object> booking = objectOf(member(entry, "booking"));
  if (action == "cancel") {
    // Each booking with its refund.
    const std::optional<element> list = member(entry, "bookings");
    simdjson::dom::array items;
    if (list && list->get_array().get(items) == simdjson::SUCCESS) {
      for (element item : items) {
        const std::optional<object> o = objectOf(item);
        const std::optional<object> b = o ? objectOf(member(*o, "booking")) : std::nullopt;
        if (!b) continue;
        std::string part = bookingText(*b);
        if (const std::optional<element> refund = member(*o, "refund")) {
          part += ", refund " + textOf(*refund);
        }
        add(part);
      }
    }
  } else if (before && (action == "amend" || action == "restore")) {
    // An archive's `before` is a day, not a booking.
    add(changeText(before, member(entry, "after")));
  } else if (booking && isBooking(*booking)) {
    add(bookingText(*booking));
  } else {
    // Actions of their own kind: each key and its value, bookings told as
    // above, lists by their length.
    for (auto [key, value] : entry) {
      if (commonKey(key) || key == "restores" || key == "reason") continue;
      std::string part(key);
      simdjson::dom::array items;
      const std::optional<object> o = objectOf(value);
      if (value.get_array().get(items) == simdjson::SUCCESS) {
        part += ": " + std::to_string(items.size());
      } else if (o && isBooking(*o)) {
        part += ": " + bookingText(*o);
      } else if (o && member(*o, "date") && member(*o, "time") && member(*o, "house")) {
        // A show, as close and open name it: DATE TIME HOUSE.
        part += ' ' + field(*o, "date") + ' ' + field(*o, "time") + ' ' + field(*o, "house");
      } else {
        part += ' ' + textOf(value);
      }
      add(part);
    }
  }
  if (const std::optional<element> reason = member(entry, "reason")) {
    add("reason: " + textOf(*reason));
  }
  return text;
}

// A UTC time as the journal writes it, in seconds since the epoch.
std::optional<std::time_t> utcSeconds(std::string_view time) {
  std::tm utc{};
  const std::string text(time);
  const char* end = strptime(text.c_str(), "%Y-%m-%dT%H:%M:%SZ", &utc);
  if (end == nullptr || *end != '\0') return std::nullopt;
  return timegm(&utc);
}

// An entry's time on the local clock, "24-12-2026 19:02:11"; as stored
// where it is no time.
std::string localTime(std::string_view time) {
  const std::optional<std::time_t> when = utcSeconds(time);
  std::tm local{};
  if (!when || localtime_r(&*when, &local) == nullptr) return std::string(time);
  char text[32];
  std::strftime(text, sizeof text, "%d-%m-%Y %H:%M:%S", &local);
  return text;
}

// The seconds from `time` (UTC, as the journal writes it) to the start of
// the show of booking `b` on the local clock: below 0 after it began.
std::optional<std::int64_t> secondsBefore(std::string_view time, object b) {
  const std::optional<std::time_t> when = utcSeconds(time);
  const std::optional<std::int32_t> day = dayNumber(field(b, "date"));
  const std::optional<std::int32_t> clock = showNumber(field(b, "time"));
  if (!when || !day || !clock || *clock < 0 || *clock > 9999) return std::nullopt;
  std::tm show{};
  const std::string date = dateText(*day);
  if (std::sscanf(date.c_str(), "%d-%d-%d", &show.tm_mday, &show.tm_mon, &show.tm_year) != 3) {
    return std::nullopt;
  }
  show.tm_mon -= 1;
  show.tm_year -= 1900;
  show.tm_hour = *clock / 100;
  show.tm_min = *clock % 100;
  // The show's clock read as UTC, less the local offset at that moment:
  // found from the offset at the refund, then at the guess it gives.
  // mktime would do the same, but asks the file system for the time zone
  // at each call.
  const std::time_t asUtc = timegm(&show);
  std::tm local{};
  if (localtime_r(&*when, &local) == nullptr) return std::nullopt;
  const std::time_t guess = asUtc - local.tm_gmtoff;
  if (localtime_r(&guess, &local) == nullptr) return std::nullopt;
  return asUtc - local.tm_gmtoff - *when;
}

// Seconds before the show in whole minutes, as a clock counts them: the
// minute begun is not counted, before the show or after it. As a person
// reads them in a table, "2d 03:15", and "-0d 00:20 after" once the show
// began; elsewhere minutes, negative after the show ("-0" within its
// first minute).
std::string beforeText(std::int64_t seconds, bool table) {
  const bool after = seconds < 0;
  const std::int64_t minutes = (after ? -seconds : seconds) / 60;
  if (!table) return (after ? "-" : "") + std::to_string(minutes);
  char text[48];
  std::snprintf(text, sizeof text, "%s%lldd %02lld:%02lld%s", after ? "-" : "",
                static_cast<long long>(minutes / 1440), static_cast<long long>(minutes % 1440 / 60),
                static_cast<long long>(minutes % 60), after ? " after" : "");
  return text;
}

const char* madeText(Made made) {
  switch (made) {
    case Made::yes:
      return "yes";
    case Made::no:
      return "no";
    case Made::unconfirmed:
      break;
  }
  return "unconfirmed";
}

// What the journal held that was no entry, for the closing line.
struct BadLines {
  std::uint64_t count = 0;
  std::uint64_t first = 0;
};

// The closing line's text of the lines left out, or nothing.
std::string badLinesText(const BadLines& bad, const std::string& journal) {
  if (bad.count == 0) return {};
  return std::to_string(bad.count) + (bad.count == 1 ? " line" : " lines") + " of " + journal +
         " left out: not a journal entry (the first at line " + std::to_string(bad.first) + ")";
}

// The refunds of the cancels, by the cancel's id and its booking, for a
// restore that takes one back.
class CancelRefunds {
 public:
  void add(std::uint64_t id, element booking, const std::optional<element>& refund) {
    std::int64_t n = 0;
    if (refund && refund->get_int64().get(n) == simdjson::SUCCESS) refunds_[key(id, booking)] = n;
  }
  [[nodiscard]] std::optional<std::int64_t> find(std::uint64_t id, element booking) const {
    const auto at = refunds_.find(key(id, booking));
    if (at == refunds_.end()) return std::nullopt;
    return at->second;
  }

 private:
  // Only a hash of the booking is held, so that a year of cancels stays small.
  static std::uint64_t key(std::uint64_t id, element booking) {
    return absl::HashOf(id, simdjson::minify(booking));
  }
  absl::flat_hash_map<std::uint64_t, std::int64_t> refunds_;
};

// The command's run over the journal: the entries it keeps, and its rows.
class History {
 public:
  History(const AdminRun& run, const HistoryOptions& options)
      : run_(run), options_(options), rows_(run.out, options.how, columns(), run.terminal) {}

  void entry(const JournalEntry& e) {
    // The refunds of every cancel are kept, for the restores that follow;
    // no other entry tells of a refund.
    if (options_.refunds ? e.action != "cancel" && e.action != "restore" : !wanted(e)) return;
    element doc;
    // readJournal reads only the keys every entry has: the rest of a line
    // may yet be no JSON. JSON Lines copies the entry, read only for a booking.
    const bool needed = options_.refunds || options_.booking || options_.how != Format::json;
    if (needed && (parser_.parse(e.json).get(doc) != simdjson::SUCCESS || !doc.is_object())) {
      bad(e.line);
      return;
    }
    if (options_.refunds) {
      refundRows(e, doc);
      return;
    }
    std::vector<std::string> numbers;
    if (needed) numbers = numbersIn(doc);
    if (options_.booking && !contains(numbers, *options_.booking)) return;
    ++listed_;
    if (options_.how == Format::json) {
      std::string_view line = e.json;
      while (!line.empty() && line.back() != '}') line.remove_suffix(1);
      line.remove_suffix(1);
      run_.out << line << ",\"made\":"
               << (e.made == Made::yes  ? "true"
                   : e.made == Made::no ? "false"
                                        : "null")
               << "}\n";
      return;
    }
    std::string joined;
    for (const std::string& n : numbers) joined.append(joined.empty() ? "" : " ").append(n);
    rows_.row({std::to_string(e.id), timeOf(e.time), std::string(e.user), std::string(e.action),
               madeText(e.made), joined, whatText(e.action, *objectOf(doc))});
  }

  // Entries or refunds listed so far.
  [[nodiscard]] std::uint64_t listed() const { return listed_; }

  void bad(std::uint64_t line) {
    run_.tellLine(journalOf(run_.file), line, "not a journal entry");
    if (bad_.count++ == 0) bad_.first = line;
  }

  void finish() {
    std::string closing = badLinesText(bad_, journalOf(run_.file));
    if (!options_.refunds) {
      rows_.finish({}, closing);
      return;
    }
    if (notNumbers_ > 0) {
      closing.append(closing.empty() ? "" : "; ")
          .append(std::to_string(notNumbers_))
          .append(notNumbers_ == 1 ? " refund" : " refunds")
          .append(" not a whole number, left out of the total");
    }
    std::vector<std::string> total(columns().size());
    total.front() = "total";
    total[kRefundColumn] = decimal(sum_);
    rows_.finish(total, closing);
  }

 private:
  static constexpr std::size_t kRefundColumn = 10;

  [[nodiscard]] std::vector<RowWriter::Column> columns() const {
    // A table may cut the names and the lists short, never a time or number.
    if (!options_.refunds) {
      return {{"id", true},    {"time", false},           {"user", false, true}, {"action", false},
              {"made", false}, {"bookings", false, true}, {"what", false, true}};
    }
    // The booking's fields in JSON as list gives them.
    const auto of = [](const char* name, bool cut = false) {
      return RowWriter::Column{name, false, cut, true};
    };
    return {{"id", true},      {"time", false},  {"user", false, true},
            {"action", false}, of("booking"),    of("movie", true),
            of("date"),        of("showtime"),   of("house"),
            {"before", true},  {"refund", true}, {"reason", false, true}};
  }

  // The entry's time: on the local clock in a table, as stored elsewhere.
  [[nodiscard]] std::string timeOf(std::string_view time) const {
    return options_.how == Format::table ? localTime(time) : std::string(time);
  }

  static bool contains(const std::vector<std::string>& numbers, const std::string& number) {
    for (const std::string& n : numbers) {
      if (n == number) return true;
    }
    return false;
  }

  // Whether the entry passes the filters of day, user and action.
  [[nodiscard]] bool wanted(const JournalEntry& e) const {
    if (options_.user && e.user != *options_.user) return false;
    if (options_.action && e.action != *options_.action) return false;
    if (options_.from || options_.to) {
      const std::optional<std::int32_t> day = localDay(e.time);
      if (!day || (options_.from && *day < *options_.from) ||
          (options_.to && *day > *options_.to)) {
        return false;
      }
    }
    return true;
  }

  // The rows of a cancel's refunds, or of a restore that takes one back.
  void refundRows(const JournalEntry& e, element doc) {
    const std::optional<object> o = objectOf(doc);
    if (e.made != Made::yes || !o) return;
    const object stored = *o;
    const bool kept = wanted(e);
    if (e.action == "cancel") {
      const std::string reason = textIf(member(stored, "reason"));
      const std::optional<element> list = member(stored, "bookings");
      simdjson::dom::array items;
      if (!list || list->get_array().get(items) != simdjson::SUCCESS) return;
      for (element item : items) {
        const std::optional<object> one = objectOf(item);
        const std::optional<element> booking = one ? member(*one, "booking") : std::nullopt;
        const std::optional<object> b = objectOf(booking);
        if (!b) continue;
        const std::optional<element> refund = member(*one, "refund");
        cancels_.add(e.id, *booking, refund);
        if (kept) refundRow(e, *b, textIf(refund), false, reason);
      }
      return;
    }
    const std::optional<element> restores = member(stored, "restores");
    const std::optional<element> booking = member(stored, "booking");
    const std::optional<object> b = objectOf(booking);
    std::uint64_t cancel = 0;
    if (e.action != "restore" || !kept || !restores ||
        restores->get_uint64().get(cancel) != simdjson::SUCCESS || !b) {
      return;
    }
    // The refund taken back is the cancel's, unless the restore says; a
    // restore of an amend has none.
    std::string given;
    if (const std::optional<element> refund = member(stored, "refund")) {
      given = textOf(*refund);
    } else if (const std::optional<std::int64_t> found = cancels_.find(cancel, *booking)) {
      given = std::to_string(*found);
    } else {
      return;
    }
    std::string reason = "restores " + std::to_string(cancel);
    const std::string own = textIf(member(stored, "reason"));
    if (!own.empty()) reason += ": " + own;
    refundRow(e, *b, given, true, reason);
  }

  static std::string textIf(const std::optional<element>& e) {
    return e ? textOf(*e) : std::string();
  }

  // A row of the refund `refund` (taken `back` by a restore) of booking `b`.
  void refundRow(const JournalEntry& e, object b, const std::string& refund, bool back,
                 const std::string& reason) {
    std::string number = field(b, "booking");
    if (options_.booking && number != *options_.booking) return;
    std::string value = refund;
    if (const std::optional<std::int64_t> n = wholeNumber(refund)) {
      const Int128 signed128 = back ? -Int128{*n} : Int128{*n};
      sum_ += signed128;
      value = decimal(signed128);
    } else {
      ++notNumbers_;
    }
    ++listed_;
    std::string before;
    if (const std::optional<std::int64_t> seconds = secondsBefore(e.time, b)) {
      before = beforeText(*seconds, options_.how == Format::table);
    }
    rows_.row({std::to_string(e.id), timeOf(e.time), std::string(e.user), std::string(e.action),
               std::move(number), field(b, "movie"), field(b, "date"), field(b, "time"),
               field(b, "house"), before, value, reason});
  }

  // `text` as a whole number written in plain decimal.
  static std::optional<std::int64_t> wholeNumber(const std::string& text) {
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::int64_t n = 0;
    std::size_t at = text[0] == '-' ? 1 : 0;
    if (at == text.size()) return std::nullopt;
    for (; at < text.size(); ++at) {
      if (text[at] < '0' || text[at] > '9') return std::nullopt;
      n = n * 10 + (text[at] - '0');
    }
    return text[0] == '-' ? -n : n;
  }

  const AdminRun& run_;
  const HistoryOptions& options_;
  RowWriter rows_;
  simdjson::dom::parser parser_;
  CancelRefunds cancels_;
  BadLines bad_;
  Int128 sum_ = 0;
  std::uint64_t notNumbers_ = 0;
  std::uint64_t listed_ = 0;
};

// The filters asked for, as a person says them: "user 'ann' and action
// cancel"; empty where there are none.
std::string filtersText(const HistoryOptions& options) {
  std::vector<std::string> parts;
  if (options.booking) parts.push_back("booking " + ::quoted(*options.booking));
  if (options.user) parts.push_back("user " + ::quoted(*options.user));
  if (options.action) parts.push_back("action " + *options.action);
  if (options.from)
    parts.push_back("a day from " + dateText(static_cast<std::int32_t>(*options.from)));
  if (options.to) parts.push_back("a day to " + dateText(static_cast<std::int32_t>(*options.to)));
  return listedInWords(parts);
}

}  // namespace

int showHistory(const AdminRun& run, const HistoryOptions& options) {
  History history(run, options);
  const int error = readJournal(
      run.file, [&](const JournalEntry& e) { history.entry(e); },
      [&](std::uint64_t line) { history.bad(line); });
  const std::string journal = journalOf(run.file);
  if (error == ENOENT) {
    run.say(journal + ": no journal: velvarin-admin makes it at its first change of " + run.file +
            ", or 'velvarin-admin init' makes it empty");
    return 2;
  }
  if (error != 0) {
    run.say(journal + ": " + std::strerror(error));
    return 2;
  }
  run.err.flush();
  history.finish();
  // As list and find say a search that found nothing.
  const std::string asked = filtersText(options);
  if (history.listed() == 0 && !asked.empty()) {
    run.say((options.refunds ? "no refund with " : "no journal entry with ") + asked);
    return run.finish(1);
  }
  return run.finish(0);
}
