// The attributes of the ticket file that a rewrite carries to the new file.
#ifndef VELVARIN_TICKETS_FILE_ATTRIBUTES_H_
#define VELVARIN_TICKETS_FILE_ATTRIBUTES_H_

#include <sys/stat.h>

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

#endif  // VELVARIN_TICKETS_FILE_ATTRIBUTES_H_
