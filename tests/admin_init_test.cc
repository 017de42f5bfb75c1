// velvarin-admin init: a box office that one group shares, made, kept
// where it stands, refused where something is in the way; and its
// operators and manager at work in it.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "in_child.h"
#include "run_program.h"
#include "scratch_dir.h"
#include "tickets/houses.h"

namespace {

// The group of the box office in the tests that act as others, and its
// people: none of them needs an entry in the user or group database.
constexpr gid_t kBoxOffice = 4200;
const UserIds kManager{4301, 4301, {kBoxOffice}};
const UserIds kOperator{4302, 4302, {kBoxOffice}};
const UserIds kOtherOperator{4303, 4303, {kBoxOffice}};
const UserIds kAnOutsider{4304, 4304, {}};

// What runs a command as `user`, for runAdmin and runVelvarin.
std::function<void()> as(const UserIds& user) {
  return [user] {
    if (!takeIds(user)) _exit(126);
  };
}

class AdminInit : public ScratchDirTest {
 public:
  struct stat statOf(const std::string& name) const {
    struct stat st {};
    EXPECT_EQ(stat(path(name).c_str(), &st), 0) << name;
    return st;
  }
  // Makes the directory box as `owner:group` with `mode`, as root would
  // for a manager.
  void makeBox(uid_t owner, gid_t group, mode_t mode) {
    std::filesystem::create_directory(path("box"));
    ASSERT_EQ(chown(path("box").c_str(), owner, group), 0);
    ASSERT_EQ(chmod(path("box").c_str(), mode), 0);
  }
  // The names in the scratch directory and below, to see that nothing
  // was made.
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_)) {
      found.insert(entry.path().lexically_relative(dir_).string());
    }
    return found;
  }
};

// "OWNER:GROUP" of this process, as init names them.
std::string ownPair() {
  const passwd* user = getpwuid(geteuid());
  const group* primary = getgrgid(getgid());
  return std::string(user != nullptr ? user->pw_name : std::to_string(geteuid())) + ':' +
         (primary != nullptr ? primary->gr_name : std::to_string(getgid()));
}

std::string groupLines(const std::string& group) {
  return "To let a user book here, root adds them to group " + group +
         " (it counts from their next login):\n  usermod -aG " + group + " USER\n";
}

TEST_F(AdminInit, MakesTheDirectoryAndItsFilesForTheGroup) {
  const ProgramRun run = runAdmin(dir_.string(), {"init", "box"});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  const std::string owner = ownPair();
  EXPECT_EQ(run.output, "made box " + owner + " 2770\nmade box/ticket.txt " + owner +
                            " 0660\nmade box/ticket.txt.journal " + owner +
                            " 0660\nmade box/houses.txt " + owner + " 0640\n" +
                            groupLines(owner.substr(owner.find(':') + 1)));
  // Whatever the umask, and in the running user's own group.
  EXPECT_EQ(statOf("box").st_mode & 07777, 02770U);
  for (const auto& [name, mode] :
       {std::pair{"box/ticket.txt", 0660U}, std::pair{"box/ticket.txt.journal", 0660U},
        std::pair{"box/houses.txt", 0640U}}) {
    SCOPED_TRACE(name);
    const struct stat st = statOf(name);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, mode);
    EXPECT_EQ(st.st_gid, getgid());
  }
  EXPECT_EQ(readFile("box/ticket.txt"), "");
  EXPECT_EQ(readFile("box/ticket.txt.journal"), "");
  // Comments alone: the houses have no limit until the manager lists them.
  const HouseTable houses = readHouses(path("box/houses.txt"));
  EXPECT_EQ(houses.error, 0);
  EXPECT_TRUE(houses.houses.empty());
  EXPECT_TRUE(houses.problems.empty());
  EXPECT_NE(readFile("box/houses.txt")->find("HOUSE SEATS"), std::string::npos);
  // The box office reads as one: an empty ticket file, an empty house table.
  EXPECT_EQ(runAdmin(path("box"), {"check"}).status, 0);
  EXPECT_EQ(runAdmin(path("box"), {"houses"}).output, "house  seats  name\n");
}

