#include "admin/common/journal_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "tickets/journal.h"
#include "tickets/show.h"
#include "tickets/unique_fd.h"

namespace {

// An entry read, held until the next one tells whether it was made. Its
// text has simdjson's padding after it, so that it is parsed where it is.
struct HeldEntry {
  std::uint64_t line = 0;
  std::string text;
  JournalKeys keys;
  bool checked = true;  // whether keys.check tells if its change stands
  // The texts of a line read by the parser, which the keys point into:
  // the parser's own strings last only until its next line.
  std::string time;
  std::string user;
  std::string action;

  [[nodiscard]] simdjson::padded_string_view json() const {
    return simdjson::padded_string_view(text.data(), text.size(), text.capacity());
  }
};

bool failed(simdjson::error_code error) { return error != simdjson::SUCCESS; }

// Reads the keys every entry has with a JSON parser, from a line in
// another shape than the writers'; false for a line that is no entry.
bool parseKeys(simdjson::ondemand::parser& parser, HeldEntry& entry) {
  simdjson::ondemand::document doc;
  simdjson::ondemand::object object;
  if (failed(parser.iterate(entry.json()).get(doc)) || failed(doc.get_object().get(object))) {
    return false;
  }
  JournalKeys& keys = entry.keys;
  std::string_view time;
  std::string_view user;
  std::string_view action;
  if (failed(object["id"].get_uint64().get(keys.id)) ||
      failed(object["time"].get_string().get(time)) ||
      failed(object["user"].get_string().get(user)) ||
      failed(object["action"].get_string().get(action))) {
    return false;
  }
  entry.time = time;
  entry.user = user;
  entry.action = action;
  keys.time = entry.time;
  keys.user = entry.user;
  keys.action = entry.action;
  keys.members = {};
  keys.previous.reset();
  simdjson::ondemand::object before;
  if (!failed(object["previous"].get_object().get(before))) {
    JournalKeys::Previous p;
    if (failed(before["id"].get_uint64().get(p.id)) ||
        failed(before["made"].get_bool().get(p.made))) {
      return false;
    }
    keys.previous = p;
  }
  const std::optional<JournalMark> mark = readJournalMark(entry.text);
  if (!mark) return false;
  // An entry without a check changed nothing, and stands.
  entry.checked = mark->check.has_value();
  if (mark->check) keys.check = *mark->check;
  return true;
}

void tell(const HeldEntry& held, Made made, const std::function<void(const JournalEntry&)>& each) {
  JournalEntry entry;
  entry.line = held.line;
  entry.id = held.keys.id;
  entry.time = held.keys.time;
  entry.user = held.keys.user;
  entry.action = held.keys.action;
  entry.members = held.keys.members;
  entry.made = made;
  entry.json = held.json();
  each(entry);
}

}  // namespace

std::string journalOf(const std::string& ticketFile) {
  struct stat st {};
  if (lstat(ticketFile.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = realpath(ticketFile.c_str(), nullptr)) {
      std::string path = real;
      free(real);  // NOLINT(cppcoreguidelines-no-malloc): realpath's own
      return journalName(path);
    }
  }
  return journalName(ticketFile);
}

int readJournal(const std::string& ticketFile, const std::function<void(const JournalEntry&)>& each,
                const std::function<void(std::uint64_t line)>& bad) {
  const std::string journal = journalOf(ticketFile);
  // The ticket file whose journal it is, where a link leads.
  const std::string lockedFile = journal.substr(0, journal.size() - journalName("").size());
  const UniqueFd fd(open(journal.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.isOpen()) return errno;
  simdjson::ondemand::parser parser;
  // Two entries' room, used in turn: the one read and the one held.
  HeldEntry entries[2];
  HeldEntry* entry = &entries[0];
  HeldEntry* held = nullptr;
  std::string buffer;
  std::uint64_t lineNo = 0;
  auto take = [&](std::string_view line) {
    ++lineNo;
    entry->line = lineNo;
    entry->text.reserve(line.size() + simdjson::SIMDJSON_PADDING);
    entry->text.assign(line);
    if (const std::optional<JournalKeys> keys = scanJournalKeys(entry->text)) {
      entry->keys = *keys;
      entry->checked = true;
    } else if (!parseKeys(parser, *entry)) {
      bad(lineNo);
      return;
    }
    if (held != nullptr) {
      Made made = Made::unconfirmed;
      const std::optional<JournalKeys::Previous>& previous = entry->keys.previous;
      if (previous && previous->id == held->keys.id) made = previous->made ? Made::yes : Made::no;
      tell(*held, made, each);
    }
    held = entry;
    entry = entry == &entries[0] ? &entries[1] : &entries[0];
  };
  constexpr std::size_t kChunk = 1 << 20;
  for (;;) {
    const std::size_t kept = buffer.size();
    buffer.resize(kept + kChunk);
    const ssize_t n = read(fd.get(), buffer.data() + kept, kChunk);
    if (n < 0) {
      if (errno == EINTR) {
        buffer.resize(kept);
        continue;
      }
      return errno;
    }
    buffer.resize(kept + static_cast<std::size_t>(n));
    std::size_t start = 0;
    for (std::size_t end; (end = buffer.find('\n', start)) != std::string::npos; start = end + 1) {
      take(std::string_view(buffer).substr(start, end - start));
    }
    buffer.erase(0, start);
    // A last line without its line break is a writer's entry half-way:
    // the next writer takes it back, and no change followed it.
    if (n == 0) break;
  }
  if (held != nullptr) {
    Made made = Made::yes;
    if (held->checked) {
      const std::size_t slash = lockedFile.rfind('/');
      const std::string dir = slash == std::string::npos ? "." : lockedFile.substr(0, slash + 1);
      const std::string name =
          slash == std::string::npos ? lockedFile : lockedFile.substr(slash + 1);
      const UniqueFd d(open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
      made = d.isOpen() && changeStands(d.get(), name, held->keys.check) ? Made::yes
                                                                         : Made::unconfirmed;
    }
    tell(*held, made, each);
  }
  return 0;
}

std::optional<std::int32_t> localDay(std::string_view utcTime) {
  std::tm utc{};
  const std::string text(utcTime);
  const char* end = strptime(text.c_str(), "%Y-%m-%dT%H:%M:%SZ", &utc);
  if (end == nullptr || *end != '\0') return std::nullopt;
  const std::time_t when = timegm(&utc);
  std::tm local{};
  if (localtime_r(&when, &local) == nullptr) return std::nullopt;
  char date[16];
  std::strftime(date, sizeof date, "%d-%m-%Y", &local);
  return dayNumber(date);
}
