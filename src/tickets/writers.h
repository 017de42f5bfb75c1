// The writers' protocol: how every program that changes the ticket file
// does so without losing or tearing another writer's bookings.
#ifndef VELVARIN_TICKETS_WRITERS_H_
#define VELVARIN_TICKETS_WRITERS_H_

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

struct movRecord;    // tickets/ticket_file.h
struct JournalNote;  // tickets/journal.h

// Why a change was refused although the file could have been written.
enum class FileRefusal {
  none,
  untrustedLink,  // a link on the path that another user could have planted
  hardLinks,      // the file has more than one name: a rewrite would part them
  otherOwner,     // the rewritten file would belong to another user
  otherGroup,     // the rewritten file would belong to another group
  noSeats,        // the booking would take its show past the house's seats
  notCounted,     // its date is no calendar day or its guests fewer than 1: the seats cannot tell
  notRegular,     // a directory, a device or a FIFO, where a booking could never be read back
  notAllowed,     // the writer's own check under the lock refused it (WriterSetup::mayAppend)
  xattrsLost,     // the rewritten file could not take the old one's ACL or user. attributes
};

// What a change failed on, when it was not the ticket file itself.
enum class FilePart {
  ticketFile,
  temporary,  // a rewrite's temporary file, or whatever stands at its name
  directory,  // the directory that holds the ticket file
  journal,    // the journal beside it, where the change's entry is written first
};

// The outcome of a change to the ticket file.
struct FileStatus {
  int error = 0;  // the errno that stopped or troubled the change; 0 once it is made and synced
  // Set for a refusal, with error EPERM (for notRegular and xattrsLost, the
  // errno that told it: EISDIR or EINVAL; ENOTSUP, ENOSPC, ...).
  FileRefusal refusal = FileRefusal::none;
  FilePart part = FilePart::ticketFile;
  std::string name{};  // the path of that part, when it is not the ticket file
  // Set when the change is in place all the same: only the sync of its
  // directory failed, so it may not survive a crash.
  bool made = false;
  [[nodiscard]] bool ok() const { return error == 0; }
};

// The points of the writers' protocol at which tests may act.
enum class WriterStep {
  walked,       // the path is walked; its last name is not yet opened
  lockBusy,     // another writer holds the lock; this one starts to wait
  locked,       // the lock is held on the file that the path names
  written,      // the record's write has returned, whole or not
  readThrough,  // an append reads the whole file to learn how it ends
  journalled,   // the write of the change's journal entry has returned
  renamed,      // a rewrite's new file has taken the ticket file's name
};

// The calls through which a writer changes the ticket file. Tests derive
// from it to make a call fail, come up short or take its time, or to act at
// a step.
class FileCalls {
 public:
  virtual ~FileCalls() = default;
  virtual ssize_t write(int fd, const void* data, std::size_t size);
  virtual int fsync(int fd);
  virtual int flock(int fd, int operation);
  virtual int openat(int dir, const char* name, int flags, mode_t mode);
  virtual int linkat(int fromDir, const char* from, int toDir, const char* to, int flags);
  virtual ssize_t fgetxattr(int fd, const char* name, void* value, std::size_t size);
  virtual int fsetxattr(int fd, const char* name, const void* value, std::size_t size, int flags);
  virtual void stepReached(WriterStep step);
};

// How long a writer waits for another to release the lock, and the calls
// it makes (null: the system's own). The wait starts over whenever a
// rewrite that holds the lock shows progress.
struct WriterSetup {
  std::chrono::milliseconds lockWait{10000};
  FileCalls* calls = nullptr;
  // Asked under the lock just before a record is appended, so that what it
  // looks at cannot change before the record is stored: false refuses the
  // record (FileRefusal::notAllowed), and the asker knows why.
  std::function<bool()> mayAppend{};
  // The change's journal entry, written and synced under the lock before
  // the change is made; a change whose entry cannot be written is refused.
  const JournalNote* journal = nullptr;
};

// The seats of the house a booking is for, so that an append never sells
// its show past them; the append tells how many its show had taken.
struct ShowSeats {
  std::int64_t seats = 0;
  std::int64_t taken = 0;  // the show's guests before this booking
};

// Writes the new content of the ticket file to `newFd`, reading the old one
// from `oldFd`; a status that is not ok leaves the file as it was.
using Rewriter = std::function<FileStatus(int oldFd, int newFd)>;

// The name of the temporary file a rewrite of `file` writes; a rewrite
// shows its progress by that file's growth.
std::string rewriteTemporary(const std::string& file);

// appendRecord: adds `record` to the end of the file at `path`, creating it,
// under the writers' lock, after completing a last booking cut short so that
// the new one reads back as written. Succeeds only once the whole record is
// on stable storage; on failure the file is left as it was (a file made for
// it stays, empty, where its directory could not be synced or the file
// system has no hard links). With `seats`, the guests of the record's show
// are counted under the same lock, and a record whose guests would take
// them past the seats is refused (FileRefusal::noSeats), as is one that
// cannot be counted against them (FileRefusal::notCounted).
FileStatus appendRecord(const movRecord& record, const std::string& path,
                        const WriterSetup& setup = {}, ShowSeats* seats = nullptr);

// Writes what is to be appended to the locked file `fd`, whose offset is
// at its end.
using Appender = std::function<FileStatus(int fd)>;

// Adds what `append` writes to the end of the ticket file at `path`, under
// the writers' lock, after what makes the file end where a record may
// begin, as appendRecord does; a missing file is made first, empty, with
// the permission bits `mode`. Succeeds only once all of it is synced; on
// failure the file is cut back to where it ended.
FileStatus appendToTicketFile(const std::string& path, const Appender& append, mode_t mode,
                              const WriterSetup& setup = {});

// Replaces the content of the ticket file at `path` as a whole, under the
// writers' lock: readers see the old file or the new one, never a mix. The
// new file keeps the old one's mode, owner, group, access ACL and `user.`
// extended attributes, or the rewrite is refused; so is one of a file with
// several names. Where only the sync of the directory fails after the new
// file is in place, the status says so (`made`, FilePart::directory).
FileStatus rewriteTicketFile(const std::string& path, const Rewriter& transform,
                             const WriterSetup& setup = {});

// Makes `change` while holding the writers' lock of the ticket file at
// `path`, so that no record is appended meanwhile: one appended later has
// seen what the change did. Without a ticket file it is made unlocked; a
// first record being stored meanwhile is waited for.
FileStatus underTicketLock(const std::string& path, const std::function<FileStatus()>& change,
                           const WriterSetup& setup = {});

#endif  // VELVARIN_TICKETS_WRITERS_H_
