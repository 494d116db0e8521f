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

// The headline pass. headline.dat is created (with task.date_line first) when
// the first headline reply arrives and is left untouched when none does. A
// failed request ends the pass; the run status is not changed. Asks nothing
// once the carrier was lost.
void FetchHeadlines(Run& run, QuoteTask& task);

}  // namespace qm

#endif  // QM_QUOTES_HEADLINES_H_
