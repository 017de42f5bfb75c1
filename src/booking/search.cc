#include "booking/search.h"

#include <algorithm>
#include <array>
#include <functional>
#include <string_view>
#include <vector>

#include "console/follow_up.h"
#include "tickets/record_stream.h"
#include "tickets/ticket_file.h"

namespace {

// The labels of a found record's fields, in file order.
constexpr std::array<std::string_view, kFields> kLabels = {
    "\nRecord found.\n\nBooking number: ",
    "\nName: ",
    "Movie name: ",
    "Movie Schedule : ",
    "Time: ",
    "Number of Guests: ",
    "House Number: ",
    "Type: ",
    "Total fee: ",
};

// The search holds at most this much of the answer, this much more of it at
// a time after that, and this much of any one record; longer ones are
// compared and shown piece by piece from the file.
constexpr std::size_t kAnswerHeld = std::size_t{2} << 20;
constexpr std::size_t kAnswerPart = std::size_t{1} << 20;
constexpr std::size_t kRecordHeld = std::size_t{8} << 20;

using PieceSink = std::function<void(std::string_view)>;
// Hands the whole text of a field to the sink; false if reading it failed.
using FieldReader = std::function<bool(Field, const PieceSink&)>;

// Shows a found record; false if reading one of its fields failed.
bool show(Console& console, const FieldReader& read) {
  bool ok = true;
  const PieceSink print = [&](std::string_view piece) { console.printStored(piece); };
  for (std::size_t i = 0; i < kFields && ok; ++i) {
    console.print(kLabels[i]);
    ok = read(static_cast<Field>(i), print);
    // The booking number's line shows only the number.
    if (i > 0) console.print("\n");
  }
  return ok;
}

// Whether the file holds `text` at `offset`; nullopt if reading failed.
std::optional<bool> holds(const RecordStream& stream, std::uint64_t offset, std::string_view text) {
  std::size_t at = 0;
  bool same = true;
  if (!stream.readBack(offset, text.size(), [&](std::string_view piece) {
        same = same && text.compare(at, piece.size(), piece) == 0;
        at += piece.size();
      })) {
    return std::nullopt;
  }
  return same;
}

// Shows every record whose booking number is the typed `answer`, read as
// it comes. Returns how many; nullopt if reading the file failed.
std::optional<std::size_t> showShortMatches(Console& console, RecordStream& stream,
                                            std::string_view answer) {
  std::size_t found = 0;
  while (const RawRecord* r = stream.readRecord(answer)) {
    if (r->cut) {
      const RawRecord::Span word = r->spans[0];
      if (word.size != answer.size()) continue;
      std::optional<bool> same = holds(stream, word.offset, answer);
      if (!same) return std::nullopt;
      if (!*same) continue;
    } else if ((*r)[Field::booking] != answer) {
      continue;
    }
    ++found;
    if (!show(console,
              [&](Field f, const PieceSink& sink) { return stream.pieces(*r, f, sink); })) {
      return std::nullopt;
    }
  }
  if (stream.failed()) return std::nullopt;
  return found;
}

// The same for an answer longer than the search holds, whose first part is
// `start`: the records whose number begins so are kept by where they stand,
// and the rest of the answer, as it is read, rules them out.
std::optional<std::size_t> showLongMatches(Console& console, RecordStream& stream,
                                           std::string_view start) {
  using Place = std::array<RawRecord::Span, kFields>;
  std::vector<Place> candidates;
  while (const RawRecord* r = stream.readRecord()) {
    const RawRecord::Span word = stream.spanOf(*r, Field::booking);
    if (word.size <= start.size()) continue;
    std::optional<bool> same = holds(stream, word.offset, start);
    if (!same) return std::nullopt;
    if (!*same) continue;
    Place& p = candidates.emplace_back();
    for (std::size_t i = 0; i < kFields; ++i) p[i] = stream.spanOf(*r, static_cast<Field>(i));
  }
  if (stream.failed()) return std::nullopt;

  std::uint64_t read = start.size();
  std::string part;
  bool more = true;
  bool failed = false;
  while (more) {
    more = console.wordPart(part, kAnswerPart);
    std::erase_if(candidates, [&](const Place& p) {
      if (failed || p[0].size < read + part.size()) return true;
      std::optional<bool> same = holds(stream, p[0].offset + read, part);
      failed = !same;
      return !same.value_or(false);
    });
    read += part.size();
  }
  if (failed) return std::nullopt;
  std::erase_if(candidates, [&](const Place& p) { return p[0].size != read; });
  for (const Place& p : candidates) {
    if (!show(console, [&](Field f, const PieceSink& sink) {
          const RawRecord::Span span = p[static_cast<std::size_t>(f)];
          return stream.readBack(span.offset, span.size, sink);
        })) {
      return std::nullopt;
    }
  }
  return candidates.size();
}

// Reads the answer and shows every record of the file whose booking number
// is that answer.
void showMatches(Session& session) {
  Console& console = session.console;
  console.wordStart();
  std::string answer;
  const bool longer = console.wordPart(answer, kAnswerHeld);
  UniqueFd fd = openTicketFile(session.ticketFile);
  std::optional<std::size_t> found;
  if (fd.isOpen()) {
    RecordStream stream(fd.get(), std::size_t{1} << 20, kRecordHeld);
    found = longer ? showLongMatches(console, stream, answer)
                   : showShortMatches(console, stream, answer);
  }
  // What is left of an answer that could not be compared goes unread.
  while (longer && !found && console.wordPart(answer, kAnswerPart)) {
  }
  if (!found) {
    console.print("File not found!");
  } else if (*found == 0) {
    console.print("\nRecord not found!");
  }
}

}  // namespace

navOutcome findMov(Session& session) {
  Console& console = session.console;
  do {
    console.print("Enter booking number: ");
    showMatches(session);
  } while (askAnother(console, "\nFind another record (y/n)?") == AnotherAnswer::again);
  return navOutcome::toStart;
}
