#include "host/market/synthetic_events.h"

#include <algorithm>
#include <cmath>

#include "host/market/synthetic_series.h"

namespace qmhost {

namespace {

// A move smaller than this is earnings in line with the forecasts.
constexpr double kInLine = 0.005;
constexpr int kReportQuarters = 4;

// Quarters counted from year 0: year * 4 + (month - 1) / 3.
int QuarterOf(Day day) {
  const YearMonthDay d = CalendarOf(day);
  return d.year * 4 + (d.month - 1) / 3;
}

Day QuarterStart(int quarter) {
  Day d = 0;
  if (!DayOf(quarter / 4, quarter % 4 * 3 + 1, 1, d)) return 0;
  return d;
}

Day TradingOnOrAfter(Day d) { return IsMarketDay(d) ? d : NextMarketDay(d); }

double Cents(double amount) { return std::round(amount * 100) / 100; }

uint64_t StockHash(uint64_t seed, const KnownStock& stock, uint64_t salt) {
  return SeriesKey(seed, stock.symbol, 0xe0000 + salt);
}

// Companies keep to their own calendar: the same weeks every quarter.
Day DeclaredIn(uint64_t seed, const KnownStock& stock, int quarter) {
  const int offset = 20 + static_cast<int>(StockHash(seed, stock, 1) % 50);
  return TradingOnOrAfter(QuarterStart(quarter) + offset);
}

Day ReportedFor(uint64_t seed, const KnownStock& stock, int quarter) {
  const int offset = 14 + static_cast<int>(StockHash(seed, stock, 2) % 22);
  return TradingOnOrAfter(QuarterStart(quarter + 1) + offset);
}

// A quarter's dividend in the shares of the reference day: a quarter of the
// year's rate, set on the trend at the start of the year.
double QuarterlyDividend(const KnownStock& stock, int quarter) {
  Day january = 0;
  if (!DayOf(quarter / 4, 1, 1, january)) return 0;
  return stock.dividend / 100 * StockTrend(stock, january) / 4;
}

Dividend DividendOf(uint64_t seed, const KnownStock& stock, int quarter) {
  Dividend d;
  d.declared = DeclaredIn(seed, stock, quarter);
  const int wait = 25 + static_cast<int>(StockHash(seed, stock, 3) % 15);
  d.payable = TradingOnOrAfter(d.declared + wait);
  const double scale = StockShareScale(seed, stock, d.declared);
  d.per_share = std::max(0.01, Cents(QuarterlyDividend(stock, quarter) * scale));
  d.previous = std::max(0.01, Cents(QuarterlyDividend(stock, quarter - 1) * scale));
  return d;
}

// A quarter's earnings per share of the reference day, around what the
// trend price and the stock's ratio make them.
double QuarterlyEarnings(uint64_t seed, const KnownStock& stock, int quarter) {
  const Day day = ReportedFor(seed, stock, quarter);
  const double surprise = 0.06 * Normal(StockHash(seed, stock, 0x100 + static_cast<uint64_t>(quarter)));
  return StockTrend(stock, day) / stock.pe / 4 * (1 + surprise);
}

EarningsReport ReportOf(uint64_t seed, const KnownStock& stock, int quarter) {
  EarningsReport r;
  r.day = ReportedFor(seed, stock, quarter);
  r.year = quarter / 4;
  r.quarter = quarter % 4 + 1;
  const double now = QuarterlyEarnings(seed, stock, quarter);
  r.per_share = Cents(now * StockShareScale(seed, stock, r.day));
  r.change_percent = static_cast<int>(std::lround((now / QuarterlyEarnings(seed, stock, quarter - 4) - 1) * 100));
  // Reported before the opening bell: the day's move is the market's verdict.
  const double move =
      std::exp(StockLogValue(seed, stock, r.day) - StockLogValue(seed, stock, PreviousMarketDay(r.day))) - 1;
  r.versus = move > kInLine ? Forecast::kAbove : move < -kInLine ? Forecast::kBelow : Forecast::kInLine;
  return r;
}

}  // namespace

std::vector<Dividend> StockDividends(uint64_t seed, const KnownStock& stock, Day first, Day last) {
  std::vector<Dividend> out;
  if (stock.dividend <= 0 || last < first) return out;
  for (int q = QuarterOf(first); q <= QuarterOf(last); ++q) {
    const Dividend d = DividendOf(seed, stock, q);
    if (d.declared >= first && d.declared <= last) out.push_back(d);
  }
  return out;
}

std::vector<EarningsReport> StockEarnings(uint64_t seed, const KnownStock& stock, Day first, Day last) {
  std::vector<EarningsReport> out;
  if (last < first) return out;
  // A report comes in the quarter after the one it covers.
  for (int q = QuarterOf(first) - 1; q <= QuarterOf(last); ++q) {
    const Day day = ReportedFor(seed, stock, q);
    if (day >= first && day <= last) out.push_back(ReportOf(seed, stock, q));
  }
  return out;
}

Day SplitAnnounced(uint64_t seed, const KnownStock& stock, Day effective) {
  const int weeks = 4 + static_cast<int>(Mix(StockHash(seed, stock, 4) ^ static_cast<uint64_t>(effective)) % 3);
  return TradingOnOrAfter(effective - 7 * weeks);
}

double StockYieldOn(uint64_t seed, const KnownStock& stock, Day day, double price) {
  if (stock.dividend <= 0 || price <= 0) return -1;
  int q = QuarterOf(day);
  if (DeclaredIn(seed, stock, q) > day) --q;
  const Dividend d = DividendOf(seed, stock, q);
  const double per_share = d.per_share * StockShareScale(seed, stock, day) / StockShareScale(seed, stock, d.declared);
  return 4 * per_share / price * 100;
}

int StockPriceEarningsOn(uint64_t seed, const KnownStock& stock, Day day, double price) {
  if (stock.pe <= 0 || price <= 0) return 0;
  double year = 0;
  int found = 0;
  for (int q = QuarterOf(day); found < kReportQuarters && q > QuarterOf(day) - 8; --q) {
    if (ReportedFor(seed, stock, q) > day) continue;
    year += QuarterlyEarnings(seed, stock, q);
    ++found;
  }
  year *= StockShareScale(seed, stock, day);
  if (found < kReportQuarters || year <= 0) return 0;
  return static_cast<int>(std::min(999L, std::lround(price / year)));
}

double StockUsualVolume(uint64_t seed, const KnownStock& stock, Day day) {
  return stock.volume / StockShareScale(seed, stock, day);
}

}  // namespace qmhost
