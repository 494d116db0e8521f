// The quote task: prices the menu program's list of issues in the service's
// current-quotes, futures, averages and TICKVAULT databases, writes one line
// per priced issue to quotes.dat and the headlines of flagged issues to
// headline.dat, saves the unpriced rest in lastupdt.dat when it stops early,
// and hands its result back in TaskRecord. The run driver calls it, logged
// on, for the task letters "C", "X", "a", "t", "d" and "l".
#ifndef QM_QUOTES_QUOTE_TASK_H_
#define QM_QUOTES_QUOTE_TASK_H_

#include "run/run.h"
#include "run/task_result.h"

namespace qm {

// Runs the task that TaskRecord describes: its letter, the quote date
// (characters 2-9, mm/dd/yy) and the issue count (from character 10, read in
// 32 bits), over entries 1 to that count of IssueList. The result's notes are
// an entry note for each issue no database priced (and each whose headlines
// or futures counts were lost) once every issue was dealt with; "xx" and a
// message when the task stopped early or the list was too long; and when it
// stopped early after passing issues over, their notes followed by a note on
// the retrieval as a whole (blank key, "x") with that message. A task stops
// early when issues are left to price or headlines are owed (a headline
// request failed, or the carrier was lost before them). line_lost tells that
// some wait saw the carrier lost; the record to hand back is the first 9
// characters of TaskRecord and "updat". Also sets UpdateFlag to -1 and
// deletes lastupdt.dat when the task did not stop early, appends "Retrieval
// complete." to autolog.dat in an automated run, and sets AutoRunCount to 0
// after Esc.
//
// The continuation (continuation.h) is written before the first request, its
// progress recorded about once a second, and at an early stop it is made the
// exact record of what is left: a kill, a signal, a power loss or a full disk
// at any moment leaves a record whose resume writes the lines of an unbroken
// run, none twice. A continuation task passes by the issues its record's
// notes name as dealt with, and asks for the date line as well when
// quotes.dat has none.
[[nodiscard]] TaskResult RunQuoteTask(Run& run);

}  // namespace qm

#endif  // QM_QUOTES_QUOTE_TASK_H_
