// The attributes of the ticket file that a rewrite carries to the new file,
// and that the files made beside it for its writers take.
#ifndef VELVARIN_TICKETS_FILE_ATTRIBUTES_H_
#define VELVARIN_TICKETS_FILE_ATTRIBUTES_H_

#include <sys/stat.h>

#include <string>

#include "tickets/unique_fd.h"
#include "tickets/writers.h"

// Copies the access ACL and the `user.` extended attributes of the file
// open at `from` to the one open at `to`, all but the stamp a writer leaves
// (`user.velvarin.end`, which describes the old file only). Where one
// cannot be copied, the status says so (FileRefusal::xattrsLost, with
// the errno that told it).
FileStatus copyFileAttributes(int from, int to);

// Gives the new file `fd` the owner and group of the file of which `old`
// is the fstat, where this user may: a member of the group may set the
// group, root alone the owner. Refused (FileRefusal::otherOwner or
// otherGroup) where either would still differ, for another owner or group
// could lock the operators out.
FileStatus keepOwner(int fd, const struct stat& old);

// Makes the file `name` in the directory held at `dir`, open at `fd`, with
// the owner, group, permission bits (but execute) and ACL of the file open
// at `model`, so that whoever may change that file may change this one;
// refused as keepOwner refuses. It is made unnamed, then linked into place
// and its directory synced: no file stands there with other attributes.
// EEXIST where the name is taken.
FileStatus makeFileLike(int dir, const std::string& name, int model, UniqueFd& fd);

#endif  // VELVARIN_TICKETS_FILE_ATTRIBUTES_H_
