// amend: fields of one booking changed while the writers' lock is held,
// so that no operator's booking is lost and no two changes mix.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "admin/commands/commands.h"
#include "admin/common/field_rules.h"
#include "admin/common/rewrite.h"
#include "admin/common/show_table.h"
#include "admin/common/wanted.h"
#include "text/record_format.h"
#include "tickets/houses.h"
#include "tickets/record_stream.h"
#include "tickets/show.h"

namespace {

struct FieldChange {
  Field which;
  std::string text;  // as it is to stand in the file
};

// Turns FIELD=VALUE into a change, or says what is wrong with it.
std::optional<FieldChange> parseChange(const AdminRun& run, std::string_view change) {
  std::size_t equals = change.find('=');
  std::optional<Field> f = fieldNamed(change.substr(0, equals));
  if (equals == std::string_view::npos || !f) {
    std::string message(1, '\'');
    message.append(change).append("' is not FIELD=VALUE with FIELD one of ");
    for (std::size_t i = 0; i < kRecordFields; ++i) {
      message.append(i > 0 ? ", " : "").append(kFieldNames[i]);
    }
    run.say(message);
    return std::nullopt;
  }
  std::string_view value = change.substr(equals + 1);
  if (value.find_first_of("\n\r") != std::string_view::npos) {
    run.say(std::string(kFieldNames[static_cast<std::size_t>(*f)]) + " " + quoted(value) +
            ": a value cannot hold a line break");
    return std::nullopt;
  }
  // A number is taken as an operator types it and stored in plain decimal;
  // whatever is stored must then keep the rules check holds the file to.
  FieldChange made{*f, std::string(value)};
  if (kFieldWidths[static_cast<std::size_t>(*f)] == 0) {
    if (const std::optional<std::int32_t> number = typedInt32(value)) {
      made.text = std::to_string(*number);
    }
  }
  bool kept = true;
  valueProblems(*f, made.text, [&](const std::string&) { kept = false; });
  // Told of the value as it was given: a rule a number breaks once stored,
  // it breaks as typed too.
  if (!kept) valueProblems(*f, value, [&](const std::string& why) { run.say(why); });
  byteProblems(made.text, [&](const std::string& why) {
    run.say(std::string(kFieldNames[static_cast<std::size_t>(*f)]) + " " + quoted(made.text) +
            ": " + why);
    kept = false;
  });
  if (!kept) return std::nullopt;
  return made;
}

// The first named field whose line `m` lacks, if any.
std::optional<std::size_t> missingLine(const Match& m, const std::vector<FieldChange>& wanted) {
  for (const FieldChange& c : wanted) {
    const auto i = static_cast<std::size_t>(c.which);
    if (i >= m.lines) return i;
  }
  return std::nullopt;
}

// Whether line `i` of `m` ends with a line break.
bool endsLine(const Match& m, std::size_t i) { return i + 1 < m.lines || m.ended; }

// The changes by field.
std::array<const FieldChange*, kFields> byField(const std::vector<FieldChange>& wanted) {
  std::array<const FieldChange*, kFields> named{};
  for (const FieldChange& c : wanted) named[static_cast<std::size_t>(c.which)] = &c;
  return named;
}

// The amended record's bytes. Only the named lines change, each keeping a
// CR LF line ending; the number's line becomes exactly the new number when
// that is named. The other lines are copied from the old file.
std::vector<Piece> amendedRecord(const Match& m, const std::vector<FieldChange>& wanted) {
  const std::array<const FieldChange*, kFields> named = byField(wanted);
  std::vector<Piece> pieces;
  auto add = [&](std::string_view text) {
    if (pieces.empty() || pieces.back().size > 0) pieces.emplace_back();
    pieces.back().text += text;
  };
  for (std::size_t i = 0; i < m.lines; ++i) {
    if (named[i] == nullptr) {
      const std::uint64_t from = i == 0 ? m.start : m.spans[i].offset;
      const std::uint64_t to = i == 0 ? m.firstLineEnd : m.spans[i].offset + m.spans[i].size;
      if (to > from) pieces.push_back(Piece{{}, from, to - from});
    } else {
      add(named[i]->text);
      // A CR before the line break stays; the number's is not part of it.
      if (endsLine(m, i) && m.endsInCr[i]) add("\r");
    }
    if (endsLine(m, i)) add("\n");
  }
  return pieces;
}

// The amended booking as it is shown, its other fields read back from `fd`
// where they were too long to keep.
std::optional<KeptBooking> amendedBooking(const Match& m, const std::vector<FieldChange>& wanted,
                                          int fd) {
  const std::array<const FieldChange*, kFields> named = byField(wanted);
  KeptBooking b;
  b.line = m.line;
  for (std::size_t i = 0; i < kFields; ++i) {
    if (named[i] != nullptr) {
      b.fields[i] = named[i]->text;
      if (i > 0 && endsLine(m, i) && m.endsInCr[i]) b.fields[i] += '\r';
      continue;
    }
    std::optional<std::string> text = fieldText(m, i, fd);
    if (!text) return std::nullopt;
    b.fields[i] = std::move(*text);
  }
  return b;
}

// Whether any of the changes is to one of `fields`.
bool changesAny(const std::vector<FieldChange>& wanted, std::initializer_list<Field> fields) {
  return std::any_of(wanted.begin(), wanted.end(), [&](const FieldChange& c) {
    return std::find(fields.begin(), fields.end(), c.which) != fields.end();
  });
}

// The fields that make a booking's show, or what it brings to it.
bool touchesShow(const std::vector<FieldChange>& wanted) {
  return changesAny(wanted, {Field::date, Field::time, Field::house, Field::guests, Field::movie});
}
bool touchesSeats(const std::vector<FieldChange>& wanted) {
  return changesAny(wanted, {Field::date, Field::time, Field::house, Field::guests});
}

constexpr std::string_view kUnforced = "; nothing was changed (--force amends it all the same)";

// The seats of `house` in the house table: null for no limit.
std::optional<std::uint32_t> seatsOf(const HouseTable& houses, std::int32_t house) {
  const House* listed = houses.find(house);
  if (listed == nullptr) return std::nullopt;
  return listed->seats;
}

// The other bookings of a show, as the file holds them.
struct ShowHolds {
  std::int64_t guests = 0;
  std::uint64_t otherLine = 0;  // the first of another movie than the amended one's; 0 for none
  std::string otherMovie;
};

// Counts the bookings of `show` in the file `fd`, all but the one at line
// `skipped`; `movie` is the one the show is to show. Null if reading fails.
std::optional<ShowHolds> holdsOf(int fd, const ShowKey& show, std::uint64_t skipped,
                                 std::string_view movie) {
  ShowHolds holds;
  RecordStream stream(fd);
  // A show's bookings share its date: the others are passed over unframed.
  const std::string date = dateText(show.day);
  while (const RawRecord* r = stream.readRecord(Field::date, date)) {
    const std::optional<Seated> seated = seatedIn(*r);
    if (r->line == skipped || !seated || seated->show != show) continue;
    holds.guests += seated->guests;
    if (holds.otherLine == 0 && (*r)[Field::movie] != movie) {
      holds.otherLine = r->line;
      holds.otherMovie = (*r)[Field::movie];
    }
  }
  if (stream.failed()) return std::nullopt;
  return holds;
}

// Whether the amended booking `m` adds nothing to its show that check
// would report: guests past its house's seats, guests fewer than none in a
// house that has seats, a second movie. Counted on the file `fd` as it
// stands under the writers' lock. Says why not.
bool keepsItsShow(const AdminRun& run, const HouseTable& houses, int fd, const Match& m,
                  const std::vector<FieldChange>& wanted) {
  const std::optional<KeptBooking> before = asFound(m, fd);
  const std::optional<KeptBooking> after = amendedBooking(m, wanted, fd);
  if (!before || !after) {
    (void)run.fileError(EIO);
    return false;
  }
  auto field = [](const KeptBooking& b, Field f) -> std::string_view {
    return b.fields[static_cast<std::size_t>(f)];
  };
  auto showIn = [&](const KeptBooking& b) {
    return showKeyOf(field(b, Field::date), field(b, Field::time), field(b, Field::house));
  };
  const std::optional<ShowKey> show = showIn(*after);
  // A booking of no show takes no seat; check names its date or numbers.
  if (!show) return true;
  const bool moved = showIn(*before) != show;
  const std::string_view movie = field(*after, Field::movie);
  const std::string_view guestsText = field(*after, Field::guests);
  const std::int32_t guests = seatsTaken(guestsText);
  const bool more = moved || guests > seatsTaken(field(*before, Field::guests));
  const bool counted = moved || changesAny(wanted, {Field::guests});
  if (const HouseProblem* problem = houses.problemOf(show->house);
      problem != nullptr && touchesSeats(wanted)) {
    run.say("the seats of house " + std::to_string(show->house) +
            " cannot be known: " + run.housesFile() + ":" + std::to_string(problem->line) + ": " +
            problem->message + std::string(kUnforced));
    return false;
  }
  const std::optional<std::uint32_t> seats = seatsOf(houses, show->house);
  const std::optional<ShowHolds> holds = holdsOf(fd, *show, m.line, movie);
  if (!holds) {
    (void)run.fileError(EIO);
    return false;
  }
  bool kept = true;
  const std::string name = showName(*show);
  if (seats && counted && showNumber(guestsText).value_or(0) < 0) {
    run.say("guests " + quoted(guestsText) + " cannot be counted against the seats of show " +
            name + std::string(kUnforced));
    kept = false;
  } else if (seats && more && holds->guests + guests > *seats) {
    const std::int64_t left = std::max<std::int64_t>(*seats - holds->guests, 0);
    run.say("not enough seats! " + std::to_string(left) + (left == 1 ? " seat" : " seats") +
            " left for show " + name + std::string(kUnforced));
    kept = false;
  }
  if ((moved || changesAny(wanted, {Field::movie})) && holds->otherLine != 0) {
    run.say("show " + name + " shows " + quoted(holds->otherMovie) + " (" + run.file + ":" +
            std::to_string(holds->otherLine) + "), not " + quoted(movie) + std::string(kUnforced));
    kept = false;
  }
  return kept;
}

}  // namespace

