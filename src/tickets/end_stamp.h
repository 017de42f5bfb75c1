// The end stamp: what the last writer left of the ticket file, so that the
// next one can trust that the file ends where a record may begin without
// reading it through.
#ifndef VELVARIN_TICKETS_END_STAMP_H_
#define VELVARIN_TICKETS_END_STAMP_H_

#include <sys/stat.h>

#include <string>

class FileCalls;  // tickets/writers.h

// The extended attribute that holds the stamp. A rewrite does not carry it
// over: it describes one file as it stood.
inline constexpr char kEndStampName[] = "user.velvarin.end";

// The stamp of the file `st` describes: its device, inode, size and
// modification time to the nanosecond.
std::string endStampOf(const struct stat& st);

// Whether the file open at `fd`, of which `st` is the fstat, is still as
// a writer stamped it: no one has changed it since. False where there is
// no stamp, or the file system keeps none.
bool stampedEnd(int fd, const struct stat& st, FileCalls& calls);

// Stamps the file open at `fd`, which ends where a record may begin. Where
// that cannot be done the next writer reads the file through, as before.
void stampEnd(int fd, FileCalls& calls);

#endif  // VELVARIN_TICKETS_END_STAMP_H_
