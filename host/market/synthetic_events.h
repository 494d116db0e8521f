// What a known stock's company does on a schedule: a dividend declared once
// a quarter (payers only), earnings reported once a quarter in the weeks
// after it ends, a split announced some weeks before it takes effect. The
// amounts follow the stock's trend, so that its yield and price-earnings
// ratio stay plausible; whether the earnings beat the forecasts follows the
// stock's move on the day. market_terms.h is the way in; the news reads these.
#ifndef QM_HOST_SYNTHETIC_EVENTS_H_
#define QM_HOST_SYNTHETIC_EVENTS_H_

#include <cstdint>
#include <vector>

#include "host/market/market_terms.h"
#include "host/market/universe.h"

namespace qmhost {

// The dividends declared from first to last, oldest first.
std::vector<Dividend> StockDividends(uint64_t seed, const KnownStock& stock, Day first, Day last);

// The earnings reported from first to last, oldest first.
std::vector<EarningsReport> StockEarnings(uint64_t seed, const KnownStock& stock, Day first, Day last);

// The day the split taking effect on effective was announced.
Day SplitAnnounced(uint64_t seed, const KnownStock& stock, Day effective);

// The indicated yearly dividend (four times the latest declared, in the
// day's shares) over price, in percent; negative for a stock paying none.
double StockYieldOn(uint64_t seed, const KnownStock& stock, Day day, double price);

// price over the last four quarters' earnings per share, in the day's
// shares; 0 when there are none.
int StockPriceEarningsOn(uint64_t seed, const KnownStock& stock, Day day, double price);

// The stock's usual volume on day, in the day's shares: what a day's volume
// is heavy against.
double StockUsualVolume(uint64_t seed, const KnownStock& stock, Day day);

}  // namespace qmhost

#endif  // QM_HOST_SYNTHETIC_EVENTS_H_
