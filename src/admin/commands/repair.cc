// repair: a hand-edited ticket file made to read as velvarin writes it: LF
// line ends, no blank lines before the first booking, exactly one empty
// line after each, a last booking cut short completed, a final line break.
// No field's text changes otherwise.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "admin/commands/commands.h"
#include "admin/common/field_rules.h"
#include "admin/common/leftovers.h"
#include "admin/common/rewrite.h"
#include "text/record_format.h"
#include "text/white_space.h"
#include "tickets/journal.h"

namespace {

// Whether every byte of `text` is white space.
bool onlyWhiteSpace(std::string_view text) {
  for (char c : text) {
    if (!isWhiteSpace(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// What repair says of the CR LF line ends of a file that has `lines` of
// them, at the first; without the count where it is not yet known (0).
std::string crLfMessage(std::uint64_t lines) {
  std::string message = "CR LF line end made LF";
  if (lines > 1) {
    message.append(" here and on ").append(std::to_string(lines - 1));
    message.append(lines == 2 ? " later line" : " later lines");
  }
  return message;
}

// The changes that make the file read as velvarin writes it, found as the
// stream reads it. The repaired bytes go to `out` and each change is told
// to `note`, where given; the changes are the same either way, so that one
// pass can write the file and a later one tell what it changed.
class Repairer {
 public:
  // Told each change; `booking` is the booking changed, where the change
  // is to its own lines, and `offset` where it begins in the repaired file.
  using Note = std::function<void(std::uint64_t line, const std::string& message,
                                  const RawRecord* booking, std::uint64_t offset)>;

  // `crLines`: the CR LF line ends of the whole file, as an earlier pass
  // counted them, told once at the first of them.
  Repairer(Output* out, Note note, std::uint64_t crLines)
      : out_(out), note_(std::move(note)), crLines_(crLines) {}

  // White space between records, a line or part of one at a time.
  void gap(std::string_view piece, std::uint64_t line) {
    // The empty line after a booking, as it mostly is.
    if (piece == "\n" && !open_ && gap_ == Gap::separator) {
      put("\n");
      gap_ = Gap::extra;
      return;
    }
    while (!piece.empty()) {
      if (!open_) open_ = BlankLine{line};
      const std::size_t lineBreak = piece.find('\n');
      const std::string_view part = piece.substr(0, lineBreak);
      if (open_->size == 0 && !part.empty()) open_->first = part.front();
      open_->size += part.size();
      if (lineBreak == std::string_view::npos) return;
      open_->ended = true;
      blank(*open_);
      open_.reset();
      piece.remove_prefix(lineBreak + 1);
      ++line;
    }
  }

  void record(const RawRecord& r) {
    removed();
    if (gap_ == Gap::separator) emptyLineAdded();
    booking_ = &r;
    bookingAt_ = written_;
    const std::uint64_t last = r.line + r.lines - 1;
    const bool whole = r.lines == kFields && r.ended;
    // A booking as velvarin writes it goes over as it is, in one piece.
    if (whole && r.lead.empty() && r.rest.empty() && !crAtAnEnd(r)) {
      put(std::string_view(r.fields[0].data(), r.end - r.start));
      gap_ = Gap::separator;
      last_ = last;
      booking_ = nullptr;
      return;
    }
    if (!r.lead.empty()) change(r.line, "white space before the booking number removed");
    put(r.fields[0]);
    // Text after the number stays; white space alone goes.
    const std::string_view rest = lineText(r.rest, r.line);
    if (onlyWhiteSpace(rest)) {
      if (!rest.empty()) change(r.line, "white space after the booking number removed");
    } else {
      put(rest);
    }
    for (unsigned k = 1; k < r.lines; ++k) {
      put("\n");
      put(lineText(r.fields[k], r.line + k));
    }
    if (r.ended) put("\n");
    if (whole) {
      gap_ = Gap::separator;
      last_ = last;
      booking_ = nullptr;
      return;
    }
    // The end of the file: the last line ends, and the booking with it.
    if (!r.ended) change(last, "line break added at the end of the file");
    gap_ = Gap::extra;
    if (r.lines == kFields) {
      put("\n");
      last_ = last;
      booking_ = nullptr;
      emptyLineAdded();
      return;
    }
    put(std::string(RecordStream::Tail{r.lines, r.ended}.missingLineBreaks(), '\n'));
    std::string names;
    for (std::size_t k = r.lines; k < kFields; ++k) {
      names.append(k == r.lines ? "" : k + 1 == kFields ? " and " : ", ").append(kFieldNames[k]);
    }
    change(last, "booking cut short: empty " + names +
                     (r.lines + 1 == kFields ? " line" : " lines") +
                     " added, and the empty line after it");
    booking_ = nullptr;
  }

  // The end of the file.
  void end() {
    if (open_) blank(*open_);
    open_.reset();
    removed();
    if (gap_ == Gap::separator) emptyLineAdded();
    gap_ = Gap::extra;
  }

  [[nodiscard]] bool changed() const { return changed_; }
  [[nodiscard]] std::uint64_t crLines() const { return crSeen_; }
  // The bytes of the repaired file so far.
  [[nodiscard]] std::uint64_t written() const { return written_; }

 private:
  // Where a blank line (white space only) falls.
  enum class Gap {
    leading,    // before the first booking: it goes
    separator,  // right after a whole booking: it becomes the empty line
    extra,      // after that: it goes
  };
  struct BlankLine {
    std::uint64_t line = 0;
    std::uint64_t size = 0;  // without the line break
    char first = 0;
    bool ended = false;  // it has a line break
  };

  void blank(const BlankLine& b) {
    if (gap_ != Gap::separator) {
      if (run_ == 0) runLine_ = b.line;
      ++run_;
      changed_ = true;
      return;
    }
    put("\n");
    if (b.size == 1 && b.first == '\r') {
      crLf(b.line);
    } else if (b.size > 0) {
      change(b.line, "white space removed from the empty line after the booking");
    }
    if (!b.ended) change(b.line, "line break added at the end of the file");
    gap_ = Gap::extra;
  }

  // Tells the blank lines removed since the last change.
  void removed() {
    if (run_ == 0) return;
    change(runLine_,
           run_ == 1 ? "blank line removed" : std::to_string(run_) + " blank lines removed");
    run_ = 0;
  }

  void emptyLineAdded() {
    put("\n");
    change(last_, "empty line added after the booking");
  }

  // Whether a line of the record, but the number's, ends in CR.
  static bool crAtAnEnd(const RawRecord& r) {
    for (std::size_t k = 1; k < kFields; ++k) {
      if (r.fields[k].ends_with('\r')) return true;
    }
    return false;
  }

  // `text`, of line `line`, without the CR of a CR LF line end.
  std::string_view lineText(std::string_view text, std::uint64_t line) {
    const std::string_view kept = withoutCrLf(text);
    if (kept.size() != text.size()) crLf(line);
    return kept;
  }

  // One count for all the CR LF line ends, told at the first: a file that
  // went through another editor has one on every line.
  void crLf(std::uint64_t line) {
    ++crSeen_;
    changed_ = true;
    if (crSeen_ > 1 || !note_) return;
    note_(line, crLfMessage(crLines_), booking_, bookingAt_);
  }

  void change(std::uint64_t line, const std::string& message) {
    changed_ = true;
    if (note_) note_(line, message, booking_, bookingAt_);
  }

  void put(std::string_view bytes) {
    written_ += bytes.size();
    if (out_ != nullptr) *out_ << bytes;
  }

  Output* out_;
  Note note_;
  std::uint64_t crLines_;
  Gap gap_ = Gap::leading;
  std::optional<BlankLine> open_;  // a blank line not yet ended
  std::uint64_t run_ = 0;          // blank lines removed since the last change
  std::uint64_t runLine_ = 0;      // and the first of them
  std::uint64_t last_ = 0;         // the last line of the last whole booking
  std::uint64_t crSeen_ = 0;
  std::uint64_t written_ = 0;
  const RawRecord* booking_ = nullptr;  // the booking being laid out
  std::uint64_t bookingAt_ = 0;         // and where it begins in the repaired file
  bool changed_ = false;
};

// The changes of a repair as its journal entry tells them: each with its
// line in the old file and, where it is to a booking's own lines, that
// booking as it stands after and where it begins; beyond a few thousand,
// only their count.
class RepairEntry {
 public:
  void add(std::uint64_t line, const std::string& message, const RawRecord* booking,
           std::uint64_t offset, int fd) {
    if (++count_ > JournalBookings::kListed) return;
    Change& c = changes_.emplace_back();
    c.line = line;
    c.crLf = message.starts_with(crLfMessage(0));
    appendJsonString(c.what, message);
    if (booking != nullptr) {
      c.booking = recordJson(*booking, fd, true);
      c.offset = offset;
    }
  }

  // The entry's members, the CR LF line ends counted once the file is read.
  [[nodiscard]] std::string json(std::uint64_t crLines) const {
    if (count_ > JournalBookings::kListed) return R"("changes":)" + std::to_string(count_);
    std::string text = R"("changes":[)";
    for (const Change& c : changes_) {
      if (&c != &changes_.front()) text += ',';
      text += R"({"line":)" + std::to_string(c.line) + R"(,"what":)";
      if (c.crLf) {
        appendJsonString(text, crLfMessage(crLines));
      } else {
        text += c.what;
      }
      if (!c.booking.empty()) {
        text += R"(,"booking":)" + c.booking + R"(,"offset":)" + std::to_string(c.offset);
      }
      text += '}';
    }
    return text + ']';
  }

 private:
  struct Change {
    std::uint64_t line = 0;
    std::string what;  // as JSON
    bool crLf = false;
    std::string booking;
    std::uint64_t offset = 0;
  };
  std::vector<Change> changes_;
  std::uint64_t count_ = 0;
};

// Reads the file `fd` from its start through `layout`, until `stop` says
// so after a record or `steps` finds the reading out of step; false if
// reading failed.
bool readThrough(int fd, Repairer& layout, StepWatch& steps, const std::function<bool()>& stop) {
  // Without a limit no record comes cut: each lies whole in the buffer.
  RecordStream stream(fd);
  stream.onGap([&](std::string_view piece, std::uint64_t line) { layout.gap(piece, line); });
  while (const RawRecord* r = stream.readRecord()) {
    if (steps.add(*r)) return !stream.failed();
    layout.record(*r);
    if (stop && stop()) return !stream.failed();
  }
  if (stream.failed()) return false;
  if (steps.end()) return true;
  layout.end();
  return true;
}

// Tells each change that repairing the file `fd` makes, in line order, as
// FILE:LINE: what it changed; false if reading failed.
bool tell(const AdminRun& run, int fd, std::uint64_t crLines) {
  Repairer layout(
      nullptr,
      [&](std::uint64_t line, const std::string& message, const RawRecord*, std::uint64_t) {
        run.out << run.file << ':' << std::to_string(line) << ": " << message << '\n';
      },
      crLines);
  StepWatch steps;
  return readThrough(fd, layout, steps, {});
}

// Refuses a file whose lines no longer read as bookings: laying them out
// would only bury what went wrong. Returns the exit status.
int refuseOutOfStep(const AdminRun& run, const StepWatch& steps) {
  run.say(run.file + ':' + std::to_string(steps.since()) + ": " + std::string(kOutOfStep) +
          "; nothing was changed");
  return 2;
}

// The file `locked`, which the name `file` leads to, opened once more for
// reading: the changes are told from it after the rewrite, and a copy of
// `locked` would hold the old file's lock all the while, keeping waiting
// writers from the new file. Not open, with errno set, if the name leads
// elsewhere.
UniqueFd openAgain(const std::string& file, int locked) {
  UniqueFd fd(open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.isOpen()) return fd;
  struct stat opened {};
  struct stat held {};
  int error = 0;
  if (fstat(fd.get(), &opened) != 0 || fstat(locked, &held) != 0) {
    error = errno;
  } else if (opened.st_dev != held.st_dev || opened.st_ino != held.st_ino) {
    error = ESTALE;
  }
  if (error != 0) {
    fd.reset();
    errno = error;
  }
  return fd;
}

}  // namespace

int repairFile(const AdminRun& run, bool dryRun) {
  UniqueFd fd = run.openForReading();
  if (!fd.isOpen()) return 2;
  // A file as velvarin writes it is only read: no lock, no rewrite. Else
  // the first change is enough to know, but a dry run counts its CR LF
  // line ends to tell them.
  // Where a killed writer left files beside it, the whole file is read
  // first, so that they are removed only where the rest can be repaired.
  const std::vector<Leftover> leftovers = findLeftovers(run);
  Repairer survey(nullptr, {}, 0);
  StepWatch steps;
  if (!readThrough(fd.get(), survey, steps,
                   [&] { return !dryRun && leftovers.empty() && survey.changed(); })) {
    return run.fileError(EIO);
  }
  if (steps.outOfStep()) return refuseOutOfStep(run, steps);
  // A second name makes every rewrite refuse the file: it goes first.
  if (const int status = removeLeftovers(run, leftovers, dryRun)) return status;
  const bool removable = std::any_of(leftovers.begin(), leftovers.end(),
                                     [](const Leftover& l) { return l.removable(); });
  // Those gone now, by their names beside the journal, for its entry.
  std::string removed;
  for (const Leftover& l : leftovers) {
    if (dryRun || !l.removable() || access(l.name.c_str(), F_OK) == 0 || errno != ENOENT) continue;
    removed += removed.empty() ? "" : ",";
    appendJsonString(removed, l.name.substr(l.name.rfind('/') + 1));
  }
  if (!survey.changed()) return run.finish(dryRun && removable ? 1 : 0);
  if (dryRun) return tell(run, fd.get(), survey.crLines()) ? run.finish(1) : run.fileError(EIO);

  // As much as the new file grows before it is sent on to the disk, so
  // that the sync at the end finds little left to write.
  constexpr std::uint64_t kStep = std::uint64_t{8} << 20;
  UniqueFd old;
  steps = {};  // read anew under the lock
  std::uint64_t crLines = 0;
  bool changed = false;
  RepairEntry entry;
  const JournalNote journal = adminEntry("repair", [&](std::uint64_t) {
    return entry.json(crLines) + (removed.empty() ? "" : R"(,"removed":[)" + removed + ']');
  });
  WriterSetup setup = run.writer;
  setup.journal = &journal;
  const FileStatus status = rewriteTicketFile(
      run.file,
      [&](int oldFd, int newFd) {
        old = openAgain(run.file, oldFd);
        if (!old.isOpen()) return FileStatus{errno};
        Output out(newFd);
        entry = {};
        Repairer layout(
            &out,
            [&](std::uint64_t line, const std::string& message, const RawRecord* booking,
                std::uint64_t offset) { entry.add(line, message, booking, offset, oldFd); },
            0);
        std::uint64_t sent = 0;
        const bool read = readThrough(oldFd, layout, steps, [&] {
          if (layout.written() - sent >= kStep && out.flush()) {
            (void)sync_file_range(newFd, 0, 0, SYNC_FILE_RANGE_WRITE);
            sent = layout.written();
          }
          return out.error() != 0;
        });
        out.flush();
        changed = layout.changed();
        crLines = layout.crLines();
        if (out.error() != 0) return FileStatus{out.error()};
        if (!read) return FileStatus{EIO};
        if (steps.outOfStep()) return FileStatus{ECANCELED};
        // Repaired by another since it was read: it stays as it is.
        return FileStatus{changed ? 0 : ECANCELED};
      },
      setup);
  if (steps.outOfStep()) return refuseOutOfStep(run, steps);
  if (!changed && status.error == ECANCELED) return run.finish(0);
  if (!status.ok() && !run.keepIfMade(status)) return run.fileError(status);
  // What was changed is told from the old file, once the new one is in place.
  constexpr std::string_view kDone = "the file was repaired; only this report of it was lost";
  if (!tell(run, old.get(), crLines)) return reportLost(run, kDone);
  return run.finish(0, kDone);
}
