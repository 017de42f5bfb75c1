// archive: the bookings of the shows before a day moved out of the ticket
// file into an archive beside it, so that the live file holds the current
// season. The archive is written and synced before the live file is
// replaced: a crash between the two leaves a booking in both, never in
// neither.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "admin/commands/commands.h"
#include "admin/common/rewrite.h"
#include "tickets/ticket_file.h"
#include "tickets/writers.h"

namespace {

// Bookings to move that stand one after the other in the old file, with
// their empty lines; the last of them may lack its own.
struct Run {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  bool emptyLineMissing = false;
};

// The runs of whole bookings of shows before `day` in the file `fd`;
// `moved` gathers them. A booking cut short, or of no calendar day, stays.
bool runsBefore(int fd, std::int32_t day, std::vector<Run>& runs, JournalBookings& moved,
                std::uint64_t& size) {
  RecordStream stream(fd);
  while (const RawRecord* r = stream.readRecord()) {
    const std::optional<std::int32_t> date = dayNumber((*r)[Field::date]);
    if (r->lines < kFields || !r->ended || !date || *date >= day) continue;
    const std::optional<Match> m = matchOf(fd, stream, *r);
    if (!m) return false;
    const std::uint64_t end = m->end + m->emptyLine;
    if (!runs.empty() && !runs.back().emptyLineMissing && runs.back().end == m->start) {
      runs.back() = {runs.back().start, end, m->emptyLine == 0};
    } else {
      runs.push_back({m->start, end, m->emptyLine == 0});
    }
    moved.add(moved.listed() ? bookingJson(*m, fd) : std::string(), m->start);
  }
  size = stream.size();
  return !stream.failed();
}

// A whole booking's nine fields, as one text.
std::string bookingText(const RawRecord& r) {
  std::string text;
  for (std::string_view field : r.fields) text.append(field).push_back('\n');
  return text;
}

// The archives beside the ticket file `file`, by name, with their days.
std::vector<std::pair<std::string, std::int32_t>> archivesBeside(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : file.substr(0, slash + 1);
  const std::string prefix = archiveName(file.substr(slash + 1), 0);
  const std::size_t dayAt = prefix.find("-before-") + 8;
  const std::string suffix = prefix.substr(dayAt + 10);
  std::vector<std::pair<std::string, std::int32_t>> found;
  DIR* entries = opendir(dir.c_str());
  if (entries == nullptr) return found;
  while (const dirent* e = readdir(entries)) {
    const std::string name = e->d_name;
    if (name.size() != prefix.size() || name.compare(0, dayAt, prefix, 0, dayAt) != 0 ||
        !name.ends_with(suffix)) {
      continue;
    }
    if (const std::optional<std::int32_t> day = dayNumber(name.substr(dayAt, 10))) {
      found.emplace_back(slash == std::string::npos ? name : dir + name, *day);
    }
  }
  closedir(entries);
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace

std::optional<std::uint64_t> tellArchivedAgain(const AdminRun& run) {
  // Told in line order once all are found.
  std::vector<std::pair<std::uint64_t, std::string>> told;
  for (const auto& [archive, day] : archivesBeside(run.file)) {
    // The bookings of the ticket file that the archive could hold: few,
    // once it has been archived.
    std::map<std::string, std::vector<std::uint64_t>> before;
    UniqueFd live = openTicketFile(run.file);
    if (!live.isOpen()) return std::nullopt;
    RecordStream stream(live.get());
    while (const RawRecord* r = stream.readRecord()) {
      const std::optional<std::int32_t> date = dayNumber((*r)[Field::date]);
      if (r->lines == kFields && !r->cut && date && *date < day) {
        before[bookingText(*r)].push_back(r->line);
      }
    }
    if (stream.failed()) return std::nullopt;
    if (before.empty()) continue;
    UniqueFd fd = openTicketFile(archive);
    if (!fd.isOpen()) continue;  // removed meanwhile, or not a file
    RecordStream archived(fd.get());
    while (const RawRecord* r = archived.readRecord()) {
      const auto both = before.find(bookingText(*r));
      if (both == before.end()) continue;
      for (std::uint64_t line : both->second) {
        told.emplace_back(line, "booking " + std::string((*r)[Field::booking]) + " is also in " +
                                    archive +
                                    ", as an archive stopped before this file was replaced "
                                    "leaves it");
      }
      before.erase(both);
    }
    if (archived.failed()) return std::nullopt;
  }
  std::sort(told.begin(), told.end());
  for (const auto& [line, message] : told) {
    run.out << run.file << ':' << std::to_string(line) << ": " << message << '\n';
  }
  return told.size();
}

std::string archiveName(const std::string& file, std::int32_t day) {
  const std::size_t slash = file.rfind('/');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  std::size_t dot = file.rfind('.');
  // A name with no extension, or only a leading dot, takes the day at its end.
  if (dot == std::string::npos || dot <= base) dot = file.size();
  return file.substr(0, dot) + "-before-" + dateText(day) + file.substr(dot);
}

int archiveBefore(const AdminRun& run, std::int32_t day) {
  const std::string archive = archiveName(run.file, day);
  JournalBookings bookings;
  bool unreadable = false;
  FileStatus archived;
  // The archive by its name beside the journal, wherever the command ran.
  const JournalNote journal = adminEntry("archive", [&](std::uint64_t) {
    std::string members = R"("archive":)";
    appendJsonString(members, archive.substr(archive.rfind('/') + 1));
    return members + R"(,"before":")" + dateText(day) + "\"," + bookings.json("bookings");
  });
  WriterSetup setup = run.writer;
  setup.journal = &journal;
  const FileStatus status = rewriteTicketFile(
      run.file,
      [&](int oldFd, int newFd) {
        std::vector<Run> runs;
        std::uint64_t size = 0;
        struct stat old {};
        if (!runsBefore(oldFd, day, runs, bookings, size) || fstat(oldFd, &old) != 0) {
          unreadable = true;
          return FileStatus{EIO};
        }
        if (bookings.count() == 0) return FileStatus{ECANCELED};
        // The archive keeps the live file's permissions: its bookings are
        // as private.
        archived = appendToTicketFile(
            archive,
            [&](int fd) {
              int error = 0;
              for (const Run& r : runs) {
                if (error == 0) error = copyBytes(oldFd, fd, r.start, r.end - r.start);
                if (error == 0 && r.emptyLineMissing) error = writeBytes(fd, "\n");
              }
              return FileStatus{error};
            },
            old.st_mode & 0666, run.writer);
        if (!archived.ok()) return archived;
        // What stays is everything between the runs moved.
        std::uint64_t at = 0;
        int error = 0;
        for (const Run& r : runs) {
          if (error == 0 && r.start > at) error = copyBytes(oldFd, newFd, at, r.start - at);
          at = r.end;
        }
        if (error == 0 && size > at) error = copyBytes(oldFd, newFd, at, size - at);
        return FileStatus{error};
      },
      setup);
  const std::uint64_t moved = bookings.count();
  if (unreadable) return run.fileError(EIO);
  if (!archived.ok()) {
    run.say(archive + ": " + std::strerror(archived.error) + "; nothing was moved");
    return 2;
  }
  if (status.error == ECANCELED) {
    run.say("no booking of a show before " + dateText(day) + " to move");
    return 1;
  }
  if (!status.ok()) {
    run.say(std::to_string(moved) + (moved == 1 ? " booking was" : " bookings were") +
            " copied to " + archive + ", but the ticket file was not rewritten: " +
            (moved == 1 ? "it stands" : "they stand") + " in both, as check tells");
    return run.fileError(status);
  }
  run.out << "moved " + std::to_string(moved) + (moved == 1 ? " booking" : " bookings") + " to " +
                 archive + '\n';
  return run.finish(0, "the bookings were moved");
}
