// Whether the New York Stock Exchange trades on a day: the history readers
// keep only the rows of trading days. Weekends, the exchange's holidays and
// its special closings (storms, national days of mourning) are closed days.
// Weekly and monthly price records are stored under the last trading day of
// their period (PeriodDay).
#ifndef QM_PLATFORM_MARKET_CALENDAR_H_
#define QM_PLATFORM_MARKET_CALENDAR_H_

#include <cstdint>

namespace qm {

// 0 when the exchange trades on the day, 1 when it is closed. A day number
// of 0 or less (no day) counts as closed.
int16_t IsMarketClosed(int16_t day);

// The day under which the period of kind period that holds day + 1 is
// stored: for "M" the last trading day of that calendar month, for "W" the
// last trading day of that Monday-to-Sunday week, for "D" day + 1 itself when
// the exchange trades on it. 0 when the period has no trading day within the
// range of day numbers, and for any other letter. So the month of a line
// "mm/yy" is stored under PeriodDay(DateToDay("mm/01/yy") - 1, 'M'), and a
// day d already in its month maps to PeriodDay(d - 1, 'M'). day may be 0.
int16_t PeriodDay(int16_t day, char period);

}  // namespace qm

#endif  // QM_PLATFORM_MARKET_CALENDAR_H_
