// The issue file (71-byte records, run/issue_record.h) as hub edits it: list
// the issues, add one or change its type, symbol and news flag, remove one.
// Every byte of a record that hub does not set comes back as it was read, and
// every other record stays byte for byte as it was.
#ifndef QM_HUB_ISSUES_EDIT_H_
#define QM_HUB_ISSUES_EDIT_H_

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "hub/block_io.h"

namespace hub {

// Prints the records of the file's bytes as a table; a cut-off last record
// is named, not shown.
void PrintIssues(std::ostream& out, const std::string& file);

// The records as one JSON object: "issues", one a record in file order, each
// with record (its number, from 1), name, type, period, symbol (null when
// blank), news (true or false), field_code, record_count, first_day and
// last_day (yyyy-mm-dd, null for none) and the price file under
// history_path; "cut_off_bytes", the bytes of a cut-off last record (0).
Json IssuesJson(const std::string& file, const std::string& history_path);

// The issues' names, each once, in file order.
std::vector<std::string> IssueNames(const std::string& file);

struct IssueChange {
  std::string name;                 // 1-8 characters, no blanks
  std::optional<char> type;         // S X V O B T M W
  std::optional<std::string> symbol;  // up to 10 characters
  std::optional<bool> news;
  char period = 'D';  // of its price history: D, W or M
};

// Checks change: "" when it may be made, else why not.
std::string CheckIssueChange(const IssueChange& change, bool adding);

// Checks the file that AddOrChangeIssue made of file for change: "" when the
// changed (or added) record's price history file is its own, else which
// issue's name gives that file too ("IBM" and "ibm" share IBM.SQD: the
// history task would let one of them write over the other's prices).
std::string CheckPriceFileName(const std::string& changed_file, const IssueChange& change);

// An issue has a record per period of its price history; a record of
// another letter than W or M counts as daily.
//
// The file with the issue named change.name of change.period added at the
// end (its type required; no symbol means the name) or, when it is there,
// changed. Sets added to tell which.
std::string AddOrChangeIssue(const std::string& file, const IssueChange& change, bool& added);

// The file without the issue named name of period; found false (the file
// unchanged) when there is none. (A pending history task names issues by
// record number: the records after it move up.)
std::string RemoveIssue(const std::string& file, const std::string& name, char period,
                        bool& found);

}  // namespace hub

#endif  // QM_HUB_ISSUES_EDIT_H_
