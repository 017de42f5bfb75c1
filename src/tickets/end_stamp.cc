#include "tickets/end_stamp.h"

#include <sys/xattr.h>

#include "tickets/writers.h"

std::string endStampOf(const struct stat& st) {
  // Setting the attribute changes the ctime, so the ctime is left out;
  // anything that writes the file changes its size or its mtime.
  return std::to_string(st.st_dev) + ' ' + std::to_string(st.st_ino) + ' ' +
         std::to_string(st.st_size) + ' ' + std::to_string(st.st_mtim.tv_sec) + '.' +
         std::to_string(st.st_mtim.tv_nsec);
}

bool stampedEnd(int fd, const struct stat& st, FileCalls& calls) {
  const std::string expected = endStampOf(st);
  // One byte more than expected, so that a longer stamp cannot pass.
  std::string found(expected.size() + 1, '\0');
  const ssize_t n = calls.fgetxattr(fd, kEndStampName, found.data(), found.size());
  return n >= 0 && static_cast<std::size_t>(n) == expected.size() &&
         found.compare(0, expected.size(), expected) == 0;
}

void stampEnd(int fd, FileCalls& calls) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return;
  const std::string stamp = endStampOf(st);
  (void)calls.fsetxattr(fd, kEndStampName, stamp.data(), stamp.size(), 0);
}
