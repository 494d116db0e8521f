/*
 * Asks for pages of the averages and reads them back through the page readers, so that what is
 * checked is what a caller can extract and not the exact layout. Expected prices come from BarOn
 * on the same market the page is built from, and expected dates from the market calendar. Today is
 * fixed, which keeps the weekend, holiday and future dates in the requests what their comments
 * say.
 */
#include "host/averages_page.h"

#include <cmath>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/page_readers.h"

namespace qmhost {
namespace {

using readers::Filtered;

// EXPECT is used because ASSERT cannot stand in a function that returns a value; a bad text is
// reported and yields day 0.
Day Iso(const char* text) {
  Day d = 0;
  EXPECT_TRUE(ParseIsoDate(text, d)) << text;
  return d;
}

// Adds the echoed request and the end mark around the bare page, so a search of the reply can also
// match the request's own words.
std::string Reply(const std::string& request, const std::string& page) {
  return Filtered(request + "\r\n" + page + "\x1e");
}

class AveragesPageTest : public ::testing::Test {
 protected:
  Market market;
  Day today = Iso("2026-12-22");
};

TEST_F(AveragesPageTest, EntryPageHoldsEnter) {
  // A database that is down answers with a notice without this word, so it tells a caller that the
  // entry worked.
  EXPECT_NE(Reply("//QMA", AveragesEntryPage()).find("ENTER"), std::string::npos);
}

TEST_F(AveragesPageTest, OneDayOfEachAverageReadsBack) {
  for (const char* symbol : {"IND", "UTL", "TRN", "65"}) {
    // 87 has to mean 1987: as 2087 the day would lie after today and be refused.
    for (const char* date : {"12/22/26", "12/21/26", "01/02/87"}) {
      const std::string request = std::string(symbol) + " " + date;
      const readers::AverageReading r = readers::ReadAverage(Reply(request, AveragesPage(market, today, request)));
      ASSERT_TRUE(r.found) << request;
      EXPECT_EQ(r.date, date) << request;
      Day day = 0;
      ASSERT_TRUE(ParseSlashDate(date, day));
      Bar bar;
      ASSERT_TRUE(BarOn(market, {IssueClass::kAverage, symbol}, day, bar));
      // Half a hundredth leaves room for prices rounded to two decimals.
      EXPECT_NEAR(r.high, bar.high, 0.005) << request;
      EXPECT_NEAR(r.low, bar.low, 0.005) << request;
      EXPECT_NEAR(r.close, bar.close, 0.005) << request;
      // Volume is given in hundreds: 12,345,678 reads back as 123,457.
      EXPECT_EQ(r.volume, std::round(bar.volume / 100.0)) << request;
      // Two zero prices would pass the comparisons above.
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
    // "00/S" comes ahead of the price lines, so its absence shows that no prices were sent along
    // with the refusal.
    EXPECT_EQ(reply.find("00/S"), std::string::npos) << request;
  }
}

// The date is a good one, so the answer must blame the symbol and not ask for a date.
TEST_F(AveragesPageTest, OtherSymbolsAreNotAverages) {
  const std::string reply = Reply("DOW 12/22/26", AveragesPage(market, today, "DOW 12/22/26"));
  EXPECT_EQ(reply.find("00/S"), std::string::npos);
  EXPECT_EQ(reply.find("DATE REQ"), std::string::npos);
  EXPECT_NE(reply.find("SYMBOL NOT FOUND"), std::string::npos);
}

TEST_F(AveragesPageTest, PagesGoBackTwelveTradingDaysEach) {
  std::vector<std::string> dates;
  for (const char* request : {"IND", "IND P2", "ind p3"}) {
    const std::string reply = Reply(request, AveragesPage(market, today, request));
    int32_t l = readers::NextCr(reply, readers::Pos(reply, "00/S"));
    int lines = 0;
    // Each line starts right after its CR, so in "12/22/26" the first slash is at l + 3. The walk
    // ends at the first line without one, or when no CR is left.
    for (; l != 0 && readers::Mid(reply, l + 3, 1) == "/"; l = readers::NextCr(reply, l)) {
      dates.push_back(readers::Mid(reply, l + 1, 8));
      ++lines;
    }
    EXPECT_EQ(lines, static_cast<int>(kAverageDaysPerPage)) << request << "\n" << reply;
  }
  // Checked before the walk below, which would pass on an empty list.
  ASSERT_EQ(dates.size(), 3 * kAverageDaysPerPage);
  // One unbroken walk over all three pages, 12/22, 12/21, 12/18 and so on, so a day repeated or
  // skipped between pages fails.
  Day expected = MarketDayOnOrBefore(today);
  for (const std::string& d : dates) {
    EXPECT_EQ(d, SlashDate(expected));
    expected = PreviousMarketDay(expected);
  }
}

}  // namespace
}  // namespace qmhost
