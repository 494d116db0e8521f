#include "history/history_task.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "history/history_testing.h"
#include "line/wait.h"
#include "platform/library.h"
#include "platform/market_calendar.h"

namespace qm {
namespace {

using testing_history::Answer;
using testing_history::Cols;
using testing_history::Day;
using testing_history::Entry;
using testing_history::FileOf;
using testing_history::HistoryTest;
using testing_history::Issue;
using testing_history::kLastUpdate;
using testing_history::Page;
using testing_history::QuoteLine;
using testing_history::QuotePage;
using testing_history::Rec;
using testing_history::StoredIssue;
using testing_history::TaskOf;

// Puts the line state in front of the notes, so one comparison checks both: "h" for a lost line, a
// blank otherwise. A clean run without notes therefore gives a single blank.
std::string Handed(const TaskResult& r) { return (r.line_lost ? "h" : " ") + r.notes; }

// Run stores the record where the task looks for it and makes two checks that hold for every
// ending, good or bad: the file channel is closed and nothing is handed back. SavedEntry cuts
// entry k out of the saved record by its fixed widths, counting from 0 after the head.
class RunHistoryTaskTest : public HistoryTest {
 protected:
  TaskResult Run(const std::string& record) {
    shared.TaskRecord = record;
    TaskResult r = RunHistoryTask(run);
    EXPECT_FALSE(IsOpen(fake, kChannelFile));
    EXPECT_EQ(r.hand_back, "");
    return r;
  }
  std::vector<std::string> Requests() const { return service.requests; }
  std::string SavedEntry(size_t k) {
    const std::string saved = LastUpdate();
    return saved.substr(kHistoryHeadLength + k * kHistoryEntryLength, kHistoryEntryLength);
  }
};

TEST_F(RunHistoryTaskTest, ADailyStockIsFetchedMergedAndWrittenThenTheRecordIsDeleted) {
  Issues({Issue("IBM", 'S', "IBM")});
  // An older record is planted so that the check for "(none)" below proves a deletion, not just
  // that no file was written.
  fake.files[kLastUpdate] = "N an older record";
  // The page runs from the newest day to the oldest, while the file must come out oldest first.
  // The second line gives its low as "122 1/2", which has to be read as 122.5.
  service.On(";IBM P1", QuotePage({QuoteLine("12/21/26", "125.50", "123.25", "124.75", "45123"),
                                   QuoteLine("12/18/26", "124", "122 1/2", "123", "40000"),
                                   QuoteLine("12/17/26", "123", "121", "122", "39000")}));
  const TaskResult r = Run(TaskOf({Entry('D', 'S', 1, "12/17/26", "12/21/26")}));

  EXPECT_EQ(Requests(), (std::vector<std::string>{";IBM P1"}));
  EXPECT_EQ(Handed(r), " ");
  const std::vector<PriceRecord> records = Records("history/IBM.SQD");
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].day, Day("12/17/26"));
  EXPECT_EQ(records[1].low, 122.5f);
  EXPECT_EQ(records[2].day, Day("12/21/26"));
  EXPECT_EQ(records[2].high, 125.5f);
  EXPECT_EQ(records[2].close, 124.75f);
  EXPECT_EQ(records[2].volume, 45123);
  const IssueRecord issue = IssueAt(1);
  EXPECT_EQ(issue.record_count, 3);
  EXPECT_EQ(issue.first_day, Day("12/17/26"));
  EXPECT_EQ(issue.last_day, Day("12/21/26"));
  EXPECT_EQ(LastUpdate(), "(none)");
  EXPECT_EQ(shared.UpdateFlag, -1);
  EXPECT_EQ(shared.IssueRecord, IssueBytes(1));
}

TEST_F(RunHistoryTaskTest, TheIssueRecordGetsItsDaysCountAndSymbolAndKeepsTheRest) {
  Issues({Issue("GE", 'S', "")});
  const std::string before = IssueBytes(1);
  service.On(";GE 12/21/26", QuotePage({QuoteLine("12/21/26", "57", "55", "56", "100")}));
  Run(TaskOf({Entry('D', 'S', 1, "12/21/26", "12/21/26")}));
  // A one-day entry asks for its date.
  EXPECT_EQ(Requests(), (std::vector<std::string>{";GE 12/21/26"}));
  const std::string after = IssueBytes(1);
  for (size_t i = 0; i < kIssueRecordLength; ++i) {
    // Offsets count from 0. The three spans of 4, 2 and 10 bytes are where the two days, the
    // record count and the symbol may change; a difference at any other byte means that the
    // rewrite disturbed a field it does not own.
    const bool field = (i >= 12 && i < 16) || (i >= 45 && i < 47) || (i >= 61 && i < 71);
    if (!field) {
      EXPECT_EQ(after[i], before[i]) << "byte " << i;
    }
  }
  const IssueRecord r = IssueAt(1);
  EXPECT_EQ(r.symbol, "GE        ");  // filled from the name for the service
  EXPECT_EQ(r.first_day, Day("12/21/26"));
  EXPECT_EQ(r.last_day, Day("12/21/26"));
  EXPECT_EQ(r.record_count, 1);
}

