// The run of one velvarin-admin command: the ticket file it works on, where
// it writes, and the messages and errors every command gives alike.
#ifndef VELVARIN_ADMIN_COMMON_RUN_H_
#define VELVARIN_ADMIN_COMMON_RUN_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "admin/formats/output.h"
#include "tickets/closed_shows.h"
#include "tickets/houses.h"
#include "tickets/unique_fd.h"
#include "tickets/writers.h"

// The file a command works on and where it writes.
struct AdminRun {
  std::string file;
  Output& out;
  Output& err;
  WriterSetup writer;  // for cancel and amend
  // The house table: --houses FILE, or, when empty, houses.txt beside the
  // ticket file, where it may be missing.
  std::string houses;
  // The columns of the terminal standard output is, or 0: tables fit it.
  std::size_t terminal = 0;
  // A change made whose durability could not be confirmed, told by finish
  // once its report is written.
  mutable std::optional<FileStatus> unconfirmed{};

  // Writes "velvarin-admin: `message`" as a line on standard error.
  void say(std::string_view message) const;
  // Says "FILE: what failed" for the errno `error`; returns 2.
  [[nodiscard]] int fileError(int error) const;
  // The same for a change that failed or was refused, or that was made
  // although its directory could not be synced (FileStatus::made).
  [[nodiscard]] int fileError(const FileStatus& status) const;
  // Keeps `status` for finish to tell when it is of a change made all the
  // same, whose report is still to be written; false for any other.
  [[nodiscard]] bool keepIfMade(const FileStatus& status) const;
  // Opens the ticket file for reading, or says why it cannot.
  [[nodiscard]] UniqueFd openForReading() const;
  // The house table's name.
  [[nodiscard]] std::string housesFile() const;
  // Reads the house table, telling its problems on standard error as
  // "FILE:LINE: message" when `tell` is set; empty when there is none
  // beside the ticket file. Null, and said, when it cannot be read.
  [[nodiscard]] std::optional<HouseTable> readHouseTable(bool tell) const;
  // The shows closed in closed.txt beside the ticket file, telling the
  // problems of its lines on standard error as "FILE:LINE: message"; empty
  // when there is none. Null, and said, when it cannot be read.
  [[nodiscard]] std::optional<ClosedShows> readClosedShows() const;
  // The status once output is written: 2, with a message, if it failed or
  // a change was kept by keepIfMade. `done` tells in that message what was
  // changed all the same.
  [[nodiscard]] int finish(int status, std::string_view done = {}) const;
  // "velvarin-admin: FILE:LINE: message" on standard error, unflushed.
  void tellLine(const std::string& path, std::uint64_t line, std::string_view message) const;
};

#endif  // VELVARIN_ADMIN_COMMON_RUN_H_
