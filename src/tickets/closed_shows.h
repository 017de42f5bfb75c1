// Shows the manager has closed: the console sells no seat of them. They are
// kept in closed.txt beside the house table, one show a line as
// "DATE TIME HOUSE", so that a person can read and edit the list.
#ifndef VELVARIN_TICKETS_CLOSED_SHOWS_H_
#define VELVARIN_TICKETS_CLOSED_SHOWS_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tickets/show.h"
#include "tickets/writers.h"

// A line of closed.txt that names no show.
struct ClosedProblem {
  std::uint64_t line = 0;
  std::string message;
  std::optional<std::int32_t> house;  // the house it names, when that much is read
};

// closed.txt, read: blank lines and lines starting with '#' between shows.
struct ClosedShows {
  int error = 0;  // why the file could not be read at all (ENOENT: there is none)
  std::vector<ShowKey> shows;
  std::vector<ClosedProblem> problems;

  [[nodiscard]] bool closes(const ShowKey& show) const;
  // The bad line that leaves a booking in `house` in doubt: one naming
  // that house, or no house at all. Null when there is none.
  [[nodiscard]] const ClosedProblem* doubt(std::int32_t house) const;
};

ClosedShows parseClosedShows(std::string_view text);
ClosedShows readClosedShows(const std::string& path);

// The closed shows' file beside the ticket file `ticketFile`: in the
// directory of its house table.
std::string closedBeside(const std::string& ticketFile);

// Whether a booking for a show may be sold, as closed.txt tells.
struct ClosedVerdict {
  enum class State { open, closed, unknown } state = State::open;
  // For unknown: "FILE: why" or "FILE:LINE: why".
  std::string why;
};
ClosedVerdict closedVerdict(const std::string& ticketFile, std::string_view date, std::int32_t time,
                            std::int32_t house);

// Closes or opens `show` in closed.txt beside the ticket file `ticketFile`,
// under the writers' lock of the ticket file, so that a booking stored
// after a close has seen it. Every other line stays as it was; a close
// adds a line, an open takes away every line naming the show.
struct ClosedChange {
  FileStatus status;
  std::string file;      // the file the status is of: the ticket file or closed.txt
  bool changed = false;  // false: it was already closed, or already open
};
ClosedChange closeShow(const std::string& ticketFile, const ShowKey& show,
                       const WriterSetup& setup = {});
ClosedChange openShow(const std::string& ticketFile, const ShowKey& show,
                      const WriterSetup& setup = {});

#endif  // VELVARIN_TICKETS_CLOSED_SHOWS_H_
