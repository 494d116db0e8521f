/*
 * Drives the averages pass against a scripted line service, and the type X output pass against
 * task fields set by hand. The pricing tests queue replies by request, build a batch and run the
 * pass, then compare the requests sent, the lines stored and task.i. The output tests leave
 * pricing out: they fill collected_lines or index_notes, set first_x_position and i, and read back
 * quotes.dat, the notes and the issue states. Positions count from 1 and the vectors from 0, so
 * position p is issues[p - 1].
 */
#include "quotes/averages.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "quotes/issue_batches.h"
#include "quotes/quote_testing.h"

namespace qm {
namespace {

using testing_quotes::Answer;
using testing_quotes::Cols;
using testing_quotes::Entry;
using testing_quotes::Page;
using testing_quotes::QuoteTaskTest;
using testing_quotes::Session;

// ENTER in the reply is what counts as entry; the same framing with DOWN in its place, used
// further down, is a refusal.
const std::string kEntered = "//QMA\rENTER AVERAGE AND DATE\r\x1e";

// An averages page: a header holding "00/S", then the data line with the
// date in columns 1-8, high from 10, low from 20, close from 30 and volume
// from 41, each field 10 characters.
std::string AveragePage(const std::string& date, const std::string& high, const std::string& low,
                        const std::string& close, const std::string& volume) {
  // The data line has to come straight after the 00/S line, since the pass takes it from there.
  return Page({"DJ INDUSTRIALS   VOL 00/S",
               Cols({{1, date}, {10, high}, {20, low}, {30, close}, {41, volume}}), "ENTER"});
}

class AveragesTest : public QuoteTaskTest {
 protected:
  // A type X batch of the given symbols.
  void Averages(std::initializer_list<std::string> symbols) {
    std::vector<std::string> list;
    // The symbol doubles as the issue code, as the pricing tests look at symbols alone.
    for (const std::string& symbol : symbols) list.push_back(Entry('X', symbol, symbol));
    shared.IssueList = list;
    task.issue_count = static_cast<int32_t>(list.size());
    s.OpenQuotes();
    // Needs the list and the count set above; task.i stands at 1 afterwards.
    BuildBatch(run, task);
  }
};

TEST_F(AveragesTest, AnAverageIsStoredFromTheLineAfterTheHeader) {
  Averages({"IND", "65"});
  service.On("//QMA", kEntered);
  service.On("IND 12/22/26", AveragePage("12/22/26", "  3950.12", "  3901.45", "  3940", "18765432"));
  service.On("65 12/22/26", AveragePage("12/22/26", "  1210.5", "  1200", "     0", "   99"));
  PriceAverages(run, task);
  EXPECT_EQ(service.requests,
            (std::vector<std::string>{"//QMA", "IND 12/22/26", "65 12/22/26"}));
  ASSERT_EQ(task.collected_lines.size(), 2u);
  // The symbol takes 6 characters and each value 10. Prices are brought to two decimals, so 3940
  // becomes 3940.00, while the volume stays a whole number.
  EXPECT_EQ(task.collected_lines[0], "IND   3950.12   3901.45   3940.00   18765432  ");
  // A close of 0 shows the low.
  EXPECT_EQ(task.collected_lines[1], "65    1210.50   1200.00   1200.00   99        ");
  // Two averages dealt with from position 1 leave i at 3.
  EXPECT_EQ(task.i, 3);
  EXPECT_EQ(task.averages_list, "");
}

// The page is for 12/21/26 and the task asks for 12/22/26, so no line is kept. The average still
// counts as dealt with, which moves i from 1 to 2.
TEST_F(AveragesTest, ADataLineOfAnotherDayStoresNothing) {
  Averages({"IND"});
  service.On("//QMA", kEntered);
  service.On("IND 12/22/26", AveragePage("12/21/26", "  3950.12", "  3901.45", "  3940", "1"));
  PriceAverages(run, task);
  EXPECT_TRUE(task.collected_lines.empty());
  EXPECT_EQ(task.i, 2);
}

// One request answers for all four: a placeholder is the symbol padded to 6 characters and 0.00,
// and i goes from 1 to 1 + 4 = 5.
TEST_F(AveragesTest, DateReqStoresAPlaceholderForEveryAveragePending) {
  Averages({"IND", "UTL", "TRN", "65"});
  service.On("//QMA", kEntered);
  service.On("IND 12/22/26", Page({"DATE REQUESTED NOT AVAILABLE"}));
  PriceAverages(run, task);
  EXPECT_EQ(service.requests, (std::vector<std::string>{"//QMA", "IND 12/22/26"}));
  EXPECT_EQ(task.collected_lines,
            (std::vector<std::string>{"IND   0.00", "UTL   0.00", "TRN   0.00", "65    0.00"}));
  EXPECT_EQ(task.i, 5);
}

// IND already has its line when UTL meets DATE REQ, so only UTL and TRN get placeholders: 1 + 2
// lines, and i ends at 4.
TEST_F(AveragesTest, DateReqCountsOnlyTheAveragesStillPending) {
  Averages({"IND", "UTL", "TRN"});
  service.On("//QMA", kEntered);
  service.On("IND 12/22/26", AveragePage("12/22/26", "1", "1", "1", "1"));
  service.On("UTL 12/22/26", Page({"DATE REQ"}));
  PriceAverages(run, task);
  EXPECT_EQ(task.collected_lines.size(), 3u);
  EXPECT_EQ(task.collected_lines[1], "UTL   0.00");
  EXPECT_EQ(task.collected_lines[2], "TRN   0.00");
  EXPECT_EQ(task.i, 4);
}

// Replies queued for the same request are handed out in order. IND uses up both tries on BUSY, UTL
// succeeds on its second, so the requests are 1 + 2 + 2 = 5.
TEST_F(AveragesTest, AReplyWithoutHeaderIsAskedOnceMoreThenPassedOver) {
  Averages({"IND", "UTL"});
  service.On("//QMA", kEntered);
  service.On("IND 12/22/26", Page({"BUSY"}));
  service.On("IND 12/22/26", Page({"BUSY"}));
  service.On("UTL 12/22/26", Page({"BUSY"}));
  service.On("UTL 12/22/26", AveragePage("12/22/26", "1", "1", "1", "1"));
  PriceAverages(run, task);
  EXPECT_EQ(service.requests.size(), 5u);
  ASSERT_EQ(task.collected_lines.size(), 1u);
  // IND left no line, so the first stored line is UTL's; i passes over IND all the same and ends
  // at 3.
  EXPECT_EQ(task.collected_lines[0].substr(0, 4), "UTL ");
  EXPECT_EQ(task.i, 3);
}

TEST_F(AveragesTest, TheDatabaseIsEnteredWhateverTheStatusUnlessTheLineIsGoneOrEscWasPressed) {
  const struct {
    const char* name;
    int16_t before;
    std::string reply;
    std::vector<std::string> requests;
    int16_t after;
  } cases[] = {
      {"entered after a time-out, nothing asked", kRunTimedOut, kEntered, {"//QMA"}, kRunTimedOut},
      {"not available replaces the time-out", kRunTimedOut, "//QMA\rDOWN\r\x1e", {"//QMA"},
       kRunNoAverages},
      {"not available", kRunGoOn, "//QMA\rDOWN\r\x1e", {"//QMA"}, kRunNoAverages},
      {"after Esc nothing is sent", kRunEsc, kEntered, {}, kRunEsc},
      {"after carrier loss nothing is sent", kRunCarrierLost, kEntered, {}, kRunCarrierLost},
  };
  for (const auto& c : cases) {
    // A Session of its own for each case keeps the status, the queued replies and the request log
    // of one case out of the next.
    Session t;
    t.List({Entry('X', "DOW", "IND")});
    BuildBatch(t.run, t.task);
    // Set after BuildBatch, so that only the pass under test meets this status.
    t.task.run_status = c.before;
    t.service.On("//QMA", c.reply);
    PriceAverages(t.run, t.task);
    EXPECT_EQ(t.service.requests, c.requests) << c.name;
    EXPECT_EQ(t.task.run_status, c.after) << c.name;
    EXPECT_EQ(t.task.i, 1) << c.name;
  }
}

// IND is not dealt with when its request fails, so i stays on it and it remains pending; UTL is
// not asked at all.
TEST_F(AveragesTest, AFailedAverageRequestEndsThePassWithoutAdvancing) {
  Averages({"IND", "UTL"});
  service.On("//QMA", kEntered);
  service.On("IND 12/22/26", Answer{"", true});
  PriceAverages(run, task);
  EXPECT_EQ(task.run_status, kRunCarrierLost);
  EXPECT_EQ(task.i, 1);
  EXPECT_EQ(service.requests.size(), 2u);
}

// Output follows the issue list, not the stored order: DOW comes before SP500 although the SPX
// line was stored first. The stored IBM line is not written, because the issue with that symbol is
// type S.
TEST_F(AveragesTest, TheOutputPassWritesStoredLinesInListOrderBySymbol) {
  s.List({Entry('X', "DOW", "IND"), Entry('X', "SP500", "SPX"), Entry('S', "IBM", "IBM"),
          Entry('X', "LONGSYM", "LONGSYM"), Entry('X', "NYSE", "65")});
  s.OpenQuotes();
  task.first_x_position = 1;
  task.i = 6;  // every batch priced
  // Stored in database order: the futures-database index first.
  task.collected_lines = {"SPX   5000.12   4980.50   4999.25             ",
                          "IND   0.00",
                          "IBM   1.00      1.00      1.00      1         ",
                          "LONGS 2.00      2.00      2.00                ",
                          "65    1210.50   1200.00   1200.00   99        "};
  WriteIndexLines(run, task);
  EXPECT_EQ(Quotes(),
            // Code at 1-9, "  . . ." at 10-16, values from column 32.
            "XDOW       . . .               date not available\r\n"
            "XSP500     . . .               5000.12   4980.50   4999.25             \r\n"
            "XNYSE      . . .               1210.50   1200.00   1200.00   99        \r\n");
  // LONGSYM, cut to five characters when stored, can never match: its
  // symbol is in error.
  EXPECT_EQ(task.notes, "LONGSYM   S");
  EXPECT_EQ(task.issues[3], IssueState::kPassedOver);
  EXPECT_EQ(task.issues[2], IssueState::kPending);  // no type X issue
}

// Both SP500 and SP500B have the symbol SPX, so the stored line would match either. With i at 3
// only positions 1 and 2 are covered, and SP500B at position 3 must stay pending or the
// continuation would not ask for it.
TEST_F(AveragesTest, IssuesOfABatchNotPricedWholeStayForTheContinuation) {
  s.List({Entry('X', "SP500", "SPX"), Entry('S', "IBM", "IBM"), Entry('X', "SP500B", "SPX")});
  s.OpenQuotes();
  task.first_x_position = 1;
  task.i = 3;  // the second type X batch failed and starts the continuation
  task.collected_lines = {"SPX   5000.12   4980.50   4999.25             "};
  WriteIndexLines(run, task);
  EXPECT_EQ(Quotes(), "XSP500     . . .               5000.12   4980.50   4999.25             \r\n");
  EXPECT_EQ(task.issues[0], IssueState::kWritten);
  EXPECT_EQ(task.issues[2], IssueState::kPending);
}

// index_notes is keyed by symbol, while the note written carries the issue code: SPX gives "SP500
// S", the code padded to 10 characters and the letter. NDX has no entry there and gets p.
TEST_F(AveragesTest, AnIssueWithoutAStoredLineGetsTheNoteItsPassLeft) {
  s.List({Entry('X', "SP500", "SPX"), Entry('X', "DOW", "IND"), Entry('X', "NDX", "NDX")});
  s.OpenQuotes();
  task.first_x_position = 1;
  task.i = 4;
  task.index_notes = {{"SPX", kNoteSymbolInError}, {"IND", kNoteCommunications}};
  WriteIndexLines(run, task);
  EXPECT_EQ(Quotes(), "");
  EXPECT_EQ(task.notes, "SP500     SDOW       CNDX       p");
}

// The whole symbol is compared, so the INDU line is not taken for IND, and the two IND lines come
// out in the order they were stored.
TEST_F(AveragesTest, EveryStoredLineOfTheSymbolIsWritten) {
  s.List({Entry('X', "DOW", "IND")});
  s.OpenQuotes();
  task.first_x_position = 1;
  task.i = 2;
  task.collected_lines = {"IND   1.00      1.00      1.00      1         ",
                          "INDU  9.00      9.00      9.00      9         ",
                          "IND   2.00      2.00      2.00      2         "};
  WriteIndexLines(run, task);
  EXPECT_EQ(Quotes(),
            "XDOW       . . .               1.00      1.00      1.00      1         \r\n"
            "XDOW       . . .               2.00      2.00      2.00      2         \r\n");
}

}  // namespace
}  // namespace qm
