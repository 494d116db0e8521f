#include "history/split_basis.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "history/history_testing.h"
#include "history/page_rows.h"

namespace qm {
namespace {

using testing_history::Day;
using testing_history::Entry;
using testing_history::HistoryTest;
using testing_history::ReadyTask;
using testing_history::TaskOf;

TEST(SplitBasisTest, EachDayTakesTheProductOfTheSplitsAfterIt) {
  HistoryTask t = ReadyTask(Database::kQuoteHistory, 'D', "01/02/17", "12/21/26");
  AddSplitNotice(t, Day("02/21/24"), 0.5f);
  AddSplitNotice(t, Day("05/14/18"), 2.0f / 3);
  AddSplitNotice(t, Day("02/21/24"), 0.5f);  // the notice heads the next page too
  AddSplitNotice(t, Day("06/01/20"), 1);     // changes nothing
  AddSplitNotice(t, 0, 0.5f);                // no day
  ASSERT_EQ(t.notices.size(), 2u);
  EXPECT_EQ(t.notices[0].day, Day("05/14/18"));
  EXPECT_EQ(SplitFactorFor(t, Day("02/21/24")), 1.0f);  // on its day: as traded
  EXPECT_EQ(SplitFactorFor(t, Day("02/20/24")), 0.5f);
  EXPECT_EQ(SplitFactorFor(t, Day("05/11/18")), 2.0f / 3 * 0.5f);
}

class SettleBasisTest : public HistoryTest {};

// One record loaded on 12/10 and one fetched on 12/14; the page's line of
// 12/10 as the entry would store it.
TEST_F(SettleBasisTest, TheLineAndTheRecordOfOneDayTellTheBasis) {
  const struct {
    const char* what;
    float line_close, line_high;  // the page's line of 12/10, adjusted for the notices
    float notice;                 // the factor of a split on 12/11, 1 for none
    Basis basis;
    float stored_close, fetched_close;  // after
  } cases[] = {
      {"one basis", 100, 102, 0.5f, Basis::kOne, 100, 60},
      {"the records lack the split", 50, 51, 0.5f, Basis::kStoredAdjusted, 50, 60},
      {"the rows lack a split the records have", 200, 204, 1, Basis::kFetchedAdjusted, 100, 30},
      {"a day the service corrected", 104.5f, 106.6f, 1, Basis::kOne, 100, 60},
      {"only the close moved as by a split", 50, 102, 0.5f, Basis::kOne, 100, 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HistoryTask t = ReadyTask(Database::kQuoteHistory, 'D', "12/01/26", "12/21/26");
    HistoryColumns& col = t.columns;
    const auto stored = static_cast<size_t>(ColumnRow(t, Day("12/10/26")));
    const auto fetched = static_cast<size_t>(ColumnRow(t, Day("12/14/26")));
    col.day[stored] = Day("12/10/26");
    col.close[stored] = 100;
    col.high[stored] = 102;
    col.low[stored] = 98;
    col.volume[stored] = 1000;
    col.stored[stored] = kRowLoaded;
    col.day[fetched] = Day("12/14/26");
    col.close[fetched] = 60;
    col.low[fetched] = 59;
    col.stored[fetched] = kRowFetched;
    AddSplitNotice(t, Day("12/11/26"), c.notice);
    NoteComparison(t, static_cast<int32_t>(stored), c.line_high, c.line_close * 0.98f, c.line_close);
    EXPECT_EQ(SettleBasis(run, t, {0}, 0), c.basis);
    EXPECT_FLOAT_EQ(col.close[stored], c.stored_close);
    EXPECT_FLOAT_EQ(col.volume[stored], 1000 * 100 / c.stored_close);
    EXPECT_FLOAT_EQ(col.close[fetched], c.fetched_close);
    EXPECT_EQ(col.stored[fetched], 0);
    EXPECT_EQ(col.stored[stored], kRowLoaded);
    EXPECT_EQ(t.notes, "");
  }
}

// The file holds records of an older fetch, as traded before a split, and
// beside them the quote history's newer days, on the latest basis; a report
// of the days between meets both. The line of a day after the split agrees
// with the newer records; only the line of a day before it tells that the
// older records lack the split: those before the report's first day come to
// the new basis, those after its last stay.
TEST_F(SettleBasisTest, TheOldestLineTellsTheRecordsBeforeItTheNewestTheOthers) {
  HistoryTask t = ReadyTask(Database::kTickvault, 'D', "04/01/25", "04/30/25");
  HistoryColumns& col = t.columns;
  const auto put = [&](const char* date, float close, uint8_t how) {
    const auto i = static_cast<size_t>(ColumnRow(t, Day(date)));
    col.day[i] = Day(date);
    col.close[i] = col.high[i] = col.low[i] = close;
    col.volume[i] = 1000;
    col.stored[i] = how;
    return i;
  };
  AddSplitNotice(t, Day("04/14/25"), 0.5f);
  const size_t older = put("04/01/25", 300, kRowLoaded);
  const size_t newer = put("04/28/25", 140, kRowLoaded);
  // The report's lines (adjusted for the notice) meet a record each, then
  // take their rows.
  const size_t before = put("04/08/25", 310, kRowLoaded);
  NoteComparison(t, static_cast<int32_t>(before), 155, 155, 155);
  put("04/08/25", 155, kRowFetched);
  const size_t after = put("04/22/25", 150, kRowLoaded);
  NoteComparison(t, static_cast<int32_t>(after), 150, 150, 150);
  put("04/22/25", 150, kRowFetched);

  EXPECT_EQ(SettleBasis(run, t, {0}, 0), Basis::kStoredAdjusted);
  EXPECT_FLOAT_EQ(col.close[older], 150);
  EXPECT_FLOAT_EQ(col.volume[older], 2000);
  EXPECT_FLOAT_EQ(col.close[newer], 140);
  EXPECT_FLOAT_EQ(col.close[before], 155);
  EXPECT_FLOAT_EQ(col.close[after], 150);
  EXPECT_EQ(t.notes, "");
}

// A notice that concerns a record still loaded, and no line of a stored day
// to tell whether the record was adjusted for it: the file is left as it
// was, and the issue noted.
TEST_F(SettleBasisTest, ANoticeAndNothingToCompareLeaveTheFileAsItWas) {
  // A task whose columns hold one record loaded for 12/02, and a notice.
  const auto stored_and_notice = [](const char* notice) {
    HistoryTask t = ReadyTask(Database::kQuoteHistory, 'D', "12/01/26", "12/21/26");
    t.record = TaskOf({Entry('D', 'S', 1, "12/01/26", "12/21/26")});
    const auto row = static_cast<size_t>(ColumnRow(t, Day("12/02/26")));
    t.columns.day[row] = Day("12/02/26");
    t.columns.close[row] = 100;
    t.columns.stored[row] = kRowLoaded;
    AddSplitNotice(t, Day(notice), 0.5f);
    return t;
  };
  HistoryTask t = stored_and_notice("12/11/26");
  EXPECT_EQ(SettleBasis(run, t, {0}, 0), Basis::kUnknown);
  EXPECT_EQ(t.notes, "IBM_DS    A");
  EXPECT_FALSE(t.issue_ready);
  EXPECT_EQ(t.entry.state, kEntryFinished);

  // A notice older than every stored record concerns none of them.
  t = stored_and_notice("12/01/26");
  EXPECT_EQ(SettleBasis(run, t, {0}, 0), Basis::kOne);
  EXPECT_EQ(t.notes, "");
}

}  // namespace
}  // namespace qm
