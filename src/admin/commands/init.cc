// init: a directory that several operators and a manager share, with its
// ticket file, journal and house table, all given to one group.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "admin/commands/commands.h"
#include "tickets/journal.h"
#include "tickets/unique_fd.h"

namespace {

// The directory: the group may make and rename files in it (the console's
// first booking, a rewrite's temporary file), and each file made in it takes
// its group. Nobody else may even look in: the bookings name customers.
constexpr mode_t kDirectoryMode = 02770;
// The ticket file and the journal: every member books, so every member
// writes them.
constexpr mode_t kSharedMode = 0660;
// The seats are the manager's to set; the console only reads them.
constexpr mode_t kHousesMode = 0640;

constexpr std::string_view kHousesText =
    "# The houses of this cinema and their seats, one house a line:\n"
    "#\n"
    "#   HOUSE SEATS [NAME]\n"
    "#\n"
    "# HOUSE is the house number that bookings give; SEATS the seats it sells\n"
    "# (0: the house is closed and sells nothing); NAME, the rest of the line,\n"
    "# is for people. The console refuses a booking that would take its show\n"
    "# past its house's seats; a house not listed has no limit. Blank lines and\n"
    "# lines starting with '#' are skipped. For example:\n"
    "#\n"
    "#   1 120 Studio\n"
    "#   3 240 Grand Hall\n";

std::string userName(uid_t uid) {
  const passwd* entry = getpwuid(uid);
  return entry != nullptr ? entry->pw_name : std::to_string(uid);
}

std::string groupName(gid_t gid) {
  const group* entry = getgrgid(gid);
  return entry != nullptr ? entry->gr_name : std::to_string(gid);
}

std::string modeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// "OWNER:GROUP MODE", as ls would name them.
std::string ownership(const struct stat& st) {
  return userName(st.st_uid) + ':' + groupName(st.st_gid) + ' ' + modeText(st.st_mode);
}

// Whether this process may give files to `gid`: as root, or as a member.
bool mayGiveTo(gid_t gid) {
  if (geteuid() == 0 || getegid() == gid) return true;
  const int count = getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int n = getgroups(count, groups.data());
  return n > 0 && std::find(groups.begin(), groups.begin() + n, gid) != groups.begin() + n;
}

// Whether the directory `path` holds nothing, so that giving it to a group
// shares nothing that was private.
bool isEmptyDirectory(const std::string& path) {
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return false;
  bool empty = true;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") empty = false;
  }
  closedir(dir);
  return empty;
}

// A file of the box office and how it is made.
struct Part {
  std::string path;
  std::string name;  // in the directory
  mode_t mode;
  std::string_view text;
  bool exists = false;
};

// The box office's directory and its files, as paths to be told.
struct BoxOffice {
  std::string directory;
  std::vector<Part> parts;  // the ticket file first
};

// The box office of the ticket file `file`: in `directory` where given,
// with a ticket file of the same name, else in the ticket file's own.
BoxOffice boxOfficeAt(const std::string& file, const std::string& directory) {
  const std::size_t slash = file.rfind('/');
  const std::string fileName = slash == std::string::npos ? file : file.substr(slash + 1);
  BoxOffice box{directory, {}};
  if (directory.empty()) {
    box.directory =
        slash == std::string::npos ? "." : file.substr(0, std::max<std::size_t>(slash, 1));
  }
  for (const auto& [name, mode, text] :
       {std::tuple{fileName, kSharedMode, std::string_view()},
        std::tuple{journalName(fileName), kSharedMode, std::string_view()},
        std::tuple{std::string("houses.txt"), kHousesMode, kHousesText}}) {
    // A bare name stays bare, as the ticket file was named.
    std::string path = name;
    if (!directory.empty() || slash != std::string::npos) {
      path = box.directory.ends_with('/') ? box.directory + name : box.directory + '/' + name;
    }
    box.parts.push_back({std::move(path), name, mode, text});
  }
  return box;
}

