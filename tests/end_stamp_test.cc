/*
 * Tests that appendRecord keeps an end stamp in an extended attribute named kEndStampName, so that
 * an append whose stamp still matches the file can skip reading it through. CountingCalls is the
 * writer's FileCalls hook: it counts readThrough steps, and it can make attribute calls fail with
 * ENOTSUP or make one fsync fail with EIO. EndStampTest books records through it and reads them
 * back. The parameterised cases change the file outside the writer, then check that the next
 * append reads it through again, reads back intact and leaves the file restamped.
 */
#include "tickets/end_stamp.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "booking.h"
#include "scratch_dir.h"
#include "ticket_reader.h"
#include "tickets/ticket_file.h"
#include "tickets/unique_fd.h"
#include "tickets/writers.h"

namespace {

// Counts the appends that read the file through; with `noAttributes`, a
// file system that keeps no extended attributes.
class CountingCalls : public FileCalls {
 public:
  // The writer reports each step it reaches, and only readThrough, a read of the whole file, is
  // counted.
  void stepReached(WriterStep step) override { reads += step == WriterStep::readThrough ? 1 : 0; }
  ssize_t fgetxattr(int fd, const char* name, void* value, std::size_t size) override {
    // With noAttributes set, both attribute calls fail as on a file system without extended
    // attributes: -1 with errno ENOTSUP.
    if (noAttributes) return unsupported();
    return FileCalls::fgetxattr(fd, name, value, size);
  }
  int fsetxattr(int fd, const char* name, const void* value, std::size_t size, int flags) override {
    if (noAttributes) return unsupported();
    return FileCalls::fsetxattr(fd, name, value, size, flags);
  }
  int fsync(int fd) override {
    if (failSync) {
      // The flag clears itself, so only the first fsync fails; later calls go straight to ::fsync.
      failSync = false;
      errno = EIO;
      return -1;
    }
    return ::fsync(fd);
  }

  int reads = 0;
  bool noAttributes = false;
  bool failSync = false;

 private:
  static int unsupported() {
    errno = ENOTSUP;
    return -1;
  }
};

class EndStampTest : public ScratchDirTest {
 protected:
  FileStatus book(std::int32_t number, const char* name, ShowSeats* seats = nullptr) {
    // Every append goes through calls_, so its reads are counted. seats, when given, is passed on
    // for counting taken seats.
    return appendRecord(booking(number, name), ticketPath(), WriterSetup{{}, &calls_}, seats);
  }
  // The booking numbers and names read back, in file order.
  std::vector<std::string> readBack() const {
    std::vector<std::string> found;
    TicketReader reader(ticketPath());
    while (auto r = reader.readRecord()) found.push_back(r->at(0) + " " + r->at(1));
    return found;
  }
  std::string stamp() const {
    char value[256];
    // The attribute is read by path. When it is missing or unreadable the result is an empty
    // string, and that is what an unstamped file compares as.
    const ssize_t n = getxattr(ticketPath().c_str(), kEndStampName, value, sizeof value);
    return n < 0 ? std::string() : std::string(value, static_cast<std::size_t>(n));
  }

  CountingCalls calls_;
};

TEST_F(EndStampTest, AStampedFileIsAppendedToWithoutReadingIt) {
  ASSERT_TRUE(book(1, "Ada").ok());
  ASSERT_TRUE(book(2, "Bob").ok());  // the first booking's file has no stamp yet
  EXPECT_EQ(calls_.reads, 1);
  struct stat st {};
  ASSERT_EQ(stat(ticketPath().c_str(), &st), 0);
  // stat is taken after the append that set the stamp, so the stamped value must still equal what
  // endStampOf derives from the file as it now stands.
  EXPECT_EQ(stamp(), endStampOf(st)) << "setting the stamp must not change what it records";
  // Bookings 3 to 5 each find a matching stamp, so the count stays at the one read from booking 2.
  for (int n = 3; n <= 5; ++n) ASSERT_TRUE(book(n, "Carol").ok());
  EXPECT_EQ(calls_.reads, 1);
  EXPECT_EQ(readBack(), (std::vector<std::string>{"1 Ada\n", "2 Bob\n", "3 Carol\n", "4 Carol\n",
                                                  "5 Carol\n"}));
}

TEST_F(EndStampTest, TheSeatsOfAListedHouseAreStillCounted) {
  ASSERT_TRUE(book(1, "Ada").ok());
  ShowSeats seats{100};
  ASSERT_TRUE(book(2, "Bob", &seats).ok());
  ASSERT_TRUE(book(3, "Carol", &seats).ok());
  // Booking 2 reads anyway because of the missing stamp. Booking 3 has a valid stamp yet still
  // reads, so passing seats forces a read-through.
  EXPECT_EQ(calls_.reads, 2);
  EXPECT_EQ(seats.taken, 4);
}

// After any change but an append of this writer's, the stamp no longer
// matches: the next append reads the file through and completes what the
// change left, so its booking reads back as written.
struct Change {
  const char* name;
  std::function<void(EndStampTest&)> make;
  std::vector<std::string> before;  // what reads back before the new booking
};

// Lets gtest print a failing parameter by its name.
void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }

class StampOutOfDate : public EndStampTest, public ::testing::WithParamInterface<Change> {};

