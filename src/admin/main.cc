// velvarin-admin: the manager's tool for the ticket file: list, find,
// cancel, amend, edit, check, repair, report, the houses and their shows,
// the journal's history, and init, which sets up a box office that several people share.
#include <grp.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "admin/commands/commands.h"
#include "admin/common/week_grid.h"
#include "admin/formats/terminal_text.h"

namespace {

// The text after --format is looked up here with at(); addFormat's IsMember check admits only
// these three keys, and every default is "table", so the lookups after parsing always find one.
const std::map<std::string, Format> kFormats = {
    {"table", Format::table}, {"csv", Format::csv}, {"json", Format::json}};

// The values --by accepts; "user" is not a ticket field, so after parsing it sets byUser and every
// other value is turned into a Field by fieldNamed.
const std::vector<std::string> kReportFields = {"movie",    "date", "house", "type",
                                                "customer", "time", "user"};

// The columns of the terminal on standard output, or 0 when it is none.
std::size_t terminalColumns() {
  // Zero means "no terminal" to the callers: no gauges for shows and no bar width for report. A
  // terminal whose size cannot be read, or which reports zero columns, is taken as 80 wide.
  if (isatty(STDOUT_FILENO) == 0) return 0;
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

// The option is returned so that a caller could chain more onto it; capture_default_str shows the
// bound variable's value, "table", in the help.
CLI::Option* addFormat(CLI::App* command, std::string& value) {
  return command->add_option("--format", value, "table (for people), csv or json (JSON Lines)")
      ->check(CLI::IsMember({"table", "csv", "json"}))
      ->capture_default_str();
}

// A day written DD-MM-YYYY.
CLI::Validator dayValidator() {
  // A CLI11 validator accepts when its function returns an empty string; any other text becomes
  // the error CLI11 reports, naming the option.
  return {[](const std::string& text) {
            return dayNumber(text) ? std::string()
                                   : "'" + text + "' is not a day written DD-MM-YYYY";
          },
          ""};
}

// --show DATE TIME HOUSE: a show as the ticket file may spell it, as close
// and open take it.
CLI::Option* addShow(CLI::App* command, std::vector<std::string>& value, const std::string& what) {
  // Each check is bound to one value by application_index: 0 is the day, 1 the time, 2 the house.
  // Fewer than three values still parse, and the list and cancel callbacks then refuse them with
  // showUsage.
  const CLI::Validator day = dayValidator();
  auto number = [](int index) {
    return CLI::Validator(
               [](const std::string& text) {
                 return showNumber(text) ? std::string()
                                         : "'" + text + "' is not a whole number within 32 bits";
               },
               "")
        .application_index(index);
  };
  // Up to three values, so that a fourth is no part of it and the command
  // can say what --show takes.
  return command->add_option("--show", value, what)
      ->expected(0, 3)
      ->allow_extra_args(false)
      ->type_name("DATE TIME HOUSE")
      ->check(CLI::Validator(day).application_index(0))
      ->check(number(1))
      ->check(number(2));
}

// A count from 1, within 64 bits, such as `what` is: a number CLI11 would
// wrap or saturate is refused first.
CLI::Validator countFromOne(const std::string& what) {
  // Before each digit d is added, n must be at most (UINT64_MAX - d) / 10. For n =
  // 1844674407370955161 and d = 5 the bound equals n, so n becomes UINT64_MAX; with d = 6 the
  // bound is one less and the text is refused. An empty text, "0", a sign or any other non-digit
  // leaves n at 0, which is refused.
  return {[what](const std::string& text) {
            std::uint64_t n = 0;
            for (char c : text) {
              if (!isDecimalDigit(c) || n > (UINT64_MAX - (c - '0')) / 10) {
                n = 0;
                break;
              }
              n = n * 10 + static_cast<std::uint64_t>(c - '0');
            }
            return n > 0 ? std::string()
                         : "'" + text + "' is not " + what + ": 1 or more, within 64 bits";
          },
          ""};
}

// --line N: the line a booking's number stands on.
CLI::Option* addLine(CLI::App* command, std::uint64_t& value) {
  // Only the number is checked here; whether a booking's number stands on that line is left to the
  // command given it.
  return command->add_option("--line", value, "the one whose number stands on line N")
      ->check(countFromOne("a line number"))
      ->type_name("N");
}

// A booking number to look for: compared as text, but never empty.
CLI::Validator bookingNumber() {
  // Any text but the empty one passes; the number is compared as it stands, so leading zeros or
  // spaces are part of it.
  return {[](const std::string& text) {
            return text.empty() ? std::string("a booking number cannot be empty") : std::string();
          },
          ""};
}

// --refund AMOUNT: a whole number from 0, within 32 bits, as an operator
// types a fee.
CLI::Validator refundAmount() {
  // A value typedInt32 cannot read, or one below 0, is refused; whether it exceeds the booking's
  // fee is not known until the booking is found.
  return {[](const std::string& text) {
            const std::optional<std::int32_t> amount = typedInt32(text);
            return amount && *amount >= 0
                       ? std::string()
                       : "'" + text + "' is not a whole number from 0, within 32 bits";
          },
          ""};
}

// --reason TEXT: kept on one line, so no line break or other control
// character (C0, DEL, C1, or a Unicode line or paragraph separator).
CLI::Validator reasonText() {
  // Malformed UTF-8 comes back as -1 and so falls in no range below: a lone byte 0x85 passes,
  // while U+0085 encoded in two bytes is refused as C1.
  return {[](const std::string& text) {
            bool control = false;
            forEachCharacter(text, [&](std::int32_t c, std::size_t) {
              control |=
                  (c >= 0 && c < 0x20) || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
            });
            return control ? std::string(
                                 "a reason cannot hold a line break or other control "
                                 "character")
                           : std::string();
          },
          ""};
}

// --customer TEXT and --movie TEXT: something to look for, once case and
// accents are set aside.
CLI::Validator searchText() {
  // A text is refused when its TextSearch is empty; the message tells an empty argument apart from
  // one that is not empty but leaves nothing to look for.
  return {[](const std::string& text) {
            if (!TextSearch(text).empty()) return std::string();
            return text.empty() ? std::string("a text to look for cannot be empty")
                                : "'" + text + "' is marks alone, with nothing to look for";
          },
          ""};
}

// --customer, --movie and --date, as list and find take them.
struct FilterOptions {
  // The three texts stay empty unless given; filter() asks the options in `given`, not the texts,
  // whether each was given.
  std::string customer;
  std::string movie;
  std::string date;
  // filter() reads given[0], [1] and [2] as customer, movie and date, so addFilters must build
  // this list in that same order.
  std::vector<CLI::Option*> given;  // the three options, in that order

  // What the options given ask for.
  [[nodiscard]] BookingFilter filter() const {
    // Presence decides each criterion: a given option is used even if its text is empty, and an
    // absent one is left unset.
    BookingFilter f;
    if (given[0]->count() > 0) f.customer.emplace(customer);
    if (given[1]->count() > 0) f.movie.emplace(movie);
    // dayValidator has already accepted the text, so this day is set whenever --date was given.
    if (given[2]->count() > 0) f.day = dayNumber(date);
    return f;
  }
};

void addFilters(CLI::App* command, FilterOptions& options) {
  // The order here, customer then movie then date, is the order filter() indexes.
  options.given = {
      command
          ->add_option("--customer", options.customer,
                       "only bookings whose customer holds this text, whatever its case and "
                       "accents")
          ->check(searchText())
          ->type_name("TEXT"),
      command
          ->add_option("--movie", options.movie,
                       "only bookings whose movie holds this text, whatever its case and accents")
          ->check(searchText())
          ->type_name("TEXT"),
      command->add_option("--date", options.date, "only bookings of shows on this day, DD-MM-YYYY")
          ->check(dayValidator())
          ->type_name("DD-MM-YYYY")};
}

// What --show takes, said when it is given anything else.
std::string showUsage(bool withNumbers) {
  // The longer form is for cancel, where --show also excludes booking numbers, --line and --all.
  std::string usage = "--show takes exactly a date, a time and a house";
  if (withNumbers) usage += ", and cannot be combined with booking numbers, --line or --all";
  return usage;
}

// What is said when no command was named, or an unknown one: that word,
// and the commands there are.
std::string commandMissing(CLI::App& app) {
  // The words CLI11 left unparsed decide the message: none means no command, a leading '-' an
  // unknown option, anything else an unknown command. For "lst", say: "unknown command 'lst'; the
  // commands are list, find, cancel, ..." in the order the subcommands were added.
  const std::vector<std::string> left = app.remaining();
  std::string message = left.empty()                    ? std::string("no command given")
                        : left.front().starts_with('-') ? "unknown option '" + left.front() + "'"
                                                        : "unknown command '" + left.front() + "'";
  message += "; the commands are";
  const char* separator = " ";
  for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) {
    message.append(separator).append(command->get_name());
    separator = ", ";
  }
  return message;
}

// The group a name or number names, as chgrp takes it: a name first; a
// number needs no entry in the group database.
std::optional<gid_t> groupNamed(const std::string& text) {
  // A name is looked up first, so a group whose name is all digits wins over the same text read as
  // a number.
  if (const group* entry = getgrnam(text.c_str())) return entry->gr_gid;
  // At most ten decimal digits keeps stoull within 64 bits, so it cannot throw here.
  if (text.empty() || text.size() > 10 || !std::all_of(text.begin(), text.end(), isDecimalDigit)) {
    return std::nullopt;
  }
  const std::uint64_t number = std::stoull(text);
  // (gid_t)-1 is gid_t's all-ones value, refused along with anything larger: where gid_t is 32
  // bits, 4294967295 is refused and 4294967294 taken.
  if (number >= static_cast<gid_t>(-1)) return std::nullopt;
  return static_cast<gid_t>(number);
}

// The show that --show names, its values checked.
ShowKey showOf(const std::vector<std::string>& value) {
  // Reached only for --show of list or cancel, after the index validators passed and the command's
  // callback insisted on exactly three values.
  return *showKeyOf(value[0], value[1], value[2]);
}

}  // namespace

