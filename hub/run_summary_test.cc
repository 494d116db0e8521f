#include "hub/run_summary.h"

#include <sstream>

#include <gtest/gtest.h>

#include "history/history_entry.h"
#include "hub/package.h"
#include "run/issue_entry.h"
#include "run/last_update.h"

namespace hub {
namespace {

std::string Entry(char type, const std::string& code, const std::string& symbol) {
  return qm::EncodeIssueEntry(qm::IssueEntry{type, code, ' ', symbol});
}

std::string Printed(const RunSummary& s) {
  std::ostringstream out;
  PrintSummary(out, s);
  return out.str();
}

// A quote run: every way an issue ends, as quotes.dat, the notes and the
// continuation record tell it.
TEST(RunSummaryTest, AQuoteRunTellsEachIssueNotPricedWithItsReason) {
  RunLeft left;
  left.issue_list = {
      Entry('S', "IBM", "IBM"),        // priced; its headlines were noted
      Entry('S', "ZZZQ", "ZZZQ"),      // the service does not know it
      Entry('S', "BAD!", "BAD!"),      // nor this
      Entry('M', "FUNDX", "FUNDX"),    // no quote
      Entry('W', "OLDCO", "OLDCO9"),   // TICKVAULT refused its symbol
      Entry('W', "XOM", "XOM"),        // priced
      Entry('V', "CRUDE", "CLF27"),    // passed over: the futures database was not there
      Entry('S', "QUIET", "QUIET"),    // no line and no note: never silent here
      Entry('S', "GE", "GE"),          // not traded: a note on its data only
      Entry('S', "LATER", "LATER"),    // still to price
  };
  left.task_record = "C12/22/26" + std::to_string(left.issue_list.size());
  left.quotes =
      "DATE     12/22/26  TUESDAY\r\n"
      "SIBM      170.11     -3.21   175.04   169.14     60120   3.57   22  12/22/26\r\n"
      "SZZZQ     SYMBOL NOT FOUND\r\n"
      "SBAD!     INVALID SYMBOL\r\n"
      "MFUNDX    NO QUOTE AVAILABLE\r\n"
      "WOLDCO9    . . .               symbol in error\r\n"
      "WXOM       . . .               134.78    128.76    129.72    202790\r\n"
      "SGE       191.21     -0.16   193.46   190.01     48631   0.75   32  12/22/26\r\n";
  left.notes = std::string("IBM       E") + "CRUDE     f" + "GE        k" +
               "          xsomething of the run\r";
  left.continuation =
      qm::EncodeQuoteContinuation(qm::QuoteContinuation{"12/22/26", {Entry('S', "LATER", "LATER")}});
  const RunSummary s = SummarizeRun(left);
  EXPECT_FALSE(s.history);
  EXPECT_EQ(s.total, 10);
  EXPECT_EQ(s.done, 3);  // IBM, XOM, GE
  EXPECT_EQ(s.failed, 6);
  EXPECT_EQ(s.in_error, 6);
  EXPECT_EQ(s.pending, 1);
  EXPECT_EQ(Printed(s),
            "summary      priced 3 of 10 issues; 1 still to do\n"
            "noted        IBM: <Esc> pressed\n"
            "not priced   ZZZQ: symbol in error\n"
            "not priced   BAD!: symbol in error\n"
            "not priced   FUNDX: no pricing\n"
            "not priced   OLDCO: symbol in error\n"
            "not priced   CRUDE: //FUTURES not available\n"
            "not priced   QUIET: no line in quotes.dat\n"
            "noted        GE: not traded\n"
            "noted        the run: something of the run\n");
}

// A quote date the service has no prices of (a holiday): the issues it
// leaves without a line are told, but they are not in error: a run for a
// trading day prices them.
TEST(RunSummaryTest, ADateWithoutPricesIsToldButPutsNoIssueInError) {
  RunLeft left;
  left.issue_list = {Entry('X', "DOWIND", "IND"), Entry('S', "ZZZQ", "ZZZQ"), Entry('S', "IBM", "IBM")};
  left.task_record = "C01/01/27" + std::to_string(left.issue_list.size());
  left.quotes =
      "DATE     01/01/27  FRIDAY\r\n"
      "SZZZQ     SYMBOL NOT FOUND\r\n"
      "SIBM      170.11     -3.21   175.04   169.14     60120   3.57   22  12/31/26\r\n"
      "XDOWIND    . . .               date not available\r\n";
  const RunSummary s = SummarizeRun(left);
  EXPECT_EQ(s.done, 1);
  EXPECT_EQ(s.failed, 2);
  EXPECT_EQ(s.in_error, 1);  // ZZZQ alone
  EXPECT_NE(Printed(s).find("not priced   DOWIND: date not available\n"), std::string::npos) << Printed(s);
}

TEST(RunSummaryTest, TheProblemFormIsANoteOnTheWholeRun) {
  RunLeft left;
  left.issue_list = {Entry('S', "IBM", "IBM")};
  left.task_record = "C12/22/261";
  left.notes = "xxstopped by SIGTERM";
  left.continuation =
      qm::EncodeQuoteContinuation(qm::QuoteContinuation{"12/22/26", {Entry('S', "IBM", "IBM")}});
  EXPECT_EQ(Printed(SummarizeRun(left)),
            "summary      priced 0 of 1 issues; 1 still to do\n"
            "noted        the run: stopped by SIGTERM\n");
}

std::string Record(const std::string& name, char type, char period) {
  SampleIssue issue{type, name, false, name, period};
  return IssueRecordFor(issue);
}

TEST(RunSummaryTest, AHistoryRunTellsEachHistoryByIssueAndPeriod) {
  RunLeft left;
  left.issue_file = Record("IBM", 'S', 'D') + Record("FMAGX", 'M', 'D') + Record("IBM", 'S', 'M') +
                    Record("XOM", 'W', 'D');
  auto entry = [](int16_t number, char period, char state) {
    return qm::EncodeHistoryEntry(qm::HistoryEntry{period, state, number, 100, 200, 0});
  };
  left.task_record = "N " + entry(1, 'D', 'S') + entry(2, 'D', 'M') + entry(3, 'M', 'S') +
                     entry(4, 'D', 'W') + entry(9, 'D', 'S');
  // XOM is still pending; the record past the file's end was finished.
  left.continuation = "N " + entry(1, 'D', ' ') + entry(2, 'D', ' ') + entry(3, 'M', ' ') +
                      entry(4, 'D', 'W') + entry(9, 'D', ' ');
  left.notes = std::string("FMAGX_DM  S") + "IBM_MS    *  2 FOR 1  04/14/25  " +
               "XOM_DW    C" + "#9_D      V" + "IBM_DS    u";
  const RunSummary s = SummarizeRun(left);
  EXPECT_TRUE(s.history);
  EXPECT_EQ(s.total, 5);
  EXPECT_EQ(s.done, 2);  // IBM daily (splits of its older days unknown), IBM monthly (split noted)
  EXPECT_EQ(s.failed, 2);
  EXPECT_EQ(s.pending, 1);
  EXPECT_EQ(Printed(s),
            "summary      fetched 2 of 5 histories; 1 still to do\n"
            "noted        IBM daily: some splits unknown\n"
            "not fetched  FMAGX daily: symbol in error\n"
            "noted        IBM monthly: split 2 FOR 1  04/14/25  \n"
            "still to do  XOM daily: communications problem\n"
            "not fetched  record 9 daily: request problem\n");
}

}  // namespace
}  // namespace hub
