// The journal read back, an entry at a time, each with whether its change
// was made: the next entry's writer recorded that, and for the last entry
// the files beside the journal tell it now.
#ifndef VELVARIN_ADMIN_COMMON_JOURNAL_READER_H_
#define VELVARIN_ADMIN_COMMON_JOURNAL_READER_H_

#include <simdjson.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Whether an entry's change was made.
enum class Made {
  yes,
  no,
  // The last entry's change does not stand (yet): its writer may still be
  // at work, or was stopped; the next writer will tell.
  unconfirmed,
};

// One entry of the journal, valid during the call that tells it.
struct JournalEntry {
  std::uint64_t line = 0;  // its line in the journal, from 1
  std::uint64_t id = 0;
  std::string_view time;  // as written: UTC, ISO 8601
  std::string_view user;
  std::string_view action;  // "sale", "cancel", ...
  Made made = Made::yes;
  // The action's own keys as written (`"booking":{...},"offset":N`);
  // empty where the line was not in the writers' shape and had to be parsed.
  std::string_view members;
  // The whole line, padded for simdjson: action-specific keys are read
  // from it with a parser of the caller's own.
  simdjson::padded_string_view json;
};

// The journal of the ticket file `ticketFile`, as its writers find it:
// beside the file a link at that name leads to.
std::string journalOf(const std::string& ticketFile);

// Reads the journal of the ticket file `ticketFile` in one pass, calling
// `each` for every entry, oldest first, and `bad` for each line that is no
// entry (its line number). 0, ENOENT where there is no journal, or the
// errno that stopped the reading.
int readJournal(const std::string& ticketFile, const std::function<void(const JournalEntry&)>& each,
                const std::function<void(std::uint64_t line)>& bad);

// The day, as dayNumber counts days, on the local calendar, of an entry's
// UTC time; null for a time that is not one.
std::optional<std::int32_t> localDay(std::string_view utcTime);

#endif  // VELVARIN_ADMIN_COMMON_JOURNAL_READER_H_
