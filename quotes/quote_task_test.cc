/*
 * Runs RunQuoteTask against a scripted service and a fake disk, then compares what was sent, what
 * was written and what was handed back. A test fills the shared block with a task record and an
 * issue list, scripts the replies before the run, and reads the fake's files afterwards. The tests
 * pin the order of requests as well as the text, because a request means something only inside the
 * database entered before it. A run that gets to the end of its list leaves no data/lastupdt.dat
 * and sets UpdateFlag to -1. One that stops early leaves the unpriced rest there for an "X" task,
 * unless the disk has no room for the record.
 */
#include "quotes/quote_task.h"

#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "notes/retrieval_notes.h"
#include "platform/library.h"
#include "quotes/continuation.h"
#include "quotes/quote_testing.h"

namespace qm {
namespace {

using testing_quotes::Answer;
using testing_quotes::Cols;
using testing_quotes::Entry;
using testing_quotes::Page;
using testing_quotes::QuoteTaskTest;

// The service's pages, laid out by hand at the positions the program reads.
const std::string kDatePage = Page({",DATE", "DATE     12/22/26  14:05:11 EST", "ENTER QUERY"});
const std::string kEntered = Page({"ENTER"});
const std::string kHeader = "VOLUME IN 00'S, YIELD IN %   SYMBOL  LAST";  // H = 28
// The text from column 10 of a table row is copied behind a ten-character prefix of type, padded
// code and news flag. IBM's price starts in column 10 and so touches the flag ("SIBM     n123
// 1/2"); GE's starts in column 11, which leaves one more blank before 98.25.
const std::string kIbm = Cols({{1, "IBM"}, {10, "123 1/2  +1/4   4512  3.2"}});
const std::string kGe = Cols({{1, "GE"}, {11, "98.25   -.50   9911  1.1"}});
const std::string kTickvault = Page({"TICKVAULT", "TYPE 1 FOR INTRADAY, 2 FOR DETAILS"});
const std::string kReport = Page({"SELECT D FOR Daily, W FOR Weekly"});
const std::string kEndDate = Page({"ENTER 1,End Date (MM/DD/YY)"});
const std::string kIssuePrompt = Page({"Issue:"});

// The columns are high 45.125, low 44.250 and close 45.000, which go out unchanged. The volume
// 123456 is written in hundreds, as 1234.56. With its line end the resulting quote line is 70
// bytes long, a length the full disk test counts on.
std::string SymbolPage() {
  return Page({"Date          Volume       High          Low           Cls/Bid", "--------",
               Cols({{1, "12/22/26"}, {15, "     123456"}, {30, "    45.125"}, {44, "    44.250"},
                     {58, "    45.000"}}),
               "Issue:"});
}

// A task's result as the run driver reads it: the line's mark, then the notes.
std::string Handed(const TaskResult& r) { return (r.line_lost ? "h" : " ") + r.notes; }

// Holds the replies, record and result that the tests share. A request expected twice is scripted
// twice, so the number of On calls for a database also says how often the run should enter it.
class RunQuoteTaskTest : public QuoteTaskTest {
 protected:
  TaskResult result;
  void Result(TaskResult r) { result = std::move(r); }
  // The first character is "h" after a lost line and a blank otherwise, so a run with nothing to
  // report gives " " and not an empty string.
  std::string Back() const { return Handed(result); }

