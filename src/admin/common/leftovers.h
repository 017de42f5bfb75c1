// Files that a writer killed at the wrong moment leaves beside the ticket
// file: names that begin with the ticket file's name and ".velvarin-", a
// prefix nothing else uses. check names them; repair removes those that
// are surely a writer's leftovers, the one removal by name the writers'
// protocol allows.
#ifndef VELVARIN_ADMIN_COMMON_LEFTOVERS_H_
#define VELVARIN_ADMIN_COMMON_LEFTOVERS_H_

#include <string>
#include <string_view>
#include <vector>

#include "admin/common/run.h"

struct Leftover {
  enum class Kind {
    secondName,  // a hard link to the ticket file, of a creator killed before it removed it
    temporary,   // a regular file that no writer holds, of a killed rewrite or creator
    held,        // a regular file that a writer holds locked: at work on it now
    other,       // no regular file: not what a writer leaves, and left alone
  };
  std::string name;  // as check and repair name it
  Kind kind = Kind::other;
  // Whether repair removes it: it is surely a writer's leftover.
  [[nodiscard]] bool removable() const {
    return kind == Kind::secondName || kind == Kind::temporary;
  }
};

// What stands beside the ticket file that `run` names under a writer's
// name, in name order; none where the ticket file cannot be found.
std::vector<Leftover> findLeftovers(const AdminRun& run);

// What check says of a leftover.
std::string_view leftoverText(Leftover::Kind kind);

// Removes, under the writers' lock, each of `found` that is still a second
// name of the ticket file or a temporary file no writer holds, telling each
// as "NAME: what was done" on standard output. With `dryRun` it only tells.
// Returns 0, or the exit status of a failure, which it says.
int removeLeftovers(const AdminRun& run, const std::vector<Leftover>& found, bool dryRun);

#endif  // VELVARIN_ADMIN_COMMON_LEFTOVERS_H_
