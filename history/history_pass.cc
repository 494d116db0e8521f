#include "history/history_pass.h"

#include "history/history_entry.h"
#include "history/history_files.h"
#include "history/request_planning.h"

namespace qm {

void BeginEntry(HistoryTask& task, const std::vector<size_t>& taken, size_t at) {
  SetIssueGrouping(task, taken, at);
  if (task.new_issue) {
    task.safe_record = RecordToSave(task.record);
    task.issue_ready = false;
  }
}

bool GroupGivenUp(const HistoryTask& task) { return !task.new_issue && !task.issue_ready; }

bool EndEntry(Run& run, HistoryTask& task) {
  PutEntry(task.record, task.k, task.entry);
  if (FailureRecorded(run)) return false;
  if (task.error_value < 0) task.last_of_issue = true;
  if (!task.last_of_issue) return true;
  if (!WriteIssue(run, task)) return false;
  task.issue_ready = false;
  return Checkpoint(run, task);
}

bool PassGoesOn(HistoryTask& task) {
  if (task.error_value > 0) task.error_value = kGoOn;
  return task.error_value == kGoOn;
}

}  // namespace qm
