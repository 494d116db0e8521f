// Reading a page of the futures database (//FUTURES): a header mark (FS,
// code 28) whose eighth character after it is "E" on the last page, then
// records, each a GS (code 29), the page's price code and decimal code, "D"
// and the date yymmdd, and tagged fields (":H" high, ":L" low, ":S"
// settlement, ":O" open, ":V" volume, ":I" open interest).
#ifndef QM_HISTORY_FUTURES_PAGE_H_
#define QM_HISTORY_FUTURES_PAGE_H_

#include <string_view>

#include "history/history_state.h"

namespace qm {

inline constexpr char kFuturesHeaderMark = '\x1c';
inline constexpr char kFuturesRecordMark = '\x1d';

// task.request once the last page has come: nothing more is asked.
inline constexpr char kFuturesDone[] = "done";

// A price field's text (after its two letters) as a price, by the page's
// price code: "5" 32nds (9816 is 98 + 16/32), "3" eighths (127 is 12 + 7/8),
// "0" the value divided by divisor; any other code gives 0.
float ConvertFuturesPrice(std::string_view text, char price_code, double divisor);


// Reads task.reply: sets task.request to "done" when the page is the last
// (or has no header) and to "" otherwise, takes the price and decimal codes
// of its first record, and fills a row for each record dated on a trading day
// from the entry's from day to its to day and not after today; a day on or
// after the column origin also lowers earliest_day. A field's tag is looked
// for within its record only. A record without a price (none found, all 0)
// is no row unless the FieldCode is "9": it leaves the row of its day as it
// was (a stored record stays) and is noted "j". One with a settlement but no
// high or low gets the settlement as both. The last record's day is kept in
// last_day_read.
void ReadFuturesPage(HistoryTask& task);

}  // namespace qm

#endif  // QM_HISTORY_FUTURES_PAGE_H_
