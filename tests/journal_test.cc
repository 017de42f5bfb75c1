// The journal's promise: no change without its entry, and no entry whose
// change is taken for made when it was not. Writers are killed at every
// step of an append and of a rewrite, or their calls fail, and the next
// writer's record of what became of the change is held against the file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <simdjson.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "booking.h"
#include "in_child.h"
#include "scratch_dir.h"
#include "tickets/journal.h"
#include "tickets/ticket_file.h"
#include "tickets/writers.h"

namespace {

// A writer killed when it reaches `step`.
class KilledAt : public FileCalls {
 public:
  explicit KilledAt(WriterStep step) : step_(step) {}
  void stepReached(WriterStep step) override {
    if (step == step_) raise(SIGKILL);
  }

 private:
  WriterStep step_;
};

// A writer whose `n`th write (from 1) or fsync fails.
class FailingCall : public FileCalls {
 public:
  FailingCall(int write, int fsync) : write_(write), fsync_(fsync) {}
  ssize_t write(int fd, const void* data, std::size_t size) override {
    if (++writes_ == write_) {
      errno = ENOSPC;
      return -1;
    }
    return FileCalls::write(fd, data, size);
  }
  int fsync(int fd) override {
    if (++fsyncs_ == fsync_) {
      errno = EIO;
      return -1;
    }
    return FileCalls::fsync(fd);
  }

 private:
  int write_;
  int fsync_;
  int writes_ = 0;
  int fsyncs_ = 0;
};

JournalNote note(const char* action, bool create = true) {
  JournalNote n;
  n.action = action;
  n.members = [](std::uint64_t offset) { return "\"offset\":" + std::to_string(offset); };
  n.create = create;
  return n;
}

std::vector<std::string> linesOf(const std::optional<std::string>& text) {
  std::vector<std::string> lines;
  if (!text) return lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text->find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text->substr(start, end - start));
  }
  return lines;
}

// What an entry records of the change before it: null where it says nothing.
std::optional<bool> previousMade(const std::string& entry) {
  static const std::regex kPrevious(R"("previous":\{"id":\d+,"made":(true|false)\})");
  std::smatch m;
  if (!std::regex_search(entry, m, kPrevious)) return std::nullopt;
  return m[1] == "true";
}

class JournalTest : public ScratchDirTest {
 protected:
  std::string journal() const { return "ticket.txt.journal"; }
  // Appends `record` journalled, as the console does where a journal exists.
  FileStatus sell(const movRecord& record, FileCalls* calls = nullptr) const {
    const JournalNote sale = note("sale", false);
    WriterSetup setup;
    setup.calls = calls;
    setup.journal = &sale;
    return appendRecord(record, ticketPath(), setup);
  }
  // Replaces the whole file by `bytes`, journalled, as velvarin-admin does.
  FileStatus rewrite(const std::string& bytes, FileCalls* calls = nullptr) const {
    const JournalNote change = note("cancel");
    WriterSetup setup;
    setup.calls = calls;
    setup.journal = &change;
    return rewriteTicketFile(
        ticketPath(),
        [&](int, int out) {
          return FileStatus{
              write(out, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) ? 0
                                                                                           : EIO};
        },
        setup);
  }
};

struct Crash {
  const char* change;  // "append" or "rewrite"
  WriterStep step;
  const char* at;  // the step's name
};

class JournalCrash : public JournalTest, public ::testing::WithParamInterface<Crash> {};

// Killed at any step, a writer leaves either no entry and no change, or an
// entry that the next writer records as made exactly when the change stands.
TEST_P(JournalCrash, NextWriterRecordsWhetherTheChangeWasMade) {
  const std::string before = formatRecord(booking(1, "Ada"));
  const std::string replaced = formatRecord(booking(2, "Bob"));
  const movRecord added = booking(3, "Cy");
  writeFile("ticket.txt", before);
  writeFile(journal(), "");
  const bool append = std::string(GetParam().change) == "append";
  const int child = inChild([&] {
    KilledAt calls(GetParam().step);
    return (append ? sell(added, &calls) : rewrite(replaced, &calls)).ok() ? 0 : 1;
  });
  const std::string file = readFile("ticket.txt").value_or("");
  const bool stands = append ? file == before + formatRecord(added) : file == replaced;
  EXPECT_TRUE(stands || file == before) << file;
  std::vector<std::string> entries = linesOf(readFile(journal()));
  if (entries.empty()) {
    EXPECT_EQ(file, before) << "a change without its entry";
    return;
  }
  ASSERT_EQ(entries.size(), 1U);
  // A writer that was not killed made its change.
  if (child == 0) {
    EXPECT_TRUE(stands);
  }
  ASSERT_TRUE(sell(booking(4, "Dee")).ok());
  entries = linesOf(readFile(journal()));
  ASSERT_EQ(entries.size(), 2U);
  EXPECT_EQ(previousMade(entries[1]), stands) << entries[1];
  EXPECT_TRUE(entries[1].starts_with("{\"id\":2,")) << entries[1];
}

