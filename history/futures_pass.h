// The futures pass of the history task: "//FUTURES" once, then for each
// daily futures or index entry a data request ("2ROOT,CONTRACT,FIELDS,FROM,TO"
// or "4SYMBOL,IV,FROM,TO") and empty lines for the further pages until the
// last page's mark. Pages are read by futures_page.h.
#ifndef QM_HISTORY_FUTURES_PASS_H_
#define QM_HISTORY_FUTURES_PASS_H_

#include <string>

#include "history/history_state.h"
#include "run/run.h"

namespace qm {

// The data request of the entry at hand: FieldCode "9" asks "4" + symbol;
// a type X issue "2" + symbol + ",00A"; any other "2", the symbol without its
// last 3 characters, ",", those 3; then ",", the FieldCode's field letters,
// and the from and to days as yyyymmdd. symbol is the service symbol's first
// 9 characters without trailing blanks.
std::string BuildFuturesRequest(const HistoryTask& task, const std::string& symbol);

// Runs the pass. The database is entered once, before the first entry.
// "try a" at the database's entry notes "f" and ends the pass with the error
// value unchanged, the entries it did not fetch left for the next run (no
// later pass takes them: awaiting_futures); "SYMBOL" notes "S", "VALID" notes "V"; "TECHNICAL
// DIF" asks the page again once (its reply read like any other) and then ends
// the pass with the error value -5, noting "T" when the second answer says
// the same.
void RunFuturesPass(Run& run, HistoryTask& task);

}  // namespace qm

#endif  // QM_HISTORY_FUTURES_PASS_H_
