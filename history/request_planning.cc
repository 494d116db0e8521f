#include "history/request_planning.h"

#include <algorithm>
#include <cstdio>

#include "history/history_files.h"
#include "history/history_notes.h"
#include "line/reply_text.h"
#include "line/wait.h"
#include "platform/dates.h"
#include "platform/price_history.h"
#include "run/fixed_field.h"

namespace qm {

namespace {

constexpr char kTickvaultTypes[] = "OBSTMWX";
constexpr int32_t kSymbolLength = 9;

// A blank service symbol takes the name and a blank in its first 9
// characters.
void FillSymbol(IssueRecord& issue) {
  if (issue.symbol.empty() || issue.symbol[0] == '\0' || issue.symbol[0] == ' ') {
    issue.symbol.resize(kRecordSymbolLength, ' ');
    issue.symbol.replace(0, kSymbolLength, FixedField(issue.name, kRecordNameLength) + " ");
  }
}

// Works on its own copy, so deciding which pass takes an entry leaves the caller's blank symbol as
// it was.
std::string FilledSymbolOf(IssueRecord issue) {
  FillSymbol(issue);
  return ServiceSymbol(issue);
}

// The entries of the group that starts at taken[at]: those after it with the
// same record number.
size_t GroupEnd(const HistoryTask& task, const std::vector<size_t>& taken, size_t at) {
  // Only neighbours in the list count: record numbers 3, 3, 5, 3 make three groups.
  const int16_t n = EntryAt(task.record, taken[at]).record_number;
  size_t end = at + 1;
  while (end < taken.size() && EntryAt(task.record, taken[end]).record_number == n) ++end;
  return end;
}

// The stored first day, as a day the columns can start at.
int16_t StoredFirst(const IssueRecord& r) { return std::max(r.first_day, kFirstDay); }

// How far before its last stored day an issue appended to is loaded: about
// three weeks of records, enough for a page's lines to meet one.
int32_t AppendReach(char period) {
  if (period == 'M') return 100;
  if (period == 'W') return 28;
  return 21;
}

}  // namespace

bool IsAverageSymbol(const std::string& symbol) {
  return symbol == "IND" || symbol == "65" || symbol == "TRN" || symbol == "UTL";
}

std::string ServiceSymbol(const IssueRecord& issue) {
  return std::string(TrimTrailing(std::string_view(issue.symbol).substr(0, kSymbolLength)));
}

bool FailureRecorded(Run& run) { return run.State<CommFailures>().saved_error != 0; }

bool PassMayTake(Database db, const HistoryEntry& e) {
  switch (db) {
    case Database::kQuoteHistory:
      return e.marker != kMarkerNoEarlier && e.state == 'S' && (e.period == 'D' || e.period == 'M');
    case Database::kAverages:
      return e.marker != kMarkerNoEarlier && e.state == 'X' && e.period == 'D';
    case Database::kFutures:
      return (e.marker == kMarkerNone || e.marker == kMarkerFuturesPart) &&
             (e.state == 'X' || e.state == 'V') && e.period == 'D';
    case Database::kTickvault:
      return e.state != '\0' &&
             std::string_view(kTickvaultTypes).find(e.state) != std::string_view::npos;
  }
  return false;
}

bool SomePassTakes(const HistoryEntry& e) {
  for (Database db : {Database::kQuoteHistory, Database::kAverages, Database::kFutures,
                      Database::kTickvault}) {
    if (PassMayTake(db, e)) return true;
  }
  return false;
}

std::vector<size_t> TakenEntries(Run& run, HistoryTask& task, Database db) {
  std::vector<size_t> taken;
  const size_t count = HistoryEntryCount(task.record);
  for (size_t k = 0; k < count; ++k) {
    const HistoryEntry e = EntryAt(task.record, k);
    if (!PassMayTake(db, e)) continue;
    if (k < task.awaiting_futures.size() && task.awaiting_futures[k]) continue;
    if (db == Database::kAverages || db == Database::kFutures) {
      IssueRecord issue;
      const bool average = PeekIssueRecord(run, task, e.record_number, issue) &&
                           IsAverageSymbol(FilledSymbolOf(issue));
      if (FailureRecorded(run)) return taken;
      if ((db == Database::kAverages) != average) continue;
    }
    taken.push_back(k);
  }
  return taken;
}

void SetIssueGrouping(HistoryTask& task, const std::vector<size_t>& taken, size_t at) {
  task.k = taken[at];
  task.entry = EntryAt(task.record, task.k);
  task.entry_at_start = task.entry;
  const int32_t number = task.entry.record_number;
  const int32_t previous = at > 0 ? EntryAt(task.record, taken[at - 1]).record_number : -1;
  const int32_t next = at + 1 < taken.size() ? EntryAt(task.record, taken[at + 1]).record_number : -1;
  task.new_issue = number != previous;
  task.last_of_issue = number != next;
}

void FinishGroup(HistoryTask& task, const std::vector<size_t>& taken, size_t at) {
  task.entry.state = kEntryFinished;
  for (size_t g = at + 1; g < GroupEnd(task, taken, at); ++g) {
    HistoryEntry e = EntryAt(task.record, taken[g]);
    e.state = kEntryFinished;
    PutTaskEntry(task, taken[g], e);
  }
}

bool PrepareIssue(Run& run, HistoryTask& task, const std::vector<size_t>& taken, size_t at) {
  if (!task.new_issue) return task.issue_ready;
  task.issue_ready = false;
  task.group_has_data = false;
  task.append_mode = false;
  const HistoryEntry& e = task.entry;
  if (!ReadIssueRecord(run, task, e.record_number)) {
    if (FailureRecorded(run)) return false;
    task.issue_key = MissingIssueKey(e.record_number, e.period);
    NoteProblem(task, kNoteBadFile);
    FinishGroup(task, taken, at);
    return false;
  }
  IssueRecord& r = task.issue;
  FillSymbol(r);
  task.issue_key = IssueKeyFor(r, e.period);
  if (r.period != e.period) {
    // The issue record names a file of another period.
    NoteProblem(task, kNoteRequestProblem);
    FinishGroup(task, taken, at);
    return false;
  }
  if (const auto holder = task.file_holders.find(PriceFileKey(r));
      holder != task.file_holders.end() && holder->second != e.record_number) {
    // Its name gives the file of an issue before it in the IssueFile: one of
    // the two would overwrite the other's prices.
    NoteProblem(task, kNoteFileShared);
    FinishGroup(task, taken, at);
    return false;
  }
  // The columns cover every entry of the group, so that no entry's days
  // fall outside them.
  const size_t end = GroupEnd(task, taken, at);
  int16_t start = e.from_day;
  int16_t last = e.to_day;
  for (size_t g = at + 1; g < end; ++g) {
    const HistoryEntry o = EntryAt(task.record, taken[g]);
    start = std::min(start, o.from_day);
    last = std::max(last, o.to_day);
  }
  task.requested_start = start;
  task.requested_end = last;
  task.stored_count = std::max<int16_t>(r.record_count, 0);
  task.append_after = 0;
  task.notices.clear();
  if (task.stored_count > 0) {
    if (r.last_day < start && end == at + 1) {
      task.append_mode = true;
      // The last stored records come into the columns too: the first new day
      // may carry the last stored close, and the pages' lines of the stored
      // days tell the basis of the file's prices (split_basis.h).
      task.append_after = r.last_day;
      start = static_cast<int16_t>(std::max<int32_t>(kFirstDay, r.last_day - AppendReach(e.period)));
    } else {
      // History older than all that is stored is asked up to the stored
      // first day: a page's line of a stored day tells the basis of the
      // stored prices, which splits the older pages do not announce may
      // have adjusted. (A month into the next month: a to day in January asks
      // the year before's page.)
      if (end == at + 1 && e.to_day < StoredFirst(r) && r.first_day <= r.last_day) {
        task.entry.to_day = e.period == 'M' ? static_cast<int16_t>(std::min<int32_t>(r.first_day + 31, kLastDay))
                                            : r.first_day;
      }
      start = std::min(start, StoredFirst(r));
      if (r.last_day > last) last = static_cast<int16_t>(r.last_day - 1);
    }
  }
  task.range_start = start;
  task.range_end = last;
  task.column_top = ColumnTopFor(e.period, start, last);
  task.issue_ready = true;
  return true;
}

void SizeAndLoad(Run& run, HistoryTask& task) {
  task.price_file = PriceFileName(run.shared.HistoryPath, task.issue);
  task.columns.Size(task.column_top);
  if (task.append_mode) task.new_issue = false;
  if (task.stored_count == 0) return;
  if (task.append_mode) {
    if (LoadLastRecords(run, task) || FailureRecorded(run)) return;
    // Fewer records than the count: appended after them, the new records
    // would follow records of no day. The file is rewritten instead.
    const IssueRecord& r = task.issue;
    task.append_mode = false;
    task.append_after = 0;
    task.new_issue = true;
    task.range_start = std::min(task.range_start, StoredFirst(r));
    task.column_top = ColumnTopFor(task.entry.period, task.range_start, task.range_end);
    task.columns.Size(task.column_top);
  }
  int32_t read = 0;
  const bool whole = LoadStoredHistory(run, task, &read);
  if (whole || FailureRecorded(run)) return;
  NoteProblem(task, kNoteBadFile);
  if (read < task.stored_count) {
    // The records the issue record counts are not all there (a file
    // deleted, another HistoryPath): what can be read is kept and the issue
    // is fetched again from its first stored day.
    task.stored_count = static_cast<int16_t>(read);
    task.entry.from_day = std::min(task.entry.from_day, StoredFirst(task.issue));
  }
}

bool PrepareQuoteIssue(Run& run, HistoryTask& task, const std::vector<size_t>& taken, size_t at) {
  if (!PrepareIssue(run, task, taken, at)) return false;
  HistoryEntry& e = task.entry;
  if (task.new_issue) {
    // The limit is on what is asked for: the stored history the range is
    // widened over may be longer.
    if (ColumnTopFor(e.period, task.requested_start, task.requested_end) > kMaxRequestRows) {
      NoteProblem(task, kNoteRequestProblem);
      FinishGroup(task, taken, at);
      task.issue_ready = false;
      task.error_value = kEntryGivenUp;
      return false;
    }
    SizeAndLoad(run, task);
    if (FailureRecorded(run)) return false;
  }
  task.page_count = e.marker;
  // Appended to, the pages are read back to the stored last day, so that
  // one of them shows the basis the stored prices are on.
  task.fetch_from = task.append_after != 0 ? std::min(e.from_day, task.append_after) : e.from_day;
  if (e.marker == kMarkerNone || e.marker > kMaxPageMarker) {
    if (e.period == 'M') {
      const CalendarDate to = DayToCalendar(e.to_day);
      task.page_count = static_cast<int16_t>(YearOf(e.to_day) - (to.month == 1 ? 1 : 0));
    } else {
      task.page_count = CountHistoryPages(task, e.to_day);
    }
  }
  if (e.period == 'M') {
    // A monthly line is stored under the last trading day of its month: the
    // rounds stop once the from day's month is reached. Moved on every run,
    // a resumed entry asks no more than one that was never cut off.
    const CalendarDate from = DayToCalendar(task.fetch_from);
    if (from.year != 0) {
      int16_t day = task.fetch_from;
      while (day < kLastDay && DayToCalendar(static_cast<int16_t>(day + 1)).month == from.month) ++day;
      task.fetch_from = day;
    }
  }
  return true;
}

// Estimates a day's page at twelve weekdays a page, counted back from the last weekday before
// today and leaving out every thirtieth step, beginning with the first. With today 12/22/26, the
// day 12/21 gives 0 / 12 + 1 = page 1, and 12/01 leaves 13 counted weekdays, so 13 / 12 + 1 = page
// 2.
int16_t CountHistoryPages(const HistoryTask& task, int16_t day) {
  int32_t d = int32_t{task.today} - 1;
  while (IsWeekend(d)) --d;
  int32_t count = 0;
  for (int32_t n = 0; day < d; ++n, --d) {
    if (!IsWeekend(d) && n % 30 != 0) ++count;
  }
  return static_cast<int16_t>(std::min<int32_t>(count / 12 + 1, INT16_MAX));
}

std::string QuoteSymbol(const IssueRecord& issue) {
  const std::string& s = issue.symbol;
  const size_t blank = s.find(' ');
  return blank == std::string::npos ? s.substr(0, kSymbolLength) : s.substr(0, blank);
}

std::string MonthsRequest(const std::string& prefix, const std::string& symbol, int32_t year) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%02d", static_cast<int>(year % 100));
  return prefix + symbol + " " + digits + " M";
}

std::string BuildQuoteRequest(const HistoryTask& task, const std::string& prefix) {
  const std::string symbol = QuoteSymbol(task.issue);
  const HistoryEntry& e = task.entry;
  if (e.period == 'M') return MonthsRequest(prefix, symbol, task.page_count);
  if (e.from_day == e.to_day && task.fetch_from == e.from_day) return BuildDayRequest(task, prefix, e.from_day);
  return prefix + symbol + " P" + std::to_string(task.page_count);
}

std::string BuildDayRequest(const HistoryTask& task, const std::string& prefix, int16_t day) {
  return prefix + QuoteSymbol(task.issue) + " " + DayToDate(day);
}

}  // namespace qm
