// Treasury issues and corporate bonds, priced from the treasury yields:
// coupons twice a year, yields compounded twice a year, prices clean of the
// interest accrued since the last coupon.
#include <algorithm>
#include <cmath>

#include "host/market/synthetic_derived.h"
#include "host/market/synthetic_market.h"
#include "host/market/synthetic_series.h"

namespace qmhost {

namespace {

constexpr int kAuctionMonths[] = {2, 5, 8, 11};

double DayNormal(uint64_t key, Day day, uint64_t salt) {
  return Normal(Mix(key ^ Mix(static_cast<uint64_t>(day) * 16 + salt)));
}

// The plain calendar date, which may be a day without trading; 0 when the year is outside the
// calendar.
Day Fifteenth(int year, int month) {
  Day d = 0;
  if (!DayOf(year, month, 15, d)) return 0;
  return d;
}

Day TradingOnOrAfter(Day d) { return IsMarketDay(d) ? d : NextMarketDay(d); }

// The treasury curve's spread over the 10-year at a term, eased between
// the terms of the issues on the run.
double TermSpread(double years) {
  const std::span<const KnownTreasury> curve = KnownTreasuries();
  // Terms beyond either end of the curve take the end issue's spread. The search below relies on
  // the issues being sorted by rising term.
  if (years <= curve.front().term_years) return curve.front().spread;
  for (size_t i = 1; i < curve.size(); ++i) {
    if (years <= curve[i].term_years) {
      // Between issues of 10 and 30 years, a term of 15 gives 0.25, a quarter of the way from one
      // spread to the other.
      const double t = (years - curve[i - 1].term_years) / (curve[i].term_years - curve[i - 1].term_years);
      return curve[i - 1].spread + (curve[i].spread - curve[i - 1].spread) * t;
    }
  }
  return curve.back().spread;
}

}  // namespace

double BondPrice(double coupon, double yield, Day day, Day maturity) {
  const double years = (maturity - day) / kDaysPerYear;
  if (years <= 0) return 100;
  // Coupons still to come. The allowance stops a term of exact half years from counting one too
  // many through rounding.
  const double periods = std::ceil(2 * years - 1e-9);
  // With 2.3 years left there are 5 coupons, and the next is 0.3 years away.
  const double to_next = years - (periods - 1) / 2;  // years to the next coupon, up to a half
  const double v = 1 / (1 + yield / 200);
  // The exponents count half years, since v discounts over one half year: the par comes back after
  // 2 * years of them, and coupon k after 2 * to_next + k.
  double dirty = 100 * std::pow(v, 2 * years);
  for (int k = 0; k < static_cast<int>(periods); ++k) dirty += coupon / 2 * std::pow(v, 2 * to_next + k);
  // With 0.3 years to the next coupon, 40 % of the half year has passed, so a 6 % bond has accrued
  // 1.2.
  const double accrued = coupon / 2 * (0.5 - to_next) / 0.5;
  return dirty - accrued;
}

double YieldAtPrice(double coupon, double price, Day day, Day maturity) {
  // The price falls as the yield rises: halve the bracket until it is tight.
  double low = -5, high = 80;
  // Eighty halvings shrink the bracket of 85 points to the limit of a double. A price no yield in
  // the bracket can give ends at one of its edges.
  for (int i = 0; i < 80; ++i) {
    const double mid = (low + high) / 2;
    if (BondPrice(coupon, mid, day, maturity) > price) {
      low = mid;
    } else {
      high = mid;
    }
  }
  return (low + high) / 2;
}

OnTheRun TreasuryOnTheRun(uint64_t seed, const KnownTreasury& treasury, Day day) {
  OnTheRun r;
  const int year = CalendarOf(day).year;
  // Before the February auction the latest issue is last November's, so the year before is
  // searched too.
  for (int y = year; y >= year - 1 && r.auction == 0; --y) {
    for (int i = 3; i >= 0; --i) {
      // If the 15th has no trading, the older issue stays on the run until the next trading day.
      const Day auction = TradingOnOrAfter(Fifteenth(y, kAuctionMonths[i]));
      if (auction > day) continue;
      r.auction = auction;
      r.maturity = Fifteenth(y + treasury.term_years, kAuctionMonths[i]);
      break;
    }
  }
  const double sold_at = TreasuryYield(seed, treasury.spread, r.auction);
  // A yield of 4.30 gives a coupon of 4.25. The floor of an eighth keeps the coupon above zero
  // when yields are very low.
  r.coupon = std::max(0.125, std::floor(sold_at * 8) / 8);
  return r;
}

Bar TreasuryBar(uint64_t seed, const KnownTreasury& treasury, Day day) {
  const OnTheRun note = TreasuryOnTheRun(seed, treasury, day);
  const Day before = PreviousMarketDay(day);
  const double close = BondPrice(note.coupon, TreasuryYield(seed, treasury.spread, day), day, note.maturity);
  // Yesterday's yield is priced at today's date and coupon, so only the change in yield separates
  // open from close, even on the day a new issue takes over.
  const double open = BondPrice(note.coupon, TreasuryYield(seed, treasury.spread, before), day, note.maturity);
  const uint64_t key = SeriesKey(seed, treasury.symbol, 16);
  Bar b = BarAround(key, day, open, close, 0.0003 * treasury.term_years, 0.01);
  b.volume = std::llround(20000 * std::exp(0.4 * DayNormal(key, day, 4)));
  return b;
}

Day BondIssueDay(const KnownBond& bond) {
  return TradingOnOrAfter(Fifteenth(bond.issued_year, bond.issued_month));
}

Day BondMaturityDay(const KnownBond& bond) { return Fifteenth(bond.maturity_year, bond.maturity_month); }

double BondYield(uint64_t seed, const KnownBond& bond, Day day) {
  // The remaining term shrinks daily, so the bond slides along the treasury curve toward the short
  // issues' spreads as it ages.
  const double years = (BondMaturityDay(bond) - day) / kDaysPerYear;
  return TreasuryYield(seed, TermSpread(years), day) + bond.spread +
         0.1 * SlowWander(SeriesKey(seed, bond.symbol, 17), day, 4);
}

Bar BondBar(uint64_t seed, const KnownBond& bond, Day day) {
  const Day maturity = BondMaturityDay(bond);
  const Day before = PreviousMarketDay(day);
  const double close = BondPrice(bond.coupon, BondYield(seed, bond, day), day, maturity);
  const double open = BondPrice(bond.coupon, BondYield(seed, bond, before), day, maturity);
  const uint64_t key = SeriesKey(seed, bond.symbol, 18);
  // The half-year floor keeps some daily range in a bond about to mature, and the cap below stops
  // the range growing past 15 years.
  const double years = std::max(0.5, (maturity - day) / kDaysPerYear);
  Bar b = BarAround(key, day, open, close, 0.0004 * std::min(years, 15.0), 0.125);
  b.volume = std::max<int64_t>(1, std::llround(3000 * std::exp(0.6 * DayNormal(key, day, 4))));
  return b;
}

}  // namespace qmhost
