// The futures database "//FUTURES": type V contracts and the type X issues
// that are not market averages. Each work-list entry is one request for the
// price fields wanted; the tagged fields of the reply are turned from the
// service's coded prices into decimal text (ConvertQuotePrice). Type V lines
// go to quotes.dat at once; type X results wait in CollectedLines.
#ifndef QM_QUOTES_FUTURES_QUOTES_H_
#define QM_QUOTES_FUTURES_QUOTES_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "run/run.h"
#include "quotes/quote_state.h"

namespace qm {

inline constexpr std::string_view kPriceMark = "\x1d";  // code 29, then the price code

// The price found in task.reply at position, as decimal text, by the price
// code: "p" and "v" read the 10 characters at position; "5" (32nds), "0"
// (decimal, over task.decimal_divisor) and "3" (eighths) read the number
// after position. Any other code gives "". Except for "v" and "", a text
// without a point gets ".00" and one with a single decimal a "0".
std::string ConvertQuotePrice(const QuoteTask& task, std::string_view code, int32_t position);

// The request for one work-list entry: a type X symbol when type_v is false,
// else a futures symbol followed by its price-code digit.
std::string FuturesRequest(const QuoteTask& task, std::string_view entry, bool type_v);
// The second request (volume, open interest) of a type V entry, or "" when
// its digit asks for none.
std::string SecondFuturesRequest(const QuoteTask& task, std::string_view entry);

// The futures pass over task.pending_list: enters the database whenever the
// service is in another (not only before the first futures batch and after
// TICKVAULT: an averages batch leaves it in "//QMA"). A complete reply without
// "ENTER" sets kRunNoFutures; a silent line stays the wait's failure, a
// communications problem. Then prices entry after entry while the run status
// is not negative, advancing task.i by one per entry dealt with. An entry
// whose reply never holds the price mark is passed over with the note "S"
// (the service names the symbol unknown) or "C"; for a type X entry the note
// waits in task.index_notes for the output pass. A type V contract of price
// digit 9, which asks only for volume and open interest, gets its futures
// line from them when it has no settlement. A contract whose second request
// failed is left unwritten (the task stops there), so that the resume asks
// both requests again instead of keeping a line without its volume and open
// interest.
void PriceFutures(Run& run, QuoteTask& task);

}  // namespace qm

#endif  // QM_QUOTES_FUTURES_QUOTES_H_
