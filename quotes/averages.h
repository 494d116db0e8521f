// The market averages IND, UTL, TRN and 65, priced in the averages database
// "//QMA" for the task's quote date, and the type X output pass that writes
// every type X result (averages and the futures-database indexes alike) to
// quotes.dat in list order, matched to its issue by symbol.
#ifndef QM_QUOTES_AVERAGES_H_
#define QM_QUOTES_AVERAGES_H_

#include "run/run.h"
#include "quotes/quote_state.h"

namespace qm {

// The averages pass over task.averages_list: enters "//QMA" (a complete reply
// without "ENTER" sets kRunNoAverages; a silent line stays the wait's failure,
// a communications problem), then asks for each average while the run status
// is not negative and stores its line in task.collected_lines, advancing
// task.i by one per average dealt with. "DATE REQ" in a reply stores a
// placeholder for every average still pending and ends the pass. An average
// left without a line gets its note in task.index_notes. After Esc or a lost
// carrier the pass sends nothing.
void PriceAverages(Run& run, QuoteTask& task);

// The type X output pass: for every type X issue of the batches priced whole
// (from task.first_x_position up to task.i), writes a close-form line for
// each stored result whose symbol is the issue's, or "date not available"
// for a placeholder; an issue with no stored line is passed over with its
// note. Issues at task.i and after stay pending for the continuation. Stops
// at the first issue whose lines cannot be written.
void WriteIndexLines(Run& run, QuoteTask& task);

}  // namespace qm

#endif  // QM_QUOTES_AVERAGES_H_
