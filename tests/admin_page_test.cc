// velvarin-admin page: text from the file stands as text, the page needs
// nothing from elsewhere, its period and where it is written. Its figures
// against report's and shows' are tested by admin_page.py.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "admin/formats/html.h"
#include "run_program.h"
#include "scratch_dir.h"

namespace {

// One case for htmlText: its name becomes the test's name, `text` is what the file holds and
// `html` is what must come back.
struct Escaped {
  const char* name;
  std::string text;
  std::string html;
};

class HtmlText : public ::testing::TestWithParam<Escaped> {};

// The escaping is tested on its own, with no run of velvarin-admin, so each case shows exactly
// what one kind of byte becomes.
TEST_P(HtmlText, StandsAsTextOnThePage) { EXPECT_EQ(htmlText(GetParam().text), GetParam().html); }

// Markup characters become references; C0 controls and DEL become caret notation (ESC is ^[, NUL
// ^@, DEL ^?, CR ^M, LF ^J); a C1 control and each byte that is not UTF-8 become one U+FFFD. So
// "\xFF\xC3(" gives two replacements, and the "(" stays. "&lt;" as typed becomes "&amp;lt;", so it
// shows on the page as typed.
INSTANTIATE_TEST_SUITE_P(
    Texts, HtmlText,
    ::testing::Values(Escaped{"Plain", "Zo\xC3\xAB & Co", "Zo\xC3\xAB &amp; Co"},
                      Escaped{"Script", "<script>alert(1)</script>",
                              "&lt;script&gt;alert(1)&lt;/script&gt;"},
                      Escaped{"Quotes", "\"a\" 'b'", "&quot;a&quot; &#39;b&#39;"},
                      Escaped{"EscapeSequence", "a\x1b[8mb", "a^[[8mb"},
                      Escaped{"NulAndDelete", std::string("a\0b\x7F", 4), "a^@b^?"},
                      Escaped{"LineBreaks", "a\r\nb", "a^M^Jb"},
                      // C1 controls (here CSI) and bytes that are not UTF-8.
                      Escaped{"C1Control",
                              "a\xC2\x9B"
                              "8mb",
                              "a\xEF\xBF\xBD"
                              "8mb"},
                      Escaped{"NotUtf8", "a\xFF\xC3(b", "a\xEF\xBF\xBD\xEF\xBF\xBD(b"},
                      Escaped{"ReferenceAsTyped", "&lt;", "&amp;lt;"}),
    [](const auto& info) { return std::string(info.param.name); });

// Builds one booking in ticket-file layout, with customer Ada, the line after guests 1 and type
// Adult, closed by its empty line. For example, booking("1", "Zootopia", "24-12-2026", "2", "10")
// gives "1\nAda\nZootopia\n24-12-2026\n1930\n2\n1\nAdult\n10\n\n".
std::string booking(const std::string& number, const std::string& movie, const std::string& date,
                    const std::string& guests, const std::string& fee,
                    const std::string& time = "1930") {
  return number + "\nAda\n" + movie + "\n" + date + "\n" + time + "\n" + guests + "\n1\nAdult\n" +
         fee + "\n\n";
}

class AdminPage : public ScratchDirTest {
 protected:
  // The page of `args` (after "page"), which must be made.
  std::string page(const std::vector<std::string>& args) {
    // "page" is put first, so callers pass only its options.
    std::vector<std::string> all = {"page"};
    all.insert(all.end(), args.begin(), args.end());
    const ProgramRun run = runAdmin(dir_.string(), all);
    // A failed run still hands back its output; the test goes on and fails where the page is
    // compared.
    EXPECT_EQ(run.status, 0) << run.errors;
    return run.output;
  }
  // The values of `attribute` in `html`, in order.
  static std::vector<std::string> values(const std::string& html, const std::string& attribute) {
    std::vector<std::string> found;
    // `attribute` is read as a regular expression, and only single-quoted values match. This is
    // how the page writes the attributes these tests look for.
    const std::regex pattern(attribute + "='([^']*)'");
    for (auto at = std::sregex_iterator(html.begin(), html.end(), pattern);
         at != std::sregex_iterator(); ++at) {
      // Group 1 is the text between the quotes.
      found.push_back((*at)[1]);
    }
    return found;
  }
};

TEST_F(AdminPage, NamesFromTheFilesStandAsText) {
  writeFile("ticket.txt", booking("1", "<script>alert(1)</script>", "21-12-2026", "2", "10") +
                              booking("2", "\"Q\" & 'A'\x1b[8m", "22-12-2026", "1", "5"));
  // A houses line is number, seats and name; the name here carries markup that must not reach the
  // page as markup.
  writeFile("houses.txt", "1 50 <b onmouseover=x>Studio</b>\n");
  const std::string html = page({"--from", "21-12-2026", "--to", "27-12-2026"});
  // Neither the movie's nor the house's tag may survive as a tag, and no raw ESC may survive
  // either.
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("<b "), std::string::npos);
  EXPECT_EQ(html.find('\x1b'), std::string::npos);
  EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  // Quotes, ampersand and ESC in one name each take their own form, in order.
  EXPECT_NE(html.find("&quot;Q&quot; &amp; &#39;A&#39;^[[8m"), std::string::npos);
  EXPECT_NE(html.find("&lt;b onmouseover=x&gt;Studio&lt;/b&gt;"), std::string::npos);
}

