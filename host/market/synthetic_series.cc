#include "host/market/synthetic_series.h"

#include <algorithm>
#include <cmath>

namespace qmhost {

namespace {

constexpr int kNoiseScales = 11;  // 1 to 1024 weekdays
// Each scale's weight against a random walk's swing over its span, such that
// a day's move has about the volatility asked for.
constexpr double kNoiseWeight = 0.5;
// A stock whose trend grows faster than this splits 2 for 1 whenever its
// trend has doubled.
constexpr double kSplitGrowth = 0.03;
constexpr double kMarketSigma = 0.010;
// The longest swings: the market's over some three years, an issue's own
// over one, so that an issue strays from its trend by a fifth or so, not
// by half.
constexpr int kMarketScales = 9;
constexpr int kOwnScales = 8;

int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Smooth noise at one scale: values at every 2^scale days, eased between.
double ScaleNoise(uint64_t key, int scale, Day day) {
  const int64_t span = int64_t{1} << scale;
  const int64_t k = FloorDiv(day, span);
  double t = static_cast<double>(day - k * span) / static_cast<double>(span);
  t = t * t * (3 - 2 * t);
  const uint64_t base = Mix(key ^ Mix(0x5ca1e000ULL + static_cast<uint64_t>(scale)));
  const double a = Normal(Mix(base ^ static_cast<uint64_t>(k)));
  const double b = Normal(Mix(base ^ static_cast<uint64_t>(k + 1)));
  return a + (b - a) * t;
}

// The 10-year treasury yield's path, percent: where it stood in the middle
// of these years; between them it is eased, outside them it stays.
struct YieldAnchor {
  int year;
  double percent;
};
constexpr YieldAnchor kTenYearPath[] = {
    {1962, 4.0}, {1970, 7.3},  {1975, 8.0}, {1980, 11.4}, {1982, 13.0}, {1985, 10.6},
    {1987, 8.4}, {1990, 8.5},  {1995, 6.6}, {2000, 6.0},  {2003, 4.0},  {2007, 4.6},
    {2010, 3.2}, {2013, 2.4},  {2016, 1.8}, {2019, 2.1},  {2020, 0.9},  {2021, 1.4},
    {2022, 3.0}, {2023, 4.0},  {2024, 4.2}, {2025, 4.3},  {2026, 4.2},
};

double TenYearPath(Day day) {
  const double year = 2026.0 + YearsFrom(day) - 0.5;  // anchors stand mid-year
  if (year <= kTenYearPath[0].year) return kTenYearPath[0].percent;
  for (size_t i = 1; i < std::size(kTenYearPath); ++i) {
    const YieldAnchor& a = kTenYearPath[i - 1];
    const YieldAnchor& b = kTenYearPath[i];
    if (year <= b.year) {
      const double t = (year - a.year) / (b.year - a.year);
      return a.percent + (b.percent - a.percent) * t * t * (3 - 2 * t);
    }
  }
  return std::end(kTenYearPath)[-1].percent;
}

uint64_t StockKey(uint64_t seed, const KnownStock& stock, uint64_t salt) {
  return SeriesKey(seed, stock.symbol, salt);
}

double OwnSigma(double sigma, double beta) {
  const double market = beta * kMarketSigma;
  return std::sqrt(std::max(sigma * sigma - market * market, 0.16 * sigma * sigma));
}

}  // namespace

uint64_t Mix(uint64_t z) {
  z += 0x9e3779b97f4a7c15ULL;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

uint64_t TextHash(std::string_view text) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (char c : text) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
  return h;
}

double Between(uint64_t h, double low, double high) {
  return low + (high - low) * (static_cast<double>(h >> 11) * 0x1.0p-53);
}

double Normal(uint64_t h) {
  double sum = 0;
  for (int i = 0; i < 4; ++i) {
    h = Mix(h);
    sum += static_cast<double>(h >> 11) * 0x1.0p-53;
  }
  return (sum - 2.0) * 1.7320508075688772;
}

uint64_t SeriesKey(uint64_t seed, std::string_view text, uint64_t salt) {
  return Mix(seed ^ Mix(TextHash(text) + salt));
}

double Noise(uint64_t key, double sigma, Day day, int first_scale, int last_scale) {
  // The noise runs on weekdays, not on calendar days, so that a Monday
  // moves as much as any other day and no more.
  const int64_t weeks = FloorDiv(day + 3, 7);  // 01/01/1970 was a Thursday
  const Day weekday = static_cast<Day>(weeks * 5 + std::min<int64_t>(day + 3 - weeks * 7, 4));
  double v = 0;
  for (int s = first_scale; s <= std::min(last_scale, kNoiseScales - 1); ++s)
    v += kNoiseWeight * sigma * std::sqrt(static_cast<double>(int64_t{1} << s)) * ScaleNoise(key, s, weekday);
  return v;
}

double SlowWander(uint64_t key, Day day, int first_scale) {
  double spread = 0;
  for (int s = first_scale; s < kNoiseScales; ++s) spread += static_cast<double>(int64_t{1} << s);
  return Noise(key, 1, day, first_scale) / (0.5 * std::sqrt(spread));
}

double YearsFrom(Day day) { return (day - kReferenceDay) / kDaysPerYear; }

double MarketFactor(uint64_t seed, Day day) {
  return Noise(SeriesKey(seed, "market", 1), kMarketSigma, day, 0, kMarketScales);
}

double StockLogValue(uint64_t seed, const KnownStock& stock, Day day) {
  return std::log(StockTrend(stock, day)) + stock.beta * MarketFactor(seed, day) +
         Noise(StockKey(seed, stock, 2), OwnSigma(stock.sigma, stock.beta), day, 0, kOwnScales);
}

double StockTrend(const KnownStock& stock, Day day) {
  return stock.price * std::exp(stock.growth * YearsFrom(day));
}

bool StockSplits(const KnownStock& stock) { return stock.growth > kSplitGrowth; }

int StockSplitCount(uint64_t seed, const KnownStock& stock, Day day) {
  if (!StockSplits(stock)) return 0;
  // The phase puts each stock at its own place between two splits on the
  // reference day, so that none has split that day.
  const double phase = Between(StockKey(seed, stock, 3), 0, kLog2);
  return static_cast<int>(std::floor((stock.growth * YearsFrom(day) + phase) / kLog2));
}

double StockShareScale(uint64_t seed, const KnownStock& stock, Day day) {
  return std::ldexp(1.0, -StockSplitCount(seed, stock, day));
}

Day SplitDay(uint64_t seed, const KnownStock& stock, int count) {
  const double phase = Between(StockKey(seed, stock, 3), 0, kLog2);
  // From the trend's formula, then a few days on past its rounding.
  const double years = (count * kLog2 - phase) / stock.growth;
  Day d = kReferenceDay + static_cast<Day>(std::floor(years * kDaysPerYear)) - 2;
  while (StockSplitCount(seed, stock, d) < count) ++d;
  return IsMarketDay(d) ? d : NextMarketDay(d);
}

double FundLogValue(uint64_t seed, const KnownFund& fund, Day day) {
  return std::log(fund.nav) + fund.growth * YearsFrom(day) + fund.beta * MarketFactor(seed, day) +
         Noise(SeriesKey(seed, fund.symbol, 4), fund.sigma, day, 0, kOwnScales);
}

double IndexLogValue(uint64_t seed, const KnownIndex& index, Day day) {
  double v = std::log(index.level) + index.growth * YearsFrom(day) + index.beta * MarketFactor(seed, day);
  if (index.sigma > 0) v += Noise(SeriesKey(seed, index.symbol, 5), index.sigma, day, 0, kOwnScales);
  return v;
}

double CommodityLogValue(uint64_t seed, const FuturesRoot& root, Day day) {
  return std::log(root.level) + root.growth * YearsFrom(day) +
         Noise(SeriesKey(seed, root.root, 6), root.sigma, day, 0, kOwnScales);
}

double TreasuryYield(uint64_t seed, double spread, Day day) {
  // Rates wander slowly: a few basis points a day, a point or so over years.
  const double ten = TenYearPath(day) + 0.3 * SlowWander(SeriesKey(seed, "rates", 7), day, 2);
  const double own = 0.08 * SlowWander(SeriesKey(seed, "term", static_cast<uint64_t>(spread * 1000 + 9000)), day, 3);
  return std::max(0.05, ten + spread + (spread != 0 ? own : 0));
}

}  // namespace qmhost
