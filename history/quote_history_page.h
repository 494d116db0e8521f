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

// Keeps the split notices of task.reply ("REFLECTS A " with its two numbers,
// "AS OF" and the date; a page may hold several) for the issue at hand
// (split_basis.h) and notes each "*" once per issue: those dated after
// `after`, or all of them when it is kNoDay. A notice without two numbers
// above 0 is noted and not kept.
void TakeSplitNotices(HistoryTask& task, int16_t after);

// Reads task.reply, which holds "00/S". Its split notices are taken
// (TakeSplitNotices): every line dated before a notice's day, on this page
// and the pages after it, has its prices multiplied by the factor and its
// volume divided by it, whatever the file held (SettleBasis puts the stored
// records on the same basis). Then each line whose third character is "/" gives a
// day: daily its date, monthly the last trading day of its own month and
// year. A day from range_start to the entry's to day and not after today
// fills its row (if the columns hold it): "NOT TRADED" marks low -1, else
// high, low, close and volume from their fields; a line without a low (its
// fields blank, a close alone) is no row, leaves the row as it was (a stored
// record stays) and is noted "j". A line on the day of a
// record loaded from the file is compared with it first; in AppendMode the
// days up to the stored last day are only compared. Every such day lowers
// earliest_day.
void ReadQuoteHistoryPage(HistoryTask& task);

}  // namespace qm

#endif  // QM_HISTORY_QUOTE_HISTORY_PAGE_H_
