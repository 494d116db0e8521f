// History request planning: which entries a pass takes, how consecutive
// entries of one issue are grouped, how an issue is prepared (its record
// read, its range widened over what is stored, its columns sized and loaded),
// how far back the quote-history pages reach, and the quote-history request.
// The passes (quote_history_pass.h, futures_pass.h, tickvault_pass.h) call
// these for every entry they take.
#ifndef QM_HISTORY_REQUEST_PLANNING_H_
#define QM_HISTORY_REQUEST_PLANNING_H_

#include <cstdint>
#include <string>
#include <vector>

#include "history/history_state.h"
#include "run/run.h"

namespace qm {

// The largest range, in rows, that the quote-history and averages passes
// ask for.
inline constexpr int32_t kMaxRequestRows = 6000;
// The quote-history pages reach back 22 pages of 12 trading days; monthly
// pages go back to 1979 (a year since 1900 above 78).
inline constexpr int16_t kMaxDailyPage = 22;
inline constexpr int16_t kFirstMonthlyYear = 79;

// True for the service symbols of the four averages: IND, 65, TRN, UTL.
bool IsAverageSymbol(const std::string& symbol);

// The issue's service symbol as the requests and the symbol lists know it:
// its first 9 characters without trailing blanks.
std::string ServiceSymbol(const IssueRecord& issue);

// Whether the pass of db takes entry e by its period, state letter and
// marker; the averages and futures passes then tell an average from another
// index (TakenEntries).
bool PassMayTake(Database db, const HistoryEntry& e);
// Whether some pass may take e: a pending state letter that a database
// serves in the entry's period.
bool SomePassTakes(const HistoryEntry& e);

// The entries of task.record that the pass of db takes, in list order,
// but for those awaiting the futures database. The averages and futures
// passes tell an average from another index by the service symbol of the
// entry's issue record (read here; an entry whose record cannot be read
// counts as no average).
std::vector<size_t> TakenEntries(Run& run, HistoryTask& task, Database db);

// Makes entry k of the pass's taken entries the one at hand: task.entry and
// task.entry_at_start from the record, NewIssue when the taken entry before it
// names another issue record (or there is none), LastOfIssue when the taken
// entry after it does. Grouping over the taken entries only keeps an issue
// whose neighbour in the list was not taken from losing its write.
void SetIssueGrouping(HistoryTask& task, const std::vector<size_t>& taken, size_t at);

// For a NewIssue entry: reads its issue record (range-checked: a number
// beyond the issue file notes "F" and gives false), fills a blank service
// symbol with the name, sets IssueKey, forgets the split notices of the issue
// before, and sets the range over the from and to days of every entry of the
// group, then either AppendMode (one entry, stored last day before the
// range: the range then starts some weeks before the stored last day, whose
// records are loaded to compare and carry, and append_after is that day) or
// the range widened over the stored days (an entry alone that asks only for
// days before the stored first day asks up to that day), and ColumnTop. An
// entry whose
// period is not its record's is noted "V", and one whose PriceFile name an
// issue before it in the IssueFile gives too (task.file_holders) "D"; both
// finish their group and give false. For a later entry of the issue: true
// when the issue was prepared. May record a failure (see FailureRecorded).
bool PrepareIssue(Run& run, HistoryTask& task, const std::vector<size_t>& taken, size_t at);

// The issue's columns sized for its range, the PriceFile named and, when
// records are stored, loaded: in AppendMode its last records (LoadLastRecords),
// otherwise all of them. Clears NewIssue in AppendMode. A file that holds
// fewer records than the issue record counts (missing, cut short, another
// HistoryPath) is noted "F", never appended to: what it holds is loaded, the
// stored count becomes what was read, and the entry's from day goes back to
// the issue's first stored day, so that the file is fetched whole again and
// rewritten. Records outside the columns are noted "F" too.
void SizeAndLoad(Run& run, HistoryTask& task);

// Whether a failure of a file (or the issue file) stopped the task.
bool FailureRecorded(Run& run);

// Finishes the entry at hand and the rest of its group in the record: every
// state letter a blank. For entries that cannot be worked on.
void FinishGroup(HistoryTask& task, const std::vector<size_t>& taken, size_t at);

// PrepareIssue, then for a NewIssue entry the range check (a group asking
// for more than kMaxRequestRows rows is noted "V", finished, and the error
// value set to 10) and SizeAndLoad. Then PageCount: the entry's marker, or
// when that is 0 or above 250, CountHistoryPages(to day) for a daily entry
// and the to day's year (since 1900, one less in January) for a monthly one.
// A monthly entry's from day moves to the last day of its month. False when
// the entry is not to be fetched.
bool PrepareQuoteIssue(Run& run, HistoryTask& task, const std::vector<size_t>& taken, size_t at);

// The number of 12-line pages back from yesterday's trading day to day: the
// weekdays before it, less one in every 30 days, divided by 12, plus 1.
int16_t CountHistoryPages(const HistoryTask& task, int16_t day);

// The quote-history or averages request for the entry at hand: prefix and
// QuoteSymbol, then " " and the date for a one-day daily entry, " P" and
// PageCount for another daily one, or MonthsRequest for a monthly one.
std::string BuildQuoteRequest(const HistoryTask& task, const std::string& prefix);

// The request for the one day's line: prefix, QuoteSymbol, " " and the date
// ("IBM 01/03/25").
std::string BuildDayRequest(const HistoryTask& task, const std::string& prefix, int16_t day);

// The symbol the quote-history and averages requests name: the service
// symbol up to its first blank (its first 9 characters when it has none).
std::string QuoteSymbol(const IssueRecord& issue);

// The request for the months of a year (since 1900): prefix, symbol, " ", the
// year's last two digits and " M" ("IBM 05 M").
std::string MonthsRequest(const std::string& prefix, const std::string& symbol, int32_t year);

}  // namespace qm

#endif  // QM_HISTORY_REQUEST_PLANNING_H_
