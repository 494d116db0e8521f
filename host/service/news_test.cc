/*
 * Checks headline pages by reading them back as text: the page is filtered, parsed by the readers
 * and compared with what HeadlinesOn gives for the same stock and day. No headline wording is
 * written into the tests, so they hold for whatever the market makes. The rest covers the quotes'
 * news entry, the paging, issues without news and the clock text.
 */
#include "host/service/news.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/market/test_days.h"
#include "host/service/page_readers.h"

namespace qmhost {
namespace {

using readers::Filtered;

class NewsTest : public ::testing::Test {
 protected:
  // Builds the reply as the reader meets it: the echoed request, the page, then the end-of-page
  // mark (code 30), which the filter keeps while it drops each LF. The request is given one
  // leading zero, so page must be 1 to 9.
  std::string Reply(const std::string& symbol, int page) {
    const std::string request = "." + symbol + " 0" + std::to_string(page);
    return Filtered(request + "\r\n" +
                    HeadlinePage(market, {IssueClass::kStock, symbol}, symbol, today, page,
                                 "ENTER SYMBOLS") +
                    "\x1e");
  }

  // The latest trading day up to today with headlines, found by walking
  // back over the days a page looks at; 0 when there is none.
  Day LatestNewsDay(const std::string& symbol) {
    Day d = MarketDayOnOrBefore(today);
    for (int n = 0; n < 90; ++n, d = PreviousMarketDay(d)) {
      if (!HeadlinesOn(market, {IssueClass::kStock, symbol}, d).empty()) return d;
    }
    return 0;
  }

  Market market;
  Day today = Iso("2026-12-22");
};

TEST_F(NewsTest, TheLatestDaysHeadlinesAreWhatIsCopied) {
  for (const char* symbol : {"IBM", "GM", "XOM", "DEC", "AAPL", "BRK.B"}) {
    const readers::HeadlineReading r = readers::ReadHeadlines(Reply(symbol, 1));
    const Day day = LatestNewsDay(symbol);
    ASSERT_NE(day, 0) << symbol;
    const std::vector<Headline> news = HeadlinesOn(market, {IssueClass::kStock, symbol}, day);
    EXPECT_EQ(r.stamp, MonthDay(day)) << symbol;
    // ReadHeadlines copies pairs of lines for as long as the newest date stamp still occurs
    // further on, so three headlines on the latest day must give six lines and none from an
    // earlier day.
    ASSERT_EQ(r.lines.size(), 2 * news.size()) << symbol;
    for (size_t i = 0; i < news.size(); ++i) {
      const Headline& h = news[news.size() - 1 - i];  // newest first
      EXPECT_EQ(r.lines[2 * i].substr(0, 5), MonthDay(day)) << symbol;
      EXPECT_NE(r.lines[2 * i].find(ClockText(h.minute)), std::string::npos) << symbol;
      EXPECT_NE(r.lines[2 * i].find(h.first), std::string::npos) << symbol;
      EXPECT_NE(r.lines[2 * i + 1].find(h.second), std::string::npos) << symbol;
      // The second line of a pair has no slash, so it cannot be mistaken for one that starts with
      // a date stamp.
      EXPECT_EQ(r.lines[2 * i + 1].find('/'), std::string::npos) << symbol;
    }
  }
}

TEST_F(NewsTest, TheQuotesNewsEntryNamesTheLatestHeadlinesTime) {
  const Day day = LatestNewsDay("IBM");
  const std::vector<Headline> news = HeadlinesOn(market, {IssueClass::kStock, "IBM"}, day);
  EXPECT_EQ(NewsEntry(market, {IssueClass::kStock, "IBM"}, "IBM", day),
            "IBM " + ClockText(news.back().minute));
  // Christmas Day is a closed day, so the entry must be empty.
  EXPECT_EQ(NewsEntry(market, {IssueClass::kStock, "IBM"}, "IBM", Iso("2026-12-25")), "");
}

TEST_F(NewsTest, LaterPagesGoFurtherBack) {
  int paged = 0;
  for (const char* symbol : {"IBM", "MSFT", "GE", "XOM"}) {
    const std::string first = Reply(symbol, 1);
    if (first.find(" MORE HEADLINES: ." + std::string(symbol) + " 02") == std::string::npos) {
      // A first page without a next one holds all there is.
      EXPECT_NE(first.find("END OF HEADLINES"), std::string::npos) << symbol;
      EXPECT_NE(Reply(symbol, 2).find("NO MORE HEADLINES"), std::string::npos) << symbol;
      continue;
    }
    ++paged;
    const std::string second = Reply(symbol, 2);
    ASSERT_NE(second.find('\x1c'), std::string::npos) << symbol;
    EXPECT_NE(first, second);
    const readers::HeadlineReading r = readers::ReadHeadlines(second);
    EXPECT_LE(r.stamp, readers::ReadHeadlines(first).stamp) << symbol;  // same year, mm/dd order
  }
  // At least one symbol must have had a second page, or the checks on later pages would pass
  // without having run.
  EXPECT_GT(paged, 0);
}

TEST_F(NewsTest, IssuesWithoutNewsGetNoMark) {
  // HeadlinePage is called directly here, without the symbol lookup that HeadlinesAnswer does
  // first, so the page itself has to cope with unlisted and malformed symbols.
  for (const char* symbol : {"ZZZ9", "A!B", "HELLO"}) {
    const std::string reply = Reply(symbol, 1);
    EXPECT_EQ(reply.find('\x1c'), std::string::npos) << symbol;
    EXPECT_NE(reply.find("NO HEADLINES"), std::string::npos) << symbol;
  }
  const std::string fund = Filtered(HeadlinePage(market, {IssueClass::kFund, "FMAGX"}, "FMAGX", today, 1, ""));
  EXPECT_EQ(fund.find('\x1c'), std::string::npos);
}

TEST_F(NewsTest, ClockTimes) {
  // Minutes count from midnight: 0 is written as 12, 750 is 12:30pm and 1035 is 5:15pm.
  EXPECT_EQ(ClockText(0), "12:00am");
  EXPECT_EQ(ClockText(9 * 60 + 5), "9:05am");
  EXPECT_EQ(ClockText(12 * 60 + 30), "12:30pm");
  EXPECT_EQ(ClockText(17 * 60 + 15), "5:15pm");
}

}  // namespace
}  // namespace qmhost