TEST_F(RunHistoryTaskTest, PagesAreAskedUntilTheFromDayAndTheMarkerFollowsThem) {
  Issues({Issue("IBM", 'S', "IBM")});
  service.On(";IBM P3", QuotePage({QuoteLine("11/25/26", "10", "9", "9.5"),
                                   QuoteLine("11/20/26", "10", "9", "9.5")}));
  service.On(";IBM P4", QuotePage({QuoteLine("11/18/26", "10", "9", "9.5"),
                                   QuoteLine("11/16/26", "10", "9", "9.5")}));
  // The last argument, 3, makes the requests start at P3 instead of P1. P3 ends at 11/20/26, still
  // after the from day, so P4 is asked; P4 reaches 11/16/26, the from day itself, and no P5
  // follows.
  const TaskResult r = Run(TaskOf({Entry('D', 'S', 1, "11/16/26", "11/30/26", 3)}));
  EXPECT_EQ(Requests(), (std::vector<std::string>{";IBM P3", ";IBM P4"}));
  EXPECT_EQ(Handed(r), " ");
  EXPECT_EQ(Records("history/IBM.SQD").size(), 4u);
  EXPECT_EQ(LastUpdate(), "(none)");
}

TEST_F(RunHistoryTaskTest, TryAgainKeepsTheEntriesPendingAndStopsTheQuoteHistoryRequests) {
  Issues({Issue("IBM", 'S', "IBM"), Issue("GE", 'S', "GE")});
  service.On(";IBM P1", Page({"QUOTE HISTORY NOT AVAILABLE, TRY AGAIN LATER"}));
  const std::string record = TaskOf({Entry('D', 'S', 1, "12/01/26", "12/21/26"),
                                     Entry('D', 'S', 2, "12/01/26", "12/21/26")});
  const TaskResult r = Run(record);
  // GE is never asked for: one such reply holds back the quote-history requests of the entries
  // after it as well.
  EXPECT_EQ(Requests(), (std::vector<std::string>{";IBM P1"}));
  // The leading blank says that the line held; the "h" at the end is the note code after IBM's
  // ten-character key.
  EXPECT_EQ(Handed(r), " IBM_DS    h");
  // The entries wait for the next run, to ask the quote history again.
  EXPECT_EQ(LastUpdate(), record);
  EXPECT_EQ(shared.UpdateFlag, 0);
}

