// The first two passes of the history task: the quote-history database
// (requests ";SYMBOL P3", ";SYMBOL 05 M", ";SYMBOL 12/21/26", asked from
// wherever the service is) and the market-averages database ("//QMA", then
// the same requests without ";" for IND, TRN, UTL and 65). Each entry asks
// page after page, newest first, until its from day is reached or the pages
// run out; the pages are read by quote_history_page.h and merged by
// update_rules.h.
#ifndef QM_HISTORY_QUOTE_HISTORY_PASS_H_
#define QM_HISTORY_QUOTE_HISTORY_PASS_H_

#include "history/history_state.h"
#include "run/run.h"

namespace qm {

// Asks the entry at hand's pages. Rounds run while the error value is 0, the
// from day lies before the earliest day read, and PageCount is below 23
// (daily) or above 78 (monthly). A round is skipped when its days are all
// there already; else the request is sent (a time-out or line limit retried
// once). "SYMBOL" notes "S" and "THROUGH" notes "I" and finish the entry;
// "TRY AGAIN" notes "h", makes the state "s" and keeps the database from
// being asked again this run; "RE-ENTER" and "INVALID" are sent once more,
// then noted "V"; a page with "00/S" is read. The marker byte holds the page
// of the last round that completed (a resume asks it again, for the days
// at the edge of what was read); a round that failed leaves it. After the
// rounds, a daily entry past page 22 or a monthly one before 1979 gets the
// marker 255.
void FetchQuoteHistory(Run& run, HistoryTask& task);

// The passes. Each walks the entries it takes (request_planning.h) and ends
// early on a negative error value or a failure of a file.
void RunQuoteHistoryPass(Run& run, HistoryTask& task);
void RunAveragesPass(Run& run, HistoryTask& task);

}  // namespace qm

#endif  // QM_HISTORY_QUOTE_HISTORY_PASS_H_
