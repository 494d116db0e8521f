/*
 * Checks the exchange calendar against known dates, yearly totals and every weekend in the range
 * of day numbers, then checks which day a period is stored under. Dates are written as text and go
 * through DateToDay, so these tests lean on the date conversion as well. Single dates pin down
 * particular holidays and special closings, while the yearly totals would also show a closing that
 * is missing or one too many elsewhere in the year.
 */
#include "platform/market_calendar.h"

#include <string>

#include "gtest/gtest.h"
#include "platform/dates.h"

namespace qm {
namespace {

// closed is the exact value expected from IsMarketClosed, 1 for closed and 0 for trading; why only
// labels a failure.
struct MarketDay {
  const char* date;
  int16_t closed;
  const char* why;
};

// Closed days and the trading days next to them, as the exchange kept them.
const MarketDay kMarketDays[] = {
    {"01/03/70", 1, "Saturday"},
    {"01/04/70", 1, "Sunday"},
    {"01/02/70", 0, "Friday after New Year's Day"},
    {"01/01/70", 1, "New Year's Day"},
    {"12/22/26", 0, "Tuesday"},
    {"12/25/23", 1, "Christmas"},
    {"12/24/24", 0, "Christmas Eve, early close only"},
    {"07/04/24", 1, "Independence Day"},
    {"07/03/15", 1, "Independence Day observed on Friday"},
    {"11/23/23", 1, "Thanksgiving"},
    {"11/24/23", 0, "day after Thanksgiving"},
    {"04/07/23", 1, "Good Friday"},
    {"04/18/25", 1, "Good Friday"},
    {"04/14/17", 1, "Good Friday"},
    {"01/20/25", 1, "Martin Luther King Day"},
    {"01/20/97", 0, "before the exchange closed for Martin Luther King Day"},
    {"06/18/21", 0, "Juneteenth was not yet a market holiday"},
    {"06/20/22", 1, "Juneteenth observed on Monday"},
    {"06/19/23", 1, "Juneteenth"},
    {"06/18/27", 1, "Juneteenth observed on Friday"},
    {"11/07/72", 1, "presidential election day"},
    {"12/28/72", 1, "funeral of President Truman"},
    {"07/14/77", 1, "New York blackout"},
    {"09/27/85", 1, "Hurricane Gloria"},
    {"10/19/87", 0, "the crash: traded"},
    {"04/27/94", 1, "funeral of President Nixon"},
    {"09/11/01", 1, "attack on the World Trade Center"},
    {"09/14/01", 1, "attack on the World Trade Center"},
    {"09/17/01", 0, "reopening after 9/11"},
    {"06/11/04", 1, "funeral of President Reagan"},
    {"01/02/07", 1, "funeral of President Ford"},
    {"10/29/12", 1, "Hurricane Sandy"},
    {"10/30/12", 1, "Hurricane Sandy"},
    {"10/31/12", 0, "reopening after Hurricane Sandy"},
    {"12/05/18", 1, "funeral of President Bush"},
    {"01/08/25", 0, "day before the closing for President Carter"},
    {"01/09/25", 1, "national day of mourning for President Carter"},
    {"01/10/25", 0, "day after the closing for President Carter"},
    {"09/17/59", 0, "last day number, a Wednesday"},
};

TEST(MarketCalendarTest, KnownClosingsAndTradingDays) {
  for (const MarketDay& c : kMarketDays) {
    const int16_t day = DateToDay(c.date);
    // Without this check a date that does not convert would pass in a row expecting 1, since
    // kNoDay itself counts as closed.
    ASSERT_NE(day, kNoDay) << c.date;
    EXPECT_EQ(IsMarketClosed(day), c.closed) << c.date << " " << c.why;
  }
}

TEST(MarketCalendarTest, TradingDaysInAYearMatchTheExchangeCount) {
  struct YearCount {
    int16_t year;
    int count;
  };
  // Special closings show in these totals: 2025 reaches 250 only if 01/09/25 is counted as closed
  // along with the regular holidays.
  const YearCount cases[] = {{2001, 248}, {2012, 250}, {2018, 251}, {2020, 253},
                             {2022, 251}, {2023, 250}, {2024, 252}, {2025, 250}};
  for (const YearCount& c : cases) {
    const std::string first = "01/01/" + std::to_string(c.year);
    const std::string last = "12/31/" + std::to_string(c.year);
    int count = 0;
    // Both ends are included, so trading on 12/31 counts.
    for (int16_t day = DateToDay(first); day <= DateToDay(last); ++day) {
      if (IsMarketClosed(day) == 0) ++count;
    }
    EXPECT_EQ(count, c.count) << c.year;
  }
}

TEST(MarketCalendarTest, EveryWeekendIsClosed) {
  // n is an int because an int16_t counter could not step past a kLastDay that is the largest
  // value of its type. The remainders 3 and 4 are Saturday and Sunday, as with 01/03/70 and
  // 01/04/70, days 3 and 4.
  for (int n = kFirstDay; n <= kLastDay; ++n) {
    if (n % 7 == 3 || n % 7 == 4) {
      ASSERT_EQ(IsMarketClosed(static_cast<int16_t>(n)), 1) << DayToDate(n);
    }
  }
}

TEST(MarketCalendarTest, PeriodDayIsTheLastTradingDayOfThePeriodHoldingTheNextDay) {
  struct Case {
    const char* day;  // the day given is the one before this date
    char period;
    const char* stored;  // "" for none
  };
  // The rows cover periods whose last calendar day is closed, where PeriodDay has to walk back.
  // For 04/12/26, a Sunday, the week starts six days earlier on 04/06/26, and the walk from Sunday
  // passes Saturday and stops at Friday 04/10/26.
  const Case cases[] = {
      {"01/01/26", 'M', "01/30/26"},  // January 2026 ends on a Saturday
      {"05/01/26", 'M', "05/29/26"},  // May ends on Sunday, Memorial Day before it
      {"05/29/26", 'M', "05/29/26"},
      {"12/01/99", 'M', "12/31/99"},
      {"01/01/00", 'M', "01/31/00"},
      {"02/01/00", 'M', "02/29/00"},  // a leap month
      {"12/01/26", 'M', "12/31/26"},
      {"01/01/70", 'M', "01/30/70"},  // from day 0
      {"04/06/26", 'W', "04/10/26"},
      {"04/12/26", 'W', "04/10/26"},  // a Sunday belongs to the week before
      {"03/30/26", 'W', "04/02/26"},  // Good Friday: the week ends on Thursday
      {"04/03/26", 'W', "04/02/26"},
      {"12/22/26", 'D', "12/22/26"},
      {"12/25/26", 'D', ""},
      {"12/22/26", 'X', ""},
  };
  for (const Case& c : cases) {
    // PeriodDay looks at the day after its argument, so one is taken off to make c.day the day
    // examined. For 01/01/70 this passes 0, which is a valid argument here although it is no day
    // itself.
    const int16_t before = static_cast<int16_t>(DateToDay(c.day) - 1);
    const int16_t want = *c.stored ? DateToDay(c.stored) : kNoDay;
    EXPECT_EQ(PeriodDay(before, c.period), want) << c.period << " " << c.day;
  }
  // The day examined is kLastDay + 1, past the range, so the answer is kNoDay even though kLastDay
  // itself is a trading day.
  EXPECT_EQ(PeriodDay(kLastDay, 'M'), kNoDay);
  // Here the day examined is -1, below kFirstDay, and is turned down before any calendar lookup.
  EXPECT_EQ(PeriodDay(-2, 'M'), kNoDay);
  // The last month of the range holds its last trading days up to the end.
  EXPECT_EQ(PeriodDay(DateToDay("09/01/59") - 1, 'M'), DateToDay("09/17/59"));
}

// IsMarketClosed returns 1 as soon as the converted date has year 0, before it builds a QuantLib
// date, which could not represent such a year. Callers can therefore pass a failed conversion and
// get "closed".
TEST(MarketCalendarTest, NoDayIsClosed) {
  EXPECT_EQ(IsMarketClosed(kNoDay), 1);
  EXPECT_EQ(IsMarketClosed(-5), 1);
}

}  // namespace
}  // namespace qm
