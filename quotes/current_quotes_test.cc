#include "quotes/current_quotes.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "quotes/issue_batches.h"
#include "quotes/quote_testing.h"

namespace qm {
namespace {

using testing_quotes::Cols;
using testing_quotes::Entry;
using testing_quotes::Page;
using testing_quotes::QuoteTaskTest;
using testing_quotes::Session;

// The batch table as the service lays it out: a header holding "00'S" and
// "YIELD" (positions 11 and 17, so H = 28 falls inside the header line), one
// line per symbol with the symbol in columns 1-5 and the quote from column 9
// on, and the news list. Positions in the tests are counted from the reply's
// first character.
const std::string kHeader = "VOLUME IN 00'S, YIELD IN %   SYMBOL  LAST";
const std::string kIbm = Cols({{1, "IBM"}, {10, "123 1/2  +1/4   4512  3.2"}});
const std::string kGe = Cols({{1, "GE"}, {11, "98.25   -.50   9911  1.1"}});
const std::string kFord = Cols({{1, "F"}, {11, "12 3/8   UNC   7700  4.0"}});

class CurrentQuotesTest : public QuoteTaskTest {
 protected:
  CurrentQuotesTest() {
    s.List({Entry('S', "IBM", "IBM"), Entry('S', "GENELEC", "GE"), Entry('S', "FORD", "F")});
    s.OpenQuotes();
    BuildBatch(run, task);
  }
};

TEST(DateRequestTest, TheDateLineRunsFromDateToTheLineEnd) {
  const struct {
    const char* name;
    std::string reply;
    const char* quotes;
  } cases[] = {
      {"line", "QUERY ,DATE\rDATE     12/22/26  14:05:11 EST\rENTER\r\x1e",
       "DATE     12/22/26  14:05:11 EST\r\n"},
      {"last line: the mark is left out", "DATE     12/22/26\x1e", "DATE     12/22/26\r\n"},
      {"no date: an empty first line", "DATE 12/22/26\r\x1e", "\r\n"},
  };
  for (const auto& c : cases) {
    Session s;
    s.OpenQuotes();
    s.service.On(",DATE", c.reply);
    RequestDateLine(s.run, s.task);
    EXPECT_EQ(s.Quotes(), c.quotes) << c.name;
    EXPECT_EQ(s.task.date_line + "\r\n", c.quotes) << c.name;
    EXPECT_EQ(s.service.requests, std::vector<std::string>{",DATE"}) << c.name;
  }
}

TEST(DateRequestTest, AFailedDateRequestWritesNothing) {
  Session s;
  s.OpenQuotes();
  RequestDateLine(s.run, s.task);  // no answer, twice
  EXPECT_EQ(s.service.requests, (std::vector<std::string>{",DATE", ",DATE"}));
  EXPECT_EQ(s.task.run_status, kRunTimedOut);
  EXPECT_EQ(s.Quotes(), "");
}

TEST(EnterCurrentQuotesTest, NoEnterMeansTheDatabaseIsNotAvailable) {
  const struct {
    const char* name;
    std::vector<std::string> replies;
    int16_t status;
  } cases[] = {
      {"entered", {"//RQT\rENTER SYMBOLS\r\x1e"}, kRunGoOn},
      {"closed", {"//RQT\rNOT AVAILABLE\r\x1e"}, kRunNoQuotes},
      {"a failed wait keeps its own status", {"", ""}, kRunTimedOut},
  };
  for (const auto& c : cases) {
    Session s;
    for (const std::string& r : c.replies) s.service.On("//RQT", r);
    EnterCurrentQuotes(s.run, s.task);
    EXPECT_EQ(s.task.run_status, c.status) << c.name;
  }
}

TEST_F(CurrentQuotesTest, LinesAreCopiedFromTheirNinthCharacterAndNewsIsMarked) {
  service.On("IBM GE F",
             Page({kHeader, kIbm, kGe, kFord, "NEWS AVAILABLE ON: IBM 10:30am, F 9:05am"}));
  PriceQuoteBatch(run, task);
  EXPECT_EQ(Quotes(),
            "SIBM     n123 1/2  +1/4   4512  3.2\r\n"
            "SGENELEC   98.25   -.50   9911  1.1\r\n"
            "SFORD    n 12 3/8   UNC   7700  4.0\r\n");
  EXPECT_EQ(task.news_list, " IBM 10:30am   F 9:05am      ");
  EXPECT_EQ(task.i, 4);
}

TEST_F(CurrentQuotesTest, EachTypeWritesItsLetterAndIssueCode) {
  const struct {
    char type;
    const char* request;
  } cases[] = {{'M', "+IBM GE F"}, {'B', "/IBM GE F"}, {'O', "-IBM GE F"}, {'T', "#IBM GE F"}};
  for (const auto& c : cases) {
    Session t;
    t.List({Entry(c.type, "IBM", "IBM"), Entry(c.type, "GENELEC", "GE"),
            Entry(c.type, "FORD", "F")});
    t.OpenQuotes();
    BuildBatch(t.run, t.task);
    t.service.On(c.request, Page({kHeader, kIbm, kGe, kFord}));
    PriceQuoteBatch(t.run, t.task);
    const std::string letter(1, c.type);
    EXPECT_EQ(t.Quotes(), letter + "IBM      123 1/2  +1/4   4512  3.2\r\n" + letter +
                              "GENELEC   98.25   -.50   9911  1.1\r\n" + letter +
                              "FORD      12 3/8   UNC   7700  4.0\r\n")
        << c.type;
  }
}

TEST_F(CurrentQuotesTest, LinesMatchInListOrderOnly) {
  // GE's line is missing: IBM is written, and F waits for the next batch,
  // which starts with GE.
  service.On("IBM GE F", Page({kHeader, kIbm, kFord}));
  PriceQuoteBatch(run, task);
  EXPECT_EQ(Quotes(), "SIBM      123 1/2  +1/4   4512  3.2\r\n");
  EXPECT_EQ(task.i, 2);

  // Lines out of order: only the expected one in turn is taken.
  Session t;
  t.List({Entry('S', "IBM", "IBM"), Entry('S', "GENELEC", "GE")});
  t.OpenQuotes();
  BuildBatch(t.run, t.task);
  t.service.On("IBM GE", Page({kHeader, kGe, kIbm}));
  PriceQuoteBatch(t.run, t.task);
  EXPECT_EQ(t.Quotes(), "SIBM      123 1/2  +1/4   4512  3.2\r\n");
  EXPECT_EQ(t.task.i, 2);
}

TEST_F(CurrentQuotesTest, TheTableStartsAtTheSumOfBothHeaderWords) {
  // "YIELD" alone at position 1: every line follows it.
  service.On("IBM GE F", Page({"YIELD", kIbm, kGe, kFord}));
  PriceQuoteBatch(run, task);
  EXPECT_EQ(task.i, 4);

  // After a 30-character echo line, "YIELD" at 32 and "00'S" at 50 put H at
  // 82, inside IBM's line (55-88): the search starts with GE's line, which
  // is not IBM's, so nothing matches. "00'S" alone would have found all.
  Session t;
  t.List({Entry('S', "IBM", "IBM"), Entry('S', "GENELEC", "GE"), Entry('S', "FORD", "F")});
  t.OpenQuotes();
  BuildBatch(t.run, t.task);
  const std::string page =
      Page({Cols({{1, "IBM GE F"}, {30, "."}}), "YIELD   VOLUME IN 00'S", kIbm, kGe, kFord});
  ASSERT_EQ(page.find("YIELD") + 1, 32u);
  ASSERT_EQ(page.find("00'S") + 1, 50u);
  ASSERT_EQ(page.find("IBM  ") + 1, 55u);
  t.service.On("IBM GE F", page);
  PriceQuoteBatch(t.run, t.task);
  EXPECT_EQ(t.Quotes(), "");
  EXPECT_EQ(t.task.i, 1);
}

TEST_F(CurrentQuotesTest, AReplyWithoutTableIsAskedOnceMore) {
  service.On("IBM GE F", Page({"SYSTEM BUSY"}));
  service.On("IBM GE F", Page({kHeader, kIbm, kGe, kFord}));
  PriceQuoteBatch(run, task);
  EXPECT_EQ(service.requests, (std::vector<std::string>{"IBM GE F", "IBM GE F"}));
  EXPECT_EQ(task.i, 4);

  // Twice without a table: the first issue is passed over without a line.
  Session t;
  t.List({Entry('S', "IBM", "IBM"), Entry('S', "GENELEC", "GE")});
  t.OpenQuotes();
  BuildBatch(t.run, t.task);
  t.service.On("IBM GE", Page({"SYSTEM BUSY"}));
  t.service.On("IBM GE", Page({"SYSTEM BUSY"}));
  PriceQuoteBatch(t.run, t.task);
  EXPECT_EQ(t.service.requests.size(), 2u);
  EXPECT_EQ(t.task.i, 2);
  EXPECT_EQ(t.task.run_status, kRunGoOn);
  EXPECT_EQ(t.Quotes(), "");
}

TEST_F(CurrentQuotesTest, ABatchThatNeverHoldsItsFirstIssueIsPassedOverAfterTwoRepeats) {
  for (int k = 0; k < 4; ++k) service.On("IBM GE F", Page({kHeader, kFord}));
  for (int rounds = 0; rounds < 10 && task.i == 1; ++rounds) {
    BuildBatch(run, task);
    PriceQuoteBatch(run, task);
  }
  EXPECT_EQ(service.requests.size(), 1u + kMaxUnmatchedRepeats);
  EXPECT_EQ(task.i, 2);
  EXPECT_EQ(Quotes(), "");
}

TEST_F(CurrentQuotesTest, AFailedBatchWritesNothing) {
  service.On("IBM GE F", testing_quotes::Answer{"", true});
  PriceQuoteBatch(run, task);
  EXPECT_EQ(task.run_status, kRunCarrierLost);
  EXPECT_EQ(task.i, 1);
  EXPECT_EQ(Quotes(), "");
}

TEST(NewsScanTest, TheMarkGoesOnTheLastBlankUpToTheNinthCharacter) {
  const struct {
    const char* name;
    std::string line;
    std::string marked;
  } cases[] = {
      {"ninth character blank", "IBM      123", "IBM     n123"},
      {"a blank further left", "XY 1234567 9", "XYn1234567 9"},
      {"no blank after the first character", "ABCDEFGHIJ 5", "nBCDEFGHIJ 5"},
  };
  for (const auto& c : cases) {
    QuoteTask task;
    const std::string word = c.line.substr(0, c.line.find(' '));
    task.reply = "YIELD\r" + c.line + "\rNEWS AVAILABLE ON: " + word + " 1:00pm\r\x1e";
    ScanNewsList(task, 1);
    EXPECT_EQ(task.reply, "YIELD\r" + c.marked + "\rNEWS AVAILABLE ON: " + word + " 1:00pm\r\x1e")
        << c.name;
    EXPECT_EQ(task.news_list, " " + (word + " 1:00pm" + std::string(14, ' ')).substr(0, 14))
        << c.name;
  }
}

TEST(NewsScanTest, EntriesWithoutAQuoteLineAndRepliesWithoutNewsChangeNothing) {
  QuoteTask task;
  task.reply = "YIELD\r" + kIbm + "\rNEWS AVAILABLE ON: GE 9:00am, IBMX 9:30am\r\x1e";
  const std::string before = task.reply;
  ScanNewsList(task, 1);
  EXPECT_EQ(task.reply, before);
  EXPECT_EQ(task.news_list, " ");

  task.reply = "YIELD\r" + kIbm + "\r\x1e";
  ScanNewsList(task, 1);
  EXPECT_EQ(task.news_list, " ");
}

TEST(NewsScanTest, NamesAreCutTo14AndLinesBeforeTheTableAreNotMarked) {
  QuoteTask task;
  // "IBM " also begins a line before the table (before H); the one after H
  // is marked.
  task.reply = "IBM NOTICE\rYIELD\r" + kIbm + "\rNEWS AVAILABLE ON: IBM 10:30am ET TODAY\r\x1e";
  ScanNewsList(task, 12);
  EXPECT_EQ(task.reply.substr(0, 11), "IBM NOTICE\r");
  EXPECT_EQ(task.reply.substr(17, 12), "IBM     n123");
  EXPECT_EQ(task.news_list, " IBM 10:30am ET");
}

}  // namespace
}  // namespace qm