INSTANTIATE_TEST_SUITE_P(EveryStep, JournalCrash,
                         ::testing::Values(Crash{"append", WriterStep::walked, "walked"},
                                           Crash{"append", WriterStep::locked, "locked"},
                                           Crash{"append", WriterStep::journalled, "journalled"},
                                           Crash{"append", WriterStep::written, "written"},
                                           Crash{"rewrite", WriterStep::locked, "locked"},
                                           Crash{"rewrite", WriterStep::journalled, "journalled"},
                                           Crash{"rewrite", WriterStep::renamed, "renamed"}),
                         [](const ::testing::TestParamInfo<Crash>& info) {
                           return std::string(info.param.change) + "_" + info.param.at;
                         });

struct Fault {
  const char* what;
  int write;  // which write fails (from 1), or 0
  int fsync;  // which fsync fails, or 0
  bool entryKept;
};

class JournalFault : public JournalTest, public ::testing::WithParamInterface<Fault> {};

// A failed call leaves the ticket file as it was; the entry stays only where
// it was whole and synced, and then the next writer records it as not made.
TEST_P(JournalFault, FailedChangeIsRecordedNotMade) {
  const std::string before = formatRecord(booking(1, "Ada"));
  writeFile("ticket.txt", before);
  writeFile(journal(), "");
  FailingCall calls(GetParam().write, GetParam().fsync);
  const FileStatus status = sell(booking(2, "Bob"), &calls);
  EXPECT_FALSE(status.ok());
  EXPECT_EQ(readFile("ticket.txt"), before);
  std::vector<std::string> entries = linesOf(readFile(journal()));
  ASSERT_EQ(entries.size(), GetParam().entryKept ? 1U : 0U);
  EXPECT_EQ(status.part, GetParam().entryKept ? FilePart::ticketFile : FilePart::journal);
  ASSERT_TRUE(sell(booking(3, "Cy")).ok());
  entries = linesOf(readFile(journal()));
  if (GetParam().entryKept) {
    ASSERT_EQ(entries.size(), 2U);
    EXPECT_EQ(previousMade(entries[1]), false);
  } else {
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(previousMade(entries[0]), std::nullopt);
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryCall, JournalFault,
    ::testing::Values(Fault{"entryWrite", 1, 0, false}, Fault{"entrySync", 0, 1, false},
                      Fault{"bookingWrite", 2, 0, true}, Fault{"bookingSync", 0, 2, true}),
    [](const ::testing::TestParamInfo<Fault>& info) { return std::string(info.param.what); });

// Without a journal the console's sale writes nothing more, and makes none.
TEST_F(JournalTest, NoJournalNoEntry) {
  ASSERT_TRUE(sell(booking(1, "Ada")).ok());
  EXPECT_EQ(readFile(journal()), std::nullopt);
  EXPECT_EQ(readFile("ticket.txt"), formatRecord(booking(1, "Ada")));
}

// A sale's entry holds what the sale stored and where, and its check.
TEST_F(JournalTest, SaleEntryTellsWhereTheBookingBegins) {
  writeFile("ticket.txt", "1\nAda\nZootopia\n24-12-2026\n1930\n2\n-3\nAdult\n0");
  writeFile(journal(), "");
  ASSERT_TRUE(sell(booking(2, "Bob")).ok());
  const std::vector<std::string> entries = linesOf(readFile(journal()));
  ASSERT_EQ(entries.size(), 1U);
  // The cut-short end is completed first: the booking begins after it.
  const std::uint64_t offset = readFile("ticket.txt")->find("2\nBob");
  EXPECT_NE(entries[0].find("\"action\":\"sale\",\"offset\":" + std::to_string(offset) + ","),
            std::string::npos)
      << entries[0];
  const std::optional<JournalMark> mark = readJournalMark(entries[0]);
  ASSERT_TRUE(mark && mark->check);
  EXPECT_EQ(mark->id, 1U);
  EXPECT_EQ(mark->check->size, readFile("ticket.txt")->size());
}

// A last line cut short is a writer's entry stopped half-way: it is taken
// back, and the next id follows the last whole entry.
TEST_F(JournalTest, EntryCutShortIsTakenBack) {
  writeFile("ticket.txt", "");
  writeFile(journal(), "");
  ASSERT_TRUE(sell(booking(1, "Ada")).ok());
  const std::string whole = readFile(journal()).value();
  writeFile(journal(), whole + "{\"id\":2,\"time\":\"20");
  ASSERT_TRUE(sell(booking(2, "Bob")).ok());
  const std::vector<std::string> entries = linesOf(readFile(journal()));
  ASSERT_EQ(entries.size(), 2U);
  EXPECT_EQ(entries[0] + '\n', whole);
  EXPECT_TRUE(entries[1].starts_with("{\"id\":2,")) << entries[1];
  EXPECT_EQ(previousMade(entries[1]), true);
}

// A last line that is no entry gives the next id nothing to follow: the
// change is refused, and nothing changes.
TEST_F(JournalTest, UnreadableLastEntryRefusesTheChange) {
  const std::string before = formatRecord(booking(1, "Ada"));
  writeFile("ticket.txt", before);
  writeFile(journal(), "not an entry\n");
  const FileStatus status = sell(booking(2, "Bob"));
  EXPECT_EQ(status.error, EBADMSG);
  EXPECT_EQ(status.part, FilePart::journal);
  EXPECT_EQ(readFile("ticket.txt"), before);
  EXPECT_EQ(readFile(journal()), "not an entry\n");
}

// Where the journal exists but the ticket file does not, the sale is still
// made under the lock, with its entry.
TEST_F(JournalTest, FirstSaleOfAJournalledBoxOffice) {
  writeFile(journal(), "");
  ASSERT_TRUE(sell(booking(1, "Ada")).ok());
  EXPECT_EQ(readFile("ticket.txt"), formatRecord(booking(1, "Ada")));
  const std::vector<std::string> entries = linesOf(readFile(journal()));
  ASSERT_EQ(entries.size(), 1U);
  const std::optional<JournalMark> mark = readJournalMark(entries[0]);
  ASSERT_TRUE(mark && mark->check);
  struct stat st {};
  ASSERT_EQ(stat(ticketPath().c_str(), &st), 0);
  EXPECT_EQ(mark->check->inode, st.st_ino);
}

// velvarin-admin's first change makes the journal with the ticket file's
// owner, group and mode, so that the operators may go on journalling.
TEST_F(JournalTest, MadeJournalTakesTheTicketFilesOwnerGroupAndMode) {
  writeFile("ticket.txt", formatRecord(booking(1, "Ada")));
  ASSERT_EQ(chmod(ticketPath().c_str(), 0640), 0);
  if (canActAsOthers()) {
    ASSERT_EQ(chown(ticketPath().c_str(), 1234, 5678), 0);
  }
  ASSERT_TRUE(rewrite(formatRecord(booking(2, "Bob"))).ok());
  struct stat ticket {};
  struct stat made {};
  ASSERT_EQ(stat(ticketPath().c_str(), &ticket), 0);
  ASSERT_EQ(stat(path(journal()).c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 07777, 0640U);
  EXPECT_EQ(made.st_uid, ticket.st_uid);
  EXPECT_EQ(made.st_gid, ticket.st_gid);
  EXPECT_EQ(linesOf(readFile(journal())).size(), 1U);
}

// Readers take an entry's keys by scanning its line in the writers' shape.
// Whatever the scan takes must be what a JSON parser reads there; a line
// in another shape it leaves to the parser.
TEST(JournalKeys, ScanReadsWhatAParserReads) {
  const std::string head = R"({"id":7,"time":"2026-12-24T18:02:11Z","user":"ann","action":)";
  const std::string check = R"(,"check":{"file":"ticket","inode":12,"size":300}})";
  const std::string previous = R"(,"previous":{"id":6,"made":false})";
  const struct {
    const char* name;
    std::string line;
    bool scanned;
  } cases[] = {
      {"a sale",
       head + R"("sale","booking":{"booking":42,"customer":"Ada"},"offset":90)" + previous + check,
       true},
      {"the first entry", head + R"("sale","booking":{"booking":42},"offset":0)" + check, true},
      {"no members",
       head + R"("open")" + R"(,"previous":{"id":6,"made":true})" +
           R"(,"check":{"file":"closed","inode":3}})",
       true},
      {"keys within a text",
       head + R"("cancel","reason":"x\",\"previous\":{\"id\":1,\"made\":true}")" + check, true},
      {"members that end as previous does", head + R"("edit","removed":{"made":true})" + check,
       false},
      {"an escape in the user",
       R"({"id":7,"time":"2026-12-24T18:02:11Z","user":"a\"n",)"
       R"("action":"sale")" +
           previous + check,
       false},
      {"keys in another order",
       R"({"id":7,"user":"ann","time":"2026-12-24T18:02:11Z",)"
       R"("action":"sale")" +
           previous + check,
       false},
      {"no check", head + R"("sale")" + previous + "}", false},
  };
  simdjson::dom::parser parser;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<JournalKeys> keys = scanJournalKeys(c.line);
    ASSERT_EQ(keys.has_value(), c.scanned);
    if (!keys) continue;
    simdjson::dom::element doc;
    ASSERT_EQ(parser.parse(c.line).get(doc), simdjson::SUCCESS);
    EXPECT_EQ(keys->id, doc["id"].get_uint64().value());
    EXPECT_EQ(keys->time, doc["time"].get_string().value());
    EXPECT_EQ(keys->user, doc["user"].get_string().value());
    EXPECT_EQ(keys->action, doc["action"].get_string().value());
    EXPECT_EQ(keys->check.inode, doc["check"]["inode"].get_uint64().value());
    simdjson::dom::element before;
    ASSERT_EQ(keys->previous.has_value(), doc["previous"].get(before) == simdjson::SUCCESS);
    if (keys->previous) {
      EXPECT_EQ(keys->previous->id, before["id"].get_uint64().value());
      EXPECT_EQ(keys->previous->made, before["made"].get_bool().value());
    }
    // The members, taken as an object of their own, are the rest.
    const std::size_t all = doc.get_object().size();
    simdjson::dom::element members;
    const std::string object = "{" + std::string(keys->members) + "}";
    ASSERT_EQ(parser.parse(object).get(members), simdjson::SUCCESS) << object;
    EXPECT_EQ(members.get_object().size() + 4 + (keys->previous ? 1 : 0) + 1, all);
  }
}

