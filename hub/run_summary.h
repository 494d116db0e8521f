// What became of each issue of a quote or history run, as hub tells it
// after the run: how many of the task's issues were priced (or had their
// history fetched), and each one that was not, or that the run noted, with
// the reason. It is read from what the run left: the notes text qmlink hands
// back (RunNotes), quotes.dat for a quote task (a service's "SYMBOL NOT
// FOUND" line prices nothing), and the continuation record for the issues
// still to do.
#ifndef QM_HUB_RUN_SUMMARY_H_
#define QM_HUB_RUN_SUMMARY_H_

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace hub {

// What the summary is made from; the texts are the files' bytes.
struct RunLeft {
  std::string task_record;              // as hub wrote it
  std::vector<std::string> issue_list;  // the block's IssueList, as handed back
  std::string issue_file;               // the issue file (the history task's names)
  std::string quotes;                   // quotes.dat (quote tasks)
  std::string notes;                    // the block's RunNotes
  std::string continuation;             // lastupdt.dat, when this run wrote it, else ""
};

enum class Fate : int8_t {
  kDone = 0,     // priced, or its history fetched; listed only when noted
  kFailed = 1,   // not priced or fetched, for the reason given; a new run meets it again
  kPending = 2,  // still to do: the continuation record holds it
};

struct IssueFate {
  std::string name;  // "IBM", or for a history entry "IBM daily"
  Fate fate = Fate::kDone;
  std::vector<std::string> reasons;  // the notes' texts, or the quote line's
};

struct RunSummary {
  bool history = false;
  int32_t total = 0;  // the task's issues (history: issue records and periods)
  int32_t done = 0;
  int32_t failed = 0;
  // Of those failed, the ones in error: the issue itself is at fault (a
  // symbol in error, no pricing), not the day asked (a quote date the
  // service has no prices of: "date not available").
  int32_t in_error = 0;
  int32_t pending = 0;
  std::vector<IssueFate> issues;       // those failed, or noted, in list order
  std::vector<std::string> run_notes;  // notes on the run as a whole
};

// True for the task letters whose runs have a summary: the quote and the
// history tasks'.
[[nodiscard]] bool HasSummary(const std::string& task_record);

// The summary of a run of the task in left.task_record. A note whose code
// says only what the issue's data hold (not traded, a split, data listed as
// NA, incomplete history, earlier dates unavailable) leaves its issue done.
RunSummary SummarizeRun(const RunLeft& left);

// "summary      priced 14 of 15 issues" (history: "fetched 17 of 18
// histories"), then a line per issue listed ("not priced   ZZZQ: symbol in
// error", "noted", "still to do") and per note on the whole run.
void PrintSummary(std::ostream& out, const RunSummary& summary);

}  // namespace hub

#endif  // QM_HUB_RUN_SUMMARY_H_
