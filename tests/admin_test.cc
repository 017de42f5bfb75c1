// velvarin-admin as the manager runs it: arguments in; standard output,
// standard error, exit status and the ticket file's bytes out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "admin/commands/commands.h"
#include "admin/common/field_rules.h"
#include "admin/formats/csv.h"
#include "admin/formats/output.h"
#include "admin/formats/table.h"
#include "admin/formats/terminal_text.h"
#include "admin_files.h"
#include "in_process.h"
#include "run_program.h"
#include "scratch_dir.h"

namespace {

using namespace std::string_literals;

// A hand-edited file: CRLF lines, a number with text after it, a long
// name, a NUL, bytes that are not UTF-8, blank lines, a record cut short.
const std::string kEdited =
    "\n5 x\r\nAnn\r\nIT\r\n01-01-2026\r\n0900\r\n+1\r\n2\r\nVIP\r\n-0\r\n\r\n\n" + "6\n"s +
    std::string(30, 'N') + "\nM\0V\n02-13-2026\n1000\n1\n1\nTwo words\n5\n"s +
    "9\nBad\xFF\nIT\n03-03-2026\n1100\n1\n1\nT\n7\n\n" + "10\nCut\nIT";

const Case kCases[] = {
    // Listing.
    {"ListTable",
     kThree,
     {"list"},
     "line  booking  customer      movie     date        time  guests  house  type   fee\n"
     "   1       42  Ada Lovelace  Zootopia  24-12-2026  1930       2      3  Adult  150\n"
     "  11        7  Bob, \"B\"      IT        01-01-2026  1000       1      1  VIP     10\n"
     "  21       42  Jos\xC3\xA9          Zootopia  25-12-2026  2000       4      3  Child   90\n",
     0,
     false,
     {}},
    {"ListCsvQuotesOnlyWhatItMust",
     kThree,
     {"list", "--format", "csv"},
     "booking,customer,movie,date,time,guests,house,type,fee\r\n"
     "42,Ada Lovelace,Zootopia,24-12-2026,1930,2,3,Adult,150\r\n"
     "7,\"Bob, \"\"B\"\"\",IT,01-01-2026,1000,1,1,VIP,10\r\n"
     "42,Jos\xC3\xA9,Zootopia,25-12-2026,2000,4,3,Child,90\r\n",
     0,
     false,
     {}},
    {"ListJsonNumbersAndStrings",
     kEdited,
     {"list", "--format", "json"},
     "{\"line\":2,\"booking\":5,\"customer\":\"Ann\\r\",\"movie\":\"IT\\r\",\"date\":"
     "\"01-01-2026\\r\",\"time\":\"0900\\r\",\"guests\":\"+1\\r\",\"house\":\"2\\r\",\"type\":"
     "\"VIP\\r\",\"fee\":\"-0\\r\"}\n"
     "{\"line\":13,\"booking\":6,\"customer\":\"" +
         std::string(30, 'N') +
         "\",\"movie\":\"M\\u0000V\",\"date\":\"02-13-2026\",\"time\":1000,\"guests\":1,"
         "\"house\":1,\"type\":\"Two words\",\"fee\":5}\n"
         "{\"line\":22,\"booking\":9,\"customer\":\"Bad\xEF\xBF\xBD\",\"movie\":\"IT\",\"date\":"
         "\"03-03-2026\",\"time\":1100,\"guests\":1,\"house\":1,\"type\":\"T\",\"fee\":7}\n"
         "{\"line\":32,\"booking\":10,\"customer\":\"Cut\",\"movie\":\"IT\",\"date\":\"\","
         "\"time\":\"\",\"guests\":\"\",\"house\":\"\",\"type\":\"\",\"fee\":\"\"}\n",
     0,
     false,
     {}},
    // "-0" is no number velvarin writes: as JSON's 0 it would read back as "0".
    {"ListJsonKeepsMinusZeroAText",
     "1\nA\nIT\n01-01-2026\n1000\n-0\n0\nT\n-0\n\n",
     {"list", "--format", "json"},
     "{\"line\":1,\"booking\":1,\"customer\":\"A\",\"movie\":\"IT\",\"date\":\"01-01-2026\","
     "\"time\":1000,\"guests\":\"-0\",\"house\":0,\"type\":\"T\",\"fee\":\"-0\"}\n",
     0,
     false,
     {}},
    {"ListEmptyFile", "", {"list"}, "", 0, false, {}},
    {"ListEmptyFileAsCsvHasItsHeader",
     "",
     {"list", "--format", "csv"},
     "booking,customer,movie,date,time,guests,house,type,fee\r\n",
     0,
     false,
     {}},
    {"FindComparesText",
     kThree + "0042\nZ\nIT\n01-01-2026\n1000\n1\n1\nT\n1\n\n",
     {"find", "0042", "7", "--format", "csv"},
     "booking,customer,movie,date,time,guests,house,type,fee\r\n"
     "7,\"Bob, \"\"B\"\"\",IT,01-01-2026,1000,1,1,VIP,10\r\n"
     "0042,Z,IT,01-01-2026,1000,1,1,T,1\r\n",
     0,
     false,
     {}},
    {"FindNothing", kThree, {"find", "43"}, "", 1, true, {}},

    // Cancelling.
    {"CancelTheOnlyOne",
     kThree,
     {"cancel", "7", "--format", "csv"},
     "booking,customer,movie,date,time,guests,house,type,fee,refund\r\n"
     "7,\"Bob, \"\"B\"\"\",IT,01-01-2026,1000,1,1,VIP,10,10\r\n",
     0,
     false,
     kAda + kJo},
    {"CancelAmongSeveralNeedsALine", kThree, {"cancel", "42"}, "", 1, true, {}},
    {"CancelByLine",
     kThree,
     {"cancel", "42", "--line", "21", "--format", "json"},
     "{\"line\":21,\"booking\":42,\"customer\":\"Jos\xC3\xA9\",\"movie\":\"Zootopia\",\"date\":"
     "\"25-12-2026\",\"time\":2000,\"guests\":4,\"house\":3,\"type\":\"Child\",\"fee\":90,"
     "\"refund\":90}\n",
     0,
     false,
     kAda + kBob},
    {"CancelByAWrongLine", kThree, {"cancel", "42", "--line", "11"}, "", 1, true, {}},
    {"CancelAll",
     kThree,
     {"cancel", "42", "--all", "--format", "csv"},
     "booking,customer,movie,date,time,guests,house,type,fee,refund\r\n"
     "42,Ada Lovelace,Zootopia,24-12-2026,1930,2,3,Adult,150,150\r\n"
     "42,Jos\xC3\xA9,Zootopia,25-12-2026,2000,4,3,Child,90,90\r\n",
     0,
     false,
     kBob},
    {"CancelDryRunChangesNothing",
     kThree,
     {"cancel", "7", "--dry-run", "--format", "csv"},
     "booking,customer,movie,date,time,guests,house,type,fee,refund\r\n"
     "7,\"Bob, \"\"B\"\"\",IT,01-01-2026,1000,1,1,VIP,10,10\r\n",
     0,
     false,
     {}},
    {"CancelKeepsEveryOtherByte",
     kEdited,
     {"cancel", "6", "--format", "csv"},
     "booking,customer,movie,date,time,guests,house,type,fee,refund\r\n"
     "6," +
         std::string(30, 'N') + ",M\0V,02-13-2026,1000,1,1,Two words,5,5\r\n"s,
     0,
     false,
     "\n5 x\r\nAnn\r\nIT\r\n01-01-2026\r\n0900\r\n+1\r\n2\r\nVIP\r\n-0\r\n\r\n\n"
     "9\nBad\xFF\nIT\n03-03-2026\n1100\n1\n1\nT\n7\n\n10\nCut\nIT"},
    {"CancelARecordCutShort",
     kEdited,
     {"cancel", "10", "--format", "csv"},
     "booking,customer,movie,date,time,guests,house,type,fee,refund\r\n10,Cut,IT,,,,,,,0\r\n",
     0,
     false,
     kEdited.substr(0, kEdited.size() - 9)},
    {"CancelMissingFile", "<none>", {"cancel", "7"}, "", 2, true, {}},
    // A line of white space only after the last booking, cut short by the
    // end of the file, goes with it as well.
    {"CancelTakesTheWhiteSpaceAtTheEnd",
     kAda + kBob.substr(0, kBob.size() - 1) + " \t",
     {"cancel", "7", "--format", "csv"},
     "booking,customer,movie,date,time,guests,house,type,fee,refund\r\n"
     "7,\"Bob, \"\"B\"\"\",IT,01-01-2026,1000,1,1,VIP,10,10\r\n",
     0,
     false,
     kAda},
    // One line goes with a booking: a line of white space after its empty
    // line stays, for check to report.
    {"CancelTakesOneLineAfterTheBookingOnly",
     kBob + "  \n" + kAda,
     {"cancel", "7", "--format", "csv"},
     "booking,customer,movie,date,time,guests,house,type,fee,refund\r\n"
     "7,\"Bob, \"\"B\"\"\",IT,01-01-2026,1000,1,1,VIP,10,10\r\n",
     0,
     false,
     "  \n" + kAda},

    // Amending.
    {"AmendNamedFieldsOnly",
     kThree,
     {"amend", "7", "customer=Bob Smith", "fee=+0200", "booking=0008", "--format", "csv"},
     "booking,customer,movie,date,time,guests,house,type,fee\r\n"
     "8,Bob Smith,IT,01-01-2026,1000,1,1,VIP,200\r\n",
     0,
     false,
     kAda + "8\nBob Smith\nIT\n01-01-2026\n1000\n1\n1\nVIP\n200\n\n" + kJo},
    {"AmendKeepsTheOtherLinesOfAHandEditedRecord",
     kEdited,
     {"amend", "5", "time=1200", "--format", "csv"},
     "booking,customer,movie,date,time,guests,house,type,fee\r\n"
     "5,\"Ann\r\",\"IT\r\",\"01-01-2026\r\",\"1200\r\",\"+1\r\",\"2\r\",\"VIP\r\",\"-0\r\"\r\n",
     0,
     false,
     "\n5 x\r\nAnn\r\nIT\r\n01-01-2026\r\n1200\r\n+1\r\n2\r\nVIP\r\n-0\r\n\r\n\n" +
         kEdited.substr(kEdited.find("6\n"))},
    {"AmendAmongSeveralNeedsALine", kThree, {"amend", "42", "fee=1"}, "", 1, true, {}},
    {"AmendRefusesWhatDoesNotFit", kThree, {"amend", "7", "booking=10000"}, "", 2, true, {}},
    {"AmendRefusesALongName",
     kThree,
     {"amend", "7", "customer=" + std::string(30, 'x')},
     "",
     2,
     true,
     {}},
    {"AmendRefusesATypeOfTwoWords", kThree, {"amend", "7", "type=two words"}, "", 2, true, {}},
    {"AmendRefusesAnUnknownField", kThree, {"amend", "7", "seat=4"}, "", 2, true, {}},
    {"AmendRefusesAMissingLine", kEdited, {"amend", "10", "fee=1"}, "", 2, true, {}},

    // Checking.
    {"CheckCleanFile", kThree, {"check"}, "", 0, false, {}},
    {"CheckReportsEverythingInLineOrder",
     kEdited,
     {"check"},
     "ticket.txt:1: blank line before the first booking\n"
     "ticket.txt:2: more than the booking number on its line\n"
     "ticket.txt:2: line ends in CR\n"
     "ticket.txt:3: line ends in CR\n"
     "ticket.txt:4: line ends in CR\n"
     "ticket.txt:5: line ends in CR\n"
     "ticket.txt:6: show time '0900' is not 1000 to 2300 in plain decimal\n"
     "ticket.txt:6: line ends in CR\n"
     "ticket.txt:7: number of guests '+1' is not a 32-bit integer in plain decimal\n"
     "ticket.txt:7: line ends in CR\n"
     "ticket.txt:8: line ends in CR\n"
     "ticket.txt:9: line ends in CR\n"
     "ticket.txt:10: total fee '-0' is not a 32-bit integer in plain decimal\n"
     "ticket.txt:10: line ends in CR\n"
     "ticket.txt:11: line ends in CR\n"
     "ticket.txt:12: booking not followed by exactly one empty line\n"
     "ticket.txt:14: customer name is 30 bytes long, over 29\n"
     "ticket.txt:15: NUL byte\n"
     "ticket.txt:16: show date '02-13-2026' is not a day written DD-MM-YYYY\n"
     "ticket.txt:20: ticket type 'Two words' holds white space\n"
     "ticket.txt:22: booking not followed by exactly one empty line\n"
     "ticket.txt:23: bytes that are not valid UTF-8\n"
     "ticket.txt:34: booking cut short by the end of the file\n"
     "ticket.txt:34: last line has no line break\n",
     1,
     false,
     {}},
    // Otherwise sound bookings whose ticket type alone is wrong.
    {"CheckTicketTypeWithWhiteSpace",
     "1\nAda\nIT\n01-01-2026\n1000\n1\n1\nTwo words\n5\n\n"
     "2\nBo\nIT\n01-01-2026\n1000\n1\n1\nThirty-one-bytes-ending-in-tab\t\n5\n\n",
     {"check"},
     "ticket.txt:8: ticket type 'Two words' holds white space\n"
     "ticket.txt:18: ticket type 'Thirty-one-bytes-ending-in-tab^I' holds white space\n",
     1,
     false,
     {}},
    // An over-long text is quoted by its first bytes, whole characters only.
    {"CheckQuotesTheStartOfALongText",
     std::string("1\nAda\nIT\n01-01-2026\n") + std::string(63, '9') + "\xc3\xa9" +
         std::string(100, '9') + "\n1\n1\nT\n5\n\n",
     {"check"},
     std::string("ticket.txt:5: show time '") + std::string(63, '9') +
         "\u2026' (165 bytes) is not 1000 to 2300 in plain decimal\n",
     1,
     false,
     {}},
    {"CheckDuplicatesWarnsOnly",
     kThree,
     {"check", "--duplicates"},
     "ticket.txt:21: warning: booking number 42 used before, at line 1\n",
     0,
     false,
     {}},
    {"CheckMissingEmptyLineAtTheEnd",
     kAda.substr(0, kAda.size() - 1),
     {"check"},
     "ticket.txt:9: booking not followed by exactly one empty line\n",
     1,
     false,
     {}},
    // A long date is quoted by its start, and is no day: its bookings are
    // in no show.
    {"CheckNamesALongDateByItsStart",
     std::string("1\nA\nA\n")
         .append(100, 'D')
         .append("\n1000\n1\n1\nT\n5\n\n2\nA\nB\n")
         .append(100, 'D')
         .append("\n1000\n1\n1\nT\n5\n\n"),
     {"check"},
     std::string("ticket.txt:4: show date is 100 bytes long, over 15\nticket.txt:4: show date '")
         .append(63, 'D')
         .append("\u2026' (100 bytes) is not a day written DD-MM-YYYY\n"
                 "ticket.txt:14: show date is 100 bytes long, over 15\nticket.txt:14: show date '")
         .append(63, 'D')
         .append("\u2026' (100 bytes) is not a day written DD-MM-YYYY\n"),
     1,
     false,
     {}},
    // Lines between bookings: velvarin writes one empty line after each
    // and nothing else.
    {"CheckBlankLinesBeforeTheFirstBookingOnceARun",
     "\n\n" + kAda,
     {"check"},
     "ticket.txt:1: blank line before the first booking\n",
     1,
     false,
     {}},
    {"CheckBlankLineWithCrBeforeTheFirstBooking",
     "\r\n" + kAda,
     {"check"},
     "ticket.txt:1: line ends in CR\nticket.txt:1: blank line before the first booking\n",
     1,
     false,
     {}},
    // Before the first booking, lines of white space only count as blank,
    // as repair counts them.
    {"CheckWhiteSpaceBeforeTheFirstBookingIsBlank",
     " \t\n\n  \n" + kAda,
     {"check"},
     "ticket.txt:1: blank line before the first booking\n",
     1,
     false,
     {}},
    {"CheckWhiteSpaceWhereALaterBookingNumberShouldStand",
     kAda + "  \n" + kBob,
     {"check"},
     "ticket.txt:11: line of white space only where a booking number should stand\n",
     1,
     false,
     {}},
    {"CheckWhiteSpaceInPlaceOfTheEmptyLine",
     kAda.substr(0, kAda.size() - 1) + " \n" + kBob,
     {"check"},
     "ticket.txt:10: booking not followed by exactly one empty line\n",
     1,
     false,
     {}},
    {"CheckASecondEmptyLine",
     kAda + "\n\n" + kBob,
     {"check"},
     "ticket.txt:11: booking not followed by exactly one empty line\n",
     1,
     false,
     {}},

    // Reporting.
    {"ReportByMovie",
     kThree,
     {"report"},
     "movie     bookings  guests  fee  average  occupancy  refunds  net\n"
     "IT               1       1   10    10.00                   0   10\n"
     "Zootopia         2       6  240    40.00                   0  240\n"
     "total            3       7  250    35.71                   0  250\n",
     0,
     false,
     {}},
    {"ReportByDateGoesByTheCalendar",
     kThree + "1\nA\nIT\n31-12-2025\n1000\n1\n1\nT\n5\n\n2\nA\nIT\nsoon\n1000\n1\n1\nT\n5\n\n",
     {"report", "--by", "date", "--format", "csv"},
     "date,bookings,guests,fee,average,occupancy,refunds,net,left_out\r\n"
     "31-12-2025,1,1,5,5.00,,0,5,\r\n01-01-2026,1,1,10,10.00,,0,10,\r\n"
     "24-12-2026,1,2,150,75.00,,0,150,\r\n25-12-2026,1,4,90,22.50,,0,90,\r\n"
     "soon,1,1,5,5.00,,0,5,\r\ntotal,5,9,260,28.89,,0,260,0\r\n",
     0,
     false,
     {}},
    {"ReportByHouseGoesByNumber",
     kThree + "1\nA\nIT\n31-12-2025\n1000\n1\n10\nT\n5\n\n",
     {"report", "--by", "house", "--format", "json"},
     "{\"house\":1,\"bookings\":1,\"guests\":1,\"fee\":10,\"average\":10.00,\"occupancy\":null,"
     "\"refunds\":0,\"net\":10,\"left_out\":null}\n"
     "{\"house\":3,\"bookings\":2,\"guests\":6,\"fee\":240,\"average\":40.00,\"occupancy\":null,"
     "\"refunds\":0,\"net\":240,\"left_out\":null}\n"
     "{\"house\":10,\"bookings\":1,\"guests\":1,\"fee\":5,\"average\":5.00,\"occupancy\":null,"
     "\"refunds\":0,\"net\":5,\"left_out\":null}\n"
     "{\"house\":null,\"bookings\":4,\"guests\":8,\"fee\":255,\"average\":31.88,"
     "\"occupancy\":null,\"refunds\":0,\"net\":255,\"left_out\":0}\n",
     0,
     false,
     {}},
    // Groups are texts: "-0" is a group of its own, next to "0" as 007 is
    // to 7, and its fee counts as 0.
    {"ReportKeepsMinusZeroApartFromZero",
     "1\nA\nIT\n01-01-2026\n1000\n1\n0\nT\n5\n\n2\nA\nIT\n01-01-2026\n1000\n2\n-0\nT\n-0\n\n"
     "3\nA\nIT\n01-01-2026\n1000\n4\n007\nT\n1\n\n4\nA\nIT\n01-01-2026\n1000\n8\n7\nT\n1\n\n",
     {"report", "--by", "house", "--format", "json"},
     "{\"house\":\"-0\",\"bookings\":1,\"guests\":2,\"fee\":0,\"average\":0.00,"
     "\"occupancy\":null,\"refunds\":0,\"net\":0,\"left_out\":null}\n"
     "{\"house\":0,\"bookings\":1,\"guests\":1,\"fee\":5,\"average\":5.00,\"occupancy\":null,"
     "\"refunds\":0,\"net\":5,\"left_out\":null}\n"
     "{\"house\":7,\"bookings\":1,\"guests\":8,\"fee\":1,\"average\":0.13,\"occupancy\":null,"
     "\"refunds\":0,\"net\":1,\"left_out\":null}\n"
     "{\"house\":\"007\",\"bookings\":1,\"guests\":4,\"fee\":1,\"average\":0.25,"
     "\"occupancy\":null,\"refunds\":0,\"net\":1,\"left_out\":null}\n"
     "{\"house\":null,\"bookings\":4,\"guests\":15,\"fee\":7,\"average\":0.47,"
     "\"occupancy\":null,\"refunds\":0,\"net\":7,\"left_out\":0}\n",
     0,
     false,
     {}},
    {"ReportWithinDatesLeavesOutWhatItCannotCount",
     kThree + "1\nA\nIT\nsoon\n1000\n1\n1\nT\n5\n\n2\nA\nIT\n24-12-2026\n1000\n1\n1\nT\nfree\n\n",
     {"report", "--from", "24-12-2026", "--to", "24-12-2026", "--format", "csv"},
     "movie,bookings,guests,fee,average,occupancy,refunds,net,left_out\r\n"
     "Zootopia,1,2,150,75.00,,0,150,\r\ntotal,1,2,150,75.00,,0,150,2\r\n",
     0,
     true,
     {}},
    {"ReportRefusesABadDay", kThree, {"report", "--from", "29-02-2026"}, "", 2, true, {}},
    // Whoever reads only the table learns of the bookings left out too.
    {"ReportTableNamesWhatItLeavesOutInItsTotal",
     kThree + "1\nA\nIT\n01-01-2026\n1000\n1\n1\nT\nfree\n\n",
     {"report"},
     "movie     bookings  guests  fee  average  occupancy  refunds  net\n"
     "IT               1       1   10    10.00                   0   10\n"
     "Zootopia         2       6  240    40.00                   0  240\n"
     "total            3       7  250    35.71                   0  250  1 booking left out: "
     "guests "
     "or fee not a 32-bit integer in plain decimal\n",
     0,
     true,
     {}},

    // The command line.
    {"Version", kThree, {"--version"}, "velvarin-admin 1.3.0\n", 0, false, {}},
    {"UnknownCommand", kThree, {"delete", "7"}, "", 2, true, {}},
    {"UnknownFormat", kThree, {"list", "--format", "xml"}, "", 2, true, {}},
    {"LineAndAllTogether", kThree, {"cancel", "42", "--all", "--line", "1"}, "", 2, true, {}},
    {"OtherFile", kThree, {"-f", "other.txt", "list"}, "", 2, true, {}},
};

// Each instance gets its own scratch directory through ScratchDirTest and one kCases entry through
// GetParam.
class Commands : public ScratchDirTest, public ::testing::WithParamInterface<Case> {};

// Runs one case as the manager would, then holds standard output, the status, the presence of
// errors, the file's bytes and the directory's contents to it.
TEST_P(Commands, BehaveByteForByte) {
  const Case& c = GetParam();
  if (c.file != "<none>") writeFile("ticket.txt", c.file);
  ProgramRun run = runAdmin(dir_.string(), c.args);
  // A run that ran out of time has no status or output worth comparing, so it ends this case at
  // once.
  ASSERT_FALSE(run.timedOut);
  // Output is compared byte for byte. In the report cases the average is the fee over the guests,
  // rounded to two places: Zootopia 240 / 6 = 40.00, the total 250 / 7 = 35.71, and by house the
  // total 255 / 8 = 31.875 shown as 31.88.
  EXPECT_EQ(run.output, c.output);
  // The cases use 0 for success, 1 when nothing matched, a choice among several bookings was left
  // open or check found problems, and 2 for usage errors, values amend refuses and a missing file.
  EXPECT_EQ(run.status, c.status);
  // Only whether standard error is empty is compared here; exact messages are held to in the
  // AdminFiles tests. Streaming run.errors shows what was said when the presence does not match.
  EXPECT_EQ(!run.errors.empty(), c.errors) << run.errors;
  if (!run.errors.empty()) {
    // Every message, error or warning, opens with the program's name and a colon.
    EXPECT_TRUE(run.errors.starts_with("velvarin-admin: ")) << run.errors;
  }
  // before stays empty when the case has no file, so such a case demands that no ticket file is
  // created.
  std::optional<std::string> before;
  if (c.file != "<none>") before = c.file;
  // An optional is true only when it holds a value: a case naming a file afterwards is held to it,
  // every other case to its starting bytes. CancelARecordCutShort expects kEdited without its last
  // 9 bytes, "10\nCut\nIT" (2 + 1 + 3 + 1 + 2).
  EXPECT_EQ(readFile("ticket.txt"), c.after ? c.after : before);
  // Nothing is left beside the ticket file but the journal of a change.
  std::size_t files = 0;
  // Every entry beside the journal is counted, so a temporary copy or any other file a command
  // leaves behind shows up in the count.
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    files += entry.path().filename() != "ticket.txt.journal" ? 1 : 0;
  }
  EXPECT_EQ(files, c.file == "<none>" ? 0U : 1U);
}