TEST_F(RunHistoryTaskTest, RefusalsFinishTheEntryWithTheirNote) {
  // Each case lists the replies to ";IBM P1" in the order they are given, with an empty string
  // standing for a good page of one quote. "SYMBOL NOT FOUND" and "NO HISTORY THROUGH" are final
  // at the first reply, while "RE-ENTER" and "INVALID REQUEST" are asked once more and give "V"
  // only when refused again. The last case shows that a good second reply leaves no note.
  const struct {
    const char* name;
    std::vector<std::string> replies;
    std::vector<std::string> requests;
    const char* notes;
    size_t records;
  } cases[] = {
      {"SYMBOL", {"SYMBOL NOT FOUND"}, {";IBM P1"}, " IBM_DS    S", 0},
      {"THROUGH", {"NO HISTORY THROUGH 12/21/26"}, {";IBM P1"}, " IBM_DS    I", 0},
      {"RE-ENTER twice", {"RE-ENTER", "RE-ENTER"}, {";IBM P1", ";IBM P1"}, " IBM_DS    V", 0},
      {"INVALID twice", {"INVALID REQUEST", "INVALID REQUEST"}, {";IBM P1", ";IBM P1"},
       " IBM_DS    V", 0},
      {"RE-ENTER once", {"RE-ENTER", ""}, {";IBM P1", ";IBM P1"}, " ", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case without the files of the one before, so the record count checked below
    // comes from this case alone.
    HistoryTest::fake.files.clear();
    service.requests.clear();
    Issues({Issue("IBM", 'S', "IBM")});
    for (const std::string& reply : c.replies) {
      service.On(";IBM P1", reply.empty() ? QuotePage({QuoteLine("12/01/26", "10", "9", "9.5")})
                                          : Page({reply}));
    }
    const TaskResult r = Run(TaskOf({Entry('D', 'S', 1, "12/01/26", "12/21/26")}));
    EXPECT_EQ(Requests(), c.requests);
    EXPECT_EQ(Handed(r), c.notes);
    EXPECT_EQ(Records("history/IBM.SQD").size(), c.records);
    // A refused entry is finished just like a fetched one, so no case leaves a record to resume
    // from.
    EXPECT_EQ(LastUpdate(), "(none)");
  }
}

TEST_F(RunHistoryTaskTest, ALostCarrierWritesWhatCameAndKeepsTheEntryToResume) {
  IssueRecord ibm = Issue("IBM", 'S', "IBM");
  // The issue record's count and days agree with the one-record price file planted below. Because
  // that file already holds something, the part fetched before the line drops is kept, unlike in
  // the next test.
  ibm.record_count = 1;
  ibm.first_day = ibm.last_day = Day("10/30/26");
  Issues({ibm});
  fake.files["history/IBM.SQD"] = FileOf('4', {Rec("10/30/26", 9, 10, 8)});
  service.On(";IBM P2", QuotePage({QuoteLine("11/25/26", "10", "9", "9.5"),
                                   Cols({{1, "11/24/26"}, {11, "NOT TRADED"}})}));
  // An empty reply with the carrier lost, so P3 adds no rows and ends the task.
  service.On(";IBM P3", Answer{"", true});
  const TaskResult r = Run(TaskOf({Entry('D', 'S', 1, "11/02/26", "11/30/26")}));
  EXPECT_EQ(Handed(r), "hIBM_DS    H");
  // The held 10/30/26 and the two days of P2; the day not traded gets a record too.
  EXPECT_EQ(Records("history/IBM.SQD").size(), 3u);
  // The page just read is asked again, for the day not traded at its edge,
  // up to the last day that had a price.
  EXPECT_EQ(SavedEntry(0), Entry('D', 'S', 1, "11/02/26", "11/25/26", 2));
  EXPECT_EQ(IssueAt(1).record_count, 3);
}

// A split notice may stand on any later page; adjusted only on a file that
// held nothing, an issue's first fetch is kept only whole.
TEST_F(RunHistoryTaskTest, AFirstFetchCutOffKeepsNothingAndStartsAgainWhole) {
  // The same cut as in the test before, but with no price file to start from. The row that P2
  // delivered is dropped, so there is no file, the count stays 0 and the saved entry is unchanged,
  // still asking for the whole range.
  Issues({Issue("IBM", 'S', "IBM")});
  service.On(";IBM P2", QuotePage({QuoteLine("11/25/26", "10", "9", "9.5")}));
  service.On(";IBM P3", Answer{"", true});
  const std::string record = TaskOf({Entry('D', 'S', 1, "11/02/26", "11/30/26")});
  const TaskResult r = Run(record);
  EXPECT_EQ(Handed(r), "hIBM_DS    H");
  EXPECT_EQ(fake.files.count("history/IBM.SQD"), 0u);
  EXPECT_EQ(LastUpdate(), record);
  EXPECT_EQ(IssueAt(1).record_count, 0);
}

TEST_F(RunHistoryTaskTest, EscTimeOutsAndLineLimitsEndTheTaskWithTheirNote) {
  const struct {
    const char* name;
    bool esc;
    const char* notes;
  } cases[] = {
      {"Esc", true, " IBM_DS    E"},
      {"silent twice", false, " IBM_DS    C"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake.files.clear();
    service.requests.clear();
    Issues({Issue("IBM", 'S', "IBM")});
    // Only P2 has an answer. In the second case P3 therefore times out, is asked once more, and
    // ends the task with "C", the note for error values without one of their own.
    service.On(";IBM P2", QuotePage({QuoteLine("11/25/26", "10", "9", "9.5")}));
    if (c.esc) fake.PressKey(kEsc, fake.elapsed + 10);
    const std::string record = TaskOf({Entry('D', 'S', 1, "11/02/26", "11/30/26")});
    const TaskResult r = Run(record);
    EXPECT_EQ(Handed(r), c.notes);
    EXPECT_EQ(LastUpdate(), record);
  }
  // The list was cleared at the start of each case, so these are the requests of the silent case.
  // P3 is sent twice with the same text; " retry" appears only in the line shown on the screen, as
  // the next check proves.
  EXPECT_EQ(Requests(), (std::vector<std::string>{";IBM P2", ";IBM P3", ";IBM P3"}));
  EXPECT_EQ(fake.Text(22, 9, 22), "Request: ;IBM P3 retry");
}

// Entries no pass takes, and one whose from day comes after its to day
// (only an outside record makes one), would stay pending for ever.
TEST_F(RunHistoryTaskTest, AnEntryNoPassTakesIsNotedAndFinished) {
  Issues({Issue("CRUDE", 'V', "CLF27", 'M'), Issue("ODD", 'Q', "ODD"), Issue("IBM", 'S', "IBM"),
          Issue("XOM", 'W', "XOM")});
  const TaskResult r = Run(TaskOf({Entry('M', 'V', 1, "12/01/26", "12/21/26"),
                                   Entry('D', 'Q', 2, "12/01/26", "12/21/26"),
                                   Entry('D', 'V', 9, "12/01/26", "12/21/26", 3),
                                   Entry('D', 'S', 3, "12/21/26", "12/18/26"),
                                   Entry('D', 'W', 4, "12/21/26", "12/18/26", kMarkerNoEarlier)}));
  EXPECT_EQ(Handed(r), " CRUDE_MV  VODD_DQ    V#9_D      VIBM_DS    VXOM_DW    V");
  EXPECT_TRUE(Requests().empty());
  EXPECT_EQ(LastUpdate(), "(none)");
}

TEST_F(RunHistoryTaskTest, AnEntryNamingARecordBeyondTheIssueFileIsNotedAndFinished) {
  Issues({Issue("IBM", 'S', "IBM")});
  // Unlike record 9 in the test before, this is a daily stock entry, which a pass does take. The
  // missing record is thus found by the pass and noted "F", not "V", before anything is sent.
  const TaskResult r = Run(TaskOf({Entry('D', 'S', 7, "12/01/26", "12/21/26")}));
  EXPECT_EQ(Handed(r), " #7_D      F");
  EXPECT_TRUE(Requests().empty());
  EXPECT_EQ(LastUpdate(), "(none)");
}

// Entries 0 and 2 name the same issue; entry 1, between them, is finished
// and so not taken: the issue is read once and written once, with both
// ranges.
TEST_F(RunHistoryTaskTest, EntriesOfOneIssueShareOneReadAndOneWrite) {
  Issues({Issue("IBM", 'S', "IBM"), Issue("GE", 'S', "GE")});
  service.On(";IBM P1", QuotePage({QuoteLine("12/21/26", "10", "9", "9.5"),
                                   QuoteLine("12/01/26", "10", "9", "9.5")}));
  service.On(";IBM P2", QuotePage({QuoteLine("11/30/26", "10", "9", "9.5"),
                                   QuoteLine("11/02/26", "10", "9", "9.5")}));
  std::vector<std::string> ops;
  fake.on_file_op = [&](const char* op, const std::string& path) {
    if (path == "history/IBM.SQD" || path == testing_history::kIssueFile)
      ops.push_back(std::string(op) + " " + path);
  };
  const TaskResult r = Run(TaskOf({Entry('D', 'S', 1, "12/01/26", "12/21/26"),
                                   Entry('D', ' ', 2, "12/01/26", "12/21/26"),
                                   Entry('D', 'S', 1, "11/02/26", "11/30/26")}));
  EXPECT_EQ(Handed(r), " ");
  // A file that held nothing is written in place, and synced (opened again
  // at the group's end) before its record is written.
  EXPECT_EQ(ops, (std::vector<std::string>{"open history/IBM.SQD", "write history/IBM.SQD",
                                           "open history/IBM.SQD", "sync history/IBM.SQD",
                                           "write issues.dat", "sync issues.dat"}));
  const std::vector<PriceRecord> records = Records("history/IBM.SQD");
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].day, Day("11/02/26"));
  EXPECT_EQ(records[3].day, Day("12/21/26"));
  EXPECT_EQ(IssueAt(1).first_day, Day("11/02/26"));
}

