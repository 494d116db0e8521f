// The current-quotes database "//RQT": the date request that opens a new
// quotes.dat, the entry into the database, and the batches of types S, M, B,
// O and T. Each batch reply is a table of quote lines, one per symbol; the
// issues' lines are picked out in list order and written as they stand, and
// the reply's list of issues with news marks their lines and fills NewsList.
#ifndef QM_QUOTES_CURRENT_QUOTES_H_
#define QM_QUOTES_CURRENT_QUOTES_H_

#include <cstdint>

#include "run/run.h"
#include "quotes/quote_state.h"

namespace qm {

// A batch whose reply holds a quote table but never its first issue's line
// is asked this many times more; then that issue is passed over.
inline constexpr int16_t kMaxUnmatchedRepeats = 2;

// ",DATE": sets task.date_line to the reply's line from "DATE" and five
// blanks (empty without one) and writes it as the first line of quotes.dat.
// Nothing is written when the request fails.
void RequestDateLine(Run& run, QuoteTask& task);

// "//RQT": a reply without "ENTER" sets kRunNoQuotes (unless the run status
// is already negative); with "ENTER" the service is in the current quotes.
void EnterCurrentQuotes(Run& run, QuoteTask& task);

// Sends task.batch_text and writes the line of every issue found in the
// reply, from task.i on in list order; task.i passes the issues written.
// First enters "//RQT" when the service is in another database (after a
// futures, averages or TICKVAULT batch), where the symbols would be read as
// that database's requests. A reply without a quote table is asked once
// more, then its first issue is passed over with the note "C"; an issue the
// table never lists is passed over with "S" after kMaxUnmatchedRepeats.
void PriceQuoteBatch(Run& run, QuoteTask& task);

// The news scan over task.reply, with h the position after which the quote
// table starts: each entry of the list after "NEWS AV" marks its issue's
// quote line with "n" and joins task.news_list.
void ScanNewsList(QuoteTask& task, int32_t h);

}  // namespace qm

#endif  // QM_QUOTES_CURRENT_QUOTES_H_
