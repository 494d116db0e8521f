// The market over a year of trading days, checked for what a user would
// catch: prices of the right order, yields that follow the dividends the
// news announced, earnings and ratings that agree with the day's move,
// options never below what exercise brings, futures curves that follow
// their carry, averages that are their members' sum, and coupons, yields
// and prices that agree.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/market/market_terms.h"
#include "host/market/market.h"
#include "host/market/test_days.h"
#include "host/service/news.h"
#include "host/market/universe.h"

namespace qmhost {
namespace {

// The trading days of 2026.
std::vector<Day> YearOfDays() {
  std::vector<Day> days;
  // The first day goes in unchecked, so it must itself be a market day; the later ones come from
  // NextMarketDay.
  for (Day d = Iso("2026-01-02"); d <= Iso("2026-12-31"); d = NextMarketDay(d)) days.push_back(d);
  return days;
}

// The day's close against the trading day before, in the day's shares.
double Change(const Market& m, const Issue& issue, Day day) {
  Bar bar, before;
  // ASSERT macros need a function that returns void, so a failed lookup is only recorded here and
  // the arithmetic still runs.
  EXPECT_TRUE(BarOn(m, issue, day, bar));
  EXPECT_TRUE(LatestBar(m, issue, day - 1, before));
  double previous = before.close;
  // Without this a split would look like a crash: after a close of 100, a 2-for-1 day closing at
  // 51 is measured against 50 and gives 1, not -49.
  for (const Split& s : SplitsBetween(m, issue, day, day)) previous = previous * s.old_shares / s.new_shares;
  return bar.close - previous;
}

bool Holds(const std::string& text, const char* what) { return text.find(what) != std::string::npos; }

// The dollars of "42 CENTS" or "$1.52" after the word that leads them.
double AmountAfter(const std::string& text, const std::string& lead) {
  const size_t at = text.find(lead);
  // -1 tells the caller that the lead is not there, so that it can try another wording.
  if (at == std::string::npos) return -1;
  const std::string rest = text.substr(at + lead.size());
  if (rest[0] == '$') return std::atof(rest.c_str() + 1);
  // atof stops at the first character that is not part of a number, so "42 CENTS" gives 42 and
  // then 0.42, while "$1.52" is read from after its dollar sign.
  return std::atof(rest.c_str()) / 100;
}

// GoogleTest builds a new fixture for each test, so no test sees another's market. Members are
// initialized in the order declared: market has to stay above stocks, which is filled from it.
class MarketRelationsTest : public ::testing::Test {
 protected:
  Market market;
  std::vector<Day> days = YearOfDays();
  std::vector<Issue> stocks = KnownIssues(market, IssueClass::kStock);
};

TEST_F(MarketRelationsTest, StocksTradeAtTheirLevelInRoundLots) {
  for (const Issue& issue : stocks) {
    // The result is used without a null check, so each stock that KnownIssues lists must also be
    // found by FindStock.
    const KnownStock& known = *FindStock(issue.symbol);
    for (const Day day : days) {
      Bar b;
      ASSERT_TRUE(BarOn(market, issue, day, b)) << issue.symbol;
      ASSERT_GE(b.close, 1) << issue.symbol << " " << SlashDate(day);
      // Within a factor of three of its level, split for split.
      double shares = 1;
      // Brings the close back to the shares of the reference day. A stock at 120 that later splits
      // 2-for-1 closes near 60, and 60 * 2 is 120 again; for a day before such a split that came
      // ahead of the reference day, 240 / 2 is 120. Only new_shares is used, which is the full
      // ratio when old_shares is 1.
      for (const Split& s : SplitsBetween(market, issue, kReferenceDay, day)) shares *= s.new_shares;
      for (const Split& s : SplitsBetween(market, issue, day + 1, kReferenceDay)) shares /= s.new_shares;
      EXPECT_GT(b.close * shares, known.price / 3) << issue.symbol << " " << SlashDate(day);
      EXPECT_LT(b.close * shares, known.price * 3) << issue.symbol << " " << SlashDate(day);
      ASSERT_LE(b.low, std::min(b.open, b.close)) << issue.symbol;
      ASSERT_GE(b.high, std::max(b.open, b.close)) << issue.symbol;
      EXPECT_EQ(b.volume % 100, 0) << issue.symbol;
      EXPECT_GT(b.volume, 0) << issue.symbol;
      // Change is already in the day's shares, so this limit of a quarter of the close holds on
      // split days too.
      EXPECT_LT(std::fabs(Change(market, issue, day)), b.close * 0.25) << issue.symbol << " " << SlashDate(day);
    }
  }
}

// Works in two steps: the declarations are first matched with the headlines of their days, then
// each day's yield is worked out again from the declarations and compared with YieldOn.
TEST_F(MarketRelationsTest, YieldsAreTheDividendsTheNewsAnnounced) {
  for (const Issue& issue : stocks) {
    const bool payer = FindStock(issue.symbol)->dividend > 0;
    const std::vector<Dividend> dividends = DividendsBetween(market, issue, days.front(), days.back());
    // One declaration a quarter, for payers only.
    EXPECT_EQ(dividends.size(), payer ? 4u : 0u) << issue.symbol;
    for (size_t i = 1; i < dividends.size(); ++i) {
      // Numbers the quarters 0 to 3: March gives (3 - 1) / 3 = 0 and April gives 1. Neighbours
      // must differ, so two declarations in a row cannot share a quarter.
      EXPECT_NE((CalendarOf(dividends[i].declared).month - 1) / 3,
                (CalendarOf(dividends[i - 1].declared).month - 1) / 3)
          << issue.symbol;
    }
    for (const Dividend& d : dividends) {
      const std::vector<Headline> news = HeadlinesOn(market, issue, d.declared);
      const auto it = std::find_if(news.begin(), news.end(),
                                   [](const Headline& h) { return Holds(h.first, "QUARTERLY DIVIDEND"); });
      // Has to be an ASSERT, because the iterator is dereferenced just below.
      ASSERT_NE(it, news.end()) << issue.symbol << " " << SlashDate(d.declared);
      // The amount may follow either "OF " or "TO ", and "OF " is looked for first.
      const double amount = Holds(it->second, "OF ") ? AmountAfter(it->second, "OF ") : AmountAfter(it->second, "TO ");
      EXPECT_NEAR(amount, d.per_share, 0.001) << issue.symbol << ": " << it->second;
      EXPECT_GT(d.payable, d.declared);
    }
    for (const Day day : days) {
      Bar b;
      ASSERT_TRUE(BarOn(market, issue, day, b));
      const double yield = YieldOn(market, issue, day, b.close);
      if (!payer) {
        // A stock without a dividend is told by a negative yield; 0 would fail here.
        EXPECT_LT(yield, 0) << issue.symbol;
        continue;
      }
      // Four times the latest declared, in the day's shares, over the close.
      const std::vector<Dividend> before = DividendsBetween(market, issue, day - 120, day);
      ASSERT_FALSE(before.empty()) << issue.symbol << " " << SlashDate(day);
      double per_share = before.back().per_share;
      // Starts on the day after the declaration, as an amount declared on a split day is taken to
      // be in the new shares already.
      for (const Split& s : SplitsBetween(market, issue, before.back().declared + 1, day))
        per_share = per_share * s.old_shares / s.new_shares;
      // 400 is four quarters times 100 for percent: 0.50 a share, halved to 0.25 by a 2-for-1
      // split, at a close of 50 gives 400 * 0.25 / 50 = 2.
      EXPECT_NEAR(yield, 400 * per_share / b.close, 1e-9) << issue.symbol << " " << SlashDate(day);
      EXPECT_GT(yield, 0.1) << issue.symbol;
      EXPECT_LT(yield, 15) << issue.symbol;
    }
  }
}

TEST_F(MarketRelationsTest, EarningsComeInTheirSeasonAndAgreeWithTheDaysMove) {
  for (const Issue& issue : stocks) {
    const std::vector<EarningsReport> reports = EarningsBetween(market, issue, days.front(), days.back());
    ASSERT_EQ(reports.size(), 4u) << issue.symbol;
    for (const EarningsReport& r : reports) {
      // In the weeks after the quarter reported ends.
      Day quarter_end = 0;
      // This is the first day after the quarter: month 4, 7 or 10 of the same year, or January of
      // the next for the fourth quarter, where 4 * 3 + 1 would give month 13. A first-quarter
      // report on April 11 is thus 10 days after it.
      ASSERT_TRUE(DayOf(r.year + (r.quarter == 4), r.quarter == 4 ? 1 : r.quarter * 3 + 1, 1, quarter_end));
      EXPECT_GE(r.day - quarter_end, 10) << issue.symbol << " " << SlashDate(r.day);
      EXPECT_LE(r.day - quarter_end, 45) << issue.symbol << " " << SlashDate(r.day);
      EXPECT_GT(r.per_share, 0) << issue.symbol;
      const double change = Change(market, issue, r.day);
      // The rule runs one way only: a report above forecast needs a rise, but a rise needs no such
      // report. When versus is neither kAbove nor kBelow, the move is left free.
      if (r.versus == Forecast::kAbove) {
        EXPECT_GT(change, 0) << issue.symbol << " " << SlashDate(r.day);
      }
      if (r.versus == Forecast::kBelow) {
        EXPECT_LT(change, 0) << issue.symbol << " " << SlashDate(r.day);
      }
      const std::vector<Headline> news = HeadlinesOn(market, issue, r.day);
      const auto it = std::find_if(news.begin(), news.end(),
                                   [](const Headline& h) { return Holds(h.first, "QUARTER EARNINGS"); });
      ASSERT_NE(it, news.end()) << issue.symbol << " " << SlashDate(r.day);
      // Comparing two truth values checks both directions, so a report that is neither above nor
      // below must contain neither word.
      EXPECT_EQ(Holds(it->second, "ABOVE"), r.versus == Forecast::kAbove) << it->second;
      EXPECT_EQ(Holds(it->second, "BELOW"), r.versus == Forecast::kBelow) << it->second;
      EXPECT_EQ(Holds(it->second, "NET UP"), r.change_percent > 0) << it->second;
      // When "TO " is missing AmountAfter gives -1, which is not above 0, and the amount after "AT
      // " is used instead.
      EXPECT_NEAR(AmountAfter(it->second, "TO ") > 0 ? AmountAfter(it->second, "TO ") : AmountAfter(it->second, "AT "),
                  r.per_share, 0.001)
          << it->second;
    }
    // The ratio is the close over the last four quarters' earnings.
    const Day day = days.back();
    Bar b;
    ASSERT_TRUE(BarOn(market, issue, day, b));
    // 400 days reach back over more than a year, so four reports are found even if their dates
    // shift; a fifth may come along, and the loop below takes only the last four.
    const std::vector<EarningsReport> year = EarningsBetween(market, issue, day - 400, day);
    // Also guards the loop's start: size() - 4 is unsigned and would wrap to a huge index with
    // fewer than four reports.
    ASSERT_GE(year.size(), 4u);
    double earnings = 0;
    for (size_t i = year.size() - 4; i < year.size(); ++i) {
      double per_share = year[i].per_share;
      for (const Split& s : SplitsBetween(market, issue, year[i].day + 1, day)) per_share /= s.new_shares;
      earnings += per_share;
    }
    // A tolerance of just over 1 accepts a ratio given as a whole number, whichever way it was
    // rounded: 18.7 may read 18 or 19.
    EXPECT_NEAR(PriceEarningsOn(market, issue, day, b.close), b.close / earnings, 1.01) << issue.symbol;
  }
}

TEST_F(MarketRelationsTest, HeadlinesAgreeWithTheDaysMove) {
  int rated = 0;
  for (const Issue& issue : stocks) {
    for (const Day day : days) {
      const std::vector<Headline> news = HeadlinesOn(market, issue, day);
      if (news.empty()) continue;
      const double change = Change(market, issue, day);
      for (const Headline& h : news) {
        const std::string what = issue.symbol + " " + SlashDate(day) + ": " + h.first;
        EXPECT_EQ(h.day, day);
        // HeadlinePage places both texts at column 15, so 64 characters end at column 78.
        EXPECT_LE(h.first.size(), 64u) << what;
        EXPECT_LE(h.second.size(), 64u) << what;
        EXPECT_EQ((h.first + h.second).find('/'), std::string::npos) << what;
        if (Holds(h.first, "ANALYSTS RAISE") || Holds(h.second, "FOR THE RISE")) {
          EXPECT_GT(change, 0) << what;
        }
        if (Holds(h.first, "ANALYSTS CUT") || Holds(h.second, "FOR THE DECLINE")) {
          EXPECT_LT(change, 0) << what;
        }
        // Counts the analyst headlines, so that the check after the loops fails if the year
        // brought none and the direction rules above had nothing to test.
        rated += Holds(h.first, "ANALYSTS");
        if (Holds(h.first, "SPLIT BASIS")) {
          EXPECT_FALSE(SplitsBetween(market, issue, day, day).empty()) << what;
        }
      }
      // NewsEntry shows the time of the last headline as the latest, which relies on this order.
      // Equal minutes are allowed.
      for (size_t i = 1; i < news.size(); ++i) EXPECT_LE(news[i - 1].minute, news[i].minute);
    }
  }
  EXPECT_GT(rated, 0);
}

TEST_F(MarketRelationsTest, SplitsAreAnnouncedAndTakeEffectInTheNews) {
  int seen = 0;
  for (const Issue& issue : stocks) {
    // One year may hold few splits, so this test looks over two decades instead of the fixture's
    // days.
    for (const Split& s : SplitsBetween(market, issue, Iso("2016-01-01"), Iso("2036-12-31"))) {
      ++seen;
      const std::vector<Headline> on = HeadlinesOn(market, issue, s.day);
      EXPECT_TRUE(std::any_of(on.begin(), on.end(), [](const Headline& h) { return Holds(h.first, "SPLIT BASIS"); }))
          << issue.symbol << " " << SlashDate(s.day);
      const Day announced = SplitAnnouncedOn(market, issue, s.day);
      EXPECT_LT(announced, s.day);
      // HeadlinesOn looks for voted splits at most 60 days ahead, so a vote earlier than that
      // would bring no headline.
      EXPECT_GT(announced, s.day - 60);
      const std::vector<Headline> before = HeadlinesOn(market, issue, announced);
      // The text names the ratio, so each split in this range has to be 2-for-1.
      EXPECT_TRUE(std::any_of(before.begin(), before.end(),
                              [](const Headline& h) { return Holds(h.first, "VOTES 2-FOR-1 STOCK SPLIT"); }))
          << issue.symbol << " " << SlashDate(announced);
      Bar bar;
      ASSERT_TRUE(BarOn(market, issue, s.day, bar));
      // Shows that the price carries through the split: a fall from 100 to 50 left unadjusted
      // would be a change as large as the close itself, far beyond 15 percent.
      EXPECT_LT(std::fabs(Change(market, issue, s.day)), bar.close * 0.15) << issue.symbol;
    }
  }
  EXPECT_GT(seen, 5);
}

TEST_F(MarketRelationsTest, OptionsNeverSellBelowWhatExerciseBrings) {
  const std::vector<Issue> options = KnownIssues(market, IssueClass::kOption);
  for (const Issue& issue : options) {
    int expiries = 0;
    for (const Day day : days) {
      OptionTerms terms;
      ASSERT_TRUE(OptionTermsOn(market, issue, day, terms)) << issue.symbol;
      Bar option, stock;
      ASSERT_TRUE(BarOn(market, issue, day, option));
      ASSERT_TRUE(BarOn(market, terms.underlying, day, stock));
      // What exercise brings, never less than 0: with a strike of 100 and the stock at 107, a call
      // brings 7 and a put 0.
      const double intrinsic = std::max(0.0, terms.call ? stock.close - terms.strike : terms.strike - stock.close);
      EXPECT_GE(option.close, intrinsic - 1e-9) << issue.symbol << " " << SlashDate(day);
      EXPECT_GT(terms.strike, 0);
      EXPECT_GE(terms.expiry, day);
      ASSERT_LE(option.low, std::min(option.open, option.close)) << issue.symbol;
      ASSERT_GE(option.high, std::max(option.open, option.close)) << issue.symbol;
      if (terms.expiry == day) {
        ++expiries;
        // On its last day an option has no time left to pay for, so its close may exceed the
        // exercise value by a cent at most; the extra 0.001 absorbs floating-point error.
        EXPECT_LE(option.close, std::max(intrinsic, 0.0) + 0.011) << issue.symbol << " " << SlashDate(day);
      }
    }
    // The expiry may never lie behind the day, so the terms must move on to a new series once one
    // runs out, and that has to happen after exactly one expiry in the year.
    EXPECT_EQ(expiries, 1) << issue.symbol;
  }
  // Two calls of one month: the lower strike is worth no less.
  for (const Day day : days) {
    OptionTerms a, b;
    ASSERT_TRUE(OptionTermsOn(market, {IssueClass::kOption, "IBMAL"}, day, a));
    ASSERT_TRUE(OptionTermsOn(market, {IssueClass::kOption, "IBMAP"}, day, b));
    Bar x, y;
    ASSERT_TRUE(BarOn(market, {IssueClass::kOption, "IBMAL"}, day, x));
    ASSERT_TRUE(BarOn(market, {IssueClass::kOption, "IBMAP"}, day, y));
    // Strikes are read afresh each day, so either symbol may have the lower one; with equal
    // strikes nothing is compared.
    if (a.strike < b.strike) {
      EXPECT_GE(x.close, y.close) << SlashDate(day);
    }
    if (a.strike > b.strike) {
      EXPECT_LE(x.close, y.close) << SlashDate(day);
    }
  }
}

TEST_F(MarketRelationsTest, AnOptionSplitsWithItsStock) {
  int seen = 0;
  for (const Issue& issue : KnownIssues(market, IssueClass::kOption)) {
    for (const Split& s : SplitsBetween(market, issue, Iso("2000-01-01"), Iso("2040-12-31"))) {
      OptionTerms before, after;
      // The terms are taken on the market days on either side of the split, so that the split is
      // the only thing that should change the strike.
      ASSERT_TRUE(OptionTermsOn(market, issue, PreviousMarketDay(s.day), before));
      ASSERT_TRUE(OptionTermsOn(market, issue, s.day, after));
      if (before.expiry != after.expiry) continue;  // a new series began that day
      ++seen;
      // A strike of 120 must become 60. Dividing by 2 takes each split met here to be 2-for-1.
      EXPECT_NEAR(after.strike, before.strike / 2, 1e-9) << issue.symbol << " " << SlashDate(s.day);
    }
  }
  // Fails if every split was passed over by the expiry check and no strike was compared.
  EXPECT_GT(seen, 0);
}

TEST_F(MarketRelationsTest, FuturesCurvesFollowTheirCarry) {
  for (const FuturesRoot& root : FuturesRoots()) {
    for (const Day day : days) {
      const std::vector<Issue> curve = ListedContracts(market, root.root, day);
      ASSERT_GE(curve.size(), 3u) << root.root << " " << SlashDate(day);
      const double carry = FuturesCarry(market, root.root, day);
      // 0 marks that no contract has been seen yet, so the first one is not compared.
      double previous = 0;
      for (const Issue& contract : curve) {
        Bar b;
        ASSERT_TRUE(BarOn(market, contract, day, b)) << contract.symbol;
        if (previous > 0) {
          // Both branches apply when the carry is exactly 0, which then requires equal closes
          // along the whole curve.
          if (carry >= 0) {
            EXPECT_GE(b.close, previous) << contract.symbol << " " << SlashDate(day);
          }
          if (carry <= 0) {
            EXPECT_LE(b.close, previous) << contract.symbol << " " << SlashDate(day);
          }
        }
        previous = b.close;
        EXPECT_GT(b.volume, 0);
        EXPECT_GT(b.open_interest, 0);
      }
      // Index futures stand at their cash index plus a little carry.
      if (root.underlying == Underlying::kIndex || root.underlying == Underlying::kAverage) {
        const Issue cash{root.underlying == Underlying::kIndex ? IssueClass::kIndex : IssueClass::kAverage,
                         std::string(root.underlying_symbol)};
        Bar index, front;
        ASSERT_TRUE(BarOn(market, cash, day, index));
        ASSERT_TRUE(BarOn(market, curve.front(), day, front));
        // With the index at 5000, the front contract must close between 4900 and 5100.
        EXPECT_LT(std::fabs(front.close / index.close - 1), 0.02) << root.root << " " << SlashDate(day);
        if (carry > 0) {
          // Even with a positive carry, the front contract may stand up to one tick below the
          // index.
          EXPECT_GE(front.close, index.close - root.tick) << root.root << " " << SlashDate(day);
        }
      }
    }
  }
}

TEST_F(MarketRelationsTest, AveragesAreTheirMembersOverTheDivisor) {
  for (const Issue& average : KnownIssues(market, IssueClass::kAverage)) {
    const std::vector<Issue> members = AverageMembers(market, average);
    ASSERT_FALSE(members.empty());
    Bar before;
    // The last close before the year gives the first day something to be compared with.
    ASSERT_TRUE(LatestBar(market, average, days.front() - 1, before));
    for (const Day day : days) {
      double sum = 0;
      bool split = false;
      for (const Issue& m : members) {
        Bar b;
        ASSERT_TRUE(BarOn(market, m, day, b));
        sum += b.close;
        split = split || !SplitsBetween(market, m, day, day).empty();
      }
      Bar b;
      ASSERT_TRUE(BarOn(market, average, day, b));
      const double divisor = AverageDivisor(market, average, day);
      // An average rounded to the cent is off by up to 0.005, and multiplying by the divisor
      // scales that error, so the tolerance is scaled as well.
      EXPECT_NEAR(b.close * divisor, sum, 0.006 * divisor) << average.symbol << " " << SlashDate(day);
      // The divisor changes on a member's split day only, and keeps the
      // average whole through it.
      const double divisor_before = AverageDivisor(market, average, PreviousMarketDay(day));
      // The doubles are compared exactly: without a split the divisor must be the very same value
      // as on the market day before, not just close to it.
      EXPECT_EQ(divisor != divisor_before, split) << average.symbol << " " << SlashDate(day);
      // No split adjustment is needed, because the divisor takes it up. Members at 100 and 50 over
      // 2 average 75; if the first splits to 50, the sum is 100 and a divisor of 1.3333 keeps the
      // 75.
      EXPECT_LT(std::fabs(b.close / before.close - 1), 0.06) << average.symbol << " " << SlashDate(day);
      before = b;
    }
  }
}

TEST_F(MarketRelationsTest, CouponsYieldsAndPricesAgree) {
  for (const Issue& issue : KnownIssues(market, IssueClass::kTreasury)) {
    for (const Day day : days) {
      Bar b;
      CouponTerms terms;
      ASSERT_TRUE(BarOn(market, issue, day, b));
      ASSERT_TRUE(CouponTermsOn(market, issue, day, terms));
      const double yield = YieldOn(market, issue, day, b.close);
      // On the run: near par, and above it exactly when its coupon is
      // above its yield.
      EXPECT_GT(b.close, 90) << issue.symbol << " " << SlashDate(day);
      EXPECT_LT(b.close, 110) << issue.symbol << " " << SlashDate(day);
      // Within 0.05 of par the coupon and the yield are almost equal and rounding could decide
      // which is larger, so those days are left out. Otherwise a 5 percent coupon at a 4.8 percent
      // yield must be priced above 100.
      if (std::fabs(b.close - 100) > 0.05) {
        EXPECT_EQ(b.close > 100, terms.coupon > yield) << issue.symbol;
      }
      EXPECT_GT(yield, 0.05);
      EXPECT_LT(yield, 12);
      EXPECT_GT(terms.maturity, day);
    }
  }
  for (const Issue& issue : KnownIssues(market, IssueClass::kBond)) {
    for (const Day day : days) {
      Bar b;
      CouponTerms terms;
      ASSERT_TRUE(BarOn(market, issue, day, b));
      ASSERT_TRUE(CouponTermsOn(market, issue, day, terms));
      // A bond's yield here is its coupon over its price, with no regard to maturity: a coupon of
      // 6 at 80 yields 7.5.
      EXPECT_NEAR(YieldOn(market, issue, day, b.close), terms.coupon / b.close * 100, 1e-9) << issue.symbol;
      EXPECT_GT(b.close, 60) << issue.symbol;
      EXPECT_LT(b.close, 160) << issue.symbol;
    }
  }
  // Longer terms yield more, most days.
  int upward = 0;
  for (const Day day : days) {
    Bar two, thirty;
    ASSERT_TRUE(BarOn(market, {IssueClass::kTreasury, "TB2Y"}, day, two));
    ASSERT_TRUE(BarOn(market, {IssueClass::kTreasury, "TB30Y"}, day, thirty));
    // Adds 1 for each day on which the longer term yields more.
    upward += YieldOn(market, {IssueClass::kTreasury, "TB30Y"}, day, thirty.close) >
              YieldOn(market, {IssueClass::kTreasury, "TB2Y"}, day, two.close);
  }
  // Integer arithmetic rounds the limit down: for 250 days it is 187, so 188 days are needed.
  EXPECT_GT(upward, static_cast<int>(days.size()) * 3 / 4);
}

TEST_F(MarketRelationsTest, FundsOfferAtTheirAssetValuePlusTheirLoad) {
  for (const Issue& issue : KnownIssues(market, IssueClass::kFund)) {
    // The table holds the load in percent, so 5 becomes 0.05.
    const double load = FindFund(issue.symbol)->load / 100;
    for (const Day day : days) {
      Bar b;
      ASSERT_TRUE(BarOn(market, issue, day, b));
      // A fund has one price a day, so its open and high must equal its close exactly.
      EXPECT_EQ(b.open, b.close);
      EXPECT_EQ(b.high, b.close);
      const double offer = FundOffer(market, issue, b.close);
      EXPECT_GE(offer, b.close) << issue.symbol;
      if (load == 0) {
        EXPECT_EQ(offer, b.close) << issue.symbol;
      } else {
        // The load is a share of the offer, not of the asset value: 9.50 with a 5 percent load is
        // offered at 10.00, since 10.00 * 0.95 is 9.50, and not at 9.975. The cent of tolerance
        // leaves room for a rounded offer.
        EXPECT_NEAR(offer * (1 - load), b.close, 0.01) << issue.symbol << " " << SlashDate(day);
      }
    }
  }
}

}  // namespace
}  // namespace qmhost
