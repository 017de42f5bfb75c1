// edit: the manager's hand edit of the ticket file. The file is copied
// under the writers' lock to a name of its own beside it; the editor runs on
// that copy with no lock held, so operators go on booking; the copy is then
// stored through a rewrite, followed by the bookings added meanwhile.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <optional>
#include <string>

#include "admin/commands/commands.h"
#include "admin/common/rewrite.h"
#include "tickets/journal.h"
#include "tickets/record_stream.h"
#include "tickets/unique_fd.h"
#include "tickets/writers.h"

namespace {

// Beside the ticket file, and outside the names that writers' leftovers
// take (FILE.velvarin-*), so that nothing ever clears it away.
std::string copyName(const std::string& file) { return file + ".edit"; }

// Whether the first `size` bytes of `a` and `b` are the same; null if one
// could not be read that far.
std::optional<bool> sameStart(int a, int b, std::uint64_t size) {
  constexpr std::size_t kBlock = std::size_t{1} << 16;
  std::string left(kBlock, '\0');
  std::string right(kBlock, '\0');
  for (std::uint64_t at = 0; at < size;) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, size - at));
    const ssize_t n = pread(a, left.data(), want, static_cast<off_t>(at));
    const ssize_t m = pread(b, right.data(), want, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || m != n) return std::nullopt;
    if (std::memcmp(left.data(), right.data(), static_cast<std::size_t>(n)) != 0) return false;
    at += static_cast<std::uint64_t>(n);
  }
  return true;
}

// What the end of the file `fd` needs before a booking added after it, as
// an append adds it, so that the booking reads back as written: the line
// breaks that make a last booking cut short whole, or the line break that a
// last line lacks. Null if it could not be read.
std::optional<std::string> endCompletion(int fd) {
  RecordStream stream(fd);
  if (!stream.skipToEnd()) return std::nullopt;
  if (stream.size() == 0) return std::string();
  const RecordStream::Tail tail = stream.tail();
  if (tail.lines < kFields) return std::string(tail.missingLineBreaks(), '\n');
  char last = 0;
  if (pread(fd, &last, 1, static_cast<off_t>(stream.size() - 1)) != 1) return std::nullopt;
  return std::string(last == '\n' ? 0 : 1, '\n');
}

// The file as it was copied: its bytes, kept in an unnamed temporary file
// that goes with the process, to tell whether the ticket file still begins
// with them when the edit is stored.
struct Copied {
  UniqueFd bytes;
  std::uint64_t size = 0;
  std::string completion;  // what an append added after them first
};

// An unnamed temporary file, or why not.
UniqueFd unnamedFile() {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) return {};
  UniqueFd fd(fcntl(fileno(file), F_DUPFD_CLOEXEC, 0));
  std::fclose(file);
  return fd;
}

// Copies the ticket file to `copy` (made new) and to `kept`, under the
// writers' lock, so that no booking is caught half-written.
FileStatus copyLocked(const AdminRun& run, const std::string& copy, Copied& kept) {
  return underTicketLock(
      run.file,
      [&]() -> FileStatus {
        UniqueFd in = run.openForReading();
        if (!in.isOpen()) return {ECANCELED};
        struct stat st {};
        if (fstat(in.get(), &st) != 0) return {errno};
        kept.size = static_cast<std::uint64_t>(st.st_size);
        kept.bytes = unnamedFile();
        if (!kept.bytes.isOpen()) return {errno, FileRefusal::none, FilePart::temporary};
        UniqueFd out(open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!out.isOpen()) return {errno, FileRefusal::none, FilePart::temporary, copy};
        int error = copyBytes(in.get(), out.get(), 0, kept.size);
        if (error == 0) error = copyBytes(in.get(), kept.bytes.get(), 0, kept.size);
        if (error == 0 && fsync(out.get()) != 0) error = errno;
        if (error != 0) {
          unlink(copy.c_str());
          return {error};
        }
        const std::optional<std::string> completion = endCompletion(kept.bytes.get());
        if (!completion) return {EIO};
        kept.completion = *completion;
        return {};
      },
      run.writer);
}

