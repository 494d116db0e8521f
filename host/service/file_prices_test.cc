// The databases over a --data-dir folder: a file's issue shows in each as a
// synthetic issue of its kind does, from its own prices, splits and
// dividends.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/market/price_files.h"
#include "host/market/test_days.h"
#include "host/service/futures_page.h"
#include "host/service/history_readers.h"
#include "host/service/news.h"
#include "host/service/quote_history.h"
#include "host/service/quote_pages.h"

namespace qmhost {
namespace {

// The page's line that starts with start, or "".
std::string LineStarting(const std::string& page, const std::string& start) {
  for (size_t at = 0; at < page.size();) {
    const size_t end = page.find("\r\n", at);
    const std::string line = page.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (line.rfind(start, 0) == 0) return line;
    if (end == std::string::npos) break;
    at = end + 2;
  }
  return "";
}

class FilePricesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("qmhost_file_prices_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    Write("SPLITCO.csv",
          "Date,Open,High,Low,Close,Volume\n"
          "2026-07-20,190,192,189,191,100000\n"
          "2026-07-21,191,195,190,194,200000\n"
          "2026-08-21,199,201,198,200,150000\n"
          "2026-08-24,200,205,199,204,120000\n"
          "2026-08-25,102,103,100,101,260000\n"
          "2026-08-26,101,101.5,99,100,240000\n"
          "2026-12-15,110,111,109,110.5,90000\n");
    Write("SPLITCO.splits.csv", "Date,Ratio,Announced\n2026-08-25,2:1,2026-07-21\n");
    Write("TWOSPL.csv",
          "Date,Close\n"
          "2026-07-31,150\n"
          "2026-08-24,150.60\n"
          "2026-08-25,75.30\n"
          "2026-09-30,76\n"
          "2026-10-30,76.50\n"
          "2026-11-16,51\n"
          "2026-11-30,52\n");
    Write("TWOSPL.splits.csv", "Date,Ratio\n2026-08-25,2:1\n2026-11-16,3/2\n");
    Write("SPLITCO.dividends.csv", "Date,Amount,Payable\n2026-08-26,0.25,2026-09-30\n");
    Write("ACMEX.fund.csv", "Date,NAV\n2026-12-21,10.00\n2026-12-22,10.10\n");
    Write("ACME7.bond.csv", "Date,Close\n2026-12-22,98.5\n");
    Write("USH27.csv", "Date,Open,High,Low,Settle,Open Interest\n2026-12-22,117.21875,117.5,117,117.0625,5000\n");
    Write("index.csv",
          "file,load,coupon,maturity,name\n"
          "ACMEX.fund.csv,5.75,,,\n"
          "ACME7.bond.csv,,7,2036-06-15,\n"
          "SPLITCO.csv,,,,Split Company\n");
    PriceFolderReport report;
    std::string error;
    ASSERT_TRUE(LoadPriceFiles(dir_.string(), market_, report, error)) << error;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }

  std::filesystem::path dir_;
  Market market_;
};

TEST_F(FilePricesTest, AFileSplitIsAnnouncedNoticedAndDividesTheChange) {
  const Issue co{IssueClass::kStock, "SPLITCO"};
  // The quote of the split day: as traded, its change against the close
  // before divided by the split (204 / 2 = 102).
  const std::string quotes = QuoteTablePage(market_, Iso("2026-08-25"), "SPLITCO");
  const std::string line = LineStarting(quotes, "SPLITCO");
  EXPECT_EQ(line.substr(9, 6), "101.00") << line;
  EXPECT_NE(line.find("  -1.00"), std::string::npos) << line;
  EXPECT_NE(quotes.find(" NEWS AVAILABLE FOR SPLITCO 9:00am"), std::string::npos) << quotes;
  // The quote history: the day before the split as traded, with the notice.
  const std::string history = QuoteHistoryPage(market_, Iso("2026-12-22"), ";SPLITCO 08/24/26", "ENTER QUERY");
  EXPECT_NE(LineStarting(history, "08/24/26").find("    205.00    199.00    204.00"), std::string::npos)
      << history;
  EXPECT_NE(history.find(" HISTORY REFLECTS A   2 FOR    1 SPLIT AS OF 08/25/26"), std::string::npos) << history;
  // The headlines: the board's vote, the first day on the new basis, the
  // dividend with its yield's amount and payable day.
  const std::vector<Headline> voted = HeadlinesOn(market_, co, Iso("2026-07-21"));
  ASSERT_FALSE(voted.empty());
  EXPECT_EQ(voted.front().first, "SPLIT COMPANY BOARD VOTES 2-FOR-1 STOCK SPLIT");
  EXPECT_EQ(voted.front().second, "NEW SHARES TO BEGIN TRADING AUG 25");
  const std::vector<Headline> split = HeadlinesOn(market_, co, Iso("2026-08-25"));
  ASSERT_FALSE(split.empty());
  EXPECT_EQ(split.front().first, "SPLIT COMPANY SHARES BEGIN TRADING ON SPLIT BASIS");
  EXPECT_EQ(split.front().second, "AFTER 2-FOR-1 STOCK SPLIT VOTED JULY 21");
  bool dividend = false;
  for (const Headline& h : HeadlinesOn(market_, co, Iso("2026-08-26")))
    dividend = dividend || (h.first == "SPLIT COMPANY DECLARES QUARTERLY DIVIDEND" &&
                            h.second == "OF 25 CENTS A SHARE, PAYABLE SEPT 30");
  EXPECT_TRUE(dividend);
}