// Each instance is named after its case; gtest takes only letters, digits and underscores in such
// names.
INSTANTIATE_TEST_SUITE_P(Admin, Commands, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Tests needing exact standard error, several runs, special descriptors or calls made in process
// share the scratch directory fixture.
class AdminFiles : public ScratchDirTest {};

// Several bookings of one number are listed with their lines, and the
// hint offers only what the command takes: amend has no --all.
TEST_F(AdminFiles, ChangesAreShownWithTheirLinesOnStandardError) {
  const std::string lines = "ticket.txt:1: booking 42\nticket.txt:21: booking 42\n";
  writeFile("ticket.txt", kThree);
  // Two bookings numbered 42 and neither --line nor --all: the cancel is refused with status 1.
  ProgramRun run = runAdmin(dir_.string(), {"cancel", "42"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors,
            "velvarin-admin: booking 42 stands 2 times; name one with --line (or --all to cancel "
            "every one)\n" +
                lines);
  // amend on the same file: its hint leaves out --all, which amend does not take.
  run = runAdmin(dir_.string(), {"amend", "42", "fee=1"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors,
            "velvarin-admin: booking 42 stands 2 times; name one with --line\n" + lines);
  // Neither refusal touched the file.
  EXPECT_EQ(readFile("ticket.txt"), kThree);
}

TEST_F(AdminFiles, RewriteKeepsALinkAndThePermissions) {
  // The real file lives in a subdirectory and ticket.txt is only a link to it.
  std::filesystem::create_directory(path("data"));
  writeFile("data/real.txt", kThree);
  // A mode a rewrite must carry over to the new file for the check below to hold.
  std::filesystem::permissions(path("data/real.txt"), std::filesystem::perms(0640));
  // A relative link target is resolved from the link's own directory, so the link leads to
  // data/real.txt beside it.
  std::filesystem::create_symlink("data/real.txt", ticketPath());
  ProgramRun run = runAdmin(dir_.string(), {"cancel", "7"});
  EXPECT_EQ(run.status, 0) << run.errors;
  // The link is still a link and was not replaced by a plain file holding the new bytes.
  EXPECT_TRUE(std::filesystem::is_symlink(ticketPath()));
  // The change reached the file behind the link: Bob's booking is gone.
  EXPECT_EQ(readFile("data/real.txt"), kAda + kJo);
  EXPECT_EQ(std::filesystem::status(path("data/real.txt")).permissions(),
            std::filesystem::perms(0640));
  // The journal is made beside the file the link leads to, where the
  // writers lock, and nothing else is left.
  EXPECT_TRUE(std::filesystem::exists(path("data/real.txt.journal")));
  // data holds exactly two entries, the real file and its journal.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path("data")), {}), 2);
}

TEST_F(AdminFiles, LeftoverTemporaryFileIsClearedByTheNextRewrite) {
  writeFile("ticket.txt", kThree);
  // A file under the name of a rewrite's new copy, as a rewrite cut off halfway would leave it.
  writeFile("ticket.txt.velvarin-new", "half a rewrite");
  // The cancel must go ahead despite the leftover.
  ProgramRun run = runAdmin(dir_.string(), {"cancel", "7"});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(readFile("ticket.txt"), kAda + kJo);
  // Nothing by that name is left after the rewrite.
  EXPECT_FALSE(std::filesystem::exists(path("ticket.txt.velvarin-new")));
}

// What the command line gets wrong is named exactly, with status 2 and the
// file untouched; a number of the right form that matches nothing is no
// usage error.
TEST_F(AdminFiles, CommandLineMistakesAreNamed) {
  // The tail after an unknown or missing command or option: every command the program takes, then
  // the hint to run --help.
  const std::string commands =
      "; the commands are list, find, cancel, amend, restore, close, open, check, repair, edit, "
      "archive, report, history, houses, shows, week, page, init\nTry 'velvarin-admin --help' for "
      "more "
      "information.\n";
  // The hint alone, ending the messages about a single option's value.
  const std::string tryHelp = "\nTry 'velvarin-admin --help' for more information.\n";
  // Quotes the text back as it was typed, even when it is empty.
  auto notALine = [&](const std::string& text) {
    std::string said = "velvarin-admin: --line: '";
    return said.append(text).append("' is not a line number: 1 or more, within 64 bits") + tryHelp;
  };
  // The same message for an empty number in any place, first or later, and for find, cancel and
  // amend alike.
  const std::string emptyNumber =
      "velvarin-admin: NUMBER: a booking number cannot be empty" + tryHelp;
  // --refund where more than one booking is in reach: several numbers, --all or --show.
  const std::string refundOfOne =
      "velvarin-admin: --refund: names the refund of a single booking, so not with several "
      "NUMBERs, --all or --show (--no-refund gives none back of any)" +
      tryHelp;
  // The text is quoted back as typed; -1, 1.50, 2147483648 (2^31, past 32 bits) and the empty text
  // are each refused.
  auto notAnAmount = [&](const std::string& text) {
    return "velvarin-admin: --refund: '" + text + "' is not a whole number from 0, within 32 bits" +
           tryHelp;
  };
  // One message for every control character in a reason: line feed, tab, DEL, the two-byte NEL and
  // U+2028 alike.
  const std::string badReason =
      "velvarin-admin: --reason: a reason cannot hold a line break or other control character" +
      tryHelp;
  // Each mistake's arguments, its exact standard error and its status; all but one are usage
  // errors with status 2.
  struct Mistake {
    std::vector<std::string> args;
    std::string errors;
    int status;
  } mistakes[] = {
      {{"remove", "2"}, "velvarin-admin: unknown command 'remove'" + commands, 2},
      {{"-f", "ticket.txt", "remove"}, "velvarin-admin: unknown command 'remove'" + commands, 2},
      {{}, "velvarin-admin: no command given" + commands, 2},
      {{"--bogus"}, "velvarin-admin: unknown option '--bogus'" + commands, 2},
      {{"cancel", "42", "--line", "0"}, notALine("0"), 2},
      {{"cancel", "42", "--line", "-1"}, notALine("-1"), 2},
      {{"cancel", "42", "--line", "18446744073709551616"}, notALine("18446744073709551616"), 2},
      {{"amend", "42", "--line", "0", "fee=1"}, notALine("0"), 2},
      {{"amend", "42", "--line", "99999999999999999999", "fee=1"},
       notALine("99999999999999999999"),
       2},
      {{"amend", "42", "--line", "2x", "fee=1"}, notALine("2x"), 2},
      {{"amend", "42", "--line", "", "fee=1"}, notALine(""), 2},
      {{"cancel", "42", "--line", "18446744073709551615"},
       "velvarin-admin: no booking numbered 42 at line 18446744073709551615\n",
       1},
      {{"find", ""}, emptyNumber, 2},
      {{"find", "42", ""}, emptyNumber, 2},
      {{"cancel", ""}, emptyNumber, 2},
      {{"amend", "", "fee=1"}, emptyNumber, 2},
      {{"report", "--from", ""}, "velvarin-admin: --from '' is not a day written DD-MM-YYYY\n", 2},
      {{"shows", "--to", ""}, "velvarin-admin: --to '' is not a day written DD-MM-YYYY\n", 2},
      // A range that ends before it begins.
      {{"report", "--from", "25-12-2026", "--to", "24-12-2026"},
       "velvarin-admin: --from 25-12-2026 is after --to 24-12-2026\n",
       2},
      {{"shows", "--to", "31-12-2025", "--from", "01-01-2026"},
       "velvarin-admin: --from 01-01-2026 is after --to 31-12-2025\n",
       2},
      // --refund names the one booking cancelled, and is no less than 0.
      {{"cancel", "7", "42", "--refund", "1"}, refundOfOne, 2},
      {{"cancel", "42", "--all", "--refund", "1"}, refundOfOne, 2},
      {{"cancel", "--show", "24-12-2026", "1930", "3", "--refund", "1"}, refundOfOne, 2},
      {{"cancel", "7", "--refund", "1", "--no-refund"},
       "velvarin-admin: --refund excludes --no-refund" + tryHelp,
       2},
      {{"cancel", "7", "--refund", "-1"}, notAnAmount("-1"), 2},
      {{"cancel", "7", "--refund", "1.50"}, notAnAmount("1.50"), 2},
      {{"cancel", "7", "--refund", "2147483648"}, notAnAmount("2147483648"), 2},
      {{"cancel", "7", "--refund", ""}, notAnAmount(""), 2},
      // A reason stays on one line.
      {{"cancel", "7", "--reason", "sick\nchild"}, badReason, 2},
      {{"cancel", "7", "--reason", "tab\there"}, badReason, 2},
      {{"cancel", "7", "--reason", "del\x7F"}, badReason, 2},
      {{"cancel", "7", "--reason", "next line\xC2\x85"}, badReason, 2},
      {{"cancel", "7", "--reason", "line\u2028separator"}, badReason, 2},
  };
  // Written once, since no mistake may change it; the loop checks the bytes after each.
  writeFile("ticket.txt", kThree);
  // Line numbers reach 2^64 - 1: 18446744073709551615 is of the right form and simply matches
  // nothing, status 1 and no hint, while one more, 18446744073709551616, is refused as a usage
  // error.
  for (const Mistake& m : mistakes) {
    // A failing expectation names the arguments of its mistake.
    SCOPED_TRACE(testing::PrintToString(m.args));
    ProgramRun run = runAdmin(dir_.string(), m.args);
    EXPECT_EQ(run.errors, m.errors);
    // Nothing of a mistake reaches standard output.
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.status, m.status);
    EXPECT_EQ(readFile("ticket.txt"), kThree);
  }
}

// find shows what it found and names each number it did not; only when
// it found none is the status 1.
TEST_F(AdminFiles, FindNamesEachNumberNotFound) {
  writeFile("ticket.txt", kThree);
  // Only 7 exists; 1 is asked for twice but named once, and the misses are named in the order
  // asked.
  ProgramRun run = runAdmin(dir_.string(), {"find", "1", "7", "4242", "1", "--format", "csv"});
  EXPECT_EQ(run.output,
            "booking,customer,movie,date,time,guests,house,type,fee\r\n"
            "7,\"Bob, \"\"B\"\"\",IT,01-01-2026,1000,1,1,VIP,10\r\n");
  EXPECT_EQ(run.errors,
            "velvarin-admin: no booking numbered 1\nvelvarin-admin: no booking numbered 4242\n");
  // Something found makes the run a success, misses notwithstanding.
  EXPECT_EQ(run.status, 0);
  // Nothing found: the same messages, and status 1.
  run = runAdmin(dir_.string(), {"find", "1", "4242"});
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errors,
            "velvarin-admin: no booking numbered 1\nvelvarin-admin: no booking numbered 4242\n");
  EXPECT_EQ(run.status, 1);
}

// --help and --version are output like any other: into a full disk they
// end with a message and status 2.
TEST_F(AdminFiles, HelpAndVersionThatCannotBeWrittenFail) {
  // Every write to /dev/full fails with ENOSPC; where the device is absent the test is skipped.
  int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (full < 0) GTEST_SKIP() << "no /dev/full";
  // --help after a command is tried as well as the two options on their own.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--version"}, std::vector<std::string>{"--help"},
        std::vector<std::string>{"amend", "--help"}}) {
    SCOPED_TRACE(args.front());
    // The lambda makes /dev/full the run's standard output by dup2 onto descriptor 1.
    ProgramRun run = runAdmin(dir_.string(), args, 60, [full] { dup2(full, STDOUT_FILENO); });
    // The message names standard output and the system's text for ENOSPC.
    EXPECT_EQ(run.errors, "velvarin-admin: standard output: No space left on device\n");
    EXPECT_EQ(run.status, 2);
  }
  // Closed once, after all three runs have used it.
  close(full);
}