int amendBooking(const AdminRun& run, const std::string& number, Pick which,
                 const std::vector<std::string>& changes, AmendMode mode, Format how) {
  const bool dryRun = mode.dryRun;
  std::vector<FieldChange> wanted;
  for (const std::string& text : changes) {
    std::optional<FieldChange> c = parseChange(run, text);
    if (!c) return 2;
    for (const FieldChange& earlier : wanted) {
      if (earlier.which == c->which) {
        run.say(std::string("field ") + kFieldNames[static_cast<std::size_t>(c->which)] +
                " is named twice");
        return 2;
      }
    }
    wanted.push_back(*c);
  }
  Wanted booking({number}, which, false);
  // A new number that other bookings have already is given all the same,
  // and they are told of.
  const FieldChange* renumbered = byField(wanted)[static_cast<std::size_t>(Field::booking)];
  if (renumbered != nullptr) booking.alsoNumbered(renumbered->text);
  // Unless forced, the booking's show is held to check's rules of a show.
  const bool guarded = !mode.force && touchesShow(wanted);
  HouseTable houses;
  if (guarded && touchesSeats(wanted)) {
    std::optional<HouseTable> read = run.readHouseTable(false);
    if (!read) {
      run.say("the seats of the booking's show cannot be counted without the house table" +
              std::string(kUnforced));
      return 2;
    }
    houses = std::move(*read);
  }
  Approval keeps;
  if (guarded) {
    keeps = [&](int fd, const Search& s) {
      return keepsItsShow(run, houses, fd, *s.chosen.front(), wanted);
    };
  }
  Search found(booking);
  UniqueFd old;
  auto cutShort = [&](const Match& m) {
    run.say("the booking at line " + std::to_string(m.line) + " is cut short: it has no " +
            kFieldNames[*missingLine(m, wanted)] + " line");
  };
  if (dryRun) {
    if (int status = findOnly(run, booking, found, old)) return status;
    if (missingLine(*found.chosen.front(), wanted)) {
      cutShort(*found.chosen.front());
      return 2;
    }
    if (keeps && !keeps(old.get(), found)) return 2;
  } else {
    // The record, up to the empty line after it, gives way to the amended
    // one while the rest is copied.
    // The booking before and after, and where it stands.
    const JournalNote entry = adminEntry("amend", [&](std::uint64_t) {
      const Match& m = *found.chosen.front();
      std::string members = "\"before\":" + bookingJson(m, old.get()) + ",\"after\":";
      if (const std::optional<KeptBooking> after = amendedBooking(m, wanted, old.get())) {
        appendBookingJson(members, after->view());
      } else {
        members += "null";
      }
      return members + ",\"offset\":" + std::to_string(m.start);
    });
    int status = changeBookings(
        run, booking,
        [&](const Match& m) -> std::optional<Edit> {
          if (missingLine(m, wanted)) return std::nullopt;
          return Edit{m.start, m.end, amendedRecord(m, wanted)};
        },
        cutShort, found, old, entry, keeps);
    if (status != 0) return status;
  }
  const Match& amended = *found.chosen.front();
  for (std::uint64_t line : found.numberedAlso) {
    if (line == amended.line) continue;
    run.err << "velvarin-admin: " << run.file << ':' << std::to_string(line)
            << ": warning: another booking numbered " << renumbered->text << '\n';
  }
  run.err.flush();
  const std::string_view done =
      dryRun ? std::string_view() : "the booking was amended; only this report of it was lost";
  if (!showChanged(run, how, {&amended},
                   [&](const Match& m) { return amendedBooking(m, wanted, old.get()); })) {
    return dryRun ? run.fileError(EIO) : reportLost(run, done);
  }
  return run.finish(0, done);
}
