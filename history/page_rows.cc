/*
 * Maps a day to its row and keeps the earliest days an entry's pages delivered, where 0 stands for
 * none yet.
 */
#include "history/page_rows.h"

#include "platform/price_history.h"

namespace qm {

int32_t ColumnRow(const HistoryTask& task, int16_t day) {
  const int32_t row = HistoryRow(task.entry.period, day, task.range_start);
  return task.columns.HasRow(row) ? row : -1;
}

void NoteDelivered(HistoryTask& task, int16_t day, bool priced) {
  task.group_has_data = true;
  // Without the test for 0 no positive day would ever fall below the starting value.
  if (task.first_delivered == 0 || day < task.first_delivered) task.first_delivered = day;
  if (priced && (task.first_priced == 0 || day < task.first_priced)) task.first_priced = day;
}

int16_t FirstDeliveredDay(const HistoryTask& task) {
  return task.first_priced != 0 ? task.first_priced : task.first_delivered;
}

}  // namespace qm
