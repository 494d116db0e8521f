#include "history/quote_history_pass.h"

#include <algorithm>
#include <string>
#include <vector>

#include "history/history_notes.h"
#include "history/history_pass.h"
#include "history/history_request.h"
#include "history/page_rows.h"
#include "history/quote_history_page.h"
#include "history/request_planning.h"
#include "history/split_basis.h"
#include "history/update_rules.h"
#include "line/reply_text.h"
#include "platform/dates.h"

namespace qm {

namespace {

constexpr char kQuoteHistoryPrefix[] = ";";

bool HasClose(const HistoryTask& task, int32_t day) {
  const int32_t row = ColumnRow(task, static_cast<int16_t>(day));
  return row >= 0 && task.columns.close[static_cast<size_t>(row)] != 0;
}

// Whether the days a daily round would ask for are all there: one asked
// date with its close, or (for a later entry of the issue, or one appended
// to) every weekday of the range with its close.
bool RoundNeedsNoRequest(const HistoryTask& task) {
  const HistoryEntry& e = task.entry;
  if (e.period != 'D') return false;
  if (e.from_day == e.to_day) return HasClose(task, e.from_day);
  if (task.new_issue) return false;
  for (int32_t d = e.from_day; d <= e.to_day; ++d) {
    if (!IsWeekend(d) && !HasClose(task, d)) return false;
  }
  return true;
}

enum class Round : int8_t {
  kRead = 0,    // a page was read, or had nothing to give
  kFailed = 1,  // the wait failed or the database was unavailable: nothing learnt
};

// One round's request and what its reply says.
Round AskRound(Run& run, HistoryTask& task, const std::string& request) {
  for (bool resent = false;;) {
    if (!SendHistoryRequest(run, task, request, kQuoteLineLimit, Retry::kOnce)) {
      task.error_value = task.status;
      return Round::kFailed;
    }
    const std::string& reply = task.reply;
    if (Holds(reply, "SYMBOL")) {
      NoteProblem(task, kNoteSymbolInError);
      task.error_value = kEntryGivenUp;
    } else if (Holds(reply, "THROUGH")) {
      NoteProblem(task, kNoteIncomplete);
      task.entry.state = kEntryFinished;
      task.error_value = kEntryGivenUp;
    } else if (Holds(reply, "TRY AGAIN")) {
      NoteProblem(task, kNoteNoQuoteHistory);
      task.entry.state = kEntryUnavailable;
      task.quote_history_unavailable = true;
      task.error_value = kEntryGivenUp;
      return Round::kFailed;
    } else if (Holds(reply, "RE-ENTER") || Holds(reply, "INVALID")) {
      task.error_value = kRequestRefused;
      if (!resent) {
        resent = true;
        continue;
      }
      NoteProblem(task, kNoteRequestProblem);
    } else if (Holds(reply, "00/S")) {
      task.error_value = kGoOn;
      ReadQuoteHistoryPage(task);
    }
    return Round::kRead;
  }
}

// The daily pages end with the 22nd, whatever the entry's from day: when
// they ended before every stored record a notice concerns, the line of one
// of those days, asked by its date, tells the stored records' basis. It is
// only compared (the record stays, to be adjusted with the others), and the
// entry's reach stays what the pages gave. A page without the line, or a
// refusal, leaves the basis unknown; a failed wait is the entry's failure,
// as a page's would be.
void CompareStoredDay(Run& run, HistoryTask& task) {
  if (task.db != Database::kQuoteHistory || task.entry.period == 'M' || task.error_value != kGoOn) return;
  const int16_t day = DayToCompare(task);
  if (day == 0) return;
  const std::string request = BuildDayRequest(task, kQuoteHistoryPrefix, day);
  if (!SendHistoryRequest(run, task, request, kQuoteLineLimit, Retry::kOnce)) {
    task.error_value = task.status;
    return;
  }
  if (!Holds(task.reply, "00/S")) return;
  const int16_t earliest = task.earliest_day;
  const int16_t append_after = task.append_after;
  task.append_after = std::max(task.append_after, day);
  ReadQuoteHistoryPage(task);
  task.append_after = append_after;
  task.earliest_day = earliest;
}

// A line that stopped before the pages reached the stored records a notice
// concerns leaves their basis untold: the entry that began its issue's group
// keeps nothing of this run (nothing is written) and stays as it was, for
// its next run to read whole. True when it was put back so.
bool PutBackUntoldStop(HistoryTask& task, const std::vector<size_t>& taken, size_t at) {
  if (task.error_value >= 0 || DayToCompare(task) == 0) return false;
  if (at > 0 && EntryAt(task.record, taken[at - 1]).record_number == task.entry.record_number) return false;
  task.entry = task.entry_at_start;
  task.issue_ready = false;
  return true;
}

// The quote-history and averages entries share everything after the
// averages' database entry: the pages, then the entry put on the file's
// basis, merged and moved on, or a cut-off first fetch put back.
void FetchAndMerge(Run& run, HistoryTask& task, const std::vector<size_t>& taken, size_t at) {
  FetchQuoteHistory(run, task);
  if (FailureRecorded(run) || DropUnfinishedFirstFetch(task)) return;
  CompareStoredDay(run, task);
  if (FailureRecorded(run) || PutBackUntoldStop(task, taken, at)) return;
  if (SettleBasis(run, task, taken, at) == Basis::kUnknown || FailureRecorded(run)) return;
  MergeEntry(task);
  MoveOnQuoteEntry(task);
}

}  // namespace

void FetchQuoteHistory(Run& run, HistoryTask& task) {
  HistoryEntry& e = task.entry;
  task.earliest_day = static_cast<int16_t>(e.to_day < kLastDay ? e.to_day + 1 : kLastDay);
  task.newest_compared = task.oldest_compared = {};
  task.first_priced = task.first_delivered = 0;
  task.rounds_ran = false;
  if (task.stored_count == 0) {
    task.columns_at_start = task.columns;
    task.group_had_data = task.group_has_data;
  }
  const std::string prefix = task.db == Database::kQuoteHistory ? kQuoteHistoryPrefix : "";
  const bool daily = e.period != 'M';
  while (task.error_value == kGoOn && task.fetch_from < task.earliest_day &&
         (daily ? task.page_count <= kMaxDailyPage : task.page_count >= kFirstMonthlyYear)) {
    task.rounds_ran = true;
    if (!RoundNeedsNoRequest(task) &&
        AskRound(run, task, BuildQuoteRequest(task, prefix)) == Round::kFailed) {
      break;
    }
    e.marker = static_cast<uint8_t>(task.page_count);
    task.page_count = static_cast<int16_t>(task.page_count + (daily ? 1 : -1));
  }
  if (daily ? task.page_count > kMaxDailyPage : task.page_count < kFirstMonthlyYear)
    e.marker = kMarkerNoEarlier;
}

void RunQuoteHistoryPass(Run& run, HistoryTask& task) {
  task.db = Database::kQuoteHistory;
  task.issue_key = std::string(kIssueKeyLength, ' ');
  const std::vector<size_t> taken = TakenEntries(run, task, task.db);
  for (size_t at = 0; at < taken.size() && !FailureRecorded(run); ++at) {
    BeginEntry(task, taken, at);
    if (task.quote_history_unavailable) {
      task.entry.state = kEntryUnavailable;
    } else if (!GroupGivenUp(task) && PrepareQuoteIssue(run, task, taken, at)) {
      FetchAndMerge(run, task, taken, at);
    }
    if (!EndEntry(run, task) || !PassGoesOn(task)) return;
  }
}

void RunAveragesPass(Run& run, HistoryTask& task) {
  task.db = Database::kAverages;
  task.issue_key = std::string(kIssueKeyLength, ' ');
  task.request = "//QMA";
  const std::vector<size_t> taken = TakenEntries(run, task, task.db);
  for (size_t at = 0; at < taken.size() && !FailureRecorded(run); ++at) {
    BeginEntry(task, taken, at);
    if (!GroupGivenUp(task) && PrepareQuoteIssue(run, task, taken, at)) {
      if (!task.request.empty()) {
        const bool entered = SendHistoryRequest(run, task, task.request, kMenuLineLimit, Retry::kOnce);
        task.request.clear();
        if (!entered) task.error_value = task.status;
      }
      if (task.error_value < 0) {
        // The database could not be entered: the issue is written as it
        // stands and the pass ends.
      } else if (Holds(task.reply, "try a")) {
        NoteProblem(task, kNoteNoAverages);
      } else {
        FetchAndMerge(run, task, taken, at);
      }
    }
    if (!EndEntry(run, task) || !PassGoesOn(task)) return;
  }
}

}  // namespace qm
