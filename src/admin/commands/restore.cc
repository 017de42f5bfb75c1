// restore: undoes one cancel or amend that the journal tells of, under the
// rules a sale keeps, and journals itself as a restore of that entry.
#include <fcntl.h>
#include <simdjson.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "admin/commands/commands.h"
#include "admin/common/journal_reader.h"
#include "admin/common/rewrite.h"
#include "admin/common/show_table.h"
#include "admin/common/wanted.h"
#include "tickets/closed_shows.h"
#include "tickets/houses.h"
#include "tickets/journal.h"
#include "tickets/record_stream.h"
#include "tickets/show.h"
#include "tickets/ticket_file.h"

namespace {

using Fields = std::array<std::string, kFields>;

// A booking as a journal entry holds it: each field's text as stored, a
// number by the digits written. Null for anything else (a booking the
// writer could not read is journalled as null).
std::optional<Fields> fieldsOf(simdjson::ondemand::value value) {
  simdjson::ondemand::object object;
  if (value.get_object().get(object) != simdjson::SUCCESS) return std::nullopt;
  Fields fields;
  for (std::size_t i = 0; i < kFields; ++i) {
    simdjson::ondemand::value field;
    simdjson::ondemand::json_type type{};
    if (object[kFieldNames[i]].get(field) != simdjson::SUCCESS ||
        field.type().get(type) != simdjson::SUCCESS) {
      return std::nullopt;
    }
    if (type == simdjson::ondemand::json_type::number) {
      std::string_view raw = field.raw_json_token();
      while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\n' || raw.back() == '\t' ||
                              raw.back() == '\r')) {
        raw.remove_suffix(1);
      }
      fields[i] = raw;
    } else if (std::string_view text; type == simdjson::ondemand::json_type::string &&
                                      field.get_string().get(text) == simdjson::SUCCESS) {
      fields[i] = text;
    } else {
      return std::nullopt;
    }
  }
  return fields;
}

std::array<std::string_view, kRecordFields> viewOf(const Fields& fields) {
  std::array<std::string_view, kRecordFields> view;
  std::copy(fields.begin(), fields.end(), view.begin());
  return view;
}

std::string jsonOf(const Fields& fields) {
  std::string json;
  appendBookingJson(json, viewOf(fields));
  return json;
}

// The entry to restore, as the journal holds it.
struct Restorable {
  // cppcheck-suppress unusedStructMember ; read through the optional that holds it
  std::string action;
  Made made = Made::yes;
  simdjson::padded_string json;
  // The bookings that made restore entries of it put back already, and the
  // first of those entries.
  std::vector<Fields> restored;
  std::uint64_t restoredBy = 0;
};

// Reads the journal for entry `id` and the restores made of it; the exit
// status when it cannot be read or holds no such entry.
int readEntry(const AdminRun& run, std::uint64_t id, std::optional<Restorable>& entry) {
  simdjson::ondemand::parser parser;
  const int error = readJournal(
      run.file,
      [&](const JournalEntry& e) {
        if (e.id == id) {
          entry = Restorable{
              std::string(e.action), e.made, simdjson::padded_string(std::string_view(e.json)), {}};
          return;
        }
        if (!entry || e.action != "restore" || e.made != Made::yes) return;
        simdjson::ondemand::document doc;
        std::uint64_t restores = 0;
        if (parser.iterate(e.json).get(doc) != simdjson::SUCCESS ||
            doc["restores"].get_uint64().get(restores) != simdjson::SUCCESS || restores != id) {
          return;
        }
        if (entry->restoredBy == 0) entry->restoredBy = e.id;
        simdjson::ondemand::value booking;
        // A restore of an amend puts back "after"; one of a cancel, "booking".
        if (doc["booking"].get(booking) == simdjson::SUCCESS) {
          if (std::optional<Fields> b = fieldsOf(booking)) entry->restored.push_back(std::move(*b));
        }
      },
      [](std::uint64_t) {});
  const std::string journal = journalName(run.file);
  if (error == ENOENT) {
    run.say(journal + ": no such file: there is no entry " + std::to_string(id));
    return 1;
  }
  if (error != 0) {
    run.say(journal + ": " + std::strerror(error));
    return 2;
  }
  if (!entry) {
    run.say(journal + ": there is no entry " + std::to_string(id));
    return 1;
  }
  return 0;
}

