/*
 * Asks for averages pages as a caller would and reads the text back with the page readers,
 * comparing the figures with the bars the market itself gives. Both sides use the same Market and
 * the same fixed today, so no expected price is written down here. Refusals are checked by the
 * phrases they hold and by the absence of the price header.
 */
#include "host/service/averages_page.h"

#include <cmath>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/market/test_days.h"
#include "host/service/history_days.h"
#include "host/service/history_readers.h"
#include "host/service/page_readers.h"

namespace qmhost {
namespace {

using readers::Filtered;

// Rebuilds what arrives on the line: the echoed request, the page, then the end-of-page byte, all
// passed through Filtered before reading.
std::string Reply(const std::string& request, const std::string& page) {
  return Filtered(request + "\r\n" + page + "\x1e");
}

class AveragesPageTest : public ::testing::Test {
 protected:
  Market market;
  // A Tuesday, fixed so that the weekends and holidays counted below stay the same.
  Day today = Iso("2026-12-22");
};

TEST_F(AveragesPageTest, EntryPageHoldsEnter) {
  EXPECT_NE(Reply("//QMA", AveragesEntryPage()).find("ENTER"), std::string::npos);
}

TEST_F(AveragesPageTest, OneDayOfEachAverageReadsBack) {
  for (const char* symbol : {"IND", "UTL", "TRN", "65"}) {
    // Today itself must be answered, as must the day before and a date decades back with a
    // two-digit year.
    for (const char* date : {"12/22/26", "12/21/26", "01/02/87"}) {
      const std::string request = std::string(symbol) + " " + date;
      const readers::AverageReading r = readers::ReadAverage(Reply(request, AveragesPage(market, today, request)));
      ASSERT_TRUE(r.found) << request;
      EXPECT_EQ(r.date, date) << request;
      Day day = 0;
      ASSERT_TRUE(ParseSlashDate(date, day));
      Bar bar;
      ASSERT_TRUE(BarOn(market, {IssueClass::kAverage, symbol}, day, bar));
      // The page shows rounded prices, so they may differ from the bar by half a cent.
      EXPECT_NEAR(r.high, bar.high, 0.005) << request;
      EXPECT_NEAR(r.low, bar.low, 0.005) << request;
      EXPECT_NEAR(r.close, bar.close, 0.005) << request;
      // Volume is printed in hundreds: 123,456 shares would read back as 1235.
      EXPECT_EQ(r.volume, std::round(bar.volume / 100.0)) << request;
      EXPECT_GT(r.close, 0) << request;
    }
  }
}

TEST_F(AveragesPageTest, DaysTheServiceCannotGiveSayDateReq) {
  for (const char* request : {"IND 12/19/26",     // a Saturday
                              "IND 12/25/26",     // Christmas
                              "IND 12/23/26",     // after today
                              "UTL 13/01/26",     // no such date
                              "TRN 12-22-26", "65 TODAY", "IND 12/22/26 12/21/26"}) {
    const std::string reply = Reply(request, AveragesPage(market, today, request));
    EXPECT_NE(reply.find("DATE REQ"), std::string::npos) << request;
    // A refusal must not hold the price header, or a reader could look for data lines in it.
    EXPECT_EQ(reply.find("00/S"), std::string::npos) << request;
  }
}

TEST_F(AveragesPageTest, OtherSymbolsAreNotAverages) {
  // The date is a good one, so only the symbol can cause the refusal, and the answer must not
  // blame the date.
  const std::string reply = Reply("DOW 12/22/26", AveragesPage(market, today, "DOW 12/22/26"));
  EXPECT_EQ(reply.find("00/S"), std::string::npos);
  EXPECT_EQ(reply.find("DATE REQ"), std::string::npos);
  EXPECT_NE(reply.find("SYMBOL NOT FOUND"), std::string::npos);
}

// A page lists twelve weekdays, so that the program's estimate of the page
// holding a day (weekdays counted back) never lands past it; the exchange's
// holidays (Thanksgiving here) are lines of their own that read as no prices.
TEST_F(AveragesPageTest, PagesGoBackTwelveWeekdaysEach) {
  std::vector<readers::HistoryLineReading> lines;
  // "IND" alone stands for P1, and the lower-case request shows that case does not matter.
  for (const char* request : {"IND", "IND P2", "ind p3"}) {
    const readers::HistoryPageReading r =
        readers::ReadHistoryPage(Reply(request, AveragesPage(market, today, request)));
    EXPECT_GT(r.header, 0) << request;
    EXPECT_EQ(r.lines.size(), kAverageDaysPerPage) << request;
    lines.insert(lines.end(), r.lines.begin(), r.lines.end());
  }
  ASSERT_EQ(lines.size(), 3 * kAverageDaysPerPage);
  // Steps back one weekday per line across all three pages, so a day skipped or repeated where two
  // pages meet fails the date check.
  Day expected = today;
  int holidays = 0;
  for (const readers::HistoryLineReading& l : lines) {
    ASSERT_EQ(l.date, SlashDate(expected));
    Bar bar;
    if (IsMarketDay(expected)) {
      ASSERT_TRUE(BarOn(market, {IssueClass::kAverage, "IND"}, expected, bar));
      EXPECT_NEAR(l.high, bar.high, 0.005) << l.date;
      EXPECT_NEAR(l.low, bar.low, 0.005) << l.date;
      EXPECT_NEAR(l.close, bar.close, 0.005) << l.date;
      EXPECT_EQ(l.volume, std::round(bar.volume / 100.0)) << l.date;
    } else {
      ++holidays;
      // A holiday line reads as zeros, and is not to be confused with a day on which nothing
      // traded.
      EXPECT_EQ(l.high + l.low + l.close + l.volume, 0) << l.date;
      EXPECT_FALSE(l.not_traded) << l.date;
    }
    expected = WeekdayBefore(expected);
  }
  // The 36 weekdays run from 12/22/26 back to 11/03/26, and Thanksgiving falls on the second page.
  EXPECT_EQ(holidays, 1);  // 11/26/26
}

}  // namespace
}  // namespace qmhost
