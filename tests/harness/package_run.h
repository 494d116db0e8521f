// Whole qmlink runs on the virtual clock, as the menu program would start
// them: a package (its block's settings, issue file, data and history
// folders) lives on a disk that outlasts the runs, each run gets a fresh
// fake platform and a fresh host line, and a stopped quote task is resumed
// from lastupdt.dat the way `hub run --resume` does it.
#ifndef QM_TESTS_HARNESS_PACKAGE_RUN_H_
#define QM_TESTS_HARNESS_PACKAGE_RUN_H_

#include <functional>
#include <map>
#include <set>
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

// A market day to price, as the quote task and the host spell it.
struct MarketDay {
  const char* quote_date;  // mm/dd/yy
  const char* host_today;  // yyyy-mm-dd
};
// The package's day, without headlines for its news issues.
inline constexpr MarketDay kQuietDay{kQuoteDate, kHostToday};
// A day on which two of its news issues (GE, MSFT) have headlines.
inline constexpr MarketDay kNewsDay{"12/02/26", "2026-12-02"};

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
  // Every row the retrieval notes screen showed while it waited for a key.
  std::set<std::string> notes_rows;
  // What the fake saw: each send with its moment, each key read as (due,
  // read), each line told beside the screen.
  std::vector<std::pair<double, std::string>> sends;
  std::vector<std::pair<double, double>> keys_taken;
  std::vector<std::string> told;
  std::vector<size_t> outputs;  // the length of each of the host's outputs
};

// Runs qmlink once on disk against a host made of host_args: channel 3 opened
// on the issue file, RunDriver, every channel closed, as qmlink's main does.
// prepare may script keys or file faults on the fake before the run starts;
// cuts split the host's output into reads (host_line.h).
// Throws std::runtime_error when the host options are refused or a wait of
// the run never ends (the fake's time limit).
// hostility makes the line hostile once the host falls silent (host_args
// then hold "--mute-after"), from seed. progress_seconds, when not negative,
// is how often the quote task records its progress (else its own pace).
RunOutcome RunQmlink(Disk& disk, SharedBlock& shared, const std::vector<std::string>& host_args,
                     const std::function<void(FakePlatform&)>& prepare = {},
                     Hostility hostility = Hostility::kNone, uint32_t seed = 0,
                     double progress_seconds = -1);
// The same with the host's output cut into reads by cuts (host_line.h).
RunOutcome RunQmlink(Disk& disk, SharedBlock& shared, const std::vector<std::string>& host_args,
                     const std::function<void(FakePlatform&)>& prepare, const LineCuts& cuts);

// The issue keys named in the notes blocks of a retrieval log's text (each
// key cut of its trailing blanks), with the note text after each.
std::multimap<std::string, std::string> LoggedNotes(const std::string& log);
// The same for the rows of the retrieval notes screen.
std::multimap<std::string, std::string> ShownNotes(const std::set<std::string>& rows);

// The issues of list that a quote run left unaccounted for, each as its code
// and what is missing: an issue must be priced (a line of quotes.dat begins
// with its type letter and code, or, for type W, with "W" and its symbol),
// pending (an entry of lastupdt.dat), or named in noted; and an issue whose
// quote line carries the news mark must have its headlines in headline.dat,
// be named in noted, or be owed by a continuation (lastupdt.dat is there).
std::vector<std::string> Unaccounted(const Disk& disk, const SharedBlock& shared,
                                     const std::vector<std::string>& list,
                                     const std::multimap<std::string, std::string>& noted);

// The lines of a text file (CR LF ended), without their ends; a last line
// without its end is kept and marked by a trailing "<cut>".
std::vector<std::string> TextLines(const std::string& text);

}  // namespace qm::harness

#endif  // QM_TESTS_HARNESS_PACKAGE_RUN_H_
