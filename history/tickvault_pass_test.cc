/*
 * Plays a scripted TICKVAULT dialogue against the whole history task, with two tests that call the
 * symbol and speed functions directly. A pass test sets up its issues and any stored price files,
 * queues replies by the text that asks for them, then runs a task record. A queued reply serves
 * one request, and the same text queued twice gives its replies in order, so the script must
 * follow the dialogue. A request with no reply left ends in an idle time-out. Results are judged
 * by the notes, the exact requests sent, the price files and the update record.
 */
#include "history/tickvault_pass.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "history/history_task.h"
#include "history/history_testing.h"
#include "platform/fake_platform.h"

namespace qm {
namespace {

using testing_history::Answer;
using testing_history::Cols;
using testing_history::Day;
using testing_history::Entry;
using testing_history::FileOf;
using testing_history::HistoryTest;
using testing_history::Issue;
using testing_history::MonthsPage;
using testing_history::Page;
using testing_history::Rec;
using testing_history::StoredIssue;
using testing_history::TaskOf;
using testing_history::TickHeader;
using testing_history::TickLine;

// The two S cases with digits mark the bounds of the prefix rule: "2IBM" loses its 2, while "9ABC"
// keeps its 9 because only 1 to 8 are dropped. M and W take the default branch and pass through
// unchanged.
TEST(TickvaultSymbolTest, SymbolsByTypeLetter) {
  const struct {
    char type;
    const char* symbol;
    const char* request;
  } cases[] = {{'X', "IND", "110"},   {'X', "TRN", "111"},     {'X', "UTL", "112"},
               {'X', "65", "113"},    {'X', "SPX", "SPX.I"},   {'O', "IBMAP", "-IBMAP"},
               {'T', "TB10Y", "#TB10Y"}, {'B', "T8.75", "/T8.75"}, {'S', "2IBM", "IBM"},
               {'S', "9ABC", "9ABC"}, {'S', "IBM", "IBM"},     {'M', "FMAGX", "FMAGX"},
               {'W', "XOM", "XOM"}};
  for (const auto& c : cases) EXPECT_EQ(TickvaultSymbol(c.type, c.symbol), c.request) << c.type << c.symbol;
}

// The fake's clock does not advance, so the elapsed time stays under a second and only the cap
// ends the loop. A cap of 2201 is one above the largest threshold, 2200, so a capped count still
// passes ScrollMode's strict comparison.
TEST(TickvaultSymbolTest, TheMeasureOfTheLoopEndsOnAClockThatStandsStill) {
  FakePlatform fake;
  EXPECT_EQ(MeasureLoopsPerSecond(fake, 2201), 2201);
  const struct {
    const char* baud;
    int16_t threshold;
  } cases[] = {{"3", 1000}, {"1", 1500}, {"2", 2200}, {"", 0}, {"7", 0}};
  for (const auto& c : cases) EXPECT_EQ(SpeedThresholdFor(c.baud), c.threshold) << c.baud;
}

// The pass finds its place in the dialogue by fragments of these texts: "FOR DETAILS" proves the
// menu, "aily" the period prompt, "End Date" the range prompt and "ssue:" the issue prompt. A
// prompt must not hold another's fragment, or AnswerPrompts would answer the wrong one.
const std::string kMenu = Page({"TICKVAULT", "1 ABOUT  2 REPORTS", "SELECT A NUMBER FOR DETAILS: "});
const std::string kPeriod = Page({"Daily, Weekly or Monthly prices (D, W, M): "});
const std::string kRange = Page({"Start Date or count, End Date (mm/dd/yy,mm/dd/yy): "});
const std::string kIssue = Page({"Enter Issue: "});

// A report page: the title and header on the first page, lines, and the
// issue prompt on the last.
std::string Report(bool first, bool last, std::initializer_list<std::string> lines) {
  // The header line belongs to a first page only. ReportStart looks for "Cls/Bid" there, and
  // ReadIssuePages does not parse an issue's first reply without it.
  std::vector<std::string> all;
  if (first) {
    all = {"IBM      DAILY PRICES", TickHeader(), "--------"};
  } else {
    // A continuation page has no header; it is parsed only because page_read was set after the
    // page before it.
    all.push_back("");
  }
  all.insert(all.end(), lines.begin(), lines.end());
  // This prompt is what ends ReadIssuePages. A report built without it leaves the pass waiting for
  // another page.
  if (last) all.push_back("Enter Issue: ");
  return Page(all);
}

// Tests go through RunHistoryTask, not RunTickvaultPass, so the notes and the update record they
// compare are those of a complete run, including what is written after the pass returns.
class TickvaultPassTest : public HistoryTest {
 protected:
  TaskResult Run(const std::string& record) {
    shared.TaskRecord = record;
    return RunHistoryTask(run);
  }
  // Scripts the entry up to the period prompt. "2" and "/SCROLL" both answer with that prompt, so
  // the dialogue continues alike in either mode; with scroll false nothing is queued for
  // "/SCROLL", which page mode does not send.
  void Enter(bool scroll = true) {
    service.On("//TICKVAULT", kMenu);
    service.On("2", kPeriod);
    if (scroll) service.On("/SCROLL", kPeriod);
  }
  // An empty string in this list is a bare Cr: a step back from a prompt, a continue after a
  // rejection, or a call for the next page.
  std::vector<std::string> Requests() const { return service.requests; }
};

TEST_F(TickvaultPassTest, InScrollModeThePagesComeUnasked) {
  Issues({Issue("IBM", 'S', "IBM")});
  Enter();
  service.On("D", kRange);
  service.On("12/01/26,12/21/26", kIssue);
  Answer report{Report(true, false, {TickLine("12/21/26", "4967000", "18.75", "18.23", "18.73"),
                                     TickLine("12/18/26", "100000", "18.5", "18", "18.25")})};
  // The second page follows without a request of its own, so the expected requests end with "IBM".
  report.more = {Report(false, true, {TickLine("12/01/26", "100000", "17.5", "17", "17.25")})};
  service.On("IBM", report);
  const TaskResult r = Run(TaskOf({Entry('D', 'S', 1, "12/01/26", "12/21/26", kMarkerNoEarlier)}));
  EXPECT_EQ(r.notes, "");
  EXPECT_EQ(Requests(), (std::vector<std::string>{"//TICKVAULT", "2", "/SCROLL", "D",
                                                  "12/01/26,12/21/26", "IBM"}));
  const std::vector<PriceRecord> records = Records("history/IBM.SQD");
  ASSERT_EQ(records.size(), 3u);
  // The report runs from the newest day to the oldest, but the file is in ascending order, so the
  // last line received is the first record.
  EXPECT_EQ(records[0].day, Day("12/01/26"));
  // Volume is stored in hundreds: 4967000 shares become 49670.
  EXPECT_EQ(records[2].volume, 49670);
  // With its only entry finished, the run leaves nothing pending.
  EXPECT_EQ(LastUpdate(), "(none)");
}

// The first wait ends with the chunk that holds the first page's end mark,
// and the second page's first line begins within that chunk.
TEST_F(TickvaultPassTest, AScrolledLineCutBetweenTwoWaitsIsReadWhole) {
  Issues({Issue("IBM", 'S', "IBM")});
  Enter();
  service.On("D", kRange);
  service.On("12/01/26,12/21/26", kIssue);
  const std::string second = TickLine("12/18/26", "100000", "18.5", "18", "18.25");
  // The first reply ends 20 characters into the 12/18/26 line. HoldBackCutLine takes what follows
  // the last CR out of the reply before it is parsed.
  Answer report{Report(true, false, {TickLine("12/21/26", "4967000", "18.75", "18.23", "18.73")}) +
                "\r" + second.substr(0, 20)};
  // The rest of the line opens this reply, and the held 20 characters are put in front of it.
  // Parsed apart, neither piece would be the whole row, and the day's close of 18.25 would not
  // come out.
  report.more = {second.substr(20) + "\r" +
                 Report(false, true, {TickLine("12/01/26", "100000", "17.5", "17", "17.25")})};
  service.On("IBM", report);
  EXPECT_EQ(Run(TaskOf({Entry('D', 'S', 1, "12/01/26", "12/21/26", kMarkerNoEarlier)})).notes, "");
  const std::vector<PriceRecord> records = Records("history/IBM.SQD");
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1].day, Day("12/18/26"));
  EXPECT_EQ(records[1].close, 18.25f);
}