// A cancel prints what its dry run prints, the same bookings and refunds
// in the same columns; only the table's last line tells the one from the
// other.
TEST_F(AdminFiles, CancelPrintsWhatItsDryRunPrints) {
  // Five cancels, each run dry and then for real in table, CSV and JSON: fifteen pairs in all.
  const std::vector<std::vector<std::string>> commands = {
      {"cancel", "7"},
      {"cancel", "42", "--all", "--no-refund"},
      {"cancel", "42", "7", "--all"},
      {"cancel", "42", "--line", "21", "--refund", "40", "--reason", "caf\xC3\xA9 closed"},
      {"cancel", "--show", "24-12-2026", "1930", "3"},
  };
  for (const std::vector<std::string>& command : commands) {
    // Each format is held as a std::string so that it can be appended to args.
    for (const std::string format : {"table", "csv", "json"}) {
      std::vector<std::string> args = command;
      args.insert(args.end(), {"--format", format});
      SCOPED_TRACE(testing::PrintToString(args));
      // The previous pair's real run changed the file, so each pair starts again from kThree.
      writeFile("ticket.txt", kThree);
      // --dry-run goes last and is popped after, leaving the real run the very same arguments.
      args.push_back("--dry-run");
      const ProgramRun dry = runAdmin(dir_.string(), args);
      EXPECT_EQ(dry.status, 0) << dry.errors;
      // The dry run left every byte as it was.
      EXPECT_EQ(readFile("ticket.txt"), kThree);
      args.pop_back();
      const ProgramRun real = runAdmin(dir_.string(), args);
      EXPECT_EQ(real.status, 0) << real.errors;
      // The real run changed the file.
      EXPECT_NE(readFile("ticket.txt"), kThree);
      // CSV and JSON output must equal the dry run's byte for byte; only a table's summary line
      // differs.
      std::string expected = dry.output;
      if (format == "table") {
        // The output ends in a line break, so the search starts before it, finds the break that
        // ends the next-to-last line, and one past it is where the summary starts.
        const std::size_t last = expected.rfind('\n', expected.size() - 2) + 1;
        ASSERT_TRUE(expected.substr(last).starts_with("would cancel ")) << expected;
        // "would cancel" is 12 characters: "would cancel 1 booking, refund 10" becomes "cancelled
        // 1 booking, refund 10".
        expected.replace(last, 12, "cancelled");
      }
      EXPECT_EQ(real.output, expected);
    }
  }
  // Numbers 42 and 7 with --all: all three bookings in file order with their lines, and the refund
  // summed as 150 + 10 + 90 = 250.
  writeFile("ticket.txt", kThree);
  EXPECT_EQ(
      runAdmin(dir_.string(), {"cancel", "42", "7", "--all"}).output,
      "line  booking  customer      movie     date        time  guests  house  type   fee  "
      "refund\n"
      "   1       42  Ada Lovelace  Zootopia  24-12-2026  1930       2      3  Adult  150     "
      "150\n"
      "  11        7  Bob, \"B\"      IT        01-01-2026  1000       1      1  VIP     10      "
      "10\n"
      "  21       42  Jos\xC3\xA9          Zootopia  25-12-2026  2000       4      3  Child   90   "
      "   "
      "90\n"
      "cancelled 3 bookings, refund 250\n");
  // --no-refund shows 0 in the refund column and the summary; the widths follow the one row, so
  // the customer column is as wide as 'Bob, "B"', 8 columns.
  writeFile("ticket.txt", kThree);
  EXPECT_EQ(runAdmin(dir_.string(), {"cancel", "7", "--no-refund", "--dry-run"}).output,
            "line  booking  customer  movie  date        time  guests  house  type  fee  refund\n"
            "  11        7  Bob, \"B\"  IT     01-01-2026  1000       1      1  VIP    10       0\n"
            "would cancel 1 booking, refund 0\n");
}

