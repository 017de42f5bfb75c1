/*
 * Tests a console's reading and printing against an in-memory console that takes typed input as a
 * string and captures what is printed. Each scripted read session goes through readAll, which
 * turns every read into text, so one string compares the whole session: how a bad number drops the
 * rest of its line, and how the end of input ends it with SessionEnd. fitUtf8 is checked on its
 * own and through limited reads. The output tests cover plain printing, caret notation for control
 * characters, and printStored and copyFile. Those two must show stored text to a terminal with
 * controls escaped, even when it arrives in pieces, and pass it unchanged to a byte output.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "in_process.h"

namespace {

// Reads from `input` as `steps` say and returns what each read gave, joined
// by '|'. A step is n (number), w (word), l (line), d (discard the line), or
// w/l followed by a byte limit. A wrong number shows as '?', the end of input
// as <eof>, after which nothing more is read.
std::string readAll(const std::string& input, const std::vector<std::string>& steps) {
  MemoryConsole screen(input);
  Console& console = screen.console();
  std::string got;
  try {
    for (const std::string& step : steps) {
      // A step such as "l5" gives its digits as the byte limit, and a bare letter reads with
      // kNoLimit.
      std::size_t limit = step.size() > 1 ? std::stoul(step.substr(1)) : Console::kNoLimit;
      if (!got.empty()) got += '|';
      switch (step[0]) {
        case 'n': {
          auto n = console.readNumber();
          // readNumber gives an empty optional when the text is not a number in int32 range, and
          // that shows as '?'.
          got += n ? std::to_string(*n) : "?";
          break;
        }
        case 'w':
          got += console.readWord(limit);
          break;
        case 'l':
          got += console.readLine(limit);
          break;
        case 'd':
          console.discardLine();
          got += "-";
          break;
      }
    }
  } catch (const SessionEnd& end) {
    // SessionEnd is thrown once input runs out and leaves the loop, so no step after it runs; its
    // status must be 0.
    EXPECT_EQ(end.status, 0);
    got += "<eof>";
  }
  // Only the end of input puts the cursor on a new line.
  EXPECT_EQ(screen.output(), got.ends_with("<eof>") ? "\n" : "") << "reading printed";
  return got;
}

// name becomes the gtest parameter name, so each must be a distinct identifier.
struct ReadCase {
  const char* name;
  std::string input;
  std::vector<std::string> steps;
  std::string expected;
};

class ConsoleReads : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ConsoleReads, GiveTheAnswersTyped) {
  const ReadCase& c = GetParam();
  EXPECT_EQ(readAll(c.input, c.steps), c.expected);
}

// For example, in PastInt32DropsTheLine 2147483648 overflows, so the read gives '?' and drops the
// rest of that line, 5 included, and the next read finds 7. In NumberStopsAtNonDigit, "12" is
// read, then "abc" fails and takes its line with it. In CutNeverSplitsACharacter, a limit of 5
// would end inside the two-byte character after "abcd", so only 4 bytes come back.
INSTANTIATE_TEST_SUITE_P(
    Answers, ConsoleReads,
    ::testing::Values(
        ReadCase{"PlainNumber", "42\n", {"n"}, "42"},
        ReadCase{"NumberAfterBlankLines", " \n\t\n  -17 rest\n", {"n", "l"}, "-17| rest"},
        ReadCase{"Signs", "+5 -0 +0\n", {"n", "n", "n"}, "5|0|0"},
        ReadCase{"LeadingZeros", "0042\n", {"n"}, "42"},
        ReadCase{"Int32Bounds", "2147483647 -2147483648\n", {"n", "n"}, "2147483647|-2147483648"},
        ReadCase{"PastInt32DropsTheLine", "2147483648 5\n7\n", {"n", "n"}, "?|7"},
        ReadCase{"NegativePastInt32", "-2147483649\n8\n", {"n", "n"}, "?|8"},
        ReadCase{"HugeNumber", std::string(5000, '9') + " 1\n2\n", {"n", "n"}, "?|2"},
        ReadCase{"NotANumberDropsTheLine", "abc 5\n6\n", {"n", "n"}, "?|6"},
        ReadCase{"SignWithoutDigits", "- 5\n+\n6\n", {"n", "n", "n"}, "?|?|6"},
        ReadCase{"NumberStopsAtNonDigit", "12abc\n3\n", {"n", "n", "n"}, "12|?|3"},
        ReadCase{"TypeAheadOnOneLine", "6 2 1\n", {"n", "n", "n"}, "6|2|1"},
        ReadCase{"NoInputAtAll", "", {"n"}, "<eof>"},
        ReadCase{"OnlyWhiteSpace", "  \n\t\n", {"n"}, "<eof>"},
        ReadCase{"NumberCutByEndOfInput", "5", {"n", "n"}, "5|<eof>"},
        ReadCase{"WrongNumberAtEndOfInput", "-", {"n", "n"}, "?|<eof>"},
        ReadCase{
            "Words", "  hello   world\nnext\n", {"w", "w", "w", "w"}, "hello|world|next|<eof>"},
        ReadCase{"WordLeavesRestOfLine", "Adult 500\n", {"w", "n"}, "Adult|500"},
        ReadCase{"Lines", "a b \n\nlast", {"l", "l", "l", "l"}, "a b ||last|<eof>"},
        ReadCase{"LineAfterNumberNeedsDiscard",
                 "42 junk\nBob Smith\n",
                 {"n", "d", "l"},
                 "42|-|Bob Smith"},
        ReadCase{"DiscardAtEndOfInput", "42", {"n", "d", "l"}, "42|-|<eof>"},
        ReadCase{"LineCutToLimit", "abcdefgh\nnext\n", {"l5", "l5"}, "abcde|next"},
        ReadCase{"WordCutToLimitDropsRestOfWord", "abcdefgh 12\n", {"w3", "n"}, "abc|12"},
        ReadCase{"CutNeverSplitsACharacter", "abcd\xC3\xA9z\n", {"l5"}, "abcd"},
        ReadCase{"CutKeepsAWholeCharacter", "abc\xC3\xA9z\n", {"l5"}, "abc\xC3\xA9"},
        ReadCase{"CutBeforeFourByteCharacter", "ab\xF0\x9F\x8E\xAC!\n", {"w4"}, "ab"},
        ReadCase{"LineOfOneMegabyte",
                 std::string(1 << 20, 'x') + "\nok\n",
                 {"l10", "l"},
                 "xxxxxxxxxx|ok"}),
    [](const auto& info) { return std::string(info.param.name); });

// expected is the byte count fitUtf8 returns: the longest prefix of text no longer than limit that
// does not end partway through a multi-byte sequence.
struct FitCase {
  const char* name;
  std::string text;
  std::size_t limit;
  std::size_t expected;
};

class FitUtf8 : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitUtf8, KeepsWholeCharactersOnly) {
  EXPECT_EQ(fitUtf8(GetParam().text, GetParam().limit), GetParam().expected);
}

// For "a" plus a three-byte character, limits 3 and 2 both land inside the sequence, so the count
// falls back to 1. Bytes that start or continue no complete sequence, such as stray continuation
// bytes or a lead byte followed by 'z', count as single bytes and may be cut anywhere.
INSTANTIATE_TEST_SUITE_P(
    Cuts, FitUtf8,
    ::testing::Values(FitCase{"Shorter", "short", 10, 5}, FitCase{"Exact", "exact", 5, 5},
                      FitCase{"Longer", "ascii-long", 5, 5},
                      FitCase{"InsideTwoByteCharacter", "ab\xC3\xA9", 3, 2},
                      FitCase{"InsideThreeByteCharacter", "a\xE2\x82\xAC", 3, 1},
                      FitCase{"AtThreeByteCharactersSecondByte", "a\xE2\x82\xAC", 2, 1},
                      FitCase{"OnABoundary", "\xC3\xA9\xC3\xA9", 2, 2},
                      FitCase{"StrayContinuationBytes", "abc\x80\x80\x80\x80", 4, 4},
                      FitCase{"Latin1NotUtf8", "ab\xE9z", 3, 3},
                      FitCase{"NothingFits", "\xC3\xA9", 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// print adds nothing to its text, and printLine adds one newline, even to an empty line.
TEST(ConsoleOutput, PrintsTextsAsIsAndLinesWithABreak) {
  MemoryConsole screen("");
  screen.console().print("a\t");
  screen.console().printLine("b");
  screen.console().printLine("");
  EXPECT_EQ(screen.output(), "a\tb\n\n");
}

// C0 codes show as '^' followed by the code plus 0x40 (0x1B gives '['), 0x7F shows as "^?", and
// 0x80 to 0x9F get the same form with an "M-" prefix (0x85 gives "M-^E").
TEST(CaretNotation, NamesEachControlCharacterInPrintableAscii) {
  const struct {
    std::int32_t codePoint;
    std::string_view caret;
  } controls[] = {
      {0x00, "^@"},   {0x01, "^A"},   {0x09, "^I"},   {0x0A, "^J"},   {0x1B, "^["},
      {0x1C, "^\\"},  {0x1F, "^_"},   {0x7F, "^?"},   {0x80, "M-^@"}, {0x85, "M-^E"},
      {0x9B, "M-^["}, {0x9D, "M-^]"}, {0x9F, "M-^_"},
  };
  for (const auto& c : controls) {
    EXPECT_TRUE(isControlCharacter(c.codePoint)) << c.codePoint;
    EXPECT_EQ(caretNotation(c.codePoint), c.caret) << c.codePoint;
  }
  // Negative values, printable ASCII, 0xA0 and above, and U+2028 all count as non-controls.
  for (std::int32_t other : {-1, 0x20, 0x7E, 0xA0, 0xFF, 0x2028}) {
    EXPECT_FALSE(isControlCharacter(other)) << other;
  }
}

// Texts from the ticket file, as a terminal is shown them: no control
// character reaches it, the rest stays byte for byte.
const struct StoredCase {
  // A byte output must reproduce stored unchanged; onTerminal is what a terminal output must show
  // instead.
  std::string stored;
  std::string onTerminal;
} kStoredCases[] = {
    {"Ann\x1b[8m", "Ann^[[8m"},
    {"a\tb\r\x7f\x01", "a^Ib^M^?^A"},
    {"Zo\xC3\xAB \xC2\xA0\xE2\x80\xA8!", "Zo\xC3\xAB \xC2\xA0\xE2\x80\xA8!"},  // é, NBSP, U+2028
    {"\xC2\x9B"
     "2J\xC2\x85",
     "M-^[2JM-^E"},
    {"\xC2\xC2\x9B\xC2\x1b\xC2", "\xC2M-^[\xC2^[\xC2"},        // a C2 begins no C1 control
    {"\xff\xfe\x80\x9b\xE2\x82", "\xff\xfe\x80\x9b\xE2\x82"},  // not UTF-8: as stored
    {"line\nnext\n\n", "line\nnext\n\n"},
    {"", ""},
};

TEST(ConsoleOutput, TerminalIsShownStoredTextsWithControlsInCaretNotation) {
  for (const StoredCase& c : kStoredCases) {
    // Whole, and cut in two at every byte, as blocks of a file may cut it.
    for (std::size_t cut = 0; cut <= c.stored.size(); ++cut) {
      // A fresh console for each cut keeps a byte held back from one split out of the next. The
      // expected "|" after onTerminal shows that a lead byte held at the end of the first piece is
      // resolved once the second piece or print arrives.
      MemoryConsole terminal("", ConsoleOutput::terminal);
      terminal.console().printStored(c.stored.substr(0, cut));
      terminal.console().printStored(c.stored.substr(cut));
      terminal.console().print("|");
      EXPECT_EQ(terminal.output(), c.onTerminal + "|") << c.stored << " cut at " << cut;
    }
    // A byte-output console passes stored text through with no escaping.
    MemoryConsole file("", ConsoleOutput::bytes);
    file.console().printStored(c.stored);
    EXPECT_EQ(file.output(), c.stored);
  }
}

// A file copied to a terminal a block at a time: a C1 control that a
// block's end cuts in two is still found, wherever the blocks end.
TEST(ConsoleOutput, FileIsCopiedToATerminalAsPrintStoredShowsIt) {
  std::string stored;
  std::string onTerminal;
  for (std::size_t end = 4096; end <= (std::size_t{1} << 20); end *= 2) {
    // The filler leaves stored one byte short of end, so each C1 lead byte sits at offset end-1
    // and its continuation at end. The first pass puts 4095 'a's before the pair, and the second
    // 8192-1-4097 = 4094.
    const std::string filler(end - 1 - stored.size(), 'a');
    stored += filler + "\xC2\x9B";
    onTerminal += filler + "M-^[";
  }
  // A C0 escape and a line break after all the straddling pairs check that copying escapes to the
  // file's end and keeps newlines.
  stored += "\x1b[8m\n";
  onTerminal += "^[[8m\n";
  // The same file goes to both output kinds: escaped for a terminal, byte for byte otherwise.
  for (const auto output : {ConsoleOutput::terminal, ConsoleOutput::bytes}) {
    MemoryConsole screen("", output);
    UniqueFd file = memoryFile(stored);
    ASSERT_TRUE(screen.console().copyFile(file.get()));
    screen.console().print("menu");
    const std::string& expected = output == ConsoleOutput::terminal ? onTerminal : stored;
    EXPECT_TRUE(screen.output() == expected + "menu");
  }
}

TEST(ConsoleOutput, StoredTextEndingInALeadByteKeepsItAtTheEnd) {
  MemoryConsole terminal("", ConsoleOutput::terminal);
  // A text ending in a lone lead byte is held back, since a later byte could still make it a C1
  // control.
  terminal.console().printStored("a\xC2");
  // finish writes out the held byte as is, since nothing more can follow, and reports success.
  EXPECT_TRUE(terminal.console().finish());
  EXPECT_EQ(terminal.output(), "a\xC2");
}

}  // namespace