// A wait that ends inside the next page takes that page's head with it: the
// reply after it begins with dated lines, before the head of the page after.
// Every one of them is read.
TEST_F(TickvaultPassTest, ARepliesLinesBeforeTheNextPagesHeadAreRead) {
  Issues({Issue("IBM", 'S', "IBM")});
  Enter();
  service.On("D", kRange);
  service.On("12/01/26,12/21/26", kIssue);
  // The head ends in a CR, so HoldBackCutLine keeps nothing of it and the next reply starts
  // directly with a dated line.
  const std::string head = "\rIBM      DAILY PRICES\r" + TickHeader() + "\r--------\r";
  Answer report{Report(true, false, {TickLine("12/21/26", "4967000", "18.75", "18.23", "18.73")}) + head};
  // This reply holds two rows and then the head of the page after. If ReportStart searched for
  // "Cls/Bid" here too, parsing would begin behind that head and lose 12/18/26 and 12/17/26; with
  // page_read set it begins at 0.
  report.more = {TickLine("12/18/26", "100000", "18.5", "18", "18.25") + "\r" +
                     TickLine("12/17/26", "100000", "18.4", "18", "18.2") + "\r\x1e" + head,
                 TickLine("12/16/26", "100000", "18.3", "17.9", "18.1") + "\r" +
                     Report(true, true, {TickLine("12/01/26", "100000", "17.5", "17", "17.25")})};
  service.On("IBM", report);
  EXPECT_EQ(Run(TaskOf({Entry('D', 'S', 1, "12/01/26", "12/21/26", kMarkerNoEarlier)})).notes, "");
  std::vector<std::string> days;
  for (const PriceRecord& r : Records("history/IBM.SQD")) days.push_back(DayToDate(r.day));
  EXPECT_EQ(days, (std::vector<std::string>{"12/01/26", "12/16/26", "12/17/26", "12/18/26", "12/21/26"}));
}