  // The count at the end of the record is not worked out from the entries: a caller has to keep
  // the two in step, or let them differ on purpose.
  void Task(const std::string& record, std::initializer_list<std::string> entries) {
    shared.TaskRecord = record;
    shared.IssueList.assign(entries.begin(), entries.end());
  }
  // The four answers that lead from entering the database to its issue prompt. The third request,
  // "1,12/22/26", carries the task's date, so this serves tasks of that date alone. Call it once
  // for every time the database is entered.
  void Dialogue() {
    service.On("//TICKVAULT", kTickvault);
    service.On("2", kReport);
    service.On("D", kEndDate);
    service.On("1,12/22/26", kIssuePrompt);
  }
  // "(none)" keeps a record that was removed apart from one that is there but empty, which would
  // both read as "" otherwise.
  std::string Record() {
    return fake.files.count("data/lastupdt.dat") ? fake.files["data/lastupdt.dat"] : "(none)";
  }
  std::string Log() { return fake.files.count("autolog.dat") ? fake.files["autolog.dat"] : ""; }
  // Takes the time from the fake clock when it is called, so it belongs after the run, beside the
  // comparison with the log.
  std::string LogLine() {
    return "Retrieval complete.                    " + fake.TimeText() + "  12-22-2026\r\n";
  }
};

TEST_F(RunQuoteTaskTest, AListOfEveryKindIsPricedThroughEachDatabase) {
  // The record is a letter, eight characters of date and then the count, with nothing between
  // them: "C12/22/267" is a new task of 12/22/26 with 7 issues. The list mixes types so that the
  // run has to change database between batches and come back to one it has left.
  Task("C12/22/267", {Entry('S', "IBM", "IBM", 'n'), Entry('S', "GENELEC", "GE"),
                      Entry('M', "VANGUARD", "VFIAX"), Entry('X', "DOW", "IND"),
                      Entry('X', "SP500", "SPX"), Entry('V', "ESZ24", "ESZ24    5"),
                      Entry('W', "APPLE", "AAPL")});
  shared.AutoRunCount = 2;
  // A record left by an older task. The run has to remove it, or a later resume would take up the
  // wrong list.
  fake.files["data/lastupdt.dat"] = "X12/21/26";
  service.On(",DATE", kDatePage);
  service.On("//RQT", kEntered);
  service.On("IBM GE", Page({kHeader, kIbm, kGe, "NEWS AVAILABLE ON: IBM 10:30am"}));
  service.On("+VFIAX", Page({kHeader, Cols({{1, "VFIAX"}, {11, "452.10  +1.05"}})}));
  service.On("//FUTURES", kEntered);
  // An index reply gives high, low and settlement: with the "0C" lead H500012 is written as
  // 5000.12, whereas under "0A", in a later test, H5 is written as 5.00. No open is asked for, so
  // the quote line shows ". . ." in its place.
  service.On("1SPX,00a,HLS", Page({"\x1d" "0C:H500012:L498050:S499925"}));
  service.On("//QMA", kEntered);
  service.On("IND 12/22/26",
             Page({"DJ INDUSTRIALS  VOL 00/S",
                   Cols({{1, "12/22/26"}, {10, "  3950.12"}, {20, "  3901.45"}, {30, "  3940"},
                         {41, "18765432"}})}));
  // The futures batch after the averages enters its database again: in
  // "//QMA" its request would be an average's.
  service.On("//FUTURES", kEntered);
  // Under "5A" the last two digits count thirty-seconds: H9816 is 98 16/32, written 98.50, and
  // L9801 is 98 1/32, written 98.03125. The open comes first in the quote line, though the reply
  // gives it third.
  service.On("1ES,Z24,HLSOP", Page({"\x1d" "5A:H9816:L9801:O9800:S9808"}));
  Dialogue();
  service.On("AAPL", SymbolPage());
  service.On("//QMNEWS", kEntered);
  // Of this page the stories of the task's day are kept, with their continuation lines. The two
  // heading lines, the story of 12/21 and what follows it are dropped.
  service.On(".IBM 01", "\x1cQMNEWS\rDATE  TIME  HEADLINE\r12/22 10:30 IBM WINS NAVY CONTRACT\r"
                        "      WORTH $2 BILLION\r12/21 16:00 IBM NAMES CFO\r  X\rENTER\r\x1e");

  Result(RunQuoteTask(run));

  // SPX is asked before IND although IND stands first in the list: within an index batch the
  // futures part goes before the averages. "//QMNEWS" is entered because the run ends in
  // "//TICKVAULT", where a headline request would be taken for an issue.
  EXPECT_EQ(service.requests,
            (std::vector<std::string>{",DATE", "//RQT", "IBM GE", "+VFIAX", "//FUTURES",
                                      "1SPX,00a,HLS", "//QMA", "IND 12/22/26", "//FUTURES",
                                      "1ES,Z24,HLSOP",
                                      "//TICKVAULT", "2", "D", "1,12/22/26", "AAPL", "//QMNEWS",
                                      ".IBM 01"}));
  // Index lines are held back and written after the other types, here behind the V and W issues
  // that follow them in the list. Among themselves they keep the list's order, DOW before SP500,
  // and not the order in which they were asked.
  EXPECT_EQ(Quotes(),
            "DATE     12/22/26  14:05:11 EST\r\n"
            "SIBM     n123 1/2  +1/4   4512  3.2\r\n"
            "SGENELEC   98.25   -.50   9911  1.1\r\n"
            "MVANGUARD  452.10  +1.05\r\n"
            "VESZ24               98.00     98.50     98.03125  98.25     \r\n"
            "WAPPLE     . . .               45.125    44.250    45.000    1234.56\r\n"
            "XDOW       . . .               3950.12   3901.45   3940.00   18765432  \r\n"
            "XSP500     . . .               5000.12   4980.50   4999.25             \r\n");
  // The line above the stories is the item from the quote table's "NEWS AVAILABLE ON:" row, time
  // included.
  EXPECT_EQ(fake.files["headline.dat"],
            "DATE     12/22/26  14:05:11 EST\r\nIBM 10:30am\r\n"
            "12/22 10:30 IBM WINS NAVY CONTRACT\r\n      WORTH $2 BILLION\r\n");
  EXPECT_EQ(Back(), " ");
  EXPECT_EQ(result.hand_back, "C12/22/26updat");
  EXPECT_EQ(shared.UpdateFlag, -1);
  EXPECT_EQ(Record(), "(none)");
  EXPECT_EQ(Log(), LogLine());
  // A completed run leaves the count of automated runs as it was; Esc, tested further down, sets
  // it to zero.
  EXPECT_EQ(shared.AutoRunCount, 2);
  EXPECT_FALSE(IsOpen(fake, kChannelFile));
}

TEST_F(RunQuoteTaskTest, StocksAfterDailyClosesEnterTheCurrentQuotesAgain) {
  // The daily close between the two stocks ends the first batch, so IBM and GE go out as separate
  // requests instead of "IBM GE".
  Task("C12/22/263", {Entry('S', "IBM", "IBM"), Entry('W', "APPLE", "AAPL"),
                      Entry('S', "GENELEC", "GE")});
  service.On(",DATE", kDatePage);
  // Two answers, as the second stock batch comes after "//TICKVAULT" has taken the line out of
  // "//RQT".
  service.On("//RQT", kEntered);
  service.On("//RQT", kEntered);
  service.On("IBM", Page({kHeader, kIbm}));
  Dialogue();
  service.On("AAPL", SymbolPage());
  service.On("GE", Page({kHeader, kGe}));

  Result(RunQuoteTask(run));

  EXPECT_EQ(service.requests,
            (std::vector<std::string>{",DATE", "//RQT", "IBM", "//TICKVAULT", "2", "D",
                                      "1,12/22/26", "AAPL", "//RQT", "GE"}));
  EXPECT_NE(Quotes().find("SGENELEC   98.25"), std::string::npos) << Quotes();
  EXPECT_EQ(Record(), "(none)");
}

TEST_F(RunQuoteTaskTest, ALostCarrierSavesTheRestAndSkipsTheDisconnect) {
  // The six stocks go out as a batch of five and a batch of one, which puts the loss of the
  // carrier between a batch already written and one still owed.
  Task("C12/22/266", {Entry('S', "A", "A", 'n'), Entry('S', "B", "B"), Entry('S', "C", "C"),
                      Entry('S', "D", "D"), Entry('S', "E", "E"), Entry('S', "F", "F")});
  shared.AutoRunCount = 1;
  service.On(",DATE", kDatePage);
  service.On("//RQT", kEntered);
  service.On("A B C D E", Page({"YIELD", "A        1", "B        2", "C        3", "D        4",
                                "E        5", "NEWS AVAILABLE ON: A 1:00pm"}));
  // The true makes the carrier drop at this request, where a reply would have come.
  service.On("F", Answer{"", true});
  Result(RunQuoteTask(run));
  EXPECT_EQ(Back(), "hxxcarrier lost");
  // The saved record has the same letter-and-date head as a task record but no count: the entries
  // follow the date directly. A to E are left out because their lines are in quotes.dat, and
  // asking them again would write them twice.
  EXPECT_EQ(Record(), "X12/22/26" + Entry('S', "F", "F"));
  EXPECT_EQ(Quotes(),
            "DATE     12/22/26  14:05:11 EST\r\nSA       n1\r\nSB        2\r\nSC        3\r\n"
            "SD        4\r\nSE        5\r\n");
  // No headline is asked on the dead line, and the run is not complete.
  EXPECT_EQ(service.requests.back(), "F");
  EXPECT_EQ(fake.files.count("headline.dat"), 0u);
  EXPECT_EQ(shared.UpdateFlag, 0);
  EXPECT_EQ(Log(), "");
}

TEST_F(RunQuoteTaskTest, EscStopsTheTaskAndTheAutomatedRun) {
  Task("C12/22/262", {Entry('S', "IBM", "IBM"), Entry('S', "GENELEC", "GE")});
  shared.AutoRunCount = 3;
  service.On(",DATE", kDatePage);
  // The empty reply keeps the run waiting for the database's prompt, so the key is met during a
  // wait and not between two requests.
  service.On("//RQT", "");
  fake.PressKey(kEsc, 10);
  Result(RunQuoteTask(run));
  EXPECT_EQ(Back(), " xx<Esc> pressed");
  // Esc ends the whole series of automated runs, not just this task: the 3 set above becomes 0.
  EXPECT_EQ(shared.AutoRunCount, 0);
  EXPECT_EQ(Record(), "X12/22/26" + Entry('S', "IBM", "IBM") + Entry('S', "GENELEC", "GE"));
}

TEST_F(RunQuoteTaskTest, AFailedDateRequestSavesTheWholeList) {
  Task("C12/22/262", {Entry('V', "ESZ24", "ESZ24    3"), Entry('W', "APPLE", "AAPL")});
  Result(RunQuoteTask(run));
  // An unanswered date request is sent a second time before the run gives up.
  EXPECT_EQ(service.requests, (std::vector<std::string>{",DATE", ",DATE"}));
  EXPECT_EQ(Back(), " xxcommunications problem");
  EXPECT_EQ(Record(), "X12/22/26" + Entry('V', "ESZ24", "ESZ24    3") + Entry('W', "APPLE", "AAPL"));
  EXPECT_EQ(Quotes(), "");
  // The file is opened before the date request is sent, so it is there, empty, even though no line
  // reached it.
  EXPECT_EQ(fake.files.count("quotes.dat"), 1u);
}

TEST_F(RunQuoteTaskTest, TheDatabasesNotAvailableGiveTheirMessages) {
  const struct {
    const char* name;
    std::string entry;
    const char* request;
    const char* message;
  } cases[] = {
      {"quotes", Entry('S', "IBM", "IBM"), "//RQT", " xx//RQT not available. Retry later."},
      {"futures", Entry('V', "ESZ24", "ESZ24    3"), "//FUTURES",
       " xx//FUTURES not available. Retry later."},
      {"averages", Entry('X', "DOW", "IND"), "//QMA", " xx//QMA not available. Retry later."},
  };
  for (const auto& c : cases) {
    // A new session per case keeps one case's requests, files and flags out of the next.
    testing_quotes::Session t;
    t.shared.TaskRecord = "C12/22/261";
    t.shared.IssueList = {c.entry};
    t.service.On(",DATE", kDatePage);
    // A page without the expected prompt counts as a refusal: the database is named in the
    // message. Silence, as other tests show, gives "communications problem" instead.
    t.service.On(c.request, Page({"SORRY, TRY LATER"}));
    EXPECT_EQ(Handed(RunQuoteTask(t.run)), c.message) << c.name;
    EXPECT_EQ(t.service.requests.back(), c.request) << c.name;
    EXPECT_EQ(t.fake.files["data/lastupdt.dat"], "X12/22/26" + c.entry) << c.name;
  }
}

TEST_F(RunQuoteTaskTest, AListLongerThanTheArrayAsksNothingAndEndsAsComplete) {
  // The record claims 5 issues while 2 are supplied. The run ends before it uses the line, not
  // even asking for the date, yet it still clears the old record, sets the flag and writes the
  // log.
  Task("C12/22/265", {Entry('S', "IBM", "IBM"), Entry('S', "GENELEC", "GE")});
  shared.AutoRunCount = 1;
  fake.files["data/lastupdt.dat"] = "X12/21/26";
  Result(RunQuoteTask(run));
  EXPECT_TRUE(service.requests.empty());
  EXPECT_EQ(Back(), " xxcommunications problem");
  EXPECT_EQ(Record(), "(none)");
  EXPECT_EQ(shared.UpdateFlag, -1);
  EXPECT_EQ(Log(), LogLine());
  EXPECT_EQ(fake.files.count("quotes.dat"), 1u);
}

TEST_F(RunQuoteTaskTest, AContinuationAppendsWithoutDateRequest) {
  Task("X12/22/261", {Entry('S', "IBM", "IBM", 'n')});
  // An "X" task adds to this file. The date line and SOLD's line must both survive, where a "C"
  // task would start the file anew.
  fake.files["quotes.dat"] = "DATE     12/22/26\r\nSOLD      1\r\n";
  service.On("//RQT", kEntered);
  service.On("IBM", Page({kHeader, kIbm, "NEWS AVAILABLE ON: IBM 10:30am"}));
  service.On(".IBM 01", "\x1cNEWS\rDATE\r12/22 10:30 IBM WINS\r      MORE\r\x1e");
  Result(RunQuoteTask(run));
  // No "//QMNEWS" here: the line is still in "//RQT" after the stock batch, and headlines can be
  // asked from there.
  EXPECT_EQ(service.requests, (std::vector<std::string>{"//RQT", "IBM", ".IBM 01"}));
  EXPECT_EQ(Quotes(),
            "DATE     12/22/26\r\nSOLD      1\r\nSIBM     n123 1/2  +1/4   4512  3.2\r\n");
  // With no date request there is no date text to head the file, so headline.dat starts with an
  // empty line in its place.
  EXPECT_EQ(fake.files["headline.dat"], "\r\nIBM 10:30am\r\n12/22 10:30 IBM WINS\r\n      MORE\r\n");
  EXPECT_EQ(Back(), " ");
}

TEST_F(RunQuoteTaskTest, AnEmptyListMakesOnlyTheDateRequest) {
  Task("C12/22/260", {});
  service.On(",DATE", kDatePage);
  Result(RunQuoteTask(run));
  // With a count of 0 the date line is still fetched and written, but no database is entered.
  EXPECT_EQ(service.requests, std::vector<std::string>{",DATE"});
  EXPECT_EQ(Quotes(), "DATE     12/22/26  14:05:11 EST\r\n");
  EXPECT_EQ(Back(), " ");
  EXPECT_EQ(shared.UpdateFlag, -1);
}

TEST_F(RunQuoteTaskTest, UnknownTypesAndUnmatchedBatchesNeverStallTheTask) {
  Task("C12/22/263", {Entry('Q', "ODD", "ODD"), Entry('S', "IBM", "IBM"),
                      Entry('S', "GENELEC", "GE")});
  service.On(",DATE", kDatePage);
  service.On("//RQT", kEntered);
  // The service never lists IBM: asked three times, then IBM is passed over.
  for (int k = 0; k < 3; ++k) service.On("IBM GE", Page({kHeader, kGe}));
  service.On("GE", Page({kHeader, kGe}));
  Result(RunQuoteTask(run));
  // ODD is passed over without a request, as no database takes type Q. IBM is dropped from the
  // batch after the third reply that lacks it, and GE is then asked alone.
  EXPECT_EQ(service.requests, (std::vector<std::string>{",DATE", "//RQT", "IBM GE", "IBM GE",
                                                        "IBM GE", "GE"}));
  // GE stands in all four replies but is written once: nothing is taken from a batch while its
  // first issue is still missing.
  EXPECT_EQ(Quotes(),
            "DATE     12/22/26  14:05:11 EST\r\nSGENELEC   98.25   -.50   9911  1.1\r\n");
  // The issues passed over are named, each with the reason.
  EXPECT_EQ(Back(), " ODD       VIBM       S");
  EXPECT_EQ(Record(), "(none)");
  EXPECT_EQ(shared.UpdateFlag, -1);
}

// A list longer than a 16-bit count is dealt with to its end: read as a
// 16-bit number its count would stop the task at the 32767th issue, and the
// task would call itself complete.
TEST_F(RunQuoteTaskTest, AListLongerThanASixteenBitCountIsDealtWithWhole) {
  constexpr int kIssues = 40000;
  // One unserved entry repeated lets the run walk the whole list without a price request, so the
  // test needs no script of 40000 replies.
  shared.IssueList.assign(kIssues, Entry('Z', "ODD", "ODD"));
  shared.TaskRecord = "C12/22/26" + std::to_string(kIssues);
  service.On(",DATE", kDatePage);
  service.On("//RQT", kEntered);
  Result(RunQuoteTask(run));
  // No database serves the letter: each is named, none is left out.
  EXPECT_EQ(result.notes.size(), size_t{kIssues} * kNoteEntryLength);
  EXPECT_EQ(result.notes.substr(result.notes.size() - kNoteEntryLength), "ODD       V");
  EXPECT_EQ(Record(), "(none)");
  EXPECT_EQ(shared.UpdateFlag, -1);
}

TEST_F(RunQuoteTaskTest, TypeXIssuesOfSeparateBatchesAreAllWritten) {
  Task("C12/22/263", {Entry('X', "SP500", "SPX"), Entry('S', "IBM", "IBM"),
                      Entry('X', "NASDAQ", "NDX")});
  service.On(",DATE", kDatePage);
  // "//RQT" is entered right after the date and then again for IBM, since the first batch, an
  // index, moves the line to "//FUTURES" in between. The second index moves it there once more.
  for (int k = 0; k < 2; ++k) service.On("//RQT", kEntered);
  for (int k = 0; k < 2; ++k) service.On("//FUTURES", kEntered);
  service.On("1SPX,00a,HLS", Page({"\x1d" "0A:H5:L4:S5"}));
  service.On("IBM", Page({kHeader, kIbm}));
  service.On("1NDX,00a,HLS", Page({"\x1d" "0A:H9:L8:S9"}));
  Result(RunQuoteTask(run));
  EXPECT_EQ(service.requests,
            (std::vector<std::string>{",DATE", "//RQT", "//FUTURES", "1SPX,00a,HLS", "//RQT", "IBM",
                                      "//FUTURES", "1NDX,00a,HLS"}));
  // Index lines wait across batches, not just within one: SP500 was priced before IBM but is
  // written after it, followed by NASDAQ from the last batch.
  EXPECT_EQ(Quotes(),
            "DATE     12/22/26  14:05:11 EST\r\n"
            "SIBM      123 1/2  +1/4   4512  3.2\r\n"
            "XSP500     . . .               5.00      4.00      5.00                \r\n"
            "XNASDAQ    . . .               9.00      8.00      9.00                \r\n");
  EXPECT_EQ(Back(), " ");
}

TEST_F(RunQuoteTaskTest, AFailedIndexBatchIsResumedFromItsStartWithoutWritingIt) {
  Task("C12/22/262", {Entry('X', "DOW", "IND"), Entry('X', "SP500", "SPX")});
  service.On(",DATE", kDatePage);
  service.On("//FUTURES", kEntered);
  service.On("1SPX,00a,HLS", Page({"\x1d" "0A:H5:L4:S5"}));
  service.On("//QMA", kEntered);
  // IND never answers.
  Result(RunQuoteTask(run));
  EXPECT_EQ(service.requests.back(), "IND 12/22/26");
  EXPECT_EQ(Back(), " xxcommunications problem");
  // SPX did get its price, but index prices are written to quotes.dat at the end. The batch
  // therefore goes back into the record whole, and the price already fetched is asked again on
  // resuming.
  EXPECT_EQ(Record(), "X12/22/26" + Entry('X', "DOW", "IND") + Entry('X', "SP500", "SPX"));
  EXPECT_EQ(Quotes(), "DATE     12/22/26  14:05:11 EST\r\n");
}

TEST_F(RunQuoteTaskTest, MoreThan500DailyClosesTakeASecondPassAndLoseNone) {
  shared.TaskRecord = "C12/22/26501";
  for (int k = 0; k < 501; ++k) shared.IssueList.push_back(Entry('W', "APPLE", "AAPL"));
  service.On(",DATE", kDatePage);
  // A pass takes 500 closes, so 501 make one of 500 and one of 1, and the dialogue up to the issue
  // prompt is gone through twice.
  for (int pass = 0; pass < 2; ++pass) Dialogue();
  for (int k = 0; k < 501; ++k) service.On("AAPL", SymbolPage());
  Result(RunQuoteTask(run));
  int tickvault = 0, lines = 0;
  for (const std::string& r : service.requests) tickvault += r == "//TICKVAULT";
  // Moving on by one after each hit makes the search find the next line; the count would show an
  // issue lost or doubled where the two passes meet.
  for (size_t at = 0; (at = Quotes().find("WAPPLE", at)) != std::string::npos; ++at) ++lines;
  EXPECT_EQ(tickvault, 2);
  EXPECT_EQ(lines, 501);
  EXPECT_EQ(Back(), " ");
}

TEST_F(RunQuoteTaskTest, EachBatchIsSentInsideTheDatabaseItNeeds) {
  Task("C12/22/268", {Entry('S', "IBM", "IBM"), Entry('V', "ESZ24", "ESZ24    5"),
                      Entry('S', "GENELEC", "GE"), Entry('W', "APPLE", "AAPL"),
                      Entry('X', "DOW", "IND"), Entry('X', "SP500", "SPX"),
                      Entry('V', "ESH25", "ESH25    5"), Entry('S', "FORD", "F")});
  // Takes over the line from the fixture's service. Its replies are tied to a database as well as
  // a request, so a batch sent from the wrong place gets no price, which the plain script would
  // not notice.
  testing_quotes::DatabaseService strict;
  strict.Attach(fake);
  strict.On("", ",DATE", kDatePage);
  strict.Database("//RQT", kEntered);
  strict.Database("//FUTURES", kEntered);
  strict.Database("//QMA", kEntered);
  strict.Database("//TICKVAULT", kTickvault);
  strict.On("//RQT", "IBM", Page({kHeader, kIbm}));
  strict.On("//RQT", "GE", Page({kHeader, kGe}));
  strict.On("//RQT", "F", Page({kHeader, Cols({{1, "F"}, {11, "12 3/8   UNC   7700  4.0"}})}));
  strict.On("//FUTURES", "1ES,Z24,HLSOP", Page({"\x1d" "5A:H9816:L9801:O9800:S9808"}));
  strict.On("//FUTURES", "1ES,H25,HLSOP", Page({"\x1d" "5A:H9916:L9901:O9900:S9908"}));
  strict.On("//FUTURES", "1SPX,00a,HLS", Page({"\x1d" "0A:H5:L4:S5"}));
  strict.On("//QMA", "IND 12/22/26",
            Page({"DJ INDUSTRIALS  VOL 00/S",
                  Cols({{1, "12/22/26"}, {10, "  3950.12"}, {20, "  3901.45"}, {30, "  3940"},
                        {41, "18765432"}})}));
  strict.On("//TICKVAULT", "2", kReport);
  strict.On("//TICKVAULT", "D", kEndDate);
  strict.On("//TICKVAULT", "1,12/22/26", kIssuePrompt);
  strict.On("//TICKVAULT", "AAPL", SymbolPage());
  Result(RunQuoteTask(run));
  EXPECT_EQ(strict.refused, 0);
  // Every change of type forces a new entry, even back into a database used earlier. "//FUTURES"
  // is entered three times: for ESZ24, for SPX, and for ESH25 after the averages have moved the
  // line to "//QMA".
  EXPECT_EQ(strict.requests,
            (std::vector<std::string>{",DATE", "//RQT", "IBM", "//FUTURES", "1ES,Z24,HLSOP",
                                      "//RQT", "GE", "//TICKVAULT", "2", "D", "1,12/22/26", "AAPL",
                                      "//FUTURES", "1SPX,00a,HLS", "//QMA", "IND 12/22/26",
                                      "//FUTURES", "1ES,H25,HLSOP", "//RQT", "F"}));
  EXPECT_EQ(Back(), " ");
  EXPECT_EQ(Record(), "(none)");
  EXPECT_NE(Quotes().find("VESH25"), std::string::npos) << Quotes();
  EXPECT_NE(Quotes().find("SFORD"), std::string::npos) << Quotes();
}

TEST_F(RunQuoteTaskTest, AContinuationAsksForTheDateLineWhenQuotesHasNone) {
  const struct {
    const char* name;
    bool file;
    std::string quotes;
    // Whether the date request is expected. An empty file counts like a missing one, because what
    // matters is that the date line comes first.
    bool asks;
  } cases[] = {
      {"no quotes.dat", false, "", true},
      {"an empty quotes.dat", true, "", true},
      {"a quotes.dat with its date line", true, "DATE     12/22/26\r\n", false},
  };
  for (const auto& c : cases) {
    testing_quotes::Session t;
    t.shared.TaskRecord = "X12/22/261";
    t.shared.IssueList = {Entry('S', "IBM", "IBM")};
    if (c.file) t.fake.files["quotes.dat"] = c.quotes;
    t.service.On(",DATE", kDatePage);
    t.service.On("//RQT", kEntered);
    t.service.On("IBM", Page({kHeader, kIbm}));
    EXPECT_EQ(Handed(RunQuoteTask(t.run)), " ") << c.name;
    // Either the date line just fetched or the file's old contents, untouched; the quote line
    // follows in both cases.
    const std::string date = c.asks ? "DATE     12/22/26  14:05:11 EST\r\n" : c.quotes;
    EXPECT_EQ(t.Quotes(), date + "SIBM      123 1/2  +1/4   4512  3.2\r\n") << c.name;
    EXPECT_EQ(t.service.requests.front() == ",DATE", c.asks) << c.name;
  }
}

TEST_F(RunQuoteTaskTest, TickvaultRefusingEntryKeepsItsIssuesForAContinuation) {
  Task("C12/22/263", {Entry('S', "IBM", "IBM"), Entry('W', "APPLE", "AAPL"),
                      Entry('S', "GENELEC", "GE")});
  shared.AutoRunCount = 1;
  service.On(",DATE", kDatePage);
  service.On("//RQT", kEntered);
  service.On("IBM", Page({kHeader, kIbm}));
  service.On("//TICKVAULT", Page({"TICKVAULT IS CLOSED FOR MAINTENANCE"}));
  Result(RunQuoteTask(run));
  EXPECT_EQ(Back(), " xx//TICKVAULT not available. Retry later.");
  // GE is saved too, though "//RQT" could have priced it: the run stops at the refused batch and
  // does not go on to later ones.
  EXPECT_EQ(Record(), "X12/22/26" + Entry('W', "APPLE", "AAPL") + Entry('S', "GENELEC", "GE"));
  EXPECT_EQ(service.requests.back(), "//TICKVAULT");
  EXPECT_EQ(shared.UpdateFlag, 0);
  EXPECT_EQ(Log(), "");
}

TEST_F(RunQuoteTaskTest, IssuesNoDatabasePricedAreNamedWithTheirReason) {
  // As a host that has prices for IBM alone: the futures and the index are
  // unknown symbols, the average has no line for the day.
  Task("C12/22/264", {Entry('S', "IBM", "IBM"), Entry('V', "CRUDE", "CLF27    4"),
                      Entry('X', "DOWIND", "IND"), Entry('X', "GOLD", "GCG27")});
  shared.AutoRunCount = 1;
  service.On(",DATE", kDatePage);
  service.On("//RQT", kEntered);
  service.On("IBM", Page({kHeader, kIbm}));
  for (int k = 0; k < 2; ++k) service.On("//FUTURES", kEntered);
  // The 4 at the end of CRUDE's entry leaves the open out of the request, "HLSP"; the entries
  // ending in 5 ask "HLSOP". The symbol is split before its month and year, CLF27 into CL and F27.
  for (int k = 0; k < 2; ++k) service.On("1CL,F27,HLSP", Page({"SYMBOL NOT FOUND"}));
  for (int k = 0; k < 2; ++k) service.On("1GCG27,00a,HLS", Page({"SYMBOL NOT FOUND"}));
  service.On("//QMA", kEntered);
  // The row is for 12/19/26 and the task's day is 12/22/26, so its price is not taken. The average
  // gets reason "p", not the "S" of an unknown symbol.
  service.On("IND 12/22/26", Page({"DJ INDUSTRIALS  VOL 00/S", "12/19/26  3950.12"}));
  Result(RunQuoteTask(run));
  EXPECT_EQ(Back(), " CRUDE     SDOWIND    pGOLD      S");
  EXPECT_EQ(Quotes(), "DATE     12/22/26  14:05:11 EST\r\nSIBM      123 1/2  +1/4   4512  3.2\r\n");
  EXPECT_EQ(Record(), "(none)");
  // Passing issues over is not a stop: the run counts as complete, keeps no record and is logged,
  // with the notes as the trace of what is missing.
  EXPECT_EQ(shared.UpdateFlag, -1);
  EXPECT_EQ(Log(), LogLine());
}

TEST_F(RunQuoteTaskTest, ASilentAveragesDatabaseIsACommunicationsProblem) {
  Task("C12/22/261", {Entry('X', "DOW", "IND")});
  service.On(",DATE", kDatePage);
  // "//QMA" is never answered.
  Result(RunQuoteTask(run));
  // A database that stays silent is tried twice, like the date request, before the run gives up.
  EXPECT_EQ(service.requests, (std::vector<std::string>{",DATE", "//QMA", "//QMA"}));
  EXPECT_EQ(Back(), " xxcommunications problem");
  EXPECT_EQ(Record(), "X12/22/26" + Entry('X', "DOW", "IND"));
}

TEST_F(RunQuoteTaskTest, HeadlinesLostWithTheLineStayOwedAndTheResumeFetchesThem) {
  Task("C12/22/262", {Entry('S', "IBM", "IBM", 'n'), Entry('S', "GENELEC", "GE", 'n')});
  shared.AutoRunCount = 1;
  service.On(",DATE", kDatePage);
  service.On("//RQT", kEntered);
  service.On("IBM GE", Page({kHeader, kIbm, kGe, "NEWS AVAILABLE ON: IBM 10:30am, GE 9:00am"}));
  service.On(".IBM 01", Answer{"", true});
  Result(RunQuoteTask(run));
  // The quotes are complete, the headlines are not: the run stopped early,
  // and its continuation, with no issue left to price, owes them.
  EXPECT_EQ(Back(), "hxxcarrier lost");
  // A record with no entries after the date is still a record: its presence alone makes the menu
  // start an "X" task, here with a count of 0.
  EXPECT_EQ(Record(), "X12/22/26");
  EXPECT_EQ(shared.UpdateFlag, 0);
  EXPECT_EQ(Log(), "");
  const std::string quotes = Quotes();

  testing_quotes::Session resume;
  // The new session has an empty issue list, so the symbols whose headlines are owed can reach it
  // through these files alone. Without the copy it would have nothing to ask.
  resume.fake.files = fake.files;
  resume.shared.DataPath = "data/";
  resume.shared.AutoRunCount = 1;
  resume.shared.TaskRecord = "X12/22/260";
  for (const char* symbol : {"IBM", "GE"}) {
    resume.service.On(std::string(".") + symbol + " 01",
                      std::string("\x1cQMNEWS\rDATE  TIME  HEADLINE\r12/22 10:30 ") + symbol +
                          " NEWS\r  MORE\rENTER\r\x1e");
  }
  const TaskResult resumed = RunQuoteTask(resume.run);
  EXPECT_EQ(resumed.notes, "");
  // GE is asked as well, since the first run broke off at IBM. The quotes are not asked again, and
  // quotes.dat stays byte for byte the same.
  EXPECT_EQ(resume.service.requests, (std::vector<std::string>{".IBM 01", ".GE 01"}));
  EXPECT_EQ(resume.fake.files["headline.dat"],
            "DATE     12/22/26  14:05:11 EST\r\nIBM 10:30am\r\n12/22 10:30 IBM NEWS\r\n  MORE\r\n"
            "GE 9:00am\r\n12/22 10:30 GE NEWS\r\n  MORE\r\n");
  EXPECT_EQ(resume.fake.files["quotes.dat"], quotes);
  EXPECT_EQ(resume.fake.files.count("data/lastupdt.dat"), 0u);
  EXPECT_EQ(resume.shared.UpdateFlag, -1);
}

// A reply without a quote table passes its batch's first issue over with a
// note; when the task then stops, that note is handed back beside the
// stop's message, not dropped for it.
TEST_F(RunQuoteTaskTest, IssuesPassedOverBeforeAStopAreNamedBesideItsMessage) {
  Task("C12/22/263", {Entry('S', "IBM", "IBM"), Entry('S', "GENELEC", "GE"),
                      Entry('W', "APPLE", "AAPL")});
  shared.AutoRunCount = 1;
  service.On(",DATE", kDatePage);
  service.On("//RQT", kEntered);
  // A reply without a table is tolerated twice before the first issue is passed over with reason
  // "C"; a table that lacks the issue is asked for three times and gives "S".
  for (const char* batch : {"IBM GE", "IBM GE", "GE", "GE"}) service.On(batch, Page({"NO TABLE"}));
  service.On("//TICKVAULT", Page({"NOTHING TO SELECT"}));
  Result(RunQuoteTask(run));
  // IBM and GE were each passed over with a note; AAPL waits in the record.
  EXPECT_EQ(Back(), " IBM       CGENELEC   C          x//TICKVAULT not available. Retry later.");
  EXPECT_EQ(Record(), "X12/22/26" + Entry('W', "APPLE", "AAPL"));
  EXPECT_EQ(shared.UpdateFlag, 0);
}

// --- A quotes file that fails.

TEST_F(RunQuoteTaskTest, AFullDiskStopsThePricingOnceAndCutsTheLineItCouldNotEnd) {
  shared.TaskRecord = "C12/22/26150";
  for (int k = 0; k < 150; ++k) shared.IssueList.push_back(Entry('W', "APPLE", "AAPL"));
  service.On(",DATE", kDatePage);
  Dialogue();
  for (int k = 0; k < 150; ++k) service.On("AAPL", SymbolPage());
  // The disk fills in the middle of the third close line (33 + 2 x 70 bytes
  // fit), which keeps the part that fitted, as a real disk does.
  // Each line is written as it is taken, as at the progress pace of a slow
  // line: the failure is met at the line it hits.
  run.State<CheckpointPace>().seconds = 0;
  fake.partial_writes = true;
  int quotes_writes = 0;
  // The hook runs before the write it reports. The first write is the date line, so the fourth is
  // the third close line: 40 of its 70 bytes fit, and these must be cut off again.
  fake.on_file_op = [&](const char* op, const std::string& path) {
    if (path == "quotes.dat" && std::string(op) == "write" && ++quotes_writes == 4)
      fake.disk_free = 40;
  };
  Result(RunQuoteTask(run));
  // The file is named, with the reason.
  EXPECT_EQ(Back(), " xxcannot write quotes.dat: disk full");
  // The third issue's line was lost: nothing is asked after it.
  EXPECT_EQ(service.requests.size(), 8u);
  // Cut back to the last whole line.
  EXPECT_EQ(Quotes().size(), 33u + 2 * 70);
  EXPECT_EQ(Quotes().substr(Quotes().size() - 2), "\r\n");
  EXPECT_LE(run.State<CommFailures>().count, 4);
  EXPECT_FALSE(fake.errors.handling_off);
  // No room for a new record: the first one, of the whole list, stands, and
  // its notes cut quotes.dat back to nothing when it is resumed.
  std::string whole = "X12/22/26";
  for (const std::string& e : shared.IssueList) whole += e;
  EXPECT_EQ(Record(), whole);
  EXPECT_FALSE(IsOpen(fake, kChannelFile));
}

TEST_F(RunQuoteTaskTest, ARecordThatCannotBeWrittenAtTheStartAsksNothing) {
  Task("C12/22/261", {Entry('S', "IBM", "IBM")});
  fake.files["data/lastupdt.dat"] = "X12/20/26" + Entry('S', "OLD", "OLD");
  fake.files["quotes.dat"] = "OLD QUOTES\r\n";
  // With no room at all the resume notes, written before the record itself, are the first to fail.
  // Going on would price issues that a stop could not save, so the run ends before the first
  // request.
  fake.disk_free = 0;
  Result(RunQuoteTask(run));
  EXPECT_TRUE(service.requests.empty());
  EXPECT_EQ(Back(), " xxcannot write data/lastquot.dat.tmp: disk full; rest of list lost, run it again");
  // An older task's record would resume into the new quotes.dat: it goes.
  EXPECT_EQ(Record(), "(none)");
  // The old quotes go even though nothing replaces them: a "C" task empties the file at its start.
  EXPECT_EQ(Quotes(), "");
  EXPECT_EQ(shared.UpdateFlag, 0);
}

TEST_F(RunQuoteTaskTest, AQuotesFileThatCannotBeWrittenSavesEverything) {
  Task("C12/22/261", {Entry('S', "IBM", "IBM")});
  fake.write_errors["quotes.dat"] = kErrWriteProtected;
  service.On(",DATE", kDatePage);
  Result(RunQuoteTask(run));
  // The date line is the first thing written, so the error shows there and no database is entered.
  EXPECT_EQ(service.requests, std::vector<std::string>{",DATE"});
  EXPECT_EQ(Back(), " xxcannot write quotes.dat: disk write-protected");
  // The failure is also told on the spot, with the program's name in front, besides being handed
  // back in the notes.
  EXPECT_EQ(fake.told.back(), "qmlink: cannot write quotes.dat: disk write-protected");
  EXPECT_EQ(Record(), "X12/22/26" + Entry('S', "IBM", "IBM"));
}

TEST_F(RunQuoteTaskTest, AQuotesFileThatCannotBeOpenedAsksNothing) {
  Task("C12/22/261", {Entry('S', "IBM", "IBM")});
  fake.open_errors["quotes.dat"] = kErrPathNotFound;
  Result(RunQuoteTask(run));
  // Here even the date is not asked, because the file is opened first. The record lies in another
  // file and can still be written, so the list is kept.
  EXPECT_TRUE(service.requests.empty());
  EXPECT_EQ(Back(), " xxcannot write quotes.dat: path not found");
  EXPECT_EQ(Record(), "X12/22/26" + Entry('S', "IBM", "IBM"));
}

}  // namespace
}  // namespace qm
