// The journal: an append-only account of every change to the ticket file,
// one JSON object a line, in the file named like it with ".journal" added.
// Each entry is written and synced under the writers' lock before its
// change is made, with what tells whether the change was then made; the
// next writer, under the same lock, finds that out and records it in its
// own entry. Where there is no journal the console writes none, so that a
// box office that does not use one sees no byte of it.
#ifndef VELVARIN_TICKETS_JOURNAL_H_
#define VELVARIN_TICKETS_JOURNAL_H_

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "text/record_format.h"

struct movRecord;  // tickets/ticket_file.h
class FileCalls;   // tickets/writers.h
struct FileStatus;

// The journal beside the ticket file `ticketFile`.
std::string journalName(const std::string& ticketFile);

// Appends `text` to `to` as a JSON string; bytes that are no UTF-8 become
// U+FFFD, so that every reader takes the line.
void appendJsonString(std::string& to, std::string_view text);
// Appends a field as stored as a JSON number where it reads back as the
// same text, else as a string.
void appendJsonValue(std::string& to, std::string_view text);
// The longest field an entry holds as it is; a longer one (no booking that
// velvarin or velvarin-admin stores has one) is given as {"bytes": N}.
constexpr std::size_t kLongestJournalledField = std::size_t{64} << 10;
// Appends a booking as a JSON object of its fields' texts as stored, keyed
// by their names ("booking", "customer", ...).
void appendBookingJson(std::string& to, const std::array<std::string_view, kRecordFields>& fields);
// The same for a booking about to be stored.
std::string bookingJson(const movRecord& record);

// Which file an entry's change is to: the ticket file, or the closed
// shows' list beside it.
enum class JournalFile { ticket, closed };

// What tells whether an entry's change was made: once made, its file is
// the inode `inode` (a rewrite's new file, or the file appended to) and,
// for an append, at least `size` bytes long. A change not made leaves the
// old file, or cuts the append back, before any other writer comes.
struct JournalCheck {
  JournalFile file = JournalFile::ticket;
  std::uint64_t inode = 0;
  std::optional<std::uint64_t> size;
};

// An entry's id and check, read from its line as a writer wrote it; null
// for a line that is no entry.
struct JournalMark {
  std::uint64_t id = 0;
  std::optional<JournalCheck> check;  // null for an entry that changed nothing
};
std::optional<JournalMark> readJournalMark(std::string_view line);

// Every key an entry has, read from its line as the writer writes it:
// {"id":N,"time":"T","user":"U","action":"A",MEMBERS,"previous":{...},"check":{...}}.
// Null for a line in any other shape (keys reordered by another tool, an
// escape in a text), which only a JSON parser reads; the views are into
// `line`.
struct JournalKeys {
  std::uint64_t id = 0;
  std::string_view time;
  std::string_view user;
  std::string_view action;
  std::string_view members;  // the action's own, as written ("" for none)
  struct Previous {
    std::uint64_t id = 0;
    bool made = false;
  };
  std::optional<Previous> previous;  // null for the first entry
  JournalCheck check;
};
std::optional<JournalKeys> scanJournalKeys(std::string_view line);

// Whether the change that `check` describes stands now in the directory
// held at `dir` (the ticket file named `ticketName` there).
bool changeStands(int dir, const std::string& ticketName, const JournalCheck& check);

// What a writer journals of its change.
struct JournalNote {
  std::string action;  // "sale", "cancel", ...
  // The entry's own members as JSON text ("\"booking\":{...}"), asked
  // under the lock once the change is ready to be made; `offset` is where
  // an append's bytes begin.
  std::function<std::string(std::uint64_t offset)> members;
  // Make the journal where there is none (velvarin-admin); otherwise an
  // entry is written only where a journal exists (the console).
  bool create = false;
  // The ticket file whose journal it is, when the file changed is another
  // (the closed shows' list): empty for the file changed itself.
  std::string ticketFile;
  JournalFile file = JournalFile::ticket;
};

// The journal of the file `name` in the directory held at `dir`, whose
// lock the caller holds on `fileFd`.
struct JournalPlace {
  int dir = -1;
  const std::string& name;
  int fileFd = -1;
  std::string path;  // the journal's path, for messages
};

// Writes the entry of a change about to be made, and syncs it: the entry
// of the change before it made complete first (whether that was made, and
// a last line cut short taken back: no change followed it). Ok without a
// journal where `note` does not make one; otherwise a status of
// FilePart::journal that refuses the change.
FileStatus writeJournalEntry(const JournalPlace& place, const JournalNote& note,
                             std::uint64_t offset, const JournalCheck& check, FileCalls& calls);

// Whether the journal of `name` in `dir` exists.
bool journalExists(int dir, const std::string& name);

#endif  // VELVARIN_TICKETS_JOURNAL_H_