// DIR is the ticket file's directory unless given, and the files take the
// ticket file's name; paths are told as they were given.
TEST_F(AdminInit, MakesTheBoxOfficeWhereTheTicketFileIs) {
  const struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> made;
  } cases[] = {
      {"the current directory", {"init"}, {".", "ticket.txt", "ticket.txt.journal", "houses.txt"}},
      {"the directory of --file",
       {"-f", "sub/tickets.txt", "init"},
       {"sub", "sub/tickets.txt", "sub/tickets.txt.journal", "sub/houses.txt"}},
      {"DIR, with the name of --file",
       {"-f", "sub/tickets.txt", "init", "other/"},
       {"other/", "other/tickets.txt", "other/tickets.txt.journal", "other/houses.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directory(dir_);
    const ProgramRun run = runAdmin(dir_.string(), c.args);
    EXPECT_EQ(run.status, 0) << run.errors;
    // The second word of each line "made PATH OWNER:GROUP MODE", or
    // "changed" for an empty directory.
    std::vector<std::string> told;
    std::istringstream lines(run.output);
    for (std::string verb, where, rest; lines >> verb >> where && verb != "To";) {
      told.push_back(where);
      std::getline(lines, rest);
    }
    EXPECT_EQ(told, c.made);
    for (std::size_t i = 1; i < c.made.size(); ++i) {
      EXPECT_TRUE(std::filesystem::is_regular_file(path(c.made[i]))) << c.made[i];
    }
  }
}

TEST_F(AdminInit, KeepsWhatIsThereAndSaysSo) {
  std::filesystem::create_directory(path("box"));
  // An empty directory is the box office's to set up; it says "changed".
  ProgramRun run = runAdmin(dir_.string(), {"init", "box"});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_TRUE(run.output.starts_with("changed box " + ownPair() + " 2770\n")) << run.output;

  // The manager's houses, their booking and a mode of their choice stay.
  writeFile("box/houses.txt", "1 8 Studio\n");
  writeFile("box/ticket.txt", "1\nAnn\nIT\n24-12-2026\n1930\n2\n1\nAdult\n150\n\n");
  ASSERT_EQ(chmod(path("box/ticket.txt").c_str(), 0664), 0);
  run = runAdmin(dir_.string(), {"init", "box"});
  EXPECT_EQ(run.status, 0) << run.errors;
  const std::string owner = ownPair();
  EXPECT_EQ(run.output, "kept box " + owner + " 2770 (there already)\nkept box/ticket.txt " +
                            owner + " 0664 (there already)\nkept box/ticket.txt.journal " + owner +
                            " 0660 (there already)\nkept box/houses.txt " + owner +
                            " 0640 (there already)\n" +
                            groupLines(owner.substr(owner.find(':') + 1)));
  EXPECT_EQ(readFile("box/houses.txt"), "1 8 Studio\n");
  EXPECT_EQ(readFile("box/ticket.txt"), "1\nAnn\nIT\n24-12-2026\n1930\n2\n1\nAdult\n150\n\n");
  EXPECT_EQ(statOf("box/ticket.txt").st_mode & 07777, 0664U);
}

// Whatever stands in the way is said, with what to run about it, and then
// nothing at all is made or changed.
TEST_F(AdminInit, RefusesWhatStandsInTheWayAndMakesNothing) {
  const struct Case {
    const char* name;
    std::function<void(AdminInit&)> make;
    std::vector<std::string> args;
    const UserIds* user;  // run as this user; root alone can
    std::string message;
  } cases[] = {
      {"DIR is a file",
       [](AdminInit& t) { t.writeFile("box", ""); },
       {"init", "box"},
       nullptr,
       "velvarin-admin: box: not a directory\n"},
      {"an unknown group",
       [](AdminInit&) {},
       {"init", "box", "--group", "no-such-group"},
       nullptr,
       "velvarin-admin: --group: group 'no-such-group' is unknown\n"},
      {"a group number out of range",
       [](AdminInit&) {},
       {"init", "box", "--group", "4294967295"},
       nullptr,
       "velvarin-admin: --group: group '4294967295' is unknown\n"},
      {"a file the group may not write",
       [](AdminInit& t) {
         t.makeBox(geteuid(), getgid(), 02770);
         t.writeFile("box/ticket.txt", "");
         ASSERT_EQ(chmod(t.path("box/ticket.txt").c_str(), 0640), 0);
       },
       {"init", "box"},
       nullptr,
       "velvarin-admin: box/ticket.txt: its mode 0640 keeps the group out; run chmod 0660 "
       "box/ticket.txt\n"},
      {"a directory of files that is not shared",
       [](AdminInit& t) {
         t.makeBox(geteuid(), getgid(), 0755);
         t.writeFile("box/notes", "mine");
       },
       {"init", "box"},
       nullptr,
       "set-group-ID, and writing by its group alone; run chgrp "},
      {"a file of another group",
       [](AdminInit& t) {
         t.makeBox(kManager.uid, kBoxOffice, 02770);
         t.writeFile("box/houses.txt", "1 8\n");
         ASSERT_EQ(chown(t.path("box/houses.txt").c_str(), kManager.uid, kManager.gid), 0);
       },
       {"init", "box", "--group", "4200"},
       &kManager,
       "velvarin-admin: box/houses.txt: its group is 4301, not 4200; run chgrp 4200 "
       "box/houses.txt && chmod 0640 box/houses.txt\n"},
      {"a group the user is not in",
       [](AdminInit&) {},
       {"init", "box", "--group", "4200"},
       &kAnOutsider,
       "velvarin-admin: this user is not a member of group 4200, so nothing can be given to it "
       "(chown fails)"},
      {"a ticket file an operator's console made",
       [](AdminInit& t) {
         t.makeBox(kManager.uid, kBoxOffice, 02770);
         t.writeFile("box/ticket.txt", "");
         ASSERT_EQ(chown(t.path("box/ticket.txt").c_str(), kOperator.uid, kBoxOffice), 0);
         ASSERT_EQ(chmod(t.path("box/ticket.txt").c_str(), 0644), 0);
       },
       {"init", "box", "--group", "4200"},
       &kManager,
       "velvarin-admin: box/ticket.txt: it belongs to 4302, so cancel, amend and repair run by "
       "4301 would refuse it, its mode 0644 keeps the group out; run as root chown 4301:4200 "
       "box/ticket.txt && chmod 0660 box/ticket.txt\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.user != nullptr && !canActAsOthers()) continue;
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directory(dir_);
    // Others may enter the scratch directory, not write it.
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
    c.make(*this);
    const std::set<std::string> before = names();
    const ProgramRun run =
        runAdmin(dir_.string(), c.args, 60, c.user != nullptr ? as(*c.user) : nullptr);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(names(), before);
  }
}

// The box office init sets up, as its people use it: operators who are
// other users book, and the manager, who set it up, cancels in the file
// they booked into; after the rewrite the operators book on.
TEST_F(AdminInit, OperatorsBookAndTheManagerCancelsInTheBoxOffice) {
  if (!canActAsOthers()) GTEST_SKIP() << "only root can act as the manager and the operators";
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  // As root makes it for the manager, who sets it up.
  makeBox(kManager.uid, kManager.gid, 0755);
  ProgramRun run = runAdmin(dir_.string(), {"init", "box", "--group", "4200"}, 60, as(kManager));
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_TRUE(run.output.starts_with("changed box 4301:4200 2770\n")) << run.output;
  const std::string box = path("box");

  run = runVelvarin(box, manyBookings("Ann", 1), {}, 60, as(kOperator));
  EXPECT_NE(run.output.find("Record insert sucessful!"), std::string::npos) << run.output;
  run = runVelvarin(box, manyBookings("Bob", 2), {}, 60, as(kOtherOperator));
  EXPECT_NE(run.output.find("Record insert sucessful!"), std::string::npos) << run.output;

  run = runAdmin(box, {"cancel", "2"}, 60, as(kManager));
  EXPECT_EQ(run.status, 0) << run.errors;
  run = runVelvarin(box, manyBookings("Cy", 1), {}, 60, as(kOtherOperator));
  EXPECT_NE(run.output.find("Record insert sucessful!"), std::string::npos) << run.output;

  const std::string booking = "Zootopia\n24-12-2026\n1930\n2\n-3\nAdult\n150\n\n";
  EXPECT_EQ(readFile("box/ticket.txt"),
            "1\nAnn\n" + booking + "1\nBob\n" + booking + "1\nCy\n" + booking);
  const struct stat st = statOf("box/ticket.txt");
  EXPECT_EQ(st.st_uid, kManager.uid);
  EXPECT_EQ(st.st_gid, kBoxOffice);
  EXPECT_EQ(st.st_mode & 07777, 0660U);
  EXPECT_EQ(names(), (std::set<std::string>{"box", "box/houses.txt", "box/ticket.txt",
                                            "box/ticket.txt.journal"}));
}

// The closed shows' list, and the journal where a close is the change that
// makes it, take the ticket file's owner, group and mode, whatever the
// umask of the one who closes: the operators' console reads the list, and
// another member cannot make a list that the manager could not rewrite.
TEST_F(AdminInit, TheFirstCloseMakesItsFilesAsTheTicketFile) {
  if (!canActAsOthers()) GTEST_SKIP() << "only root can act as the manager and the operators";
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  makeBox(kManager.uid, kManager.gid, 0755);
  ASSERT_EQ(runAdmin(dir_.string(), {"init", "box", "--group", "4200"}, 60, as(kManager)).status,
            0);
  // As a box office set up before it kept a journal.
  ASSERT_EQ(unlink(path("box/ticket.txt.journal").c_str()), 0);
  const std::string box = path("box");
  const auto strict = [](const UserIds& user) -> std::function<void()> {
    return [user] {
      umask(077);
      if (!takeIds(user)) _exit(126);
    };
  };
  const std::vector<std::string> close = {"close", "24-12-2026", "1930", "-3"};

  ProgramRun run = runAdmin(box, close, 60, strict(kOtherOperator));
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(run.errors.starts_with("velvarin-admin: ticket.txt: it belongs to another user"))
      << run.errors;
  EXPECT_EQ(names(), (std::set<std::string>{"box", "box/houses.txt", "box/ticket.txt"}));

  run = runAdmin(box, close, 60, strict(kManager));
  ASSERT_EQ(run.status, 0) << run.errors;
  for (const char* name : {"box/closed.txt", "box/ticket.txt.journal"}) {
    SCOPED_TRACE(name);
    const struct stat st = statOf(name);
    EXPECT_EQ(st.st_uid, kManager.uid);
    EXPECT_EQ(st.st_gid, kBoxOffice);
    EXPECT_EQ(st.st_mode & 07777, 0660U);
  }
  EXPECT_EQ(readFile("box/closed.txt"), "24-12-2026 1930 -3\n");

  run = runVelvarin(box, manyBookings("Ann", 1), {}, 60, strict(kOperator));
  EXPECT_NE(run.output.find("This show is closed!"), std::string::npos) << run.output;
  run = runAdmin(box, {"open", "24-12-2026", "1930", "-3"}, 60, strict(kManager));
  EXPECT_EQ(run.status, 0) << run.errors;
  run = runVelvarin(box, manyBookings("Ann", 1), {}, 60, strict(kOperator));
  EXPECT_NE(run.output.find("Record insert sucessful!"), std::string::npos) << run.output;
  EXPECT_EQ(readFile("box/closed.txt"), "");
}

}  // namespace
