#include "tickets/write_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string_view>
#include <vector>

namespace {

// The links followed from one name at most, as the kernel allows.
constexpr int kMaxLinks = 40;

}  // namespace

WriteTarget resolveForWriting(const std::string& path) {
  WriteTarget target{path.starts_with('/') ? "" : ".", {}};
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
    return target;
  };
  walk(path);
  for (int links = 0; !names.empty();) {
    const std::string name = std::move(names.back());
    names.pop_back();
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      // What is walked so far holds no link: a step back is one name less.
      const std::size_t slash = target.path.rfind('/');
      const std::string_view last = std::string_view(target.path).substr(slash + 1);
      if (last == "." || last == "..") {
        target.path += "/..";
      } else {
        target.path.erase(slash);
      }
      continue;
    }
    const std::string dir = target.path.empty() ? "/" : target.path;
    std::string next = target.path + '/';
    next += name;
    struct stat link {};
    if (lstat(next.c_str(), &link) != 0) {
      // A missing file is made by the writer, if its directory exists.
      if (errno != ENOENT || !names.empty()) return fail({errno});
      target.path = std::move(next);
      return target;
    }
    if (!S_ISLNK(link.st_mode)) {
      target.path = std::move(next);
      continue;
    }
    if (++links > kMaxLinks) return fail({ELOOP});
    struct stat holder {};
    if (stat(dir.c_str(), &holder) != 0) return fail({errno});
    if ((holder.st_mode & (S_IWGRP | S_IWOTH)) != 0 && link.st_uid != geteuid() &&
        link.st_uid != holder.st_uid) {
      return fail({EPERM, FileRefusal::untrustedLink});
    }
    char to[PATH_MAX];
    const ssize_t n = readlink(next.c_str(), to, sizeof to);
    if (n <= 0 || static_cast<std::size_t>(n) == sizeof to) {
      return fail({n < 0 ? errno : n == 0 ? ENOENT : ENAMETOOLONG});
    }
    if (to[0] == '/') target.path.clear();
    walk(std::string_view(to, static_cast<std::size_t>(n)));
  }
  return target;
}
