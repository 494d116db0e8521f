#include "history/update_rules.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "history/history_notes.h"
#include "history/page_rows.h"
#include "history/request_planning.h"
#include "platform/dates.h"
#include "platform/market_calendar.h"
#include "platform/price_history.h"

namespace qm {

namespace {

constexpr int16_t kDailyReach = 15;     // days: near enough to the from day
constexpr int16_t kMonthlyReach = 180;

// The close of the nearest row from `from` down to `to` (inclusive) that has
// one; 0 when none.
float EarlierClose(const HistoryColumns& c, int32_t from, int32_t to) {
  for (int32_t r = from; r >= to; --r) {
    const auto i = static_cast<size_t>(r);
    if (c.day[i] != 0 && c.close[i] != 0) return c.close[i];
  }
  return 0;
}

float LaterClose(const HistoryColumns& c, int32_t from, int32_t to) {
  for (int32_t r = from; r <= to; ++r) {
    const auto i = static_cast<size_t>(r);
    if (c.day[i] != 0 && c.close[i] != 0) return c.close[i];
  }
  return 0;
}

// The mark matters when no close was found: the row is then all 0, and without kRowSettled the
// next settling would skip it as a row with no low.
void MarkNotTraded(HistoryColumns& c, size_t i, float close) {
  c.volume[i] = 0;
  c.high[i] = c.low[i] = c.close[i] = close;
  c.stored[i] = kRowSettled;
}

bool IsIndexSymbol(const std::string& symbol) {
  // An empty symbol would be found at 0, which passes for a boundary.
  if (symbol.empty()) return false;
  const std::string_view list(kIndexSymbolList);
  // A match counts only on a 3-letter boundary: "CRY" stands at 3 and is an index, while "VCC" is
  // found at 1, across two names, and is not. The search resumes one place on, so a false match
  // cannot hide a true one.
  for (size_t at = list.find(symbol); at != std::string_view::npos; at = list.find(symbol, at + 1))
    if (at % 3 == 0) return true;
  return false;
}

}  // namespace

SettledRows SettleRows(HistoryTask& task, std::string* image) {
  HistoryColumns& c = task.columns;
  const int32_t top = c.Top();
  const char field_code = task.issue.field_code;
  SettledRows rows;
  for (int32_t j = 0; j <= top; ++j) {
    const auto i = static_cast<size_t>(j);
    if (c.day[i] == 0) continue;
    // Appended to, the file holds its records up to its last day already.
    if (c.day[i] <= task.append_after) continue;
    const bool from_file = c.stored[i] == kRowLoaded || c.stored[i] == kRowSettled;
    if (task.db != Database::kFutures && !from_file && c.low[i] == 0) continue;
    bool written = true;
    switch (task.db) {
      case Database::kQuoteHistory:
      case Database::kAverages:
        if (c.low[i] == -1 && c.stored[i] != kRowLoaded) {
          MarkNotTraded(c, i, j > 0 ? EarlierClose(c, j - 1, 0) : LaterClose(c, 1, top - 1));
        } else if (c.close[i] == 0 && c.high[i] != 0 && c.low[i] != 0) {
          if (c.high[i] < c.low[i]) std::swap(c.high[i], c.low[i]);
          c.close[i] = c.low[i];
        }
        break;
      case Database::kTickvault:
        if (c.low[i] == -1 && c.stored[i] != kRowLoaded) {
          MarkNotTraded(c, i, j > 1 ? EarlierClose(c, j - 1, 1) : 0);
          // No close to carry: the day is left out, and said so.
          if (c.close[i] == 0) NoteProblem(task, kNoteNotTradedHistory);
        } else {
          if (c.high[i] < c.close[i]) c.high[i] = c.close[i];
          if (c.low[i] > c.close[i]) c.low[i] = c.close[i];
        }
        written = c.close[i] != 0 || c.stored[i] == kRowLoaded;
        break;
      case Database::kFutures:
        break;
    }
    ++rows.counted;
    if (rows.first_counted == 0) rows.first_counted = c.day[i];
    if (!written) continue;
    ++rows.written;
    if (rows.first_written == 0) rows.first_written = c.day[i];
    rows.last_written = c.day[i];
    if (image != nullptr) *image += EncodePriceRecord(field_code, c.Record(j));
  }
  return rows;
}

SettledRows MergeEntry(HistoryTask& task, std::string* image) {
  const SettledRows rows = SettleRows(task, image);
  IssueRecord& r = task.issue;
  const int32_t base = task.append_mode ? task.stored_count : 0;
  r.record_count = static_cast<int16_t>(std::min<int32_t>(base + rows.written, INT16_MAX));
  // With nothing written the stored days stay: 0 would name no record.
  if (rows.written > 0) {
    r.last_day = rows.last_written;
    if (!task.append_mode) r.first_day = rows.first_written;
  }
  return rows;
}

bool DropUnfinishedFirstFetch(HistoryTask& task) {
  if (task.db != Database::kQuoteHistory || task.stored_count != 0 || !task.issue_ready) return false;
  if (task.error_value >= 0 && task.entry.state != kEntryUnavailable) return false;
  const char state = task.entry.state;
  task.columns = task.columns_at_start;
  task.group_has_data = task.group_had_data;
  task.entry = task.entry_at_start;
  // The state outlives the restore, so an unavailable database can still be told afterwards.
  task.entry.state = state;
  return true;
}

void MoveOnQuoteEntry(HistoryTask& task) {
  HistoryEntry& e = task.entry;
  const int16_t first = FirstDeliveredDay(task);
  // Days before the from day come when the columns reach over stored ones:
  // the whole range was read, and the to day never passes the from day.
  if (first > 0) e.to_day = std::max(first, e.from_day);
  if (task.error_value < 0 || e.state == kEntryUnavailable) return;
  const int16_t reach = e.period == 'M' ? kMonthlyReach : kDailyReach;
  const bool done = first > 0 ? int32_t{first} - task.fetch_from < reach : task.rounds_ran;
  if (done) e.state = kEntryFinished;
}

void MoveOnFuturesEntry(HistoryTask& task, const SettledRows& rows) {
  if (task.error_value < 0) return;
  HistoryEntry& e = task.entry;
  const int16_t first = rows.first_counted;
  e.to_day = first > 0 ? static_cast<int16_t>(first - 1) : kNoDay;
  e.marker = kMarkerFuturesPart;
  bool done = false;
  if (e.period == 'D') {
    // Counted from the first trading day of the range: an update that asks
    // from a Saturday has its first record on Monday.
    int32_t market_from = e.from_day;
    while (market_from < kLastDay && IsMarketClosed(static_cast<int16_t>(market_from)) != 0) ++market_from;
    if (e.state == 'V' && int32_t{first} > market_from + 1) NoteProblem(task, kNoteNoEarlier);
    done = int32_t{first} - e.from_day < kDailyReach || e.state == 'V';
  }
  if (!IsIndexSymbol(ServiceSymbol(task.issue))) done = true;
  if (done) e.state = kEntryFinished;
}

void MoveOnTickvaultEntry(HistoryTask& task) {
  if (task.error_value < 0 || !task.data_received) return;
  const int16_t last = task.last_day_read;
  // A day on which the market was closed does not move the entry. The state is left alone here.
  if (last > 0 && IsMarketClosed(last) == 0 && last > task.range_start) {
    task.entry.from_day = last;
    task.entry.marker = kMarkerNoEarlier;
  }
}

}  // namespace qm
