// The basis an issue's prices are on: the splits the quote-history pages
// announced (each adjusts the prices of the days before it; for a TICKVAULT
// report, the notices asked of the quote history's years, split_years.h),
// and what the records stored by earlier runs say of theirs. A file is to hold one basis:
// every record adjusted once for every split announced up to the last run.
// The page readers record the notices and, where a page's line and a stored
// record meet on one day, the comparison of the two; SettleBasis then brings
// the stored records or the entry's own rows onto the basis of the other, or
// finds that it cannot tell.
#ifndef QM_HISTORY_SPLIT_BASIS_H_
#define QM_HISTORY_SPLIT_BASIS_H_

#include <cstdint>

#include "history/history_state.h"
#include "run/run.h"

namespace qm {

// A split notice: the lines dated before day have their prices multiplied by
// factor (old shares over new) and their volumes divided by it. A notice with
// a factor of 1 or no day changes nothing and is not kept. The same notice
// met twice (it heads every page of an entry that holds it) counts once.
void AddSplitNotice(HistoryTask& task, int16_t day, float factor);

// What a line of day is multiplied by: the product, in the order of their
// days, of the factors of the notices dated after day; 1 for none.
float SplitFactorFor(const HistoryTask& task, int16_t day);

// A page's line met a record loaded from the file on the same day: high, low
// and close are the line's as the entry stores them (adjusted for the
// notices), the row's the record's. The newest and the oldest such days are
// kept for SettleBasis. A record or line without a close compares nothing.
void NoteComparison(HistoryTask& task, int32_t row, float high, float low, float close);

// A row a page filled during the entry at hand (HistoryColumns::stored), until
// SettleBasis has put it on the file's basis; a plain page row (0) afterwards.
inline constexpr uint8_t kRowFetched = 3;

// When the entry's pages compared no line with a record loaded from the
// file and a notice is dated after such a record (the pages stopped before
// the stored days: the quote history's 22 daily pages, or a stop of the
// line), the day whose line would tell the stored records' basis: the
// newest such record with a close and a volume above 0, else the newest with
// a close, else the newest. 0 when a comparison was made, no notice came, or
// every loaded record is on or after the latest notice's day.
int16_t DayToCompare(const HistoryTask& task);

enum class Basis : int8_t {
  kOne = 0,           // the stored records and the entry's rows agree (or nothing to compare)
  kStoredAdjusted = 1,  // the stored records lacked splits the pages announced: now adjusted
  kFetchedAdjusted = 2,  // the entry's rows lacked splits the stored records have: now adjusted
  kUnknown = 3,       // the two differ by no split that is known: the issue is noted "A"
};

// Settles the basis after an entry's pages, before its rows are settled. With
// a comparison, the ratio of the line's prices to the record's says it, when
// high, low and close agree on it: the product of the latest notices after
// that day, and the records loaded from the file are adjusted by it (in
// AppendMode every stored record is then loaded, and the file rewritten); a
// split's ratio of whole numbers up to 10 the other way, and the entry's own
// rows are brought to the records' basis (a TICKVAULT report after the quote
// history's records, adjusted for no split the years asked did not tell; a
// quote-history fetch whose pages do not reach a split the stored records
// have). Any other ratio is a day the service has changed since: the page's
// lines are taken as they are. The newest comparison tells the entry's rows
// and the records from the oldest compared day on; the oldest, when older,
// the records before it (records of an older fetch, before a split, beside
// the quote history's newer ones adjusted for it), its ratio taken after the
// entry's rows are adjusted. Without a comparison, a notice dated after a
// record that is still loaded (DayToCompare) leaves the basis unknown (in the
// TICKVAULT pass only when the report filled a row): the issue is noted "A",
// its entries finished, its file and record left as they were. The entry's
// rows (kRowFetched) become plain page rows. May record a failure (loading the
// whole file).
Basis SettleBasis(Run& run, HistoryTask& task, const std::vector<size_t>& taken, size_t at);

}  // namespace qm

#endif  // QM_HISTORY_SPLIT_BASIS_H_