// A booking's refund is its fee unless --refund (no more than the fee) or
// --no-refund says otherwise; a refund that cannot be given cancels
// nothing, in a dry run too.
TEST_F(AdminFiles, CancelGivesBackTheFeeOrWhatItIsTold) {
  // A cancel's CSV header, with the refund column after the fee.
  const std::string header = "booking,customer,movie,date,time,guests,house,type,fee,refund\r\n";
  // Bob's row up to the refund, which each case appends.
  const std::string bobRow = "7,\"Bob, \"\"B\"\"\",IT,01-01-2026,1000,1,1,VIP,10,";
  const std::string below = "8\nBelow\nIT\n01-01-2026\n1000\n1\n1\nT\n-5\n\n";
  const std::string free = "9\nFree\nIT\n01-01-2026\n1000\n1\n1\nT\nfree\n\n";
  const std::string overFee =
      "velvarin-admin: --refund 11 is more than the fee of the booking at line 11, 10; nothing was "
      "cancelled\n";
  // Each case: its file, arguments, CSV output, exact errors, status, and the file afterwards
  // where it changed.
  struct Refund {
    const char* name;
    std::string file;
    std::vector<std::string> args;
    std::string output;  // as CSV
    std::string errors;
    int status;
    std::optional<std::string> after;  // the file after, if it changed
  } refunds[] = {
      {"part of the fee",
       kThree,
       {"cancel", "7", "--refund", "4"},
       header + bobRow + "4\r\n",
       "",
       0,
       kAda + kJo},
      {"the whole fee",
       kThree,
       {"cancel", "7", "--refund", "10"},
       header + bobRow + "10\r\n",
       "",
       0,
       kAda + kJo},
      {"typed as an operator types a fee",
       kThree,
       {"cancel", "7", "--refund", "+004"},
       header + bobRow + "4\r\n",
       "",
       0,
       kAda + kJo},
      {"more than the fee", kThree, {"cancel", "7", "--refund", "11"}, "", overFee, 2, {}},
      {"more than the fee in a dry run",
       kThree,
       {"cancel", "7", "--refund", "11", "--dry-run"},
       "",
       overFee,
       2,
       {}},
      {"of the one named by its line",
       kThree,
       {"cancel", "42", "--line", "21", "--refund", "90"},
       header + "42,Jos\xC3\xA9,Zootopia,25-12-2026,2000,4,3,Child,90,90\r\n",
       "",
       0,
       kAda + kBob},
      {"none of any",
       kThree,
       {"cancel", "42", "--all", "--no-refund"},
       header + "42,Ada Lovelace,Zootopia,24-12-2026,1930,2,3,Adult,150,0\r\n" +
           "42,Jos\xC3\xA9,Zootopia,25-12-2026,2000,4,3,Child,90,0\r\n",
       "",
       0,
       kBob},
      {"a fee on a CR LF line",
       kAda + crlf(kBob),
       {"cancel", "7", "--refund", "10"},
       header + "7,\"Bob, \"\"B\"\"\r\",\"IT\r\",\"01-01-2026\r\",\"1000\r\",\"1\r\",\"1\r\","
                "\"VIP\r\",\"10\r\",10\r\n",
       "",
       0,
       kAda},
      {"a fee that is no number gives nothing back",
       kAda + free,
       {"cancel", "9"},
       header + "9,Free,IT,01-01-2026,1000,1,1,T,free,0\r\n",
       "",
       0,
       kAda},
      {"a fee that is no number takes no --refund",
       kAda + free,
       {"cancel", "9", "--refund", "1"},
       "",
       "velvarin-admin: the fee of the booking at line 11 is no whole number to refund from; "
       "nothing was cancelled (--no-refund cancels it without a refund)\n",
       2,
       {}},
      {"a fee below nothing is given back as it stands",
       kAda + below,
       {"cancel", "8"},
       header + "8,Below,IT,01-01-2026,1000,1,1,T,-5,-5\r\n",
       "",
       0,
       kAda},
      {"a fee below nothing takes --refund 0",
       kAda + below,
       {"cancel", "8", "--refund", "0"},
       header + "8,Below,IT,01-01-2026,1000,1,1,T,-5,0\r\n",
       "",
       0,
       kAda},
      {"a fee below nothing takes no more",
       kAda + below,
       {"cancel", "8", "--refund", "1"},
       "",
       "velvarin-admin: --refund 1 is more than the fee of the booking at line 11, -5; nothing was "
       "cancelled\n",
       2,
       {}},
  };
  // Every case starts from its own file, since earlier ones change it.
  for (const Refund& r : refunds) {
    SCOPED_TRACE(r.name);
    writeFile("ticket.txt", r.file);
    std::vector<std::string> args = r.args;
    args.insert(args.end(), {"--format", "csv"});
    // Traced: "+004" is read as 4; a fee of -5 is refunded as -5 by default, takes --refund 0, and
    // refuses --refund 1, which is more than -5; a fee "10\r" still counts as 10.
    const ProgramRun run = runAdmin(dir_.string(), args);
    EXPECT_EQ(run.output, r.output);
    EXPECT_EQ(run.errors, r.errors);
    EXPECT_EQ(run.status, r.status);
    // A case without after leaves its file as written: refusals and a refused dry run alike.
    EXPECT_EQ(readFile("ticket.txt"), r.after.value_or(r.file));
  }
}

