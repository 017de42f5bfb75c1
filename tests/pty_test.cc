// The program driven interactively, on a real terminal and through pipes:
// every prompt must be visible before the program waits for its answer, or
// these tests time out.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "child.h"
#include "scratch_dir.h"

void PrintTo(Link link, std::ostream* os) {
  *os << (link == Link::terminal ? "terminal" : "pipes");
}

namespace {

class Interactive : public ScratchDirTest, public ::testing::WithParamInterface<Link> {};

using Dialogue = std::vector<std::pair<std::string, std::string>>;

// Waits for each prompt in turn and types its answer.
void converse(Child& child, const Dialogue& dialogue) {
  for (const auto& [prompt, answer] : dialogue) {
    ASSERT_TRUE(child.waitFor(prompt)) << "never saw: " << prompt << "\nscreen:\n"
                                       << child.output();
    child.type(answer);
  }
}

TEST_P(Interactive, PromptsShowBeforeEachAnswerAndTheBookingIsStored) {
  Child terminal(dir_.string(), GetParam());
  ASSERT_TRUE(terminal.started());
  const Dialogue dialogue = {
      {"What is your option (1-7)? ", "1\n"},
      {"Enter Movie Booking Number (XXXX): ", "77\n"},
      {"Enter Name of Customer: ", "Ada Lovelace\n"},
      {"Enter Name of Movie: ", "Zootopia\n"},
      {"Enter Movie Schedule (DD-MM-YYYY): ", "24-12-2026\n"},
      {"Enter Time (XXXX): ", "1930\n"},
      {"Enter Number of Guests: ", "2\n"},
      {"Enter House Number: ", "3\n"},
      {"Enter Ticket Type: ", "Adult\n"},
      {"Enter Total Fee: ", "150\n"},
      {"Record insert sucessful!", ""},
      {"Add another record (y/n)?", "n\n"},
      {"What is your option (1-7)? ", "4\n"},
      {"Enter booking number: ", "77\n"},
      {"Name: Ada Lovelace", ""},
      {"Find another record (y/n)?", "n\n"},
      {"What is your option (1-7)? ", "7\n"},
      {"See you next time :)", ""},
  };
  converse(terminal, dialogue);
  EXPECT_EQ(terminal.wait(), 0);
  EXPECT_EQ(readFile("ticket.txt"),
            "77\nAda Lovelace\nZootopia\n24-12-2026\n1930\n2\n3\nAdult\n150\n\n");
}

// A customer named with the escape sequence that makes a terminal hide all
// that follows, and a movie named with a C1 control (CSI), as stored and as
// a terminal is shown them.
struct Names {
  std::string customer;
  std::string movie;
};
const Names kStored = {"Ann\x1b[8m",
                       "Zoo\xC2\x9B"
                       "2J"};
const Names kOnTerminal = {"Ann^[[8m", "ZooM-^[2J"};

std::string hostileBooking(const Names& names) {
  return "1\n" + names.customer + "\n" + names.movie + "\n24-12-2026\n1930\n2\n3\nAdult\n150\n\n";
}
// A booking after it, which must stay in sight.
const std::string kLater = "2\nBob\nZootopia\n24-12-2026\n1930\n1\n3\nAdult\n75\n\n";

// On a terminal, the listing and a search show stored control characters
// in caret notation; through a pipe, every byte as stored.
TEST_P(Interactive, StoredTextsDriveNoTerminal) {
  writeFile("ticket.txt", hostileBooking(kStored) + kLater);
  Child child(dir_.string(), GetParam());
  ASSERT_TRUE(child.started());
  converse(child, {{"What is your option (1-7)? ", "2\n"},
                   {"What is your option (1-7)? ", "4\n"},
                   {"Enter booking number: ", "1\n"},
                   {"Find another record (y/n)?", "n\n"},
                   {"What is your option (1-7)? ", "7\n"},
                   {"See you next time :)", ""}});
  EXPECT_EQ(child.wait(), 0);
  const bool terminal = GetParam() == Link::terminal;
  const Names& shown = terminal ? kOnTerminal : kStored;
  // The terminal's own line discipline ends each line with CR LF.
  const auto onScreen = [&](std::string text) {
    for (std::size_t at = 0; terminal && (at = text.find('\n', at)) != std::string::npos; at += 2) {
      text.insert(at, 1, '\r');
    }
    return text;
  };
  const std::string& screen = child.output();
  // Appended, not summed: GCC's optimiser warns of a literal added to a
  // temporary string.
  std::string listing = "\n";
  listing.append(hostileBooking(shown)).append(kLater).append("\n\n--<:Main Menu:>--\n");
  EXPECT_NE(screen.find(onScreen(listing)), std::string::npos) << screen;
  std::string found = "\nName: ";
  found.append(shown.customer).append("\nMovie name: ").append(shown.movie).append("\n");
  EXPECT_NE(screen.find(onScreen(found)), std::string::npos) << screen;
  if (terminal) {
    EXPECT_EQ(screen.find('\x1b'), std::string::npos);
    EXPECT_EQ(screen.find("\xC2\x9B"), std::string::npos);
  }
  EXPECT_EQ(readFile("ticket.txt"), hostileBooking(kStored) + kLater);
}

INSTANTIATE_TEST_SUITE_P(Links, Interactive, ::testing::Values(Link::terminal, Link::pipes),
                         [](const auto& info) {
                           return info.param == Link::terminal ? "Terminal" : "Pipes";
                         });

class PtyTest : public ScratchDirTest {};

TEST_F(PtyTest, EndOfInputKeyEndsTheSession) {
  Child terminal(dir_.string(), Link::terminal);
  ASSERT_TRUE(terminal.started());
  ASSERT_TRUE(terminal.waitFor("What is your option (1-7)? "));
  terminal.type("6\n");
  ASSERT_TRUE(terminal.waitFor("What is your option (1-6)? "));
  terminal.type("\x04");
  EXPECT_EQ(terminal.wait(), 0);
  EXPECT_FALSE(readFile("ticket.txt"));
}

}  // namespace