// An issue's record waits for the end of the group of issues; an issue taken
// again within the group is prepared from the record as it was written, not
// as it stands on the disk.
TEST_F(RunHistoryTaskTest, AnIssueTakenTwiceInAGroupReadsTheRecordItsFirstTurnWrote) {
  Issues({Issue("IBM", 'S', "IBM"), Issue("GE", 'S', "GE")});
  service.On(";IBM P1", QuotePage({QuoteLine("12/21/26", "10", "9", "9.5"),
                                   QuoteLine("12/01/26", "10", "9", "9.5")}));
  service.On(";IBM P2", QuotePage({QuoteLine("11/30/26", "10", "9", "9.5"),
                                   QuoteLine("11/02/26", "10", "9", "9.5")}));
  service.On(";GE P1", QuotePage({QuoteLine("12/21/26", "20", "19", "19.5"),
                                  QuoteLine("12/01/26", "20", "19", "19.5")}));
  const TaskResult r = Run(TaskOf({Entry('D', 'S', 1, "12/01/26", "12/21/26"),
                                   Entry('D', 'S', 2, "12/01/26", "12/21/26"),
                                   Entry('D', 'S', 1, "11/02/26", "11/30/26")}));
  EXPECT_EQ(Handed(r), " ") << r.notes << " requests " << testing::PrintToString(service.requests);
  const std::vector<PriceRecord> records = Records("history/IBM.SQD");
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].day, Day("11/02/26"));
  EXPECT_EQ(records[3].day, Day("12/21/26"));
  EXPECT_EQ(IssueAt(1).record_count, 4);
  EXPECT_EQ(IssueAt(1).first_day, Day("11/02/26"));
  EXPECT_EQ(IssueAt(1).last_day, Day("12/21/26"));
  EXPECT_EQ(IssueAt(2).record_count, 2);
}

