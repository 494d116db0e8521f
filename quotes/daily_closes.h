// Daily closes through the service's historical database "//TICKVAULT" for
// type W issues: the pass walks the database's menu dialogue (daily report,
// end date), then asks for one symbol at a time and writes a close-form line
// from the symbol page's latest dated line, or a note when the service
// rejects the symbol or has no pricing for it.
#ifndef QM_QUOTES_DAILY_CLOSES_H_
#define QM_QUOTES_DAILY_CLOSES_H_

#include <cstdint>

#include "run/run.h"
#include "quotes/quote_state.h"

namespace qm {

// What WriteDailyCloseLine did.
enum class DailyLine : int8_t {
  kNone = 0,     // the reply holds no dated daily line
  kWritten = 1,  // the line is in quotes.dat
  kLost = -1,    // quotes.dat could not take it
};

// Writes the close-form line of the issue at task.i from the daily line that
// follows the header at position h of task.reply (the second line after the
// one holding "Cls/Bid"), or "date not available" when that line is dated
// before the quote date.
DailyLine WriteDailyCloseLine(Run& run, QuoteTask& task, int32_t h);

// The daily-close pass over the type W batch in task.batch_text. Moves task.i
// past every issue of the batch unless the run status became negative; the
// issues the dialogue never reached are passed over with the note "t", one
// whose page holds no dated line with "p". An entry page without "FOR
// DETAILS" is TICKVAULT refusing entry: kRunNoTickvault, and the batch waits
// for a continuation as the other databases' issues do when they refuse. The
// service is left in TICKVAULT (task.database), so that every later batch
// enters its own database again.
void PriceDailyCloses(Run& run, QuoteTask& task);

}  // namespace qm

#endif  // QM_QUOTES_DAILY_CLOSES_H_
