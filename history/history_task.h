// The history task: fetches price history for the entries of its task record
// from the service's quote-history, averages, futures and TICKVAULT
// databases, in four passes, merges it into each issue's PriceFile, updates
// the record in the IssueFile (channel 3), keeps lastupdt.dat as the
// record to resume from, and hands its notes back. The run driver calls it,
// logged on, for the task letters "N" and "s".
#ifndef QM_HISTORY_HISTORY_TASK_H_
#define QM_HISTORY_HISTORY_TASK_H_

#include "run/run.h"
#include "run/task_result.h"

namespace qm {

// The highest SpeedThreshold: a measured LoopsPerSecond above it scrolls
// TICKVAULT whatever the line speed.
inline constexpr int32_t kMaxSpeedThreshold = 2200;

// Runs the task that TaskRecord holds (history_entry.h). An entry that no
// pass can take (a state letter no database serves, futures of another
// period than daily) or whose from day lies after its to day is noted "V" and
// finished first. LoopsPerSecond is
// measured once (bounded, see MeasureLoopsPerSecond), or 0 when
// shared.ForcePageMode is set, which keeps TICKVAULT in page mode.
//
// The result: notes, the history notes (history_notes.h); after a failure
// of a file they end with the failure's note and lastupdt.dat holds the
// record as it was before the issue at hand. line_lost when the carrier was
// lost. hand_back is empty. Otherwise at the end: with an entry pending
// (state letters "s" made "S"), lastupdt.dat holds the record; with none,
// lastupdt.dat is deleted and UpdateFlag set to -1. An automated run without
// notes appends "Retrieval complete." to autolog.dat.
[[nodiscard]] TaskResult RunHistoryTask(Run& run);

}  // namespace qm

#endif  // QM_HISTORY_HISTORY_TASK_H_
