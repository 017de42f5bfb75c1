// velvarin-admin edit with a scripted editor: what it stores, what it keeps
// of the bookings operators make while the editor is open, and when it
// stores nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "admin/commands/commands.h"
#include "admin_files.h"
#include "run_program.h"
#include "scratch_dir.h"

namespace {

using Environment = std::vector<std::pair<std::string, std::string>>;

// An editor that waits, once it has changed the copy, until the test lets
// it go: the test acts on the ticket file meanwhile.
const std::string kWaiting =
    "touch \"$1.editing\"\n"
    "while [ ! -e \"$1.go\" ]; do sleep 0.02; done\n"
    "rm -f \"$1.editing\" \"$1.go\"\n";

class AdminEdit : public ScratchDirTest {
 public:
  // A shell script of the scratch directory as the editor, with `words`
  // after its name: `body` finds the copy's name in its last argument.
  std::string script(const std::string& name, const std::string& body,
                     const std::string& words = "") const {
    writeFile(name, body);
    return "sh " + path(name) + (words.empty() ? "" : " " + words);
  }

  // velvarin-admin `args` with exactly `environment` of VISUAL and EDITOR;
  // `beforeExec` runs in the child after that.
  ProgramRun edit(const Environment& environment, const std::vector<std::string>& args = {"edit"},
                  const std::function<void()>& beforeExec = {}) const {
    return runAdmin(dir_.string(), args, 60, [&] {
      unsetenv("VISUAL");
      unsetenv("EDITOR");
      for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
      if (beforeExec) beforeExec();
    });
  }

