// What the three page readers share: the row a day of the issue at hand
// falls in, and the bookkeeping of what an entry's pages delivered, which
// the update rules use to move the entry on.
#ifndef QM_HISTORY_PAGE_ROWS_H_
#define QM_HISTORY_PAGE_ROWS_H_

#include <cstdint>

#include "history/history_state.h"

namespace qm {

// The row of day in the columns by the entry's period (from the
// column origin, task.range_start), or -1 when it lies outside the columns:
// such a day is dropped, whatever was loaded before.
int32_t ColumnRow(const HistoryTask& task, int16_t day);

// Records that the entry's pages delivered day into a row: priced when the
// row got a price (not a "not traded" or empty day).
void NoteDelivered(HistoryTask& task, int16_t day, bool priced);

// The earliest day delivered with a price, else the earliest delivered at
// all; 0 when the pages delivered nothing.
int16_t FirstDeliveredDay(const HistoryTask& task);

// Whether a quote-history or averages line's values can be a market day's,
// once the row rules have mended them (a missing close taken from the lower
// of high and low): no price or volume below 0, a low above 0, and the close
// from the low to the high. A line that a fault on the line changed is
// mostly not.
bool PlausibleQuote(float high, float low, float close, float volume);

// The same for a TICKVAULT report line, whose row rules widen high and low to
// the close: nothing below 0.
bool PlausibleReport(float high, float low, float close, float volume);

// The same for a futures record: nothing below 0, no high or low without a
// settlement, and where the record gives them, the low no higher than the
// high and the settlement between them.
bool PlausibleFutures(const PriceRecord& record, float volume, float open_interest);

}  // namespace qm

#endif  // QM_HISTORY_PAGE_ROWS_H_
