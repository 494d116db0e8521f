// The synthetic market: the known issues' prices made from the seed and the
// universe's tables alone (synthetic_series.h). Stocks, funds and indexes
// are priced here from their own series; options, futures, averages and
// fixed income from theirs in synthetic_derived.h. A day's bar is computed
// on its own, at the same cost whatever its date. market.h is the way in.
#ifndef QM_HOST_SYNTHETIC_MARKET_H_
#define QM_HOST_SYNTHETIC_MARKET_H_

#include <cstdint>
#include <vector>

#include "host/market/market.h"
#include "host/market/universe.h"

namespace qmhost {

// A number fixed for the seed and the issue, from which its news is made.
uint64_t SyntheticKey(uint64_t seed, const Issue& issue);

// Whether the universe knows a well-formed symbol of the issue's class.
Listing SyntheticListing(const Issue& issue);

// The issue's prices on day, whether or not the exchange traded that day.
// The issue must be known.
Bar SyntheticBar(uint64_t seed, const Issue& issue, Day day);

// The first and last days a contract or bond trades; false for an issue
// that trades without end.
[[nodiscard]] bool SyntheticSpan(const Issue& issue, Day& first, Day& last);

// Decimals and price step of the issue's prices.
int SyntheticDecimals(const Issue& issue);
double SyntheticTick(const Issue& issue);

// The splits from first to last of a stock, or of an option's stock.
std::vector<Split> SyntheticSplits(uint64_t seed, const Issue& issue, Day first, Day last);

// A stock's, an index's and a fund's bar on day.
Bar StockBar(uint64_t seed, const KnownStock& stock, Day day);
Bar IndexBar(uint64_t seed, const KnownIndex& index, Day day);
Bar FundBar(uint64_t seed, const KnownFund& fund, Day day);

// A bar around close, opened at open: high and low a little beyond them by
// the day's noise (made from key), all rounded to tick.
Bar BarAround(uint64_t key, Day day, double open, double close, double sigma, double tick);

// value rounded to tick, at least tick.
double RoundedTo(double value, double tick);

}  // namespace qmhost

#endif  // QM_HOST_SYNTHETIC_MARKET_H_