  // Runs `edit` with a waiting editor that first runs `change` on the copy
  // ($1); `meanwhile` runs while the editor waits.
  ProgramRun editWhile(const std::string& change, const std::function<void()>& meanwhile,
                       const std::vector<std::string>& args = {"edit"}) {
    const std::string editor = script("editor.sh", change + "\n" + kWaiting);
    ProgramRun run;
    std::thread editing([&] { run = edit({{"EDITOR", editor}}, args); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(path("ticket.txt.edit.editing")) &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(std::filesystem::exists(path("ticket.txt.edit.editing")));
    meanwhile();
    writeFile("ticket.txt.edit.go", "");
    editing.join();
    return run;
  }

  // Two operators' bookings, made as velvarin makes them; what they added.
  std::string operatorsBook() const {
    const std::string before = readFile("ticket.txt").value_or("");
    const ProgramRun booked = runVelvarin(dir_.string(), manyBookings("operator", 2));
    EXPECT_EQ(booked.status, 0) << booked.errors;
    const std::string after = readFile("ticket.txt").value_or("");
    EXPECT_TRUE(after.starts_with(before));
    return after.substr(std::min(before.size(), after.size()));
  }
};

const std::string kEve = "42\nEve Lovelace\nZootopia\n24-12-2026\n1930\n2\n3\nAdult\n150\n\n";

// Every edit stored is journalled: the bookings it removed and added, each
// as often as it differs; beyond what an entry lists, their counts and a
// copy of the file as it was.
TEST_F(AdminEdit, JournalsTheBookingsRemovedAndAdded) {
  writeFile("ticket.txt", kAda + kBob + kJo);
  writeFile("edited", kEve + kJo + kJo);
  ASSERT_EQ(edit({{"EDITOR", script("e.sh", "cp " + path("edited") + " \"$1\"")}}).status, 0);
  const std::string ada =
      R"({"booking":42,"customer":"Ada Lovelace","movie":"Zootopia","date":"24-12-2026",)"
      R"("time":1930,"guests":2,"house":3,"type":"Adult","fee":150})";
  const std::string eve =
      R"({"booking":42,"customer":"Eve Lovelace","movie":"Zootopia","date":"24-12-2026",)"
      R"("time":1930,"guests":2,"house":3,"type":"Adult","fee":150})";
  const std::string bob =
      R"({"booking":7,"customer":"Bob, \"B\"","movie":"IT","date":"01-01-2026","time":1000,)"
      R"("guests":1,"house":1,"type":"VIP","fee":10})";
  const std::string jo =
      R"({"booking":42,"customer":"José","movie":"Zootopia","date":"25-12-2026","time":2000,)"
      R"("guests":4,"house":3,"type":"Child","fee":90})";
  EXPECT_EQ(journalEntries(readFile("ticket.txt.journal").value_or("")),
            std::vector<std::string>{
                R"({"id":1,"time":"T","user":"U","action":"edit","removed":[{"booking":)" + ada +
                R"(,"offset":0},{"booking":)" + bob + R"(,"offset":)" +
                std::to_string(kAda.size()) + R"(}],"added":[{"booking":)" + eve +
                R"(,"offset":0},{"booking":)" + jo + R"(,"offset":)" + std::to_string(kEve.size()) +
                R"(}],"check":{"file":"ticket","inode":I}})"});

  std::string many;
  for (int i = 0; i <= 2000; ++i) many += kBob;
  writeFile("ticket.txt", many);
  ASSERT_EQ(edit({{"EDITOR", script("e.sh", "sed -i 's/Bob/Rob/' \"$1\"")}}).status, 0);
  const std::string entry = journalEntries(readFile("ticket.txt.journal").value_or("")).at(1);
  const std::string last = std::to_string(2000 * kBob.size());
  EXPECT_NE(entry.find(R"("removed":2001,"removedFrom":0,"removedTo":)" + last +
                       R"(,"added":2001,"addedFrom":0,"addedTo":)" + last + R"(,"kept":")"),
            std::string::npos)
      << entry;
  const std::size_t name = entry.find(R"("kept":")") + 8;
  EXPECT_EQ(readFile(entry.substr(name, entry.find('"', name) - name)), many);
}

// An edit killed once its entry is written stores nothing; the next change
// journals that it was not made.
TEST_F(AdminEdit, KilledOnceJournalledStoresNothing) {
  writeFile("ticket.txt", kAda + kBob);
  const std::string editor = script("e.sh", "sed -i 's/Ada/Eve/' \"$1\"");
  EXPECT_EQ(killedWhenJournalled(ticketPath(),
                                 [&](const AdminRun& run) {
                                   setenv("EDITOR", editor.c_str(), 1);
                                   unsetenv("VISUAL");
                                   return editFile(run, {});
                                 }),
            0);
  EXPECT_EQ(readFile("ticket.txt"), kAda + kBob);
  std::filesystem::remove(path("ticket.txt.edit"));
  ASSERT_EQ(edit({{"EDITOR", editor}}).status, 0);
  EXPECT_EQ(readFile("ticket.txt"), kEve + kBob);
  const std::vector<std::string> entries =
      journalEntries(readFile("ticket.txt.journal").value_or(""));
  ASSERT_EQ(entries.size(), 2U);
  EXPECT_NE(entries[1].find(R"("previous":{"id":1,"made":false})"), std::string::npos);
}

// The editor chosen: $VISUAL over $EDITOR over vi, each run by the shell,
// words and all.
TEST_F(AdminEdit, EditorChosenAsTheShellRunsIt) {
  const std::string bin = path("bin");
  std::filesystem::create_directory(bin);
  writeFile("bin/vi", "#!/bin/sh\nsed -i 's/Ada/Vi/' \"$1\"\n");
  std::filesystem::permissions(bin + "/vi", std::filesystem::perms::owner_all);
  const std::string named = script("named.sh", "sed -i \"s/Ada/$1/\" \"$2\"\n");
  struct Case {
    Environment environment;
    std::string name;
  };
  const std::string path = bin + ":" + std::getenv("PATH");
  for (const Case& c : {
           Case{{{"VISUAL", named + " Visual"}, {"EDITOR", named + " Editor"}}, "Visual"},
           Case{{{"VISUAL", ""}, {"EDITOR", named + " 'Two words'"}}, "Two words"},
           Case{{{"PATH", path}}, "Vi"},
       }) {
    SCOPED_TRACE(c.name);
    writeFile("ticket.txt", kAda + kBob);
    const ProgramRun run = edit(c.environment);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.output, "");
    std::string stored = kAda + kBob;
    stored.replace(3, 3, c.name);
    EXPECT_EQ(readFile("ticket.txt"), stored);
    EXPECT_FALSE(std::filesystem::exists(this->path("ticket.txt.edit")));
  }
}

// Bookings stored while the editor is open follow the edited text, each
// readable; also after an edit that cut the file inside a booking, and one
// saved, as vim saves, by a new file renamed into place.
TEST_F(AdminEdit, BookingsMadeMeanwhileAreKept) {
  struct Case {
    const char* name;
    std::string change;
    std::string edited;      // the copy as the editor leaves it
    std::string completion;  // what makes its last booking whole
    std::vector<std::string> args;
  };
  const std::string cut = kAda + "7\nBob, \"B\"\nIT\n";
  for (const Case& c : {
           Case{"InPlace", "sed -i 's/Ada/Eve/' \"$1\"", kEve + kBob, "", {"edit"}},
           Case{"RenamedCutInsideABooking",
                "head -n 13 \"$1\" >\"$1.new\" && mv \"$1.new\" \"$1\"",
                cut,
                std::string(7, '\n'),
                {"edit", "--yes"}},
       }) {
    SCOPED_TRACE(c.name);
    writeFile("ticket.txt", kAda + kBob);
    std::string added;
    const ProgramRun run = editWhile(
        c.change, [&] { added = operatorsBook(); }, c.args);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(readFile("ticket.txt"), c.edited + c.completion + added);
    EXPECT_FALSE(std::filesystem::exists(path("ticket.txt.edit")));
    const ProgramRun found = runAdmin(dir_.string(), {"find", "1", "2", "--format", "csv"});
    EXPECT_EQ(found.output,
              "booking,customer,movie,date,time,guests,house,type,fee\r\n"
              "1,operator,Zootopia,24-12-2026,1930,2,-3,Adult,150\r\n"
              "2,operator,Zootopia,24-12-2026,1930,2,-3,Adult,150\r\n");
  }
}

// Any other change to the file while the editor is open (another
// manager's cancel, a change in place that keeps the inode and the size)
// replaces nothing: the edit is kept, and named.
TEST_F(AdminEdit, OtherChangesMeanwhileReplaceNothing) {
  struct Case {
    const char* name;
    std::function<void()> change;
    std::string after;
  };
  for (const Case& c : {
           Case{"AnotherManagersCancel",
                [this] {
                  const ProgramRun cancel = runAdmin(dir_.string(), {"cancel", "7"});
                  EXPECT_EQ(cancel.status, 0) << cancel.errors;
                },
                kAda},
           Case{"ChangedInPlace",
                [this] {
                  const int fd = open(ticketPath().c_str(), O_WRONLY);
                  EXPECT_EQ(pwrite(fd, "Ida", 3, 3), 3);
                  close(fd);
                },
                "42\nIda" + (kAda + kBob).substr(6)},
       }) {
    SCOPED_TRACE(c.name);
    writeFile("ticket.txt", kAda + kBob);
    std::filesystem::remove(path("ticket.txt.edit"));
    const ProgramRun run = editWhile("sed -i 's/Ada/Eve/' \"$1\"", c.change);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find("nothing was replaced; the edit is kept in ticket.txt.edit"),
              std::string::npos)
        << run.errors;
    EXPECT_EQ(readFile("ticket.txt"), c.after);
    EXPECT_EQ(readFile("ticket.txt.edit"), kEve + kBob);
  }
}

