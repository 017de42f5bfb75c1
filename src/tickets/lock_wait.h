// How a writer waits for the writers' lock that another holds.
#ifndef VELVARIN_TICKETS_LOCK_WAIT_H_
#define VELVARIN_TICKETS_LOCK_WAIT_H_

#include <chrono>
#include <string>

#include "tickets/writers.h"

// Takes the writers' lock on `fd`, the file `name` in the directory held
// open at `dir`. The wait is in the
// kernel, so the lock is taken as soon as its holder lets go; it gives up
// (EWOULDBLOCK) once the lock has been held `patience` long without any
// writer showing progress: the locked file changing, the path naming
// another file, or a rewrite's temporary file growing. So a booking is
// never refused while the writers before it keep finishing.
//
// The kernel's wait runs in a thread of its own, and no signal is taken.
// A wait given up leaves that thread blocked, with a duplicate of `fd`,
// until it gets the lock, which it then lets go at once as it ends.
int waitForLock(int fd, int dir, const std::string& name, std::chrono::milliseconds patience,
                FileCalls& calls);

#endif  // VELVARIN_TICKETS_LOCK_WAIT_H_
