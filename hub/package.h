// What the stand-in menu program knows of a package folder: the block file
// with its settings, the issue file, the data and history folders, and how a
// task is written into the block before qmlink runs.
#ifndef QM_HUB_PACKAGE_H_
#define QM_HUB_PACKAGE_H_

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace hub {

inline constexpr const char* kBlockName = "block.json";
inline constexpr const char* kIssueFileName = "issues.dat";

// One sample issue: type letter, 8-character name, news flag, service symbol.
struct SampleIssue {
  char type;
  const char* name;
  bool news;
  const char* symbol;
};

const std::vector<SampleIssue>& SampleIssues();

// The stand-in menu program keeps an issue's news flag in this byte of its
// issue record, one of the bytes that belong to the menu program.
inline constexpr size_t kNewsFlagOffset = 48;

// The 71-byte issue record of a sample issue.
std::string IssueRecordFor(const SampleIssue& issue);
// The 20-byte issue list entry of an issue record.
std::string IssueEntryFor(const std::string& record);

// Creates dir with the block, the issue file and the data and history
// folders. Returns false with a message in error.
bool InitPackage(const std::string& dir, std::string& error);

// The task of one run, written into the block.
struct Task {
  std::string letter = "n";
  std::string date;        // mm/dd/yy for the quote tasks
  std::string parameters;  // the rest of the task record, when given whole
  bool automated = false;
  // When set, replace the block's phone entries (kept for later runs).
  std::optional<std::string> phone1, phone2;
  // When set, the issue list to price (else the whole issue file).
  std::optional<std::vector<std::string>> issues;
};

// The continuation task that a stopped quote task left in the package's
// lastupdt.dat: letter "X", its date and the entries still to price. Returns
// false with a message in error when there is none or it is malformed.
bool ReadContinuation(const std::string& dir, Task& task, std::string& error);

// The task record for a task: the quote letters take the date and the count
// of issues in the list.
std::string TaskRecordFor(const Task& task, size_t issue_count);

// Writes the task into the package's block: TaskRecord, IssueList from the
// issue file, AutoRunCount. Returns false with a message in error.
bool WriteTask(const std::string& dir, const Task& task, std::string& error);

}  // namespace hub

#endif  // QM_HUB_PACKAGE_H_
