// Finding people: list and find by a text in the customer's name or the
// movie, whatever its case and accents, and by a show day.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "admin/common/booking_filter.h"
#include "admin_files.h"
#include "run_program.h"
#include "scratch_dir.h"

namespace {

using namespace std::string_literals;

// One folding case: `found` is whether a TextSearch built from `wanted` reports a match somewhere
// within `text`.
struct Search {
  const char* name;
  std::string wanted;
  std::string text;
  bool found;
};

// gtest prints a case by its name alone, so failures name the case rather than dumping its
// strings.
void PrintTo(const Search& s, std::ostream* os) { *os << s.name; }

// Folding applies to both sides, so an accent or a capital in the wanted text matters no more than
// one in the stored text. Bytes that are not UTF-8 are compared as they stand and never merge with
// their neighbours into a character.
const Search kSearches[] = {
    {"CaseAside", "ada", "Ada Lovelace", true},
    {"WithinTheText", "LOVE", "Ada Lovelace", true},
    {"NotThere", "hopper", "Ada Lovelace", false},
    {"AccentAside", "zoe", "Zo\u00EB", true},
    {"CaseAndAccentAside", "ZOE", "zo\u00EB", true},
    {"AccentWantedToo", "Zo\u00EB", "ZOE", true},
    {"AccentsInEveryWord", "jose nunez", "Jos\u00E9 N\u00FA\u00F1ez", true},
    {"ADecomposedAccent", "zo\u00EB", "Zoe\u0308", true},
    {"SharpSAsDoubleS", "strasse", "Stra\u00DFe", true},
    {"DoubleSAsSharpS", "STRA\u00DFE", "STRASSE", true},
    {"GreekCase", "\u03BF\u03B4\u03C5\u03C3", "\u039F\u0394\u03A5\u03A3\u03A3\u0395\u03A5\u03A3",
     true},
    // No letter is made of another: o with a stroke is no o with a mark.
    {"StrokeIsNoMark", "ostergard", "\u00D8sterg\u00E5rd", false},
    {"AControlCharacterIsItself", "m\x1Bv", "M\x1BV", true},
    // A name stored in Latin-1 is not UTF-8: it finds only its own bytes.
    {"Latin1NotAsUtf8", "zoe", "Zo\xEB", false},
    {"Latin1AsItsBytes", "ZO\xEB", "zo\xEB", true},
    {"Utf8NotAsLatin1", "zo\xEB", "Zo\u00EB", false},
    // A byte that is not UTF-8 is never part of a character.
    {"StrayByteNotInACharacter", "\xA9", "\u00A9 2026", false},
    {"LeadByteNotInACharacter", "a\xEA", "a\uA66E", false},
    {"StrayBytesAmongLetters",
     "b\xFF\xFE"
     "c",
     "AB\xFF\xFE"
     "CD",
     true},
};

class FoldedSearch : public ::testing::TestWithParam<Search> {};

// The search is built once from `wanted` and asked only whether it occurs in `text`.
TEST_P(FoldedSearch, SetsCaseAndAccentsAside) {
  const Search& s = GetParam();
  EXPECT_EQ(TextSearch(s.wanted).foundIn(s.text), s.found);
}

// The case name becomes the test name, so each name in kSearches must be unique and a valid gtest
// identifier.
INSTANTIATE_TEST_SUITE_P(Admin, FoldedSearch, ::testing::ValuesIn(kSearches),
                         [](const auto& info) { return std::string(info.param.name); });

// A search is empty when nothing remains after folding: the empty string, and combining marks with
// no letter to sit on. A lone byte that is not UTF-8 is kept as itself, so it still leaves
// something to look for.
TEST(FoldedSearchText, NothingToLookForOnceFolded) {
  EXPECT_TRUE(TextSearch("").empty());
  EXPECT_TRUE(TextSearch("\u0301\u0308").empty());
  EXPECT_FALSE(TextSearch("\xCC").empty());
}

// The day a customer calls about: two Zoës, one stored in Latin-1, a
// José, and two bookings numbered 2.
const std::string kCalls =
    "1\nZo\u00EB Martin\nAm\u00E9lie\n24-12-2026\n1930\n2\n1\nAdult\n150\n\n"
    "2\nZOE BROWN\nZootopia\n25-12-2026\n2000\n1\n3\nChild\n90\n\n"
    "3\nJos\u00E9 N\u00FA\u00F1ez\nInside Out\n24-12-2026\n2115\n4\n3\nAdult\n300\n\n"
    "4\nZo\xEB Latin\nIT\n24-12-2026\r\n1930\n1\n1\nAdult\n75\n\n"
    "2\nBob\nAm\u00E9lie\n24-12-2026\n1930\n1\n1\nVIP\n100\n\n";

// Each booking in kCalls takes ten lines, so `lines` holds the file line where each shown booking
// starts: 1, 11, 21, 31 and 41 for the five bookings in order.
struct Look {
  const char* name;
  std::vector<std::string> args;
  std::vector<int> lines;  // of the bookings shown
  int status;
  std::string errors;
};

void PrintTo(const Look& l, std::ostream* os) { *os << l.name; }

const Look kLooks[] = {
    {"CustomerListed", {"list", "--customer", "zoe"}, {1, 11}, 0, ""},
    {"CustomerFound", {"find", "--customer", "Zo\u00CB"}, {1, 11}, 0, ""},
    {"CustomerInAnotherWord", {"list", "--customer", "NUNEZ"}, {21}, 0, ""},
    {"CustomerAsStoredInLatin1", {"list", "--customer", "zo\xEB"}, {31}, 0, ""},
    {"Movie", {"list", "--movie", "AMELIE"}, {1, 41}, 0, ""},
    {"MovieFound", {"find", "--movie", "zoo"}, {11}, 0, ""},
    // The day as a day, whatever white space the file has around it.
    {"Date", {"list", "--date", "24-12-2026"}, {1, 21, 31, 41}, 0, ""},
    {"EveryPartMustHold", {"list", "--customer", "zo", "--date", "24-12-2026"}, {1, 31}, 0, ""},
    {"CustomerAndMovie", {"list", "--customer", "zoe", "--movie", "zoo"}, {11}, 0, ""},
    {"AndTheShow",
     {"list", "--show", "24-12-2026", "1930", "1", "--movie", "amelie"},
     {1, 41},
     0,
     ""},
    {"NumberAndCustomer", {"find", "2", "--customer", "bob"}, {41}, 0, ""},
    {"NumbersAndCustomer",
     {"find", "1", "3", "--customer", "zoe"},
     {1},
     0,
     "velvarin-admin: no booking numbered 3 with customer 'zoe'\n"},
    {"NumberOfAnother",
     {"find", "3", "--customer", "zoe", "--date", "24-12-2026"},
     {},
     1,
     "velvarin-admin: no booking numbered 3 with customer 'zoe' and date 24-12-2026\n"},
    {"NoCustomerListed",
     {"list", "--customer", "hopper"},
     {},
     1,
     "velvarin-admin: no booking with customer 'hopper'\n"},
    {"NoCustomerFound",
     {"find", "--customer", "hopper", "--movie", "it", "--date", "01-01-2027"},
     {},
     1,
     "velvarin-admin: no booking with customer 'hopper', movie 'it' and date 01-01-2027\n"},
    {"NotInTheShow",
     {"list", "--show", "24-12-2026", "2115", "3", "--customer", "zoe"},
     {},
     1,
     "velvarin-admin: no booking in show 24-12-2026 2115 house 3 with customer 'zoe'\n"},
};

// Each case gets its own scratch directory, so the ticket file written by one case never reaches
// another.
class FindPeople : public ScratchDirTest, public ::testing::WithParamInterface<Look> {};

// The lines of the bookings in `json`, one object a line.
std::vector<int> linesOf(const std::string& json) {
  // `{"line":` is 8 characters long, so stoi reads the number that starts just after it and stops
  // at the comma. Searching again from at + 1 finds the next object.
  std::vector<int> lines;
  for (std::size_t at = json.find("{\"line\":"); at != std::string::npos;
       at = json.find("{\"line\":", at + 1)) {
    lines.push_back(std::stoi(json.substr(at + 8)));
  }
  return lines;
}

TEST_P(FindPeople, ShowsTheBookingsAsked) {
  const Look& l = GetParam();
  writeFile("ticket.txt", kCalls);
  std::vector<std::string> args = l.args;
  // The JSON format is forced on every case so that linesOf can read the shown bookings whatever
  // format the case asks for.
  args.insert(args.end(), {"--format", "json"});
  const ProgramRun run = runAdmin(dir_.string(), args);
  EXPECT_EQ(linesOf(run.output), l.lines) << run.output;
  EXPECT_EQ(run.status, l.status);
  EXPECT_EQ(run.errors, l.errors);
}

INSTANTIATE_TEST_SUITE_P(Admin, FindPeople, ::testing::ValuesIn(kLooks),
                         [](const auto& info) { return std::string(info.param.name); });

class FindPeopleIn : public ScratchDirTest {};

// Every format gives the line of each booking, so that cancel and amend
// can name one of several with its number.
TEST_F(FindPeopleIn, EveryFormatWithTheLine) {
  writeFile("ticket.txt", kCalls);
  const std::vector<std::string> find = {"find", "--customer", "o", "--movie", "amelie"};
  auto in = [&](const std::string& format) {
    std::vector<std::string> args = find;
    args.insert(args.end(), {"--format", format});
    return runAdmin(dir_.string(), args).output;
  };
  // The table puts the line in its own first column, right-aligned. CSV puts it last and ends rows
  // with CR LF, and JSON puts it first.
  EXPECT_EQ(
      in("table"),
      "line  booking  customer    movie   date        time  guests  house  type   fee\n"
      "   1        1  Zo\u00EB Martin  Am\u00E9lie  24-12-2026  1930       2      1  Adult  "
      "150\n"
      "  41        2  Bob         Am\u00E9lie  24-12-2026  1930       1      1  VIP    100\n");
  EXPECT_EQ(in("csv"),
            "booking,customer,movie,date,time,guests,house,type,fee,line\r\n"
            "1,Zo\u00EB Martin,Am\u00E9lie,24-12-2026,1930,2,1,Adult,150,1\r\n"
            "2,Bob,Am\u00E9lie,24-12-2026,1930,1,1,VIP,100,41\r\n");
  EXPECT_EQ(in("json"),
            "{\"line\":1,\"booking\":1,\"customer\":\"Zo\u00EB Martin\",\"movie\":\"Am\u00E9lie\","
            "\"date\":\"24-12-2026\",\"time\":1930,\"guests\":2,\"house\":1,\"type\":\"Adult\","
            "\"fee\":150}\n"
            "{\"line\":41,\"booking\":2,\"customer\":\"Bob\",\"movie\":\"Am\u00E9lie\","
            "\"date\":\"24-12-2026\",\"time\":1930,\"guests\":1,\"house\":1,\"type\":\"VIP\","
            "\"fee\":100}\n");

  // The line found names the booking to cancel among those of its number.
  const ProgramRun cancel = runAdmin(dir_.string(), {"cancel", "2", "--line", "41"});
  EXPECT_EQ(cancel.status, 0) << cancel.errors;
  EXPECT_EQ(readFile("ticket.txt"), kCalls.substr(0, kCalls.find("2\nBob")));
}

struct Misuse {
  const char* name;
  std::vector<std::string> args;
  std::string said;  // within the message
};

void PrintTo(const Misuse& m, std::ostream* os) { *os << m.name; }

// `said` need only appear somewhere in the message, so a case can pin just the part that tells it
// apart.
const Misuse kMisuses[] = {
    {"EmptyCustomer", {"list", "--customer", ""}, "a text to look for cannot be empty"},
    {"EmptyMovie", {"find", "--movie", ""}, "a text to look for cannot be empty"},
    {"MarksAlone", {"find", "--customer", "\u0308"}, "is marks alone"},
    {"NoDay", {"list", "--date", "31-02-2026"}, "'31-02-2026' is not a day written DD-MM-YYYY"},
    {"NotADate", {"find", "--date", "24/12/2026"}, "is not a day written DD-MM-YYYY"},
    {"NothingToFind", {"find"}, "NUMBER, --customer, --movie or --date is required"},
    {"OnlyAFormatToFind", {"find", "--format", "csv"}, "is required"},
};

class FindPeopleMisused : public ScratchDirTest, public ::testing::WithParamInterface<Misuse> {};

// A usage error gives status 2, nothing on standard output, and a message prefixed with the
// program's name.
TEST_P(FindPeopleMisused, IsAUsageError) {
  const Misuse& m = GetParam();
  writeFile("ticket.txt", kCalls);
  const ProgramRun run = runAdmin(dir_.string(), m.args);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.output, "");
  EXPECT_TRUE(run.errors.starts_with("velvarin-admin: ")) << run.errors;
  EXPECT_NE(run.errors.find(m.said), std::string::npos) << run.errors;
}

INSTANTIATE_TEST_SUITE_P(Admin, FindPeopleMisused, ::testing::ValuesIn(kMisuses),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