// A cancel takes the empty line after a booking, "\n" or "\r\n", as check
// counts it, or a line of white space only in its place, and an amended
// line keeps its CR LF: every other line stays, and check says just what it
// said before of the lines left.
TEST_F(AdminFiles, CancelAndAmendKeepLineEndings) {
  // Bob's booking as the name amend writes it.
  const std::string kBobSmith = "7\nBob Smith\nIT\n01-01-2026\n1000\n1\n1\nVIP\n10\n\n";
  // Only the fee line ends in CR; the empty line after it is plain.
  const std::string kAdaCrlfFee =
      "42\nAda Lovelace\nZootopia\n24-12-2026\n1930\n2\n3\nAdult\n150\r\n\n";
  // A plain booking whose empty line alone is CR LF.
  const std::string kAdaCrlfEmptyLine = kAda.substr(0, kAda.size() - 1) + "\r\n";
  // Each change with its file before and after; from and removed say which lines a cancel took, so
  // check's lines on the old file can be moved onto the new one. An amend removes none: 0 and 0.
  struct Change {
    const char* name;
    std::string file;
    std::vector<std::string> args;
    std::string after;
    std::uint64_t from;     // the first line removed
    std::uint64_t removed;  // how many lines were removed
  } changes[] = {
      {"cancel in the middle", crlf(kThree), {"cancel", "7"}, crlf(kAda + kJo), 11, 10},
      {"cancel the last",
       crlf(kThree),
       {"cancel", "42", "--line", "21"},
       crlf(kAda + kBob),
       21,
       10},
      {"cancel among LF bookings", kAda + crlf(kBob) + kJo, {"cancel", "7"}, kAda + kJo, 11, 10},
      {"cancel an LF booking with a CR LF empty line",
       kAdaCrlfEmptyLine + kBob,
       {"cancel", "42"},
       kBob,
       1,
       10},
      {"cancel a booking with a line of white space only after it",
       kAda + kAda.substr(0, kAda.size() - 1) + " \t\r\n" + kBob,
       {"cancel", "42", "--line", "11"},
       kAda + kBob,
       11,
       10},
      {"amend a name",
       crlf(kThree),
       {"amend", "7", "customer=Bob Smith"},
       crlf(kAda + kBobSmith + kJo),
       0,
       0},
      {"amend the number and the last line",
       crlf(kThree),
       {"amend", "7", "booking=8", "fee=20"},
       crlf(kAda + "8\nBob, \"B\"\nIT\n01-01-2026\n1000\n1\n1\nVIP\n20\n\n" + kJo),
       0,
       0},
      {"amend LF and CR LF lines of one booking",
       kAdaCrlfFee + kBob,
       {"amend", "42", "customer=Ada King", "fee=1"},
       "42\nAda King\nZootopia\n24-12-2026\n1930\n2\n3\nAdult\n1\r\n\n" + kBob,
       0,
       0},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    writeFile("ticket.txt", c.file);
    std::vector<std::string> expected;
    // check is run on the file before the change; its lines are then predicted for the file after
    // it.
    for (const std::string& line : checkLines(dir_.string())) {
      // "ticket.txt:LINE: message"
      const std::size_t colon = line.find(':', 11);
      // "ticket.txt:21: line ends in CR" gives 21.
      const std::uint64_t number = std::stoull(line.substr(11, colon - 11));
      if (number >= c.from && number < c.from + c.removed) continue;
      // Lines before the span keep their numbers; later ones move up by removed, so 21 becomes 11.
      // With 0 and 0 every line is rebuilt as it was.
      expected.push_back(number < c.from ? line
                                         : "ticket.txt:" + std::to_string(number - c.removed) +
                                               line.substr(colon));
    }
    ProgramRun run = runAdmin(dir_.string(), c.args);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(readFile("ticket.txt"), c.after);
    // check on the changed file says just the moved old lines: the change added no complaint and
    // took away only those of the lines it removed.
    EXPECT_EQ(checkLines(dir_.string()), expected);
  }
}

// A change whose report cannot be written is made all the same, and the
// message says so; a dry run has nothing to say of a change.
TEST_F(AdminFiles, ChangeWhoseReportIsLostSaysItWasMade) {
  // Each case: its arguments, whether standard output is /dev/full or a pipe no one reads, the
  // file expected afterwards and the exact error.
  struct Lost {
    const char* name;
    std::vector<std::string> args;
    bool fullDisk;  // standard output is /dev/full; else a pipe no one reads
    std::string after;
    std::string errors;
  } cases[] = {
      {"cancel",
       {"cancel", "7"},
       true,
       kAda + kJo,
       "velvarin-admin: standard output: No space left on device (the booking was cancelled; "
       "only this report of it was lost)\n"},
      {"cancel all",
       {"cancel", "42", "--all"},
       true,
       kBob,
       "velvarin-admin: standard output: No space left on device (the bookings were cancelled; "
       "only this report of them was lost)\n"},
      {"amend",
       {"amend", "7", "fee=1"},
       true,
       kAda + "7\nBob, \"B\"\nIT\n01-01-2026\n1000\n1\n1\nVIP\n1\n\n" + kJo,
       "velvarin-admin: standard output: No space left on device (the booking was amended; "
       "only this report of it was lost)\n"},
      {"cancel into a pipe",
       {"cancel", "7"},
       false,
       kAda + kJo,
       "velvarin-admin: standard output: Broken pipe (the booking was cancelled; only this "
       "report of it was lost)\n"},
      {"dry run",
       {"cancel", "7", "--dry-run"},
       true,
       kThree,
       "velvarin-admin: standard output: No space left on device\n"},
      {"amend dry run",
       {"amend", "7", "fee=1", "--dry-run"},
       true,
       kThree,
       "velvarin-admin: standard output: No space left on device\n"},
  };
  for (const Lost& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("ticket.txt", kThree);
    int screen = -1;
    if (c.fullDisk) {
      // Every write to /dev/full fails with ENOSPC.
      screen = open("/dev/full", O_WRONLY | O_CLOEXEC);
      if (screen < 0) GTEST_SKIP() << "no /dev/full";
    } else {
      // The read end is closed at once, so any write to the other end raises SIGPIPE or fails with
      // EPIPE.
      int ends[2];
      ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
      close(ends[0]);
      screen = ends[1];
    }
    // With SIGPIPE at its default a write into the pipe would end the program by signal, yet the
    // case expects status 2 and a "Broken pipe" message, so the program must deal with SIGPIPE
    // itself.
    ProgramRun run = runAdmin(dir_.string(), c.args, 60, [screen] {
      // SIGPIPE as a user's shell leaves it.
      signal(SIGPIPE, SIG_DFL);
      dup2(screen, STDOUT_FILENO);
    });
    // The test's own copy of the descriptor is closed after the run, whichever kind it is.
    close(screen);
    // A change made but not reported still ends with status 2; the file check below tells the
    // cases apart, changed except in the dry runs.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_EQ(readFile("ticket.txt"), c.after);
  }
}

// amend stores a value only where check would find nothing to say of it
// afterwards: a number as an operator types it, in plain decimal; no text
// over its width, no bytes that are not UTF-8, no empty or spaced type.
TEST_F(AdminFiles, AmendStoresOnlyWhatCheckAccepts) {
  // Each value amended onto booking 7, with the exact error expected, empty where the value is
  // stored.
  struct Value {
    std::string change;
    std::string errors;  // empty where it is stored
  } values[] = {
      {"booking=0008", ""},
      {"fee=+0200", ""},
      {"house=-2147483648", ""},
      {"time=2300", ""},
      {"customer=" + std::string(27, 'x') + "\xC3\xA9", ""},
      {"type=" + std::string(31, 'T'), ""},
      {"date=", "velvarin-admin: show date '' is not a day written DD-MM-YYYY\n"},
      {"date=32-13-2026",
       "velvarin-admin: show date '32-13-2026' is not a day written DD-MM-YYYY\n"},
      {"date=29-02-2028", ""},
      {"type=", "velvarin-admin: ticket type is empty\n"},
      {"type=two words", "velvarin-admin: ticket type 'two words' holds white space\n"},
      {"type=tab\there", "velvarin-admin: ticket type 'tab^Ihere' holds white space\n"},
      {"customer=Ann\xFF",
       "velvarin-admin: customer 'Ann\xEF\xBF\xBD': bytes that are not valid UTF-8\n"},
      {"movie=\xC3", "velvarin-admin: movie '\xEF\xBF\xBD': bytes that are not valid UTF-8\n"},
      {"customer=" + std::string(28, 'x') + "\xC3\xA9",
       "velvarin-admin: customer name is 30 bytes long, over 29\n"},
      {"date=a\nb", "velvarin-admin: date 'a^Jb': a value cannot hold a line break\n"},
      {"date=a\rb", "velvarin-admin: date 'a^Mb': a value cannot hold a line break\n"},
      {"booking=10000",
       "velvarin-admin: booking number '10000' is not 1 to 9999 in plain decimal\n"},
      {"booking=+0", "velvarin-admin: booking number '+0' is not 1 to 9999 in plain decimal\n"},
      {"time=0999", "velvarin-admin: show time '0999' is not 1000 to 2300 in plain decimal\n"},
      {"guests=1x",
       "velvarin-admin: number of guests '1x' is not a 32-bit integer in plain decimal\n"},
      {"house=2147483648",
       "velvarin-admin: house number '2147483648' is not a 32-bit integer in plain decimal\n"},
  };
  // Edges traced: 27 'x' and é (two bytes) make 29 bytes and are stored, 28 'x' and é make 30 and
  // are refused; 31 'T' fit the type; -2147483648 is the least 32-bit integer; 29-02-2028 is a
  // leap day, 32-13-2026 no day.
  for (const Value& v : values) {
    SCOPED_TRACE(v.change);
    writeFile("ticket.txt", kThree);
    // Each value is tried alone on a fresh kThree.
    ProgramRun run = runAdmin(dir_.string(), {"amend", "7", v.change});
    EXPECT_EQ(run.errors, v.errors);
    // A refused value is a usage error, status 2.
    EXPECT_EQ(run.status, v.errors.empty() ? 0 : 2);
    if (v.errors.empty()) {
      EXPECT_NE(readFile("ticket.txt"), kThree);
      // A stored value leaves check with nothing to say of the whole file.
      EXPECT_EQ(checkLines(dir_.string()), std::vector<std::string>{});
    } else {
      // A refused value leaves every byte.
      EXPECT_EQ(readFile("ticket.txt"), kThree);
    }
  }
}

// check says of an empty ticket type what amend says: velvarin never
// stores one.
TEST_F(AdminFiles, CheckReportsAnEmptyTicketType) {
  writeFile("ticket.txt", kAda + "7\nBob\nIT\n01-01-2026\n1000\n1\n1\n\n10\n\n" +
                              "8\nCy\nIT\n01-01-2026\n1000\n1\n1\n\r\n10\n\n");
  // Within one line the message of the type comes before the CR one.
  EXPECT_EQ(checkLines(dir_.string()),
            (std::vector<std::string>{"ticket.txt:18: ticket type is empty\n",
                                      "ticket.txt:28: ticket type is empty\n",
                                      "ticket.txt:28: line ends in CR\n"}));
}