// An editor that fails or is killed changes nothing and keeps its copy;
// one that leaves the copy as it was changes nothing and leaves nothing.
TEST_F(AdminEdit, EditorsThatStoreNothing) {
  struct Case {
    const char* name;
    std::string body;
    int status;
    std::string said;
    std::optional<std::string> kept;
  };
  for (const Case& c : {
           Case{"ExitsNonZero", "sed -i 's/Ada/Eve/' \"$1\"; exit 3", 1,
                "velvarin-admin: the editor exited with status 3; nothing was changed; the edit "
                "is kept in ticket.txt.edit\n",
                kEve + kBob},
           Case{"Killed", "sed -i 's/Ada/Eve/' \"$1\"; kill -KILL $$", 1,
                " nothing was changed; the edit is kept in ticket.txt.edit\n", kEve + kBob},
           Case{"NotFound", "exec ./no-such-editor", 1,
                "velvarin-admin: the editor exited with status 127; nothing was changed; the "
                "edit is kept in ticket.txt.edit\n",
                kAda + kBob},
           Case{"ChangesNothing", "true", 0,
                "velvarin-admin: ticket.txt: the copy was not changed; nothing to store\n",
                std::nullopt},
       }) {
    SCOPED_TRACE(c.name);
    writeFile("ticket.txt", kAda + kBob);
    std::filesystem::remove(path("ticket.txt.edit"));
    const ProgramRun run = edit({{"EDITOR", script("editor.sh", c.body)}});
    EXPECT_EQ(run.status, c.status);
    EXPECT_TRUE(run.errors.ends_with(c.said)) << run.errors;
    EXPECT_EQ(readFile("ticket.txt"), kAda + kBob);
    EXPECT_EQ(readFile("ticket.txt.edit"), c.kept);
  }
}

