/*
 * Finds a day's row, judges a line's values and tracks the earliest days delivered.
 * ReadQuoteHistoryPage calls these in that order, so a rejected line never reaches NoteDelivered.
 */
#include "history/page_rows.h"

#include "platform/price_history.h"

namespace qm {

int32_t ColumnRow(const HistoryTask& task, int16_t day) {
  const int32_t row = HistoryRow(task.entry.period, day, task.range_start);
  // Callers must test for -1 before using the row as an index.
  return task.columns.HasRow(row) ? row : -1;
}

void NoteDelivered(HistoryTask& task, int16_t day, bool priced) {
  task.group_has_data = true;
  // 0 means no day yet; keeping the minimum lets lines come in any order.
  if (task.first_delivered == 0 || day < task.first_delivered) task.first_delivered = day;
  if (priced && (task.first_priced == 0 || day < task.first_priced)) task.first_priced = day;
}

int16_t FirstDeliveredDay(const HistoryTask& task) {
  // With day 100 untraded and 102 priced, this gives 102.
  return task.first_priced != 0 ? task.first_priced : task.first_delivered;
}

bool PlausibleQuote(float high, float low, float close, float volume) {
  // The negated comparisons also reject NaN, which a plain "< 0" test would let through.
  if (!(volume >= 0) || !(high >= 0) || !(low > 0) || !(close >= 0)) return false;
  if (close == 0) return high > 0;  // the rows rules take the lower as the close
  return low <= close && close <= high;
}

bool PlausibleReport(float high, float low, float close, float volume) {
  return volume >= 0 && high >= 0 && low >= 0 && close >= 0;
}

bool PlausibleFutures(const PriceRecord& r, float volume, float open_interest) {
  if (!(volume >= 0) || !(open_interest >= 0)) return false;
  if (!(r.high >= 0) || !(r.low >= 0) || !(r.close >= 0) || !(r.open >= 0)) return false;
  // A day's range without its settlement: the settlement's field was lost.
  if (r.close == 0 && (r.high > 0 || r.low > 0)) return false;
  // A 0 here means not given, so each comparison needs both values above 0.
  if (r.high > 0 && r.low > 0 && r.low > r.high) return false;
  if (r.close > 0 && r.high > 0 && r.close > r.high) return false;
  return !(r.close > 0 && r.low > 0 && r.close < r.low);
}

}  // namespace qm
