// list and find: bookings in file order, in the format asked for.
#include <algorithm>
#include <unordered_map>

#include "admin/bookings.h"
#include "admin/commands.h"
#include "admin/shows.h"

namespace {

// Lists the bookings that `chosen` picks, in file order. With `date` set,
// only bookings of that date can be picked, and the others are passed over
// unframed. When none is picked, `none` is said, if set, with status 1.
template <typename Chosen>
int listChosen(const AdminRun& run, Format how, const Chosen& chosen,
               std::optional<std::string_view> date, const std::string& none) {
  UniqueFd fd = run.openForReading();
  if (!fd.isOpen()) return 2;
  auto next = [&](RecordStream& stream) {
    return date ? stream.readRecord(Field::date, *date) : stream.readRecord();
  };

  BookingWriter writer(run.out, how, run.terminal);
  // A table is measured in a first pass; the second one stops where the
  // first ended, should bookings be added meanwhile.
  std::uint64_t end = UINT64_MAX;
  std::size_t measured = 0;
  if (how == Format::table) {
    RecordStream stream(fd.get());
    while (const RawRecord* r = next(stream)) {
      if (!chosen(*r)) continue;
      ++measured;
      writer.measure(r->line, r->fields);
    }
    if (stream.failed()) return run.fileError(EIO);
    end = stream.size();
  }
  // A table of no bookings is nothing at all; CSV always has its header.
  if (how != Format::table || measured > 0) writer.header();
  std::size_t found = 0;
  RecordStream stream(fd.get());
  while (const RawRecord* r = next(stream)) {
    if (r->start >= end) break;
    if (!chosen(*r)) continue;
    ++found;
    writer.write(r->line, r->fields);
  }
  if (stream.failed()) return run.fileError(EIO);
  if (!none.empty() && found == 0) {
    run.say(none);
    return run.finish(1);
  }
  return run.finish(0);
}

}  // namespace

int listBookings(const AdminRun& run, Format how, const std::vector<std::string>& numbers) {
  // Each number wanted, and whether a booking had it.
  std::unordered_map<std::string_view, bool> wanted;
  for (const std::string& n : numbers) wanted.emplace(n, false);
  const int status = listChosen(run, how,
                                [&](const RawRecord& r) {
                                  if (wanted.empty()) return true;
                                  const auto number = wanted.find(r.fields[0]);
                                  if (number == wanted.end()) return false;
                                  number->second = true;
                                  return true;
                                },
                                std::nullopt, {});
  if (status == 2) return status;
  // Each number not found is named, in the order given, once; none found
  // at all is status 1.
  bool any = wanted.empty();
  for (const auto& number : wanted) any |= number.second;
  for (const std::string& n : numbers) {
    bool& found = wanted.find(n)->second;
    if (!found) run.say("no booking numbered " + n);
    found = true;
  }
  return any ? status : 1;
}

bool bookedFor(const RawRecord& r, const ShowKey& show) {
  return r[Field::date] == show.date && plainInt32(r[Field::time]) == show.time &&
         plainInt32(r[Field::house]) == show.house;
}

int listShow(const AdminRun& run, Format how, const ShowKey& show) {
  return listChosen(
      run, how, [&](const RawRecord& r) { return bookedFor(r, show); }, show.date,
      "no booking in show " + showName(show));
}
