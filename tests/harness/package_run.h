// Whole qmlink runs on the virtual clock, as the menu program would start
// them: a package (its block's settings, issue file, data and history
// folders) lives on a disk that outlasts the runs, each run gets a fresh
// fake platform and a fresh host line, and a stopped quote task is resumed
// from lastupdt.dat the way `hub run --resume` does it.
#ifndef QM_TESTS_HARNESS_PACKAGE_RUN_H_
#define QM_TESTS_HARNESS_PACKAGE_RUN_H_

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/fake_platform.h"
#include "run/shared_block.h"
#include "tests/harness/host_line.h"

namespace qm::harness {

// The files that outlast a run, by path.
using Disk = std::map<std::string, std::string>;

inline constexpr const char* kQuoteDate = "12/22/26";
inline constexpr const char* kHostToday = "2026-12-22";  // the fake's date

// The settings `hub init` writes, with the package's files under data/ and
// history/ and the issue file issues.dat; the sample issues (all eight
// types) in the issue file.
SharedBlock PackageBlock();
Disk PackageDisk();
// The issue list entries of the package's issue file, as hub gives the
// quote task (its daily records).
std::vector<std::string> PackageIssues(const Disk& disk);

// Writes a quote task into the block as `hub run --task LETTER` does.
void WriteQuoteTask(SharedBlock& shared, char letter, const std::string& date,
                    const std::vector<std::string>& entries, bool automated);
// Turns lastupdt.dat into the next "X" task, as `hub run --resume` does;
// false when there is none or it is not the quote task's.
bool WriteResumeTask(const Disk& disk, SharedBlock& shared, bool automated);

// Writes a history task record (letter, the menu program's character, the
// 9-byte entries) into the block.
void WriteHistoryTask(SharedBlock& shared, const std::string& record, bool automated);
// Makes lastupdt.dat the next task when it holds the history task's record
// (first letter "N" or "s"), as `hub run --resume` does; false otherwise.
bool WriteHistoryResumeTask(const Disk& disk, SharedBlock& shared, bool automated);

struct RunOutcome {
  double seconds = 0;       // virtual time the run took
  std::string screen;       // the last screen, for failure reports
  std::vector<std::string> host_notes;
  bool file_left_open = false;  // a file channel was still open at the hand-back
  bool line_left_open = false;  // the line was still open at the hand-back
  std::vector<size_t> outputs;  // the length of each of the host's outputs
};

// Runs qmlink once on disk against a host made of host_args: channel 3 opened
// on the issue file, RunDriver, every channel closed, as qmlink's main does.
// prepare may script keys or file faults on the fake before the run starts;
// cuts split the host's output into reads (host_line.h). Throws
// std::runtime_error when the host options are refused or a wait of the run
// never ends (the fake's time limit).
RunOutcome RunQmlink(Disk& disk, SharedBlock& shared, const std::vector<std::string>& host_args,
                     const std::function<void(FakePlatform&)>& prepare = {},
                     const LineCuts& cuts = {});

// The lines of a text file (CR LF ended), without their ends; a last line
// without its end is kept and marked by a trailing "<cut>".
std::vector<std::string> TextLines(const std::string& text);

}  // namespace qm::harness

#endif  // QM_TESTS_HARNESS_PACKAGE_RUN_H_
