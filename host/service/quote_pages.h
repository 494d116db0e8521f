// Pages of the service's date request (",DATE") and of its current-quotes
// database "//RQT": the opening page and the quote table that answers a
// line of up to five symbols. The table's header holds "00'S" and "YIELD"
// and is followed by a rule, then one line per symbol: the symbol as sent in
// columns 1-8, a blank in column 9 (where the program marks news), the last
// price from column 10. A line " NEWS AVAILABLE FOR " lists the stocks with
// headlines that day as "SYMBOL h:mmam", separated by ", ".
#ifndef QM_HOST_QUOTE_PAGES_H_
#define QM_HOST_QUOTE_PAGES_H_

#include <string>
#include <string_view>

#include "host/market/market.h"

namespace qmhost {

// Most symbols one line of the current quotes is answered for.
inline constexpr size_t kQuotesPerRequest = 5;

// The prompt that ends every page of the current quotes.
std::string_view QuotesPrompt();

// The answer to ",DATE": "DATE", five blanks, today as mm/dd/yy and its
// weekday, then prompt.
std::string DatePage(Day today, std::string_view prompt);

// The answer to "//RQT": what the database takes, then QuotesPrompt().
std::string QuotesEntryPage();

// The answer to a line of symbols in the current quotes: the symbols, blank
// separated, all of one class when the line starts with "+" (funds), "/"
// (bonds), "-" (options) or "#" (treasury issues). Each symbol's line holds
// its latest prices on or before today, or a refusal: "INVALID SYMBOL",
// "SYMBOL NOT FOUND", "NO QUOTE AVAILABLE".
std::string QuoteTablePage(const Market& market, Day today, std::string_view request);

}  // namespace qmhost

#endif  // QM_HOST_QUOTE_PAGES_H_
