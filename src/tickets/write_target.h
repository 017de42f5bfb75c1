// Where a write to the ticket file lands: its path walked one name at a
// time on directories held open, with the links along it followed, each
// only where it can be trusted.
#ifndef VELVARIN_TICKETS_WRITE_TARGET_H_
#define VELVARIN_TICKETS_WRITE_TARGET_H_

#include <string>

#include "tickets/unique_fd.h"
#include "tickets/writers.h"

// The name a write to `path` lands on, with its links followed: the last
// name `name` in the directory held at `dir`, which is the one that was
// checked; it is no link, though it may not exist yet.
struct WriteTarget {
  UniqueFd dir;      // held open with O_PATH; every later call is made relative to it
  std::string name;  // the last name, in `dir`
  std::string path;  // the whole path as walked, for messages
  FileStatus status;
};

// Follows every link along `path`, one name at a time, as the kernel does,
// but on directory descriptors held open, so that a directory renamed or
// swapped on the path after it was looked at changes nothing. A path
// without links is walked as the kernel would. A link is followed for
// writing only when it belongs to root or to this user, or to the owner of
// the directory that holds it where that directory could have been made
// or replaced by no one else: it belongs to root or this user, or every
// directory above it is writable by no one but root and its owner, or is
// sticky. So another member of a shared box office cannot lead a booking
// into somebody else's files, neither at ticket.txt, nor at a directory on
// the way to it, nor by putting a directory of their own in its place.
WriteTarget resolveForWriting(const std::string& path);

#endif  // VELVARIN_TICKETS_WRITE_TARGET_H_
