// Where a write to the ticket file lands: its path with the links along it
// followed, each only where it can be trusted.
#ifndef VELVARIN_TICKETS_WRITE_TARGET_H_
#define VELVARIN_TICKETS_WRITE_TARGET_H_

#include <string>

#include "tickets/writers.h"

// The name a write to `path` lands on, with its links followed: it is no
// link, though it may not exist yet.
struct WriteTarget {
  std::string path;
  FileStatus status;
};

// Follows every link along `path`, one name at a time, as the kernel
// does. In a directory that users other than its owner may write, a link is
// followed only when this user or the directory's owner made it (the rule
// Linux keeps in sticky world-writable directories): another member of a
// shared box office must not be able to lead a booking into somebody
// else's files, neither at ticket.txt nor at a directory on the way to it.
WriteTarget resolveForWriting(const std::string& path);

#endif  // VELVARIN_TICKETS_WRITE_TARGET_H_
