#include "booking/add_booking.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "console/follow_up.h"
#include "text/record_format.h"
#include "text/white_space.h"
#include "tickets/closed_shows.h"
#include "tickets/houses.h"
#include "tickets/journal.h"
#include "tickets/seat_count.h"
#include "tickets/show.h"
#include "tickets/ticket_file.h"
#include "tickets/typed_file.h"

namespace {

// Reads a number answer until it lies in [low, high], printing `retry`
// before each new attempt.
std::int32_t askInRange(Console& console, std::int32_t low, std::int32_t high,
                        std::string_view retry) {
  for (;;) {
    std::optional<std::int32_t> n = console.readNumber();
    if (n && *n >= low && *n <= high) return *n;
    console.print(retry);
  }
}

// Asks `question` until a number comes back; any number will do.
std::int32_t askNumber(Console& console, std::string_view question) {
  console.print(question);
  return askInRange(console, INT32_MIN, INT32_MAX, question);
}

// Stores an answer in a zero-terminated field, cut to fit (the console has
// already cut it without splitting a character).
template <std::size_t N>
void store(char (&field)[N], const std::string& answer) {
  std::size_t size = strnlen(answer.c_str(), std::min(answer.size(), N - 1));
  std::memcpy(field, answer.data(), size);
  field[size] = '\0';
}

// "N seats left for this show."
std::string seatsLeft(std::int64_t left) {
  left = std::max<std::int64_t>(left, 0);
  return std::to_string(left) + (left == 1 ? " seat" : " seats") + " left for this show.";
}

// The house table beside the ticket file, its problems told once.
HouseTable housesOf(Session& session, const std::string& path) {
  HouseTable houses = readHouses(path);
  for (const HouseProblem& problem : houses.problems) {
    std::string line = path + ":" + std::to_string(problem.line) + ": " + problem.message;
    if (session.warn && session.warned.insert(line).second) session.warn(line);
  }
  return houses;
}

// What houses.txt says of the seats of one house.
struct HouseSeats {
  bool listed = false;  // false: no limit, and the dialogue goes as without houses.txt
  std::string refusal;  // why nothing can be sold in it, if so
  std::uint32_t seats = 0;
};

// The seats of house `number`. Where houses.txt is there but its word on
// the house cannot be known, nothing is sold in it: a limit that failed to
// read must not turn into no limit.
HouseSeats seatsOfHouse(Session& session, std::int32_t number) {
  const std::string path = housesBeside(session.ticketFile);
  const HouseTable houses = housesOf(session, path);
  const std::string unknown = "Seats cannot be checked: " + path;
  if (houses.error == ENOENT) return {};
  if (houses.error != 0) return {true, unknown + ": " + typedFileError(houses.error) + "!"};
  if (const HouseProblem* problem = houses.problemOf(number)) {
    return {true, unknown + ":" + std::to_string(problem->line) + ": " + problem->message + "!"};
  }
  const House* house = houses.find(number);
  if (house == nullptr) return {};
  if (house->seats == 0) return {true, "House " + std::to_string(number) + " is closed!"};
  return {true, {}, house->seats};
}

// What the operator is told of a show that closed.txt does not leave open.
std::string closedRefusal(const ClosedVerdict& closed) {
  return closed.state == ClosedVerdict::State::closed
             ? "This show is closed!"
             : "Show cannot be checked: " + closed.why + "!";
}

// Says `text` on a line of its own and puts it on the screen at once: an
// outcome must be seen before the next answer is read.
void tell(Console& console, std::string_view text) {
  console.printLine(text);
  console.flush();
}

// The date answer, less the white space and CR around it.
void trimDate(movRecord& record) {
  const std::string_view date =
      trimmed({record.schedule, strnlen(record.schedule, sizeof record.schedule)});
  std::memmove(record.schedule, date.data(), date.size());
  record.schedule[date.size()] = '\0';
}

// For a house that houses.txt gives seats, once its answer is in: refuses a
// booking that cannot be sold at all, asks again for a date or guests that
// cannot be counted and for guests past the seats left, and says the seats
// left. False when the booking is refused. Selling under the lock decides.
bool withinSeats(Session& session, movRecord& record) {
  Console& console = session.console;
  const HouseSeats house = seatsOfHouse(session, record.houseNo);
  if (!house.listed) return true;
  if (!house.refusal.empty()) {
    tell(console, house.refusal);
    return false;
  }
  trimDate(record);
  // The rest of the house's line is dropped before a date is asked again:
  // whatever was typed ahead on it was not meant for that question.
  bool atLineStart = false;
  for (;;) {
    // A closed show cannot be sold at all: said before anything is asked
    // again, and looked for again once the date is answered anew.
    if (const ClosedVerdict closed =
            closedVerdict(session.ticketFile, record.schedule, record.time, record.houseNo);
        closed.state != ClosedVerdict::State::open) {
      tell(console, closedRefusal(closed));
      return false;
    }
    const bool day = dayNumber(record.schedule).has_value();
    std::int64_t left = 0;
    if (day) {
      const std::optional<std::int64_t> taken = guestsBooked(session.ticketFile, record);
      if (!taken) {
        tell(console, "File not found!");
        return false;
      }
      left = house.seats - *taken;
      if (left <= 0) {
        tell(console, "Not enough seats! " + seatsLeft(left));
        return false;
      }
    }
    if (!day) {
      console.print("Re-enter Movie Schedule! It should be a day written DD-MM-YYYY!: ");
      if (!atLineStart) console.discardLine();
      store(record.schedule, console.readLine(kDateWidth));
      atLineStart = true;
      trimDate(record);
    } else if (record.guests < 1) {
      console.print("Re-enter Number of Guests! It should be at least 1!: ");
      record.guests = askInRange(console, 1, INT32_MAX,
                                 "Re-enter Number of Guests! It should be at least 1!: ");
      atLineStart = false;
    } else if (record.guests > left) {
      tell(console, "Not enough seats! " + seatsLeft(left));
      const std::string retry =
          "Re-enter Number of Guests! It should be between 1 to " + std::to_string(left) + "!: ";
      console.print(retry);
      record.guests = askInRange(console, 1, static_cast<std::int32_t>(left), retry);
      atLineStart = false;
    } else {
      tell(console, seatsLeft(left));
      return true;
    }
  }
}

// Stores `record`, within its house's seats where houses.txt gives them,
// and tells the operator how that went.
void store(Session& session, const movRecord& record) {
  Console& console = session.console;
  // A closed show is looked for under the lock, so that a close made first wins.
  ClosedVerdict closed;
  WriterSetup setup;
  setup.mayAppend = [&] {
    closed = closedVerdict(session.ticketFile, record.schedule, record.time, record.houseNo);
    return closed.state == ClosedVerdict::State::open;
  };
  const HouseSeats house = seatsOfHouse(session, record.houseNo);
  if (!house.refusal.empty()) {
    tell(console, house.refusal);
    return;
  }
  ShowSeats seats{house.seats};
  // Journalled where the box office keeps a journal: the booking as stored
  // and where it begins.
  JournalNote sale;
  sale.action = "sale";
  sale.members = [&](std::uint64_t offset) {
    return "\"booking\":" + bookingJson(record) + ",\"offset\":" + std::to_string(offset);
  };
  setup.journal = &sale;
  const FileStatus status =
      appendRecord(record, session.ticketFile, setup, house.listed ? &seats : nullptr);
  if (status.refusal == FileRefusal::notAllowed) {
    tell(console, closedRefusal(closed));
    return;
  }
  if (!house.listed) {
    tell(console, status.ok() ? "Record insert sucessful!" : "File not found!");
    return;
  }
  if (status.ok()) {
    console.printLine("Record insert sucessful!");
    tell(console, seatsLeft(seats.seats - seats.taken - record.guests));
  } else if (status.refusal == FileRefusal::noSeats) {
    tell(console, "Not enough seats! " + seatsLeft(seats.seats - seats.taken));
  } else if (status.refusal == FileRefusal::notCounted) {
    tell(console, "Seats cannot be counted! The date must be a day and the guests 1 or more.");
  } else {
    tell(console, "File not found!");
  }
}

}  // namespace

