/*
 * Checks the planning of history requests from the nine-byte entry up to the request text: coding
 * entries, saving the record, choosing and grouping entries, preparing an issue's range, and
 * counting pages. The entry, page-count and request tests work on values or a bare task. The
 * PlanningTest cases put issue records and a task record in place first, then mostly call
 * SetIssueGrouping before PrepareIssue or PrepareQuoteIssue, because preparing relies on the entry
 * at hand and its NewIssue mark. Results are read back from the shared task: its range, notes,
 * error value and the state letters in its record.
 */
#include "history/request_planning.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "history/history_entry.h"
#include "history/history_pass.h"
#include "history/history_testing.h"
#include "line/wait.h"

namespace qm {
namespace {

using testing_history::Day;
using testing_history::Entry;
using testing_history::HistoryTest;
using testing_history::Issue;
using testing_history::ReadyTask;
using testing_history::TaskOf;

// The nine bytes are the two letters, three two-byte numbers (record number, from day, to day) and
// the marker, whose 126 is the closing \x7e.
TEST(HistoryEntryTest, EntriesRoundTripInTheirNineBytes) {
  const HistoryEntry e{'M', 'X', 300, Day("01/01/99"), Day("12/21/26"), 126};
  const std::string b = EncodeHistoryEntry(e);
  ASSERT_EQ(b.size(), 9u);
  // 300, 01/01/99 (day 10593) and 12/21/26 (day 20809), little-endian.
  EXPECT_EQ(b, std::string("MX\x2c\x01\x61\x29\x49\x51\x7e", 9));
  const HistoryEntry back = DecodeHistoryEntry(b);
  EXPECT_EQ(back.record_number, 300);
  EXPECT_EQ(back.to_day, Day("12/21/26"));
  EXPECT_EQ(back.marker, 126);

  // After the two-character head come 18 bytes of entries and 7 bytes more. Those 7 are too few
  // for a third entry, so the count is 2.
  const std::string record = "N " + b + b + "cut off";
  EXPECT_EQ(HistoryEntryCount(record), 2u);
  // This record is shorter than the two-character head, so the count must not come from
  // subtracting the head from an unsigned size, which would wrap.
  EXPECT_EQ(HistoryEntryCount("N"), 0u);
  // Only the entry's state letter is raised to a capital; the small "s" in the record's head and
  // the other entry pass through unchanged.
  EXPECT_EQ(RecordToSave("s " + Entry('D', 's', 1, "12/01/26", "12/21/26") + b),
            "s " + Entry('D', 'S', 1, "12/01/26", "12/21/26") + b);
}

// A failure of a file saves the record as it stood before the issue at hand;
// the safe record follows the entries put since, not the whole list.
TEST(HistoryEntryTest, TheSafeRecordIsTheRecordBeforeTheIssueAtHand) {
  HistoryTask task;
  task.record = TaskOf({Entry('D', 'S', 1, "12/01/26", "12/21/26"),
                        Entry('W', 'S', 1, "12/01/26", "12/21/26"),
                        Entry('D', 'S', 2, "12/01/26", "12/21/26"),
                        Entry('D', 'S', 3, "12/01/26", "12/21/26"),
                        Entry('D', 'S', 4, "12/01/26", "12/21/26")});
  task.safe_record = RecordToSave(task.record);
  const std::vector<size_t> taken = {0, 1, 2, 3, 4};
  // What each entry's pass leaves in its state letter.
  const char states[] = {kEntryUnavailable, kEntryFinished, kEntryUnavailable, kEntryFinished,
                         kEntryFinished};
  // The expected safe record is copied only when an issue begins. At entry 1, still issue 1, it
  // must therefore show entry 0 as pending although entry 0 has already been put with a new state.
  std::string before_issue;
  for (size_t at = 0; at < taken.size(); ++at) {
    BeginEntry(task, taken, at);
    if (task.new_issue) before_issue = task.record;
    EXPECT_EQ(task.safe_record, RecordToSave(before_issue)) << "entry " << at;
    HistoryEntry e = task.entry;
    e.state = states[at];
    PutTaskEntry(task, task.k, e);
  }
  // No further entry begins after the last one, so its state reaches the safe record only through
  // this call.
  AdvanceSafeRecord(task);
  EXPECT_EQ(task.safe_record, RecordToSave(task.record));
  // Entry 0 was left unavailable, and the saved form turns that back into the pending 'S', while a
  // finished state is saved as it is.
  EXPECT_EQ(EntryAt(task.safe_record, 0).state, 'S');
  EXPECT_EQ(EntryAt(task.safe_record, 1).state, kEntryFinished);
}

// Page 2 starts between 12/03/26 and 12/02/26. Today itself, though later than yesterday, still
// gives page 1 rather than 0.
TEST(CountHistoryPagesTest, PagesOfTwelveTradingDaysBackFromYesterday) {
  HistoryTask t;
  t.today = Day("12/22/26");
  const struct {
    const char* day;
    int16_t pages;
  } cases[] = {{"12/21/26", 1}, {"12/22/26", 1}, {"12/03/26", 1},
               {"12/02/26", 2}, {"11/18/26", 2}, {"12/21/25", 22}, {"01/02/25", 42}};
  // The count is not capped at kMaxDailyPage: 12/21/25 falls on page 22, the last one allowed, but
  // 01/02/25 gives 42.
  for (const auto& c : cases) EXPECT_EQ(CountHistoryPages(t, Day(c.day)), c.pages) << c.day;
}

// A daily entry whose from and to days are equal names the date and ignores its page count. A
// monthly one takes its year from page_count and not from its to day: 105 gives "05" and 100 gives
// "00", although both entries end in 2026.
TEST(BuildQuoteRequestTest, DailyPagesOneDateAndMonthlyYears) {
  const struct {
    char period;
    const char* from;
    const char* to;
    const char* symbol;
    int16_t page_count;
    const char* prefix;
    const char* request;
  } cases[] = {
      {'D', "12/01/26", "12/21/26", "IBM       ", 3, ";", ";IBM P3"},
      {'D', "12/21/26", "12/21/26", "IBM       ", 1, ";", ";IBM 12/21/26"},
      {'M', "01/01/99", "12/21/26", "IBM       ", 126, ";", ";IBM 26 M"},
      {'M', "01/01/99", "12/21/26", "IBM       ", 105, ";", ";IBM 05 M"},
      {'M', "01/01/99", "12/21/26", "IBM       ", 99, ";", ";IBM 99 M"},
      {'M', "01/01/99", "12/21/26", "IBM       ", 100, ";", ";IBM 00 M"},
      {'D', "12/01/26", "12/21/26", "IND  X    ", 2, "", "IND P2"},
      {'D', "12/01/26", "12/21/26", "ABCDEFGHIJ", 2, ";", ";ABCDEFGHI P2"},
  };
  for (const auto& c : cases) {
    HistoryTask t = ReadyTask(Database::kQuoteHistory, c.period, c.from, c.to);
    // "IND  X    " is cut at its first blank; "ABCDEFGHIJ" has none and is cut after nine
    // characters.
    t.issue.symbol = c.symbol;
    t.page_count = c.page_count;
    EXPECT_EQ(BuildQuoteRequest(t, c.prefix), c.request);
  }
}

class PlanningTest : public HistoryTest {
 protected:
  PlanningTest() {
    task.file_handler = CommSaveTasksHandler(run, true, task.safe_record);
    // A fixed today keeps page counts independent of the clock.
    task.today = Day("12/22/26");
  }
  HistoryTask task;
};

TEST_F(PlanningTest, EachPassTakesItsEntries) {
  // Entries name issues by their place in this list, counted from 1, so record number 2 is DOW
  // with the service symbol IND.
  Issues({Issue("IBM", 'S', "IBM"), Issue("DOW", 'X', "IND"), Issue("SP500", 'X', "SPX"),
          Issue("CRUDE", 'V', "CLF27"), Issue("TL", 'X', "TL"), Issue("FUND", 'M', "FMAGX")});
  task.record = TaskOf({Entry('D', 'S', 1, "12/01/26", "12/21/26"),                     // 0
                        Entry('M', 'S', 1, "12/01/26", "12/21/26"),                     // 1
                        Entry('W', 'S', 1, "12/01/26", "12/21/26"),                     // 2
                        Entry('D', 'S', 1, "12/01/26", "12/21/26", kMarkerNoEarlier),   // 3
                        Entry('D', 'X', 2, "12/01/26", "12/21/26"),                     // 4
                        Entry('D', 'X', 3, "12/01/26", "12/21/26"),                     // 5
                        Entry('D', 'V', 4, "12/01/26", "12/21/26", kMarkerFuturesPart), // 6
                        Entry('D', 'V', 4, "12/01/26", "12/21/26", 3),                  // 7
                        Entry('D', 'X', 5, "12/01/26", "12/21/26"),                     // 8
                        Entry('D', 'M', 6, "12/01/26", "12/21/26"),                     // 9
                        Entry('D', ' ', 1, "12/01/26", "12/21/26"),                     // 10
                        Entry('D', 's', 1, "12/01/26", "12/21/26")});                   // 11
  // Entry 2 is left out for its weekly period and entry 3 for its marker; the TICKVAULT pass below
  // takes both.
  EXPECT_EQ(TakenEntries(run, task, Database::kQuoteHistory), (std::vector<size_t>{0, 1}));
  EXPECT_EQ(TakenEntries(run, task, Database::kAverages), (std::vector<size_t>{4}));
  // "TL" is no average, though it would occur in the list of them.
  EXPECT_EQ(TakenEntries(run, task, Database::kFutures), (std::vector<size_t>{5, 6, 8}));
  // Both 'V' entries are left out here, whatever their marker. Entries 10 and 11, with a blank and
  // a small state letter, are taken by no pass.
  EXPECT_EQ(TakenEntries(run, task, Database::kTickvault),
            (std::vector<size_t>{0, 1, 2, 3, 4, 5, 8, 9}));
}

// Entries 0 and 2 name issue 1, entry 1 another issue the pass does not
// take: the pass groups 0 and 2 and writes issue 1 once, after entry 2.
TEST_F(PlanningTest, GroupingLooksAtTheEntriesThePassTakes) {
  task.record = TaskOf({Entry('D', 'S', 1, "12/01/26", "12/21/26"),
                        Entry('D', 'X', 2, "12/01/26", "12/21/26"),
                        Entry('D', 'S', 1, "11/01/26", "11/30/26"),
                        Entry('D', 'S', 3, "11/01/26", "11/30/26")});
  const std::vector<size_t> taken = {0, 2, 3};
  const struct {
    bool new_issue, last_of_issue;
  } expected[] = {{true, false}, {false, true}, {true, true}};
  for (size_t at = 0; at < taken.size(); ++at) {
    SetIssueGrouping(task, taken, at);
    // task.k is the place in the whole list, not in taken: at 1 gives entry 2.
    EXPECT_EQ(task.k, taken[at]);
    EXPECT_EQ(task.new_issue, expected[at].new_issue) << at;
    EXPECT_EQ(task.last_of_issue, expected[at].last_of_issue) << at;
  }
}

TEST_F(PlanningTest, AnIssueIsPreparedOverItsGroupAndItsStoredDays) {
  IssueRecord stored = Issue("IBM", 'S', "");
  stored.record_count = 300;
  stored.first_day = Day("01/02/25");
  stored.last_day = Day("12/31/26");
  Issues({stored, Issue("GE", 'S', "GE")});
  // Two entries, one of them asking for days before the stored first day, rule out appending. The
  // range must cover both entries and the stored days.
  task.record = TaskOf({Entry('D', 'S', 1, "12/01/26", "12/21/26"),
                        Entry('D', 'S', 1, "06/01/24", "06/30/24")});
  const std::vector<size_t> taken = {0, 1};
  SetIssueGrouping(task, taken, 0);
  ASSERT_TRUE(PrepareIssue(run, task, taken, 0));
  EXPECT_EQ(task.issue.symbol, "IBM       ");  // filled from the name
  EXPECT_EQ(task.issue_key, "IBM_DS    ");
  EXPECT_FALSE(task.append_mode);
  EXPECT_EQ(task.requested_start, Day("06/01/24"));
  EXPECT_EQ(task.range_start, Day("06/01/24"));
  EXPECT_EQ(task.range_end, Day("12/30/26"));  // the stored last day is row ColumnTop
  // Row 0 is 06/01/24, so the top row is 943, which is 12/31/26, one day past range_end.
  EXPECT_EQ(task.column_top, Day("12/30/26") - Day("06/01/24") + 1);
  EXPECT_EQ(task.stored_count, 300);
}

TEST_F(PlanningTest, AnIssueWithNewDaysAfterItsStoredOnesIsAppendedTo) {
  IssueRecord stored = Issue("IBM", 'S', "IBM");
  stored.record_count = 300;
  stored.first_day = Day("01/02/25");
  stored.last_day = Day("11/30/26");
  Issues({stored});
  // One entry alone, starting after the stored last day, is what selects AppendMode.
  task.record = TaskOf({Entry('D', 'S', 1, "12/01/26", "12/21/26")});
  SetIssueGrouping(task, {0}, 0);
  ASSERT_TRUE(PrepareIssue(run, task, {0}, 0));
  EXPECT_TRUE(task.append_mode);
  // The columns start three weeks before the stored last day, whose records
  // are loaded beside the new days; none of those is written again.
  EXPECT_EQ(task.range_start, Day("11/09/26"));
  EXPECT_EQ(task.append_after, Day("11/30/26"));
  EXPECT_EQ(task.range_end, Day("12/21/26"));
}

TEST_F(PlanningTest, AnEntryNamingNoIssueRecordIsNotedAndFinished) {
  Issues({Issue("IBM", 'S', "IBM")});
  task.record = TaskOf({Entry('D', 'S', 2, "12/01/26", "12/21/26"),
                        Entry('D', 'S', 2, "11/01/26", "11/21/26")});
  SetIssueGrouping(task, {0, 1}, 0);
  EXPECT_FALSE(PrepareIssue(run, task, {0, 1}, 0));
  // A bad record number costs only its own group; the task may go on to other issues.
  EXPECT_FALSE(FailureRecorded(run));
  // With no record to read, the key is built from the number and period and padded to ten
  // characters before the note letter.
  EXPECT_EQ(task.notes, "#2_D      F");
  EXPECT_EQ(task.entry.state, ' ');
  // The second entry was never at hand, yet it is finished too, so the same bad number is not
  // tried again.
  EXPECT_EQ(EntryAt(task.record, 1).state, ' ');

  task.notes.clear();
  // A negative number must be caught as well as one beyond the end of the file.
  task.record = TaskOf({Entry('D', 'S', -4, "12/01/26", "12/21/26")});
  SetIssueGrouping(task, {0}, 0);
  EXPECT_FALSE(PrepareIssue(run, task, {0}, 0));
  EXPECT_EQ(task.notes, "#-4_D     F");
}

TEST_F(PlanningTest, AnEntryOfAnotherPeriodThanItsRecordIsARequestProblem) {
  Issues({Issue("IBM", 'S', "IBM", 'M')});
  task.record = TaskOf({Entry('D', 'S', 1, "12/01/26", "12/21/26")});
  SetIssueGrouping(task, {0}, 0);
  EXPECT_FALSE(PrepareIssue(run, task, {0}, 0));
  // The key carries the entry's period D, not the record's M.
  EXPECT_EQ(task.notes, "IBM_DS    V");
  EXPECT_EQ(task.entry.state, ' ');
}

// The limit is on the range asked for, not on the stored history the range
// is widened over.
TEST_F(PlanningTest, TheRowLimitAppliesToTheRangeAskedFor) {
  IssueRecord stored = Issue("IBM", 'S', "IBM");
  stored.record_count = 5000;
  stored.first_day = Day("01/02/90");
  stored.last_day = Day("12/31/26");
  Issues({stored, Issue("GE", 'S', "GE")});
  fake.files["history/IBM.SQD"] = "";
  task.record = TaskOf({Entry('D', 'S', 1, "12/01/26", "12/21/26"),
                        Entry('D', 'S', 2, "01/01/80", "12/21/26")});
  SetIssueGrouping(task, {0, 1}, 0);
  EXPECT_TRUE(PrepareQuoteIssue(run, task, {0, 1}, 0));
  // The entry asks for 21 days, but widening over the days stored since 01/02/90 gives 13512 rows,
  // and that is still accepted.
  EXPECT_GT(task.column_top, kMaxRequestRows);
  EXPECT_EQ(task.error_value, kGoOn);

  // Notes gather over the task, so they are cleared to leave only those of the second issue.
  task.notes.clear();
  // GE has nothing stored; its own request from 1980 spans over 17000 days and is refused.
  SetIssueGrouping(task, {0, 1}, 1);
  EXPECT_FALSE(PrepareQuoteIssue(run, task, {0, 1}, 1));
  EXPECT_EQ(task.notes, "GE_DS     V");
  EXPECT_EQ(task.entry.state, ' ');
  EXPECT_EQ(task.error_value, kEntryGivenUp);
}

// A to day in January counts for the year before: 01/21/26 gives 125, and 01/21/00 gives 100 less
// 1, so 99. A marker of 104 is used as it stands, whatever the to day.
TEST_F(PlanningTest, AMonthlyEntryAsksFromItsToDaysYearAndStopsAtItsFromMonth) {
  Issues({Issue("IBM", 'S', "IBM", 'M')});
  const struct {
    const char* to;
    uint8_t marker;
    int16_t page_count;
  } cases[] = {{"12/21/26", 0, 126}, {"01/21/26", 0, 125}, {"12/21/99", 0, 99},
               {"01/21/00", 0, 99},  {"12/21/26", 104, 104}};
  for (const auto& c : cases) {
    task.record = TaskOf({Entry('M', 'S', 1, "03/05/99", c.to, c.marker)});
    SetIssueGrouping(task, {0}, 0);
    ASSERT_TRUE(PrepareQuoteIssue(run, task, {0}, 0)) << c.to;
    EXPECT_EQ(task.page_count, c.page_count) << c.to;
    EXPECT_EQ(task.fetch_from, Day("03/31/99")) << c.to;
    // Only fetch_from moves to the month's end; the entry keeps the day it was asked with.
    EXPECT_EQ(task.entry.from_day, Day("03/05/99")) << c.to;
  }
}

}  // namespace
}  // namespace qm
