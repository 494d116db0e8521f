// How hub tells the outcome of a run, and its exit status, from what qmlink
// left: how qmlink ended, the block it handed back and whether the
// continuation record is there. One table, so that the report, runs.log and
// the exit status always agree.
#ifndef QM_HUB_RUN_OUTCOME_H_
#define QM_HUB_RUN_OUTCOME_H_

#include <string>

namespace hub {

// What a run left, as hub finds it afterwards.
struct RunFacts {
  // Exited 0; or ended by a stop signal (SIGTERM, SIGINT, SIGHUP) after it
  // handed back, which it does on such a signal as on Esc.
  bool qmlink_ended_well = false;
  int stop_signal = 0;             // that stop signal; 0 when none
  std::string run_outcome;         // the block's RunOutcome (run/shared_block.h)
  std::string logon_error;         // the block's LogonError
  std::string task_letter;         // the letter hub gave
  int update_flag = 0;             // the block's UpdateFlag
  bool continuation_written = false;  // lastupdt.dat written by this run
  bool stopped_by_hub = false;        // the time limit, or a signal passed on
  bool package_in_use = false;        // qmlink could not take the package's lock
  std::string resume_command;      // what goes on with the task: "hub run DIR --resume"
  bool history = false;            // the summary's issues are histories
  int issues_failed = 0;           // the summary's issues in error (RunSummary::in_error)
  int issue_count = 0;
};


struct Outcome {
  int exit_status;
  std::string text;  // for the report and runs.log
};

Outcome OutcomeOf(const RunFacts& facts);

}  // namespace hub

#endif  // QM_HUB_RUN_OUTCOME_H_
