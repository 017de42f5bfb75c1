/*
 * Reads hand-typed files whole under a size cap, writes text whole, and turns their errors and
 * contents into message text. The path overload checks that the file is a regular file, then hands
 * the descriptor to the descriptor overload. nextWord and nextLine take pieces off the front of
 * the view they are given, so repeated calls walk through a file's text.
 */
#include "tickets/typed_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "text/control_characters.h"
#include "text/white_space.h"
#include "tickets/unique_fd.h"

int readTypedFile(const std::string& path, std::string& text) {
  // O_NONBLOCK keeps a FIFO from hanging the open.
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat st {};
  if (!fd.isOpen() || fstat(fd.get(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  return readTypedFile(fd.get(), text);
}

int readTypedFile(int fd, std::string& text) {
  // One byte past the limit is asked for: a file of exactly kMostTypedBytes fills the rest, and a
  // longer one fills the extra byte and fails with EFBIG.
  text.assign(kMostTypedBytes + 1, '\0');
  std::size_t size = 0;
  while (size < text.size()) {
    // Reading at offset `size` starts from the file's first byte, whatever the descriptor's own
    // offset is.
    const ssize_t n = pread(fd, text.data() + size, text.size() - size, static_cast<off_t>(size));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    size += static_cast<std::size_t>(n);
  }
  if (size > kMostTypedBytes) return EFBIG;
  text.resize(size);
  return 0;
}

int writeTypedFile(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes sets no errno, so it is reported as EIO.
    if (n <= 0) return n < 0 ? errno : EIO;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

std::string typedFileError(int error) {
  if (error == EFBIG) return "larger than " + std::to_string(kMostTypedBytes) + " bytes";
  if (error == EINVAL) return "not a regular file";
  return std::strerror(error);
}

std::string shownTyped(std::string_view text) {
  constexpr std::size_t kShown = 40;
  std::string out;
  const auto append = [&](std::string_view piece) { out += piece; };
  CaretPieces shown;
  shown.add(text.substr(0, kShown), append);
  shown.end(append);
  // Only the first 40 bytes are shown; "..." marks that more were cut.
  if (text.size() > kShown) out += "...";
  return out;
}

std::string_view nextWord(std::string_view& text) {
  while (!text.empty() && isWhiteSpace(text.front())) text.remove_prefix(1);
  std::size_t end = 0;
  while (end < text.size() && !isWhiteSpace(text[end])) ++end;
  std::string_view word = text.substr(0, end);
  text.remove_prefix(end);
  return word;
}

std::string_view nextLine(std::string_view& text) {
  // With no line break, find gives npos and the whole rest is the line; the second min keeps the
  // cut within the view.
  const std::size_t end = std::min(text.find('\n'), text.size());
  std::string_view line = text.substr(0, end);
  text.remove_prefix(std::min(end + 1, text.size()));
  return line;
}
