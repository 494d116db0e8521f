/*
 * Runs the rules for an issue's rows and entry on small hand-made tasks and compares what is left
 * afterwards. Every test starts from ReadyTask, overwrites the few fields its rule reads, makes
 * the call and checks the columns, issue record, entry or notes. Rows come first, as SettleRows
 * mends them and MergeEntry sums them up in the issue record; then come the functions that put an
 * entry back or move it on. The tables hold a case on either side of a limit where a rule has one,
 * so a changed comparison shows up under the name of its case.
 */
#include "history/update_rules.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "history/history_testing.h"
#include "platform/price_history.h"

namespace qm {
namespace {

using testing_history::Day;
using testing_history::ReadyTask;

// A row as the readers leave it and as the rules should leave it.
struct Row {
  // Braces in the table follow this order, so {10, 8, 9, 5} is high 10, low 8, close 9, volume 5.
  // A low of -1 marks a day not traded.
  float high, low, close, volume;
  uint8_t stored = 0;
};

// Since every row gets a day, whether it counts depends on its low, its stored value and the
// database alone.
struct RowCase {
  const char* name;
  Database db;
  std::vector<Row> before;  // rows 0.. ; every row has a day
  std::vector<Row> after;
  int32_t counted;
  int32_t written;
  const char* notes = "";
};

// Counts follow from the lows before mending. In the first case row 1 has low 0 and is skipped,
// while row 2 has low -1, so its search passes row 1's empty close and takes 9 from row 0: 2
// counted, 2 written. The TICKVAULT search stops at row 1, so row 1 finds nothing although row 0
// closed at 9, and row 3 takes 11 from row 2: 4 counted, 3 written.
const RowCase kRowCases[] = {
    {"a quote-history day not traded takes the nearest earlier close",
     Database::kQuoteHistory,
     {{10, 8, 9, 5}, {0, 0, 0, 0}, {0, -1, 0, 7}},
     {{10, 8, 9, 5}, {0, 0, 0, 0}, {9, 9, 9, 0}},
     2, 2},
    {"on row 0 it takes the next later close",
     Database::kQuoteHistory,
     {{0, -1, 0, 3}, {0, 0, 0, 0}, {12, 10, 11, 5}, {14, 12, 13, 5}},
     {{11, 11, 11, 0}, {0, 0, 0, 0}, {12, 10, 11, 5}, {14, 12, 13, 5}},
     3, 3},
    {"with no earlier close it is written all 0",
     Database::kQuoteHistory,
     {{0, 0, 0, 0}, {0, -1, 0, 9}, {12, 10, 11, 5}},
     {{0, 0, 0, 0}, {0, 0, 0, 0}, {12, 10, 11, 5}},
     2, 2},
    {"high and low without a close give the lower as close, exchanged first",
     Database::kQuoteHistory,
     {{8, 10, 0, 5}, {10, 8, 0, 5}},
     {{10, 8, 8, 5}, {10, 8, 8, 5}},
     2, 2},
    {"a row without a low does not count",
     Database::kAverages,
     {{10, 0, 9, 5}, {10, 8, 9, 5}},
     {{10, 0, 9, 5}, {10, 8, 9, 5}},
     1, 1},
    {"loaded rows of the close-only layouts count though they hold no low",
     Database::kQuoteHistory,
     {{0, 0, 9, 0, kRowLoaded}, {0, 0, 0, 700, kRowLoaded}},
     {{0, 0, 9, 0, kRowLoaded}, {0, 0, 0, 700, kRowLoaded}},
     2, 2},
    {"a TICKVAULT day not traded in row 1 stays without prices and is not written, but noted",
     Database::kTickvault,
     {{10, 8, 9, 5}, {0, -1, 0, 4}, {12, 10, 11, 5}, {0, -1, 0, 4}},
     {{10, 8, 9, 5}, {0, 0, 0, 0}, {12, 10, 11, 5}, {11, 11, 11, 0}},
     4, 3, "IBM_DS    N"},
    {"a TICKVAULT close above the high or below the low widens them",
     Database::kTickvault,
     {{10, 8, 11, 5}, {10, 8, 7, 5}},
     {{11, 8, 11, 5}, {10, 7, 7, 5}},
     2, 2},
    {"a TICKVAULT row without a close is not written, unless loaded",
     Database::kTickvault,
     {{0, 3, 0, 5}, {0, 0, 0, 700, kRowLoaded}},
     {{0, 0, 0, 5}, {0, 0, 0, 700, kRowLoaded}},
     2, 1},
    {"a futures row counts by its day",
     Database::kFutures,
     {{0, 0, 0, 5}, {10, 8, 9, 5}},
     {{0, 0, 0, 5}, {10, 8, 9, 5}},
     2, 2},
};

TEST(UpdateRulesTest, RowRulesOfEachDatabase) {
  for (const RowCase& c : kRowCases) {
    SCOPED_TRACE(c.name);
    HistoryTask t = ReadyTask(c.db, 'D', "12/01/26", "12/21/26");
    // Takes the index of the last row, not the number of rows.
    t.columns.Size(static_cast<int32_t>(c.before.size()) - 1);
    for (size_t i = 0; i < c.before.size(); ++i) {
      const Row& r = c.before[i];
      // Consecutive days, weekends included: settling looks at whether a row has a day, not at the
      // market calendar.
      t.columns.day[i] = static_cast<int16_t>(Day("12/01/26") + i);
      t.columns.high[i] = r.high;
      t.columns.low[i] = r.low;
      t.columns.close[i] = r.close;
      t.columns.volume[i] = r.volume;
      t.columns.stored[i] = r.stored;
    }
    std::string image;
    const SettledRows rows = SettleRows(t, &image);
    EXPECT_EQ(rows.counted, c.counted);
    EXPECT_EQ(rows.written, c.written);
    // A record takes 18 bytes, so the size shows that rows counted but not written added nothing.
    EXPECT_EQ(image.size(), static_cast<size_t>(c.written) * 18);
    for (size_t i = 0; i < c.after.size(); ++i) {
      EXPECT_EQ(t.columns.high[i], c.after[i].high) << "row " << i;
      EXPECT_EQ(t.columns.low[i], c.after[i].low) << "row " << i;
      EXPECT_EQ(t.columns.close[i], c.after[i].close) << "row " << i;
      EXPECT_EQ(t.columns.volume[i], c.after[i].volume) << "row " << i;
    }
    // Settling again writes the same: every entry of an issue settles it.
    std::string again;
    // A mended row has lost its -1 and may hold low 0, as in the case written all 0. Its
    // kRowSettled mark is what makes it count the second time; without it the row would vanish
    // from the second image. Only the written rows are compared, because a TICKVAULT row whose low
    // was pulled down to a close of 0 no longer counts.
    EXPECT_EQ(SettleRows(t, &again).written, c.written);
    EXPECT_EQ(again, image);
    // Read after both passes: the "N" must stand there once, as a mended row does not enter the
    // not-traded branch again.
    EXPECT_EQ(t.notes, c.notes);
  }
}

// Starts from an issue with 20 stored records in November and a task for December, so a stored
// value that was kept can be told from one taken from the new rows.
class MergeTest : public ::testing::Test {
 protected:
  MergeTest() : t(ReadyTask(Database::kTickvault, 'D', "12/01/26", "12/21/26")) {
    t.issue.first_day = Day("11/02/26");
    t.issue.last_day = Day("11/30/26");
    t.issue.record_count = 20;
    t.stored_count = 20;
  }
  // High is set to the close, so a close of 0 leaves a row with only a low: enough to count, not
  // enough for TICKVAULT to write it.
  void Put(const char* date, float low, float close) {
    const auto i = static_cast<size_t>(Day(date) - t.range_start);
    t.columns.day[i] = Day(date);
    t.columns.low[i] = low;
    t.columns.high[i] = close;
    t.columns.close[i] = close;
  }
  HistoryTask t;
};

// Rows without a close stand at both ends, so days taken from the counted rows would give 12/02
// and 12/21. The count is 2, not 22, because outside append mode the stored records are replaced.
TEST_F(MergeTest, FirstAndLastDaysNameTheRowsWritten) {
  Put("12/02/26", 3, 0);  // counts, but has no close: not written
  Put("12/03/26", 3, 4);
  Put("12/18/26", 3, 4);
  Put("12/21/26", 3, 0);
  const SettledRows rows = MergeEntry(t);
  EXPECT_EQ(rows.counted, 4);
  EXPECT_EQ(t.issue.record_count, 2);
  EXPECT_EQ(t.issue.first_day, Day("12/03/26"));
  EXPECT_EQ(t.issue.last_day, Day("12/18/26"));
}

TEST_F(MergeTest, NothingWrittenKeepsTheStoredDays) {
  MergeEntry(t);
  EXPECT_EQ(t.issue.first_day, Day("11/02/26"));
  EXPECT_EQ(t.issue.last_day, Day("11/30/26"));
}

// 20 stored and 2 written give 22. Only the last day moves, since the file still begins with its
// old first record.
TEST_F(MergeTest, AppendedRowsCountOnFromTheStoredRecordsAndKeepTheFirstDay) {
  t.append_mode = true;
  Put("12/03/26", 3, 4);
  Put("12/04/26", 3, 4);
  MergeEntry(t);
  EXPECT_EQ(t.issue.record_count, 22);
  EXPECT_EQ(t.issue.first_day, Day("11/02/26"));
  EXPECT_EQ(t.issue.last_day, Day("12/04/26"));
}

// The limit is strict: 12/01 less 11/16 is 15 days and leaves the entry pending, 2 days finish it.
// For months, 06/30 to 11/30 is 153 days, under 180, and 05/31 to 11/30 is 183. An error value of
// 5 does not block finishing, only a negative one or the state 's' does.
TEST(MoveOnTest, AQuoteHistoryEntryMovesToTheEarliestDayItsPagesPriced) {
  const struct {
    const char* name;
    char period;
    const char* from;
    const char* first_priced;  // "" none
    const char* first_delivered;
    bool rounds_ran;
    int16_t error_value;
    char state;
    const char* to_after;
    char state_after;
  } cases[] = {
      {"reached its from day", 'D', "12/01/26", "12/03/26", "12/03/26", true, 0, 'S', "12/03/26", ' '},
      {"still 15 days short", 'D', "11/16/26", "12/01/26", "12/01/26", true, 0, 'S', "12/01/26", 'S'},
      {"a not-traded edge is asked again", 'D', "11/01/26", "12/04/26", "12/02/26", true, 0, 'S',
       "12/04/26", 'S'},
      {"nothing came back from a round", 'D', "11/01/26", "", "", true, 5, 'S', "12/21/26", ' '},
      {"no round ran", 'D', "11/01/26", "", "", false, 0, 'S', "12/21/26", 'S'},
      {"cut off: moved, not finished", 'D', "12/01/26", "12/03/26", "12/03/26", true, -6, 'S',
       "12/03/26", 'S'},
      {"the database was unavailable", 'D', "12/01/26", "12/03/26", "12/03/26", true, 10, 's',
       "12/03/26", 's'},
      {"a month within half a year", 'M', "06/30/26", "11/30/26", "11/30/26", true, 0, 'S',
       "11/30/26", ' '},
      {"a month further off", 'M', "05/31/26", "11/30/26", "11/30/26", true, 0, 'S', "11/30/26", 'S'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HistoryTask t = ReadyTask(Database::kQuoteHistory, c.period, c.from, "12/21/26");
    // Stored rows reach back before the from day; only the pages count.
    t.columns.day[0] = Day(c.from);
    // Were the to day taken from the columns, this loaded row would pull it to the from day.
    t.columns.stored[0] = kRowLoaded;
    t.first_priced = *c.first_priced ? Day(c.first_priced) : 0;
    t.first_delivered = *c.first_delivered ? Day(c.first_delivered) : 0;
    t.rounds_ran = c.rounds_ran;
    t.error_value = c.error_value;
    t.entry.state = c.state;
    MoveOnQuoteEntry(t);
    EXPECT_EQ(t.entry.to_day, Day(c.to_after));
    EXPECT_EQ(t.entry.state, c.state_after);
  }
}

// A positive error value alone drops nothing: 10 with state 'S' is kept, 10 with 's' is put back.
// Records already in the file also prevent it, even after a negative value.
TEST(MoveOnTest, AnUnfinishedFetchOnAnEmptyFileIsPutBack) {
  const struct {
    const char* name;
    int16_t stored_count;
    int16_t error_value;
    char state;
    bool dropped;
  } cases[] = {{"cut off", 0, -6, 'S', true},
               {"unavailable", 0, 10, 's', true},
               {"refused", 0, 10, 'S', false},
               {"finished", 0, 0, ' ', false},
               {"cut off, the file held records", 3, -6, 'S', false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HistoryTask t = ReadyTask(Database::kQuoteHistory, 'D', "12/01/26", "12/21/26");
    t.stored_count = c.stored_count;
    // Copied before row 5 is filled, so a restored task shows day 0 there.
    t.columns_at_start = t.columns;
    t.columns.day[5] = Day("12/06/26");
    t.entry.marker = 3;
    t.entry.to_day = Day("12/06/26");
    t.entry.state = c.state;
    t.error_value = c.error_value;
    EXPECT_EQ(DropUnfinishedFirstFetch(t), c.dropped);
    EXPECT_EQ(t.columns.day[5], c.dropped ? 0 : Day("12/06/26"));
    EXPECT_EQ(t.entry.marker, c.dropped ? kMarkerNone : 3);
    EXPECT_EQ(t.entry.to_day, Day(c.dropped ? "12/21/26" : "12/06/26"));
    // The state is the one field of the entry not put back; it still tells how the run ended.
    EXPECT_EQ(t.entry.state, c.state);
  }
}

// From 01/01, a first day of 01/20 is 19 days off and leaves SPX pending, 01/10 is 9 days off and
// finishes it. With no rows the first day is 0, which lies below any limit, so the entry finishes
// with no to day.
TEST(MoveOnTest, AFuturesEntryStaysPendingOnlyForAnIndexWhoseHistoryStartsLater) {
  const struct {
    const char* name;
    char type;
    const char* symbol;
    const char* first;  // "" none
    int16_t error_value;
    const char* to_after;
    uint8_t marker_after;
    char state_after;
    const char* notes;
  } cases[] = {
      {"an index short of its from day", 'X', "SPX", "01/20/26", 0, "01/19/26", 254, 'X', ""},
      {"an index that reached it", 'X', "SPX", "01/10/26", 0, "01/09/26", 254, ' ', ""},
      {"no index", 'X', "GCG27", "01/15/26", 0, "01/14/26", 254, ' ', ""},
      {"a contract starting later", 'V', "CLF27", "01/15/26", 0, "01/14/26", 254, ' ', "IBM_DS    l"},
      {"no rows at all", 'X', "SPX", "", 0, "", 254, ' ', ""},
      {"cut off", 'X', "SPX", "01/15/26", -6, "12/21/26", 0, 'X', ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The last argument becomes the entry's state, where 'V' switches on the note about a late
    // start.
    HistoryTask t = ReadyTask(Database::kFutures, 'D', "01/01/26", "12/21/26", c.type);
    t.issue.symbol = c.symbol;
    t.error_value = c.error_value;
    // Only first_counted is read, so no rows need settling here.
    SettledRows rows;
    rows.first_counted = *c.first ? Day(c.first) : 0;
    MoveOnFuturesEntry(t, rows);
    EXPECT_EQ(t.entry.to_day, *c.to_after ? Day(c.to_after) : 0);
    EXPECT_EQ(t.entry.marker, c.marker_after);
    EXPECT_EQ(t.entry.state, c.state_after);
    EXPECT_EQ(t.notes, c.notes);
  }
  // An update asked from a Saturday begins on the Monday: no earlier date
  // was missed.
  for (const char* first : {"12/07/26", "12/09/26"}) {
    HistoryTask t = ReadyTask(Database::kFutures, 'D', "12/05/26", "12/21/26", 'V');
    t.issue.symbol = "CLF27";
    SettledRows rows;
    rows.first_counted = Day(first);
    MoveOnFuturesEntry(t, rows);
    // The closed weekend moves the start from 12/05 to 12/07, and one further day is allowed:
    // 12/07 passes without a note, 12/09 lies beyond 12/08 and gets one.
    EXPECT_EQ(t.notes, std::string(first) == "12/07/26" ? "" : "IBM_DS    l") << first;
  }
}

// 12/02/26 is a Wednesday after the start of the range, as the rule requires a trading day past
// the column origin.
TEST(MoveOnTest, ATickvaultEntryMovesItsFromDayToTheLastDayRead) {
  HistoryTask t = ReadyTask(Database::kTickvault, 'D', "12/01/26", "12/21/26");
  t.data_received = true;
  t.last_day_read = Day("12/02/26");
  MoveOnTickvaultEntry(t);
  EXPECT_EQ(t.entry.from_day, Day("12/02/26"));
  EXPECT_EQ(t.entry.marker, kMarkerNoEarlier);

  // A fresh task, since the first call changed the entry. All else is equal, so the negative error
  // value alone must hold it in place.
  t = ReadyTask(Database::kTickvault, 'D', "12/01/26", "12/21/26");
  t.data_received = true;
  t.last_day_read = Day("12/02/26");
  t.error_value = -1;
  MoveOnTickvaultEntry(t);
  EXPECT_EQ(t.entry.from_day, Day("12/01/26"));
  EXPECT_EQ(t.entry.marker, kMarkerNone);
}

}  // namespace
}  // namespace qm
