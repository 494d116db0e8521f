/*
 * Runs the whole history task against a scripted service: On pairs a request with the page that
 * answers it, and the platform is a fake whose files the tests read back. Issues sets up the issue
 * file, Run hands the task record over, and the checks compare the requests sent in order, the
 * notes, the price files and what LastUpdate says is left for the next run. A "(none)" there means
 * that no entry is pending. Tests whose entries go on to TICKVAULT script it as closed, or with a
 * full dialog, to show what reaches it.
 */
#include "history/futures_pass.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "history/history_task.h"
#include "history/history_testing.h"

namespace qm {
namespace {

using testing_history::Answer;
using testing_history::Day;
using testing_history::Entry;
using testing_history::FuturesPage;
using testing_history::HistoryTest;
using testing_history::Issue;
using testing_history::Page;
using testing_history::QuoteLine;
using testing_history::QuotePage;
using testing_history::ReadyTask;
using testing_history::TaskOf;

const std::string kEntered = Page({"ENTER REQUEST"});
// TICKVAULT closed: the pass after the futures one ends at once.
const std::string kNoTickvault = Page({"TICKVAULT IS CLOSED"});

// The contract code is the last three characters, so CLF27 splits into CL and F27, while ES is too
// short and leaves the part before the comma empty. The field letters follow the FieldCode: "4"
// asks HLSV, "8" HLSOIV, "3" HLS, "1" S and "9" IV in the form without a split.
TEST(BuildFuturesRequestTest, FormsByFieldCodeAndType) {
  const struct {
    char type;
    char field_code;
    const char* symbol;
    const char* request;
  } cases[] = {
      {'V', '4', "CLF27", "2CL,F27,HLSV,20261201,20261221"},
      {'V', '8', "USZ26", "2US,Z26,HLSOIV,20261201,20261221"},
      {'X', '3', "SPX", "2SPX,00A,HLS,20261201,20261221"},
      {'V', '9', "CLG27", "4CLG27,IV,20261201,20261221"},
      {'V', '1', "ES", "2,ES,S,20261201,20261221"},
  };
  for (const auto& c : cases) {
    HistoryTask t = ReadyTask(Database::kFutures, 'D', "12/01/26", "12/21/26", c.type, c.field_code);
    EXPECT_EQ(BuildFuturesRequest(t, c.symbol), c.request);
  }
}

class FuturesPassTest : public HistoryTest {
 protected:
  // RunHistoryTask takes its entries from the shared TaskRecord, so the record has to be in place
  // before the call.
  TaskResult Run(const std::string& record) {
    shared.TaskRecord = record;
    return RunHistoryTask(run);
  }
};

TEST_F(FuturesPassTest, AContractIsFetchedPageByPageUntilTheLastPageMark) {
  Issues({Issue("CRUDE", 'V', "CLF27")});
  service.On("//FUTURES", kEntered);
  service.On("2CL,F27,HLSV,20261201,20261221",
             FuturesPage(false, {"0CD261201:H7012:L6950:S7001:V1200", "0CD261202:S7010"}));
  // The empty request is the line that asks for the page after one without the last-page mark.
  service.On("", FuturesPage(true, {"0CD261221:H7100:L7000:S7050:V900"}));
  const TaskResult r = Run(TaskOf({Entry('D', 'V', 1, "12/01/26", "12/21/26")}));
  EXPECT_EQ(r.notes, "");
  EXPECT_EQ(service.requests, (std::vector<std::string>{"//FUTURES", "2CL,F27,HLSV,20261201,20261221",
                                                        ""}));
  // The file name is the issue's name, then its type, "Q" and its period: CRUDE, V and D give
  // CRUDE.VQD. Prices have price code "0" and decimal code "C", so 7012 is stored as 70.12.
  const std::vector<PriceRecord> records = Records("history/CRUDE.VQD");
  ASSERT_EQ(records.size(), 3u);
  EXPECT_FLOAT_EQ(records[0].high, 70.12f);
  EXPECT_EQ(records[0].volume, 1200);
  EXPECT_FLOAT_EQ(records[1].low, 70.1f);  // the settlement, there being no low
  EXPECT_FLOAT_EQ(records[2].close, 70.5f);
  EXPECT_EQ(IssueAt(1).last_day, Day("12/21/26"));
  EXPECT_EQ(LastUpdate(), "(none)");
}

// The database is entered before the first entry only: the next entry's
// request follows the last page at once.
TEST_F(FuturesPassTest, TwoContractsShareOneEntryToTheDatabase) {
  Issues({Issue("CRUDE", 'V', "CLF27"), Issue("GOLD", 'V', "GCG27")});
  service.On("//FUTURES", kEntered);
  // The records may come latest first. The one for 12/01 reaches the from day; if the earliest day
  // delivered were later, the entry would be noted "l".
  service.On("2CL,F27,HLSV,20261201,20261221",
             FuturesPage(true, {"0CD261221:H7100:L7000:S7050:V900", "0CD261201:S7001"}));
  service.On("2GC,G27,HLSV,20261201,20261221",
             FuturesPage(true, {"0CD261221:H3100:L3000:S3050:V90", "0CD261201:S3001"}));
  const TaskResult r = Run(TaskOf({Entry('D', 'V', 1, "12/01/26", "12/21/26"),
                                   Entry('D', 'V', 2, "12/01/26", "12/21/26")}));
  EXPECT_EQ(r.notes, "");
  EXPECT_EQ(service.requests, (std::vector<std::string>{"//FUTURES", "2CL,F27,HLSV,20261201,20261221",
                                                        "2GC,G27,HLSV,20261201,20261221"}));
  EXPECT_EQ(Records("history/GOLD.VQD").size(), 2u);
}

// A type X entry is not given up when futures data starts after the from day: the days before it
// are left for TICKVAULT, which is closed here, so the rest is saved.
TEST_F(FuturesPassTest, AnIndexWhoseHistoryStartsLaterWaitsForTickvault) {
  Issues({Issue("SP500", 'X', "SPX", 'D', '3')});
  service.On("//FUTURES", kEntered);
  service.On("2SPX,00A,HLS,20261102,20261221", FuturesPage(true, {"0CD261210:S499925"}));
  service.On("//TICKVAULT", kNoTickvault);
  const TaskResult r = Run(TaskOf({Entry('D', 'X', 1, "11/02/26", "12/21/26")}));
  // The note stands under a blank ten-character issue key, since no issue is at hand when
  // TICKVAULT turns the task away.
  EXPECT_EQ(r.notes, "          t");
  const HistoryEntry saved = EntryAt(LastUpdate(), 0);
  EXPECT_EQ(saved.state, 'X');
  // The earliest day delivered is 12/10, so 11/02 to 12/09 is still to be fetched, and the marker
  // records that futures gave the later part.
  EXPECT_EQ(saved.to_day, Day("12/09/26"));
  EXPECT_EQ(saved.marker, kMarkerFuturesPart);
  EXPECT_EQ(Records("history/SP500.XQD", '3').size(), 1u);
}

// Refusals of the symbol or the request, and data that starts too late, finish a type V entry with
// a note. Technical difficulty and a lost carrier leave it pending, even where a page was read
// before or after the trouble.
TEST_F(FuturesPassTest, RefusalsAndTroubleEndWithTheirNotes) {
  const struct {
    const char* name;
    std::vector<Answer> replies;  // to the data request, then to empty lines
    const char* notes;
    // Whether the entry must still be in the saved record after the run.
    bool pending;
  } cases[] = {
      {"unknown symbol", {Answer{Page({"SYMBOL NOT FOUND"})}}, "CRUDE_DV  S", false},
      {"invalid request", {Answer{Page({"INVALID REQUEST"})}}, "CRUDE_DV  V", false},
      {"later data: earlier dates unavailable",
       {Answer{FuturesPage(true, {"0CD261218:S7001"})}}, "CRUDE_DV  l", false},
      {"technical difficulty, then a page",
       {Answer{Page({"TECHNICAL DIFFICULTY"})}, Answer{FuturesPage(true, {"0CD261201:S7001"})}},
       "CRUDE_DV  Z", true},
      {"technical difficulty twice",
       {Answer{Page({"TECHNICAL DIFFICULTY"})}, Answer{Page({"TECHNICAL DIFFICULTY"})}},
       "CRUDE_DV  TCRUDE_DV  Z", true},
      {"carrier lost on the second page",
       {Answer{FuturesPage(false, {"0CD261201:S7001"})}, Answer{"", true}}, "CRUDE_DV  H", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with no files, a newly opened line and a new service, so that neither price
    // files nor scripted answers pass from one case to the next.
    fake.files.clear();
    fake.CloseLine();
    fake.OpenLine(LineSettings{});
    service = testing_history::Service();
    service.Attach(fake);
    Issues({Issue("CRUDE", 'V', "CLF27")});
    service.On("//FUTURES", kEntered);
    service.On("2CL,F27,HLSV,20261201,20261221", c.replies[0]);
    // The first reply answers the data request; the others answer empty lines, whether these ask
    // for a further page or for the same page again.
    for (size_t i = 1; i < c.replies.size(); ++i) service.On("", c.replies[i]);
    const TaskResult r = Run(TaskOf({Entry('D', 'V', 1, "12/01/26", "12/21/26")}));
    // Notes run together without a separator, each a key padded to ten characters and one letter.
    // "CRUDE_DV  TCRUDE_DV  Z" is thus two notes: T for the second technical reply and Z for the
    // pass cut off.
    EXPECT_EQ(r.notes, c.notes);
    if (c.pending) {
      // Cut off, the entry is asked again whole the next time.
      EXPECT_EQ(LastUpdate(), TaskOf({Entry('D', 'V', 1, "12/01/26", "12/21/26")}));
    } else {
      EXPECT_EQ(LastUpdate(), "(none)");
    }
  }
}

// The type W entry belongs to a later pass, so //TICKVAULT must still be asked after the futures
// database has refused. Neither entry was served, and the record is saved as it came.
TEST_F(FuturesPassTest, AClosedDatabaseEndsThePassButNotTheTask) {
  Issues({Issue("CRUDE", 'V', "CLF27"), Issue("XOM", 'W', "XOM")});
  service.On("//FUTURES", Page({"FUTURES NOT AVAILABLE, try again later"}));
  service.On("//TICKVAULT", kNoTickvault);
  const std::string record = TaskOf({Entry('D', 'V', 1, "12/01/26", "12/21/26"),
                                     Entry('D', 'W', 2, "12/01/26", "12/21/26")});
  const TaskResult r = Run(record);
  EXPECT_EQ(r.notes, "CRUDE_DV  f          t");
  EXPECT_EQ(service.requests, (std::vector<std::string>{"//FUTURES", "//TICKVAULT"}));
  EXPECT_EQ(LastUpdate(), record);
}

// The futures and indexes of type X would go on to TICKVAULT, which knows
// no contract: while the futures database is closed they wait for the next
// run, their entries as they were.
TEST_F(FuturesPassTest, WhileTheDatabaseIsClosedItsTypeXEntriesWaitForTheNextRun) {
  Issues({Issue("GOLD", 'X', "GCG27", 'D', '9'), Issue("SP500", 'X', "SPX", 'D', '3'), Issue("XOM", 'W', "XOM")});
  service.On("//FUTURES", Page({"FUTURES NOT AVAILABLE, try again later"}));
  // TICKVAULT is open here with its whole dialog scripted for XOM. A GOLD or SP500 entry wrongly
  // passed on to it would show among the requests.
  service.On("//TICKVAULT", testing_history::Page({"TICKVAULT", "SELECT A NUMBER FOR DETAILS: "}));
  service.On("2", Page({"Daily, Weekly or Monthly prices (D, W, M): "}));
  service.On("/SCROLL", Page({"Daily, Weekly or Monthly prices (D, W, M): "}));
  service.On("D", Page({"Start Date or count, End Date (mm/dd/yy,mm/dd/yy): "}));
  service.On("12/01/26,12/21/26", Page({"Enter Issue: "}));
  service.On(";XOM 26 M", testing_history::MonthsPage());
  service.On("XOM", Page({"XOM: No pricing available", "Enter Issue: "}));
  const std::string record = TaskOf({Entry('D', 'X', 1, "12/01/26", "12/21/26"),
                                     Entry('D', 'X', 2, "12/01/26", "12/21/26"),
                                     Entry('D', 'W', 3, "12/01/26", "12/21/26")});
  const TaskResult r = Run(record);
  // Only GOLD, at hand when the database refused, is noted "f"; SP500 waits without a note. XOM
  // has no prices and is noted "p".
  EXPECT_EQ(r.notes, "GOLD_DX   fXOM_DW    p");
  EXPECT_EQ(service.requests,
            (std::vector<std::string>{"//FUTURES", "//TICKVAULT", "2", "/SCROLL", "D", "12/01/26,12/21/26",
                                      ";XOM 26 M", "XOM"}));
  EXPECT_EQ(EntryAt(LastUpdate(), 0).state, 'X');
  EXPECT_EQ(EntryAt(LastUpdate(), 1).state, 'X');
  // XOM was asked for and answered, so its entry is finished although it brought no prices.
  EXPECT_EQ(EntryAt(LastUpdate(), 2).state, ' ');
}

// IND is of type X like the other indexes, yet its entry goes to //QMA and //FUTURES is never
// entered.
TEST_F(FuturesPassTest, TheAveragesAreAskedThroughQma) {
  Issues({Issue("DOW", 'X', "IND")});
  service.On("//QMA", Page({"ENTER AVERAGE AND DATE"}));
  service.On("IND 12/21/26",
             QuotePage({QuoteLine("12/21/26", "59728.46", "58531.55", "59573.63", "2921773")}));
  const TaskResult r = Run(TaskOf({Entry('D', 'X', 1, "12/21/26", "12/21/26")}));
  EXPECT_EQ(service.requests, (std::vector<std::string>{"//QMA", "IND 12/21/26"}));
  EXPECT_EQ(r.notes, "");
  EXPECT_FLOAT_EQ(Records("history/DOW.XQD")[0].close, 59573.63f);
  EXPECT_EQ(Records("history/DOW.XQD")[0].volume, 2921773);
}

TEST_F(FuturesPassTest, AveragesThatCannotBeEnteredAreNotedAndWait) {
  Issues({Issue("DOW", 'X', "IND"), Issue("DOWUTL", 'X', "UTL")});
  service.On("//QMA", Page({"Database //QMA is not available now; please try again later."}));
  service.On("//TICKVAULT", kNoTickvault);
  const std::string record = TaskOf({Entry('D', 'X', 1, "12/21/26", "12/21/26"),
                                     Entry('D', 'X', 2, "12/18/26", "12/21/26")});
  const TaskResult r = Run(record);
  EXPECT_EQ(service.requests, (std::vector<std::string>{"//QMA", "//TICKVAULT"}));
  // Unlike a closed futures database, which is noted under one issue, this one is noted "d" under
  // both, though it is asked only once.
  EXPECT_EQ(r.notes, "DOW_DX    dDOWUTL_DX d          t");
  EXPECT_EQ(LastUpdate(), record);
}

}  // namespace
}  // namespace qm