// Runs the editor the manager chose on `copy` as the shell would: $VISUAL,
// else $EDITOR, else vi, words and all. Like system(), it leaves the
// terminal's interrupt and quit to the editor while it runs. The wait
// status, or -1 (errno set) when it could not be started.
int runEditor(const std::string& copy) {
  const char* editor = std::getenv("VISUAL");
  if (editor == nullptr || *editor == '\0') editor = std::getenv("EDITOR");
  if (editor == nullptr || *editor == '\0') editor = "vi";
  const std::string command = std::string(editor) + " \"$1\"";
  // A name that begins with '-' would be read as an option.
  const std::string name = copy.starts_with('-') ? "./" + copy : copy;
  const char* argv[] = {"sh", "-c", command.c_str(), "sh", name.c_str(), nullptr};

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction interrupt {};
  struct sigaction quit {};
  sigaction(SIGINT, &ignore, &interrupt);
  sigaction(SIGQUIT, &ignore, &quit);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signal : {SIGINT, SIGQUIT, SIGPIPE}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  // The argument strings are not changed: the cast is what posix_spawn's
  // old signature asks for.
  const int failed =
      posix_spawn(&pid, "/bin/sh", nullptr, &attributes, const_cast<char**>(argv), environ);
  posix_spawnattr_destroy(&attributes);
  int status = 0;
  if (failed != 0) {
    errno = failed;
    status = -1;
  }
  while (status == 0 && waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      status = -1;
      break;
    }
  }
  const int error = errno;
  sigaction(SIGINT, &interrupt, nullptr);
  sigaction(SIGQUIT, &quit, nullptr);
  errno = error;
  return status;
}

// How the editor ended, when it did not end well.
std::string editorEnd(int status) {
  if (status == -1) return std::string("the editor could not be started: ") + std::strerror(errno);
  if (WIFSIGNALED(status)) {
    return "the editor was killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
           sigabbrev_np(WTERMSIG(status)) + ")";
  }
  return "the editor exited with status " + std::to_string(WEXITSTATUS(status));
}

// A record's bytes, from the start of its first line to the end of its
// last; empty if they could not be read.
std::string recordBytes(const RawRecord& r, int fd) {
  if (!r.cut) return {r.fields[0].data() - r.lead.size(), r.end - r.start};
  std::string bytes(r.end - r.start, '\0');
  if (pread(fd, bytes.data(), bytes.size(), static_cast<off_t>(r.start)) !=
      static_cast<ssize_t>(bytes.size())) {
    return {};
  }
  return bytes;
}

// What an edit changed: the bookings of the copy as it was made that the
// edited copy no longer has, and those it has anew, each as often as it
// differs. Where there are more than a journal entry lists, the file as it
// was is kept beside it.
struct EditChanges {
  JournalBookings removed;  // at their offsets in the old file
  JournalBookings added;    // at their offsets in the new one
  std::string kept;         // the old file's copy, by its name beside the journal
};

// Compares the bookings of `before` and `after` as a multiset of their
// bytes, past the bookings they begin with alike. False if one could not
// be read.
bool compareBookings(int before, int after, EditChanges& changes) {
  absl::flat_hash_map<std::string, std::int64_t> counts;
  std::uint64_t skipped = 0;  // the bookings alike at the start
  {
    RecordStream old(before);
    RecordStream now(after);
    const RawRecord* a = old.readRecord();
    const RawRecord* b = now.readRecord();
    while (a != nullptr && b != nullptr && recordBytes(*a, before) == recordBytes(*b, after)) {
      ++skipped;
      a = old.readRecord();
      b = now.readRecord();
    }
    for (; a != nullptr; a = old.readRecord()) ++counts[recordBytes(*a, before)];
    for (; b != nullptr; b = now.readRecord()) --counts[recordBytes(*b, after)];
    if (old.failed() || now.failed()) return false;
  }
  // Told where they stand, in a second reading of each.
  auto tell = [&](int fd, std::int64_t sign, JournalBookings& into) {
    RecordStream stream(fd);
    std::uint64_t n = 0;
    while (const RawRecord* r = stream.readRecord()) {
      if (n++ < skipped) continue;
      const auto at = counts.find(recordBytes(*r, fd));
      if (at == counts.end() || at->second * sign <= 0) continue;
      at->second -= sign;
      into.add(into.listed() ? recordJson(*r, fd) : std::string(), r->start);
    }
    return !stream.failed();
  };
  return tell(before, 1, changes.removed) && tell(after, -1, changes.added);
}

