// Reading a page of the quote-history (//PV) and market-averages (//QMA)
// databases: fixed-column lines after the first "00/S" of the page, dated
// mm/dd/yy (daily) or mm/yy (monthly), with high, low, close and volume, an
// optional split notice, and "NOT TRADED" days. The rows go into the issue's
// columns for the update rules (update_rules.h) to settle.
#ifndef QM_HISTORY_QUOTE_HISTORY_PAGE_H_
#define QM_HISTORY_QUOTE_HISTORY_PAGE_H_

#include "history/history_state.h"

namespace qm {

// Where a line's fields lie, counted from the CR before the line.
inline constexpr int32_t kQuoteHighAt = 11;
inline constexpr int32_t kQuoteLowAt = 21;
inline constexpr int32_t kQuoteCloseAt = 31;
inline constexpr int32_t kQuoteVolumeAt = 41;
inline constexpr int32_t kQuoteFieldWidth = 10;

// Reads task.reply, which holds "00/S". A split notice ("REFLECTS A " with
// its two numbers, "AS OF" and the date) is noted "*" once per entry and, when
// the file held no records, sets split_factor and split_day, so that
// later lines dated before split_day have their prices multiplied by the
// factor and their volume divided by it. Then each line whose third character
// is "/" gives a day: daily its date, monthly the last trading day of its own
// month and year. A day from range_start to the entry's to day and not after
// today fills its row (if the columns hold it): "NOT TRADED" marks low -1,
// else high, low, close and volume from their fields. Every such day lowers
// earliest_day.
void ReadQuoteHistoryPage(HistoryTask& task);

}  // namespace qm

#endif  // QM_HISTORY_QUOTE_HISTORY_PAGE_H_
