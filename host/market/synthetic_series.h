// The series every synthetic price is made from: hashes of the seed, smooth
// noise at scales of 1 to 1024 days (a day is computed on its own, at the
// same cost whatever its date), a market factor that moves stocks, funds and
// indexes together, each known issue's own series around its trend, the
// splits of growing stocks, and the treasury yields. synthetic_market.cc and
// synthetic_derived.cc turn them into the bars of each class.
#ifndef QM_HOST_SYNTHETIC_SERIES_H_
#define QM_HOST_SYNTHETIC_SERIES_H_

#include <cstdint>
#include <string_view>

#include "host/market/market_days.h"
#include "host/market/universe.h"

namespace qmhost {

inline constexpr double kDaysPerYear = 365.25;
inline constexpr double kLog2 = 0.6931471805599453;

// A well-mixed 64-bit number from z.
uint64_t Mix(uint64_t z);

// A hash of text.
uint64_t TextHash(std::string_view text);

// A number in [low, high) made from h.
double Between(uint64_t h, double low, double high);

// Roughly normal, mean 0 and variance 1, and bounded (|z| < 3.5), so that no
// day brings an absurd jump.
double Normal(uint64_t h);

// A number fixed for the seed and a text (a symbol with its class, say).
uint64_t SeriesKey(uint64_t seed, std::string_view text, uint64_t salt);

// Smooth noise with a daily volatility of about sigma: the sum of noises at
// scales first_scale to last_scale (every 2^scale days, eased between; 10 at
// most), each weighted like a random walk's swing over that many days.
double Noise(uint64_t key, double sigma, Day day, int first_scale = 0, int last_scale = 10);

// The same noise from scale first_scale up, scaled to a spread of about 1.
double SlowWander(uint64_t key, Day day, int first_scale);

// Years from the reference day to day.
double YearsFrom(Day day);

// The log of the market factor on day: 0 on average, a daily volatility of
// one per cent.
double MarketFactor(uint64_t seed, Day day);

// A stock's price without splits: its log on day, and its trend (no noise).
double StockLogValue(uint64_t seed, const KnownStock& stock, Day day);
double StockTrend(const KnownStock& stock, Day day);

// Whether the stock splits at all, and how many 2-for-1 splits have taken
// effect by day since the reference day (negative before it).
bool StockSplits(const KnownStock& stock);
int StockSplitCount(uint64_t seed, const KnownStock& stock, Day day);

// The share count factor of day against the reference day: 2^-splits.
double StockShareScale(uint64_t seed, const KnownStock& stock, Day day);

// The trading day the split that brings the count to count takes effect on:
// the first whose count is count, the trading day before it having less.
Day SplitDay(uint64_t seed, const KnownStock& stock, int count);

// The log of a fund's net asset value, an index's level and a commodity's
// spot price on day.
double FundLogValue(uint64_t seed, const KnownFund& fund, Day day);
double IndexLogValue(uint64_t seed, const KnownIndex& index, Day day);
double CommodityLogValue(uint64_t seed, const FuturesRoot& root, Day day);

// The yield in percent on day of a treasury issue that yields spread over
// the 10-year note, never below 0.05.
double TreasuryYield(uint64_t seed, double spread, Day day);

}  // namespace qmhost

#endif  // QM_HOST_SYNTHETIC_SERIES_H_