namespace {

// Each command gets a subcommand whose options bind to locals declared beside it; after parsing,
// exactly one subcommand has run and the chain of parsed() tests below sends it to its handler.
// report and shows share the tail of the function, which handles whichever of them ran.
int run(int argc, char** argv) {
  // Past the file-size limit a write fails (EFBIG) and the rewrite is given
  // up cleanly, instead of the process dying half-way.
  std::signal(SIGXFSZ, SIG_IGN);

  CLI::App app{
      "velvarin-admin: cancel and correct bookings in velvarin's ticket file, check it, "
      "export it and report the takings.",
      "velvarin-admin"};
  app.set_version_flag("--version", "velvarin-admin " VELVARIN_VERSION);
  // Exactly one command must be named; when none is, the RequiredError raised is turned into
  // commandMissing's message below.
  app.require_subcommand(1);
  // fallthrough lets -f and --houses be given after the command's name as well as before it.
  app.fallthrough();
  // A bare name, so it is taken relative to the working directory.
  std::string file = "ticket.txt";
  app.add_option("-f,--file", file, "the ticket file")->capture_default_str();
  // Left empty unless given; the text is passed on in AdminRun as typed.
  std::string houses;
  app.add_option("--houses", houses,
                 "the house table, one house a line: NUMBER SEATS [NAME] (default: houses.txt "
                 "beside the ticket file)");

  std::string listFormat = "table";
  std::vector<std::string> listShowKey;
  CLI::App* list = app.add_subcommand("list", "every booking, in file order");
  addFormat(list, listFormat);
  CLI::Option* listOfShow = addShow(
      list, listShowKey, "only the bookings of this show: its day (DD-MM-YYYY), time and house");
  FilterOptions listFilter;
  addFilters(list, listFilter);
  // A callback runs after its command's options are parsed and validated; its exceptions reach the
  // same ParseError handler as CLI11's own errors.
  list->callback([&] {
    if (listOfShow->count() > 0 && listShowKey.size() != 3) {
      throw CLI::ValidationError(showUsage(false));
    }
  });

  std::vector<std::string> findNumbers;
  std::string findFormat = "table";
  CLI::App* find = app.add_subcommand(
      "find", "the bookings with one of these booking numbers, or of a customer, movie or day");
  find->add_option("NUMBER", findNumbers, "booking numbers, compared as text")
      ->check(bookingNumber());
  FilterOptions findFilter;
  addFilters(find, findFilter);
  addFormat(find, findFormat);
  find->callback([&] {
    // With no booking number and no filter, find would match nothing asked for, so one of them is
    // required.
    if (findNumbers.empty() && !findFilter.filter().any()) {
      throw CLI::RequiredError("NUMBER, --customer, --movie or --date");
    }
  });

  std::vector<std::string> cancelNumbers;
  std::vector<std::string> cancelShowKey;
  std::uint64_t cancelLine = 0;
  bool cancelAll = false;
  bool dryRun = false;
  std::string cancelFormat = "table";
  CLI::App* cancel = app.add_subcommand("cancel", "remove bookings from the ticket file");
  cancel->add_option("NUMBER", cancelNumbers, "their booking numbers, each to be found")
      ->check(bookingNumber());
  CLI::Option* cancelAt = addLine(cancel, cancelLine);
  // --line names one booking and --all every booking with a number, so the two exclude each other.
  CLI::Option* every = cancel->add_flag("--all", cancelAll, "every booking with each number");
  cancelAt->excludes(every);
  CLI::Option* cancelOfShow = addShow(
      cancel, cancelShowKey, "every booking of this show: its day (DD-MM-YYYY), time and house");
  std::string refund;
  CLI::Option* refundGiven =
      cancel->add_option("--refund", refund, "the money given back: 0 up to the booking's fee")
          ->check(refundAmount())
          ->type_name("AMOUNT");
  bool noRefund = false;
  refundGiven->excludes(cancel->add_flag("--no-refund", noRefund, "give no money back"));
  std::string reason;
  cancel->add_option("--reason", reason, "why, kept with the change")
      ->check(reasonText())
      ->type_name("TEXT");
  cancel->callback([&] {
    // --show given with the wrong number of values, or with any way of naming single bookings, is
    // refused as a whole with showUsage(true).
    if (cancelOfShow->count() > 0 && (cancelShowKey.size() != 3 || !cancelNumbers.empty() ||
                                      cancelAt->count() > 0 || cancelAll)) {
      throw CLI::ValidationError(showUsage(true));
    }
    // --show with no value has already been refused above, so an empty cancelShowKey here means
    // --show was not given.
    if (cancelNumbers.empty() && cancelShowKey.empty())
      throw CLI::RequiredError("NUMBER or --show");
    if (cancelAt->count() > 0 && cancelNumbers.size() > 1) {
      throw CLI::ValidationError("--line", "names the booking of a single NUMBER");
    }
    // Repeats are set aside for the refund: "cancel 7 7 --refund 5" names one booking and passes,
    // while "cancel 7 8 --refund 5" is refused.
    const std::set<std::string> distinct(cancelNumbers.begin(), cancelNumbers.end());
    if (refundGiven->count() > 0 && (distinct.size() > 1 || cancelAll || !cancelShowKey.empty())) {
      throw CLI::ValidationError(
          "--refund",
          "names the refund of a single booking, so not with several NUMBERs, --all "
          "or --show (--no-refund gives none back of any)");
    }
  });
  bool cancelClose = false;
  // needs() makes CLI11 refuse --close unless --show was given too.
  cancel->add_flag("--close", cancelClose, "with --show: close the show first, so none is sold")
      ->needs(cancelOfShow);
  cancel->add_flag("--dry-run", dryRun, "show what would be removed; change nothing");
  addFormat(cancel, cancelFormat);

  std::string amendNumber;
  std::uint64_t amendLine = 0;
  std::vector<std::string> changes;
  std::string amendFormat = "table";
  CLI::App* amend = app.add_subcommand("amend", "change fields of a booking");
  amend->add_option("NUMBER", amendNumber, "its booking number")
      ->required()
      ->check(bookingNumber());
  // Left at 0 unless given; pickOf below tells a given --line by its count, not its value.
  CLI::Option* amendAt = addLine(amend, amendLine);
  // Required, so at least one FIELD=VALUE must follow the booking number.
  amend
      ->add_option("FIELD=VALUE", changes,
                   "booking, customer, movie, date, time, guests, house, type or fee, and its "
                   "new value")
      ->required();
  bool amendDryRun = false;
  amend->add_flag("--dry-run", amendDryRun, "show the booking as it would stand; change nothing");
  bool amendForce = false;
  amend->add_flag("--force", amendForce,
                  "amend it even past its show's seats, or into a show of another movie");
  addFormat(amend, amendFormat);

  std::uint64_t restoreId = 0;
  std::string restoreFormat = "table";
  CLI::App* restore =
      app.add_subcommand("restore", "undo a cancel or an amend, named by its entry in the journal");
  restore->add_option("ID", restoreId, "the entry's id, as history shows it")
      ->required()
      ->check(countFromOne("an entry's id"));
  addFormat(restore, restoreFormat);

  std::vector<std::string> closeShowKey;
  CLI::App* closeCommand =
      app.add_subcommand("close", "refuse every booking of a show in the console");
  std::vector<std::string> openShowKey;
  CLI::App* openCommand = app.add_subcommand("open", "sell a closed show again");
  // Each pair holds the command and a pointer to its own vector, so the loop adds the same
  // positional option to both commands. expected(3) demands exactly three words; they go to
  // closeShows as they stand.
  for (auto [command, words] :
       {std::pair{closeCommand, &closeShowKey}, std::pair{openCommand, &openShowKey}}) {
    command->add_option("DATE TIME HOUSE", *words, "the show: its day DD-MM-YYYY, time and house")
        ->required()
        ->expected(3);
  }

  bool duplicates = false;
  CLI::App* check = app.add_subcommand("check", "report what velvarin would never have written");
  check->add_flag("--duplicates", duplicates, "also warn of booking numbers used twice");

  bool repairDryRun = false;
  CLI::App* repair = app.add_subcommand(
      "repair",
      "make a hand-edited file read as velvarin writes it: LF line ends, one empty line "
      "after each booking");
  repair->add_flag("--dry-run", repairDryRun, "tell what would change; change nothing");

  EditMode editMode;
  CLI::App* edit = app.add_subcommand(
      "edit", "edit the ticket file in $VISUAL or $EDITOR, while operators go on booking");
  edit->add_flag("--yes", editMode.yes, "store the edit even where check finds problems in it");

  std::string before;
  CLI::App* archive = app.add_subcommand(
      "archive", "move the bookings of past shows to an archive file beside the ticket file");
  // Required and checked, so the dereference of dayNumber(before) when archiving holds.
  archive
      ->add_option("--before", before,
                   "the first day kept: the bookings of shows before it move, DD-MM-YYYY")
      ->required()
      ->check(dayValidator())
      ->type_name("DD-MM-YYYY");

  std::string by = "movie";
  // from and to are bound both here and by shows; only one command runs, so each holds that
  // command's values. These options have no day check and are read after parsing.
  std::string from;
  std::string to;
  std::string reportFormat = "table";
  CLI::App* report = app.add_subcommand("report", "bookings, guests and takings per group");
  bool sold = false;
  report->add_option("--by", by, "movie, date, house, type, customer, time or user (who sold it)")
      ->check(CLI::IsMember(kReportFields))
      ->capture_default_str();
  report->add_option("--from", from, "only shows on or after this day, DD-MM-YYYY");
  report->add_option("--to", to, "only shows on or before this day, DD-MM-YYYY");
  report->add_flag("--sold", sold,
                   "by the day each booking was sold, from the journal: --by date groups, "
                   "--from and --to pick by it");
  addFormat(report, reportFormat);

  HistoryOptions historyOptions;
  std::string historyFrom;
  std::string historyTo;
  std::string historyFormat = "table";
  CLI::App* history = app.add_subcommand(
      "history",
      "the journal's entries: each change, who made it and when, and whether it was made");
  history->add_option("--from", historyFrom, "only changes on or after this day, DD-MM-YYYY")
      ->check(dayValidator())
      ->type_name("DD-MM-YYYY");
  history->add_option("--to", historyTo, "only changes on or before this day, DD-MM-YYYY")
      ->check(dayValidator())
      ->type_name("DD-MM-YYYY");
  history->add_option("--booking", historyOptions.booking, "only the entries that touched it")
      ->check(bookingNumber())
      ->type_name("NUMBER");
  history->add_option("--user", historyOptions.user, "only the changes this login name made");
  history->add_option("--action", historyOptions.action, "only entries of this action")
      ->check(CLI::IsMember(
          {"sale", "cancel", "amend", "repair", "archive", "edit", "restore", "close", "open"}));
  history->add_flag("--refunds", historyOptions.refunds,
                    "the refund audit: each refund given, and taken back by a restore, with a "
                    "total");
  addFormat(history, historyFormat);
  // Both texts passed dayValidator before this callback runs, so both dereferences hold; the
  // comparison uses day numbers, not the texts.
  history->callback([&] {
    if (!historyFrom.empty() && !historyTo.empty() &&
        *dayNumber(historyFrom) > *dayNumber(historyTo)) {
      throw CLI::ValidationError("--from",
                                 "'" + historyFrom + "' is after --to '" + historyTo + "'");
    }
  });

  std::string housesFormat = "table";
  CLI::App* houseList = app.add_subcommand("houses", "the house table: each house's seats");
  addFormat(houseList, housesFormat);

  std::string showsHouse;
  std::string showsMovie;
  std::string showsFormat = "table";
  CLI::App* shows = app.add_subcommand("shows", "bookings, guests and free seats per show");
  shows->add_option("--from", from, "only shows on or after this day, DD-MM-YYYY");
  shows->add_option("--to", to, "only shows on or before this day, DD-MM-YYYY");
  shows->add_option("--house", showsHouse, "only the shows in this house")
      ->check(CLI::Validator(
          [](const std::string& text) {
            return typedInt32(text) ? std::string() : "'" + text + "' is not a 32-bit number";
          },
          "N"));
  // Kept so that presence decides: --movie given with an empty text still sets the filter.
  CLI::Option* movieGiven =
      shows->add_option("--movie", showsMovie, "only the shows with a booking for this movie");
  addFormat(shows, showsFormat);

  std::string weekDay;
  std::string weekBy = "movie";
  std::string weekFormat = "table";
  CLI::App* week = app.add_subcommand(
      "week", "takings and guests of a week, Monday to Sunday, per movie or house and day");
  // The empty type name keeps the help line short; the day defaults to today after parsing.
  week->add_option("DAY", weekDay, "a day of the week, DD-MM-YYYY (default: today)")
      ->check(dayValidator())
      ->type_name("");
  week->add_option("--by", weekBy, "a row for each movie or each house")
      ->check(CLI::IsMember({"movie", "house"}))
      ->capture_default_str();
  addFormat(week, weekFormat);

  std::string pageFrom;
  std::string pageTo;
  PageOptions pageOptions;
  CLI::App* page = app.add_subcommand(
      "page", "the manager's page of a period: its figures, charts and shows, as one HTML file");
  page->add_option("--from", pageFrom, "the first day, DD-MM-YYYY (default: today)")
      ->check(dayValidator())
      ->type_name("DD-MM-YYYY");
  page->add_option("--to", pageTo, "the last day, DD-MM-YYYY (default: six days after --from)")
      ->check(dayValidator())
      ->type_name("DD-MM-YYYY");
  page->add_option("-o,--output", pageOptions.output, "write the page to FILE, not standard output")
      ->type_name("FILE");

  std::string initDirectory;
  std::string initGroup;
  CLI::App* init = app.add_subcommand(
      "init",
      "set up a directory that operators and a manager share: its ticket file, journal and "
      "houses.txt, given to one group");
  init->add_option("DIR", initDirectory,
                   "the box office's directory, made if missing (default: the ticket file's)")
      ->type_name("");
  // The group is checked here at parse time and looked up again when init runs.
  CLI::Option* initGroupGiven =
      init->add_option("--group", initGroup,
                       "the group whose members book there, a name or number (default: this "
                       "user's own)")
          ->type_name("GROUP")
          ->check(CLI::Validator(
              [](const std::string& text) {
                return groupNamed(text) ? std::string() : "group '" + text + "' is unknown";
              },
              ""));

  Output out(STDOUT_FILENO);
  Output err(STDERR_FILENO);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // No terminal columns are given here; this run only says errors or writes help.
    const AdminRun said{file, out, err, WriterSetup(), houses};
    // Only --help and --version end the parse with a success code.
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
      // --help and --version: their text is output like any other, and
      // output that cannot be written is said.
      std::ostringstream text;
      // Written to a string first and then through `out`, so that finish can report output that
      // failed to be written.
      app.exit(e, text, std::cerr);
      out << text.str();
      return said.finish(0);
    }
    // A RequiredError with no command parsed comes from require_subcommand, so commandMissing
    // explains it better than CLI11's text.
    said.say(e.get_name() == "RequiredError" && app.get_subcommands().empty() ? commandMissing(app)
                                                                              : e.what());
    err << "Try 'velvarin-admin --help' for more information.\n";
    err.flush();
    return 2;
  }

  // A reader gone from standard output must not end a cancel or amend
  // unheard once the file is changed: the failed write says so instead.
  if ((cancel->parsed() && !dryRun) || closeCommand->parsed() || openCommand->parsed() ||
      (amend->parsed() && !amendDryRun) || (repair->parsed() && !repairDryRun) || edit->parsed() ||
      init->parsed() || restore->parsed()) {
    // Read-only commands and dry runs keep the default action, so a reader that quits early simply
    // ends them.
    std::signal(SIGPIPE, SIG_IGN);
  }

  AdminRun run{file, out, err, WriterSetup(), houses, terminalColumns()};
  // Only a --line actually given sets which.line; without it the line stays unset and the bound
  // value of 0 is ignored.
  auto pickOf = [](const CLI::Option* line, std::uint64_t value, bool all) {
    Pick which;
    if (line->count() > 0) which.line = value;
    which.all = all;
    return which;
  };

  if (list->parsed() && listOfShow->count() > 0) {
    return listShow(run, kFormats.at(listFormat), showOf(listShowKey), listFilter.filter());
  }
  if (list->parsed()) return listBookings(run, kFormats.at(listFormat), listFilter.filter());
  if (find->parsed()) {
    return findBookings(run, kFormats.at(findFormat), findNumbers, findFilter.filter());
  }
  CancelMode cancelMode{dryRun, {}, reason};
  // The text passed refundAmount, so it reads as a number from 0; --no-refund excludes --refund,
  // so at most one of these two lines applies, and with neither the refund stays unset.
  if (refundGiven->count() > 0) cancelMode.refund = typedInt32(refund);
  if (noRefund) cancelMode.refund = 0;
  if (cancel->parsed() && cancelOfShow->count() > 0) {
    // Closed first: no booking can then be stored between the two.
    if (cancelClose && !dryRun) {
      if (int status = closeShows(run, cancelShowKey, true, false)) return status;
    }
    return cancelShow(run, showOf(cancelShowKey), cancelMode, kFormats.at(cancelFormat));
  }
  if (closeCommand->parsed()) return closeShows(run, closeShowKey, true);
  if (openCommand->parsed()) return closeShows(run, openShowKey, false);
  if (cancel->parsed()) {
    return cancelBooking(run, cancelNumbers, pickOf(cancelAt, cancelLine, cancelAll), cancelMode,
                         kFormats.at(cancelFormat));
  }
  if (amend->parsed()) {
    return amendBooking(run, amendNumber, pickOf(amendAt, amendLine, false), changes,
                        {amendDryRun, amendForce}, kFormats.at(amendFormat));
  }
  if (restore->parsed()) return restoreEntry(run, restoreId, kFormats.at(restoreFormat));
  if (check->parsed()) return checkFile(run, duplicates);
  if (repair->parsed()) return repairFile(run, repairDryRun);
  if (edit->parsed()) return editFile(run, editMode);
  if (houseList->parsed()) return listHouses(run, kFormats.at(housesFormat));
  // --before is required and checked, so this day exists.
  if (archive->parsed()) return archiveBefore(run, *dayNumber(before));
  if (history->parsed()) {
    // Only days given are set; the callback has already refused a --from after --to.
    if (!historyFrom.empty()) historyOptions.from = dayNumber(historyFrom);
    if (!historyTo.empty()) historyOptions.to = dayNumber(historyTo);
    historyOptions.how = kFormats.at(historyFormat);
    return showHistory(run, historyOptions);
  }
  if (week->parsed()) {
    // An explicit DAY passed dayValidator; otherwise localToday can still give no day, which the
    // test below reports.
    const std::optional<std::int32_t> day =
        week->get_option("DAY")->count() > 0 ? dayNumber(weekDay) : localToday();
    if (!day) {
      run.say("today is no day written DD-MM-YYYY: name a day of the week");
      return 2;
    }
    return showWeek(run, {mondayOf(*day), weekBy == "house", kFormats.at(weekFormat)});
  }
  if (page->parsed()) {
    // Seven days: from today, or up to --to when only it is given.
    if (!pageFrom.empty()) {
      pageOptions.from = *dayNumber(pageFrom);
    } else if (!pageTo.empty()) {
      pageOptions.from = *dayNumber(pageTo) - 6;
    } else {
      pageOptions.from = localToday().value_or(0);
    }
    pageOptions.to = pageTo.empty() ? pageOptions.from + 6 : *dayNumber(pageTo);
    // Only --from and --to given together can end here, so the message quotes both texts.
    if (pageOptions.from > pageOptions.to) {
      run.say("--from " + pageFrom + " is after --to " + pageTo);
      return 2;
    }
    return writePage(run, pageOptions);
  }
  if (init->parsed()) {
    return initBoxOffice(run, initDirectory,
                         initGroupGiven->count() > 0 ? groupNamed(initGroup) : std::nullopt);
  }

  ReportOptions options;
  // "user" is no ticket field: byUser carries it and Field::movie is set in its place in by; every
  // other value of --by is a name fieldNamed knows.
  options.byUser = by == "user";
  options.by = options.byUser ? Field::movie : *fieldNamed(by);
  options.sold = sold;
  options.how = kFormats.at(reportFormat);
  // An empty day given is no day either.
  const CLI::App* ranged = shows->parsed() ? shows : report;
  for (auto [text, day, name] :
       {std::tuple{&from, &options.from, "--from"}, std::tuple{&to, &options.to, "--to"}}) {
    // An option not given leaves its day unset, so that end of the range stays open.
    if (ranged->get_option(name)->count() == 0) continue;
    *day = dayNumber(*text);
    if (!*day) {
      run.say(std::string(name) + " '" + *text + "' is not a day written DD-MM-YYYY");
      return 2;
    }
  }
  // A range that ends before it begins holds no day: a mistake, not an
  // empty report.
  if (options.from && options.to && *options.from > *options.to) {
    run.say("--from " + from + " is after --to " + to);
    return 2;
  }
  if (shows->parsed()) {
    ShowsOptions showsOptions;
    showsOptions.from = options.from;
    showsOptions.to = options.to;
    if (!showsHouse.empty()) showsOptions.house = typedInt32(showsHouse);
    if (movieGiven->count() > 0) showsOptions.movie = showsMovie;
    showsOptions.how = kFormats.at(showsFormat);
    // Gauges need table output going to a terminal; colour needs gauges too.
    showsOptions.gauges = showsOptions.how == Format::table && terminalColumns() > 0;
    // https://no-color.org: present and not empty, it asks for no colour.
    const char* noColour = std::getenv("NO_COLOR");
    showsOptions.colour = showsOptions.gauges && (noColour == nullptr || *noColour == '\0');
    return listShows(run, showsOptions);
  }
  // Zero when standard output is no terminal, so no bar width is given then.
  if (options.how == Format::table) options.barColumns = terminalColumns();
  return reportTakings(run, options);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // CLI11's own errors are handled inside run; this catches any other std::exception that
    // escapes it.
    return run(argc, argv);
  } catch (const std::exception& e) {
    // Out of memory, say: a message and the status of a failure.
    std::cerr << "velvarin-admin: " << e.what() << '\n';
    // The same status as a usage error: any failure here is reported as 2.
    return 2;
  }
}
