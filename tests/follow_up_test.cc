/*
 * Checks askAnother, the y/n follow-up question. Each case feeds typed input to a MemoryConsole
 * and compares both the answer returned and every byte written to the screen. A table of cases
 * shows which answers are taken and which make the question repeat. A separate test shows that
 * input running out mid-question ends the session with status 0 instead of asking again.
 */
#include "console/follow_up.h"

#include <gtest/gtest.h>

#include "in_process.h"

namespace {

struct FollowUpCase {
  const char* name;
  std::string input;
  std::string expectedOutput;
  AnotherAnswer expected;
};

class AskAnother : public ::testing::TestWithParam<FollowUpCase> {};

TEST_P(AskAnother, TakesOnlyTheFirstLowerCaseLetter) {
  const FollowUpCase& c = GetParam();
  MemoryConsole screen(c.input);
  // The answer and the screen are both checked: the prompt's line is closed only once the question
  // ends, while a refused answer puts kWrong straight after the prompt.
  EXPECT_EQ(askAnother(screen.console(), "Again?"), c.expected);
  EXPECT_EQ(screen.output(), c.expectedOutput);
}

const char kWrong[] = "Please select (y) or (n)!\n";

// "yes", "nope" and "  no" are taken by their first letter after the leading spaces, even without
// a final line break. "Y", "maybe" and the two-byte non-ASCII line are each refused with kWrong
// before the question is asked again.
INSTANTIATE_TEST_SUITE_P(
    Answers, AskAnother,
    ::testing::Values(FollowUpCase{"Y", "y\n", "Again?\n", AnotherAnswer::again},
                      FollowUpCase{"Yes", "yes\n", "Again?\n", AnotherAnswer::again},
                      FollowUpCase{"N", "n\n", "Again?\n", AnotherAnswer::back},
                      FollowUpCase{"No", "  no\n", "Again?\n", AnotherAnswer::back},
                      FollowUpCase{"Nope", "nope", "Again?\n", AnotherAnswer::back},
                      FollowUpCase{"UpperCaseIsRefused", "Y\nN\nn\n",
                                   std::string("Again?") + kWrong + "Again?" + kWrong + "Again?\n",
                                   AnotherAnswer::back},
                      FollowUpCase{"OtherWordsAreRefused", "maybe\n\xC3\xBF\ny\n",
                                   std::string("Again?") + kWrong + "Again?" + kWrong + "Again?\n",
                                   AnotherAnswer::again}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AskAnotherAtEndOfInput, EndsTheSessionInsteadOfAskingForEver) {
  MemoryConsole screen("maybe\n");
  try {
    askAnother(screen.console(), "Again?");
    ADD_FAILURE() << "the question came back without an answer";
  } catch (const SessionEnd& end) {
    EXPECT_EQ(end.status, 0);
  }
  // The last prompt still gets its line break before SessionEnd is thrown.
  EXPECT_EQ(screen.output(), std::string("Again?") + kWrong + "Again?\n");
}

}  // namespace