navOutcome addMov(Session& session) {
  Console& console = session.console;
  do {
    movRecord record{};
    console.print("Enter Movie Booking Number (XXXX): ");
    record.bookingNo =
        askInRange(console, kFirstBookingNo, kLastBookingNo,
                   "Re-enter Movie Booking Number! It should be between 0001 to 9999!: ");
    console.print("Enter Name of Customer: ");
    // Whatever followed the booking number on its line is not the name.
    console.discardLine();
    store(record.customerName, console.readLine(kCustomerWidth));
    console.print("Enter Name of Movie: ");
    store(record.movieName, console.readLine(kMovieWidth));
    console.print("Enter Movie Schedule (DD-MM-YYYY): ");
    store(record.schedule, console.readLine(kDateWidth));
    console.print("Enter Time (XXXX): ");
    record.time =
        askInRange(console, kEarliestTime, kLatestTime,
                   "Re-enetr Time! It should be in 24-hour format and between 1000 to 2300!: ");
    record.guests = askNumber(console, "Enter Number of Guests: ");
    record.houseNo = askNumber(console, "Enter House Number: ");
    if (!withinSeats(session, record)) continue;
    console.print("Enter Ticket Type: ");
    store(record.ticketType, console.readWord(kTypeWidth));
    record.totalFee = askNumber(console, "Enter Total Fee: ");
    store(session, record);
  } while (askAnother(console, "Add another record (y/n)?") == AnotherAnswer::again);
  return navOutcome::toStart;
}
