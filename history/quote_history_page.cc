#include "history/quote_history_page.h"

#include <string>

#include "history/history_notes.h"
#include "history/page_rows.h"
#include "history/split_basis.h"
#include "line/reply_text.h"
#include "platform/dates.h"
#include "platform/market_calendar.h"
#include "platform/parse_value.h"
#include "run/fixed_field.h"

namespace qm {

namespace {

constexpr int32_t kSplitTextAt = 11;  // after "REFLECTS A "
constexpr int32_t kSplitTextLength = 13;
// In "REFLECTS A 2 FOR   1 SPLIT" the 2 stands at offset 11 and the 1 at 19, which gives a factor
// of 1 / 2 = 0.5.
constexpr int32_t kSplitSecondAt = 19;
constexpr int32_t kSplitDateAt = 6;  // after "AS OF"
constexpr int32_t kDateLength = 8;

// The notice at notice (the position of its "REFLECTS A "): its day, the
// factor its two numbers give (0 when they are not two numbers above 0, which
// would wipe the prices out) and the note's tail, the 13 characters after
// "REFLECTS A " and the 8 of the date after "AS OF".
struct NoticeText {
  int16_t day = kNoDay;
  float factor = 0;
  std::string tail;
};

NoticeText ReadNotice(const std::string& page, int32_t notice) {
  NoticeText n;
  n.tail = FixedField(Mid(page, notice + kSplitTextAt, kSplitTextLength), kSplitTextLength);
  const double first = ParseNumber(MidFrom(page, notice + kSplitTextAt));
  const double second = ParseNumber(MidFrom(page, notice + kSplitSecondAt));
  const int32_t as_of = Find(page, "AS OF", notice);
  const std::string date = as_of > 0 ? std::string(Mid(page, as_of + kSplitDateAt, kDateLength)) : "";
  n.tail += FixedField(date, kDateLength);
  n.day = DateToDay(date);
  if (first > 0 && second > 0) n.factor = static_cast<float>(second / first);
  return n;
}

int16_t LineDay(const HistoryTask& task, int32_t cr) {
  const std::string& page = task.reply;
  if (task.entry.period != 'M') return DateToDay(Mid(page, cr + 1, kDateLength));
  const std::string first_of_month =
      std::string(Mid(page, cr + 1, 2)) + "/01/" + std::string(Mid(page, cr + 4, 2));
  const int16_t first = DateToDay(first_of_month);
  // Stepping from the day before the month finds that month's own end: 02/00 becomes 02/01/00,
  // then 01/31/00, then 02/29/00.
  return first > 0 ? PeriodDay(static_cast<int16_t>(first - 1), 'M') : kNoDay;
}

}  // namespace

void TakeSplitNotices(HistoryTask& task, int16_t after) {
  const std::string& page = task.reply;
  for (int32_t at = Find(page, "REFLECTS A "); at > 0; at = Find(page, "REFLECTS A ", at + 1)) {
    const NoticeText n = ReadNotice(page, at);
    if (after != kNoDay && n.day <= after) continue;
    if (task.issue_ready && n.factor > 0) AddSplitNotice(task, n.day, n.factor);
    // The notice heads every page of the issue; one note says it.
    const std::string note = task.issue_key + kNoteSplit + n.tail;
    if (task.notes.find(note) == std::string::npos) NoteProblem(task, kNoteSplit, n.tail);
  }
}

void ReadQuoteHistoryPage(HistoryTask& task) {
  const std::string& page = task.reply;
  TakeSplitNotices(task, kNoDay);

  HistoryColumns& c = task.columns;
  const bool daily = task.entry.period != 'M';
  for (int32_t cr = NextCr(page, Find(page, "00/S")); cr > 0; cr = NextCr(page, cr)) {
    if (CharAt(page, cr + 3) != '/') continue;
    const int16_t day = LineDay(task, cr);
    if (day <= 0) continue;
    const int32_t end = NextCr(page, cr);
    const std::string_view line = Mid(page, cr, (end > 0 ? end : int32_t(page.size()) + 1) - cr);
    if (daily && IsMarketClosed(day) != 0 && Find(line, "HOLIDAY") == 0) {
      // A weekday the exchange was closed has its "HOLIDAY" line; any other
      // closed day is a date the line lost characters of.
      NoteProblem(task, kNoteImplausible);
      continue;
    }
    if (day >= task.range_start && day <= task.entry.to_day && day <= task.today) {
      const int32_t row = ColumnRow(task, day);
      if (row >= 0) {
        const auto i = static_cast<size_t>(row);
        const bool not_traded = Find(line, "NOT TRADED") > 0;
        const float factor = SplitFactorFor(task, day);
        const float high = ParseValue(Mid(page, cr + kQuoteHighAt, kQuoteFieldWidth)) * factor;
        const float low = ParseValue(Mid(page, cr + kQuoteLowAt, kQuoteFieldWidth)) * factor;
        const float close = ParseValue(Mid(page, cr + kQuoteCloseAt, kQuoteFieldWidth)) * factor;
        const float volume = ParseValue(Mid(page, cr + kQuoteVolumeAt, kQuoteFieldWidth)) / factor;
        // A line without prices (fields blank, a close alone: a closed day
        // too) cannot be a row; nor can one no market day has. Either leaves
        // whatever the row holds; those of market days are noted.
        bool takes = not_traded || low != 0;
        if (!takes) {
          if (IsMarketClosed(day) == 0) NoteProblem(task, kNoteListedNa);
        } else if (!not_traded && !PlausibleQuote(high, low, close, volume)) {
          NoteProblem(task, kNoteImplausible);
          takes = false;
        }
        if (takes && !not_traded) NoteComparison(task, row, high, low, close);
        // Appended to, the file keeps its records up to its last day: the
        // lines of those days are only compared.
        if (day > task.append_after && takes) {
          c.day[i] = day;
          c.stored[i] = kRowFetched;
          task.group_has_data = true;
          if (not_traded) {
            c.low[i] = -1;
            NoteDelivered(task, day, false);
          } else {
            c.high[i] = high;
            c.low[i] = low;
            c.close[i] = close;
            c.volume[i] = volume;
            NoteDelivered(task, day, true);
          }
        }
      }
    }
    if (day < task.earliest_day) task.earliest_day = day;
  }
}

}  // namespace qm
