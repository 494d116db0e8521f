// The synthetic market: every issue's prices made from the seed alone. An
// issue has a level, a yearly growth and a volatility fixed by the seed; a
// day's prices come from smooth noise at scales of 1 to 1024 days, so any day
// is computed on its own, at the same cost whatever its date. Fast-growing
// stocks split 2 for 1 whenever their trend doubles. market.h is the way in.
#ifndef QM_HOST_SYNTHETIC_MARKET_H_
#define QM_HOST_SYNTHETIC_MARKET_H_

#include <cstdint>
#include <vector>

#include "host/market.h"

namespace qmhost {

// A number fixed for the seed and the issue, from which its model is made.
uint64_t SyntheticKey(uint64_t seed, const Issue& issue);

// Whether the synthetic market lists a well-formed symbol of the issue's
// class (see Lookup in market.h).
Listing SyntheticListing(const Issue& issue);

// The issue's prices on day, whether or not the exchange traded that day.
Bar SyntheticBar(uint64_t seed, const Issue& issue, Day day);

// Decimals and price step of the issue's prices.
int SyntheticDecimals(const Issue& issue);
double SyntheticTick(uint64_t seed, const Issue& issue);

// The issue's splits from first to last (stocks only).
std::vector<Split> SyntheticSplits(uint64_t seed, const Issue& issue, Day first, Day last);

// Yield in percent at a price (negative: none) and price-earnings ratio (0:
// none), fixed for the issue.
double SyntheticYield(uint64_t seed, const Issue& issue, double price);
int SyntheticPriceEarnings(uint64_t seed, const Issue& issue);

}  // namespace qmhost

#endif  // QM_HOST_SYNTHETIC_MARKET_H_