// What the file holds of a booking to be put in: where another booking
// already has its number, and the guests its show has.
struct InFile {
  std::uint64_t numberLine = 0;  // 0 when no booking has its number
  std::int64_t guests = 0;
};

// Reads the file `fd` once for each of `bookings`, passing over the booking
// at line `skipped` (the one to be changed back); the bookings that begin at
// `own` (put back by this restore) take seats but no number. Null if
// reading failed.
std::optional<std::vector<InFile>> lookUp(int fd, const std::vector<const Fields*>& bookings,
                                          std::uint64_t skipped,
                                          const std::vector<std::uint64_t>& own = {},
                                          std::uint64_t* readTo = nullptr) {
  std::vector<InFile> found(bookings.size());
  std::unordered_map<std::string_view, std::vector<std::size_t>> byNumber;
  std::vector<std::pair<ShowKey, std::vector<std::size_t>>> byShow;
  for (std::size_t i = 0; i < bookings.size(); ++i) {
    const Fields& b = *bookings[i];
    byNumber[b[0]].push_back(i);
    const auto f = [&](Field which) { return b[static_cast<std::size_t>(which)]; };
    const std::optional<ShowKey> show = showKeyOf(f(Field::date), f(Field::time), f(Field::house));
    if (!show) continue;
    auto same =
        std::find_if(byShow.begin(), byShow.end(), [&](const auto& s) { return s.first == *show; });
    if (same == byShow.end()) same = byShow.insert(byShow.end(), {*show, {}});
    same->second.push_back(i);
  }
  if (fd < 0) return found;  // no file yet
  RecordStream stream(fd);
  while (const RawRecord* r = stream.readRecord()) {
    if (r->line == skipped) continue;
    if (const auto n = byNumber.find(r->fields[0]);
        n != byNumber.end() && std::find(own.begin(), own.end(), r->start) == own.end()) {
      for (std::size_t i : n->second) {
        if (found[i].numberLine == 0) found[i].numberLine = r->line;
      }
    }
    const std::optional<Seated> seated = seatedIn(*r);
    if (!seated) continue;
    for (const auto& [show, which] : byShow) {
      if (show != seated->show) continue;
      for (std::size_t i : which) found[i].guests += seated->guests;
    }
  }
  if (stream.failed()) return std::nullopt;
  if (readTo != nullptr) *readTo = stream.size();
  return found;
}

// The file open for reading, or not open where there is none yet; false,
// and said, when it cannot be read.
bool openIfThere(const AdminRun& run, UniqueFd& fd) {
  fd = UniqueFd(open(run.file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.isOpen() || errno == ENOENT) return true;
  (void)run.fileError(errno);
  return false;
}

// What the bookings of a cancel still to be put back meet in the file, and
// the file as it was read: a look under the lock that finds it so, but for
// the bookings put back since, need not read it again.
struct Looked {
  std::vector<InFile> inFile;
  std::vector<std::int64_t> before;  // the seats of its show that those put back before it take
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  std::uint64_t size = 0;  // the bytes read; then where the last booking put back ends
};

// Looks at the file for the bookings from `from` on, those at `own` being
// put back already; false if it cannot be read.
bool lookAt(const AdminRun& run, const std::vector<Fields>& bookings, std::size_t from,
            const std::vector<std::uint64_t>& own, Looked& looked) {
  UniqueFd fd;
  if (!openIfThere(run, fd)) return false;
  struct stat st {};
  if (fd.isOpen() && fstat(fd.get(), &st) != 0) return false;
  std::vector<const Fields*> rest;
  rest.reserve(bookings.size() - from);
  for (std::size_t k = from; k < bookings.size(); ++k) rest.push_back(&bookings[k]);
  const std::optional<std::vector<InFile>> found =
      lookUp(fd.isOpen() ? fd.get() : -1, rest, 0, own, &looked.size);
  if (!found) return false;
  looked.exists = fd.isOpen();
  looked.dev = st.st_dev;
  looked.ino = st.st_ino;
  looked.inFile.resize(bookings.size());
  looked.before.assign(bookings.size(), 0);
  std::vector<std::pair<ShowKey, std::int64_t>> taken;
  for (std::size_t k = from; k < bookings.size(); ++k) {
    looked.inFile[k] = (*found)[k - from];
    const auto f = [&](Field which) { return bookings[k][static_cast<std::size_t>(which)]; };
    const std::optional<ShowKey> show = showKeyOf(f(Field::date), f(Field::time), f(Field::house));
    if (!show) continue;
    auto same =
        std::find_if(taken.begin(), taken.end(), [&](const auto& t) { return t.first == *show; });
    if (same == taken.end()) same = taken.insert(taken.end(), {*show, 0});
    looked.before[k] = same->second;
    same->second += seatsTaken(f(Field::guests));
  }
  return true;
}

// Whether the file open at `fd` (not open: missing) is as `looked` last saw it.
bool unchanged(int fd, const Looked& looked) {
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) return fd < 0 && !looked.exists;
  return looked.exists && st.st_dev == looked.dev && st.st_ino == looked.ino &&
         static_cast<std::uint64_t>(st.st_size) == looked.size;
}