// The update of an issue only TICKVAULT has, appended to its file: a day
// not traded first in it carries the last stored close (the report is asked
// from some weeks before the stored last day, whose lines are only compared).
TEST_F(TickvaultPassTest, AnUpdatesFirstDayNotTradedCarriesTheLastStoredClose) {
  const IssueRecord held = StoredIssue("XOM", 'W', "XOM", 2, "11/03/26", "11/04/26");
  Issues({held});
  // The stored close of 11/04/26, 138.73, equals the close the report gives for that day, so both
  // are on the same basis and no price is rescaled.
  const std::vector<PriceRecord> stored = {Rec("11/03/26", 140, 141, 139, 300), Rec("11/04/26", 138.73f, 140.33f, 137.55f, 227)};
  fake.files["history/XOM.WQD"] = FileOf('4', stored);
  Enter();
  service.On("D", kRange);
  // The range starts at task.range_start, 10/14/26, and not at the entry's own from day of
  // 11/05/26, so that the report overlaps the stored days.
  service.On("10/14/26,11/09/26", kIssue);
  service.On(";XOM 26 M", MonthsPage());
  service.On("XOM", Report(true, true, {TickLine("11/09/26", "4000000", "135", "133", "134"),
                                        TickLine("11/06/26", "42406400", "137.36", "133.62", "134.04"),
                                        Cols({{1, "11/05/26"}, {30, "NOT TRADED"}}),
                                        TickLine("11/04/26", "22770100", "140.33", "137.55", "138.73"),
                                        TickLine("11/03/26", "30000", "141", "139", "140")}));
  EXPECT_EQ(Run(TaskOf({Entry('D', 'W', 1, "11/05/26", "11/09/26")})).notes, "");
  const std::vector<PriceRecord> records = Records("history/XOM.WQD");
  ASSERT_EQ(records.size(), 5u);
  // The 36 bytes are the whole file as it stood with two records: the update appends and leaves
  // the stored days byte for byte, though the report repeats them.
  EXPECT_EQ(fake.files["history/XOM.WQD"].substr(0, 36), FileOf('4', stored));
  EXPECT_EQ(records[2].day, Day("11/05/26"));
  // The line for 11/05/26 has no prices. Its record takes the close of 11/04/26 and a volume of 0,
  // so the day is present without a gap.
  EXPECT_EQ(records[2].close, 138.73f);
  EXPECT_EQ(records[2].volume, 0);
  EXPECT_EQ(records[4].day, Day("11/09/26"));
}