// Keeps the old file's bytes, `size` of `fd`, in a new file beside
// `file`, named for the time, synced. 0 or the errno.
int keepOld(const std::string& file, int fd, std::uint64_t size, std::string& kept) {
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  const std::string name = file + ".before-edit-" + stamp;
  UniqueFd out(open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!out.isOpen()) return errno;
  struct stat st {};
  int error = fstat(fd, &st) != 0 ? errno : 0;
  if (error == 0 && fchmod(out.get(), st.st_mode & 0666) != 0) error = errno;
  if (error == 0) error = copyBytes(fd, out.get(), 0, size);
  if (error == 0 && fsync(out.get()) != 0) error = errno;
  if (error != 0) {
    unlink(name.c_str());
    return error;
  }
  kept = name.substr(name.rfind('/') + 1);
  return 0;
}

// What came of one attempt to store the edited copy.
struct Stored {
  FileStatus status;
  bool changedElse = false;  // the file no longer begins with the bytes copied
  bool faults = false;       // check found some, and they were not to be stored
  std::string findings;      // what check said of the file that would be stored
};

// Stores the edited copy `edited` of `size` bytes through a rewrite, with
// what operators added to the file since it was copied; with `anyway`, also
// where check finds faults in the result.
Stored store(const AdminRun& run, const std::string& copy, const Copied& kept, int edited,
             std::uint64_t size, const std::string& completion, bool anyway) {
  Stored result;
  EditChanges changes;
  const JournalNote journal = adminEntry("edit", [&](std::uint64_t) {
    std::string members = changes.removed.json("removed") + ',' + changes.added.json("added");
    if (!changes.kept.empty()) {
      members += R"(,"kept":)";
      appendJsonString(members, changes.kept);
    }
    return members;
  });
  WriterSetup setup = run.writer;
  setup.journal = &journal;
  result.status = rewriteTicketFile(
      run.file,
      [&](int oldFd, int newFd) -> FileStatus {
        struct stat st {};
        if (fstat(oldFd, &st) != 0) return {errno};
        const auto now = static_cast<std::uint64_t>(st.st_size);
        // Size and time would miss a change made in place: the bytes tell.
        std::optional<bool> same = now >= kept.size ? sameStart(oldFd, kept.bytes.get(), kept.size)
                                                    : std::optional<bool>(false);
        if (!same) return {EIO};
        if (!*same) {
          result.changedElse = true;
          return {ECANCELED};
        }
        // Appends since began with what completed the end as copied; the
        // edited end gets its own completion instead.
        std::uint64_t from = kept.size;
        if (now > from && !kept.completion.empty()) {
          std::string start(kept.completion.size(), '\0');
          if (pread(oldFd, start.data(), start.size(), static_cast<off_t>(from)) ==
                  static_cast<ssize_t>(start.size()) &&
              start == kept.completion) {
            from += start.size();
          }
        }
        int error = copyBytes(edited, newFd, 0, size);
        if (error == 0 && now > kept.size) error = writeBytes(newFd, completion);
        if (error == 0 && now > from) error = copyBytes(oldFd, newFd, from, now - from);
        if (error != 0) return {error};
        Output said(result.findings);
        const AdminRun checking{copy, said, run.err, run.writer, run.houses};
        const int checked = checkOpenFile(checking, newFd, false);
        said.flush();
        if (checked == 2) return {EIO};
        if (checked == 1 && !anyway) {
          result.faults = true;
          return {ECANCELED};
        }
        changes = {};
        if (!compareBookings(kept.bytes.get(), edited, changes)) return {EIO};
        if (!changes.removed.listed() || !changes.added.listed()) {
          error = keepOld(run.file, oldFd, kept.size, changes.kept);
          if (error != 0) return {error};
        }
        return {};
      },
      setup);
  return result;
}

