// DIR/runs.log: one line for every `hub run`, appended when the run ends, so
// that a user of unattended runs can see afterwards what each did. A line
// holds tab-separated fields: start and end (local time, to the millisecond),
// the task record, the line, the outcome, hub's exit status and the trace
// file (empty when none).
#ifndef QM_HUB_RUNS_LOG_H_
#define QM_HUB_RUNS_LOG_H_

#include <time.h>

#include <ostream>
#include <string>
#include <vector>

#include "hub/block_io.h"

namespace hub {

inline constexpr const char* kRunsLogName = "runs.log";

struct RunRecord {
  std::string start, end;  // "YYYY-MM-DD HH:MM:SS.mmm"
  std::string task;
  std::string line;
  std::string outcome;
  int exit_status = 0;
  std::string trace;
};

// The local time of t as a RunRecord writes it, and back (false when text is
// not such a time).
std::string LocalTimeText(const timespec& t);
[[nodiscard]] bool ParseLocalTimeText(const std::string& text, timespec& t);

// The record as one line (no line end); tabs and line ends inside fields
// become blanks. ParseRunRecord reads it back; false for a malformed line.
std::string RunRecordLine(const RunRecord& r);
[[nodiscard]] bool ParseRunRecord(const std::string& line, RunRecord& r);

// Appends r to DIR/runs.log. False with a message in error.
[[nodiscard]] bool AppendRunRecord(const std::string& dir, const RunRecord& r,
                                   std::string& error);
// The well-formed records of DIR/runs.log, oldest first (none when missing).
std::vector<RunRecord> ReadRunRecords(const std::string& dir);

// A task record as runs.log keeps it (report.h's Printable) in words:
// "quotes, 14 issues, 12/22/26", "quotes resumed, 8 issues, 12/22/26",
// "history, 4 issues, daily" (periods joined by "/"), "terminal session",
// "log on and off"; any other record as it stands.
std::string TaskWords(const std::string& printable_record);

// The last count records as a table with a heading, each task in words.
void PrintRunTable(std::ostream& out, const std::vector<RunRecord>& records, size_t count);

// The last count records as one JSON object: "runs", oldest first, each with
// start and end (yyyy-mm-ddThh:mm:ss.mmm, local time), task (the task
// record), task_letter, line, outcome, exit_status (a number) and trace
// (null when none).
Json RunRecordsJson(const std::vector<RunRecord>& records, size_t count);

}  // namespace hub

#endif  // QM_HUB_RUNS_LOG_H_
