// The continuation record lastupdt.dat under DataPath: when the quote task
// stops before the end of its list it records the task letter "X", the quote
// date and the unpriced rest of the list, so that the menu program can start
// a continuation task; a task that reaches the end deletes it.
#ifndef QM_QUOTES_CONTINUATION_H_
#define QM_QUOTES_CONTINUATION_H_

#include <cstdint>
#include <string>

#include "driver/run.h"
#include "quotes/quote_state.h"

namespace qm {

// DataPath + "lastupdt.dat".
std::string ContinuationPath(const Run& run);

// Sets TaskRecord to "X" and the quote date, and replaces the file's content
// with those 9 characters and the 20-byte entries from..IssueCount of the
// IssueList. A record that cannot be written whole is deleted, so that no
// cut-off list is ever resumed.
void SaveContinuation(Run& run, QuoteTask& task, int32_t from);

// Deletes the file; a missing file is not a failure.
void DeleteContinuation(Run& run, QuoteTask& task);

}  // namespace qm

#endif  // QM_QUOTES_CONTINUATION_H_
