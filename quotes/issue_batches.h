// Issue batches: the quote task walks the shared IssueList and groups
// consecutive issues of one type letter into a batch for the database that
// serves that type. The batch's text says which pass takes it: a prefix for
// the current-quotes types, "w" for daily closes, "@" for the futures and
// averages passes, with their work lists beside it.
#ifndef QM_QUOTES_ISSUE_BATCHES_H_
#define QM_QUOTES_ISSUE_BATCHES_H_

#include <cstdint>

#include "run/run.h"
#include "quotes/quote_state.h"

namespace qm {

// Most entries in one batch of the current-quotes types, and of the others.
inline constexpr int32_t kQuoteBatchEntries = 5;
inline constexpr int32_t kLongBatchEntries = 500;

// Builds the batch that starts at task.i: task.batch_type, batch_start,
// batch_size, batch_text, and for types V and X pending_list, averages_list
// and futures_flag; a first type X batch sets first_x_position. A type S
// entry with a blank symbol gets the first five characters of its issue code
// as its symbol, in the shared list. An unknown type letter gives an empty
// batch_text (batch_size still counts its entries).
void BuildBatch(Run& run, QuoteTask& task);

}  // namespace qm

#endif  // QM_QUOTES_ISSUE_BATCHES_H_
