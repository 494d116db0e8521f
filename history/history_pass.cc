#include "history/history_pass.h"

#include "history/history_entry.h"
#include "history/history_files.h"
#include "history/request_planning.h"
#include "notes/progress.h"

namespace qm {

void BeginEntry(HistoryTask& task, const std::vector<size_t>& taken, size_t at) {
  SetIssueGrouping(task, taken, at);
  if (task.new_issue) {
    AdvanceSafeRecord(task);
    task.issue_ready = false;
  }
}

bool GroupGivenUp(const HistoryTask& task) { return !task.new_issue && !task.issue_ready; }

bool EndEntry(Run& run, HistoryTask& task) {
  if (task.entry.state == kEntryFinished && EntryAt(task.record, task.k).state != kEntryFinished)
    ++task.entries_finished_unsaved;
  PutTaskEntry(task, task.k, task.entry);
  if (FailureRecorded(run)) return false;
  if (task.error_value < 0) task.last_of_issue = true;
  if (!task.last_of_issue) return true;
  if (!WriteIssue(run, task)) return false;
  task.issue_ready = false;
  if (!Checkpoint(run, task)) return false;
  // Done is told once the issue is written and its record counted into the
  // next checkpoint of lastupdt.dat. The key names the issue even when its
  // record could not be read.
  if (task.entries_finished_unsaved > 0) {
    task.entries_done += task.entries_finished_unsaved;
    task.entries_finished_unsaved = 0;
    const std::string_view key = task.issue_key;
    TellHistoryProgress(run.p, task.entries_done, task.entry_count, key.substr(0, key.rfind('_')),
                        task.entry.period);
  }
  return true;
}

bool PassGoesOn(HistoryTask& task) {
  if (task.error_value > 0) task.error_value = kGoOn;
  return task.error_value == kGoOn;
}

}  // namespace qm
