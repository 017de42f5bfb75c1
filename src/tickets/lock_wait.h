// How a writer waits for the writers' lock that another holds.
#ifndef VELVARIN_TICKETS_LOCK_WAIT_H_
#define VELVARIN_TICKETS_LOCK_WAIT_H_

#include <chrono>
#include <string>

#include "tickets/writers.h"

// Takes the writers' lock on `fd`, the file `target`. The wait is in the
// kernel, so the lock is taken as soon as its holder lets go; it gives up
// (EWOULDBLOCK) once the holder has kept it `patience` long without a
// rewrite showing progress, so that a booking is never refused behind a
// rewrite of a large file that is still copying.
int waitForLock(int fd, const std::string& target, std::chrono::milliseconds patience,
                FileCalls& calls);

#endif  // VELVARIN_TICKETS_LOCK_WAIT_H_