// What a booking put back is held to.
struct Rules {
  bool number = true;  // no other booking may have its number
  bool show = true;    // its show must be open and have the seats for it
};

// Why the console would not sell the booking `b` now, as the file holds
// `inFile` and what this restore put back before it takes `alsoTaken` of
// its show's seats; empty when it would.
std::string refusalOf(const AdminRun& run, const HouseTable& houses, const Fields& b,
                      const InFile& inFile, std::int64_t alsoTaken, Rules rules) {
  const auto f = [&](Field which) { return b[static_cast<std::size_t>(which)]; };
  const std::string booking = "booking " + b[0];
  if (rules.number && inFile.numberLine != 0) {
    return booking + ": its number is taken by the booking at " + run.file + ":" +
           std::to_string(inFile.numberLine);
  }
  if (!rules.show) return {};
  const std::optional<std::int32_t> house = showNumber(f(Field::house));
  const std::optional<std::int32_t> time = showNumber(f(Field::time));
  if (house) {
    if (const HouseProblem* problem = houses.problemOf(*house)) {
      return booking + ": the seats of house " + std::to_string(*house) +
             " cannot be known: " + run.housesFile() + ":" + std::to_string(problem->line) + ": " +
             problem->message;
    }
  }
  const House* listed = house ? houses.find(*house) : nullptr;
  if (listed != nullptr && listed->seats == 0) {
    return booking + ": house " + std::to_string(*house) + " is closed";
  }
  const std::optional<ShowKey> show = showKeyOf(f(Field::date), f(Field::time), f(Field::house));
  const std::string showText = show ? "show " + showName(*show) : "its show";
  if (time && house) {
    const ClosedVerdict closed = closedVerdict(run.file, f(Field::date), *time, *house);
    if (closed.state == ClosedVerdict::State::closed)
      return booking + ": " + showText + " is closed";
    if (closed.state == ClosedVerdict::State::unknown) {
      return booking + ": " + showText + " cannot be checked: " + closed.why;
    }
  }
  if (listed == nullptr) return {};
  const std::int32_t guests = showNumber(f(Field::guests)).value_or(0);
  if (!show || guests < 1) {
    return booking +
           ": its seats cannot be counted: the date must be a day and the guests 1 or more";
  }
  const std::int64_t left = std::max<std::int64_t>(listed->seats - inFile.guests - alsoTaken, 0);
  if (guests > left) {
    return booking + ": not enough seats! " + std::to_string(left) +
           (left == 1 ? " seat" : " seats") + " left for " + showText;
  }
  return {};
}

