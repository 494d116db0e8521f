// News headlines: after the quotes, the latest headlines of every issue that
// the user flagged for news and that a current-quotes reply listed as having
// news are asked of the news database and copied to headline.dat, one block
// per issue in list order.
#ifndef QM_QUOTES_HEADLINES_H_
#define QM_QUOTES_HEADLINES_H_

#include <string>

#include "run/run.h"
#include "quotes/quote_state.h"

namespace qm {

inline const std::string kHeadlineFile = "headline.dat";

// The headline pass over the issues of earlier runs of the list that wait in
// task.earlier_news, then the task's own. headline.dat is created (with
// task.date_line first) when the first headline reply arrives and is left
// untouched when none does; since it is made anew, a continuation asks again
// the headlines of the issues its earlier runs wrote, which would otherwise
// be lost with the older file. "//QMNEWS" is entered first when the service
// is in TICKVAULT, which takes no headline request. A failed request ends the
// pass; every flagged issue listed in the news list that got no headlines
// then gets an entry note (Esc, carrier lost or a communications problem),
// as it does when the carrier was lost before the pass; headlines that
// cannot be written (a full disk) are cut back to the last whole issue and
// noted the same way, with the disk's note. The run status is not changed.
void FetchHeadlines(Run& run, QuoteTask& task);

}  // namespace qm

#endif  // QM_QUOTES_HEADLINES_H_
