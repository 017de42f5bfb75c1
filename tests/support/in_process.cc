/*
 * Runs consoles and menu sessions on anonymous in-memory files made by memfd_create. MemoryConsole
 * reads from one such file and prints into another, and runInProcess drives runMenu through it,
 * collecting output, status, console error and warnings.
 */
#include "in_process.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

#include "main/menu.h"

UniqueFd memoryFile(std::string_view bytes) {
  UniqueFd fd(memfd_create("velvarin-test", MFD_CLOEXEC));
  if (!fd.isOpen()) std::abort();
  while (!bytes.empty()) {
    ssize_t n = write(fd.get(), bytes.data(), bytes.size());
    if (n <= 0) std::abort();
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  // Rewinds after writing, so the reader starts at the first byte.
  lseek(fd.get(), 0, SEEK_SET);
  return fd;
}

std::string contentOf(int fd) {
  std::string content;
  char block[65536];
  for (off_t at = 0;;) {
    // pread reads at an explicit offset and leaves the descriptor's own position untouched, so the
    // console keeps writing where it was.
    ssize_t n = pread(fd, block, sizeof block, at);
    if (n <= 0) return content;
    content.append(block, static_cast<std::size_t>(n));
    at += n;
  }
}

MemoryConsole::MemoryConsole(std::string_view input, ConsoleOutput output)
    : in_(memoryFile(input)), out_(memoryFile()), console_(in_.get(), out_.get(), output) {}

std::string MemoryConsole::output() {
  // Flushes first so that output still in the console's buffer reaches the file.
  console_.flush();
  return contentOf(out_.get());
}

SessionRun runInProcess(const std::string& ticketPath, std::string_view input,
                        ConsoleOutput output) {
  MemoryConsole screen(input, output);
  SessionRun run;
  const auto warn = [&run](std::string_view line) { run.warnings.append(line).push_back('\n'); };
  Session session{screen.console(), ticketPath, warn, {}};
  run.status = runMenu(session);
  run.output = screen.output();
  run.error = screen.console().error();
  return run;
}