// Years since 1900 keep the monthly formulas: December 1999, the months of
// 2000 and those of 2026 go to their own rows, under their last trading day.
std::string YearPage(int year) {
  std::vector<std::string> lines;
  for (int month = 12; month >= 1; --month) {
    char date[8];
    std::snprintf(date, sizeof date, "%02d/%02d", month, year % 100);
    lines.push_back(QuoteLine(date, std::to_string(year - 1900 + month), "1", "2", "300"));
  }
  return QuotePage(lines);
}

class MonthlyHistoryTest : public RunHistoryTaskTest {
 protected:
  // Answers one request per year, 2026 back to 1999, which makes 28; the year 2000 is asked as
  // "00".
  void Serve() {
    for (int year = 2026; year >= 1999; --year) {
      char request[16];
      std::snprintf(request, sizeof request, ";IBM %02d M", year % 100);
      service.On(request, YearPage(year));
    }
  }
};

TEST_F(MonthlyHistoryTest, MonthsFrom1999To2026AreStoredUnderTheirLastTradingDays) {
  Issues({Issue("IBM", 'S', "IBM", 'M')});
  Serve();
  const TaskResult r = Run(TaskOf({Entry('M', 'S', 1, "12/01/99", "12/21/26")}));
  EXPECT_EQ(Handed(r), " ");
  ASSERT_EQ(Requests().size(), 28u);
  EXPECT_EQ(Requests().front(), ";IBM 26 M");
  // Request i is for the year 2026 - i, so 26 is the first one past the turn of the century and
  // 27, the last, is 1999.
  EXPECT_EQ(Requests()[26], ";IBM 00 M");
  EXPECT_EQ(Requests().back(), ";IBM 99 M");
  const std::vector<PriceRecord> records = Records("history/IBM.SQM");
  // One row for December 1999, twelve for each of the 26 years 2000 to 2025, and eleven for 2026:
  // 324 in all. The page for 2026 has a December line too, but the entry ends on 12/21/26, before
  // that month's last trading day.
  ASSERT_EQ(records.size(), 1u + 26 * 12 + 11);
  EXPECT_EQ(records[0].day, Day("12/31/99"));
  EXPECT_EQ(records[1].day, Day("01/31/00"));
  // 2000 is a leap year although it ends a century, so February closes on the 29th.
  EXPECT_EQ(records[2].day, Day("02/29/00"));
  EXPECT_EQ(records.back().day, Day("11/30/26"));
  EXPECT_EQ(records.back().high, 126.0f + 11);
  for (size_t i = 1; i < records.size(); ++i) {
    const CalendarDate d = DayToCalendar(records[i].day);
    const CalendarDate p = DayToCalendar(records[i - 1].day);
    // Months counted as year * 12 + month differ by exactly 1 between neighbours, also from
    // December to January: 12y + 12 is followed by 12(y + 1) + 1 = 12y + 13. A gap or a doubled
    // month would give another number.
    EXPECT_EQ((d.year * 12 + d.month) - (p.year * 12 + p.month), 1) << i;
    // The day before a month's last trading day must lead to that same last day. A record stored
    // too early or too late in its month would not match.
    EXPECT_EQ(PeriodDay(static_cast<int16_t>(records[i].day - 1), 'M'), records[i].day) << i;
  }
}

TEST_F(MonthlyHistoryTest, RewritingAMonthlyIssueNeverMovesARecord) {
  Issues({Issue("IBM", 'S', "IBM", 'M')});
  std::string file;
  std::string issue;
  // The first run creates the file and the later two merge the same months into it. Both the price
  // file and the issue record must then stay byte for byte as the first run left them, so a row
  // that shifted by a month or a day would show.
  for (int run_count = 1; run_count <= 3; ++run_count) {
    SCOPED_TRACE(run_count);
    Serve();
    service.requests.clear();
    EXPECT_EQ(Handed(Run(TaskOf({Entry('M', 'S', 1, "12/01/99", "12/21/26")}))), " ");
    EXPECT_EQ(Requests().size(), 28u);
    if (run_count == 1) {
      file = fake.files["history/IBM.SQM"];
      issue = IssueBytes(1);
    }
    EXPECT_EQ(fake.files["history/IBM.SQM"], file);
    EXPECT_EQ(IssueBytes(1), issue);
  }
}