// A daily stock's days older than the quote history reaches come from
// TICKVAULT, as traded; the quote history's records (adjusted for a later
// split) meet them on the entry's to day: the report's lines take their
// basis.
TEST_F(TickvaultPassTest, DaysOlderThanTheQuoteHistoryTakeTheBasisOfItsRecords) {
  const IssueRecord held = StoredIssue("NKE", 'S', "NKE", 2, "12/02/26", "12/03/26");
  Issues({held});
  // The overlap on 12/02/26 gives the ratio: the report closes at 72 and the stored record at 36,
  // so the report's prices are halved and its volumes doubled.
  fake.files["history/NKE.SQD"] =
      FileOf('4', {Rec("12/02/26", 36, 36.5f, 35.5f, 200), Rec("12/03/26", 37, 37.5f, 36.5f, 210)});
  Enter();
  service.On("D", kRange);
  service.On("11/27/26,12/02/26", kIssue);
  service.On("NKE", Report(true, true, {TickLine("12/02/26", "10000", "73", "71", "72"),
                                        TickLine("12/01/26", "12000", "74", "72", "73.5"),
                                        TickLine("11/30/26", "9000", "72", "70", "71")}));
  EXPECT_EQ(Run(TaskOf({Entry('D', 'S', 1, "11/27/26", "12/02/26", kMarkerNoEarlier)})).notes, "");
  const std::vector<PriceRecord> records = Records("history/NKE.SQD");
  // Three days come from the report and one, 12/03/26, from the file; 12/02/26 is in both and is
  // stored once.
  ASSERT_EQ(records.size(), 4u);
  // The first record is 11/30/26: 71 / 2 = 35.5.
  EXPECT_EQ(records[0].close, 35.5f);
  // 9000 shares are 90 hundreds, doubled to 180. Price and volume must move in opposite
  // directions, or the day's traded value would change.
  EXPECT_EQ(records[0].volume, 180);
  EXPECT_EQ(records[1].close, 36.75f);
  EXPECT_EQ(records[1].high, 37.0f);
  EXPECT_EQ(records[2].close, 36.0f);
  EXPECT_EQ(records[3].close, 37.0f);
}

// Days older than the quote history's 22 pages, across a split: the report
// is as traded, and only the quote history's page of the year holds the
// notice. It is asked at the issue prompt, before the symbol; the days
// before the split come to the new shares.
TEST_F(TickvaultPassTest, ASplitOlderThanTheQuoteHistoryReachesIsToldByItsYearsPage) {
  Issues({Issue("IBM", 'S', "IBM")});
  Enter();
  service.On("D", kRange);
  service.On("04/09/25,04/16/25", kIssue);
  // The quote history is asked while TICKVAULT stands at its issue prompt, after the range is
  // answered. The year in the request, 25, is that of the report's days.
  service.On(";IBM 25 M", MonthsPage({" HISTORY REFLECTS A   2 FOR    1 SPLIT AS OF 04/14/25"}));
  service.On("IBM", Report(true, true, {TickLine("04/16/25", "4000000", "156.2", "153.08", "153.9"),
                                        TickLine("04/15/25", "4100000", "155", "152", "154.5"),
                                        TickLine("04/14/25", "7945700", "156.2", "153.08", "153.9"),
                                        TickLine("04/11/25", "2619800", "316.83", "305.75", "312.58"),
                                        TickLine("04/10/25", "3192800", "310.91", "307.95", "308.9")}));
  const TaskResult r = Run(TaskOf({Entry('D', 'S', 1, "04/09/25", "04/16/25", kMarkerNoEarlier)}));
  // The note is the issue key padded to 10 characters, then the mark and the split as it was told.
  EXPECT_EQ(r.notes, "IBM_DS    *  2 FOR    1 04/14/25");
  EXPECT_EQ(Requests(), (std::vector<std::string>{"//TICKVAULT", "2", "/SCROLL", "D", "04/09/25,04/16/25",
                                                  ";IBM 25 M", "IBM"}));
  const std::vector<PriceRecord> records = Records("history/IBM.SQD");
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[0].day, Day("04/10/25"));
  // 308.9 / 2 = 154.45. Halved prices have no exact float form, hence the comparison with a
  // tolerance.
  EXPECT_FLOAT_EQ(records[0].close, 154.45f);
  EXPECT_FLOAT_EQ(records[0].high, 155.455f);
  // 3192800 shares are 31928 hundreds, doubled to 63856.
  EXPECT_EQ(records[0].volume, 63856);
  EXPECT_FLOAT_EQ(records[1].close, 156.29f);
  // The split's own day already trades in new shares: 153.9 stays as reported, and so does its
  // volume of 79457. Only days before 04/14/25 are adjusted.
  EXPECT_FLOAT_EQ(records[2].close, 153.9f);
  EXPECT_EQ(records[2].volume, 79457);
}

