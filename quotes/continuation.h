// The continuation record lastupdt.dat under DataPath: when the quote task
// stops before the end of its list it records the task letter "X", the quote
// date and the unpriced rest of the list, so that the menu program can start
// a continuation task; a task that reaches the end deletes it.
#ifndef QM_QUOTES_CONTINUATION_H_
#define QM_QUOTES_CONTINUATION_H_

#include <cstdint>
#include <string>

#include "run/run.h"
#include "quotes/quote_state.h"

namespace qm {

// Replaces the file's content with "X", the quote date and the 20-byte
// entries from..IssueCount of the IssueList (run/last_update.h). A record that cannot be written whole is deleted, so that no
// cut-off list is ever resumed.
void SaveContinuation(Run& run, QuoteTask& task, int32_t from);

// Deletes the file; a missing file is not a failure.
void DeleteContinuation(Run& run, QuoteTask& task);

}  // namespace qm

#endif  // QM_QUOTES_CONTINUATION_H_