// The booking as the console's record, which stores it byte for byte as
// the entry holds it; or the field it cannot hold so (too long, a number
// written otherwise, a CR after a number).
std::variant<movRecord, std::size_t> recordOf(const Fields& b) {
  movRecord record{};
  const auto number = [&](std::size_t i) { return writtenInt32(b[i]).value_or(0); };
  record.bookingNo = number(0);
  record.time = number(4);
  record.guests = number(5);
  record.houseNo = number(6);
  record.totalFee = number(8);
  // Cut to what the record holds; a cut field is told below.
  const auto text = [&](char* to, std::size_t room, std::size_t i) {
    const std::size_t size = std::min(b[i].size(), room - 1);
    std::memcpy(to, b[i].data(), size);
    to[size] = '\0';
  };
  text(record.customerName, sizeof record.customerName, 1);
  text(record.movieName, sizeof record.movieName, 2);
  text(record.schedule, sizeof record.schedule, 3);
  text(record.ticketType, sizeof record.ticketType, 7);
  const std::string stored = formatRecord(record);
  std::size_t at = 0;
  for (std::size_t i = 0; i < kFields; ++i) {
    const std::size_t end = stored.find('\n', at);
    if (std::string_view(stored).substr(at, end - at) != b[i]) return i;
    at = end + 1;
  }
  return record;
}

// Shows the bookings that begin at `offsets` in the ticket file as they
// stand now; false if they could not be read.
bool showAppended(const AdminRun& run, Format how, const std::vector<std::uint64_t>& offsets) {
  UniqueFd fd = run.openForReading();
  if (!fd.isOpen()) return false;
  std::vector<Match> found;
  RecordStream stream(fd.get());
  while (const RawRecord* r = stream.readRecord()) {
    if (std::find(offsets.begin(), offsets.end(), r->start) == offsets.end()) continue;
    std::optional<Match> m = matchOf(fd.get(), stream, *r);
    if (!m) return false;
    found.push_back(std::move(*m));
  }
  if (stream.failed()) return false;
  std::vector<const Match*> shown;
  shown.reserve(found.size());
  for (const Match& m : found) shown.push_back(&m);
  return showChanged(run, how, shown, [&](const Match& m) { return asFound(m, fd.get()); });
}

// Appends again the bookings that the cancel `id` removed, each journalled
// as a restore of it: all of them, or, where one would break a rule now,
// none.
int restoreCancel(const AdminRun& run, std::uint64_t id, const Restorable& entry,
                  simdjson::ondemand::document& doc, Format how) {
  const std::string named = "entry " + std::to_string(id);
  simdjson::ondemand::array list;
  std::vector<Fields> bookings;
  bool unread = doc["bookings"].get_array().get(list) != simdjson::SUCCESS;
  if (!unread) {
    for (simdjson::ondemand::value item : list) {
      simdjson::ondemand::value booking;
      std::optional<Fields> b;
      if (item["booking"].get(booking) == simdjson::SUCCESS) b = fieldsOf(booking);
      if (!b) {
        unread = true;
        break;
      }
      bookings.push_back(std::move(*b));
    }
  }
  if (unread) {
    run.say(named + ": a booking it removed is not in it whole: it cannot be restored");
    return 1;
  }
  // Those put back by an earlier restore stay as they are.
  for (const Fields& done : entry.restored) {
    const auto same = std::find(bookings.begin(), bookings.end(), done);
    if (same != bookings.end()) bookings.erase(same);
  }
  if (bookings.empty()) {
    run.say(named + " was restored already, by entry " + std::to_string(entry.restoredBy));
    return 1;
  }
  std::vector<movRecord> records;
  bool refused = false;
  for (const Fields& b : bookings) {
    const auto record = recordOf(b);
    if (const std::size_t* field = std::get_if<std::size_t>(&record)) {
      run.say("booking " + b[0] + ": its " + kFieldNames[*field] +
              " is not as the console stores it; velvarin-admin edit can put it back");
      refused = true;
    } else {
      records.push_back(std::get<movRecord>(record));
    }
  }
  if (refused) return 1;
  const std::optional<HouseTable> houses = run.readHouseTable(false);
  if (!houses) return 2;
  // All are looked at first, each after those before it, so that none is
  // put back where another would be refused.
  Looked looked;
  if (!lookAt(run, bookings, 0, {}, looked)) return run.fileError(EIO);
  for (std::size_t i = 0; i < bookings.size(); ++i) {
    if (std::string why =
            refusalOf(run, *houses, bookings[i], looked.inFile[i], looked.before[i], {});
        !why.empty()) {
      run.say(why);
      refused = true;
    }
  }
  if (refused) {
    run.say(named + " was not restored: nothing was changed");
    return 1;
  }
  // Each is appended under the lock as the console sells, the rules asked
  // again there: a sale meanwhile may have taken its number or its seats.
  std::vector<std::uint64_t> offsets;
  int status = 0;
  for (std::size_t i = 0; i < bookings.size() && status == 0; ++i) {
    const Fields& b = bookings[i];
    std::string why;
    std::uint64_t offset = 0;
    WriterSetup setup = run.writer;
    setup.mayAppend = [&] {
      UniqueFd locked;
      if (!openIfThere(run, locked) || (!unchanged(locked.isOpen() ? locked.get() : -1, looked) &&
                                        !lookAt(run, bookings, i, offsets, looked))) {
        why = "booking " + b[0] + ": the file could not be read";
        return false;
      }
      why = refusalOf(run, *houses, b, looked.inFile[i], looked.before[i], {});
      return why.empty();
    };
    const JournalNote note = adminEntry("restore", [&](std::uint64_t at) {
      offset = at;
      return "\"restores\":" + std::to_string(id) + ",\"booking\":" + jsonOf(b) +
             ",\"offset\":" + std::to_string(at);
    });
    setup.journal = &note;
    const FileStatus stored = appendRecord(records[i], run.file, setup);
    if (stored.refusal == FileRefusal::notAllowed) {
      run.say(why);
      status = 1;
    } else if (!stored.ok() && !run.keepIfMade(stored)) {
      status = run.fileError(stored);
    } else {
      offsets.push_back(offset);
      // Under the lock the file ended there: unless another writer comes
      // before the next booking's look, that need not read it again.
      looked.size = offset + formatRecord(records[i]).size();
    }
  }
  if (status != 0) {
    if (offsets.empty()) {
      if (status == 1) run.say(named + " was not restored: nothing was changed");
      return status;
    }
    run.say(std::to_string(offsets.size()) + " of the " + std::to_string(bookings.size()) +
            " bookings of " + named + " were restored; the rest were not");
  }
  const std::string_view done = "the bookings were restored; only this report of them was lost";
  if (!showAppended(run, how, offsets)) return reportLost(run, done);
  return run.finish(status, done);
}