// The quote history is down: a report of a stock's days would be of a basis
// nothing tells, so it is not asked. The entries wait for the next run, and
// the quote history is asked once in the run.
TEST_F(TickvaultPassTest, WithTheQuoteHistoryDownAStocksReportWaitsForTheNextRun) {
  Issues({Issue("XOM", 'W', "XOM"), Issue("GE", 'S', "GE", 'W')});
  Enter();
  service.On("D", kRange);
  service.On("12/01/26,12/21/26", kIssue);
  // The page ends with the issue prompt, so the next entry can step back from it although no
  // symbol was sent.
  service.On(";XOM 26 M", Page({" QUOTE HISTORY IS NOT AVAILABLE NOW - TRY AGAIN LATER", "", "Enter Issue: "}));
  // The change from D to W needs two steps back, issue prompt to range and range to period. The
  // range is then sent again though it is the same, because its prompt follows the period's.
  service.On("", kRange);
  service.On("", kPeriod);
  service.On("W", kRange);
  service.On("12/01/26,12/21/26", kIssue);
  const std::string record = TaskOf({Entry('D', 'W', 1, "12/01/26", "12/21/26"),
                                     Entry('W', 'S', 2, "12/01/26", "12/21/26")});
  const TaskResult r = Run(record);
  EXPECT_EQ(r.notes, "XOM_DW    hGE_WS     h");
  EXPECT_EQ(Requests(), (std::vector<std::string>{"//TICKVAULT", "2", "/SCROLL", "D", "12/01/26,12/21/26",
                                                  ";XOM 26 M", "", "", "W", "12/01/26,12/21/26"}));
  // Both entries come back unchanged: the waits flag keeps the pass from marking them finished
  // although no wait failed.
  EXPECT_EQ(LastUpdate(), record);
  EXPECT_EQ(fake.files.count("history/XOM.WQD"), 0u);
}

TEST_F(TickvaultPassTest, InPageModeACrAsksForEachNextPage) {
  // Without this the run would scroll, as the other tests do, and send "/SCROLL".
  shared.ForcePageMode = true;
  Issues({Issue("IBM", 'S', "IBM")});
  Enter(false);
  service.On("D", kRange);
  service.On("12/01/26,12/21/26", kIssue);
  service.On("IBM", Report(true, false, {TickLine("12/21/26", "100", "18.75", "18.23", "18.73")}));
  service.On("", Report(false, false, {TickLine("12/18/26", "100", "18.5", "18", "18.25")}));
  service.On("", Report(false, true, {TickLine("12/01/26", "100", "17.5", "17", "17.25")}));
  const TaskResult r = Run(TaskOf({Entry('D', 'S', 1, "12/01/26", "12/21/26", kMarkerNoEarlier)}));
  EXPECT_EQ(r.notes, "");
  // Three pages take two Crs: the last page holds the issue prompt, which ends the reading before
  // another is sent.
  EXPECT_EQ(Requests(), (std::vector<std::string>{"//TICKVAULT", "2", "D", "12/01/26,12/21/26", "IBM",
                                                  "", ""}));
  // A Cr alone, with no line end after it.
  EXPECT_EQ(fake.sends.back().second, "\r");
  EXPECT_EQ(Records("history/IBM.SQD").size(), 3u);
}

