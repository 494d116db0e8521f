// Whether the New York Stock Exchange trades on a day: the history readers
// keep only the rows of trading days. Weekends, the exchange's holidays and
// its special closings (storms, national days of mourning) are closed days.
#ifndef QM_PLATFORM_MARKET_CALENDAR_H_
#define QM_PLATFORM_MARKET_CALENDAR_H_

#include <cstdint>

namespace qm {

// 0 when the exchange trades on the day, 1 when it is closed. A day number
// of 0 or less (no day) counts as closed.
int16_t IsMarketClosed(int16_t day);

}  // namespace qm

#endif  // QM_PLATFORM_MARKET_CALENDAR_H_
