#include "tickets/write_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// The links followed from one name at most, as the kernel allows.
constexpr int kMaxLinks = 40;

// A directory on the path, held open, as it was when it was opened.
struct HeldDir {
  UniqueFd fd;
  struct stat st {};
};

std::optional<HeldDir> holdDir(int at, const char* name) {
  HeldDir held{UniqueFd(openat(at, name, O_PATH | O_DIRECTORY | O_CLOEXEC)), {}};
  if (!held.fd.isOpen() || fstat(held.fd.get(), &held.st) != 0) return std::nullopt;
  return held;
}

// Whether nobody but root and its owner can rename or replace what the
// directory `st` holds.
bool keptByOwner(const struct stat& st) {
  return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (st.st_mode & S_ISVTX) != 0;
}

// Whether every directory above the last one held, up to the root, is
// kept by its owner: those on the path, then those above where it began.
bool aboveKeptByOwners(const std::vector<HeldDir>& held) {
  if (!std::all_of(held.begin(), held.end() - 1,
                   [](const HeldDir& dir) { return keptByOwner(dir.st); })) {
    return false;
  }
  std::optional<HeldDir> dir = holdDir(held.front().fd.get(), "..");
  struct stat below = held.front().st;
  while (dir && (dir->st.st_dev != below.st_dev || dir->st.st_ino != below.st_ino)) {
    if (!keptByOwner(dir->st)) return false;
    below = dir->st;
    dir = holdDir(dir->fd.get(), "..");
  }
  // Where a directory above cannot be looked at, it cannot be vouched for.
  return dir.has_value();
}

// Whether the link `link`, in the last directory held, may be followed for
// writing.
bool trusted(const struct stat& link, const std::vector<HeldDir>& held) {
  if (link.st_uid == 0 || link.st_uid == geteuid()) return true;
  // A directory of root's or this user's would hold a link of theirs, met
  // above; one of another user's must be one that nobody else could have
  // put in its place.
  return link.st_uid == held.back().st.st_uid && aboveKeptByOwners(held);
}

}  // namespace

WriteTarget resolveForWriting(const std::string& path) {
  WriteTarget target{{}, {}, path.starts_with('/') ? "" : ".", {}};
  std::vector<HeldDir> held;       // the directories walked, the last one holding the next name
  std::vector<std::string> names;  // still to walk, the next one last
  const auto walk = [&names](std::string_view text) {
    std::vector<std::string> parts;
    for (std::size_t at = 0; at <= text.size();) {
      const std::size_t slash = std::min(text.find('/', at), text.size());
      parts.emplace_back(text.substr(at, slash - at));
      at = slash + 1;
    }
    names.insert(names.end(), parts.rbegin(), parts.rend());
  };
  const auto fail = [&target](const FileStatus& status) {
    target.status = status;
    return std::move(target);
  };
  const auto startAt = [&held](const char* where) {
    held.clear();
    std::optional<HeldDir> start = holdDir(AT_FDCWD, where);
    if (start) held.push_back(std::move(*start));
    return start.has_value();
  };
  if (!startAt(path.starts_with('/') ? "/" : ".")) return fail({errno});
  walk(path);
  for (int links = 0; !names.empty();) {
    const std::string name = std::move(names.back());
    names.pop_back();
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      // The walk so far holds no link: a step back is one name less, or,
      // above where it began, the directory above.
      if (held.size() > 1) {
        held.pop_back();
        target.path.erase(target.path.rfind('/'));
      } else if (!target.path.empty()) {
        std::optional<HeldDir> up = holdDir(held.back().fd.get(), "..");
        if (!up) return fail({errno});
        held.back() = std::move(*up);
        target.path += "/..";
      }
      continue;
    }
    // Opened as it stands, a link as a link, so that what is looked at is
    // what is walked on.
    UniqueFd at(openat(held.back().fd.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    std::string next = target.path + '/';
    next += name;
    struct stat st {};
    if (!at.isOpen()) {
      // A missing file is made by the writer, if its directory exists.
      if (errno != ENOENT || !names.empty()) return fail({errno});
    } else if (fstat(at.get(), &st) != 0) {
      return fail({errno});
    } else if (S_ISLNK(st.st_mode)) {
      if (++links > kMaxLinks) return fail({ELOOP});
      if (!trusted(st, held)) return fail({EPERM, FileRefusal::untrustedLink});
      char to[PATH_MAX];
      const ssize_t n = readlinkat(at.get(), "", to, sizeof to);
      if (n <= 0 || static_cast<std::size_t>(n) == sizeof to) {
        return fail({n < 0 ? errno : n == 0 ? ENOENT : ENAMETOOLONG});
      }
      if (to[0] == '/') {
        target.path.clear();
        if (!startAt("/")) return fail({errno});
      }
      walk(std::string_view(to, static_cast<std::size_t>(n)));
      continue;
    } else if (!names.empty()) {
      if (!S_ISDIR(st.st_mode)) return fail({ENOTDIR});
      target.path = std::move(next);
      held.push_back({std::move(at), st});
      continue;
    }
    target.path = std::move(next);
    target.dir = std::move(held.back().fd);
    target.name = name;
    return target;
  }
  // The path ends at a directory.
  return fail({EISDIR, FileRefusal::notRegular});
}
