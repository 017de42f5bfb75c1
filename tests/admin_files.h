// Small ticket files that velvarin-admin's end-to-end tests share, and the
// hand edits made of them.
#ifndef VELVARIN_TESTS_ADMIN_FILES_H_
#define VELVARIN_TESTS_ADMIN_FILES_H_

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "run_program.h"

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

#endif  // VELVARIN_TESTS_ADMIN_FILES_H_
