#include "tickets/file_attributes.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "tickets/end_stamp.h"

namespace {

// Reads with `call(buffer, size)`, which answers ERANGE while the buffer
// is too small; the attribute may grow between the two calls.
template <typename Call>
bool readWhole(std::vector<char>& buffer, Call call) {
  for (;;) {
    ssize_t n = call(nullptr, 0);
    if (n < 0) return false;
    buffer.resize(static_cast<std::size_t>(n));
    n = call(buffer.data(), buffer.size());
    if (n >= 0) {
      buffer.resize(static_cast<std::size_t>(n));
      return true;
    }
    if (errno != ERANGE) return false;
  }
}

// Whether the attribute `name` goes with the file's content to the new
// file. The ACL is copied as the kernel stores it, which needs no library.
bool carried(std::string_view name) {
  return name == "system.posix_acl_access" || (name.starts_with("user.") && name != kEndStampName);
}

}  // namespace

FileStatus copyFileAttributes(int from, int to) {
  const auto lost = [](int error) { return FileStatus{error, FileRefusal::xattrsLost}; };
  std::vector<char> names;
  if (!readWhole(names,
                 [&](char* buffer, std::size_t size) { return flistxattr(from, buffer, size); })) {
    // A file system without extended attributes has none to lose.
    return errno == ENOTSUP ? FileStatus{} : lost(errno);
  }
  std::vector<char> value;
  for (std::size_t at = 0; at < names.size();) {
    const std::string name(names.data() + at);
    at += name.size() + 1;
    if (!carried(name)) continue;
    if (!readWhole(value, [&](char* buffer, std::size_t size) {
          return fgetxattr(from, name.c_str(), buffer, size);
        })) {
      // Removed since it was listed: nothing to carry.
      if (errno == ENODATA) continue;
      return lost(errno);
    }
    if (fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) return lost(errno);
  }
  return {};
}

FileStatus keepOwner(int fd, const struct stat& old) {
  struct stat now {};
  if (fstat(fd, &now) != 0) return {errno};
  if (now.st_gid != old.st_gid) (void)fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  if (now.st_uid != old.st_uid) (void)fchown(fd, old.st_uid, static_cast<gid_t>(-1));
  if (fstat(fd, &now) != 0) return {errno};
  if (now.st_uid != old.st_uid) return {EPERM, FileRefusal::otherOwner};
  if (now.st_gid != old.st_gid) return {EPERM, FileRefusal::otherGroup};
  return {};
}

FileStatus makeFileLike(int dir, const std::string& name, int model, UniqueFd& fd) {
  struct stat of {};
  if (fstat(model, &of) != 0) return {errno};
  fd = UniqueFd(openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  bool named = false;
  if (!fd.isOpen()) {
    fd = UniqueFd(
        openat(dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.isOpen()) return {errno};
    named = true;
  }
  FileStatus status = keepOwner(fd.get(), of);
  if (status.ok()) status = copyFileAttributes(model, fd.get());
  if (status.ok() && fchmod(fd.get(), of.st_mode & 0666) != 0) status = {errno};
  if (status.ok() && !named) {
    // Through /proc, as any user may; where it is not mounted, by the
    // descriptor itself, as the kernel allows those who may read any file.
    const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
    if (linkat(AT_FDCWD, self.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) != 0 &&
        (errno != ENOENT || linkat(fd.get(), "", dir, name.c_str(), AT_EMPTY_PATH) != 0)) {
      status = {errno};
    }
  }
  // Made under its name by this writer and not fit to keep: its own to
  // take back.
  if (!status.ok() && named) unlinkat(dir, name.c_str(), 0);
  if (status.ok()) {
    const UniqueFd d(openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (d.isOpen() && fsync(d.get()) != 0 && errno != EINVAL) status = {errno};
  }
  if (!status.ok()) fd.reset();
  return status;
}
