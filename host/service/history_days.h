// What the history databases know of a day beyond its prices: how far back
// the quote history goes, the days a stock's trading was halted ("NOT
// TRADED"), the days a bid-priced issue has no close ("NA"), and days
// gathered into weeks and months. The quote-history, averages and Tickvault
// pages (quote_history.h, averages_page.h, tickvault.h) list their lines
// from these, so that the databases agree with each other and with the
// current quotes: the quotes' own day is never halted nor without a close.
#ifndef QM_HOST_HISTORY_DAYS_H_
#define QM_HOST_HISTORY_DAYS_H_

#include <cstdint>
#include <vector>

#include "host/market/market.h"

namespace qmhost {

// 01/01/1900, before any page's first day.
inline constexpr Day kEarliestDay = -25567;

// Years of quote history before today's year: the history starts on the
// first trading day of the year this many years before today's.
inline constexpr int kQuoteHistoryYears = 10;

// The first day of an issue's quote history: the first trading day of the
// year kQuoteHistoryYears before today's, or the first day of its file when
// that is later.
Day QuoteHistoryStart(const Market& market, const Issue& issue, Day today);

enum class DayKind : int8_t {
  kTraded = 1,     // prices as traded
  kNotTraded = 2,  // a market day the issue did not trade (a halt; a day its file lacks)
  kNoClose = 3,    // a market day whose close (or bid) is not available
  kClosed = 4,     // the exchange was closed (a weekend, a holiday)
  kNoData = 5,     // after the last day of the issue's file: no line at all
};

// What the history databases show for a listed issue on day, today being
// the service's date. A synthetic stock is halted on about one trading day
// in 100, an option, bond or treasury issue lacks its close on about one in
// 80, both fixed by the seed; never on the latest trading day on or before
// today, which the current quotes show. A file's market days that it lacks
// are not traded up to its last day, and have no data after it (a history
// of days its file never reached would be made up); files have no other
// halts. Sets bar on kTraded.
DayKind HistoryDay(const Market& market, const Issue& issue, Day day, Day today, Bar& bar);

// The weekdays (Monday to Friday) from the latest one on or before last,
// back to first, newest first, at most limit of them.
std::vector<Day> WeekdaysBack(Day last, Day first, size_t limit);

// The weekday before day, and the one after it.
Day WeekdayBefore(Day day);
Day WeekdayAfter(Day day);

// A week (Monday to Sunday) or a month of days, gathered: the first open,
// the highest high, the lowest low, the last close, the volumes added, over
// the days it traded up to its end (or an earlier cut); prices of days before
// a split within it put in the terms of its last day, as traded then.
struct PeriodBar {
  Bar bar;                // bar.day: the last market day of the period, or the last
                          // day gathered when it is not complete
  bool complete = false;  // every market day of the period lies up to the cut
  bool traded = false;    // some day of it traded: bar holds prices
};

// The first and the last calendar day of the period ('W' or 'M') holding day.
Day PeriodFirstDay(Day day, char period);
Day PeriodLastDay(Day day, char period);

// The periods ('W' or 'M') that hold a market day from first to cut, oldest
// first, each gathered over its days from its own first day (even before
// first) up to cut, or up to the last day of the issue's file when that is
// earlier (a period it cuts is not complete).
std::vector<PeriodBar> GatherPeriods(const Market& market, const Issue& issue, char period,
                                     Day first, Day cut, Day today);

}  // namespace qmhost

#endif  // QM_HOST_HISTORY_DAYS_H_