// The booking's record with `fields` in place of its own: its number's line
// kept as it was where the number stays, each line's CR with it.
std::vector<Piece> changedBack(const Match& m, const Fields& fields, const Fields& now) {
  std::vector<Piece> pieces;
  std::string text;
  if (fields[0] == now[0]) {
    pieces.push_back(Piece{{}, m.start, m.firstLineEnd - m.start});
  } else {
    text = fields[0];
    if (m.endsInCr[0]) text += '\r';
  }
  text += '\n';
  for (std::size_t i = 1; i < kFields; ++i) text += fields[i] + '\n';
  pieces.push_back(Piece{std::move(text)});
  return pieces;
}

// Puts back the values the amend `id` changed, where the booking still
// stands as it left it.
int restoreAmend(const AdminRun& run, std::uint64_t id, const Restorable& entry,
                 simdjson::ondemand::document& doc, Format how) {
  const std::string named = "entry " + std::to_string(id);
  simdjson::ondemand::value value;
  std::optional<Fields> old;
  std::optional<Fields> amended;
  std::uint64_t offset = 0;
  if (doc["before"].get(value) == simdjson::SUCCESS) old = fieldsOf(value);
  if (doc["after"].get(value) == simdjson::SUCCESS) amended = fieldsOf(value);
  if (doc["offset"].get_uint64().get(offset) != simdjson::SUCCESS) offset = 0;
  if (!old || !amended) {
    run.say(named + ": the booking it amended is not in it whole: it cannot be restored");
    return 1;
  }
  if (entry.restoredBy != 0) {
    run.say(named + " was restored already, by entry " + std::to_string(entry.restoredBy));
    return 1;
  }
  const auto f = [](const Fields& b, Field which) { return b[static_cast<std::size_t>(which)]; };
  const auto showIn = [&](const Fields& b) {
    return showKeyOf(f(b, Field::date), f(b, Field::time), f(b, Field::house));
  };
  const bool moved = showIn(*old) != showIn(*amended);
  const Rules rules{
      old->front() != amended->front(),
      moved || seatsTaken(f(*old, Field::guests)) > seatsTaken(f(*amended, Field::guests))};
  HouseTable houses;
  if (rules.show) {
    std::optional<HouseTable> read = run.readHouseTable(false);
    if (!read) return 2;
    houses = std::move(*read);
  }
  // The booking as the amend left it: at its offset if it is still there,
  // else the first that has its values.
  const std::string changedSince = "booking " + amended->front() + " no longer stands as " + named +
                                   " left it: it changed since; nothing was changed";
  std::optional<std::uint64_t> line;
  {
    UniqueFd fd = run.openForReading();
    if (!fd.isOpen()) return 2;
    const Wanted number({amended->front()}, {}, false);
    for (const Match& m : findBookings(fd.get(), number).all) {
      const std::optional<KeptBooking> now = asFound(m, fd.get());
      if (!now) return run.fileError(EIO);
      if (now->fields != *amended) continue;
      if (!line || m.start == offset) line = m.line;
    }
  }
  if (!line) {
    run.say(changedSince);
    return 1;
  }
  const Wanted wanted({amended->front()}, Pick{line, false}, false);
  Search found(wanted);
  UniqueFd kept;
  bool refused = false;
  const JournalNote note = adminEntry("restore", [&](std::uint64_t) {
    return "\"restores\":" + std::to_string(id) + ",\"before\":" + jsonOf(*amended) +
           ",\"after\":" + jsonOf(*old) +
           ",\"offset\":" + std::to_string(found.chosen.front()->start);
  });
  int status = changeBookings(
      run, wanted,
      [&](const Match& m) -> std::optional<Edit> {
        const std::optional<KeptBooking> now = asFound(m, kept.get());
        if (!now || now->fields != *amended) return std::nullopt;
        return Edit{m.start, m.end, changedBack(m, *old, *amended)};
      },
      [&](const Match&) {
        run.say(changedSince);
        refused = true;
      },
      found, kept, note,
      [&](int fd, const Search& s) {
        const std::optional<std::vector<InFile>> held = lookUp(fd, {&*old}, s.chosen.front()->line);
        const std::string why = held ? refusalOf(run, houses, *old, held->front(), 0, rules)
                                     : "the file could not be read";
        if (why.empty()) return true;
        run.say(why + "; nothing was changed");
        refused = true;
        return false;
      });
  if (refused) return 1;
  if (status != 0) return status;
  const std::string_view done = "the booking was restored; only this report of it was lost";
  const Match& m = *found.chosen.front();
  if (!showChanged(run, how, {&m}, [&](const Match&) {
        return std::optional<KeptBooking>(KeptBooking{m.line, *old});
      })) {
    return reportLost(run, done);
  }
  return run.finish(0, done);
}

}  // namespace