// A new booking number that others have already is given all the same,
// and each of those others is named with its line; the booking amended is
// not one of them. A dry run shows the booking as it would stand, says the
// same and changes nothing.
TEST_F(AdminFiles, AmendWarnsOfANumberInUseAndDryRunChangesNothing) {
  // Bob's booking renumbered to 42, as the first case leaves it in the file.
  const std::string bob42 = "42\nBob, \"B\"\nIT\n01-01-2026\n1000\n1\n1\nVIP\n10\n\n";
  // The warnings naming both other bookings 42 by their lines.
  const std::string bothOthers =
      "velvarin-admin: ticket.txt:1: warning: another booking numbered 42\n"
      "velvarin-admin: ticket.txt:21: warning: another booking numbered 42\n";
  // Each change with its exact output, errors, status and file afterwards.
  struct Change {
    const char* name;
    std::string file;
    std::vector<std::string> args;
    std::string output;
    std::string errors;
    int status;
    std::string after;
  } changes[] = {
      {"renumbered to one in use",
       kThree,
       {"amend", "7", "booking=42", "--format", "json"},
       "{\"line\":11,\"booking\":42,\"customer\":\"Bob, \\\"B\\\"\",\"movie\":\"IT\",\"date\":"
       "\"01-01-2026\",\"time\":1000,\"guests\":1,\"house\":1,\"type\":\"VIP\",\"fee\":10}\n",
       bothOthers,
       0,
       kAda + bob42 + kJo},
      {"dry run of the same",
       kThree,
       {"amend", "7", "booking=42", "--format", "json", "--dry-run"},
       "{\"line\":11,\"booking\":42,\"customer\":\"Bob, \\\"B\\\"\",\"movie\":\"IT\",\"date\":"
       "\"01-01-2026\",\"time\":1000,\"guests\":1,\"house\":1,\"type\":\"VIP\",\"fee\":10}\n",
       bothOthers,
       0,
       kThree},
      {"the booking amended keeps its own number",
       kThree,
       {"amend", "42", "--line", "21", "booking=42", "fee=1", "--format", "csv"},
       "booking,customer,movie,date,time,guests,house,type,fee\r\n"
       "42,Jos\xC3\xA9,Zootopia,25-12-2026,2000,4,3,Child,1\r\n",
       "velvarin-admin: ticket.txt:1: warning: another booking numbered 42\n",
       0,
       kAda + kBob + "42\nJos\xC3\xA9\nZootopia\n25-12-2026\n2000\n4\n3\nChild\n1\n\n"},
      {"a number written otherwise is another text",
       "0042\nZ\nIT\n01-01-2026\n1000\n1\n1\nT\n1\n\n" + kBob,
       {"amend", "7", "booking=42", "--dry-run", "--format", "csv"},
       "booking,customer,movie,date,time,guests,house,type,fee\r\n"
       "42,\"Bob, \"\"B\"\"\",IT,01-01-2026,1000,1,1,VIP,10\r\n",
       "",
       0,
       "0042\nZ\nIT\n01-01-2026\n1000\n1\n1\nT\n1\n\n" + kBob},
      {"dry run keeps a CR LF line's CR",
       crlf(kBob),
       {"amend", "7", "fee=1", "--dry-run", "--format", "csv"},
       "booking,customer,movie,date,time,guests,house,type,fee\r\n"
       "7,\"Bob, \"\"B\"\"\r\",\"IT\r\",\"01-01-2026\r\",\"1000\r\",\"1\r\",\"1\r\",\"VIP\r\","
       "\"1\r\"\r\n",
       "",
       0,
       crlf(kBob)},
      {"dry run among several",
       kThree,
       {"amend", "42", "fee=1", "--dry-run"},
       "",
       "velvarin-admin: booking 42 stands 2 times; name one with --line\n"
       "ticket.txt:1: booking 42\nticket.txt:21: booking 42\n",
       1,
       kThree},
      {"dry run of a booking cut short",
       kAda + "10\nCut\nIT",
       {"amend", "10", "fee=1", "--dry-run"},
       "",
       "velvarin-admin: the booking at line 11 is cut short: it has no fee line\n",
       2,
       kAda + "10\nCut\nIT"},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    writeFile("ticket.txt", c.file);
    ProgramRun run = runAdmin(dir_.string(), c.args);
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(readFile("ticket.txt"), c.after);
    // Nothing beside the file but the journal its first amend made.
    std::filesystem::remove(path("ticket.txt.journal"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
  }
}

// Each number of an otherwise sound booking at the edges of what is taken:
// check says what is wrong with it, and nothing about what is right.
TEST_F(AdminFiles, CheckTellsEachNumberRightOrWrong) {
  // Each value with the field it replaces and whether check takes it.
  struct Value {
    std::size_t line;  // 0 for the booking number, 4 for the show time, ...
    const char* text;
    bool right;
  } values[] = {
      {0, "1", true},          {0, "9999", true},       {0, "0", false},
      {0, "01", false},        {0, "10000", false},     {0, "-1", false},
      {0, "4a", false},        {4, "1000", true},       {4, "2300", true},
      {4, "0999", false},      {4, "999", false},       {4, "2301", false},
      {4, "1a00", false},      {4, "10000", false},     {4, "+100", false},
      {5, "0", true},          {5, "-5", true},         {5, "123456789", true},
      {5, "1234567890", true}, {5, "2147483647", true}, {5, "-2147483648", true},
      {5, "01", false},        {5, "-0", false},        {5, "2147483648", false},
      {5, "+1", false},        {5, "1x", false},        {5, "", false},
      {6, "000000000", false}, {6, "99999999", true},   {8, "-2147483649", false},
      {8, "12 ", false},       {8, "1.5", false},       {8, "987654321", true},
      {0, "-0", false},        {0, "+1", false},        {6, "4294967296", false},
      {4, "-0", false},        {8, "+0", false},        {6, "10000000000", false},
  };
  // Message names by field; only fields 0, 4, 5, 6 and 8 occur among the values, so the empty
  // names are never used.
  const char* const names[] = {
      "booking number", "", "",         "", "show time", "number of guests",
      "house number",   "", "total fee"};
  std::string file;
  std::string expected;
  // One booking per value, ten lines each, so booking number lines fall at 1, 11, 21 and so on.
  std::size_t first = 1;  // the line of the record's booking number
  for (const Value& v : values) {
    // A sound booking; only one field is replaced.
    std::vector<std::string> lines = {"42", "Ada", "Zootopia", "24-12-2026", "1930",
                                      "2",  "3",   "Adult",    "150"};
    lines[v.line] = v.text;
    for (const std::string& line : lines) file += line + "\n";
    file += "\n";
    if (!v.right) {
      // The range depends on the field: booking numbers 1 to 9999, show times 1000 to 2300,
      // guests, house and fee any 32-bit integer.
      expected += "ticket.txt:" + std::to_string(first + v.line) + ": " + names[v.line] + " '" +
                  v.text + "' is not " +
                  (v.line == 0   ? "1 to 9999"
                   : v.line == 4 ? "1000 to 2300"
                                 : "a 32-bit integer") +
                  " in plain decimal\n";
    }
    first += 10;
  }
  writeFile("ticket.txt", file);
  ProgramRun run = runAdmin(dir_.string(), {"check"});
  // Right values say nothing, so the whole output is the wrong ones' messages in order.
  EXPECT_EQ(run.output, expected);
  // Some values are wrong, so the status is 1.
  EXPECT_EQ(run.status, 1);
}

// A large file takes the reader's buffer many times over; its export must
// come out as a small file's does, repeated, whatever falls at the edges.
TEST_F(AdminFiles, LargeFileIsExportedAsInOneGo) {
  // kThree, a booking with an empty customer line followed by a second empty line, and a booking
  // written in CR LF throughout: records and lines of uneven lengths, so copies end at many
  // offsets.
  const std::string base = kThree + "5\n\nM\nD\n1000\n1\n1\nT\n1\n\n\n" +
                           "8\r\nCR\r\nIT\r\n01-01-2026\r\n1000\r\n1\r\n1\r\nVIP\r\n10\r\n\r\n";
  // list exports every booking, find those numbered 42 and 8.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"list", "--format", "csv"},
        std::vector<std::string>{"find", "42", "8", "--format", "csv"}}) {
    writeFile("ticket.txt", base);
    // A run on the base alone gives the rows of one copy.
    ProgramRun small = runAdmin(dir_.string(), args);
    ASSERT_EQ(small.status, 0) << small.errors;
    // CSV opens with its header, ended by CR LF; the rows after it repeat once per copy, since CSV
    // has no line column that would depend on where a copy stands.
    const std::size_t header = small.output.find("\r\n") + 2;
    std::string file;
    std::string expected = small.output.substr(0, header);
    // Copies are added until the file holds 9 MiB (9 << 20 bytes).
    while (file.size() < (std::size_t{9} << 20)) {
      file += base;
      expected += small.output.substr(header);
    }
    writeFile("ticket.txt", file);
    ProgramRun large = runAdmin(dir_.string(), args, 300);
    EXPECT_EQ(large.status, 0) << large.errors;
    // EXPECT_TRUE rather than EXPECT_EQ keeps a mismatch from printing megabytes of output.
    EXPECT_TRUE(large.output == expected) << "output differs for " << args[0];
  }
}

// A plain booking is passed over at a glance unless duplicates are looked
// for; a large file checked either way must say the same, warnings aside.
TEST_F(AdminFiles, LargeFileIsCheckedAsInOneGo) {
  std::string file;
  // 320000 bookings, each kAda with its "42" replaced.
  for (int n = 1; n <= 320000; ++n) {
    std::string record = kAda;
    // Numbers run 1 to 9999 and repeat: n = 1 gives 2, n = 9998 gives 9999 and n = 9999 gives 1,
    // so --duplicates finds many repeats.
    record.replace(0, 2, std::to_string(n % 9999 + 1));
    // n = 7, 40007 and so on to 280007, eight bookings, get show time 0930, which check must
    // report.
    if (n % 40000 == 7) record.replace(record.find("1930"), 4, "0930");
    // n = 3, 50003 and so on lose their empty line's break, so the next booking's number follows
    // the fee line directly.
    if (n % 50000 == 3) record.pop_back();
    file += record;
  }
  // Over 16 MiB, so the file is read in many pieces.
  ASSERT_GT(file.size(), std::size_t{16} << 20);
  writeFile("ticket.txt", file);
  // check alone and check --duplicates over the same file.
  ProgramRun plain = runAdmin(dir_.string(), {"check"}, 300);
  ProgramRun whole = runAdmin(dir_.string(), {"check", "--duplicates"}, 300);
  std::string problems;
  // Keeps only the lines of --duplicates that are not warnings.
  for (std::size_t at = 0; at < whole.output.size();) {
    std::size_t end = whole.output.find('\n', at) + 1;
    std::string line = whole.output.substr(at, end - at);
    if (line.find(": warning: ") == std::string::npos) problems += line;
    at = end;
  }
  EXPECT_EQ(plain.status, 1);
  EXPECT_NE(plain.output.find("0930"), std::string::npos);
  // Warnings set aside, both say the same, and the 0930 problem must be among them.
  EXPECT_EQ(plain.output, problems);
}

