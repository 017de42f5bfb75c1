// houses: the house table, as houses.txt gives it.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "admin/commands/commands.h"
#include "admin/formats/csv.h"
#include "admin/formats/json.h"
#include "admin/formats/output.h"
#include "admin/formats/table.h"

int listHouses(const AdminRun& run, Format how) {
  const std::optional<HouseTable> houses = run.readHouseTable(true);
  if (!houses) {
    // A table that is there but cannot be read is a problem of the table,
    // as a bad line is: the console sells nothing beside it.
    struct stat st {};
    return lstat(run.housesFile().c_str(), &st) == 0 ? 1 : 2;
  }
  if (houses->error != 0) {
    // Missing at its usual place: with no table there is nothing to show.
    run.say(run.housesFile() + ": " + std::strerror(houses->error));
    return 2;
  }
  Output& out = run.out;
  if (how == Format::csv) {
    out << "house,seats,name\r\n";
    for (const House& h : houses->houses) {
      out << std::to_string(h.number) << ',' << std::to_string(h.seats) << ',';
      writeCsvField(out, h.name);
      out << "\r\n";
    }
  } else if (how == Format::json) {
    for (const House& h : houses->houses) {
      out << "{\"house\":" << std::to_string(h.number) << ",\"seats\":" << std::to_string(h.seats)
          << ",\"name\":";
      writeJsonString(out, h.name);
      out << "}\n";
    }
  } else {
    Table table({{"house", true}, {"seats", true}, {"name", false, true}}, run.terminal);
    for (const House& h : houses->houses) {
      table.measure({std::to_string(h.number), std::to_string(h.seats), h.name});
    }
    table.printHeader(out);
    for (const House& h : houses->houses) {
      table.print(out, {std::to_string(h.number), std::to_string(h.seats), h.name});
    }
  }
  return run.finish(houses->problems.empty() ? 0 : 1);
}
