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

}  // namespace qm

#endif  // QM_HISTORY_PAGE_ROWS_H_
