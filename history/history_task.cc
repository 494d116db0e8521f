#include "history/history_task.h"

#include <string>

#include "history/futures_pass.h"
#include "history/history_entry.h"
#include "history/history_files.h"
#include "history/history_notes.h"
#include "history/history_state.h"
#include "history/quote_history_pass.h"
#include "history/request_planning.h"
#include "history/tickvault_pass.h"
#include "line/wait.h"
#include "notes/note_texts.h"
#include "notes/retrieval_log.h"
#include "platform/dates.h"
#include "platform/files.h"
#include "run/last_update.h"

namespace qm {

namespace {

void StartTask(Run& run, HistoryTask& task) {
  task.record = run.shared.TaskRecord;
  task.safe_record = RecordToSave(task.record);
  task.line_handler = CommRetryHandler(run);
  // The record saved tells the issues before the one at hand finished:
  // their issue records go to the disk first.
  task.file_handler = [&run, &task, save = CommSaveTasksHandler(run, true, task.safe_record)](
                          int16_t code, int16_t repeats) {
    if (code != kErrSubscript && run.State<CommFailures>().saved_error == 0) {
      try {
        CommitGroupFiles(run.p, task);
        SyncFile(run.p, kChannelIssues);
      } catch (const PlatformError&) {
        // The group's issues are not all on the disk: they stay pending.
        task.safe_record = task.checkpoint_record;
      }
    }
    return save(code, repeats);
  };
  task.checkpoint_clock = run.p.Clock();
  task.today = DateToDay(run.p.DateText());
  task.speed_threshold = SpeedThresholdFor(run.shared.BaudCode);
  task.columns.Size(1);
  task.loops_per_second =
      run.shared.ForcePageMode ? 0 : MeasureLoopsPerSecond(run.p, kMaxSpeedThreshold + 1);
}

// An entry no pass takes, or one whose from day lies after its to day (no
// page can bring it nearer), would stay pending for ever, and lastupdt.dat
// with it: it is noted as a request problem and finished at once.
void FinishUntakeable(Run& run, HistoryTask& task) {
  for (size_t k = 0; k < HistoryEntryCount(task.record); ++k) {
    HistoryEntry e = EntryAt(task.record, k);
    if (e.state == kEntryFinished || e.state == kEntryUnavailable) continue;
    if (SomePassTakes(e) && e.from_day <= e.to_day) continue;
    IssueRecord issue;
    task.issue_key = PeekIssueRecord(run, task, e.record_number, issue)
                         ? IssueKeyFor(issue, e.period)
                         : MissingIssueKey(e.record_number, e.period);
    task.entry = e;
    NoteProblem(task, kNoteRequestProblem);
    e.state = kEntryFinished;
    PutTaskEntry(task, k, e);
  }
  task.issue_key = std::string(kIssueKeyLength, ' ');
  AdvanceSafeRecord(task);
  task.checkpoint_record = task.safe_record;
  task.entry_count = static_cast<int32_t>(HistoryEntryCount(task.record));
  for (size_t k = 0; k < HistoryEntryCount(task.record); ++k)
    if (EntryAt(task.record, k).state == kEntryFinished) ++task.entries_done;
}

// The notes for the failure that stopped the task under key: its code's
// note ("disk full" and the like), then the note that names the file and the
// system's reason, which takes the place of an "unknown problem" number.
std::string FailureNotes(Run& run, const std::string& key, int16_t failure,
                         const std::string& detail) {
  const std::string why = FileFailureText(run.p, detail);
  const std::string coded = key + NoteForFailure(failure);
  if (why.empty()) return coded;
  return (coded[kIssueKeyLength] == kNoteOtherError ? "" : coded) + TextNote(key, why);
}

bool Pending(const std::string& record) {
  for (size_t k = 0; k < HistoryEntryCount(record); ++k)
    if (EntryAt(record, k).state != kEntryFinished) return true;
  return false;
}

// The end of a task that did not stop on a failure of a file.
void EndTask(Run& run, HistoryTask& task) {
  Platform& p = run.p;
  const Handler flag = CommFailFlagHandler();
  RunStep(p.errors, flag, [&] { CloseFile(p, kChannelFile); });
  task.columns.Size(-1);
  const std::string path = LastUpdatePath(run.shared);
  bool durable = RunStep(p.errors, flag, [&] { CommitGroupFiles(p, task); });
  if (task.issues_unsynced)
    durable = RunStep(p.errors, flag, [&] { SyncFile(p, kChannelIssues); }) && durable;
  if (!durable) {
    // The last group's issues are fetched again by the next run.
    RunStep(p.errors, flag, [&] { ReplaceFile(p, path, task.checkpoint_record); });
  } else if (Pending(task.record)) {
    task.record = RecordToSave(task.record);
    RunStep(p.errors, flag, [&] { ReplaceFile(p, path, task.record); });
  } else {
    if (p.FileExists(path)) RunStep(p.errors, flag, [&] { DeleteFile(p, path); });
    run.shared.UpdateFlag = -1;
  }
  if (run.shared.AutoRunCount > 0 && task.notes.empty()) AppendCompletionLine(run, flag);
}

}  // namespace

TaskResult RunHistoryTask(Run& run) {
  HistoryTask task;
  StartTask(run, task);
  ReadFileHolders(run, task);
  FinishUntakeable(run, task);
  using Pass = void (*)(Run&, HistoryTask&);
  const Pass passes[] = {RunQuoteHistoryPass, RunAveragesPass, RunFuturesPass, RunTickvaultPass};
  for (Pass pass : passes) {
    if (FailureRecorded(run)) break;
    pass(run, task);
    if (FailureRecorded(run) || task.error_value != kGoOn) break;
  }
  if (!FailureRecorded(run)) CommitGroup(run, task);

  TaskResult result;
  result.line_lost = task.carrier_lost || task.error_value == kReplyCarrierLost;
  if (const int16_t failure = run.State<CommFailures>().saved_error; failure != 0) {
    // lastupdt.dat keeps what the handler saved: the record before the issue
    // that failed.
    RunStep(run.p.errors, CommFailFlagHandler(), [&] { CloseFile(run.p, kChannelFile); });
    result.notes = task.notes + FailureNotes(run, task.issue_key, failure,
                                             run.State<CommFailures>().saved_detail);
    return result;
  }
  if (task.error_value == kReplyEsc) {
    task.notes += StopNote(run.p, task.issue_key);
  } else if (task.error_value < 0) {
    NoteProblem(task, NoteForErrorValue(task.error_value));
  }
  EndTask(run, task);
  result.notes = task.notes;
  return result;
}

}  // namespace qm
