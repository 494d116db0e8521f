/*
 * Gathers split notices for reports that print prices as traded, so that they stand in the task
 * before the report's lines are adjusted. AskSplitYears turns the span of days into page years and
 * walks them from newest to oldest, leaving in splits_told_after how far back the telling reaches.
 * NoteUntoldSplits reads that day once the report has filled its rows, so the two run in that
 * order on one task.
 */
#include "history/split_years.h"

#include "history/history_notes.h"
#include "history/history_request.h"
#include "history/quote_history_page.h"
#include "history/request_planning.h"
#include "history/split_basis.h"
#include "line/reply_text.h"
#include "platform/dates.h"
#include "platform/price_history.h"

namespace qm {

namespace {

constexpr char kQuoteHistoryPrefix[] = ";";
constexpr char kThrough[] = "THROUGH ";
constexpr int32_t kDateLength = 8;
constexpr size_t kOptionLetters = 2;  // an option's month and strike letters

// The last day before the month of day begins.
int16_t EndOfMonthBefore(int16_t day) {
  // A day number less its day of the month: 01/05/26 less 5 is 12/31/25.
  const CalendarDate c = DayToCalendar(day);
  return static_cast<int16_t>(day - c.day);
}

// The last day of the January of a year since 1900 (kLastDay past the last
// one there is): a year's page tells the splits after it.
int16_t EndOfJanuary(int32_t year) {
  const int16_t day = DateToDay("01/31/" + std::to_string(1900 + year));
  return day > 0 ? day : kLastDay;
}

// The day a "THROUGH" refusal names as the quote history's first; kNoDay
// when it names none.
int16_t FirstDayThrough(const std::string& reply) {
  // Find gives 0 for no match. sizeof counts the closing NUL, so 9 less 1 steps over the 8
  // characters of kThrough to the date.
  const int32_t at = Find(reply, kThrough);
  return at > 0 ? DateToDay(Mid(reply, at + static_cast<int32_t>(sizeof kThrough) - 1, kDateLength)) : kNoDay;
}

}  // namespace

std::string SplitSymbol(const IssueRecord& issue) {
  switch (issue.type) {
    case 'S':
    case 'W':
      return QuoteSymbol(issue);
    case 'O': {
      const std::string option = ServiceSymbol(issue);
      return option.size() > kOptionLetters ? option.substr(0, option.size() - kOptionLetters) : "";
    }
    default:
      return "";
  }
}

int32_t SplitPageYear(int16_t day) { return YearOf(EndOfMonthBefore(day)); }

SplitYears AskSplitYears(Run& run, HistoryTask& task, int16_t first, int16_t last) {
  // Cleared before any return, so that a day left by an earlier call cannot make NoteUntoldSplits
  // note the issue.
  task.splits_told_after = kNoDay;
  const std::string symbol = SplitSymbol(task.issue);
  if (symbol.empty() || first >= last) return SplitYears::kTold;
  if (task.issue.type == 'S' && task.entry.period == 'D' && CountHistoryPages(task, first) <= kMaxDailyPage)
    return SplitYears::kTold;
  // Tested after the cases that need no page: those stay kTold even while the quote history is
  // down.
  if (task.quote_history_unavailable) {
    NoteProblem(task, kNoteNoQuoteHistory);
    return SplitYears::kUnavailable;
  }
  // With the newest year first, a break leaves only older years unasked, and one day is enough to
  // mark where the telling ends.
  for (int32_t year = SplitPageYear(last); year >= SplitPageYear(first); --year) {
    if (year < kFirstMonthlyYear) {
      task.splits_told_after = DateToDay("01/01/" + std::to_string(1900 + kFirstMonthlyYear));
      break;
    }
    if (!SendHistoryRequest(run, task, MonthsRequest(kQuoteHistoryPrefix, symbol, year), kQuoteLineLimit,
                            Retry::kOnce)) {
      task.error_value = task.status;
      return SplitYears::kFailed;
    }
    const std::string& reply = task.reply;
    if (Holds(reply, "SYMBOL")) {
      if (task.issue.type == 'O') task.splits_told_after = kLastDay;
      break;
    }
    if (Holds(reply, "TRY AGAIN")) {
      task.quote_history_unavailable = true;
      NoteProblem(task, kNoteNoQuoteHistory);
      return SplitYears::kUnavailable;
    }
    if (!Holds(reply, "00/S")) {
      const int16_t through = Holds(reply, "THROUGH") ? FirstDayThrough(reply) : kNoDay;
      // The page of year + 1 begins with February, so a refusal for 1924 + 100 without a readable
      // date gives 01/31/25.
      task.splits_told_after = through > 0 ? through : EndOfJanuary(year + 1);
      break;
    }
    TakeSplitNotices(task, first);
  }
  return SplitYears::kTold;
}

void NoteUntoldSplits(HistoryTask& task) {
  if (task.splits_told_after == kNoDay) return;
  const HistoryColumns& c = task.columns;
  for (size_t i = 0; i < c.day.size(); ++i) {
    // Strictly before: a split adjusts only the days before it, so a row on the boundary day needs
    // only the later splits, which are told.
    if (c.day[i] != 0 && c.stored[i] == kRowFetched && c.day[i] < task.splits_told_after) {
      NoteProblem(task, kNoteSplitsUnknown);
      return;
    }
  }
}

}  // namespace qm
