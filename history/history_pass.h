// The frame every pass of the history task puts around an entry it takes:
// the grouping at its start, and at its end the entry put back into the task
// record, the issue written once its group's last entry is done (at once
// after a negative error value), and lastupdt.dat refreshed.
#ifndef QM_HISTORY_HISTORY_PASS_H_
#define QM_HISTORY_HISTORY_PASS_H_

#include <cstddef>
#include <vector>

#include "history/history_state.h"
#include "run/run.h"

namespace qm {

// SetIssueGrouping; at a group's first entry the task's safe record becomes
// the record as it stands, so that a failure of a file within the group
// saves the group as it was before.
void BeginEntry(HistoryTask& task, const std::vector<size_t>& taken, size_t at);

// True for a later entry of a group that could not be prepared (its state
// letter was blanked with the group's first). Asked right after BeginEntry,
// while NewIssue is still as the grouping gave it (AppendMode clears it).
bool GroupGivenUp(const HistoryTask& task);

// Puts task.entry into the record. At the last entry, or after a
// negative error value: WriteIssue and Checkpoint (lastupdt.dat replaced at
// the end of a group of issues). False when a failure of a file stopped the
// task.
bool EndEntry(Run& run, HistoryTask& task);

// Settles the error value after an entry: a positive one is cleared; true
// when the pass goes on (the value is not negative).
bool PassGoesOn(HistoryTask& task);

}  // namespace qm

#endif  // QM_HISTORY_HISTORY_PASS_H_
