// Pages of the quote-history database, the stocks' daily and monthly price
// history. It is not entered: each request starts with ";" and is answered
// wherever the caller is, ending with the prompt of that place.
//   ";IBM P1"        a page of 12 weekdays, newest first; P1 holds the 12
//                    latest weekdays up to today, P2 the 12 before them, ...
//   ";IBM 12/22/26"  one day (a weekend: the Friday before it)
//   ";IBM 26 M"      the months of a year (two digits: 70-99 are 19xx,
//                    00-69 20xx; four digits taken too), newest first
// A page has a header holding "00/S", then lines in the layout of
// history_lines.h: a trading day's prices as traded (not adjusted for later
// splits), "NOT TRADED" for a day the stock did not trade, "HOLIDAY" for a
// weekday the exchange was closed; a month's line is dated mm/yy and holds
// its days gathered, in the terms of its last day. A split notice
// ("REFLECTS A ...") stands on the page that holds the latest line dated
// before the split day, so a reader that applies it to the lines before that
// day, on this page and those after, meets it first.
//
// Refusals: "SYMBOL NOT FOUND", "INVALID SYMBOL"; "RE-ENTER ..." for a
// request of no known form; "INVALID PAGE/DATE/YEAR ..." for a known form
// with a bad value or one after today; "... BACK THROUGH mm/dd/yy ONLY" for
// a page, date or year before the history's first day (history_days.h).
#ifndef QM_HOST_QUOTE_HISTORY_H_
#define QM_HOST_QUOTE_HISTORY_H_

#include <string>
#include <string_view>

#include "host/market/market.h"

namespace qmhost {

// Lines on one page of ";SYMBOL Pn".
inline constexpr size_t kHistoryLinesPerPage = 12;

// The highest page number taken.
inline constexpr int kMaxHistoryPage = 999;

// The answer to one request (the line from its ";"), ending with prompt.
std::string QuoteHistoryPage(const Market& market, Day today, std::string_view request,
                             std::string_view prompt);

// The answer to every request while the database is down: "... TRY AGAIN
// LATER", then prompt.
std::string QuoteHistoryDownPage(std::string_view prompt);

}  // namespace qmhost

#endif  // QM_HOST_QUOTE_HISTORY_H_