// A cancel or amend copies a large file in steps as it reads it; the
// spans between the steps and the bookings changed must come out whole.
TEST_F(AdminFiles, LargeFileIsRewrittenAsInOneGo) {
  // Bob's bookings, repeated past 9 MiB, stand between the bookings numbered 42.
  std::string filler;
  while (filler.size() < (std::size_t{9} << 20)) filler += kBob;
  // Ten lines per copy of kBob.
  const std::uint64_t fillerLines = filler.size() / kBob.size() * 10;
  const std::string middle = std::to_string(11 + fillerLines);
  // kJo comes after kAda, a filler, kAda and a filler: 1 + 10 + fillerLines + 10 + fillerLines =
  // 21 + 2 × fillerLines.
  const std::string last = std::to_string(21 + 2 * fillerLines);
  // The two bookings as they stand after fee=1.
  const std::string adaPaid = "42\nAda Lovelace\nZootopia\n24-12-2026\n1930\n2\n3\nAdult\n1\n\n";
  const std::string joPaid = "42\nJos\xC3\xA9\nZootopia\n25-12-2026\n2000\n4\n3\nChild\n1\n\n";
  // Three bookings 42, parted by the two fillers.
  const std::string file = kAda + filler + kAda + filler + kJo;
  struct Change {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string after;
  } changes[] = {
      {"cancel every one", {"cancel", "42", "--all"}, 0, filler + filler},
      {"cancel the middle one",
       {"cancel", "42", "--line", middle},
       0,
       kAda + filler + filler + kJo},
      {"amend the middle one",
       {"amend", "42", "--line", middle, "fee=1"},
       0,
       kAda + filler + adaPaid + filler + kJo},
      {"amend the last one",
       {"amend", "42", "--line", last, "fee=1"},
       0,
       kAda + filler + kAda + filler + joPaid},
      {"several, none named", {"cancel", "42"}, 1, file},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    // Every change starts from the same file.
    writeFile("ticket.txt", file);
    ProgramRun run = runAdmin(dir_.string(), c.args, 300);
    EXPECT_EQ(run.status, c.status) << run.errors;
    // EXPECT_TRUE keeps a mismatch from printing the whole file.
    EXPECT_TRUE(readFile("ticket.txt") == c.after);
  }
}

// On a terminal the report draws a bar per group, its length in
// proportion to the group's takings, within the terminal's width.
TEST_F(AdminFiles, ReportDrawsBarsToFitTheTerminal) {
  // A fourth booking adds a fee of -500 to IT's 10, so IT takes -490.
  writeFile("ticket.txt", kThree + "1\nA\nIT\n01-01-2026\n1000\n1\n1\nT\n-500\n\n");
  // The report is called in process, writing to memory files whose content is read back with
  // contentOf.
  UniqueFd screen = memoryFile();
  UniqueFd said = memoryFile();
  Output out(screen.get());
  Output errors(said.get());
  // What the command sees: the ticket path, where its report and its errors go, a default
  // WriterSetup and an empty last member.
  AdminRun run{ticketPath(), out, errors, WriterSetup(), {}};
  ReportOptions options;
  // Rows may take 80 columns, as on such a terminal.
  options.barColumns = 80;
  ASSERT_EQ(reportTakings(run, options), 0);
  // out is flushed so that all of the report is in the memory file before it is read.
  out.flush();
  std::vector<std::string> lines;
  std::string all = contentOf(screen.get());
  // Splits the report into lines without their breaks.
  for (std::size_t at = 0; at < all.size();) {
    std::size_t end = all.find('\n', at);
    lines.push_back(all.substr(at, end - at));
    at = end + 1;
  }
  // A header, IT and Zootopia in name order, and the total.
  ASSERT_EQ(lines.size(), 4U);
  // Zootopia takes 240, the most: its bar fills what the table leaves.
  EXPECT_TRUE(lines[2].starts_with("Zootopia")) << lines[2];
  EXPECT_EQ(printableWidth(lines[2]), 80U) << lines[2];
  EXPECT_NE(lines[2].find("\u2588\u2588"), std::string::npos);
  // IT's takings are below nothing (-490): no bar at all.
  EXPECT_EQ(lines[1].find("\u2588"), std::string::npos) << lines[1];
  EXPECT_TRUE(lines[3].starts_with("total")) << lines[3];
}

// A change whose directory cannot be synced once the new file is in place
// is made all the same: its report is written, then the failure is said,
// and the status is 2.
TEST_F(AdminFiles, ChangeMadeThoughItsDirectoryWasNotSyncedIsReportedAndFails) {
  // Fails fsync with EIO on a directory only; files are still synced for real, so only the sync of
  // the directory after the new file is in place fails.
  class DirectorySyncFails : public FileCalls {
   public:
    int fsync(int fd) override {
      // fstat's st_mode tells a directory from a file.
      struct stat st {};
      if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EIO;
        return -1;
      }
      return ::fsync(fd);
    }
  };
  // Bob's booking without its empty line's break, which repair must restore.
  const std::string bobUnended = kBob.substr(0, kBob.size() - 1);
  const std::string bobPaid = "7\nBob, \"B\"\nIT\n01-01-2026\n1000\n1\n1\nVIP\n20\n\n";
  // Each command called in process, the file it changes with its bytes after, and whether it
  // reports on standard output.
  struct Case {
    const char* name;
    std::string before;
    std::function<int(const AdminRun&)> command;
    std::string changed;  // the file changed, with what it holds after
    std::string after;
    bool reports;  // writes a report on standard output
  } cases[] = {
      {"cancel", kThree,
       [](const AdminRun& run) { return cancelBooking(run, {"7"}, {}, {}, Format::csv); },
       "ticket.txt", kAda + kJo, true},
      {"amend", kThree,
       [](const AdminRun& run) { return amendBooking(run, "7", {}, {"fee=20"}, {}, Format::csv); },
       "ticket.txt", kAda + bobPaid + kJo, true},
      {"repair", kAda + bobUnended, [](const AdminRun& run) { return repairFile(run, false); },
       "ticket.txt", kAda + kBob, true},
      {"close", kAda,
       [](const AdminRun& run) {
         // close writes the show into closed.txt beside the ticket file and no report on standard
         // output.
         return closeShows(run, {"01-01-2026", "1000", "1"}, true);
       },
       "closed.txt", "01-01-2026 1000 1\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without closed.txt; remove does nothing where it is absent.
    std::filesystem::remove(path("closed.txt"));
    writeFile("ticket.txt", c.before);
    UniqueFd screen = memoryFile();
    UniqueFd said = memoryFile();
    Output out(screen.get());
    Output errors(said.get());
    DirectorySyncFails calls;
    // WriterSetup hands the command ten seconds and the failing file calls.
    const AdminRun run{
        ticketPath(), out, errors, WriterSetup{std::chrono::seconds(10), &calls}, {}};
    // Every command ends with status 2.
    EXPECT_EQ(c.command(run), 2);
    out.flush();
    // The file holds the change all the same.
    EXPECT_EQ(readFile(c.changed), c.after);
    // A command that reports writes its report before the failure is said.
    EXPECT_EQ(contentOf(screen.get()).empty(), !c.reports) << contentOf(screen.get());
    // The message names the scratch directory and says the change was made.
    EXPECT_EQ(contentOf(said.get()),
              "velvarin-admin: " + dir_.string() +
                  ": Input/output error (the change was made, but its durability could not be "
                  "confirmed: syncing this directory failed)\n");
  }
}

// A table is for people: off a terminal a cell is cut at Table::kWidest
// columns and marked, so that one long name does not widen every row; CSV
// and JSON keep every byte.
TEST_F(AdminFiles, TableCutsALongCellThatCsvAndJsonKeep) {
  // A customer name of 1 MiB of 'x'.
  const std::string name(std::size_t{1} << 20, 'x');
  const std::string rest = "\nZootopia\n24-12-2026\n1930\n2\n3\nAdult\n150\n\n";
  writeFile("ticket.txt", std::string(kAda).append("43\n").append(name).append(rest));
  const std::string columns = "  Zootopia  24-12-2026  1930       2      3  Adult  150\n";
  // The customer column is Table::kWidest columns wide, so "customer", 8 columns, is padded by
  // kWidest - 8 spaces.
  std::string table = "line  booking  customer";
  table.append(Table::kWidest - 8, ' ')
      .append("  movie     date        time  guests  house  type   fee\n");
  // "Ada Lovelace", 12 columns, is padded by kWidest - 12.
  table.append("   1       42  Ada Lovelace").append(Table::kWidest - 12, ' ').append(columns);
  // The long name is cut to kWidest - 1 'x' and the one-column ellipsis, filling the column
  // exactly.
  table.append("  11       43  ").append(Table::kWidest - 1, 'x').append("\u2026").append(columns);
  EXPECT_EQ(runAdmin(dir_.string(), {"list"}).output, table);

  std::string csv = "booking,customer,movie,date,time,guests,house,type,fee\r\n";
  csv.append("42,Ada Lovelace,Zootopia,24-12-2026,1930,2,3,Adult,150\r\n43,").append(name);
  csv.append(",Zootopia,24-12-2026,1930,2,3,Adult,150\r\n");
  // EXPECT_TRUE keeps a mismatch from printing the megabyte name.
  EXPECT_TRUE(runAdmin(dir_.string(), {"list", "--format", "csv"}).output == csv);
  const std::string json = runAdmin(dir_.string(), {"list", "--format", "json"}).output;
  // JSON's customer string holds the whole name.
  EXPECT_NE(json.find(std::string("\"customer\":\"").append(name).append("\"")), std::string::npos);
}

// On a terminal the widest columns give way until a row fits, none below
// Table::kNarrowest; cells are cut by the columns they take, never inside
// a character.
TEST_F(AdminFiles, TableFitsTheTerminal) {
  // Twenty wide characters, 40 columns.
  std::string wide;
  for (int i = 0; i < 20; ++i) wide.append("\u6f22");  // two columns each
  writeFile("ticket.txt", std::string(kAda).append("43\n").append(wide).append(
                              "\nZootopia\n24-12-2026\n1930\n2\n3\nAdult\n150\n\n"));
  const std::string columns = "Zootopia  24-12-2026  1930       2      3  Adult  150\n";
  const std::string header = "  movie     date        time  guests  house  type   fee\n";
  // Each width with its exact output. At 80 the names get 10 columns: "Ada Lovel" and the
  // ellipsis; four wide characters and the ellipsis take 9 and a space pads them, since a fifth
  // would need 11.
  struct Screen {
    unsigned short columns;
    std::string shown;
  } screens[] = {
      // 80 columns leave the customers 10.
      {80, std::string("line  booking  customer  ")
               .append(header)
               .append("   1       42  Ada Lovel\u2026  ")
               .append(columns)
               .append("  11       43  \u6f22\u6f22\u6f22\u6f22\u2026   ")
               .append(columns)},
      // Room for every cell: nothing is cut.
      {120, std::string("line  booking  customer")
                .append(32, ' ')
                .append(header)
                .append("   1       42  Ada Lovelace")
                .append(30, ' ')
                .append(columns)
                .append("  11       43  ")
                .append(wide)
                .append("  ")
                .append(columns)},
      // Too narrow for the columns never cut: each row takes three lines,
      // and the names take the room their lines leave.
      {40,
       "line  booking  customer         movie\n"
       "      date        time  guests  house\n"
       "      type   fee\n"
       "   1       42  Ada Lovelace     Zootopia\n"
       "      24-12-2026  1930       2      3\n"
       "      Adult  150\n"
       "  11       43  \u6f22\u6f22\u6f22\u6f22\u6f22\u6f22\u6f22\u2026  Zootopia\n"
       "      24-12-2026  1930       2      3\n"
       "      Adult  150\n"},
  };
  for (const Screen& screen : screens) {
    SCOPED_TRACE(screen.columns);
    // list is run as on a terminal of the given width.
    ProgramRun run = runAdminOnTerminal(dir_.string(), {"list"}, screen.columns);
    ASSERT_EQ(run.status, 0) << run.errors;
    // At 120 the 40-column name is kept whole: "customer" and 32 spaces make 40, as do "Ada
    // Lovelace" and 28 of its 30 spaces, the last two being the gap.
    EXPECT_EQ(run.output, screen.shown);
  }
}

