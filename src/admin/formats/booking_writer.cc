#include "admin/formats/booking_writer.h"

#include <cstring>
#include <vector>

#include "admin/formats/csv.h"
#include "admin/formats/json.h"
#include "text/record_format.h"

BookingFields KeptBooking::view() const {
  BookingFields v;
  for (std::size_t i = 0; i < kFields; ++i) v[i] = fields[i];
  return v;
}

namespace {

std::vector<Table::Column> bookingColumns(const std::vector<std::string>& more) {
  std::vector<Table::Column> columns = {{"line", true}};
  // Numbers line up on the right; the texts but the date are names.
  for (std::size_t i = 0; i < kFields; ++i) {
    const bool number = kFieldWidths[i] == 0;
    columns.push_back(
        {kFieldNames[i], number, !number && i != static_cast<std::size_t>(Field::date)});
  }
  for (const std::string& name : more) columns.push_back({name, true});
  return columns;
}

std::vector<std::string_view> cells(const std::string& line, const BookingFields& fields,
                                    const std::vector<std::string_view>& more) {
  std::vector<std::string_view> row = {line};
  row.insert(row.end(), fields.begin(), fields.end());
  row.insert(row.end(), more.begin(), more.end());
  return row;
}

// The common case at full speed: a whole record, as read, with nothing to
// quote, is its lines joined by commas. False if the record is not such.
bool writeCsvRow(Output& out, const BookingFields& fields) {
  // A line missing from a record cut short has no place in the buffer.
  for (std::string_view f : fields) {
    if (f.data() == nullptr) return false;
  }
  const char* first = fields[1].data();
  for (std::size_t i = 2; i < kFields; ++i) {
    if (fields[i].data() != fields[i - 1].data() + fields[i - 1].size() + 1) return false;
  }
  const std::string_view lines(
      first, static_cast<std::size_t>(fields[8].data() + fields[8].size() - first));
  const std::size_t size = fields[0].size() + 1 + lines.size() + 2;
  const char* word = fields[0].data();
  const std::string_view record(word, static_cast<std::size_t>(lines.data() + lines.size() - word));
  // The booking-number word holds no white space, so no line break either;
  // the rest of its line, not written, is looked at with it, which costs
  // less than looking twice and only sends a rare record the slow way.
  if (size > Output::kBlock || first < word || !csvPlainLines(record)) return false;
  char* at = out.claim(size);
  std::memcpy(at, word, fields[0].size());
  at += fields[0].size();
  *at++ = ',';
  std::memcpy(at, lines.data(), lines.size());
  for (std::size_t i = 1; i + 1 < kFields; ++i)
    at[fields[i].data() + fields[i].size() - first] = ',';
  at += lines.size();
  *at++ = '\r';
  *at = '\n';
  return true;
}

}  // namespace

BookingWriter::BookingWriter(Output& out, Format how, std::size_t terminal,
                             const std::vector<std::string>& more, bool lineInCsv)
    : out_(out),
      how_(how),
      more_(more),
      lineInCsv_(lineInCsv),
      table_(bookingColumns(more), terminal) {}

void BookingWriter::measure(std::uint64_t line, const BookingFields& fields,
                            const std::vector<std::string_view>& more) {
  if (how_ == Format::table) table_.measure(cells(std::to_string(line), fields, more));
}

void BookingWriter::header() {
  if (how_ == Format::table) {
    table_.printHeader(out_);
  } else if (how_ == Format::csv) {
    for (std::size_t i = 0; i < kFields; ++i) out_ << (i > 0 ? "," : "") << kFieldNames[i];
    for (const std::string& name : more_) out_ << ',' << name;
    out_ << (lineInCsv_ ? ",line\r\n" : "\r\n");
  }
}

void BookingWriter::write(std::uint64_t line, const BookingFields& fields,
                          const std::vector<std::string_view>& more) {
  switch (how_) {
    case Format::table:
      table_.print(out_, cells(std::to_string(line), fields, more));
      break;
    case Format::csv:
      if (more.empty() && !lineInCsv_ && writeCsvRow(out_, fields)) break;
      for (std::size_t i = 0; i < kFields; ++i) {
        if (i > 0) out_ << ',';
        writeCsvField(out_, fields[i]);
      }
      for (std::string_view value : more) {
        out_ << ',';
        writeCsvField(out_, value);
      }
      if (lineInCsv_) out_ << ',' << std::to_string(line);
      out_ << "\r\n";
      break;
    case Format::json:
      out_ << "{\"line\":" << std::to_string(line);
      for (std::size_t i = 0; i < kFields; ++i) {
        out_ << ",\"" << kFieldNames[i] << "\":";
        writeJsonValue(out_, fields[i]);
      }
      for (std::size_t i = 0; i < more.size() && i < more_.size(); ++i) {
        out_ << ",\"" << more_[i] << "\":";
        writeJsonValue(out_, more[i]);
      }
      out_ << "}\n";
      break;
  }
}
