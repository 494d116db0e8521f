#include "history/tickvault_page.h"

#include <cmath>
#include <string>

#include "history/history_notes.h"
#include "history/page_rows.h"
#include "history/split_basis.h"
#include "line/reply_text.h"
#include "platform/dates.h"
#include "platform/market_calendar.h"
#include "platform/parse_value.h"

namespace qm {

namespace {

constexpr int32_t kDateLength = 8;
constexpr float kNoClose = 0.001f;

}  // namespace

void ParseTickvaultPage(HistoryTask& task, int32_t start) {
  if (start == 0 && !task.page_read) return;
  const std::string& page = task.reply;
  HistoryColumns& c = task.columns;
  const char period = task.entry.period;
  // A page without the header continues the report: its first line may
  // start the page, with no CR before it, and is read like the others.
  const auto next_line = [&](int32_t after) {
    const int32_t cr = NextCr(page, after);
    return cr > 0 ? cr : -1;
  };
  for (int32_t cr = start == 0 ? 0 : next_line(start); cr >= 0; cr = next_line(cr)) {
    if (CharAt(page, cr + 3) != '/') continue;
    int16_t day = Find(Mid(page, cr + kTickMarkAt, 4), "*") > 0
                      ? kNoDay
                      : DateToDay(Mid(page, cr + 1, kDateLength));
    task.last_day_read = day;
    const int32_t end = NextCr(page, cr);
    const std::string_view line = Mid(page, cr, (end > 0 ? end : int32_t(page.size()) + 1) - cr);
    if (day <= 0 || Find(line, "HOL") > 0) continue;
    if (period == 'D' && IsMarketClosed(day) != 0) {
      // Holidays have their "HOLIDAY" lines: a line of another closed day is
      // a date the line lost characters of.
      NoteProblem(task, kNoteImplausible);
      continue;
    }
    // Whatever date the database gives a month, the month is stored under its
    // last trading day, as the quote-history months are.
    if (period == 'M') day = PeriodDay(static_cast<int16_t>(day - 1), 'M');
    if (day >= task.range_start && day <= task.range_end && day <= task.today) {
      if (const int32_t row = ColumnRow(task, day); row >= 0) {
        const auto i = static_cast<size_t>(row);
        const bool na = Find(line, "NA") > 0;
        const bool not_traded = Find(line, "NOT TRADED") > 0;
        // A report is as traded: the splits known after the line's day (the
        // quote history's notices, split_years.h) adjust it.
        const float factor = SplitFactorFor(task, day);
        const float printed_close = ParseValue(Mid(page, cr + kTickCloseAt, kTickCloseWidth));
        const bool empty = !not_traded && na && std::fabs(printed_close) < kNoClose;
        const float close = printed_close * factor;
        const float high = ParseValue(Mid(page, cr + kTickHighAt, kTickPriceWidth)) * factor;
        const float low = ParseValue(Mid(page, cr + kTickLowAt, kTickPriceWidth)) * factor;
        const float volume = ParseValue(Mid(page, cr + kTickVolumeAt, kTickVolumeWidth)) / 100 / factor;
        bool regular = !not_traded && !empty;
        const bool plausible = !regular || PlausibleReport(high, low, close, volume);
        if (!plausible) {
          NoteProblem(task, kNoteImplausible);
          regular = false;
        }
        if (regular) NoteComparison(task, row, high, low, close);
        // A line that carries nothing before the first regular one leaves a
        // row that holds a day as it was; appended to, the file keeps its
        // records up to its last day.
        if (plausible && day > task.append_after && !(empty && !task.regular_line_read && c.day[i] != 0)) {
          c.day[i] = day;
          c.stored[i] = kRowFetched;
          task.group_has_data = true;
          if (not_traded || (empty && task.regular_line_read)) {
            c.low[i] = -1;
            NoteDelivered(task, day, false);
          } else if (empty) {
            c.low[i] = 0;
          } else {
            c.high[i] = high;
            c.low[i] = low;
            c.close[i] = close;
            c.volume[i] = volume;
            if (c.low[i] != 0) NoteDelivered(task, day, true);
          }
        }
        if (regular) task.regular_line_read = true;
        if (na) NoteProblem(task, kNoteListedNa);
        task.data_received = true;
      }
    }
    if (day < task.earliest_day) task.earliest_day = day;
  }
}

}  // namespace qm