// Two splits of one year: the year's monthly page holds a notice of each,
// oldest first, and its months in the terms of their ends, as traded.
TEST_F(FilePricesTest, TwoSplitsOfOneYearStandOnItsMonthlyPage) {
  const readers::HistoryPageReading r = readers::ReadHistoryPage(
      readers::Filtered(QuoteHistoryPage(market_, Iso("2026-12-22"), ";TWOSPL 26 M", "ENTER QUERY")));
  ASSERT_EQ(r.splits.size(), 2u);
  EXPECT_EQ(r.splits[0].note, "*  2 FOR    1 08/25/26");
  EXPECT_DOUBLE_EQ(r.splits[0].factor, 0.5);
  EXPECT_EQ(r.splits[1].note, "*  3 FOR    2 11/16/26");
  EXPECT_DOUBLE_EQ(r.splits[1].factor, 2.0 / 3);
  const struct {
    const char* month;
    double high, low, close;
  } months[] = {{"11/26", 52, 51, 52}, {"10/26", 76.5, 76.5, 76.5}, {"09/26", 76, 76, 76},
                {"08/26", 75.3, 75.3, 75.3},
                {"07/26", 150, 150, 150}};
  ASSERT_EQ(r.lines.size(), std::size(months));
  for (size_t k = 0; k < std::size(months); ++k) {
    SCOPED_TRACE(months[k].month);
    EXPECT_EQ(r.lines[k].date.substr(0, 5), months[k].month);
    EXPECT_DOUBLE_EQ(r.lines[k].high, months[k].high);
    EXPECT_DOUBLE_EQ(r.lines[k].low, months[k].low);
    EXPECT_DOUBLE_EQ(r.lines[k].close, months[k].close);
  }
}

TEST_F(FilePricesTest, TheQuoteHistoryEndsWithItsFile) {
  // Its last day is 12/15/26: the days after it have no line, not a made-up
  // halt, and the page still says where the history goes on, as the
  // history task reads on to older pages past one without lines.
  const std::string page = QuoteHistoryPage(market_, Iso("2026-12-31"), ";SPLITCO P1", "ENTER QUERY");
  EXPECT_EQ(page.find("NOT TRADED"), std::string::npos) << page;
  EXPECT_EQ(LineStarting(page, "12/16/26"), "");
  EXPECT_NE(page.find(" MORE: ;SPLITCO P2"), std::string::npos);
  const std::string older = QuoteHistoryPage(market_, Iso("2026-12-31"), ";SPLITCO P2", "ENTER QUERY");
  EXPECT_NE(LineStarting(older, "12/15/26"), "") << older;
  // Between its days, a day it lacks is one it did not trade.
  const std::string gap = QuoteHistoryPage(market_, Iso("2026-12-31"), ";SPLITCO 08/27/26", "ENTER QUERY");
  EXPECT_NE(LineStarting(gap, "08/27/26").find("NOT TRADED"), std::string::npos) << gap;
}

TEST_F(FilePricesTest, EachKindShowsAsItsDatabaseShowsThatKind) {
  const Day today = Iso("2026-12-22");
  // A fund: its value and the offer price its sales charge makes.
  const std::string funds = QuoteTablePage(market_, today, "+ACMEX");
  ASSERT_NE(funds.find("NAV"), std::string::npos);
  const std::string fund = LineStarting(funds, "ACMEX");
  EXPECT_EQ(fund.substr(9, 5), "10.10") << fund;
  EXPECT_NE(fund.find("   10.72"), std::string::npos) << fund;  // 10.10 / (1 - 5.75 %)
  // A bond: its current yield, coupon over price.
  const std::string bond = LineStarting(QuoteTablePage(market_, today, "/ACME7"), "ACME7");
  EXPECT_NE(bond.find("  7.11"), std::string::npos) << bond;
  // A bond future: its prices in 32nds, code 5 (117 7/32 is 11707).
  const std::vector<std::string> pages = FuturesPages(market_, today, "1US,H27,HLSOI");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NE(pages[0].find("\x1d" "5AD261222:H11716:L11700:S11702:O11707:I5000"), std::string::npos) << pages[0];
}

}  // namespace
}  // namespace qmhost
