/*
 * Checks the calendar from three sides: which days are open, how stepping crosses closed days, and
 * how dates are read and written. Expected days are given as yyyy-mm-dd text and turned into a Day
 * by Iso, so results are compared as day counts.
 */
#include "host/market/market_days.h"

#include <string>

#include "gtest/gtest.h"
#include "host/market/test_days.h"

namespace qmhost {
namespace {

// The rows reach each source IsMarketDay draws on: the weekend rule, the late closings and the
// library's holidays.
TEST(MarketDaysTest, TheExchangesClosedDays) {
  struct Case {
    const char* date;
    bool open;
  } cases[] = {
      {"2026-12-22", true},   // a Tuesday
      {"2026-12-19", false},  // Saturday
      {"2026-12-20", false},  // Sunday
      {"2026-12-25", false},  // Christmas
      {"2026-12-24", true},
      {"2026-04-03", false},  // Good Friday
      {"2026-11-26", false},  // Thanksgiving
      {"2026-01-19", false},  // Martin Luther King day
      {"2023-06-19", false},  // Juneteenth
      {"2021-06-18", true},   // before Juneteenth was a holiday
      {"2025-01-09", false},  // day of mourning, later than the calendar library
      {"2012-10-29", false},  // hurricane Sandy
      {"2001-09-11", false},
      {"1987-10-19", true},   // the crash: the exchange traded
      {"2027-07-05", false},  // Independence Day on a Sunday, kept on Monday
  };
  for (const Case& c : cases) EXPECT_EQ(IsMarketDay(Iso(c.date)), c.open) << c.date;
}

TEST(MarketDaysTest, StepsOverClosedDays) {
  EXPECT_EQ(MarketDayOnOrBefore(Iso("2026-12-27")), Iso("2026-12-24"));  // Sunday after Christmas
  EXPECT_EQ(MarketDayOnOrBefore(Iso("2026-12-22")), Iso("2026-12-22"));
  // 12/28/2026 is a Monday, so the step crosses a weekend and Christmas together; the next check
  // takes the same gap forwards.
  EXPECT_EQ(PreviousMarketDay(Iso("2026-12-28")), Iso("2026-12-24"));
  EXPECT_EQ(NextMarketDay(Iso("2026-12-24")), Iso("2026-12-28"));
}

TEST(MarketDaysTest, DateFormsOfRequestsAndPages) {
  struct Case {
    const char* text;
    bool slash_ok;
    const char* iso;
  } slash[] = {
      {"12/22/26", true, "2026-12-22"}, {"1/2/87", true, "1987-01-02"},
      {"12/22/1986", true, "1986-12-22"}, {"12/31/69", true, "2069-12-31"},
      {"01/01/70", true, "1970-01-01"}, {"02/29/24", true, "2024-02-29"},
      {"02/29/25", false, ""}, {"13/01/26", false, ""}, {"12/22/26 ", false, ""},
      {"12-22-26", false, ""}, {"12/22/126", false, ""}, {"", false, ""},
  };
  for (const Case& c : slash) {
    Day d = 0;
    EXPECT_EQ(ParseSlashDate(c.text, d), c.slash_ok) << c.text;
    // Refused rows carry an empty iso, so the day is compared only for accepted ones.
    if (c.slash_ok) {
      EXPECT_EQ(d, Iso(c.iso)) << c.text;
    }
  }
  Day d = 0;
  EXPECT_TRUE(ParseDigitDate("20261222", d));
  EXPECT_EQ(d, Iso("2026-12-22"));
  EXPECT_TRUE(ParseDigitDate("861222", d));
  EXPECT_EQ(d, Iso("1986-12-22"));
  // In turn: seven digits, dashes, a month 13 and a leading letter.
  for (const char* bad : {"2026122", "2026-12-22", "20261322", "x0261222"})
    EXPECT_FALSE(ParseDigitDate(bad, d)) << bad;
  // In turn: a one-digit month, slashes, a day 32 and a two-digit year.
  for (const char* bad : {"2026-2-22", "2026/12/22", "2026-12-32", "26-12-22"})
    EXPECT_FALSE(ParseIsoDate(bad, d)) << bad;

  // One-digit month, day and short year show that the writers pad with zeros.
  const Day day = Iso("2007-03-09");
  EXPECT_EQ(SlashDate(day), "03/09/07");
  EXPECT_EQ(MonthDay(day), "03/09");
  EXPECT_EQ(DigitDate(day), "070309");
  EXPECT_EQ(WeekdayName(day), "FRIDAY");
  EXPECT_EQ(WeekdayName(Iso("1970-01-01")), "THURSDAY");
  // Day -4, before the count's start, where the remainder is exactly 0.
  EXPECT_EQ(WeekdayName(Iso("1969-12-28")), "SUNDAY");
}

}  // namespace
}  // namespace qmhost
