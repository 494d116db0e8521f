// The splits of the days only TICKVAULT gives. A TICKVAULT report is as
// traded and announces no split; the quote history announces each split on
// the page of its days, but its daily pages reach back 22 pages (about a
// year) and it keeps no weeks. So for a report of days that no quote-history
// page of the entry covers (a daily stock's days before page 22; a stock's
// weeks; an issue only TICKVAULT has; an option, which splits with its
// stock), the monthly quote-history page of each year (";IBM 25 M") is asked
// for its split notices, from within TICKVAULT: a ";" request is answered
// wherever the caller is, ending with the prompt of that place, so the
// dialogue stands where it stood. The notices are kept with the issue's
// others (split_basis.h) and the report's lines adjusted as the quote
// history's are (tickvault_page.h); nothing of the pages but their notices is
// read.
#ifndef QM_HISTORY_SPLIT_YEARS_H_
#define QM_HISTORY_SPLIT_YEARS_H_

#include <cstdint>
#include <string>

#include "history/history_state.h"
#include "run/run.h"

namespace qm {

// The symbol the quote history knows the splits of an issue by, from its
// type letter: a stock (S) or an issue only TICKVAULT has (W, a stock or a
// fund) its own (QuoteSymbol); an option (O) its stock's, the root before
// its month and strike letters ("IBMAP" gives "IBM"); empty for the kinds
// that never split (funds, bonds, treasury issues, averages, indexes,
// futures) and for an option symbol of 2 characters or fewer.
std::string SplitSymbol(const IssueRecord& issue);

// The year (since 1900) whose monthly page holds the notice of a split on
// day: the page of a year holds the splits from its February to the next
// January (the notice goes with the month before the split's), so the year
// of the month before day's. The splits from the day after first to last are
// on the pages from SplitPageYear(first) to SplitPageYear(last), asked newest
// first.
int32_t SplitPageYear(int16_t day);

enum class SplitYears : int8_t {
  kTold = 0,         // the notices are kept, as far as the quote history tells them
  kUnavailable = 1,  // the quote history is down: noted "h", the entry waits for the next run
  kFailed = 2,       // a wait failed: the error value is its status
};

// Asks the quote history, for the entry at hand whose report gives the days
// from first to last, the notices of the splits after first up to the end of
// the last page asked (at most one request a year, newest first), when the
// quote history does not cover those days: a daily stock's only when first
// lies before page 22 (CountHistoryPages), since the quote-history pass reads
// the pages of the newer days. Nothing is asked for a kind that never splits
// (SplitSymbol empty). The notices dated after first are kept and noted "*"
// as the quote-history pages' are (TakeSplitNotices). task.splits_told_after
// becomes the day after which every split is told (kNoDay: every split after
// first). Odd cases:
// - "SYMBOL": a stock or TICKVAULT issue the quote history does not know is
//   no stock (every stock of the service is in the quote history): it has no
//   splits. An option whose stock it does not know: none is told (kLastDay).
// - "THROUGH": the years before the quote history's first day (the date the
//   refusal names) have no page, and older years are not asked: splits after
//   that first day are told. So are those after the first day of 1979 when
//   the days reach further back (monthly pages reach back to 1979). A split
//   within the quote history's first month stands on no page (its notice
//   would go with the month before): those days are taken as the pages give
//   them.
// - any other refusal ("RE-ENTER", "INVALID"): splits after the January
//   after that year are told.
// - "TRY AGAIN", or the quote history found down earlier in the run: noted
//   "h" (once); the report is not to be asked, so that no day of an unknown
//   basis is written: the entry stays pending for the next run.
// - a wait that fails after its retry: kFailed, the error value its status.
SplitYears AskSplitYears(Run& run, HistoryTask& task, int16_t first, int16_t last);

// After the report's pages: when a row they filled lies before
// task.splits_told_after, a split no page told may lie after it, and the
// issue is noted "u" (once). The rows are kept, adjusted for the splits told.
void NoteUntoldSplits(HistoryTask& task);

}  // namespace qm

#endif  // QM_HISTORY_SPLIT_YEARS_H_
