// Small ticket files that velvarin-admin's end-to-end tests share, and the
// hand edits made of them.
#ifndef VELVARIN_TESTS_ADMIN_FILES_H_
#define VELVARIN_TESTS_ADMIN_FILES_H_

#include <unistd.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "admin/common/run.h"
#include "in_child.h"
#include "run_program.h"
#include "tickets/writers.h"

inline const std::string kAda =
    "42\nAda Lovelace\nZootopia\n24-12-2026\n1930\n2\n3\nAdult\n150\n\n";
inline const std::string kBob = "7\nBob, \"B\"\nIT\n01-01-2026\n1000\n1\n1\nVIP\n10\n\n";
inline const std::string kJo = "42\nJos\xC3\xA9\nZootopia\n25-12-2026\n2000\n4\n3\nChild\n90\n\n";
inline const std::string kThree = kAda + kBob + kJo;

// A command run on a ticket file, and what it must do.
struct Case {
  const char* name;
  std::string file;
  std::vector<std::string> args;
  std::string output;
  int status;
  bool errors;                       // something on standard error
  std::optional<std::string> after;  // the file after, if it changed
};

// A case is named by its name alone.
inline void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// `text` with every line ending in CR LF.
inline std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// check's lines for `dir`'s ticket file.
inline std::vector<std::string> checkLines(const std::string& dir) {
  std::vector<std::string> lines;
  const std::string all = runAdmin(dir, {"check"}).output;
  for (std::size_t at = 0; at < all.size();) {
    const std::size_t end = all.find('\n', at) + 1;
    lines.push_back(all.substr(at, end - at));
    at = end;
  }
  return lines;
}

// The journal's entries in `text`, one a line, each with its time and user
// left out ("time":"T","user":"U"), so that a test can name them whole.
inline std::vector<std::string> journalEntries(const std::string& text) {
  std::vector<std::string> entries;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    const std::size_t time = line.find(R"("time":")");
    const std::size_t action = line.find(R"(,"action":)");
    if (time != std::string::npos && action != std::string::npos) {
      line.replace(time, action - time, R"("time":"T","user":"U")");
    }
    // The inode differs from run to run.
    const std::size_t inode = line.find(R"("inode":)");
    if (inode != std::string::npos) {
      const std::size_t stop = line.find_first_of(",}", inode);
      line.replace(inode, stop - inode, R"("inode":I)");
    }
    entries.push_back(std::move(line));
    at = end + 1;
  }
  return entries;
}

// Runs `command` on the ticket file `file` in a child that is killed as soon
// as the write of the change's journal entry returns, before the change is
// made: 0 when it was, else what the command returned, plus 100.
inline int killedWhenJournalled(const std::string& file,
                                const std::function<int(const AdminRun&)>& command) {
  return inChild([&] {
    struct Killed : FileCalls {
      void stepReached(WriterStep step) override {
        if (step == WriterStep::journalled) _exit(0);
      }
    } calls;
    std::string out;
    std::string err;
    Output toOut(out);
    Output toErr(err);
    WriterSetup setup;
    setup.calls = &calls;
    const AdminRun run{file, toOut, toErr, setup, {}};
    return 100 + command(run);
  });
}

#endif  // VELVARIN_TESTS_ADMIN_FILES_H_
