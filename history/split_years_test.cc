/*
 * Checks which year pages a span of days leads to, and what the answers leave on the task. The
 * first test covers the two pure functions, SplitPageYear and SplitSymbol. The table test scripts
 * a service with answers, runs AskSplitYears and compares the requests sent, the notices kept, the
 * day told back to, the notes and the error value. The last test sets rows and splits_told_after
 * by hand and calls NoteUntoldSplits alone.
 */
#include "history/split_years.h"

#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "history/history_testing.h"
#include "history/page_rows.h"
#include "history/split_basis.h"
#include "line/wait.h"

namespace qm {
namespace {

using testing_history::Day;
using testing_history::HistoryTest;
using testing_history::MonthsPage;
using testing_history::Page;
using testing_history::ReadyTask;

// The oldest and newest years are the ends of the loop in AskSplitYears, so an error of one here
// would skip a page or ask one too many. The last case spans 115 to 125, which is 11 requests.
TEST(SplitYearsTest, EachSplitTheDaysCanHaveIsOnThePageOfTheYearOfTheMonthBeforeIt) {
  const struct {
    const char* first;
    const char* last;
    int32_t oldest, newest;  // years since 1900
  } cases[] = {
      {"06/02/25", "11/20/25", 125, 125},
      {"01/05/26", "12/21/26", 125, 126},  // a split in January 2026 goes with December 2025
      {"02/02/26", "02/27/26", 126, 126},
      {"01/04/16", "11/20/25", 115, 125},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitPageYear(Day(c.first)), c.oldest) << c.first;
    EXPECT_EQ(SplitPageYear(Day(c.last)), c.newest) << c.last;
  }
  EXPECT_EQ(SplitSymbol(testing_history::Issue("IBM", 'S', "IBM")), "IBM");
  EXPECT_EQ(SplitSymbol(testing_history::Issue("XOM", 'W', "XOM")), "XOM");
  EXPECT_EQ(SplitSymbol(testing_history::Issue("IBMAP", 'O', "IBMAP")), "IBM");  // its stock's
  // Both characters are the month and strike letters, so no root is left to ask for.
  EXPECT_EQ(SplitSymbol(testing_history::Issue("AB", 'O', "AB")), "");
  for (char kind : {'M', 'B', 'T', 'X', 'V'}) EXPECT_EQ(SplitSymbol(testing_history::Issue("F", kind, "F")), "") << kind;
}

class AskSplitYearsTest : public HistoryTest {};

// A split of April goes with March, so this notice stands on the page of 25. Whether it is kept
// depends on the case's first day: 03/02/25 lies before 04/14/25 and keeps it, 06/02/25 lies after
// and drops it.
constexpr char kNotice2025[] = " HISTORY REFLECTS A   2 FOR    1 SPLIT AS OF 04/14/25";

// What the quote history's year pages answer, and what the entry's report
// then is to make of its days.
TEST_F(AskSplitYearsTest, TheYearsOfTheReportsDaysAreAskedNewestFirstAndTheirNoticesKept) {
  // The reply holds no "00/S", so it is taken as a refusal, and the date after THROUGH becomes the
  // day told back to.
  const std::string kThrough = Page({" HISTORY AVAILABLE BACK THROUGH 01/04/16 ONLY", "", "Enter Issue: "});
  // In the first case the days begin in January 2024, so the page of 23 is asked as well: 01/02/24
  // less 2 days is 12/31/23. A case with no requests expects a return before anything is sent.
  const struct {
    const char* what;
    char type;
    const char* symbol;
    char period;
    const char* first;
    const char* last;
    std::vector<std::pair<std::string, std::string>> answers;
    std::vector<std::string> requests;
    SplitYears result;
    size_t notices;
    const char* told_after;  // "" for kNoDay
    const char* notes;
  } cases[] = {
      {"a daily stock older than page 22", 'S', "IBM", 'D', "01/02/24", "11/20/25",
       {{";IBM 25 M", MonthsPage({kNotice2025})}, {";IBM 24 M", MonthsPage()}, {";IBM 23 M", MonthsPage()}},
       {";IBM 25 M", ";IBM 24 M", ";IBM 23 M"}, SplitYears::kTold, 1, "",
       "IBM_DS    *  2 FOR    1 04/14/25"},
      {"a daily stock the quote history reaches: its pages tell", 'S', "IBM", 'D', "12/01/26", "12/21/26",
       {}, {}, SplitYears::kTold, 0, "", ""},
      {"a split before the first day adjusts no day", 'W', "IBM", 'D', "06/02/25", "10/31/25",
       {{";IBM 25 M", MonthsPage({kNotice2025})}}, {";IBM 25 M"}, SplitYears::kTold, 0, "", ""},
      {"an option asks its stock's", 'O', "IBMAP", 'D', "03/02/25", "05/29/25",
       {{";IBM 25 M", MonthsPage({kNotice2025})}}, {";IBM 25 M"}, SplitYears::kTold, 1, "",
       "IBM_DO    *  2 FOR    1 04/14/25"},
      {"two splits on one page", 'S', "MSFT", 'W', "03/02/26", "12/21/26",
       {{";MSFT 26 M", MonthsPage({" HISTORY REFLECTS A   2 FOR    1 SPLIT AS OF 11/16/26",
                                   " HISTORY REFLECTS A   3 FOR    2 SPLIT AS OF 05/11/26"})}},
       {";MSFT 26 M"}, SplitYears::kTold, 2, "",
       "IBM_WS    *  2 FOR    1 11/16/26IBM_WS    *  3 FOR    2 05/11/26"},
      {"before the quote history's first day nothing tells", 'S', "IBM", 'D', "06/01/15", "03/31/16",
       {{";IBM 16 M", MonthsPage()}, {";IBM 15 M", kThrough}}, {";IBM 16 M", ";IBM 15 M"}, SplitYears::kTold,
       0, "01/04/16", ""},
      {"a fund never splits", 'M', "FMAGX", 'D', "01/02/25", "12/21/26", {}, {}, SplitYears::kTold, 0, "", ""},
      {"a symbol the quote history does not know is no stock", 'W', "FMAGX", 'D', "01/02/26", "12/21/26",
       {{";FMAGX 26 M", Page({"FMAGX: SYMBOL NOT FOUND", "", "Enter Issue: "})}}, {";FMAGX 26 M"},
       SplitYears::kTold, 0, "", ""},
      {"an option whose stock it does not know", 'O', "ZZAB", 'D', "01/02/26", "03/31/26",
       {{";ZZ 26 M", Page({"ZZ: SYMBOL NOT FOUND", "", "Enter Issue: "})}}, {";ZZ 26 M"}, SplitYears::kTold, 0,
       "09/17/59", ""},
      {"the quote history down", 'W', "XOM", 'D', "01/02/26", "12/21/26",
       {{";XOM 26 M", Page({" QUOTE HISTORY IS NOT AVAILABLE NOW - TRY AGAIN LATER", "", "Enter Issue: "})}},
       {";XOM 26 M"}, SplitYears::kUnavailable, 0, "", "IBM_DW    h"},
      {"a page that never comes", 'W', "XOM", 'D', "02/02/26", "12/21/26", {}, {";XOM 26 M", ";XOM 26 M"},
       SplitYears::kFailed, 0, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new service for each case, so that requests and answers of the case before do not count in
    // this one.
    service = testing_history::Service();
    service.Attach(fake);
    // A request without an answer here is never replied to. The last case relies on this: its one
    // page is sent twice, the second time as the single retry, before kFailed.
    for (const auto& [request, answer] : c.answers) service.On(request, answer);
    HistoryTask t = ReadyTask(Database::kTickvault, c.period, c.first, c.last, c.type);
    t.issue.symbol = c.symbol;
    // The key keeps IBM_ whatever the symbol, so the notes of the MSFT and XOM cases begin with
    // IBM_ too; only the period and type letters vary.
    t.issue_key = std::string("IBM_") + c.period + c.type + "    ";
    t.line_handler = CommRetryHandler(run);
    EXPECT_EQ(AskSplitYears(run, t, Day(c.first), Day(c.last)), c.result);
    EXPECT_EQ(service.requests, c.requests);
    EXPECT_EQ(t.notices.size(), c.notices);
    // An empty told_after stands for kNoDay. The 09/17/59 of the option case is the date of
    // kLastDay, before which any earlier row counts as untold.
    EXPECT_EQ(t.splits_told_after, *c.told_after ? Day(c.told_after) : kNoDay);
    EXPECT_EQ(t.notes, c.notes);
    // Only a failed wait may touch the error value. An unavailable quote history is a result and a
    // note, and leaves kGoOn.
    EXPECT_EQ(t.error_value, c.result == SplitYears::kFailed ? kReplyIdle : kGoOn);
  }
}

// A row the report filled before the day after which every split is told
// may lack a split: the issue is noted once. Rows from that day on, and rows
// loaded from the file, tell nothing.
TEST_F(AskSplitYearsTest, ARowBeforeWhatThePagesTellIsNotedOnce) {
  HistoryTask t = ReadyTask(Database::kTickvault, 'D', "12/28/15", "01/29/16");
  // Fills a row as a page or the file would; how tells which of the two it came from.
  const auto fill = [&t](const char* date, uint8_t how) {
    const auto row = static_cast<size_t>(ColumnRow(t, Day(date)));
    t.columns.day[row] = Day(date);
    t.columns.close[row] = 100;
    t.columns.stored[row] = how;
  };
  // Neither row may cause a note: the first is fetched but lies on the boundary day itself, the
  // second lies before it but was loaded.
  fill("01/04/16", kRowFetched);
  fill("12/31/15", kRowLoaded);
  t.splits_told_after = Day("01/04/16");
  NoteUntoldSplits(t);
  EXPECT_EQ(t.notes, "");
  // Fetched and before 01/04/16, so this row alone causes the note. NoteUntoldSplits keeps no
  // memory of its own, so the second call finds the row again and must not add a second note.
  fill("12/30/15", kRowFetched);
  NoteUntoldSplits(t);
  NoteUntoldSplits(t);
  EXPECT_EQ(t.notes, "IBM_DS    u");
}

}  // namespace
}  // namespace qm
