/*
 * Checks the pages of the date request and of the current quotes by reading them back the way the
 * receiving program would, through the readers that find the header, the copied part of each line
 * and the news list. Expected numbers are not written down: each test asks the same market for the
 * day's bar, yield, splits or headlines and compares those with the text. Requests are answered as
 * of a fixed day, so the clock plays no part. Positions and line ends are checked on the page's
 * own layout, where columns count from 1 and string offsets from 0.
 */
#include "host/service/quote_pages.h"

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/market/market_terms.h"
#include "host/market/test_days.h"
#include "host/service/news.h"
#include "host/service/page_readers.h"
#include "host/service/page_text.h"

namespace qmhost {
namespace {

using readers::Filtered;
using readers::NumberOf;
using readers::ReadQuoteTable;

// What the program holds after sending request: the echo, the page, the mark.
std::string Reply(const std::string& request, const std::string& page) {
  return Filtered(request + "\r\n" + page + "\x1e");
}

// The symbols as ten-character fields, the form the table reader is given. Keep them in the order
// of the request, because the tests match copied[i] to the i-th symbol.
std::vector<std::string> Fields(const std::vector<std::string>& symbols) {
  std::vector<std::string> fields;
  for (const std::string& s : symbols) fields.push_back(Padded(s, 10));
  return fields;
}

// Runs of blanks collapse, so a word's index is its column only while the columns before it are
// filled. Last price, change, high, low and volume are indices 0 to 4 for a stock; a blank yield
// or ratio would shift what follows.
std::vector<std::string> WordsOf(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

class QuotePagesTest : public ::testing::Test {
 protected:
  Market market;
  // A Tuesday on which the market is open; many tests demand a bar on this very day.
  Day today = Iso("2026-12-22");
};

TEST_F(QuotePagesTest, DateRequestGivesTheDateLine) {
  const std::string reply = Reply(",DATE", DatePage(today, "ENTER QUERY"));
  // The echoed request holds DATE too, so the reader has to return the page's line and not the
  // echo.
  EXPECT_EQ(readers::ReadDateLine(reply), "DATE     12/22/26  TUESDAY");
}

TEST_F(QuotePagesTest, EntryPageHoldsEnter) {
  // Neither the echo nor the lines of help hold ENTER; it comes from the prompt that ends the
  // page.
  EXPECT_NE(Reply("//RQT", QuotesEntryPage()).find("ENTER"), std::string::npos);
}

TEST_F(QuotePagesTest, EveryIssueOfTheLongestBatchesIsFound) {
  // Each batch is as long as kQuotesPerRequest allows. The prefix stands once, before the first
  // symbol, and sets the class of the whole line, as in "+FMAGX VFINX ...".
  struct Case {
    std::string prefix;
    IssueClass kind;
    std::vector<std::string> symbols;
  } cases[] = {
      {"", IssueClass::kStock, {"IBM", "MSFT", "BRK.B", "XOM", "T"}},
      {"+", IssueClass::kFund, {"FMAGX", "VFINX", "AGTHX", "FCNTX", "DODGX"}},
      {"/", IssueClass::kBond, {"T8.75", "IBM7.125", "GE6.75", "XOM2.61", "JPM4.25"}},
      {"-", IssueClass::kOption, {"IBMAP", "IBMAL", "GEFR", "XOMDV", "TAE"}},
      {"#", IssueClass::kTreasury, {"TB2Y", "TB3Y", "TB5Y", "TB10Y", "TB30Y"}},
  };
  for (const Case& c : cases) {
    std::string request = c.prefix;
    for (size_t i = 0; i < c.symbols.size(); ++i) request += (i > 0 ? " " : "") + c.symbols[i];
    const std::string reply = Reply(request, QuoteTablePage(market, today, request));
    const readers::QuoteTableReading r = ReadQuoteTable(reply, Fields(c.symbols));
    ASSERT_GT(r.header, 0) << request;
    ASSERT_EQ(r.copied.size(), c.symbols.size()) << request << "\n" << reply;
    for (size_t i = 0; i < c.symbols.size(); ++i) {
      Bar bar;
      // A bar on today itself is required, since the page falls back to an earlier one without it
      // and the date check below would then fail.
      ASSERT_TRUE(BarOn(market, {c.kind, c.symbols[i]}, today, bar));
      // The copy starts with the column the news mark goes in, then the
      // last price.
      const std::string& copied = r.copied[i];
      EXPECT_TRUE(copied[0] == ' ' || copied[0] == 'n') << copied;
      EXPECT_NEAR(NumberOf(copied.substr(1)), bar.close, 1e-9) << request << ": " << copied;
      EXPECT_NE(copied.find(SlashDate(today)), std::string::npos) << copied;
    }
  }
}

// The yield and the price-earnings ratio are the day's: a stock's dividend
// over its close, a bond's coupon over its price, a treasury issue's yield to
// maturity; a fund shows its offer price where stocks show their high.
TEST_F(QuotePagesTest, YieldsRatiosAndOffersAreTheDays) {
  struct Case {
    std::string request;
    Issue issue;
  } cases[] = {
      {"IBM", {IssueClass::kStock, "IBM"}},       {"KO", {IssueClass::kStock, "KO"}},
      {"/T8.75", {IssueClass::kBond, "T8.75"}},   {"#TB10Y", {IssueClass::kTreasury, "TB10Y"}},
      {"+FMAGX", {IssueClass::kFund, "FMAGX"}},   {"+VFINX", {IssueClass::kFund, "VFINX"}},
  };
  for (const Case& c : cases) {
    const std::string page = QuoteTablePage(market, today, c.request);
    const readers::QuoteTableReading r = ReadQuoteTable(Reply(c.request, page), Fields({c.issue.symbol}));
    ASSERT_EQ(r.copied.size(), 1u) << page;
    // The copy begins at column 9. Eight blanks in place of the symbol put column 34, say, at
    // offset 33.
    const std::string line = std::string(8, ' ') + r.copied[0];  // column c at c - 1
    Bar bar;
    ASSERT_TRUE(BarOn(market, c.issue, today, bar));
    const double yield = YieldOn(market, c.issue, today, bar.close);
    if (c.issue.kind == IssueClass::kFund) {
      // A negative yield means there is none to show, and the page leaves the column blank.
      EXPECT_LT(yield, 0);
      const double offer = FundOffer(market, c.issue, bar.close);
      ASSERT_GE(offer, bar.close);
      const std::string shown = offer > bar.close ? Fixed(offer, 2) : "N.L.";
      // Offsets 26 to 33 are columns 27 to 34, the offer right-aligned. "N.L." is four characters,
      // so four blanks come before it.
      EXPECT_EQ(line.substr(26, 8), std::string(8 - shown.size(), ' ') + shown) << line;
      continue;
    }
    ASSERT_GE(yield, 0) << c.request;
    // Columns 55 to 60: a yield of 3.25 reads as two blanks and "3.25".
    EXPECT_EQ(line.substr(54, 6), Padded(std::string(6 - Fixed(yield, 2).size(), ' ') + Fixed(yield, 2), 6))
        << line;
    const int ratio = PriceEarningsOn(market, c.issue, today, bar.close);
    if (c.issue.kind == IssueClass::kStock) {
      ASSERT_GT(ratio, 0) << c.request;
      // Columns 62 to 65. stoi passes over the leading blanks but throws on a blank field, hence
      // the check that there is a ratio.
      EXPECT_EQ(std::stoi(line.substr(61, 4)), ratio) << line;
    }
  }
}

TEST_F(QuotePagesTest, QuoteLinesHoldTheDaysPricesAndChange) {
  const std::vector<std::string> symbols = {"IBM", "DEC", "GM"};
  const std::string reply = Reply("IBM DEC GM", QuoteTablePage(market, today, "IBM DEC GM"));
  const readers::QuoteTableReading r = ReadQuoteTable(reply, Fields(symbols));
  ASSERT_EQ(r.copied.size(), 3u);
  for (size_t i = 0; i < symbols.size(); ++i) {
    const Issue issue{IssueClass::kStock, symbols[i]};
    Bar bar, before;
    ASSERT_TRUE(BarOn(market, issue, today, bar));
    ASSERT_TRUE(BarOn(market, issue, PreviousMarketDay(today), before));
    // Column 9 is dropped first: a news mark there touches the price and would make the first word
    // "n" and digits, which stod refuses.
    const std::vector<std::string> words = WordsOf(r.copied[i].substr(1));
    // Six words are the least a full stock line has: the five figures and the date, with yield and
    // ratio both blank.
    ASSERT_GE(words.size(), 6u) << r.copied[i];
    EXPECT_DOUBLE_EQ(std::stod(words[0]), bar.close);
    EXPECT_NEAR(std::stod(words[1]), bar.close - before.close, 0.005);
    EXPECT_DOUBLE_EQ(std::stod(words[2]), bar.high);
    EXPECT_DOUBLE_EQ(std::stod(words[3]), bar.low);
    // Volume is shown in hundreds, halves rounded up: 1,250 shares read 13.
    EXPECT_EQ(std::stoll(words[4]), std::llround(bar.volume / 100.0));
  }
}

TEST_F(QuotePagesTest, WeekendsQuoteTheLastTradingDay) {
  // Friday the 25th is a holiday, so the search back from Sunday passes three closed days and ends
  // on Thursday the 24th.
  const Day sunday = Iso("2026-12-27");
  const std::string reply = Reply("IBM", QuoteTablePage(market, sunday, "IBM"));
  const readers::QuoteTableReading r = ReadQuoteTable(reply, Fields({"IBM"}));
  ASSERT_EQ(r.copied.size(), 1u);
  EXPECT_NE(r.copied[0].find("12/24/26"), std::string::npos) << r.copied[0];
}

TEST_F(QuotePagesTest, ASplitDayChangeIsAgainstTheDividedClose) {
  for (const IssueClass kind : {IssueClass::kStock, IssueClass::kOption}) {
    Issue issue;
    std::vector<Split> splits;
    // Stops at the first issue that has split; if none has, splits is left empty and the assertion
    // below reports it.
    for (const Issue& known : KnownIssues(market, kind)) {
      issue = known;
      splits = SplitsBetween(market, issue, Iso("1990-01-01"), today);
      if (!splits.empty()) break;
    }
    ASSERT_FALSE(splits.empty());
    const Day day = splits.back().day;
    Bar bar, before;
    ASSERT_TRUE(BarOn(market, issue, day, bar));
    ASSERT_TRUE(LatestBar(market, issue, day - 1, before));
    const std::string request = (kind == IssueClass::kOption ? "-" : "") + issue.symbol;
    // The split day is passed as today, so that the quoted bar is that day's.
    const readers::QuoteTableReading r =
        ReadQuoteTable(Reply(request, QuoteTablePage(market, day, request)), Fields({issue.symbol}));
    ASSERT_EQ(r.copied.size(), 1u);
    // No need to drop the mark column here: a mark joins the price, and the change stays the
    // second word.
    const double change = std::stod(WordsOf(r.copied[0])[1]);
    // Halving fits a 2 for 1 split only. With 100 before and 51 after, the change is 51 - 50 = 1,
    // not -49.
    EXPECT_NEAR(change, bar.close - before.close / 2, 0.005) << issue.symbol << " " << r.copied[0];
  }
}

TEST_F(QuotePagesTest, StocksWithNewsAreListedAndMarked) {
  // The first known stocks with headlines on the day: enough that the list
  // has to be broken over two lines.
  std::vector<std::string> with_news;
  for (const Issue& issue : KnownIssues(market, IssueClass::kStock)) {
    // Short symbols are passed over to make the list long. The lead takes 20 columns; four entries
    // of 11 with their separators bring it to 70, and a fifth would reach 83, past the 79 allowed.
    if (issue.symbol.size() < 3 || with_news.size() == 5) continue;
    if (!HeadlinesOn(market, issue, today).empty()) with_news.push_back(issue.symbol);
  }
  ASSERT_EQ(with_news.size(), 5u);
  std::string request;
  for (const std::string& s : with_news) request += (request.empty() ? "" : " ") + s;
  const std::string page = QuoteTablePage(market, today, request);
  const readers::QuoteTableReading r = ReadQuoteTable(Reply(request, page), Fields(with_news));
  ASSERT_EQ(r.copied.size(), 5u);
  ASSERT_EQ(r.news.size(), 5u) << page;
  for (size_t i = 0; i < with_news.size(); ++i) {
    const std::vector<Headline> news = HeadlinesOn(market, {IssueClass::kStock, with_news[i]}, today);
    // The time listed is that of the last headline in the day's list.
    EXPECT_EQ(r.news[i], with_news[i] + " " + ClockText(news.back().minute));
    EXPECT_LE(r.news[i].size(), 14u);
    EXPECT_NE(r.news[i].find('m', with_news[i].size()), std::string::npos);
    // The mark lands on the first character copied, right before the price.
    EXPECT_EQ(r.copied[i][0], 'n') << r.copied[i];
    EXPECT_GT(NumberOf(r.copied[i].substr(1)), 0) << r.copied[i];
  }
  std::istringstream lines(page);
  // getline cuts at the line feed and leaves the carriage return, so 80 here is a line of 79.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
  EXPECT_NE(page.find(",\r\n"), std::string::npos) << "the list is not broken:\n" << page;
}

TEST_F(QuotePagesTest, StocksWithoutNewsMakeNoNewsList) {
  std::string quiet;
  for (const Issue& issue : KnownIssues(market, IssueClass::kStock)) {
    if (quiet.empty() && HeadlinesOn(market, issue, today).empty()) quiet = issue.symbol;
  }
  ASSERT_FALSE(quiet.empty());
  const std::string page = QuoteTablePage(market, today, quiet);
  EXPECT_EQ(page.find("NEWS AV"), std::string::npos);
  // Funds, bonds and the like carry no news.
  EXPECT_EQ(QuoteTablePage(market, today, "+FMAGX VFINX AGTHX").find("NEWS AV"), std::string::npos);
}

TEST_F(QuotePagesTest, RefusedSymbolsGetALineOfTheirOwn) {
  // ZZZ9 and HELLO are well formed but not listed, A!B is malformed, and TOOLONGSYM is refused for
  // passing eight characters. Five copies show that a refusal still takes its own line and does
  // not disturb the others.
  const std::string request = "IBM ZZZ9 A!B TOOLONGSYM HELLO";
  const std::string reply = Reply(request, QuoteTablePage(market, today, request));
  const readers::QuoteTableReading r =
      ReadQuoteTable(reply, Fields({"IBM", "ZZZ9", "A!B", "TOOLO", "HELLO"}));
  ASSERT_EQ(r.copied.size(), 5u) << reply;
  EXPECT_GT(NumberOf(r.copied[0].substr(1)), 0);
  EXPECT_NE(r.copied[1].find("SYMBOL NOT FOUND"), std::string::npos);
  EXPECT_NE(r.copied[2].find("INVALID SYMBOL"), std::string::npos);
  EXPECT_NE(r.copied[3].find("INVALID SYMBOL"), std::string::npos);
  EXPECT_NE(r.copied[4].find("SYMBOL NOT FOUND"), std::string::npos);
  // A symbol of another class is not found in this one.
  const std::string funds = Reply("+IBM", QuoteTablePage(market, today, "+IBM"));
  EXPECT_NE(funds.find("SYMBOL NOT FOUND"), std::string::npos) << funds;
}

TEST_F(QuotePagesTest, MoreThanFiveSymbolsAnswersFive) {
  const std::string page = QuoteTablePage(market, today, "AA BA CAT DD ED FE");
  const readers::QuoteTableReading r =
      ReadQuoteTable(Reply("AA BA CAT DD ED FE", page), Fields({"AA", "BA", "CAT", "DD", "ED", "FE"}));
  // The sixth field is asked for as well, yet finds no line: FE is left out of the table and the
  // notice stands below it.
  EXPECT_EQ(r.copied.size(), 5u);
  EXPECT_NE(page.find("ONLY 5"), std::string::npos);
}

TEST_F(QuotePagesTest, AnEmptyLineBringsThePromptAlone) {
  // Not even a header or a line end comes before the prompt.
  EXPECT_EQ(QuoteTablePage(market, today, ""), QuotesPrompt());
}

}  // namespace
}  // namespace qmhost
