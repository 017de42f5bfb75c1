// Every record of a ticket file with where it stands: its line number, its
// byte span and the exact text of each field, read as readRecord reads
// them, streaming through a bounded buffer many bytes at a time.
#ifndef VELVARIN_TICKETS_RECORD_STREAM_H_
#define VELVARIN_TICKETS_RECORD_STREAM_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "text/record_format.h"
#include "tickets/bytes.h"

// The fields of a record, in file order.
enum class Field { booking, customer, movie, date, time, guests, house, type, fee };
constexpr std::size_t kFields = 9;

// The record's fields as the ticket-file core numbers them and as the
// format names them are the same nine, in the same order.
constexpr bool namedAs(Field f, std::string_view name) {
  return kFieldNames[static_cast<std::size_t>(f)] == name;
}
static_assert(kFields == kRecordFields && namedAs(Field::booking, "booking") &&
              namedAs(Field::customer, "customer") && namedAs(Field::movie, "movie") &&
              namedAs(Field::date, "date") && namedAs(Field::time, "time") &&
              namedAs(Field::guests, "guests") && namedAs(Field::house, "house") &&
              namedAs(Field::type, "type") && namedAs(Field::fee, "fee"));

// The field that the command line or a machine format names `name`.
constexpr std::optional<Field> fieldNamed(std::string_view name) {
  for (std::size_t i = 0; i < kFields; ++i) {
    if (name == kFieldNames[i]) return static_cast<Field>(i);
  }
  return std::nullopt;
}

// One record as it stands in the file. The views are valid until the next
// record is read.
struct RawRecord {
  std::uint64_t line = 0;   // 1-based line of the booking-number word
  std::uint64_t start = 0;  // offset of the start of that line
  std::uint64_t end = 0;    // offset just past the record's last line
  // The booking-number word, then lines 2 to 9, without line breaks; a line
  // that the end of the file cut off is empty.
  std::array<std::string_view, kFields> fields;
  std::string_view lead;  // white space before the word on its line
  std::string_view rest;  // the rest of the word's line after the word
  unsigned lines = 9;     // how many of the record's nine lines the file has
  bool ended = true;      // the last of those lines ends with a line break
  // The byte after the record, if the file has one: '\n' for an empty line.
  int next = -1;
  // Set when the record is longer than the stream may hold: each view then
  // holds only the first bytes of its text, and `spans` says where the whole
  // of each field stands in the file.
  bool cut = false;
  struct Span {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
  };
  std::array<Span, kFields> spans{};

  [[nodiscard]] std::string_view operator[](Field f) const {
    return fields[static_cast<std::size_t>(f)];
  }
};

// Receives the bytes between records (white space only), in order and
// piece by piece, with the 1-based line number at which each piece begins.
using GapSink = std::function<void(std::string_view piece, std::uint64_t line)>;

class RecordStream {
 public:
  // Reads the open file `fd` from its start, `blockSize` bytes at a time;
  // the buffer grows only for a record longer than that, and never past
  // `limit` bytes: a longer record comes cut (see RawRecord::cut).
  explicit RecordStream(int fd, std::size_t blockSize = std::size_t{1} << 20,
                        std::size_t limit = SIZE_MAX);
  ~RecordStream();
  RecordStream(const RecordStream&) = delete;
  RecordStream& operator=(const RecordStream&) = delete;

  // Where the bytes between records go; none by default.
  void onGap(GapSink sink) { gaps_ = std::move(sink); }

