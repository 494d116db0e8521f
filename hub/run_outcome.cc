#include "hub/run_outcome.h"

#include "hub/commands.h"
#include "hub/package.h"
#include "notes/note_texts.h"
#include "run/shared_block.h"

namespace hub {

Outcome OutcomeOf(const RunFacts& f) {
  if (f.package_in_use) return {kExitPackageInUse, "the package is in use by another run"};
  if (!f.qmlink_ended_well)
    return {kExitQmlinkFailed, f.stopped_by_hub ? "qmlink stopped before it handed back"
                                                : "qmlink failed"};
  const std::string stopped = f.stop_signal != 0 ? "stopped by " + qm::SignalName(f.stop_signal) : "";
  const std::string& o = f.run_outcome;
  if (o == qm::kOutcomeLineNotOpened) return {kExitLineNotOpened, "the line could not be opened"};
  if (o == qm::kOutcomeNoLogon)
    return {kExitNoLogon, "could not log on" + (f.logon_error.empty() ? "" : ": " + f.logon_error)};
  if (o == qm::kOutcomeNoNumbers) return {kExitNoLogon, "could not log on: no phone numbers"};
  if (f.continuation_written)
    return {kExitStoppedEarly, (stopped.empty() ? std::string("stopped early") : stopped) +
                                   "; the rest is in data/lastupdt.dat: " + f.resume_command};
  if (o == qm::kOutcomeLeft)
    return {kExitNotDone, stopped.empty() ? "left before logon" : stopped + " before logon"};
  if (o != qm::kOutcomeTaskRun) return {kExitQmlinkFailed, "qmlink said nothing of the run"};
  // A quote or history task that did everything sets UpdateFlag; one that
  // stopped without leaving its continuation lost the rest of its list.
  if ((IsQuoteLetter(f.task_letter) || IsHistoryLetter(f.task_letter)) && f.update_flag != -1)
    return {kExitNotDone, (stopped.empty() ? std::string("stopped early") : stopped) +
                              " and the rest of the list was lost: run it again"};
  // The task ran to the end of its list; a run again would meet the same
  // issues in error: they are the user's to mend.
  if (f.issues_failed > 0)
    return {kExitIssuesInError, "complete, but " + std::to_string(f.issues_failed) + " of " +
                                    std::to_string(f.issue_count) +
                                    (f.history ? " histories not fetched" : " issues not priced")};
  return {kExitComplete, "complete"};
}

}  // namespace hub
