/*
 * Tests the market through its public functions, on default markets whose prices come from the
 * seed alone. The checks go from repeatable prices and plausible ranges to closed days, splits,
 * symbol lookup and the life of futures contracts. Expected dates are written out from the real
 * calendar of holidays and third Fridays, so a change to the calendar code shows up here as well
 * as one to the prices. Loops over issues use ASSERT for what later lines depend on and print the
 * symbol to tell which one failed.
 */
#include "host/market/market.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/market/market_terms.h"
#include "host/market/test_days.h"

namespace qmhost {
namespace {

TEST(MarketTest, SameSeedSameMarketOtherSeedAnother) {
  Market a, b, c;
  // a and b keep the same default seed, so they must agree; c differs by the smallest step, which
  // shows that even neighbouring seeds give other prices.
  c.seed = a.seed + 1;
  const Day day = Iso("2026-12-22");
  for (const Issue& issue : {Issue{IssueClass::kStock, "IBM"}, Issue{IssueClass::kFund, "FMAGX"},
                             Issue{IssueClass::kFuture, "CLF27"}, Issue{IssueClass::kAverage, "IND"}}) {
    Bar x, y, z;
    ASSERT_TRUE(BarOn(a, issue, day, x)) << issue.symbol;
    ASSERT_TRUE(BarOn(b, issue, day, y)) << issue.symbol;
    ASSERT_TRUE(BarOn(c, issue, day, z)) << issue.symbol;
    EXPECT_EQ(x.close, y.close) << issue.symbol;
    EXPECT_EQ(x.volume, y.volume) << issue.symbol;
    // Only the close is required to differ between seeds; volumes might coincide without anything
    // being wrong.
    EXPECT_NE(x.close, z.close) << issue.symbol;
  }
}

// Over eighty years, every known issue's prices stay of their kind's order,
// and every bar holds its open and close between its low and its high.
TEST(MarketTest, PricesStayOfTheirKindsOrderOverDecades) {
  Market m;
  struct Range {
    IssueClass kind;
    double low, high;
  } ranges[] = {
      {IssueClass::kStock, 1, 3000},      {IssueClass::kFund, 1, 3000},
      {IssueClass::kBond, 40, 300},  // a hundred-year bond when rates are low       {IssueClass::kOption, 0.01, 1000},
      {IssueClass::kTreasury, 70, 130},   {IssueClass::kAverage, 100, 500000},
      {IssueClass::kIndex, 50, 500000},
  };
  const Day first = Iso("1975-01-01"), last = Iso("2055-12-31");
  for (const Range& r : ranges) {
    const std::vector<Issue> issues = KnownIssues(m, r.kind);
    // An empty list would let the loops below pass without checking a single price.
    ASSERT_FALSE(issues.empty());
    for (const Issue& issue : issues) {
      // 37 days are five weeks and two days, so successive samples move through all the weekdays
      // instead of landing on the same one. The span gives about 800 samples an issue, which keeps
      // the test quick.
      for (Day d = first; d <= last; d += 37) {
        Bar b;
        // Samples on weekends and holidays have no bar and are passed over.
        if (!BarOn(m, issue, d, b)) continue;
        ASSERT_GT(b.close, r.low) << issue.symbol << " " << SlashDate(d);
        ASSERT_LT(b.close, r.high) << issue.symbol << " " << SlashDate(d);
        ASSERT_LE(b.low, std::min(b.open, b.close)) << issue.symbol << " " << SlashDate(d);
        ASSERT_GE(b.high, std::max(b.open, b.close)) << issue.symbol << " " << SlashDate(d);
        // The range above bounds only the close, so the low needs its own check against reaching
        // zero.
        ASSERT_GT(b.low, 0) << issue.symbol;
        if (r.kind == IssueClass::kStock) {
          ASSERT_GT(b.volume, 0) << issue.symbol;
        }
      }
    }
  }
}

TEST(MarketTest, ClosedDaysHaveNoPrices) {
  Market m;
  Bar b;
  // Christmas 2026 is a Friday and the 27th a Sunday, so the last bar before either is Thursday
  // the 24th. BarOn wants the exact day, while LatestBar walks back to it.
  EXPECT_FALSE(BarOn(m, {IssueClass::kStock, "IBM"}, Iso("2026-12-25"), b));
  ASSERT_TRUE(LatestBar(m, {IssueClass::kStock, "IBM"}, Iso("2026-12-27"), b));
  EXPECT_EQ(b.day, Iso("2026-12-24"));
  const std::vector<Bar> week =
      BarsBetween(m, {IssueClass::kStock, "IBM"}, Iso("2026-12-21"), Iso("2026-12-27"), 100);
  // Monday to Thursday: the limit of 100 does not come into play, only the closed days shorten the
  // week.
  ASSERT_EQ(week.size(), 4u);
  EXPECT_EQ(week.front().day, Iso("2026-12-21"));
  EXPECT_EQ(week.back().day, Iso("2026-12-24"));
  const std::vector<Bar> latest = LatestBars(m, {IssueClass::kStock, "IBM"}, Iso("2026-12-27"), 3);
  ASSERT_EQ(latest.size(), 3u);
  EXPECT_EQ(latest.back().day, Iso("2026-12-24"));
  // The count of 3 is of bars, not calendar days: the 22nd, 23rd and 24th, oldest first.
  EXPECT_EQ(latest.front().day, Iso("2026-12-22"));
}

TEST(MarketTest, GrowingStocksSplitTwoForOneNowAndThen) {
  Market m;
  const Day first = Iso("1980-01-01"), last = Iso("2026-12-31");
  int with_splits = 0;
  for (const Issue& issue : KnownIssues(m, IssueClass::kStock)) {
    const std::vector<Split> splits = SplitsBetween(m, issue, first, last);
    // Counted across all stocks, since any one stock may have no split at all.
    if (!splits.empty()) ++with_splits;
    // Rare: no more than one in four years.
    EXPECT_LE(splits.size(), static_cast<size_t>((last - first) / (4 * 365) + 1)) << issue.symbol;
    for (const Split& s : splits) {
      ASSERT_TRUE(IsMarketDay(s.day)) << issue.symbol;
      Bar on, before;
      ASSERT_TRUE(BarOn(m, issue, s.day, on));
      // Asking from the day before and walking back finds the last close even when the split falls
      // after a weekend or a holiday.
      ASSERT_TRUE(LatestBar(m, issue, s.day - 1, before));
      // Halved overnight, give or take a day's move.
      const double ratio = before.close / on.close;
      // With no move in the price the ratio is exactly 2. From 100 before the split, the bounds
      // allow a close between 40 and 62.5 on the split day.
      EXPECT_GT(ratio, 1.6) << issue.symbol << " " << SlashDate(s.day);
      EXPECT_LT(ratio, 2.5) << issue.symbol << " " << SlashDate(s.day);
      // A split found in a long span is found in a short one around it too.
      const std::vector<Split> near = SplitsBetween(m, issue, s.day - 3, s.day + 3);
      // Exactly one also means that no two splits of a stock lie within three days of each other.
      ASSERT_EQ(near.size(), 1u) << issue.symbol;
      EXPECT_EQ(near[0].day, s.day);
    }
  }
  // Makes sure the checks inside the loop really ran, and on more than a stray stock or two.
  EXPECT_GE(with_splits, 10);
  EXPECT_TRUE(SplitsBetween(m, {IssueClass::kAverage, "IND"}, first, last).empty());
  // An option splits with its stock.
  EXPECT_EQ(SplitsBetween(m, {IssueClass::kOption, "IBMAP"}, first, last).size(),
            SplitsBetween(m, {IssueClass::kStock, "IBM"}, first, last).size());
}

// Separates a symbol that could exist but does not (kUnknown) from one that breaks the form of a
// symbol (kMalformed). A symbol counts only within its class: IBM is listed as a stock and unknown
// as a fund.
TEST(MarketTest, OnlyKnownIssuesAreListed) {
  Market m;
  struct Case {
    IssueClass kind;
    const char* symbol;
    Listing listing;
  } cases[] = {
      {IssueClass::kStock, "IBM", Listing::kListed},
      {IssueClass::kStock, "BRK.B", Listing::kListed},
      {IssueClass::kStock, "HELLO", Listing::kUnknown},
      {IssueClass::kStock, "WORLD", Listing::kUnknown},
      {IssueClass::kStock, "ZZZ9", Listing::kUnknown},
      {IssueClass::kStock, "9ZZ", Listing::kUnknown},
      {IssueClass::kStock, "A!B", Listing::kMalformed},
      {IssueClass::kStock, "", Listing::kMalformed},
      {IssueClass::kStock, "ABCDEFGHIJ", Listing::kMalformed},
      {IssueClass::kFund, "FMAGX", Listing::kListed},
      {IssueClass::kFund, "IBM", Listing::kUnknown},
      {IssueClass::kBond, "T8.75", Listing::kListed},
      {IssueClass::kBond, "T9.5", Listing::kUnknown},
      {IssueClass::kTreasury, "TB10Y", Listing::kListed},
      {IssueClass::kTreasury, "TB11Y", Listing::kUnknown},
      {IssueClass::kOption, "IBMAP", Listing::kListed},
      {IssueClass::kOption, "IBMZZ", Listing::kUnknown},
      {IssueClass::kOption, "IBM9", Listing::kUnknown},
      {IssueClass::kAverage, "IND", Listing::kListed},
      {IssueClass::kAverage, "65", Listing::kListed},
      {IssueClass::kAverage, "DOW", Listing::kUnknown},
      {IssueClass::kIndex, "SPX", Listing::kListed},
      {IssueClass::kIndex, "XYZ", Listing::kUnknown},
      {IssueClass::kFuture, "SPZ26", Listing::kListed},  // expired or not: TradingSpan tells
      {IssueClass::kFuture, "CN27", Listing::kListed},
      {IssueClass::kFuture, "CLF27", Listing::kListed},
      {IssueClass::kFuture, "CF27", Listing::kUnknown},   // corn has no January contract
      {IssueClass::kFuture, "ZZH27", Listing::kUnknown},  // no such root
      {IssueClass::kFuture, "SPA26", Listing::kUnknown},  // no month A
      {IssueClass::kFuture, "SP", Listing::kUnknown},
  };
  for (const Case& c : cases) EXPECT_EQ(Lookup(m, {c.kind, c.symbol}), c.listing) << c.symbol;
  // What is not listed has no prices either.
  Bar b;
  EXPECT_FALSE(BarOn(m, {IssueClass::kStock, "HELLO"}, Iso("2026-12-22"), b));
  EXPECT_FALSE(LatestBar(m, {IssueClass::kFund, "IBM"}, Iso("2026-12-22"), b));
  EXPECT_TRUE(LatestBars(m, {IssueClass::kStock, "HELLO"}, Iso("2026-12-22"), 5).empty());
}

TEST(MarketTest, ContractsTradeFromTheirListingToTheirLastDay) {
  Market m;
  const Issue spz26{IssueClass::kFuture, "SPZ26"};
  // Reused for several contracts below; each TradingSpan call overwrites both, so they must be
  // read again before a check on another contract.
  Day first = 0, last = 0;
  ASSERT_TRUE(TradingSpan(m, spz26, first, last));
  EXPECT_EQ(last, Iso("2026-12-18"));  // the third Friday of December
  EXPECT_LT(first, Iso("2026-01-01"));
  Bar b;
  EXPECT_TRUE(BarOn(m, spz26, Iso("2026-12-18"), b));
  // The 21st is a Monday on which the market is open, so it is the contract's expiry and not a
  // closed day that leaves it without a bar.
  EXPECT_FALSE(BarOn(m, spz26, Iso("2026-12-21"), b));
  ASSERT_TRUE(LatestBar(m, spz26, Iso("2026-12-24"), b));
  // After expiry LatestBar stays at the last trading day; before the listing there is nothing to
  // fall back on, and it fails.
  EXPECT_EQ(b.day, Iso("2026-12-18"));
  EXPECT_FALSE(LatestBar(m, spz26, first - 1, b));
  // The five days from Monday the 14th to Friday the 18th; the rest of the range lies after
  // expiry.
  EXPECT_EQ(BarsBetween(m, spz26, Iso("2026-12-14"), Iso("2026-12-31"), 100).size(), 5u);
  EXPECT_EQ(LatestBars(m, spz26, Iso("2026-12-31"), 2).back().day, Iso("2026-12-18"));
  // A holiday on the third Friday: the trading day before it.
  ASSERT_TRUE(TradingSpan(m, {IssueClass::kFuture, "CLJ22"}, first, last));
  EXPECT_EQ(last, Iso("2022-04-14"));  // Good Friday
  // Its first prices are those of its listing; a stock's have no first day.
  ASSERT_TRUE(TradingSpan(m, spz26, first, last));
  ASSERT_TRUE(FirstBar(m, spz26, b));
  // first belongs to the December contract again here, since the span was read anew after the 2022
  // one.
  EXPECT_EQ(b.day, first);
  EXPECT_FALSE(TradingSpan(m, {IssueClass::kStock, "IBM"}, first, last));
  EXPECT_FALSE(FirstBar(m, {IssueClass::kStock, "IBM"}, b));
  // The listed contracts of a day are those whose span holds it.
  const std::vector<Issue> listed = ListedContracts(m, "SP", Iso("2026-12-21"));
  ASSERT_FALSE(listed.empty());
  // The December contract expired on the 18th, so by the 21st the March one is nearest.
  EXPECT_EQ(listed.front().symbol, "SPH27");
  for (const Issue& c : listed) {
    ASSERT_TRUE(TradingSpan(m, c, first, last)) << c.symbol;
    // Both ends are inclusive: a contract counts as trading on its first and on its last day.
    EXPECT_LE(first, Iso("2026-12-21")) << c.symbol;
    EXPECT_GE(last, Iso("2026-12-21")) << c.symbol;
  }
}

}  // namespace
}  // namespace qmhost
