// close and open: the shows the console refuses, kept in closed.txt beside
// the house table. The change is made under the ticket file's lock, so
// that no booking the console stores after a close is for the closed show.
#include <string>
#include <vector>

#include "admin/commands/commands.h"
#include "admin/common/rewrite.h"
#include "admin/common/show_table.h"
#include "tickets/closed_shows.h"

namespace {

// The show named by DATE TIME HOUSE, or null when it is none (said).
std::optional<ShowKey> namedShow(const AdminRun& run, const std::vector<std::string>& words) {
  std::optional<ShowKey> show = showKeyOf(words[0], words[1], words[2]);
  if (!show) {
    run.say("'" + words[0] + " " + words[1] + " " + words[2] +
            "' is not a show: a day written DD-MM-YYYY, a time and a house");
  }
  return show;
}

}  // namespace

int closeShows(const AdminRun& run, const std::vector<std::string>& words, bool close,
               bool sayUnchanged) {
  const std::optional<ShowKey> show = namedShow(run, words);
  if (!show) return 2;
  // The lines it cannot read are told, for the console refuses their bookings.
  if (!run.readClosedShows()) return 2;
  const JournalNote journal = adminEntry(close ? "close" : "open", [&](std::uint64_t) {
    return R"("show":{"date":")" + dateText(show->day) + R"(","time":)" +
           std::to_string(show->time) + ",\"house\":" + std::to_string(show->house) + '}';
  });
  WriterSetup setup = run.writer;
  setup.journal = &journal;
  const ClosedChange change =
      close ? closeShow(run.file, *show, setup) : openShow(run.file, *show, setup);
  if (!change.status.ok()) {
    AdminRun about = run;
    about.file = change.file;
    return about.fileError(change.status);
  }
  if (!change.changed && sayUnchanged) {
    run.say(showName(*show) + (close ? " is closed already" : " is not closed"));
    return 1;
  }
  return 0;
}
