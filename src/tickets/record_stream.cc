// The record stream keeps one block of the file and finds each record's nine
// line breaks with the byte primitives: a record mostly lies within one
// block.
#include "tickets/record_stream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

#include "text/white_space.h"

namespace {

// The size of `fd` if it is a regular file.
std::optional<std::uint64_t> regularSize(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

// A small file needs no large buffer; one that grows while it is read
// makes the buffer grow with it.
std::size_t bufferFor(int fd, std::size_t blockSize) {
  std::size_t size = blockSize;
  if (std::optional<std::uint64_t> file = regularSize(fd)) {
    size = std::min<std::uint64_t>(size, std::max<std::uint64_t>(*file, 4096));
  }
  return std::max<std::size_t>(size, 1);
}

}  // namespace

RecordStream::RecordStream(int fd, std::size_t blockSize, std::size_t limit)
    : fd_(fd),
      limit_(std::max<std::size_t>(limit, 1)),
      capacity_(std::min(bufferFor(fd, blockSize), limit_)),
      block_(capacity_),
      buf_(static_cast<char*>(std::malloc(capacity_))) {
  if (!buf_) throw std::bad_alloc();
}

RecordStream::~RecordStream() = default;

bool RecordStream::refill() {
  if (eof_) return false;
  if (pos_ > 0) {
    // What is read already goes; the record in progress moves to the front.
    std::memmove(buf_.get(), buf_.get() + pos_, size_ - pos_);
    base_ += pos_;
    size_ -= pos_;
    pos_ = 0;
  }
  std::size_t wanted = capacity_;
  if (size_ == capacity_) {
    // One record fills the whole buffer: only then does it grow.
    wanted = capacity_ <= limit_ / 2 ? capacity_ * 2 : limit_;
  } else if (capacity_ > block_ && size_ < block_) {
    // Past a long record, the buffer gives its room back.
    wanted = block_;
  }
  if (wanted != capacity_) {
    auto* moved = static_cast<char*>(std::realloc(buf_.get(), wanted));
    if (moved == nullptr) throw std::bad_alloc();
    (void)buf_.release();
    buf_.reset(moved);
    capacity_ = wanted;
  }
  for (;;) {
    ssize_t n =
        pread(fd_, buf_.get() + size_, capacity_ - size_, static_cast<off_t>(base_ + size_));
    if (n > 0) {
      size_ += static_cast<std::size_t>(n);
      lastByte_ = buf_.get()[size_ - 1];
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    failed_ = n < 0;
    eof_ = true;
    return false;
  }
}

void RecordStream::gap(std::size_t from, std::size_t to) {
  if (gaps_ && to > from) gaps_(std::string_view(buf_.get() + from, to - from), line_);
}

namespace {

// Whether the line from `at` may be `text` with white space around it: it
// is, or it runs on past `end`, where the buffer ends.
bool mayBe(const char* at, const char* end, std::string_view text) {
  auto space = [end](const char* p) { return p < end && *p != '\n' && isWhiteSpace(*p); };
  while (space(at)) ++at;
  if (static_cast<std::size_t>(end - at) <= text.size()) return true;
  if (std::memcmp(at, text.data(), text.size()) != 0) return false;
  at += text.size();
  while (space(at)) ++at;
  return at == end || *at == '\n';
}

}  // namespace

void RecordStream::passOver(const Sought& sought) {
  const char* bytes = buf_.get();
  const char* end = bytes + size_;
  const std::string_view text = sought.text;
  std::size_t p = pos_;
  for (;;) {
    while (p < size_ && isWhiteSpace(bytes[p])) {
      if (bytes[p] == '\n') {
        pos_ = p + 1;
        ++line_;
      }
      ++p;
    }
    if (p == size_) return;
    // Where the sought field starts, and the line breaks left after it.
    const char* at = bytes + p;
    unsigned left = 9;
    if (sought.any && sought.field == Field::booking) {
      // A word that may run on past the buffer is left to the caller.
      if (size_ - p <= text.size() ||
          (std::memcmp(at, text.data(), text.size()) == 0 && isWhiteSpace(at[text.size()]))) {
        return;
      }
    } else if (sought.any) {
      auto before = static_cast<unsigned>(sought.field);
      at = skipLineBreaks(at, end, before);
      if (before > 0 || mayBe(at, end, text)) return;
      left -= static_cast<unsigned>(sought.field);
    }
    const char* after = skipLineBreaks(at, end, left);
    line_ += 9 - left;
    pos_ = p = static_cast<std::size_t>(after - bytes);
    if (left > 0) {
      skipping_ = left;
      return;
    }
    tail_ = {};
  }
}

bool RecordStream::skipToEnd() {
  while (read(Sought{Field::booking, {}, false}) != nullptr) {
  }
  return !failed_;
}

const RawRecord* RecordStream::read(const std::optional<Sought>& sought) {
  for (;;) {
    const char* bytes = buf_.get();
    if (skipping_ > 0) {
      const unsigned left = skipping_;
      const char* after = skipLineBreaks(bytes + pos_, bytes + size_, skipping_);
      line_ += left - skipping_;
      pos_ = static_cast<std::size_t>(after - bytes);
      if (skipping_ > 0) {
        if (!refill()) {
          // The file ends inside the record passed over: its last line is
          // the bytes after its last line break, if any.
          const bool cut = lastByte_ != '\n';
          tail_ = {9 - skipping_ + (cut ? 1 : 0), !cut};
          skipping_ = 0;
          return nullptr;
        }
        continue;
      }
      tail_ = {};
    }
    if (sought) {
      passOver(*sought);
      if (skipping_ > 0) continue;
    }
    // Blank lines and white space before the word; whole lines are gaps,
    // the white space on the word's own line belongs to its record.
    std::size_t p = pos_;
    while (p < size_ && isWhiteSpace(bytes[p])) {
      if (bytes[p] == '\n') {
        gap(pos_, p + 1);
        pos_ = p + 1;
        ++line_;
      }
      ++p;
    }
    // A refill may move the bytes, so reading starts over after one.
    if (p == size_ && !eof_) {
      if (full()) return frameLong();
      refill();
      continue;
    }
    if (p == size_) {
      gap(pos_, size_);
      pos_ = size_;
      return nullptr;
    }
    // The record needs its nine line breaks and the byte after it, unless
    // the file ends first.
    std::size_t lineBreaks[9];
    const unsigned take = findLineBreaks(bytes, p, size_, 9, lineBreaks);
    if ((take < 9 || lineBreaks[8] + 1 == size_) && !eof_) {
      if (full()) return frameLong();
      refill();
      continue;
    }

    RawRecord& r = record_;
    r.cut = false;
    r.line = line_;
    r.start = base_ + pos_;
    r.lead = std::string_view(bytes + pos_, p - pos_);
    std::size_t lineEnd = take > 0 ? lineBreaks[0] : size_;
    // Mostly the word is its line's only text, told without a loop.
    std::size_t word = lineEnd;
    if (holdsWhiteSpace(std::string_view(bytes + p, lineEnd - p))) {
      word = p;
      while (word < lineEnd && !isWhiteSpace(bytes[word])) ++word;
    }
    r.fields[0] = std::string_view(bytes + p, word - p);
    r.rest = std::string_view(bytes + word, lineEnd - word);
    // Line k + 1 of the record runs from after the k-th line break.
    if (take == 9) {
      for (unsigned k = 1; k < kFields; ++k) {
        r.fields[k] =
            std::string_view(bytes + lineBreaks[k - 1] + 1, lineBreaks[k] - lineBreaks[k - 1] - 1);
      }
      r.lines = 9;
      r.ended = true;
      r.end = base_ + lineBreaks[8] + 1;
      r.next =
          lineBreaks[8] + 1 < size_ ? static_cast<unsigned char>(bytes[lineBreaks[8] + 1]) : -1;
      pos_ = lineBreaks[8] + 1;
    } else {
      // Cut short by the end of the file: the lines it ends with, and one
      // more if bytes follow the last line break.
      std::size_t from = lineEnd + 1;
      for (unsigned k = 1; k < kFields; ++k) {
        if (k < take) {
          r.fields[k] = std::string_view(bytes + from, lineBreaks[k] - from);
          from = lineBreaks[k] + 1;
        } else if (k == take && from < size_) {
          r.fields[k] = std::string_view(bytes + from, size_ - from);
          from = size_;
        } else {
          r.fields[k] = {};
        }
      }
      const bool unended = take > 0 && lineBreaks[take - 1] + 1 < size_;
      r.lines = take == 0 ? 1 : take + (unended ? 1 : 0);
      r.ended = take > 0 && !unended;
      r.end = base_ + size_;
      r.next = -1;
      pos_ = size_;
    }
    line_ += take;
    tail_ = {r.lines, r.ended};
    return &r;
  }
}

namespace {

// How much of each text of a cut record is kept in memory.
constexpr std::size_t kCutKept = 4096;

void keep(std::string& text, const char* from, const char* to) {
  if (text.size() < kCutKept) {
    text.append(from, std::min(static_cast<std::size_t>(to - from), kCutKept - text.size()));
  }
}

}  // namespace

const RawRecord* RecordStream::frameLong() {
  RawRecord& r = record_;
  for (std::string& text : cutTexts_) text.clear();
  std::string& lead = cutTexts_[kFields];
  std::string& rest = cutTexts_[kFields + 1];
  r.cut = true;
  r.line = line_;
  r.start = base_ + pos_;

  enum class Part { lead, word, rest, line } now = Part::lead;
  std::uint64_t wordStart = 0;
  std::uint64_t wordEnd = 0;
  std::array<std::uint64_t, kFields> lineEnd{};  // offset of each line's line break
  unsigned breaks = 0;
  std::uint64_t at = r.start;  // the file offset of buf_[0] in the loop
  char* block = buf_.get();
  while (breaks < kFields) {
    ssize_t n = pread(fd_, block, capacity_, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = n < 0;
      eof_ = true;
      break;
    }
    const char* q = block;
    const char* end = block + n;
    auto offset = [&](const char* c) { return at + static_cast<std::uint64_t>(c - block); };
    while (q < end && breaks < kFields) {
      const char* from = q;
      switch (now) {
        case Part::lead:
          while (q < end && isWhiteSpace(*q) && *q != '\n') ++q;
          keep(lead, from, q);
          if (q == end) break;
          if (*q == '\n') {
            // Only white space on the line: a blank line between records.
            ++q;
            longGap(r.start, offset(q));
            ++line_;
            r.line = line_;
            r.start = offset(q);
            lead.clear();
          } else {
            now = Part::word;
            wordStart = offset(q);
          }
          break;
        case Part::word:
          while (q < end && !isWhiteSpace(*q)) ++q;
          keep(cutTexts_[0], from, q);
          if (q < end) {
            now = Part::rest;
            wordEnd = offset(q);
          }
          break;
        case Part::rest:
        case Part::line: {
          const auto* lineBreak =
              static_cast<const char*>(std::memchr(q, '\n', static_cast<std::size_t>(end - q)));
          q = lineBreak != nullptr ? lineBreak : end;
          keep(now == Part::rest ? rest : cutTexts_[breaks], from, q);
          if (lineBreak != nullptr) {
            lineEnd[breaks++] = offset(q);
            now = Part::line;
            ++q;
          }
          break;
        }
      }
    }
    at += static_cast<std::uint64_t>(n);
  }
  const std::uint64_t fileEnd = at;
  if (now == Part::lead) {
    // Nothing but white space up to the end of the file.
    longGap(r.start, fileEnd);
    base_ = fileEnd;
    size_ = pos_ = 0;
    return nullptr;
  }
  if (now == Part::word) wordEnd = fileEnd;

  r.lead = lead;
  r.rest = rest;
  r.spans[0] = {wordStart, wordEnd - wordStart};
  r.fields[0] = cutTexts_[0];
  for (unsigned k = 1; k < kFields; ++k) {
    const std::uint64_t start = lineEnd[k - 1] + 1;
    if (k < breaks) {
      r.spans[k] = {start, lineEnd[k] - start};
    } else if (k == breaks && start < fileEnd) {
      r.spans[k] = {start, fileEnd - start};
    } else {
      r.spans[k] = {fileEnd, 0};
    }
    r.fields[k] = cutTexts_[k];
  }
  if (breaks == kFields) {
    r.lines = 9;
    r.ended = true;
    r.end = lineEnd[8] + 1;
    unsigned char after = 0;
    ssize_t n = 0;
    do {
      n = pread(fd_, &after, 1, static_cast<off_t>(r.end));
    } while (n < 0 && errno == EINTR);
    r.next = n == 1 ? after : -1;
  } else {
    const bool unended = breaks > 0 && lineEnd[breaks - 1] + 1 < fileEnd;
    r.lines = breaks == 0 ? 1 : breaks + (unended ? 1 : 0);
    r.ended = breaks > 0 && !unended;
    r.end = fileEnd;
    r.next = -1;
  }
  // Reading goes on after the record, with an empty buffer.
  base_ = r.end;
  size_ = pos_ = 0;
  line_ += breaks;
  tail_ = {r.lines, r.ended};
  return &r;
}

void RecordStream::longGap(std::uint64_t from, std::uint64_t to) {
  if (!gaps_) return;
  readBack(from, to - from, [&](std::string_view piece) { gaps_(piece, line_); });
}

RawRecord::Span RecordStream::spanOf(const RawRecord& r, Field f) const {
  const auto i = static_cast<std::size_t>(f);
  if (r.cut) return r.spans[i];
  std::string_view text = r.fields[i];
  if (text.data() == nullptr) return {r.end, 0};
  return {base_ + static_cast<std::uint64_t>(text.data() - buf_.get()), text.size()};
}

bool RecordStream::pieces(const RawRecord& r, Field f,
                          const std::function<void(std::string_view)>& sink) const {
  if (!r.cut) {
    sink(r[f]);
    return true;
  }
  const RawRecord::Span span = r.spans[static_cast<std::size_t>(f)];
  return readBack(span.offset, span.size, sink);
}

bool RecordStream::readBack(std::uint64_t offset, std::uint64_t size,
                            const std::function<void(std::string_view)>& sink) const {
  char block[std::size_t{1} << 16];
  while (size > 0) {
    ssize_t n =
        pread(fd_, block, std::min<std::uint64_t>(size, sizeof block), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sink(std::string_view(block, static_cast<std::size_t>(n)));
    offset += static_cast<std::uint64_t>(n);
    size -= static_cast<std::uint64_t>(n);
  }
  return true;
}