int restoreEntry(const AdminRun& run, std::uint64_t id, Format how) {
  std::optional<Restorable> entry;
  if (int status = readEntry(run, id, entry)) return status;
  const std::string named = "entry " + std::to_string(id);
  if (entry->action != "cancel" && entry->action != "amend") {
    const bool vowel = !entry->action.empty() &&
                       std::string_view("aeiou").find(entry->action.front()) != std::string::npos;
    run.say(named + " is " + (vowel ? "an " : "a ") + entry->action +
            ": only a cancel or an amend can be restored");
    return 1;
  }
  if (entry->made == Made::no) {
    run.say(named + "'s " + entry->action + " was never made: there is nothing to restore");
    return 1;
  }
  if (entry->made == Made::unconfirmed) {
    run.say(named + "'s " + entry->action +
            " is not known to be made: its writer may still be at work, or was stopped");
    return 1;
  }
  // Read once already, as every entry is: it parses.
  simdjson::ondemand::parser parser;
  simdjson::ondemand::document doc;
  if (parser.iterate(entry->json).get(doc) != simdjson::SUCCESS) return run.fileError(EIO);
  return entry->action == "cancel" ? restoreCancel(run, id, *entry, doc, how)
                                   : restoreAmend(run, id, *entry, doc, how);
}
