// What the stand-in menu program knows of a package folder: the block file
// with its settings, the issue file, the data and history folders, and how a
// task is written into the block before qmlink runs.
#ifndef QM_HUB_PACKAGE_H_
#define QM_HUB_PACKAGE_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hub/block_io.h"

namespace hub {

inline constexpr const char* kIssueFileName = "issues.dat";

// The task letters hub gives qmlink, with what each runs. qmlink takes any
// other letter as no task; hub refuses it, as a typing error more likely than
// a wish.
struct TaskLetter {
  char letter;
  const char* task;
};
const std::vector<TaskLetter>& TaskLetters();
[[nodiscard]] bool IsTaskLetter(std::string_view letter);
// "C X a t d l (quotes), N s (history), T (terminal), n h (no task)".
std::string TaskLetterList();
// Whether letter is one of the table's that runs the quote task, or the
// history task (whose records, in lastupdt.dat too, begin with it).
[[nodiscard]] bool IsQuoteLetter(std::string_view letter);
[[nodiscard]] bool IsHistoryLetter(std::string_view letter);

// The local date as mm/dd/yy.
std::string TodayText();

// The quote date a run takes when none is given: the latest trading day on or
// before the local date, as mm/dd/yy. On a weekend or a holiday the service
// has no averages or daily closes of today, and its current quotes are the
// last trading day's.
std::string QuoteDayText();

// Whether text is a calendar date written mm/dd/yy (years 00-99 read as
// 2000-2099 for the leap day).
[[nodiscard]] bool IsQuoteDate(std::string_view text);

// One sample issue: type letter, 8-character name, news flag, service symbol,
// and the period of its price history file (a record per issue and period).
struct SampleIssue {
  char type;
  std::string name;
  bool news;
  std::string symbol;
  char period = 'D';
};

// The sample package's issues for a day (a day number): its futures are the
// contracts of crude oil and gold that trade then and for a month or more
// after, so that a package made today prices them.
std::vector<SampleIssue> SampleIssues(int16_t day);
// The contract symbol (root, month code, two-digit year) of the first month
// of cycle (month codes, "FGHJKMNQUVXZ" for every month) that comes at least
// two months after day's month.
std::string FrontContract(std::string_view root, std::string_view cycle, int16_t day);

// The stand-in menu program keeps an issue's news flag in this byte of its
// issue record, one of the bytes that belong to the menu program.
inline constexpr size_t kNewsFlagOffset = 48;

// The 71-byte issue record of a sample issue.
std::string IssueRecordFor(const SampleIssue& issue);
// The 20-byte issue list entry of an issue record.
std::string IssueEntryFor(const std::string& record);
// The issue list of the quote task for the bytes of an issue file: one entry
// for each daily record (an issue's weekly and monthly records name the same
// issue again).
std::vector<std::string> QuoteListFor(const std::string& issue_file);

enum class InitResult : int8_t {
  kCreated = 0,
  kExists = 1,  // dir holds a package already; nothing was changed
  kFailed = 2,
};

// Creates dir with the block, the issue file and the data and history
// folders. A folder that holds a block or an issue file already is left as
// it is (kExists) unless force. On failure, a message in error.
// The sample futures are chosen for day (see SampleIssues).
InitResult InitPackage(const std::string& dir, bool force, int16_t day, std::string& error);

// The task of one run, written into the block.
struct Task {
  std::string letter = "n";
  std::string date;        // mm/dd/yy for the quote tasks
  std::string parameters;  // the rest of the task record, when given whole
  bool automated = false;
  // When set, the phone entries of this run (the caller puts the block's own
  // back afterwards).
  std::optional<std::string> phone1, phone2;
  // When set, the issue list to price (else the whole issue file).
  std::optional<std::vector<std::string>> issues;
};

// The continuation task that a stopped task left in lastupdt.dat under the
// DataPath of block (the package's, as ReadBlock read it): a quote task's,
// letter "X", its date and the entries still to price; a history task's
// (first letter "N" or "s"), its whole task record. Returns false with a
// message in error when there is none or it is malformed.
bool ReadContinuation(const qm::SharedBlock& block, Task& task, std::string& error);

// The task record for a task: the quote letters take the date and the count
// of issues in the list.
std::string TaskRecordFor(const Task& task, size_t issue_count);

// Writes the task into the package's block: TaskRecord, IssueList from the
// issue file, AutoRunCount, and the run values the last run handed back
// (UpdateFlag, AbortMark, RunOutcome, LineError, LogonError, RunNotes)
// cleared, so that what comes back is this run's.
// Returns false with a message in error.
bool WriteTask(const std::string& dir, const Task& task, std::string& error);
// As WriteTask, into the block that ReadBlock read from dir as block and
// json, which is not read again; sets task_record to the TaskRecord written.
bool WriteTask(const std::string& dir, const Task& task, const qm::SharedBlock& block, Json json,
               std::string& task_record, std::string& error);

}  // namespace hub

#endif  // QM_HUB_PACKAGE_H_
