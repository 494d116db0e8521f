/*
 * Turns one page of a futures history reply into rows of the task's columns. ReadFuturesPage looks
 * for the header mark, takes the price code from the first record, then walks from record mark to
 * record mark, reading a date and tagged values from each. ConvertFuturesPrice turns quoted digits
 * into decimal prices by that code. Progress is left in the task: request tells whether the pages
 * are done, while last_day_read and earliest_day follow the dates met, even those of records that
 * are not stored.
 */
#include "history/futures_page.h"

#include <cmath>
#include <string>

#include "history/history_notes.h"
#include "history/page_rows.h"
#include "line/reply_text.h"
#include "platform/dates.h"
#include "platform/market_calendar.h"
#include "platform/parse_value.h"

namespace qm {

namespace {

constexpr int32_t kLastPageMarkAt = 8;

// The position of tag in text within [from, end); 0 when it is not there.
int32_t FindInRecord(std::string_view text, std::string_view tag, int32_t from, int32_t end) {
  // A tag missing from this record may be found in a later one, so a hit must lie wholly before
  // end.
  const int32_t at = Find(text, tag, from);
  return at > 0 && at + static_cast<int32_t>(tag.size()) <= end ? at : 0;
}

}  // namespace

// Code '5' takes the last two digits as 32nds, so 11216 gives 112 + 16/32 = 112.5; code '3' takes
// the last digit as eighths, so 4526 gives 452.75. An unknown code gives 0, which ReadFuturesPage
// counts as no price.
float ConvertFuturesPrice(std::string_view text, char price_code, double divisor) {
  const double v = ParseNumber(text);
  const auto whole = static_cast<int64_t>(std::llround(v));
  switch (price_code) {
    case '5': return static_cast<float>(std::trunc(v / 100) + static_cast<double>(whole % 100) / 32);
    case '3': return static_cast<float>(std::trunc(v / 10) + static_cast<double>(whole % 10) / 8);
    case '0': return static_cast<float>(v / divisor);
    default: return 0;
  }
}

void ReadFuturesPage(HistoryTask& task) {
  const int32_t header = Find(task.reply, std::string_view(&kFuturesHeaderMark, 1));
  if (header == 0) {
    task.request = kFuturesDone;
    return;
  }
  task.request = CharAt(task.reply, header + kLastPageMarkAt) == 'E' ? kFuturesDone : "";
  const std::string_view mark(&kFuturesRecordMark, 1);
  const int32_t first = Find(task.reply, mark, header);
  if (first == 0) return;
  task.price_code = CharAt(task.reply, first + 1);
  // Only price code "0" divides, and by the decimal code of its own page.
  const double divisor =
      task.price_code == '0' ? DecimalDivisor(CharAt(task.reply, first + 2)) : 1;

  // The date's "D" becomes "x", so that no other "D" of a record is taken
  // for it.
  std::string text = task.reply;
  for (size_t i = static_cast<size_t>(first - 1); i < text.size(); ++i)
    if (text[i] == 'D') text[i] = 'x';

  HistoryColumns& c = task.columns;
  const char field_code = task.issue.field_code;
  // Positions count from 1, so the last record ends one past the text, as if another mark stood
  // there.
  const int32_t page_end = static_cast<int32_t>(text.size()) + 1;
  for (int32_t gs = first; gs > 0;) {
    const int32_t next = Find(text, mark, gs + 1);
    const int32_t end = next > 0 ? next : page_end;
    const int32_t x = FindInRecord(text, "x", gs, end);
    int16_t day = kNoDay;
    if (x > 0) {
      // The date is sent year first: "x261222" becomes "12/22/26".
      const std::string date = std::string(Mid(text, x + 3, 2)) + "/" +
                               std::string(Mid(text, x + 5, 2)) + "/" + std::string(Mid(text, x + 1, 2));
      day = DateToDay(date);
    }
    task.last_day_read = day;
    if (day > 0 && IsMarketClosed(day) == 0 && day >= task.range_start) {
      const int32_t row = ColumnRow(task, day);
      if (day >= task.entry.from_day && day <= task.entry.to_day && day <= task.today && row >= 0) {
        PriceRecord r;
        r.day = day;
        bool priced = false;
        const struct {
          const char* tag;
          float* value;
        } prices[] = {{":H", &r.high}, {":L", &r.low}, {":S", &r.close}, {":O", &r.open}};
        for (const auto& f : prices) {
          if (const int32_t at = FindInRecord(text, f.tag, gs, end); at > 0) {
            *f.value = ConvertFuturesPrice(Mid(text, at + 2, end - at - 2), task.price_code, divisor);
            if (*f.value != 0) priced = true;
          }
        }
        float volume = 0, open_interest = 0;
        if (const int32_t at = FindInRecord(text, ":V", gs, end); at > 0)
          volume = static_cast<float>(ParseNumber(Mid(text, at + 2, end - at - 2)));
        if (const int32_t at = FindInRecord(text, ":I", gs, end); at > 0)
          open_interest = static_cast<float>(ParseNumber(Mid(text, at + 2, end - at - 2)));
        // With field code '9' a record passes without any price, on its volume and open interest
        // alone, but must still be plausible.
        if (field_code == '9') priced = true;
        if (!priced) {
          // A record without a price is no row, and takes away none.
          NoteProblem(task, kNoteListedNa);
        } else if (!PlausibleFutures(r, volume, open_interest)) {
          NoteProblem(task, kNoteImplausible);
        } else {
          // A close alone fills in a missing high and low; a missing open stays as it was.
          if (r.close != 0) {
            if (r.high == 0) r.high = r.close;
            if (r.low == 0) r.low = r.close;
          }
          const auto i = static_cast<size_t>(row);
          c.day[i] = day;
          c.stored[i] = 0;
          c.high[i] = r.high;
          c.low[i] = r.low;
          c.close[i] = r.close;
          c.open[i] = r.open;
          c.volume[i] = volume;
          c.open_interest[i] = open_interest;
          task.group_has_data = true;
          NoteDelivered(task, day, true);
        }
      }
      // Outside the storing test, so a refused record or a day after to_day still moves
      // earliest_day back.
      if (day < task.earliest_day) task.earliest_day = day;
    }
    // With no further mark next is 0, which ends the loop.
    gs = next;
  }
}

}  // namespace qm