// A copy already there (another edit's, or one kept) is neither used nor
// overwritten.
TEST_F(AdminEdit, CopyAlreadyThereIsLeftAlone) {
  writeFile("ticket.txt", kAda);
  writeFile("ticket.txt.edit", kBob);
  const ProgramRun run = edit({{"EDITOR", script("editor.sh", "sed -i 's/Ada/Eve/' \"$1\"")}});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.errors,
            "velvarin-admin: ticket.txt.edit: already there: another edit is under way, or an "
            "earlier one kept it; nothing was changed (remove it to edit anew)\n");
  EXPECT_EQ(readFile("ticket.txt"), kAda);
  EXPECT_EQ(readFile("ticket.txt.edit"), kBob);
}

// Where check finds faults in the edit, it is stored only when the manager
// says so: on the terminal, or beforehand with --yes.
TEST_F(AdminEdit, FaultsAreStoredOnlyWhenTheManagerSaysSo) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* answer;  // typed on the terminal; null: no terminal
    int status;
    bool stored;
  };
  const std::string faulty = "42\nAda Lovelace\nZootopia\n24-12-2026\n1930\nx\n3\nAdult\n150\n\n";
  for (const Case& c : {
           Case{"NoTerminal", {"edit"}, nullptr, 1, false},
           Case{"NoTerminalYes", {"edit", "--yes"}, nullptr, 0, true},
           Case{"TerminalYes", {"edit"}, "y\n", 0, true},
           Case{"TerminalNo", {"edit"}, "n\n", 1, false},
       }) {
    SCOPED_TRACE(c.name);
    writeFile("ticket.txt", kAda);
    std::filesystem::remove(path("ticket.txt.edit"));
    int keyboard = -1;
    int terminal = -1;
    if (c.answer != nullptr) {
      ASSERT_EQ(openpty(&keyboard, &terminal, nullptr, nullptr, nullptr), 0);
      const std::string typed = c.answer;
      ASSERT_EQ(write(keyboard, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    }
    const ProgramRun run =
        edit({{"EDITOR", script("editor.sh", "sed -i '6s/2/x/' \"$1\"")}}, c.args, [&] {
          if (terminal >= 0) dup2(terminal, STDIN_FILENO);
        });
    if (terminal >= 0) {
      close(terminal);
      close(keyboard);
    }
    EXPECT_EQ(run.status, c.status) << run.errors;
    EXPECT_NE(run.output.find("ticket.txt.edit:6: "), std::string::npos) << run.output;
    EXPECT_EQ(readFile("ticket.txt"), c.stored ? faulty : kAda);
    EXPECT_EQ(readFile("ticket.txt.edit"),
              c.stored ? std::nullopt : std::optional<std::string>(faulty));
    EXPECT_EQ(run.errors.find("store it with these problems?") != std::string::npos,
              c.answer != nullptr)
        << run.errors;
  }
}

}  // namespace