  // readRecord: the next record, or null at the end of the file or after a
  // read error.
  const RawRecord* readRecord() { return read(std::nullopt); }
  // The same, but records whose booking-number word is surely not `number`
  // are passed over unframed, their line breaks counted a block at a time;
  // the caller still compares the word. Gaps are not handed on.
  const RawRecord* readRecord(std::string_view number) {
    return read(Sought{Field::booking, number});
  }
  // The same for one of lines 2 to 9: records whose line `f`, less the
  // white space around it, is surely not `text` are passed over.
  const RawRecord* readRecord(Field f, std::string_view text) { return read(Sought{f, text}); }
  // Passes over every record left, unframed; false after a read error.
  bool skipToEnd();
  // Hands the whole text of field `f` of `r`, the record last read, to
  // `sink`, piece by piece; false if reading it back failed.
  bool pieces(const RawRecord& r, Field f, const std::function<void(std::string_view)>& sink) const;
  // Where field `f` of `r`, the record last read, stands in the file.
  [[nodiscard]] RawRecord::Span spanOf(const RawRecord& r, Field f) const;
  // Hands `size` bytes of the file from `offset` to `sink`, piece by piece;
  // false if reading them failed or the file ended first.
  bool readBack(std::uint64_t offset, std::uint64_t size,
                const std::function<void(std::string_view)>& sink) const;

  // How the file's last record ends, once the end is reached: how many of
  // its nine lines the file has, and whether the last of them ends with a
  // line break.
  struct Tail {
    unsigned lines = 9;
    bool ended = true;
    // The line breaks that make a last record cut short whole, with the
    // empty line after it: one to end its last line where that has none,
    // one for each line it lacks, and the empty line. None for nine lines.
    [[nodiscard]] unsigned missingLineBreaks() const {
      return lines < kFields ? (ended ? 0 : 1) + static_cast<unsigned>(kFields) - lines + 1 : 0;
    }
  };
  [[nodiscard]] Tail tail() const { return tail_; }

  // True once reading the file has failed.
  [[nodiscard]] bool failed() const { return failed_; }
  // The file offset reached: the file's size, once readRecord() has returned
  // null.
  [[nodiscard]] std::uint64_t size() const { return base_ + size_; }

 private:
  // What readRecord looks for: a record whose field `field` is `text`, less
  // white space around it, or whose booking-number word is `text`.
  struct Sought {
    Field field;
    std::string_view text;
    bool any = true;  // false: none is, every record is passed over
  };
  const RawRecord* read(const std::optional<Sought>& sought);
  // Passes over, while they lie in the buffer, the records that are surely
  // not `sought`; stops where one may be, or where the buffer ends, with the
  // line breaks still to pass in skipping_.
  void passOver(const Sought& sought);
  // Makes room and reads more; false at the end of the file.
  bool refill();
  void gap(std::size_t from, std::size_t to);
  // Frames the record that starts at pos_ and does not fit in the buffer by
  // reading on through the file, keeping only the first bytes of each text.
  const RawRecord* frameLong();
  // Hands the bytes of the file in [from, to), a gap too long for the
  // buffer, to the gap sink.
  void longGap(std::uint64_t from, std::uint64_t to);
  // The buffer holds only part of one record and may grow no more.
  [[nodiscard]] bool full() const { return pos_ == 0 && size_ == capacity_ && capacity_ >= limit_; }

  int fd_;
  std::size_t limit_;
  std::size_t capacity_;
  std::size_t block_;  // the capacity the buffer goes back to
  // Grown in place where the system can (realloc), and never filled ahead:
  // a record with a 256 MiB line costs about 256 MiB, not three times that.
  struct FreeBytes {
    void operator()(char* bytes) const { std::free(bytes); }
  };
  std::unique_ptr<char, FreeBytes> buf_;
  std::size_t size_ = 0;    // bytes in buf_
  std::size_t pos_ = 0;     // where reading goes on in buf_
  std::uint64_t base_ = 0;  // the file offset of buf_[0]
  std::uint64_t line_ = 1;  // the line number at pos_
  unsigned skipping_ = 0;   // line breaks left of a record passed over
  char lastByte_ = '\n';    // the last byte read from the file
  Tail tail_;
  bool eof_ = false;
  bool failed_ = false;
  GapSink gaps_;
  RawRecord record_;
  // The first bytes of a cut record's fields, lead and rest.
  std::array<std::string, kFields + 2> cutTexts_;
};

#endif  // VELVARIN_TICKETS_RECORD_STREAM_H_