// Whether the manager, asked on the terminal, wants the edit stored
// although check found faults in it.
bool storeAnyway(const AdminRun& run) {
  run.err << "velvarin-admin: store it with these problems? [y/N] ";
  run.err.flush();
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  return answer == "y" || answer == "Y" || answer == "yes";
}

}  // namespace

int editFile(const AdminRun& run, EditMode mode) {
  const std::string copy = copyName(run.file);
  Copied kept;
  FileStatus copied = copyLocked(run, copy, kept);
  if (copied.error == EEXIST && copied.part == FilePart::temporary) {
    run.say(copy +
            ": already there: another edit is under way, or an earlier one kept it; "
            "nothing was changed (remove it to edit anew)");
    return 2;
  }
  if (copied.error == ECANCELED) return 2;  // said when opening the file
  if (copied.part == FilePart::temporary) {
    run.say((copied.name.empty() ? "a temporary file" : copied.name) + ": " +
            std::strerror(copied.error) + "; nothing was changed");
    return 2;
  }
  if (!copied.ok()) return run.fileError(copied);

  const std::string keptSaid = "; the edit is kept in " + copy;
  const int ended = runEditor(copy);
  if (ended == -1 || !WIFEXITED(ended) || WEXITSTATUS(ended) != 0) {
    run.say(editorEnd(ended) + "; nothing was changed" + keptSaid);
    return 1;
  }
  // The editor may have put a new file in the copy's place.
  UniqueFd edited(open(copy.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat st {};
  if (!edited.isOpen() || fstat(edited.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    run.say(copy + ": " + (edited.isOpen() ? "not a regular file" : std::strerror(errno)) +
            "; nothing was changed");
    return 2;
  }
  const auto size = static_cast<std::uint64_t>(st.st_size);
  const std::optional<bool> unchanged =
      size == kept.size ? sameStart(edited.get(), kept.bytes.get(), size) : false;
  const std::optional<std::string> completion = endCompletion(edited.get());
  if (!unchanged || !completion) {
    run.say(copy + ": " + std::strerror(EIO) + "; nothing was changed");
    return 2;
  }
  if (*unchanged) {
    unlink(copy.c_str());
    run.say(run.file + ": the copy was not changed; nothing to store");
    return 0;
  }

  Stored stored = store(run, copy, kept, edited.get(), size, *completion, mode.yes);
  run.out << stored.findings;
  if (stored.faults) {
    // Asked with no lock held: operators book on while the manager thinks.
    const bool terminal = isatty(STDIN_FILENO) != 0;
    if (run.finish(0) != 0) return 2;
    if (!terminal || !storeAnyway(run)) {
      run.say(std::string("check found problems in the edit; nothing was changed") +
              (terminal ? "" : " (--yes stores it all the same)") + keptSaid);
      return 1;
    }
    stored = store(run, copy, kept, edited.get(), size, *completion, true);
  }
  if (stored.changedElse) {
    run.say(run.file +
            ": changed while it was edited other than by bookings added at its end (another "
            "manager's change?); nothing was replaced" +
            keptSaid);
    return 2;
  }
  if (!stored.status.ok()) {
    const int status = run.fileError(stored.status);
    run.say("the edit is kept in " + copy);
    return status;
  }
  unlink(copy.c_str());
  return run.finish(0, "the edit was stored");
}
