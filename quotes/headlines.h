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
// is in TICKVAULT, which takes no headline request. A failed request (Esc,
// the carrier lost, a time-out), or a carrier lost before the pass, ends it
// with the headlines of every flagged issue listed in the news list still
// owed: the result is the wait status that ended it, and the caller keeps
// them in the continuation. Headlines that cannot be written (a full disk)
// are cut back to the last whole issue and noted under the issue with the
// disk's note, and so is a reply that holds no headline page (the code-28
// mark and a headline line after it) for an issue the news list named, with
// a communications problem:
// neither would come out differently if asked again by the same task. The
// run status is not changed. Returns 0 when no headline is owed.
[[nodiscard]] int16_t FetchHeadlines(Run& run, QuoteTask& task);

}  // namespace qm

#endif  // QM_QUOTES_HEADLINES_H_