// An update appended to a file gives the rows one unbroken fetch would
// have: a day not traded first in it carries the last stored close, not the
// next day's, and the stored records stay as they are.
TEST_F(RunHistoryTaskTest, AnUpdatesFirstDayNotTradedCarriesTheLastStoredClose) {
  const IssueRecord held = StoredIssue("IBM", 'S', "IBM", 2, "12/15/26", "12/16/26");
  Issues({held});
  const std::vector<PriceRecord> stored = {Rec("12/15/26", 120, 121, 119, 300), Rec("12/16/26", 121, 122, 120, 310)};
  fake.files["history/IBM.SQD"] = FileOf('4', stored);
  service.On(";IBM P1", QuotePage({QuoteLine("12/21/26", "126", "124", "125", "400"),
                                   QuoteLine("12/18/26", "124", "122", "123", "350"),
                                   Cols({{1, "12/17/26"}, {11, "NOT TRADED"}}),
                                   QuoteLine("12/16/26", "122", "120", "121", "310"),
                                   QuoteLine("12/15/26", "121", "119", "120", "300")}));
  EXPECT_EQ(Handed(Run(TaskOf({Entry('D', 'S', 1, "12/17/26", "12/21/26")}))), " ");
  const std::vector<PriceRecord> records = Records("history/IBM.SQD");
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(fake.files["history/IBM.SQD"].substr(0, 36), FileOf('4', stored));
  EXPECT_EQ(records[2].day, Day("12/17/26"));
  EXPECT_EQ(records[2].close, 121.0f);
  EXPECT_EQ(records[2].high, 121.0f);
  EXPECT_EQ(records[2].volume, 0);
  EXPECT_EQ(records[3].close, 123.0f);
  EXPECT_EQ(IssueAt(1).record_count, 5);
  EXPECT_EQ(IssueAt(1).first_day, Day("12/15/26"));
}

// A line that gives no prices (its fields blank, or a close alone) never
// takes away the record stored for its day; the issue is noted.
TEST_F(RunHistoryTaskTest, ALineWithoutPricesLeavesTheStoredDay) {
  const IssueRecord held = StoredIssue("IBM", 'S', "IBM", 3, "12/15/26", "12/17/26");
  Issues({held});
  const std::vector<PriceRecord> stored = {Rec("12/15/26", 120, 121, 119, 300), Rec("12/16/26", 121, 122, 120, 310),
                                           Rec("12/17/26", 122, 123, 121, 320)};
  fake.files["history/IBM.SQD"] = FileOf('4', stored);
  service.On(";IBM P1", QuotePage({QuoteLine("12/18/26", "124", "122", "123", "350"), QuoteLine("12/17/26", "", "", ""),
                                   QuoteLine("12/16/26", "", "", "121.5"),
                                   QuoteLine("12/15/26", "121", "119", "120", "300")}));
  EXPECT_EQ(Handed(Run(TaskOf({Entry('D', 'S', 1, "12/15/26", "12/18/26")}))), " IBM_DS    j");
  const std::vector<PriceRecord> records = Records("history/IBM.SQD");
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[1].close, 121.0f);
  EXPECT_EQ(records[2].close, 122.0f);
  EXPECT_EQ(records[2].volume, 320);
  EXPECT_EQ(IssueAt(1).record_count, 4);
}

// Names whose file stem is one ("ibm", "I.BM" and "IBM" all give IBM.SQD):
// the first issue of the IssueFile holds the file, the later ones are noted
// and never written, whichever the task asks first.
TEST_F(RunHistoryTaskTest, IssuesWhoseNamesGiveOneFileAreRefusedAfterTheFirst) {
  Issues({Issue("I.BM", 'S', "IBM"), Issue("IBM", 'S', "IBM"), Issue("ibm", 'S', "IBM"),
          Issue("IBM", 'S', "IBM", 'M')});
  service.On(";IBM 12/21/26", QuotePage({QuoteLine("12/21/26", "125", "123", "124", "45")}));
  const std::string before_ibm = IssueBytes(2);
  const std::string before_lower = IssueBytes(3);
  const TaskResult r = Run(TaskOf({Entry('D', 'S', 2, "12/21/26", "12/21/26"), Entry('D', 'S', 3, "12/21/26", "12/21/26"),
                                   Entry('D', 'S', 1, "12/21/26", "12/21/26")}));
  EXPECT_EQ(Handed(r), " IBM_DS    Dibm_DS    D");
  EXPECT_EQ(Requests(), (std::vector<std::string>{";IBM 12/21/26"}));
  EXPECT_EQ(IssueBytes(2), before_ibm);
  EXPECT_EQ(IssueBytes(3), before_lower);
  EXPECT_EQ(IssueAt(1).record_count, 1);
  EXPECT_EQ(Records("history/IBM.SQD").size(), 1u);
  EXPECT_EQ(LastUpdate(), "(none)");
}