// What stands in the way of the file `part`, found as `st`, in a box office
// of the group `gid`, and what to run about it; empty when nothing does.
std::string problemOf(const Part& part, const struct stat& st, gid_t gid, bool isTicketFile) {
  if (!S_ISREG(st.st_mode)) return part.path + ": not a regular file";
  const std::string group = groupName(gid);
  std::string why;
  const auto add = [&why](const std::string& reason) { why += (why.empty() ? "" : ", ") + reason; };
  // A rewrite gives the new file the old one's owner, which only root can.
  const bool owner = isTicketFile && geteuid() != 0 && st.st_uid != geteuid();
  if (owner) {
    add("it belongs to " + userName(st.st_uid) + ", so cancel, amend and repair run by " +
        userName(geteuid()) + " would refuse it");
  }
  if (st.st_gid != gid) add("its group is " + groupName(st.st_gid) + ", not " + group);
  if ((st.st_mode & part.mode & 0070) != (part.mode & 0070)) {
    add("its mode " + modeText(st.st_mode) + " keeps the group out");
  }
  if (why.empty()) return {};
  const std::string chmod = "chmod " + modeText(part.mode) + ' ' + part.path;
  if (owner) {
    return part.path + ": " + why + "; run as root chown " + userName(geteuid()) + ':' + group +
           ' ' + part.path + " && " + chmod;
  }
  if (st.st_gid != gid) {
    return part.path + ": " + why + "; run chgrp " + group + ' ' + part.path + " && " + chmod;
  }
  return part.path + ": " + why + "; run " + chmod;
}

// Gives the new file `fd` its group, mode and text, synced. 0 or the errno.
int fillFile(int fd, const Part& part, gid_t gid) {
  // The mode after the group, which may clear set-ID bits; and the umask
  // has no say in a mode chosen for sharing.
  if (fchown(fd, static_cast<uid_t>(-1), gid) != 0 || fchmod(fd, part.mode) != 0) return errno;
  for (std::size_t done = 0; done < part.text.size();) {
    const ssize_t n = write(fd, part.text.data() + done, part.text.size() - done);
    if (n < 0 && errno != EINTR) return errno;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  return fsync(fd) != 0 ? errno : 0;
}

// Makes the file `part` in the directory `dir`, for the group `gid`, with
// its text, synced. 0 or the errno.
int makeFile(int dir, const Part& part, gid_t gid) {
  const UniqueFd fd(
      openat(dir, part.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.isOpen()) return errno;
  const int error = fillFile(fd.get(), part, gid);
  // Taken back, so that init run again makes it whole.
  if (error != 0) unlinkat(dir, part.name.c_str(), 0);
  return error;
}

// Gives the directory open at `fd` to the group `gid` with the box office's
// mode. 0 or the errno.
int shareDirectory(int fd, gid_t gid) {
  if (fchown(fd, static_cast<uid_t>(-1), gid) != 0 || fchmod(fd, kDirectoryMode) != 0) {
    return errno;
  }
  // Without the right to the group the kernel drops set-group-ID unsaid.
  struct stat st {};
  if (fstat(fd, &st) != 0) return errno;
  return (st.st_mode & 07777) == kDirectoryMode ? 0 : EPERM;
}

// Syncs the directory at `path`, so that the names made in it last. 0 or
// the errno; a file system that cannot sync a directory is let be.
int syncDirectory(const std::string& path) {
  const UniqueFd fd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.isOpen()) return errno;
  return fsync(fd.get()) != 0 && errno != EINVAL ? errno : 0;
}

}  // namespace

