// The history files held against the service host's own market. The host
// knows every market day, split and holiday of the issues it prices; from it
// this unit makes the records a PriceFile is to hold after the history task
// fetched a range (every market day of the range, prices as the pages print
// them and adjusted once for every split up to the last run's date, volumes
// as each format scales them) and compares a package's files with them row
// by row. Rows the task cannot give, by the rules of its pages, are marked
// with the reason and the note that must then stand in the notes.
#ifndef QM_TESTS_HARNESS_HISTORY_TRUTH_H_
#define QM_TESTS_HARNESS_HISTORY_TRUTH_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/market/market.h"
#include "platform/price_history.h"

namespace qm::harness {

// An issue of a test package as its issue record names it.
struct TruthIssue {
  const char* name;
  char type;
  const char* symbol;
  char period;
  char field_code;
};

// What the task was asked for an issue: the days of its ranges (their union,
// from the first run's from day to the last run's to day) and the date of the
// last run that asked for it. from is also the first run's column origin,
// which decides what a TICKVAULT carry finds. Every split of the market up to
// that date is in the prices of every row before it, whichever pages the runs
// read.
struct Promise {
  int16_t from = 0;
  int16_t to = 0;
  int16_t today = 0;
};

// The oldest weekday of the 22nd daily quote-history page on today, as far
// back as the history task asks the quote history (program day numbers).
int16_t QuoteHistoryReach(int16_t today);

// One record the file is to hold. An optional one may be missing: the pages
// cannot give it (why), and then note, when not 0, stands under the issue.
// volume_slack: how far beyond a whole one the stored volume may lie from
// the record's, where the day may have come from either of two pages that
// scale it differently (a stock's day older than the quote history reaches
// now, which an earlier run had from it in rounded hundreds, TICKVAULT gives
// in shares) and a split has multiplied the rounding since.
struct TruthRow {
  PriceRecord record;
  bool optional = false;
  const char* why = "";
  char note = 0;
  double volume_slack = 0;
};

// The records of issue for promise, oldest first, from market: the host's
// synthetic one, with the issues of a data folder's CSV files when it read
// one (LoadPriceFiles), as the host that served the runs had it.
std::vector<TruthRow> ExpectedRows(const qmhost::Market& market, const TruthIssue& issue,
                                   const Promise& promise);

// The first day (program day numbers) the market prices issue on: a data
// file's first day, a futures contract's or a bond's first trading day; 0
// for an issue priced on every day.
int16_t FirstPricedDay(const qmhost::Market& market, const TruthIssue& issue);

// Rows checked and rows differing over many files and runs, with the first
// differences told in words.
struct Figure {
  int64_t rows_checked = 0;
  int64_t rows_differing = 0;
  int64_t files = 0;
  int64_t runs = 0;
  std::map<std::string, int64_t> expected;  // documented differences met, by why
  std::vector<std::string> differences;     // the first few of each file, for the failure report
  std::map<std::string, int64_t> per_file;  // rows differing by file, over the runs

  // Counts a row differing in file (the issue's name and period).
  void Differ(const std::string& file, const std::string& what);
};

// Holds issue record number n of disk (the issue file "issues.dat" and the
// files under "history/") against truth: the issue record's count, first and
// last days agree with its file, which holds at least count records; every
// required row is there with its values; no other day is stored. notes are
// the notes the runs handed back (what autolog.dat gathered). label names the
// run in the differences.
void CheckIssue(const std::map<std::string, std::string>& disk, int16_t n, const TruthIssue& issue,
                const std::vector<TruthRow>& truth, const std::string& notes, const std::string& label,
                Figure& figure);

// Holds issue record number n of disk against what any market row is: a
// market day (daily), no price or volume below 0, the close from the low to
// the high (where the layout has them), the days ascending, the issue record
// agreeing with its file. Each record is a row checked; each that is not so,
// a row differing. For runs whose pages a faulty line changed: a changed
// digit can make another row that could be, which only the truth tells.
void CheckPlausible(const std::map<std::string, std::string>& disk, int16_t n, const TruthIssue& issue,
                    const std::string& label, Figure& figure);

// The figure as one line: "rows checked N, rows differing M (goal 0), runs R, files F".
std::string FigureLine(const Figure& figure);

}  // namespace qm::harness

#endif  // QM_TESTS_HARNESS_HISTORY_TRUTH_H_
