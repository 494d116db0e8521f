// hub's side of the history task: the task record it writes for the issues
// a user chooses (letter "N", then a 9-byte entry per issue record), and an
// issue's price history file read back and shown as a table or as RFC 4180
// CSV, in the units a user reads.
#ifndef QM_HUB_HISTORY_VIEW_H_
#define QM_HUB_HISTORY_VIEW_H_

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "hub/block_io.h"
#include "platform/price_history.h"
#include "run/issue_record.h"

namespace hub {

// What `hub history` asks for. period 0: every period; from and to
// mm/dd/yy, empty for the defaults; names empty: every issue.
struct HistoryChoice {
  char period = 0;
  std::string from, to;
  std::vector<std::string> names;
};

// One entry of the task: the issue record (from 1) and its range.
struct ChosenIssue {
  int16_t record_number = 0;
  qm::IssueRecord issue;
  int16_t from_day = 0, to_day = 0;
};

// The issue records of issue_file that choice names, each with its range:
// to, else the trading day before today (today as mm/dd/yy); from, else the
// day after the issue's last stored day, else a year (daily), two years
// (weekly) or ten years (monthly) before the to day. An issue whose range
// is empty (its history is up to date) is left out. False with error for a
// name no record has, a date that is none, or a from day after the to day.
[[nodiscard]] bool ChooseHistoryIssues(const std::string& issue_file, const HistoryChoice& choice,
                                       const std::string& today, std::vector<ChosenIssue>& chosen,
                                       std::string& error);

// "N", a blank (the menu program's), then one entry per chosen issue, its
// state letter the issue's type letter, its marker 0.
std::string HistoryTaskRecord(const std::vector<ChosenIssue>& chosen);

// An issue's price history: its record and the valid records of its file.
struct IssueHistory {
  int16_t record_number = 0;
  qm::IssueRecord issue;
  std::string path;
  bool file_found = false;  // the price file could be read
  size_t file_bytes = 0;    // its length
  std::vector<qm::PriceRecord> records;
};

// Reads the history of the issue named name (case as in the file, trailing
// blanks ignored) of period from the package whose issue file and
// HistoryPath are given: its record count of records, as the next run would
// load them (a missing or shorter file gives what it has). False with error
// when there is no such issue record; the error names the periods of the
// issue's other records.
[[nodiscard]] bool ReadIssueHistory(const std::string& issue_file_path,
                                    const std::string& history_path, const std::string& name,
                                    char period, IssueHistory& history, std::string& error);

// Why the history cannot be drawn or shown as the issue record has it: the
// record counts no records, or the file is missing, empty or holds no whole
// record though it counts some; "" when records were read.
std::string HistoryFileProblem(const IssueHistory& history);

// The date of a day number as yyyy-mm-dd; "" for no day (0 or less).
std::string IsoDate(int16_t day);

// The column names of a FieldCode's records: "date", then those it holds of
// "open", "high", "low", "close", "volume", "open_interest".
std::vector<std::string> HistoryColumnNames(char field_code);

// A record's fields as text by those columns: the date yyyy-mm-dd, prices
// in their shortest decimals, volume and open interest as integers.
std::vector<std::string> HistoryFields(char field_code, const qm::PriceRecord& record);

// The history as one JSON object: the issue (name, type, symbol, period,
// field_code, record_count as its issue record counts them, file), then
// "columns" (HistoryColumnNames) and "records", each with every key of
// date, open, high, low, close, volume, open_interest: prices and counts as
// numbers, null where the layout holds no such field; dates yyyy-mm-dd.
Json HistoryJson(const IssueHistory& history);

// The history as a table with a heading line, columns right-aligned.
void PrintHistoryTable(std::ostream& out, const IssueHistory& history);
// The history as RFC 4180 CSV: a header row, then a row per record, each
// line ended by CR LF, a field quoted when it holds a comma, quote or line
// end.
void PrintHistoryCsv(std::ostream& out, const IssueHistory& history);

}  // namespace hub

#endif  // QM_HUB_HISTORY_VIEW_H_