int initBoxOffice(const AdminRun& run, const std::string& directory,
                  const std::optional<gid_t>& group) {
  const gid_t gid = group.value_or(getgid());
  const std::string groupText = groupName(gid);
  if (!mayGiveTo(gid)) {
    run.say("this user is not a member of group " + groupText +
            ", so nothing can be given to it (chown fails); nothing was made: run it as a "
            "member (after usermod -aG " +
            groupText + ' ' + userName(getuid()) + ", in a new login) or as root");
    return 2;
  }
  BoxOffice box = boxOfficeAt(run.file, directory);
  const std::string& dirPath = box.directory;
  std::vector<Part>& parts = box.parts;

  // Everything is looked at first, so that a box office that cannot be set
  // up is left as it was.
  std::vector<std::string> problems;
  struct stat dirSt {};
  const int dirError = stat(dirPath.c_str(), &dirSt) != 0 ? errno : 0;
  const bool makeDir = dirError == ENOENT;
  bool changeDir = false;
  if (!makeDir && (dirError != 0 || !S_ISDIR(dirSt.st_mode))) {
    run.say(dirPath + ": " + (dirError != 0 ? std::strerror(dirError) : "not a directory"));
    return 2;
  }
  if (!makeDir &&
      (dirSt.st_gid != gid || (dirSt.st_mode & 02070) != 02070 || (dirSt.st_mode & 0002) != 0)) {
    // An empty directory shares nothing yet; one with files in it (a home
    // directory, say) is not opened to a group behind its owner's back.
    if (isEmptyDirectory(dirPath) && (geteuid() == 0 || dirSt.st_uid == geteuid())) {
      changeDir = true;
    } else {
      problems.push_back(dirPath + ": " + ownership(dirSt) + ", where a box office needs group " +
                         groupText + ", set-group-ID, and writing by its group alone; run chgrp " +
                         groupText + ' ' + dirPath + " && chmod " + modeText(kDirectoryMode) + ' ' +
                         dirPath);
    }
  }
  for (Part& part : parts) {
    struct stat st {};
    if (makeDir) break;
    if (stat(part.path.c_str(), &st) != 0) {
      if (errno != ENOENT) problems.push_back(part.path + ": " + std::strerror(errno));
      continue;
    }
    part.exists = true;
    std::string problem = problemOf(part, st, gid, &part == &parts.front());
    if (!problem.empty()) problems.push_back(std::move(problem));
  }
  if (!problems.empty()) {
    for (const std::string& problem : problems) run.say(problem);
    run.say("nothing was made");
    return 2;
  }

  bool changed = false;
  const auto failed = [&](const std::string& path, int error) {
    run.say(path + ": " + std::strerror(error) +
            (changed ? "; the rest was not made" : "; nothing was made"));
    return run.finish(2);
  };
  if (makeDir && mkdir(dirPath.c_str(), 0700) != 0) return failed(dirPath, errno);
  changed = makeDir;
  const UniqueFd dir(open(dirPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.isOpen()) return failed(dirPath, errno);
  if (makeDir || changeDir) {
    if (const int error = shareDirectory(dir.get(), gid)) return failed(dirPath, error);
    changed = true;
  }
  if (fstat(dir.get(), &dirSt) != 0) return failed(dirPath, errno);
  run.out << (makeDir     ? "made "
              : changeDir ? "changed "
                          : "kept ")
          << dirPath << ' ' << ownership(dirSt)
          << (makeDir || changeDir ? "\n" : " (there already)\n");
  for (const Part& part : parts) {
    if (!part.exists) {
      if (const int error = makeFile(dir.get(), part, gid)) return failed(part.path, error);
      changed = true;
    }
    struct stat st {};
    if (fstatat(dir.get(), part.name.c_str(), &st, 0) != 0) return failed(part.path, errno);
    run.out << (part.exists ? "kept " : "made ") << part.path << ' ' << ownership(st)
            << (part.exists ? " (there already)\n" : "\n");
  }
  if (const int error = syncDirectory(dirPath)) return failed(dirPath, error);
  if (makeDir) {
    const std::string parent = dirPath.find('/') == std::string::npos ? "." : dirPath + "/..";
    if (const int error = syncDirectory(parent)) return failed(parent, error);
  }
  run.out << "To let a user book here, root adds them to group " << groupText
          << " (it counts from their next login):\n  usermod -aG " << groupText << " USER\n";
  return run.finish(0);
}