// Texts go into an entry, and into velvarin-admin's JSON output, as JSON
// strings every reader takes: escaped where JSON asks it, UTF-8 as it is,
// and bytes that are no UTF-8 as U+FFFD. A field is a number only where
// it reads back as the same text.
TEST(JsonText, EscapesWhatJsonAsksAndKeepsTheRest) {
  const struct {
    const char* name;
    std::string text;
    std::string json;
  } strings[] = {
      {"plain", "Ada Lovelace", R"("Ada Lovelace")"},
      {"empty", "", R"("")"},
      {"quote and backslash", R"(a"b\c)", R"("a\"b\\c")"},
      {"named control characters", "\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {"other control characters", std::string("\0\x1f", 2), R"("\u0000\u001f")"},
      {"DEL and UTF-8",
       "\x7f"
       "Jos\xC3\xA9 \xE2\x98\x83 \xF0\x9F\x98\x80",
       "\"\x7f"
       "Jos\xC3\xA9 \xE2\x98\x83 \xF0\x9F\x98\x80\""},
      {"no UTF-8",
       "a\xFF"
       "b\xC3",
       "\"a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD\""},
  };
  simdjson::dom::parser parser;
  for (const auto& c : strings) {
    SCOPED_TRACE(c.name);
    std::string json = "[";
    appendJsonString(json, c.text);
    EXPECT_EQ(json.substr(1), c.json);
    json += ']';
    simdjson::dom::element doc;
    ASSERT_EQ(parser.parse(json).get(doc), simdjson::SUCCESS);
    if (c.text.find('\xFF') == std::string::npos) {
      EXPECT_EQ(doc.at(0).get_string().value(), c.text);
    }
  }
  const struct {
    const char* text;
    const char* json;
  } values[] = {
      {"42", "42"},
      {"-7", "-7"},
      {"2147483647", "2147483647"},
      {"-0", R"("-0")"},
      {"+1", R"("+1")"},
      {"007", R"("007")"},
      {"2147483648", R"("2147483648")"},
      {"", R"("")"},
      {"1930 ", R"("1930 ")"},
  };
  for (const auto& v : values) {
    SCOPED_TRACE(v.text);
    std::string json;
    appendJsonValue(json, v.text);
    EXPECT_EQ(json, v.json);
  }
}

}  // namespace
