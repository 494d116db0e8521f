/*
 * Checks the day kinds, the start of the quote history, the calendar bounds and the gathered
 * periods, without going through the service. A default Market supplies synthetic issues, while a
 * Market with from_files set supplies small hand-made files where the exact days present matter.
 * Day kinds of synthetic issues are checked by their share over many years, because the halted
 * days themselves are not listed here. The period test works out its months again from daily bars
 * and compares the results.
 */
#include "host/service/history_days.h"

#include <algorithm>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/market/test_days.h"

namespace qmhost {
namespace {

TEST(HistoryDaysTest, TheQuoteHistoryStartsTenYearsBeforeTodaysYear) {
  const Market market;
  // Only the year of today counts, so the first two cases share a start. For 2010 the search
  // begins on 01/01/2000, a Saturday, and moves on to Monday the 3rd.
  struct Case {
    const char* today;
    const char* start;
  } cases[] = {
      {"2026-12-22", "2016-01-04"},  // 01/01/16 a Friday holiday, then a weekend
      {"2026-01-02", "2016-01-04"},
      {"2000-06-30", "1990-01-02"},
      {"2010-03-01", "2000-01-03"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SlashDate(QuoteHistoryStart(market, {IssueClass::kStock, "IBM"}, Iso(c.today))),
              SlashDate(Iso(c.start)))
        << c.today;
  }
  // A file that starts later starts the history later.
  Market files;
  files.from_files = true;
  PriceFile f;
  f.bars.push_back({Iso("2021-06-01"), 1, 1, 1, 1, 100, 0});
  files.files["NEWCO"] = f;
  // The ten-year rule alone would give 01/04/16; the file's first bar is later and wins.
  EXPECT_EQ(QuoteHistoryStart(files, {IssueClass::kStock, "NEWCO"}, Iso("2026-12-22")), Iso("2021-06-01"));
}

TEST(HistoryDaysTest, HaltsAndMissingClosesNowAndThenButNeverOnTheQuotesDay) {
  const Market market;
  const Day today = Iso("2026-12-22");
  struct Case {
    Issue issue;
    DayKind special;
    // Bounds are wide because the draws are fixed but not evenly spread: for 1 in 100 over some
    // 2,700 trading days, about 27 halts are expected and roughly 14 to 43 are accepted.
    double low, high;  // the share of trading days
  } cases[] = {
      {{IssueClass::kStock, "IBM"}, DayKind::kNotTraded, 0.005, 0.016},
      {{IssueClass::kStock, "GE"}, DayKind::kNotTraded, 0.005, 0.016},
      {{IssueClass::kOption, "IBMAL"}, DayKind::kNoClose, 0.006, 0.02},
      {{IssueClass::kBond, "T8.75"}, DayKind::kNoClose, 0.006, 0.02},
      {{IssueClass::kTreasury, "TB10Y"}, DayKind::kNoClose, 0.006, 0.02},
      {{IssueClass::kAverage, "IND"}, DayKind::kTraded, 0, 0},
      {{IssueClass::kFund, "FMAGX"}, DayKind::kTraded, 0, 0},
  };
  for (const Case& c : cases) {
    int trading = 0, special = 0, other = 0;
    for (Day d = Iso("2016-01-01"); d <= today; ++d) {
      Bar bar;
      const DayKind kind = HistoryDay(market, c.issue, d, today, bar);
      if (!IsMarketDay(d)) {
        EXPECT_EQ(kind, DayKind::kClosed) << SlashDate(d);
        continue;
      }
      ++trading;
      // For averages and funds the special kind is kTraded itself, which this branch takes first.
      // Their special count therefore stays 0, and a halt or missing close would land in other and
      // fail the test.
      if (kind == DayKind::kTraded) {
        EXPECT_EQ(bar.day, d);
      } else if (kind == c.special) {
        ++special;
      } else {
        ++other;
      }
    }
    EXPECT_EQ(other, 0) << c.issue.symbol;
    const double share = static_cast<double>(special) / trading;
    EXPECT_GE(share, c.low) << c.issue.symbol;
    EXPECT_LE(share, c.high) << c.issue.symbol;
    // The day the current quotes show always has its prices, whatever today.
    for (Day t = Iso("2026-01-01"); t <= today; ++t) {
      Bar bar;
      ASSERT_EQ(HistoryDay(market, c.issue, MarketDayOnOrBefore(t), t, bar), DayKind::kTraded)
          << c.issue.symbol << " " << SlashDate(t);
    }
  }
  // A file's market days that it lacks were not traded, up to its last day;
  // after it there is nothing, not a made-up halt.
  Market files;
  files.from_files = true;
  PriceFile f;
  f.bars.push_back({Iso("2026-12-18"), 1, 1, 1, 1, 100, 0});
  f.bars.push_back({Iso("2026-12-22"), 1, 1, 1, 1, 100, 0});
  files.files["NEWCO"] = f;
  Bar bar;
  EXPECT_EQ(HistoryDay(files, {IssueClass::kStock, "NEWCO"}, Iso("2026-12-21"), today, bar), DayKind::kNotTraded);
  EXPECT_EQ(HistoryDay(files, {IssueClass::kStock, "NEWCO"}, Iso("2026-12-18"), today, bar), DayKind::kTraded);
  EXPECT_EQ(HistoryDay(files, {IssueClass::kStock, "NEWCO"}, Iso("2026-12-23"), Iso("2026-12-31"), bar),
            DayKind::kNoData);
  // 12/26/26 is a Saturday, yet the answer is no data: the end of the file is looked at before the
  // exchange's calendar.
  EXPECT_EQ(HistoryDay(files, {IssueClass::kStock, "NEWCO"}, Iso("2026-12-26"), Iso("2026-12-31"), bar),
            DayKind::kNoData);
}

TEST(HistoryDaysTest, WeekdaysAndPeriodBounds) {
  EXPECT_EQ(WeekdayBefore(Iso("2026-12-21")), Iso("2026-12-18"));  // Monday: the Friday
  EXPECT_EQ(WeekdayAfter(Iso("2026-12-18")), Iso("2026-12-21"));
  EXPECT_EQ(WeekdayAfter(Iso("2026-12-19")), Iso("2026-12-21"));
  const std::vector<Day> back = WeekdaysBack(Iso("2026-12-27"), Iso("2026-12-21"), 10);
  ASSERT_EQ(back.size(), 5u);  // Sunday: back from Friday, Christmas included
  EXPECT_EQ(back.front(), Iso("2026-12-25"));
  EXPECT_EQ(back.back(), Iso("2026-12-21"));
  // The limit alone ends this walk, long before the earliest day is reached.
  EXPECT_EQ(WeekdaysBack(Iso("2026-12-27"), kEarliestDay, 2).size(), 2u);
  // The bounds are whole calendar periods, so a Monday and a Sunday give the same week. The 1969
  // case crosses day 0 and needs the remainder of a negative number; February 2000 has a leap day,
  // and December takes its end from the next year's January.
  struct Case {
    const char* day;
    char period;
    const char* first;
    const char* last;
  } cases[] = {
      {"2026-12-22", 'W', "2026-12-21", "2026-12-27"},
      {"2026-12-21", 'W', "2026-12-21", "2026-12-27"},
      {"2026-12-27", 'W', "2026-12-21", "2026-12-27"},
      {"1969-12-31", 'W', "1969-12-29", "1970-01-04"},
      {"2000-02-10", 'M', "2000-02-01", "2000-02-29"},
      {"1999-12-31", 'M', "1999-12-01", "1999-12-31"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PeriodFirstDay(Iso(c.day), c.period), Iso(c.first)) << c.day << c.period;
    EXPECT_EQ(PeriodLastDay(Iso(c.day), c.period), Iso(c.last)) << c.day << c.period;
  }
}

// A split within a month puts its earlier days in the terms of the month's
// end; a month still running is dated by its last day so far.
TEST(HistoryDaysTest, PeriodsAreWholeAndInTheTermsOfTheirEnd) {
  const Market market;
  const Day today = Iso("2026-12-22");
  const Issue unh{IssueClass::kStock, "UNH"};
  const std::vector<Split> splits = SplitsBetween(market, unh, Iso("2026-01-01"), today);
  // The factors below rest on this split being the only one of the year and falling in August, so
  // a change to the synthetic splits should stop the test here.
  ASSERT_EQ(splits.size(), 1u);
  const Split split = splits[0];
  ASSERT_EQ(SlashDate(split.day), "08/25/26");
  // The range starts in mid-July, but July is gathered from the 1st; the first day asked decides
  // which periods are listed, not where their days begin.
  const std::vector<PeriodBar> months = GatherPeriods(market, unh, 'M', Iso("2026-07-15"), today, today);
  ASSERT_EQ(months.size(), 6u);  // July (whole, from the 1st) to December
  EXPECT_EQ(SlashDate(months[0].bar.day), "07/31/26");
  EXPECT_TRUE(months[0].complete);
  EXPECT_EQ(SlashDate(months[5].bar.day), "12/22/26");
  EXPECT_FALSE(months[5].complete);
  for (size_t m = 0; m < months.size(); ++m) {
    const PeriodBar& p = months[m];
    ASSERT_TRUE(p.traded);
    const std::vector<Bar> days =
        BarsBetween(market, unh, PeriodFirstDay(p.bar.day, 'M'), p.bar.day, 40);
    double high = 0, low = 1e9;
    int64_t volume = 0;
    for (const Bar& d : days) {
      Bar unused;
      // Leaves out the same halted days as GatherPeriods does; otherwise their prices and volumes
      // would count on one side only.
      if (HistoryDay(market, unh, d.day, today, unused) != DayKind::kTraded) continue;
      // The split's own day already trades in the new terms, so only days before it are halved.
      // July also lies before the split but keeps its prices, as each month is put in the terms of
      // its own end.
      const double f = m == 1 && d.day < split.day ? 0.5 : 1;  // August holds the split
      high = std::max(high, d.high * f);
      low = std::min(low, d.low * f);
      // Rounded day by day, as in GatherPeriods, so that the totals can be compared exactly.
      volume += static_cast<int64_t>(d.volume / f + 0.5);
    }
    EXPECT_DOUBLE_EQ(p.bar.high, high) << m;
    EXPECT_DOUBLE_EQ(p.bar.low, low) << m;
    EXPECT_EQ(p.bar.volume, volume) << m;
    // No factor is needed, as no split in the month comes after its last day. This does count on
    // that day having traded, since a halt would leave the close of an earlier day in the period.
    EXPECT_DOUBLE_EQ(p.bar.close, days.back().close) << m;
  }
  // Weeks from Monday; the week holding the cut is not complete.
  const std::vector<PeriodBar> weeks = GatherPeriods(market, unh, 'W', Iso("2026-12-09"), Iso("2026-12-16"), today);
  ASSERT_EQ(weeks.size(), 2u);
  EXPECT_EQ(SlashDate(weeks[0].bar.day), "12/11/26");
  EXPECT_TRUE(weeks[0].complete);
  EXPECT_EQ(SlashDate(weeks[1].bar.day), "12/16/26");
  EXPECT_FALSE(weeks[1].complete);
}

}  // namespace
}  // namespace qmhost
