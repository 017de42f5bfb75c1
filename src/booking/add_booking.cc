#include "booking/add_booking.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "console/follow_up.h"
#include "text/record_format.h"
#include "tickets/closed_shows.h"
#include "tickets/houses.h"
#include "tickets/ticket_file.h"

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
HouseTable housesOf(Session& session) {
  const std::string path = housesBeside(session.ticketFile);
  HouseTable houses = readHouses(path);
  for (const HouseProblem& problem : houses.problems) {
    std::string line = path + ":" + std::to_string(problem.line) + ": " + problem.message;
    if (session.warn && session.warned.insert(line).second) session.warn(line);
  }
  return houses;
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
  const HouseTable houses = housesOf(session);
  const House* house = houses.find(record.houseNo);
  ShowSeats seats{house != nullptr ? house->seats : 0};
  const FileStatus status =
      appendRecord(record, session.ticketFile, setup, house != nullptr ? &seats : nullptr);
  if (status.refusal == FileRefusal::notAllowed) {
    console.printLine(closed.state == ClosedVerdict::State::closed
                          ? "This show is closed!"
                          : "Show cannot be checked: " + closed.why + "!");
    return;
  }
  if (house == nullptr) {
    console.print(status.ok() ? "Record insert sucessful!" : "File not found!");
    console.print("\n");
    return;
  }
  if (status.ok()) {
    console.printLine("Record insert sucessful!");
    console.printLine(seatsLeft(seats.seats - seats.taken - record.guests));
  } else if (status.refusal == FileRefusal::noSeats) {
    console.printLine("Not enough seats! " + seatsLeft(seats.seats - seats.taken));
  } else if (status.refusal == FileRefusal::notCounted) {
    console.printLine("Seats cannot be counted! The date must be a day and the guests 1 or more.");
  } else {
    console.printLine("File not found!");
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
    console.print("Enter Ticket Type: ");
    store(record.ticketType, console.readWord(kTypeWidth));
    record.totalFee = askNumber(console, "Enter Total Fee: ");
    store(session, record);
  } while (askAnother(console, "Add another record (y/n)?") == AnotherAnswer::again);
  return navOutcome::toStart;
}
