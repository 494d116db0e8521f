/*
 * Tests the synthetic market through its public calls: prices must depend on nothing but the seed,
 * the issue and the day, stay within plausible bounds over decades, and exist on market days
 * alone. Split dates must agree with the jump in the prices and must not depend on the span asked
 * for. The last test fixes which symbols count as listed, unknown or malformed. Nothing is shared
 * between the tests; each makes its own Market.
 */
#include "host/market.h"

#include <cmath>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace qmhost {
namespace {

// Uses EXPECT_TRUE because gtest's fatal ASSERT_ macros work only in functions that return void. A
// bad date is therefore reported, but the test goes on with whatever d holds.
Day Iso(const char* text) {
  Day d = 0;
  EXPECT_TRUE(ParseIsoDate(text, d)) << text;
  return d;
}

TEST(MarketTest, SameSeedSameMarketOtherSeedAnother) {
  Market a, b, c;
  // a and b keep the default seed and must agree exactly; c differs by one, the smallest change,
  // and must already give another close.
  c.seed = a.seed + 1;
  const Issue ibm{IssueClass::kStock, "IBM"};
  const Day day = Iso("2026-12-22");
  Bar x, y, z;
  ASSERT_TRUE(BarOn(a, ibm, day, x));
  ASSERT_TRUE(BarOn(b, ibm, day, y));
  ASSERT_TRUE(BarOn(c, ibm, day, z));
  EXPECT_EQ(x.close, y.close);
  EXPECT_EQ(x.volume, y.volume);
  EXPECT_NE(x.close, z.close);
  // The same issue in another class is another issue.
  Bar fund;
  ASSERT_TRUE(BarOn(a, {IssueClass::kFund, "IBM"}, day, fund));
  EXPECT_NE(fund.close, x.close);
}

TEST(MarketTest, SyntheticPricesStayInSensibleRanges) {
  Market m;
  struct Range {
    IssueClass kind;
    const char* symbol;
    double low, high;
  } ranges[] = {
      {IssueClass::kStock, "IBM", 0.5, 2000},   {IssueClass::kStock, "XON", 0.5, 2000},
      {IssueClass::kStock, "QQQQ", 0.5, 2000},  {IssueClass::kFund, "FMAGX", 1, 500},
      {IssueClass::kBond, "ATT", 40, 200},      {IssueClass::kOption, "IBMAL", 0.01, 200},
      {IssueClass::kTreasury, "TB", 50, 150},   {IssueClass::kAverage, "IND", 300, 500000},
      {IssueClass::kFuture, "USH27", 50, 250},  {IssueClass::kFuture, "CN27", 50, 3000},
  };
  const Day first = Iso("1975-01-01"), last = Iso("2055-12-31");
  for (const Range& r : ranges) {
    const Issue issue{r.kind, r.symbol};
    // A step of 37 days is five weeks and two days, so the weekday shifts each time and seven
    // steps meet every weekday. Over the 81 years this samples about 800 days for each symbol;
    // those without a bar are passed over.
    for (Day d = first; d <= last; d += 37) {
      Bar b;
      if (!BarOn(m, issue, d, b)) continue;
      ASSERT_GT(b.close, r.low) << r.symbol << " " << SlashDate(d);
      ASSERT_LT(b.close, r.high) << r.symbol << " " << SlashDate(d);
      ASSERT_LE(b.low, std::min(b.open, b.close)) << r.symbol << " " << SlashDate(d);
      ASSERT_GE(b.high, std::max(b.open, b.close)) << r.symbol << " " << SlashDate(d);
      ASSERT_GT(b.low, 0) << r.symbol;
      if (r.kind == IssueClass::kStock) {
        ASSERT_GT(b.volume, 0) << r.symbol;
      }
    }
  }
}

TEST(MarketTest, ClosedDaysHaveNoPrices) {
  Market m;
  Bar b;
  EXPECT_FALSE(BarOn(m, {IssueClass::kStock, "IBM"}, Iso("2026-12-25"), b));
  ASSERT_TRUE(LatestBar(m, {IssueClass::kStock, "IBM"}, Iso("2026-12-27"), b));
  EXPECT_EQ(b.day, Iso("2026-12-24"));
  const std::vector<Bar> week =
      BarsBetween(m, {IssueClass::kStock, "IBM"}, Iso("2026-12-21"), Iso("2026-12-27"), 100);
  // December 25, 2026 is a Friday, so the week of Monday the 21st has four market days. Both list
  // calls return the oldest bar first, and LatestBars counts its three back from the 24th.
  ASSERT_EQ(week.size(), 4u);
  EXPECT_EQ(week.front().day, Iso("2026-12-21"));
  EXPECT_EQ(week.back().day, Iso("2026-12-24"));
  const std::vector<Bar> latest = LatestBars(m, {IssueClass::kStock, "IBM"}, Iso("2026-12-27"), 3);
  ASSERT_EQ(latest.size(), 3u);
  EXPECT_EQ(latest.back().day, Iso("2026-12-24"));
  EXPECT_EQ(latest.front().day, Iso("2026-12-22"));
}

TEST(MarketTest, GrowingStocksSplitTwoForOneNowAndThen) {
  Market m;
  const Day first = Iso("1980-01-01"), last = Iso("2026-12-31");
  int with_splits = 0;
  for (const char* symbol : {"AA", "BB", "CC", "DD", "EE", "FF", "GG", "HH", "II", "JJ"}) {
    const Issue issue{IssueClass::kStock, symbol};
    const std::vector<Split> splits = SplitsBetween(m, issue, first, last);
    if (!splits.empty()) ++with_splits;
    for (const Split& s : splits) {
      ASSERT_TRUE(IsMarketDay(s.day)) << symbol;
      Bar on, before;
      ASSERT_TRUE(BarOn(m, issue, s.day, on));
      // Asking for the latest bar up to the day before reaches back over a weekend or holiday to
      // the last close ahead of the split.
      ASSERT_TRUE(LatestBar(m, issue, s.day - 1, before));
      // Halved overnight, give or take a day's move.
      const double ratio = before.close / on.close;
      // A flat day gives exactly 2. From a close of 80, the bounds allow a split-day close between
      // 32 (80 / 2.5) and 50 (80 / 1.6), that is 40 less a fifth or plus a quarter.
      EXPECT_GT(ratio, 1.6) << symbol << " " << SlashDate(s.day);
      EXPECT_LT(ratio, 2.5) << symbol << " " << SlashDate(s.day);
    }
    // A split found in a long span is found in a short one around it too.
    for (const Split& s : splits) {
      // The span is seven days with the split in the middle. Expecting exactly one also means that
      // no second split lies within three days of it.
      const std::vector<Split> near = SplitsBetween(m, issue, s.day - 3, s.day + 3);
      ASSERT_EQ(near.size(), 1u) << symbol;
      EXPECT_EQ(near[0].day, s.day);
    }
  }
  EXPECT_GE(with_splits, 3);
  EXPECT_TRUE(SplitsBetween(m, {IssueClass::kAverage, "IND"}, first, last).empty());
}

TEST(MarketTest, WhichSymbolsTheSyntheticMarketLists) {
  Market m;
  // Malformed is for text that cannot be a symbol (empty, too long, a stray character); unknown is
  // for well-formed text that names nothing, such as 9ZZ, or a future without month and year, such
  // as SP.
  struct Case {
    IssueClass kind;
    const char* symbol;
    Listing listing;
  } cases[] = {
      {IssueClass::kStock, "IBM", Listing::kListed},
      {IssueClass::kStock, "BRK.A", Listing::kListed},
      {IssueClass::kStock, "ZZZ9", Listing::kUnknown},
      {IssueClass::kStock, "9ZZ", Listing::kUnknown},
      {IssueClass::kStock, "A!B", Listing::kMalformed},
      {IssueClass::kStock, "", Listing::kMalformed},
      {IssueClass::kStock, "ABCDEFGHIJ", Listing::kMalformed},
      {IssueClass::kBond, "T8.75", Listing::kListed},
      {IssueClass::kTreasury, "TB10Y", Listing::kListed},
      {IssueClass::kOption, "IBM9", Listing::kUnknown},
      {IssueClass::kAverage, "IND", Listing::kListed},
      {IssueClass::kAverage, "65", Listing::kListed},
      {IssueClass::kAverage, "DOW", Listing::kUnknown},
      {IssueClass::kFuture, "SPZ26", Listing::kListed},
      {IssueClass::kFuture, "CN27", Listing::kListed},
      {IssueClass::kFuture, "SPA26", Listing::kUnknown},  // no month A
      {IssueClass::kFuture, "SP", Listing::kUnknown},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Lookup(m, {c.kind, c.symbol}), c.listing) << c.symbol;
}

}  // namespace
}  // namespace qmhost