void appendByHand(const EndStampTest& t, const std::string& bytes) {
  // A separate O_APPEND descriptor writes behind appendRecord, so the stamp is left as the last
  // booking set it.
  UniqueFd fd(open(t.ticketPath().c_str(), O_WRONLY | O_APPEND));
  ASSERT_EQ(write(fd.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

TEST_P(StampOutOfDate, FallsBackToTheWholeRead) {
  ASSERT_TRUE(book(1, "Ada").ok());
  ASSERT_TRUE(book(2, "Bob").ok());
  GetParam().make(*this);
  // Bookings 1 and 2 leave the file stamped. Resetting the count after the change means only the
  // append of booking 9 is measured.
  calls_.reads = 0;
  ASSERT_TRUE(book(9, "Zed").ok());
  EXPECT_EQ(calls_.reads, 1);
  std::vector<std::string> expected = GetParam().before;
  expected.emplace_back("9 Zed\n");
  EXPECT_EQ(readBack(), expected);
  // And the file is stamped anew.
  calls_.reads = 0;
  ASSERT_TRUE(book(10, "Ann").ok());
  EXPECT_EQ(calls_.reads, 0);
}

INSTANTIATE_TEST_SUITE_P(
    EndStamp, StampOutOfDate,
    ::testing::Values(Change{"AppendedByHand",
                             [](EndStampTest& t) { appendByHand(t, "3\nCarol\nZootopia"); },
                             {"1 Ada\n", "2 Bob\n", "3 Carol\n"}},
                      // Same size, same inode: only the modification time tells.
                      Change{"EditedInPlace",
                             [](EndStampTest& t) {
                               UniqueFd fd(open(t.ticketPath().c_str(), O_WRONLY));
                               struct stat st {};
                               ASSERT_EQ(fstat(fd.get(), &st), 0);
                               // Overwrites the file's last byte with "X"; size and inode stay the
                               // same.
                               ASSERT_EQ(pwrite(fd.get(), "X", 1, st.st_size - 1), 1);
                             },
                             {"1 Ada\n", "2 Bob\n", "X \n"}},
                      Change{"Touched",
                             [](EndStampTest& t) {
                               // UTIME_NOW sets the access time and a fixed value replaces the
                               // modification time, leaving the content untouched.
                               const timespec times[2] = {{0, UTIME_NOW}, {12345, 678}};
                               ASSERT_EQ(utimensat(AT_FDCWD, t.ticketPath().c_str(), times, 0), 0);
                             },
                             {"1 Ada\n", "2 Bob\n"}},
                      Change{"RewrittenWithALastBookingCutShort",
                             [](EndStampTest& t) {
                               ASSERT_TRUE(
                                   rewriteTicketFile(t.ticketPath(), [](int oldFd, int newFd) {
                                     char bytes[4096];
                                     const ssize_t n = pread(oldFd, bytes, sizeof bytes, 0);
                                     // All but the last booking's last three lines.
                                     const std::string kept(bytes, static_cast<std::size_t>(n) - 6);
                                     // FileStatus holds an errno-style code, with 0 meaning
                                     // success.
                                     return FileStatus{
                                         write(newFd, kept.data(), kept.size()) < 0 ? EIO : 0};
                                   }).ok());
                             },
                             {"1 Ada\n", "2 Bob\n"}},
                      Change{"ReplacedByACopyWithItsStamp",
                             [](EndStampTest& t) {
                               const std::string copy = t.path("copy.txt");
                               // The copy holds an extra record and receives the original's stamp
                               // attribute, then replaces the file by rename. The test expects the
                               // append after it to read the file through even so.
                               std::string bytes = *t.readFile("ticket.txt") + "3\nCarol\n";
                               t.writeFile("copy.txt", bytes);
                               char value[256];
                               const ssize_t n = getxattr(t.ticketPath().c_str(), kEndStampName,
                                                          value, sizeof value);
                               ASSERT_GT(n, 0);
                               ASSERT_EQ(setxattr(copy.c_str(), kEndStampName, value, n, 0), 0);
                               ASSERT_EQ(rename(copy.c_str(), t.ticketPath().c_str()), 0);
                             },
                             {"1 Ada\n", "2 Bob\n", "3 Carol\n"}},
                      Change{"AFailedAppend",
                             [](EndStampTest& t) {
                               CountingCalls failing;
                               // A second hook of its own makes this append's first fsync fail.
                               // The append must report failure, and the expected read-back shows
                               // Carol's booking does not survive it.
                               failing.failSync = true;
                               ASSERT_FALSE(appendRecord(booking(3, "Carol"), t.ticketPath(),
                                                         WriterSetup{{}, &failing})
                                                .ok());
                             },
                             {"1 Ada\n", "2 Bob\n"}}),
    [](const ::testing::TestParamInfo<Change>& info) { return info.param.name; });

TEST_F(EndStampTest, WithoutExtendedAttributesEveryAppendReadsTheFile) {
  calls_.noAttributes = true;
  for (int n = 1; n <= 4; ++n) ASSERT_TRUE(book(n, "Ada").ok());
  // No stamp is ever stored. Booking 1 creates the file without reading, and bookings 2 to 4 each
  // read it through, giving 3.
  EXPECT_EQ(calls_.reads, 3);
  EXPECT_EQ(stamp(), "");
  EXPECT_EQ(readBack().size(), 4U);
}

}  // namespace
