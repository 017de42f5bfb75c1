// velvarin: records cinema ticket bookings in ticket.txt. Arguments are
// ignored.
#include <unistd.h>

#include <csignal>
#include <string>

#include "main/menu.h"

int main() {
  // Past the file-size limit a write then fails (EFBIG) and the booking is
  // taken back, instead of the process dying in the middle of a record.
  std::signal(SIGXFSZ, SIG_IGN);
  const ConsoleOutput output =
      isatty(STDOUT_FILENO) == 1 ? ConsoleOutput::terminal : ConsoleOutput::bytes;
  Console console(STDIN_FILENO, STDOUT_FILENO, output);
  const auto warn = [](std::string_view line) {
    const std::string text = "velvarin: " + std::string(line) + "\n";
    [[maybe_unused]] ssize_t written = write(STDERR_FILENO, text.data(), text.size());
  };
  Session session{console, "ticket.txt", warn, {}};
  int status = runMenu(session);
  if (!console.error().empty()) {
    const std::string line = "velvarin: " + console.error() + "\n";
    // Nothing more can be told if standard error fails too.
    [[maybe_unused]] ssize_t written = write(STDERR_FILENO, line.data(), line.size());
  }
  return status;
}
