// Pages of the market-averages database "//QMA": the Dow Jones averages IND,
// TRN, UTL and 65, asked as "IND 12/22/26" for one day, "IND P2" for a page
// of twelve weekdays back from today (P1 the latest twelve, up to today; an
// exchange holiday is a "HOLIDAY" line), or "IND" for the first such page.
// A data page has a header line holding "00/S", then data lines in the
// layout of history_lines.h: the date in columns 1-8, high ending at column
// 19, low at 29, close at 39, the volume in hundreds ending at column 50. A
// day the service cannot give is answered
// "DATE REQUESTED IS NOT AVAILABLE", a request without a usable date "DATE
// REQUIRED ..."; both hold "DATE REQ".
#ifndef QM_HOST_AVERAGES_PAGE_H_
#define QM_HOST_AVERAGES_PAGE_H_

#include <string>
#include <string_view>

#include "host/market/market.h"

namespace qmhost {

// Weekdays on one page of "IND Pn".
inline constexpr size_t kAverageDaysPerPage = 12;

// The prompt that ends every page of the averages.
std::string_view AveragesPrompt();

// The answer to "//QMA".
std::string AveragesEntryPage();

// The answer to one line typed in the averages database. Its first word is
// the average; any other first word (a stock, a futures request) is refused
// "SYMBOL NOT FOUND - ...".
std::string AveragesPage(const Market& market, Day today, std::string_view request);

}  // namespace qmhost

#endif  // QM_HOST_AVERAGES_PAGE_H_
