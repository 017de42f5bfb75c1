// Arbitrary bytes as a ticket file, through velvarin-admin's list in every
// format, check, report and repair. Nothing may crash; every JSON line must
// parse and CSV must read back to the fields that a plain reading of the
// file gives; repair must keep those fields but for the CR of a CR LF line
// end, and leave a file that it repairs no further and whose layout check
// finds nothing to say of.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "admin/commands/commands.h"
#include "admin/common/field_rules.h"
#include "fuzz_dir.h"
#include "in_process.h"
#include "text/record_format.h"
#include "ticket_reader.h"
#include "tickets/ticket_file.h"

namespace {

using fields = std::vector<std::string>;

// The records as readRecord reads them, line breaks taken off.
std::vector<fields> plainReading(const std::string& path) {
  std::vector<fields> all;
  TicketReader reader(path);
  while (auto record = reader.readRecord()) {
    fields f;
    for (std::size_t i = 0; i < record->size(); ++i) {
      std::string text = (*record)[i];
      if (i > 0) text.pop_back();
      f.push_back(text);
    }
    all.push_back(f);
  }
  return all;
}

// RFC 4180, as a spreadsheet reads it: rows end with CRLF.
std::vector<fields> parseCsv(std::string_view csv) {
  std::vector<fields> rows;
  fields row;
  std::string cell;
  std::size_t at = 0;
  while (at < csv.size()) {
    if (csv[at] == '"') {
      for (++at;; ++at) {
        if (at >= csv.size()) broken("CSV: a quoted field does not end");
        if (csv[at] == '"') {
          if (at + 1 < csv.size() && csv[at + 1] == '"') {
            cell += '"';
            ++at;
          } else {
            ++at;
            break;
          }
        } else {
          cell += csv[at];
        }
      }
    } else {
      while (at < csv.size() && csv[at] != ',' && csv[at] != '\r') {
        if (csv[at] == '"' || csv[at] == '\n') broken("CSV: a bare quote or line break");
        cell += csv[at++];
      }
    }
    row.push_back(cell);
    cell.clear();
    if (at < csv.size() && csv[at] == ',') {
      ++at;
    } else if (csv.substr(at, 2) == "\r\n") {
      at += 2;
      rows.push_back(row);
      row.clear();
    } else {
      broken("CSV: a field not followed by a comma or CRLF");
    }
  }
  return rows;
}

// What a JSON reader makes of `text`, bytes that are not UTF-8 replaced.
std::string asJsonReads(const std::string& text) {
  return nlohmann::json::parse(
             nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))
      .get<std::string>();
}

// Runs `command` with its output in memory; returns that output, and its
// exit status in `status` if given.
template <typename Command>
std::string outputOf(const std::string& path, Command command, int* status = nullptr) {
  UniqueFd out = memoryFile();
  static const int discard = open("/dev/null", O_WRONLY | O_CLOEXEC);
  Output screen(out.get());
  Output errors(discard);
  AdminRun run{path, screen, errors, WriterSetup(), {}};
  const int ended = command(run);
  screen.flush();
  if (ended < 0 || ended > 2) broken("exit status out of range");
  if (status != nullptr) *status = ended;
  return contentOf(out.get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzzDir() + "/ticket.txt";
  writeBytes(path, std::string_view(reinterpret_cast<const char*>(data), size));
  // Each input starts without a journal: repair's entries would pile up
  // from input to input, and check read them all each time.
  std::remove((path + ".journal").c_str());
  const std::vector<fields> expected = plainReading(path);
  const char* const names[] = {"booking", "customer", "movie", "date", "time",
                               "guests",  "house",    "type",  "fee"};

  std::vector<fields> rows =
      parseCsv(outputOf(path, [](const AdminRun& run) { return listBookings(run, Format::csv); }));
  if (rows.empty() || rows.size() - 1 != expected.size()) broken("CSV: rows and records differ");
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (rows[i + 1] != expected[i]) broken("CSV: a field reads back differently");
  }

  const std::string json =
      outputOf(path, [](const AdminRun& run) { return listBookings(run, Format::json); });
  std::size_t record = 0;
  for (std::size_t at = 0; at < json.size(); ++record) {
    std::size_t end = json.find('\n', at);
    nlohmann::ordered_json object = nlohmann::ordered_json::parse(json.substr(at, end - at));
    at = end + 1;
    if (record >= expected.size() || object.size() != 10) broken("JSON: records differ");
    for (std::size_t f = 0; f < 9; ++f) {
      const std::string& text = expected[record][f];
      const auto& value = object.at(names[f]);
      // "-0" stays a string, so that its text reads back.
      bool number = writtenInt32(text).has_value();
      if (number ? !(value.is_number_integer() && value.get<std::int64_t>() == *writtenInt32(text))
                 : !(value.is_string() && value.get<std::string>() == asJsonReads(text))) {
        broken("JSON: a field differs");
      }
    }
  }
  if (record != expected.size()) broken("JSON: lines and records differ");

  outputOf(path, [](const AdminRun& run) { return listBookings(run, Format::table); });
  const std::string found =
      outputOf(path, [](const AdminRun& run) { return checkFile(run, true); });
  for (Field by : {Field::movie, Field::date, Field::house}) {
    for (Format how : {Format::table, Format::csv, Format::json}) {
      outputOf(path, [&](const AdminRun& run) {
        ReportOptions options;
        options.by = by;
        options.how = how;
        options.barColumns = 60;
        return reportTakings(run, options);
      });
    }
  }

  const std::string before = readBytes(path);
  int status = -1;
  const std::string told = outputOf(
      path, [](const AdminRun& run) { return repairFile(run, true); }, &status);
  if (readBytes(path) != before) broken("repair --dry-run changed the file");
  // Lines that no longer read as bookings are left as they are, where
  // check says so.
  const bool outOfStep = found.find(kOutOfStep) != std::string::npos;
  if ((status == 2) != outOfStep) broken("repair and check disagree on a file read out of step");
  if (outOfStep) {
    if (!told.empty()) broken("repair --dry-run told changes to a file read out of step");
    if (outputOf(
            path, [](const AdminRun& run) { return repairFile(run, false); }, &status) != "" ||
        status != 2 || readBytes(path) != before) {
      broken("repair changed a file read out of step");
    }
    return 0;
  }
  if (status != (told.empty() ? 0 : 1)) broken("repair --dry-run: status and output disagree");
  if (outputOf(
          path, [](const AdminRun& run) { return repairFile(run, false); }, &status) != told ||
      status != 0) {
    broken("repair told otherwise than its dry run, or failed");
  }
  if (told.empty() != (readBytes(path) == before)) broken("repair changed what it did not tell");
  std::vector<fields> repaired = plainReading(path);
  if (repaired.size() != expected.size()) broken("repair: records differ");
  for (std::size_t i = 0; i < expected.size(); ++i) {
    for (std::size_t f = 0; f < 9; ++f) {
      if (repaired[i][f] != withoutCrLf(expected[i][f])) broken("repair changed a field");
    }
  }
  const std::string after = readBytes(path);
  if (!outputOf(
           path, [](const AdminRun& run) { return repairFile(run, false); }, &status)
           .empty() ||
      status != 0 || readBytes(path) != after) {
    broken("a repaired file is repaired again");
  }
  const std::string checked =
      outputOf(path, [](const AdminRun& run) { return checkFile(run, false); });
  for (const char* layout :
       {": booking not followed by exactly one empty line\n", ": last line has no line break\n",
        ": booking cut short by the end of the file\n"}) {
    if (checked.find(layout) != std::string::npos) broken("check finds a repaired layout wrong");
  }
  return 0;
}