// Wide characters, emoji and marks that take no column line up with plain
// text, on a terminal too, where a name cut to fit keeps whole clusters:
// the family stays whole or goes.
TEST_F(AdminFiles, TableAlignsTextsByTheColumnsTheyTake) {
  const std::string rest = "\nZootopia\n24-12-2026\n1930\n2\n3\nAdult\n150\n\n";
  // Widths as the padding shows them: the rocket row 9, padded by 3 to 12 and by 1 to 10; the five
  // wide characters 10; the astronaut row 10, with ^A two columns; the family row 12, too wide for
  // 10, so only "Family" and the ellipsis stay.
  const struct {
    std::string name;
    std::string shown;  // as printed off a terminal, with its padding
    std::string onTerminal;
  } rows[] = {
      {"Ada Lovelace", "Ada Lovelace", "Ada Lovel\u2026"},
      {"\U0001F680 Rocket", "\U0001F680 Rocket   ", "\U0001F680 Rocket "},
      {"\u231A\U0001FA70\U0001F004\U0001B000\U00017000",
       "\u231A\U0001FA70\U0001F004\U0001B000\U00017000  ",
       "\u231A\U0001FA70\U0001F004\U0001B000\U00017000"},
      {"\u0928\u092E\u0938\u094D\u0924\u0947 Ann\u200B",
       "\u0928\u092E\u0938\u094D\u0924\u0947 Ann\u200B    ",
       "\u0928\u092E\u0938\u094D\u0924\u0947 Ann\u200B  "},
      {"\U0001F469\u200D\U0001F680 Bob\x01", "\U0001F469\u200D\U0001F680 Bob^A  ",
       "\U0001F469\u200D\U0001F680 Bob^A"},
      {"Family\U0001F469\u200D\U0001F469\u200D\U0001F467",
       "Family\U0001F469\u200D\U0001F469\u200D\U0001F467", "Family\u2026   "},
  };
  std::string file;
  // Off a terminal the customer column is 12 wide, the widest names' width, with a 2-space gap
  // after it.
  std::string table =
      "line  booking  customer      movie     date        time  guests  house  type   fee\n";
  // On an 80-column terminal it is 10 wide.
  std::string terminal =
      "line  booking  customer    movie     date        time  guests  house  type   fee\n";
  const std::string columns = "  Zootopia  24-12-2026  1930       2      3  Adult  150\n";
  int booking = 42;
  for (const auto& row : rows) {
    const int line = 1 + 10 * (booking - 42);
    file.append(std::to_string(booking)).append("\n").append(row.name).append(rest);
    // The line column is right aligned in four: three spaces before a one-digit line, two before
    // two digits.
    const std::string start = (line < 10 ? "   " : "  ") + std::to_string(line) + "       " +
                              std::to_string(booking) + "  ";
    table.append(start).append(row.shown).append(columns);
    terminal.append(start).append(row.onTerminal).append(columns);
    ++booking;
  }
  writeFile("ticket.txt", file);
  EXPECT_EQ(runAdmin(dir_.string(), {"list"}).output, table);
  ProgramRun run = runAdminOnTerminal(dir_.string(), {"list"}, 80);
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.output, terminal);
}

}  // namespace

namespace {

// A prefix for a column is cut by the columns its characters take, never
// inside a grapheme cluster: marks stay with their letter, modifiers and
// joined emoji with theirs.
TEST(AdminText, PrintablePrefixTakesWholeCharactersWithinTheColumns) {
  // Each text, a column count, and the prefix expected in the text's own bytes.
  const struct {
    std::string text;
    std::size_t columns;
    std::string prefix;
  } cases[] = {
      {"Zootopia", 4, "Zoot"},
      {"Zoo", 4, "Zoo"},
      {"\u6f22\u5b57", 3, "\u6f22"},  // the second wide one would need 4
      {"e\u0301te", 1, "e\u0301"},    // the accent stays with its letter
      {"a\tb", 2, "a"},               // a tab shows as ^I, two columns
      {"\xff\xfe"
       "ab",
       3,
       "\xff\xfe"
       "a"},  // each byte not UTF-8 a U+FFFD
      {"\xc3\xa9", 0, ""},
      // Whole grapheme clusters: a person with a skin tone, a woman and a
      // rocket joined as an astronaut, a consonant with its virama, a flag
      // of two letters and the next flag.
      {"\U0001F9D1\U0001F3FD!", 3, ""},
      {"\U0001F9D1\U0001F3FD!", 4, "\U0001F9D1\U0001F3FD"},
      {"\U0001F469\u200D\U0001F680!", 3, ""},
      {"\u0928\u092E\u0938\u094D\u0924\u0947", 3, "\u0928\u092E\u0938\u094D"},
      {"\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA", 3, "\U0001F1EB\U0001F1F7"},
  };
  // The literals "\xfe" and "ab" stand apart because a hex escape would read a and b as further
  // hex digits.
  for (const auto& c : cases) {
    EXPECT_EQ(printablePrefix(c.text, c.columns), c.prefix) << c.text << " in " << c.columns;
  }
  // Twelve columns in ten: nine letters and the one-column ellipsis.
  EXPECT_EQ(printableWithin("Ada Lovelace", 10), "Ada Lovel\u2026");
  // A text that fits comes back as it is.
  EXPECT_EQ(printableWithin("Ada Lovelace", 12), "Ada Lovelace");
  // Three wide characters, 6 columns, in 4: one and the ellipsis make 3, a second would make 5.
  EXPECT_EQ(printableWithin("\u6f22\u6f22\u6f22", 4), "\u6f22\u2026");
  // A CR shows in caret notation, two columns.
  EXPECT_EQ(printableWithin("a\rb", 10), "a^Mb");
  // Two astronauts in 5 columns: the first stays whole beside the ellipsis, the second goes
  // entire.
  EXPECT_EQ(printableWithin("\U0001F469\u200D\U0001F680\U0001F469\u200D\U0001F680", 5),
            "\U0001F469\u200D\U0001F680\u2026");
}

// What a terminal shows of a text and the columns it takes there: wide
// characters two, combining marks and zero-width characters none, control
// characters in caret notation two (four for C1), bytes that are not UTF-8
// a U+FFFD each.
TEST(AdminText, PrintableShowsAndMeasuresEveryKindOfCharacter) {
  // Each text, what printable shows of it and the columns printableWidth counts.
  const struct {
    std::string text;
    std::string shown;
    std::size_t width;
  } cases[] = {
      {"Ada", "Ada", 3},
      {"\U0001F680", "\U0001F680", 2},                                  // rocket
      {"\U0001F9D1", "\U0001F9D1", 2},                                  // person
      {"\U0001FA70", "\U0001FA70", 2},                                  // ballet shoes
      {"\u231A", "\u231A", 2},                                          // watch
      {"\U0001F004", "\U0001F004", 2},                                  // mahjong tile
      {"\U0001B000\U00017000", "\U0001B000\U00017000", 4},              // kana supplement, Tangut
      {"\u6f22\U00020000\U00030000", "\u6f22\U00020000\U00030000", 6},  // CJK extensions
      {"e\u0301", "e\u0301", 1},
      {"\u0928\u092E\u0938\u094D\u0924\u0947", "\u0928\u092E\u0938\u094D\u0924\u0947", 4},
      {"\u845B\U000E0101", "\u845B\U000E0101", 2},  // an ideograph and its variation selector
      {"a\u200B\u200D\uFEFFb", "a\u200B\u200D\uFEFFb", 2},
      {"a\x01"
       "b\x7F",
       "a^Ab^?", 6},
      {"\t\x1B[1m", "^I^[[1m", 7},
      {"\xC2\x9B"
       "1m\xC2\x85",
       "M-^[1mM-^E", 10},  // C1 controls: CSI and NEL
      {"\xFF\xC3", "\uFFFD\uFFFD", 2},
  };
  // "\t\x1B[1m" shows as ^I^[[1m: 2 + 2 + 3 = 7; the two C1 controls show as M-^[ and M-^E, four
  // columns each, which with "1m" make 10. Literals split after \x01 and \x85 keep b and 1 out of
  // the escapes.
  for (const auto& c : cases) {
    EXPECT_EQ(printable(c.text), c.shown) << c.text;
    EXPECT_EQ(printableWidth(c.text), c.width) << c.text;
  }
}

// The byte checks look at many bytes at a time; a character at a time,
// they must say the same, wherever a character falls among those bytes.
TEST(AdminText, ByteChecksAgreeWithACharacterAtATime) {
  // Plain text, the bytes CSV must quote, NUL, and valid and malformed UTF-8 sequences of several
  // lengths.
  const std::vector<std::string> pieces = {"a",
                                           "Zootopia",
                                           " ",
                                           "\n",
                                           ",",
                                           "\"",
                                           "\r",
                                           "\0"s,
                                           "\xC3\xA9",
                                           "\xE2\x82\xAC",
                                           "\xF0\x9F\x98\x80",
                                           "\x80",
                                           "\xC0\xAF",
                                           "\xED\xA0\x80",
                                           "\xE2\x82",
                                           "\xF4\x90\x80\x80",
                                           "\xFF"};
  // A fixed seed, so every run tries the same texts.
  std::mt19937 random(7);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    // Lengths up to 119 bytes; the last piece added may carry a text a few bytes past it.
    const std::size_t size = random() % 120;
    while (text.size() < size) {
      // Mostly plain letters, as in real files, so that runs pass 32 bytes.
      text += random() % 4 != 0 ? "x" : pieces[random() % pieces.size()];
    }
    bool utf8 = true;
    // The answer to compare with: the text is UTF-8 when forEachCharacter hands over no negative
    // code point.
    forEachCharacter(text, [&](std::int32_t codePoint, std::size_t) { utf8 &= codePoint >= 0; });
    // "\0\r"s is a std::string, so its NUL is searched for; as a plain C string it would end at
    // the NUL and find nothing.
    const bool clean = utf8 && text.find_first_of("\0\r"s) == std::string::npos;
    // A line feed may stand in text CSV leaves plain; a comma, a quote or a CR may not.
    const bool csv = text.find_first_of(",\"\r") == std::string::npos;
    // The first text on which the two answers differ ends the test, printed with its escapes.
    ASSERT_EQ(isUtf8(text), utf8) << testing::PrintToString(text);
    ASSERT_EQ(cleanText(text), clean) << testing::PrintToString(text);
    ASSERT_EQ(csvPlainLines(text), csv) << testing::PrintToString(text);
  }
}

}  // namespace