// Days before all that is stored are asked up to the stored first day, whose
// page line tells that the stored prices were adjusted for a split the older
// pages do not announce: the older days take their basis.
TEST_F(RunHistoryTaskTest, OlderDaysTakeTheBasisOfTheStoredOnes) {
  Issues({StoredIssue("IBM", 'S', "IBM", 2, "12/14/26", "12/15/26")});
  // Adjusted for a split of 12/15 whose notice stood on a page of its own.
  fake.files["history/IBM.SQD"] =
      FileOf('4', {Rec("12/14/26", 59, 60, 58, 600), Rec("12/15/26", 60, 61, 59, 700)});
  service.On(";IBM P1", QuotePage({QuoteLine("12/15/26", "61", "59", "60", "700"),
                                   QuoteLine("12/14/26", "120", "116", "118", "300"),
                                   QuoteLine("12/11/26", "118", "114", "116", "200"),
                                   QuoteLine("12/10/26", "117", "113", "115", "100")}));
  EXPECT_EQ(Handed(Run(TaskOf({Entry('D', 'S', 1, "12/10/26", "12/11/26")}))), " ");
  const std::vector<PriceRecord> records = Records("history/IBM.SQD");
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].close, 57.5f);
  EXPECT_EQ(records[0].volume, 200);
  EXPECT_EQ(records[1].close, 58.0f);
  EXPECT_EQ(records[2].close, 59.0f);
  EXPECT_EQ(records[3].close, 60.0f);
}

// A run that is done again over its own records (a kill after the issue
// record was written, before lastupdt.dat followed) leaves them as they were.
TEST_F(RunHistoryTaskTest, ARedoOverItsOwnRecordsKeepsTheirAdjustment) {
  const std::string page = QuotePage({"PRICES REFLECTS A 2 FOR   1 SPLIT AS OF 12/15/26",
                                      QuoteLine("12/15/26", "61", "59", "60", "700"),
                                      QuoteLine("12/14/26", "120", "116", "118", "300")});
  Issues({Issue("IBM", 'S', "IBM")});
  const std::string record = TaskOf({Entry('D', 'S', 1, "12/14/26", "12/15/26")});
  service.On(";IBM P1", page);
  Run(record);
  const std::string file = fake.files["history/IBM.SQD"];
  const std::string issue = IssueBytes(1);
  ASSERT_EQ(Records("history/IBM.SQD")[0].close, 59.0f);
  service.On(";IBM P1", page);
  Run(record);
  EXPECT_EQ(fake.files["history/IBM.SQD"], file);
  EXPECT_EQ(IssueBytes(1), issue);
}

// A file holds one basis: a split announced after records were stored
// adjusts them too, and one they were already adjusted for leaves them.
TEST_F(RunHistoryTaskTest, ASplitAdjustsEveryStoredRecordOnce) {
  const std::string notice = "PRICES REFLECTS A 2 FOR   1 SPLIT AS OF 12/15/26";
  const std::string page = QuotePage({notice, QuoteLine("12/15/26", "61", "59", "60", "700"),
                                      QuoteLine("12/14/26", "120", "116", "118", "300"),
                                      QuoteLine("12/10/26", "118", "116", "117", "100")});
  Issues({Issue("IBM", 'S', "IBM")});
  service.On(";IBM P1", page);
  Run(TaskOf({Entry('D', 'S', 1, "12/14/26", "12/15/26")}));
  std::vector<PriceRecord> records = Records("history/IBM.SQD");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].close, 59.0f);
  EXPECT_EQ(records[0].volume, 600);
  EXPECT_EQ(records[1].close, 60.0f);

  const struct {
    const char* what;
    float stored;  // the close of 12/10 in the file
    float now;     // and after the run
  } cases[] = {{"stored before the split was announced", 117, 58.5f},
               {"stored after the split was announced", 58.5f, 58.5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const IssueRecord held = StoredIssue("IBM", 'S', "IBM", 1, "12/10/26", "12/10/26");
    Issues({held});
    const float f = c.stored / 117;  // the line of 12/10 on the record's basis
    fake.files["history/IBM.SQD"] = FileOf('4', {Rec("12/10/26", c.stored, 118 * f, 116 * f, 1)});
    service.On(";IBM P1", page);
    const TaskResult r = Run(TaskOf({Entry('D', 'S', 1, "12/14/26", "12/15/26")}));
    EXPECT_EQ(Handed(r), " IBM_DS    *2 FOR   1 SPL12/15/26");
    records = Records("history/IBM.SQD");
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].close, c.now);
    EXPECT_EQ(records[1].close, 59.0f);
    EXPECT_EQ(records[1].volume, 600);
    EXPECT_EQ(records[2].close, 60.0f);
  }
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

