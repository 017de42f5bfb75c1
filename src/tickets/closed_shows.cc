#include "tickets/closed_shows.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "tickets/file_attributes.h"
#include "tickets/houses.h"
#include "tickets/journal.h"
#include "tickets/typed_file.h"
#include "tickets/unique_fd.h"
#include "tickets/write_target.h"

bool ClosedShows::closes(const ShowKey& show) const {
  return std::find(shows.begin(), shows.end(), show) != shows.end();
}

const ClosedProblem* ClosedShows::doubt(std::int32_t house) const {
  for (const ClosedProblem& p : problems) {
    if (!p.house || *p.house == house) return &p;
  }
  return nullptr;
}

namespace {

// Whether the line `line` names a show: blank lines and comments do not.
bool namesAShow(std::string_view line) {
  line = trimmed(line);
  return !line.empty() && line.front() != '#';
}

// `text` as typed, in quotes. Appended, not summed: GCC 12 optimising sees
// an overlap in "'" + text that is not there.
std::string quoted(std::string_view text) {
  return std::string("'").append(shownTyped(text)).append("'");
}

// The show a line of closed.txt names, or what is wrong with it.
std::optional<ShowKey> showOnLine(std::string_view line, ClosedProblem& problem) {
  std::string_view rest = line;
  const std::string_view date = nextWord(rest);
  const std::string_view time = nextWord(rest);
  const std::string_view house = nextWord(rest);
  problem.house = showNumber(house);
  if (house.empty() || !trimmed(rest).empty()) {
    problem.message = quoted(trimmed(line)) + " is not a show: DATE TIME HOUSE";
    return std::nullopt;
  }
  if (!problem.house) {
    problem.message = "house " + quoted(house) + " is not a number within 32 bits";
    return std::nullopt;
  }
  const std::string of = " of house " + std::to_string(*problem.house);
  if (!showNumber(time)) {
    problem.message = "time " + quoted(time) + of + " is not a number within 32 bits";
    return std::nullopt;
  }
  std::optional<ShowKey> show = showKeyOf(date, time, house);
  if (!show) problem.message = "date " + quoted(date) + of + " is not a day DD-MM-YYYY";
  return show;
}

}  // namespace

ClosedShows parseClosedShows(std::string_view text) {
  ClosedShows closed;
  for (std::uint64_t number = 1; !text.empty(); ++number) {
    const std::string_view line = nextLine(text);
    if (!namesAShow(line)) continue;
    ClosedProblem problem{number, {}, {}};
    if (std::optional<ShowKey> show = showOnLine(line, problem)) {
      closed.shows.push_back(*show);
    } else {
      closed.problems.push_back(std::move(problem));
    }
  }
  return closed;
}

ClosedShows readClosedShows(const std::string& path) {
  std::string text;
  if (const int error = readTypedFile(path, text)) {
    ClosedShows closed;
    closed.error = error;
    return closed;
  }
  return parseClosedShows(text);
}

std::string closedBeside(const std::string& ticketFile) {
  std::string path = housesBeside(ticketFile);
  const std::size_t slash = path.rfind('/');
  return path.replace(slash == std::string::npos ? 0 : slash + 1, std::string::npos, "closed.txt");
}

ClosedVerdict closedVerdict(const std::string& ticketFile, std::string_view date, std::int32_t time,
                            std::int32_t house) {
  const std::string path = closedBeside(ticketFile);
  const ClosedShows closed = readClosedShows(path);
  using State = ClosedVerdict::State;
  if (closed.error == ENOENT) return {};
  // Where the list cannot be read, no show can be known to be open.
  if (closed.error != 0) return {State::unknown, path + ": " + typedFileError(closed.error)};
  if (const ClosedProblem* p = closed.doubt(house)) {
    return {State::unknown, path + ":" + std::to_string(p->line) + ": " + p->message};
  }
  const std::optional<std::int32_t> day = dayNumber(date);
  if (day && closed.closes({*day, time, house})) return {State::closed, {}};
  return {};
}