// Four entries cover the cases of AnswerPrompts: a fresh start, nothing changed (GE sends its
// symbol alone), a new range (one step back), and a new period with a new range (two steps back).
TEST_F(TickvaultPassTest, OnlyThePromptsThatChangeAreAnsweredAgain) {
  Issues({Issue("IBM", 'S', "IBM"), Issue("GE", 'S', "GE"), Issue("XOM", 'W', "XOM"),
          Issue("FUND", 'M', "FMAGX", 'M')});
  Enter();
  service.On("D", kRange);
  service.On("12/01/26,12/21/26", kIssue);
  service.On("IBM", Report(true, true, {TickLine("12/21/26", "100", "2", "1", "1.5")}));
  service.On("GE", Report(true, true, {TickLine("12/21/26", "100", "2", "1", "1.5")}));
  service.On("", kRange);  // back from the issue prompt to the range
  service.On("12/15/26,12/21/26", kIssue);
  service.On(";XOM 26 M", MonthsPage());
  service.On("XOM", Report(true, true, {TickLine("12/21/26", "100", "2", "1", "1.5")}));
  service.On("", kRange);
  service.On("", kPeriod);  // and on back to the period
  service.On("M", kRange);
  service.On("01/01/26,12/21/26", kIssue);
  service.On("FMAGX", Report(true, true, {TickLine("11/30/26", "100", "2", "1", "1.5")}));
  const TaskResult r = Run(TaskOf({Entry('D', 'S', 1, "12/01/26", "12/21/26", kMarkerNoEarlier),
                                   Entry('D', 'S', 2, "12/01/26", "12/21/26", kMarkerNoEarlier),
                                   Entry('D', 'W', 3, "12/15/26", "12/21/26"),
                                   Entry('M', 'M', 4, "01/01/26", "12/21/26")}));
  EXPECT_EQ(r.notes, "");
  EXPECT_EQ(Requests(), (std::vector<std::string>{
                            "//TICKVAULT", "2", "/SCROLL", "D", "12/01/26,12/21/26", "IBM", "GE", "",
                            "12/15/26,12/21/26", ";XOM 26 M", "XOM", "", "", "M", "01/01/26,12/21/26", "FMAGX"}));
  EXPECT_EQ(Records("history/FUND.MQM")[0].day, Day("11/30/26"));
  EXPECT_EQ(LastUpdate(), "(none)");
}

TEST_F(TickvaultPassTest, AnIssueTheDatabaseRefusesIsNotedAndFinished) {
  Issues({Issue("ZZZ", 'S', "ZZZ9"), Issue("GE", 'S', "GE")});
  Enter();
  service.On("D", kRange);
  service.On("12/01/26,12/21/26", kIssue);
  // No issue prompt comes with this rejection, so an empty answer is needed to get back to it
  // before the next symbol can be sent.
  service.On("ZZZ9", Page({"Issue ZZZ9 not found.", "Press RETURN to continue."}));
  service.On("", kIssue);
  // Here the prompt is in the same reply, so no empty answer is sent; an extra one would step back
  // to the range prompt.
  service.On("GE", Page({"No pricing available for GE", "Enter Issue: "}));
  const TaskResult r = Run(TaskOf({Entry('D', 'S', 1, "12/01/26", "12/21/26", kMarkerNoEarlier),
                                   Entry('D', 'S', 2, "12/01/26", "12/21/26", kMarkerNoEarlier)}));
  // The letter after each 10-character key is the problem: S for a symbol in error, p for no
  // pricing.
  EXPECT_EQ(r.notes, "ZZZ_DS    SGE_DS     p");
  EXPECT_EQ(Requests(), (std::vector<std::string>{"//TICKVAULT", "2", "/SCROLL", "D",
                                                  "12/01/26,12/21/26", "ZZZ9", "", "GE"}));
  // A refusal is an answer, not a failed wait: the status stays non-negative and the entries are
  // finished, so the next run does not repeat them.
  EXPECT_EQ(LastUpdate(), "(none)");
}

