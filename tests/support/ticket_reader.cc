/*
 * Reads a ticket file through a 256 KiB buffer that refill fills with read(2), while peek and
 * takeLine consume it by pos_ and len_. refill retries on EINTR and, at the end or on an error,
 * sets ended_ so later reads stop at once, with failed_ marking the error. readRecord skips white
 * space, takes one word as the booking number, drops the rest of that line, then takes eight
 * lines.
 */
#include "ticket_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "text/white_space.h"
#include "tickets/ticket_file.h"

namespace {

constexpr std::size_t kReadBlock = std::size_t{256} * 1024;

}  // namespace

TicketReader::TicketReader(const std::string& path) : fd_(openTicketFile(path)) {
  if (fd_.isOpen()) buf_.resize(kReadBlock);
}

bool TicketReader::refill() {
  if (ended_) return false;
  for (;;) {
    ssize_t n = read(fd_.get(), buf_.data(), buf_.size());
    if (n > 0) {
      pos_ = 0;
      len_ = static_cast<std::size_t>(n);
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    failed_ = n < 0;
    ended_ = true;
    return false;
  }
}

int TicketReader::peek() {
  if (pos_ == len_ && !refill()) return -1;
  // The cast to unsigned char makes a byte 0xff read as 255, not the -1 that means the end.
  return static_cast<unsigned char>(buf_[pos_]);
}

bool TicketReader::takeLine(std::string* out) {
  bool any = false;
  for (;;) {
    if (pos_ == len_ && !refill()) return any;
    any = true;
    const char* begin = buf_.data() + pos_;
    const auto* lineBreak = static_cast<const char*>(std::memchr(begin, '\n', len_ - pos_));
    std::size_t take =
        lineBreak != nullptr ? static_cast<std::size_t>(lineBreak - begin) + 1 : len_ - pos_;
    if (out != nullptr) out->append(begin, take);
    pos_ += take;
    if (lineBreak != nullptr) return true;
  }
}

std::optional<recordTexts> TicketReader::readRecord() {
  if (!fd_.isOpen()) return std::nullopt;
  int c = peek();
  while (c >= 0 && isWhiteSpace(c)) {
    ++pos_;
    c = peek();
  }
  if (c < 0) return std::nullopt;
  recordTexts record;
  for (; c >= 0 && !isWhiteSpace(c); c = peek()) {
    record[0].push_back(static_cast<char>(c));
    ++pos_;
  }
  // Drops any text after the number word, as in "5 extra", so the next line read is the name.
  takeLine(nullptr);
  for (std::size_t i = 1; i < record.size(); ++i) {
    takeLine(&record[i]);
    // A line cut off by the end of the file still ends its screen line.
    if (record[i].empty() || record[i].back() != '\n') record[i].push_back('\n');
  }
  return record;
}
