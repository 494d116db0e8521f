/*
 * Takes the futures entries of the task one after another, fetches their pages into the task's
 * columns and merges the rows. The task carries the state between the steps: request holds the
 * next line to send and, after a page, tells whether more are to come, while error_value stops the
 * page loop and then decides whether the pass goes on. An entry that is refused, skipped or cut
 * off still goes through EndEntry, except after a recorded failure found once its issue is loaded.
 */
#include "history/futures_pass.h"

#include <vector>

#include "history/futures_page.h"
#include "history/history_notes.h"
#include "history/history_pass.h"
#include "history/history_request.h"
#include "history/request_planning.h"
#include "history/update_rules.h"
#include "line/reply_text.h"
#include "line/wait.h"
#include "platform/dates.h"
#include "platform/price_history.h"

namespace qm {

namespace {

std::string DateDigits(int16_t day) { return std::to_string(DateToNumber(DayToDate(day))); }

// The pages of the data request, until the last page, a refusal or a failed
// wait.
void FetchFuturesPages(Run& run, HistoryTask& task) {
  task.request = BuildFuturesRequest(task, ServiceSymbol(task.issue));
  // The first turn sends the data request. ReadFuturesPage then leaves request empty, so the next
  // turn sends an empty line for the next page, or sets it to "done", which ends the loop. A last
  // page that comes exactly at the page limit is no error, since the limit is checked only before
  // a further request.
  for (int32_t pages = 0; task.error_value == kGoOn && task.request != kFuturesDone; ++pages) {
    if (pages == kMaxPagesPerIssue) {
      task.error_value = kReplyLineLimit;
      break;
    }
    if (!SendHistoryRequest(run, task, task.request, kFuturesLineLimit, Retry::kOnce)) {
      task.error_value = task.status;
      break;
    }
    task.request.clear();
    // Goes round a second time only when a technical difficulty was answered by asking again; each
    // other path reaches the break.
    for (bool asked_again = false;;) {
      if (Holds(task.reply, "SYMBOL")) {
        NoteProblem(task, kNoteSymbolInError);
        task.error_value = kEntryGivenUp;
      } else if (Holds(task.reply, "VALID")) {
        // "VALID" is also found inside "INVALID REQUEST".
        NoteProblem(task, kNoteRequestProblem);
        task.error_value = kEntryGivenUp;
      } else if (Holds(task.reply, "TECHNICAL DIF")) {
        // Set before asking again and not taken back by a good page: that page's records are read,
        // but the loop ends and the entry stays pending.
        task.error_value = kTechnicalDifficulty;
        if (!asked_again) {
          asked_again = true;
          if (SendHistoryRequest(run, task, "", kFuturesLineLimit, Retry::kOnce)) continue;
          task.error_value = task.status;
        } else {
          NoteProblem(task, kNoteTechnical);
        }
      } else {
        ReadFuturesPage(task);
      }
      break;
    }
  }
}

}  // namespace

std::string BuildFuturesRequest(const HistoryTask& task, const std::string& symbol) {
  const IssueRecord& r = task.issue;
  std::string request;
  // Tested before the type, so a type X issue with FieldCode "9" gets the "4" form too.
  if (r.field_code == '9') {
    request = "4" + symbol;
  } else if (r.type == 'X') {
    request = "2" + symbol + ",00A";
  } else {
    // CLF27 is cut at 2 into CL and F27. With 3 characters or fewer the unsigned subtraction must
    // not go below 0; the cut is 0 and ES gives "2,ES".
    const size_t cut = symbol.size() > 3 ? symbol.size() - 3 : 0;
    request = "2" + symbol.substr(0, cut) + "," + symbol.substr(cut);
  }
  return request + "," + LayoutFor(r.field_code).fields + "," + DateDigits(task.entry.from_day) +
         "," + DateDigits(task.entry.to_day);
}

void RunFuturesPass(Run& run, HistoryTask& task) {
  task.db = Database::kFutures;
  task.issue_key = std::string(kIssueKeyLength, ' ');
  // The request text is the last page's mark once an entry is done: the
  // database is entered before the first entry alone, never with it.
  bool entered = false;
  const std::vector<size_t> taken = TakenEntries(run, task, task.db);
  for (size_t at = 0; at < taken.size() && !FailureRecorded(run); ++at) {
    BeginEntry(task, taken, at);
    bool pass_ends = false;
    if (!GroupGivenUp(task) && PrepareIssue(run, task, taken, at)) {
      if (task.new_issue) SizeAndLoad(run, task);
      if (FailureRecorded(run)) return;
      // Set before sending, so a failed entry to the database is not tried again for the next
      // entry.
      if (!entered) {
        entered = true;
        if (!SendHistoryRequest(run, task, "//FUTURES", kMenuLineLimit, Retry::kOnce)) {
          task.error_value = task.status;
        } else if (Holds(task.reply, "try a")) {
          NoteProblem(task, kNoteNoFutures);
          pass_ends = true;
        }
      }
      task.request.clear();
      if (task.error_value == kGoOn && !pass_ends) {
        // One past the to day means that no day has been read yet; a record lowers it. The cap
        // keeps the sum within 16 bits.
        task.earliest_day = static_cast<int16_t>(task.entry.to_day < kLastDay ? task.entry.to_day + 1 : kLastDay);
        task.first_priced = task.first_delivered = 0;
        FetchFuturesPages(run, task);
        MoveOnFuturesEntry(task, MergeEntry(task));
      }
    }
    if (pass_ends) {
      // No more entries are taken in this pass, so the issue at hand is closed here even if taken
      // lists another entry of it.
      task.last_of_issue = true;
      task.awaiting_futures.resize(HistoryEntryCount(task.record), false);
      for (size_t g = at; g < taken.size(); ++g) task.awaiting_futures[taken[g]] = true;
    }
    // EndEntry stands first in the condition so that it runs even when the pass ends here.
    if (!EndEntry(run, task) || pass_ends || !PassGoesOn(task)) return;
  }
}

}  // namespace qm