using testing_history::Answer;
using testing_history::Day;
using testing_history::Entry;
using testing_history::FileOf;
using testing_history::QuoteLine;
using testing_history::QuotePage;
using testing_history::Rec;
using testing_history::StoredIssue;
using testing_history::TaskOf;

// The daily pages end with the 22nd: a split they announce after records
// stored before their days is held against the line of the newest such
// record's day, asked by its date, and the records are adjusted for it.
TEST_F(RunHistoryTaskTest, StoredDaysOlderThanThePagesAreComparedByTheirDate) {
  Issues({StoredIssue("IBM", 'S', "IBM", 2, "01/02/25", "01/03/25")});
  fake.files["history/IBM.SQD"] =
      FileOf('4', {Rec("01/02/25", 100, 101, 99, 10), Rec("01/03/25", 102, 103, 101, 20)});
  service.On(";IBM P22", QuotePage({"PRICES REFLECTS A 2 FOR   1 SPLIT AS OF 11/20/25",
                                    QuoteLine("11/20/25", "51", "49", "50", "300"),
                                    QuoteLine("11/19/25", "101", "99", "100", "100")}));
  service.On(";IBM 01/03/25", QuotePage({QuoteLine("01/03/25", "103", "101", "102", "20")}));
  const TaskResult r = Run(TaskOf({Entry('D', 'S', 1, "01/02/25", "12/21/26", 22)}));
  const std::vector<std::string> asked = Requests();
  EXPECT_NE(std::find(asked.begin(), asked.end(), ";IBM 01/03/25"), asked.end());
  EXPECT_EQ(r.notes.find("IBM_DS    A"), std::string::npos) << r.notes;
  const std::vector<PriceRecord> records = Records("history/IBM.SQD");
  ASSERT_EQ(records.size(), 4u);
  const struct {
    const char* day;
    float close, high;
    int32_t volume;
  } want[] = {{"01/02/25", 50, 50.5f, 20}, {"01/03/25", 51, 51.5f, 40}, {"11/19/25", 50, 50.5f, 200},
              {"11/20/25", 50, 51, 300}};
  for (size_t k = 0; k < std::size(want); ++k) {
    SCOPED_TRACE(want[k].day);
    EXPECT_EQ(records[k].day, Day(want[k].day));
    EXPECT_EQ(records[k].close, want[k].close);
    EXPECT_EQ(records[k].high, want[k].high);
    EXPECT_EQ(records[k].volume, want[k].volume);
  }
}

// The line stops after a page announced a split, before the pages reached
// the stored days that would tell whether those have it: nothing of the
// entry is kept, and its next run reads it again from where it began.
TEST_F(RunHistoryTaskTest, ALineStopBeforeTheStoredDaysKeepsNothingOfTheEntry) {
  Issues({StoredIssue("IBM", 'S', "IBM", 1, "10/30/26", "10/30/26")});
  const std::string file = FileOf('4', {Rec("10/30/26", 80, 81, 79, 10)});
  fake.files["history/IBM.SQD"] = file;
  service.On(";IBM P1", QuotePage({"PRICES REFLECTS A 2 FOR   1 SPLIT AS OF 12/15/26",
                                   QuoteLine("12/15/26", "41", "39", "40", "200"),
                                   QuoteLine("12/14/26", "81", "79", "80", "100")}));
  service.On(";IBM P2", Answer{"", true});
  const std::string record = TaskOf({Entry('D', 'S', 1, "11/02/26", "12/21/26")});
  const TaskResult r = Run(record);
  EXPECT_TRUE(r.line_lost);
  EXPECT_EQ(r.notes.find("IBM_DS    A"), std::string::npos) << r.notes;
  EXPECT_EQ(fake.files["history/IBM.SQD"], file);
  EXPECT_EQ(IssueAt(1).record_count, 1);
  EXPECT_EQ(LastUpdate(), record);
}

}  // namespace
}  // namespace qm