namespace {

// The name of the ticket file at `ticketFile` in its directory, its links
// followed as a writer follows them: its journal is named after it.
std::string heldName(const std::string& ticketFile) {
  const WriteTarget target = resolveForWriting(ticketFile);
  if (target.status.ok()) return target.name;
  return ticketFile.substr(ticketFile.rfind('/') + 1);
}

// Makes closed.txt at `path` where there is none, as the ticket file
// `ticketFile` is made, so that the operators' console may read it and
// whoever may rewrite the ticket file may rewrite it: it is rewritten like
// any other, and a link at the name is left for the rewrite to judge.
// Without a ticket file, with the umask.
FileStatus makeClosedList(const std::string& ticketFile, const std::string& path) {
  const UniqueFd ticket(open(ticketFile.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!ticket.isOpen()) {
    if (errno != ENOENT) return {errno};
    const UniqueFd made(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    return {made.isOpen() || errno == EEXIST ? 0 : errno};
  }
  const std::size_t slash = path.rfind('/');
  const UniqueFd dir(open(slash == std::string::npos ? "." : path.substr(0, slash + 1).c_str(),
                          O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!dir.isOpen()) return {errno};
  const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  struct stat st {};
  if (fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return {};
  if (errno != ENOENT) return {errno};
  UniqueFd made;
  const FileStatus status = makeFileLike(dir.get(), name, ticket.get(), made);
  // Made by hand meanwhile: it is there to be rewritten.
  return status.error == EEXIST ? FileStatus{} : status;
}

// Rewrites closed.txt beside `ticketFile` as `edit` makes it of its text,
// under the ticket file's lock; `edit` says whether it changed anything. A
// journal entry the setup asks for goes to the ticket file's journal, and
// only where something changed.
ClosedChange editClosed(const std::string& ticketFile, bool makeIt,
                        const std::function<bool(std::string&)>& edit, const WriterSetup& setup) {
  const std::string path = closedBeside(ticketFile);
  ClosedChange result;
  WriterSetup journalled = setup;
  JournalNote note;
  if (setup.journal != nullptr) {
    note = *setup.journal;
    note.ticketFile = heldName(ticketFile);
    note.file = JournalFile::closed;
    journalled.journal = &note;
    // Without a ticket file there would be no lock to write the entry
    // under: it is made empty, as a booking's writer makes it.
    const UniqueFd made(
        open(ticketFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!made.isOpen() && errno != EEXIST) return {{errno}, ticketFile, false};
  }
  result.status = underTicketLock(
      ticketFile,
      [&]() -> FileStatus {
        result.file = path;
        if (makeIt) {
          FileStatus made = makeClosedList(ticketFile, path);
          // A refusal is the ticket file's: its owner or group cannot be given.
          if (made.refusal != FileRefusal::none) result.file = ticketFile;
          if (!made.ok()) return made;
        } else if (access(path.c_str(), F_OK) != 0 && errno == ENOENT) {
          return {};
        }
        return rewriteTicketFile(
            path,
            [&](int oldFd, int newFd) -> FileStatus {
              std::string text;
              if (const int error = readTypedFile(oldFd, text)) return {error};
              result.changed = edit(text);
              // Left as it is: nothing to journal, nothing to replace.
              if (!result.changed) return {ECANCELED};
              return {writeTypedFile(newFd, text)};
            },
            journalled);
      },
      setup);
  if (result.file.empty()) result.file = ticketFile;
  if (!result.changed && result.status.error == ECANCELED) result.status = {};
  if (!result.status.ok() && !result.status.made) result.changed = false;
  return result;
}

// Whether a line of closed.txt names `show`.
bool lineCloses(std::string_view line, const ShowKey& show) {
  ClosedProblem unused;
  return namesAShow(line) && showOnLine(line, unused) == show;
}

}  // namespace

ClosedChange closeShow(const std::string& ticketFile, const ShowKey& show,
                       const WriterSetup& setup) {
  return editClosed(
      ticketFile, true,
      [&](std::string& text) {
        if (parseClosedShows(text).closes(show)) return false;
        if (!text.empty() && text.back() != '\n') text += '\n';
        text.append(dateText(show.day))
            .append(" ")
            .append(std::to_string(show.time))
            .append(" ")
            .append(std::to_string(show.house))
            .append("\n");
        return true;
      },
      setup);
}

ClosedChange openShow(const std::string& ticketFile, const ShowKey& show,
                      const WriterSetup& setup) {
  return editClosed(
      ticketFile, false,
      [&](std::string& text) {
        std::string kept;
        std::string_view rest = text;
        bool changed = false;
        while (!rest.empty()) {
          const std::size_t before = rest.size();
          const std::string_view line = nextLine(rest);
          if (lineCloses(line, show)) {
            changed = true;
          } else {
            kept.append(line.data(), before - rest.size());
          }
        }
        text = std::move(kept);
        return changed;
      },
      setup);
}
