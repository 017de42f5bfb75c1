#include "admin/common/leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tickets/unique_fd.h"
#include "tickets/write_target.h"
#include "tickets/writers.h"

namespace {

// Where the ticket file stands once its links are followed, as a writer
// follows them: its directory, its name in it, and what goes before the
// names beside it as they are shown.
struct Place {
  std::string directory;
  std::string name;
  std::string shownBefore;
};

// False where the links cannot be followed for writing.
bool placeOf(const std::string& file, Place& place) {
  WriteTarget target = resolveForWriting(file);
  if (!target.status.ok()) return false;
  std::string path = std::move(target.path);
  // The walk along the links starts a relative path at ".".
  if (!file.starts_with("./") && path.starts_with("./")) path.erase(0, 2);
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    place = {".", path, ""};
  } else {
    place = {path.substr(0, std::max<std::size_t>(slash, 1)), path.substr(slash + 1),
             path.substr(0, slash + 1)};
  }
  return true;
}

// What stands at `name` in the directory `dir`, beside the ticket file
// `ticket`. A temporary file no writer holds is left open and locked in
// `locked`, so that no writer can take it up before it is removed.
Leftover::Kind kindOf(int dir, const std::string& name, const struct stat& ticket,
                      UniqueFd& locked) {
  struct stat st {};
  if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
    return Leftover::Kind::other;
  }
  if (st.st_dev == ticket.st_dev && st.st_ino == ticket.st_ino) return Leftover::Kind::secondName;
  UniqueFd fd(openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat opened {};
  if (!fd.isOpen() || fstat(fd.get(), &opened) != 0 || opened.st_ino != st.st_ino ||
      opened.st_dev != st.st_dev) {
    return Leftover::Kind::other;
  }
  // A writer at work holds its temporary file locked until it is done.
  if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return Leftover::Kind::held;
  locked = std::move(fd);
  return Leftover::Kind::temporary;
}

}  // namespace

std::vector<Leftover> findLeftovers(const AdminRun& run) {
  std::vector<Leftover> found;
  Place place;
  struct stat ticket {};
  if (!placeOf(run.file, place) || stat(run.file.c_str(), &ticket) != 0) return found;
  DIR* entries = opendir(place.directory.c_str());
  if (entries == nullptr) return found;
  const std::string prefix = place.name + ".velvarin-";
  while (const dirent* entry = readdir(entries)) {
    const std::string name = entry->d_name;
    if (!name.starts_with(prefix)) continue;
    UniqueFd locked;
    found.push_back({name, kindOf(dirfd(entries), name, ticket, locked)});
  }
  closedir(entries);
  std::sort(found.begin(), found.end(),
            [](const Leftover& a, const Leftover& b) { return a.name < b.name; });
  for (Leftover& l : found) l.name.insert(0, place.shownBefore);
  return found;
}

std::string_view leftoverText(Leftover::Kind kind) {
  switch (kind) {
    case Leftover::Kind::secondName:
      return "a second name of the ticket file, left by a killed writer";
    case Leftover::Kind::temporary:
      return "a temporary file of a killed writer";
    case Leftover::Kind::held:
      return "a temporary file that a writer still holds";
    case Leftover::Kind::other:
      break;
  }
  return "no regular file, though named as a writer's file";
}

int removeLeftovers(const AdminRun& run, const std::vector<Leftover>& found, bool dryRun) {
  auto tell = [&](const std::string& name, Leftover::Kind kind, bool removed) {
    run.out << name << ": " << leftoverText(kind)
            << (!removed ? ": left alone\n"
                : dryRun ? ": would be removed\n"
                         : ": removed\n");
  };
  // Only a removal needs the lock.
  if (dryRun ||
      std::none_of(found.begin(), found.end(), [](const Leftover& l) { return l.removable(); })) {
    for (const Leftover& l : found) tell(l.name, l.kind, l.removable());
    return 0;
  }
  Place place;
  if (!placeOf(run.file, place)) return 0;
  std::string failed;  // what could not be removed, and why
  const FileStatus status = underTicketLock(
      run.file,
      [&] {
        // Looked at anew under the lock: only what is a writer's leftover
        // now is removed.
        struct stat ticket {};
        UniqueFd dir(open(place.directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!dir.isOpen() || stat(run.file.c_str(), &ticket) != 0) return FileStatus{errno};
        for (const Leftover& l : found) {
          const std::string name = l.name.substr(place.shownBefore.size());
          UniqueFd locked;
          const Leftover now{l.name, kindOf(dir.get(), name, ticket, locked)};
          const Leftover::Kind kind = now.kind;
          const bool remove = now.removable();
          if (remove && unlinkat(dir.get(), name.c_str(), 0) != 0) {
            failed = l.name + ": " + std::strerror(errno) + " (" + std::string(leftoverText(kind)) +
                     "; the ticket file was not changed)";
            return FileStatus{ECANCELED};
          }
          tell(l.name, kind, remove);
        }
        return FileStatus{};
      },
      run.writer);
  if (!failed.empty()) {
    run.say(failed);
    return 2;
  }
  if (!status.ok()) return run.fileError(status);
  return 0;
}
