// Reading a TICKVAULT history page: after a header holding "Cls/Bid", one
// line per day, week or month, dated mm/dd/yy in its first 8 characters, with
// the volume in shares, high, low and close (or bid) at fixed columns, "NA"
// for a value the database does not list, and "NOT TRADED" days. An asterisk
// just after the date marks a line that is not a price line.
#ifndef QM_HISTORY_TICKVAULT_PAGE_H_
#define QM_HISTORY_TICKVAULT_PAGE_H_

#include <cstdint>

#include "history/history_state.h"

namespace qm {

// Where a line's fields lie, counted from the CR before the line.
inline constexpr int32_t kTickMarkAt = 8;  // 4 characters: "*" makes no line
inline constexpr int32_t kTickVolumeAt = 15;
inline constexpr int32_t kTickVolumeWidth = 11;
inline constexpr int32_t kTickHighAt = 28;
inline constexpr int32_t kTickLowAt = 42;
inline constexpr int32_t kTickPriceWidth = 14;
inline constexpr int32_t kTickCloseAt = 56;
inline constexpr int32_t kTickCloseWidth = 12;

// Reads the lines of task.reply after position start: the position of
// "Cls/Bid" on the first page; 0 once an earlier page of the issue was
// read, and then every line of the reply, its first one starting the reply
// (with 0 before that, nothing is read). A line is taken when its date is a
// day (no asterisk), a trading day for a daily issue, and the line does not hold "HOL" (a holiday
// line; the test looks within the line only). A taken line from range_start
// to range_end and not after today fills its row: a monthly line the last
// trading day of its own month. "NOT TRADED" marks low -1; "NA" without a
// close marks low 0 before the first regular line (a row loaded from
// the file is then left as it was) and -1 after it; any other line gives
// high, low, close and the volume in hundreds, adjusted for the issue's
// split notices dated after the line's day. A line on the day of a record
// loaded from the file is compared with it first (split_basis.h); in
// AppendMode the days up to the stored last day are only compared. "NA" is
// noted "j". Every taken
// line lowers earliest_day and sets data_received; every dated line is kept
// in last_day_read.
void ParseTickvaultPage(HistoryTask& task, int32_t start);

}  // namespace qm

#endif  // QM_HISTORY_TICKVAULT_PAGE_H_