TEST_F(AdminPage, NeedsNothingFromElsewhere) {
  writeFile("ticket.txt", booking("1", "Zootopia", "21-12-2026", "2", "10"));
  const std::string html = page({"--from", "21-12-2026"});
  // The policy lets in inline style and data: images only, so the page loads nothing from outside.
  EXPECT_NE(html.find(R"(<meta http-equiv="Content-Security-Policy" content="default-src 'none'; )"
                      R"(style-src 'unsafe-inline'; img-src data:;)"),
            std::string::npos);
  // Any of these would fetch from elsewhere, whatever the policy says.
  for (const char* outside : {"src=", "href=", "url(", "@import", "<script", "<link"}) {
    EXPECT_EQ(html.find(outside), std::string::npos) << outside;
  }
}

// A year of bookings makes no longer a page than a few, in the same shows.
TEST_F(AdminPage, SizeGrowsWithTheShowsNotTheBookings) {
  // Six shows, 21-12 to 26-12 at 1000 to 1005, with `each` bookings apiece. tickets(1) makes 6
  // bookings and tickets(500) makes 3000, in the same six shows.
  auto tickets = [](int each) {
    std::string all;
    for (int show = 0; show < 6; ++show) {
      for (int n = 0; n < each; ++n) {
        // The day built by appending: GCC's optimiser warns of a literal
        // added to a temporary string.
        std::string day = "2";
        day.append(std::to_string(show + 1)).append("-12-2026");
        all += booking(std::to_string(n), show % 2 == 0 ? "Zootopia" : "Inside Out", day, "1", "9",
                       std::to_string(1000 + show));
      }
    }
    return all;
  };
  writeFile("ticket.txt", tickets(1));
  const std::size_t few = page({"--from", "21-12-2026"}).size();
  writeFile("ticket.txt", tickets(500));
  const std::size_t many = page({"--from", "21-12-2026"}).size();
  // Only the numbers grow longer.
  EXPECT_LT(many - few, 600U);
}

struct Period {
  const char* name;
  std::vector<std::string> args;
  std::string from;
  std::string to;
  std::vector<std::string> weeks;  // the first day of each grid
};

// The AdminPage fixture, with a Period for each instance.
class AdminPagePeriod : public AdminPage, public ::testing::WithParamInterface<Period> {};

TEST_P(AdminPagePeriod, HasItsDaysAndAGridAWeek) {
  writeFile("ticket.txt", booking("1", "Zootopia", "24-12-2026", "2", "10"));
  const std::string html = page(GetParam().args);
  // The period's start must appear once, with id='period'; its end is taken from the first
  // data-to.
  EXPECT_EQ(values(html, "id='period' data-from"), std::vector{GetParam().from});
  EXPECT_EQ(values(html, "data-to").at(0), GetParam().to);
  std::vector<std::string> weeks;
  // Each week's grid is marked by data-by='movie' and carries its first day.
  const std::regex grid("data-by='movie' data-from='([^']*)'");
  for (auto at = std::sregex_iterator(html.begin(), html.end(), grid); at != std::sregex_iterator();
       ++at) {
    weeks.push_back((*at)[1]);
  }
  EXPECT_EQ(weeks, GetParam().weeks);
}