// The first issue's pages stop coming: it is noted and kept for the next
// run, and this run re-enters the database with "/T" for the next issue,
// whose prompts start afresh.
TEST_F(TickvaultPassTest, AnIdleTimeOutReentersWithSlashTAndGoesOn) {
  Issues({Issue("IBM", 'S', "IBM"), Issue("GE", 'S', "GE")});
  Enter();
  service.On("D", kRange);
  service.On("12/01/26,12/21/26", kIssue);
  // The page has no issue prompt and nothing follows it, so the wait for the next page times out
  // with one line already read.
  service.On("IBM", Report(true, false, {TickLine("12/21/26", "100", "2", "1", "1.5")}));
  service.On("/T", kMenu);
  service.On("2", kPeriod);
  service.On("/SCROLL", kPeriod);
  // GE has the same period and range as IBM, yet both are sent again: EnterDatabase clears the
  // remembered answers because the database has forgotten them.
  service.On("D", kRange);
  service.On("12/01/26,12/21/26", kIssue);
  service.On("GE", Report(true, true, {TickLine("12/21/26", "100", "2", "1", "1.5")}));
  const std::string record = TaskOf({Entry('D', 'S', 1, "12/01/26", "12/21/26", kMarkerNoEarlier),
                                     Entry('D', 'S', 2, "12/01/26", "12/21/26", kMarkerNoEarlier)});
  const TaskResult r = Run(record);
  EXPECT_EQ(r.notes, "IBM_DS    C");
  EXPECT_EQ(Requests(), (std::vector<std::string>{"//TICKVAULT", "2", "/SCROLL", "D",
                                                  "12/01/26,12/21/26", "IBM", "/T", "2", "/SCROLL",
                                                  "D", "12/01/26,12/21/26", "GE"}));
  // What came of IBM is written; its entry is asked again next time.
  EXPECT_EQ(Records("history/IBM.SQD").size(), 1u);
  // IBM keeps its state and its full range although one day was stored, while GE, which completed,
  // has a blank state. The record still holds both, since one entry is pending.
  EXPECT_EQ(EntryAt(LastUpdate(), 0).state, 'S');
  EXPECT_EQ(EntryAt(LastUpdate(), 0).from_day, Day("12/01/26"));
  EXPECT_EQ(EntryAt(LastUpdate(), 1).state, ' ');
}

// No reply is queued for either symbol. IBM's time-out is spent on the re-entry; GE's finds the
// reentered flag still set, because only a completed issue clears it, so the error value stands
// and the pass stops.
TEST_F(TickvaultPassTest, ASecondTimeOutBeforeAnyIssueCompletesEndsThePass) {
  Issues({Issue("IBM", 'S', "IBM"), Issue("GE", 'S', "GE"), Issue("XOM", 'W', "XOM")});
  Enter();
  service.On("D", kRange);
  service.On("12/01/26,12/21/26", kIssue);
  service.On("/T", kMenu);
  service.On("2", kPeriod);
  service.On("/SCROLL", kPeriod);
  service.On("D", kRange);
  service.On("12/01/26,12/21/26", kIssue);
  const TaskResult r = Run(TaskOf({Entry('D', 'S', 1, "12/01/26", "12/21/26", kMarkerNoEarlier),
                                   Entry('D', 'S', 2, "12/01/26", "12/21/26", kMarkerNoEarlier),
                                   Entry('D', 'W', 3, "12/01/26", "12/21/26")}));
  EXPECT_EQ(r.notes, "IBM_DS    CGE_DS     C");
  // A symbol is not retried, so GE is sent once, and XOM is not reached.
  EXPECT_EQ(Requests().back(), "GE");
  // All three entries are kept, XOM among them though it has no note.
  EXPECT_EQ(HistoryEntryCount(LastUpdate()), 3u);
}

TEST_F(TickvaultPassTest, ADatabaseThatCannotBeEnteredIsNotedForTheWholeRetrieval) {
  Issues({Issue("XOM", 'W', "XOM")});
  const std::string record = TaskOf({Entry('D', 'W', 1, "12/01/26", "12/21/26")});
  service.On("//TICKVAULT", Page({"Database //TICKVAULT is not available now"}));
  // The key is 10 blanks because the failure concerns no single issue.
  EXPECT_EQ(Run(record).notes, "          t");
  EXPECT_EQ(LastUpdate(), record);

  // Cleared so that the list below counts the second run alone. The reply queued above is used up,
  // so this time the request meets silence.
  service.requests.clear();
  const TaskResult r = Run(record);  // "//TICKVAULT" goes unanswered, twice
  // Entering is retried once before it is given up, hence two requests. The database note comes
  // first, then the time-out's own, both under the blank key; no "/T" is tried, since the pass
  // ends when the entry fails.
  EXPECT_EQ(r.notes, "          t          C");
  EXPECT_EQ(Requests(), (std::vector<std::string>{"//TICKVAULT", "//TICKVAULT"}));
}

}  // namespace
}  // namespace qm