// 24-12-2026 is a Thursday, so in "Weeks" the first grid starts Wednesday 23-12, and the later
// ones start on Mondays, 28-12 and 04-01.
INSTANTIATE_TEST_SUITE_P(
    Periods, AdminPagePeriod,
    ::testing::Values(
        // Seven days from --from, or up to --to; one grid, whatever the weekday.
        Period{"FromGiven", {"--from", "24-12-2026"}, "24-12-2026", "30-12-2026", {"24-12-2026"}},
        Period{"ToGiven", {"--to", "30-12-2026"}, "24-12-2026", "30-12-2026", {"24-12-2026"}},
        Period{"OneDay",
               {"--from", "24-12-2026", "--to", "24-12-2026"},
               "24-12-2026",
               "24-12-2026",
               {"24-12-2026"}},
        // Longer, a grid a week from Monday, across the year's end.
        Period{"Weeks",
               {"--from", "23-12-2026", "--to", "05-01-2027"},
               "23-12-2026",
               "05-01-2027",
               {"23-12-2026", "28-12-2026", "04-01-2027"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdminPage, DaysAreHeadedWithTheirWeekday) {
  writeFile("ticket.txt", booking("1", "Zootopia", "24-12-2026", "2", "10"));
  // 21-12-2026 is a Monday, so this week runs Mon 21-12 to Sun 27-12, each day headed with its
  // weekday.
  const std::string html = page({"--from", "21-12-2026"});
  for (const char* day : {">Mon 21-12<", ">Thu 24-12<", ">Sun 27-12<"}) {
    EXPECT_NE(html.find(day), std::string::npos) << day;
  }
  // The booking's day gets a heading with its full date.
  EXPECT_NE(html.find("<h3>Thu 24-12-2026</h3>"), std::string::npos);
}

TEST_F(AdminPage, AnEmptyPeriodSaysSo) {
  writeFile("ticket.txt", booking("1", "Zootopia", "24-12-2026", "2", "10"));
  // The only booking is on 24-12-2026, outside a period from 01-01-2027.
  const std::string html = page({"--from", "01-01-2027"});
  EXPECT_NE(html.find("No bookings in this period."), std::string::npos);
  EXPECT_NE(html.find("No shows in this period."), std::string::npos);
  // The four figures stay on the page even with no bookings.
  EXPECT_EQ(values(html, "data-figure"),
            (std::vector<std::string>{"bookings", "guests", "fee", "average"}));
}

TEST_F(AdminPage, WritesToTheFileNamed) {
  const std::string tickets = booking("1", "Zootopia", "24-12-2026", "2", "10");
  writeFile("ticket.txt", tickets);
  // With -o, the page goes to the file, and nothing goes to standard output.
  const ProgramRun written = runAdmin(dir_.string(), {"page", "-o", "week.html"});
  EXPECT_EQ(written.status, 0) << written.errors;
  EXPECT_EQ(written.output, "");
  EXPECT_TRUE(readFile("week.html").value_or("").starts_with("<!DOCTYPE html>"));

  // Never over the ticket file it is made from.
  const ProgramRun over = runAdmin(dir_.string(), {"page", "--output", "./ticket.txt"});
  EXPECT_EQ(over.status, 2);
  EXPECT_EQ(over.errors,
            "velvarin-admin: ./ticket.txt: is the ticket file; the page goes to another file\n");
  EXPECT_EQ(readFile("ticket.txt"), tickets);
  // Nor over any other file the box office keeps.
  for (const char* kept : {"ticket.txt.journal", "closed.txt", "houses.txt"}) {
    SCOPED_TRACE(kept);
    // Each kept file is made first, so the refusal holds for a file that is there and is left
    // empty.
    writeFile(kept, "");
    const ProgramRun refused = runAdmin(dir_.string(), {"page", "-o", kept});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.errors, "velvarin-admin: " + std::string(kept) + ": is " + kept +
                                  ", which the box office keeps; the page goes to another file\n");
    EXPECT_EQ(readFile(kept), "");
  }

  // A missing directory is told with the system's error text, with status 2.
  const ProgramRun nowhere = runAdmin(dir_.string(), {"page", "-o", "no/such/page.html"});
  EXPECT_EQ(nowhere.status, 2);
  EXPECT_EQ(nowhere.errors, "velvarin-admin: no/such/page.html: No such file or directory\n");
}

// Refused before anything is written: status 2 and no output.
TEST_F(AdminPage, RefusesAPeriodThatEndsBeforeItBegins) {
  writeFile("ticket.txt", "");
  const ProgramRun run =
      runAdmin(dir_.string(), {"page", "--from", "24-12-2026", "--to", "23-12-2026"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.errors, "velvarin-admin: --from 24-12-2026 is after --to 23-12-2026\n");
  EXPECT_EQ(run.output, "");
}

}  // namespace
