#include "hub/run_outcome.h"

#include "hub/commands.h"
#include "hub/package.h"
#include "run/shared_block.h"

namespace hub {

Outcome OutcomeOf(const RunFacts& f) {
  if (f.package_in_use) return {kExitPackageInUse, "the package is in use by another run"};
  if (!f.qmlink_ended_well)
    return {kExitQmlinkFailed, f.stopped_by_hub ? "qmlink stopped before it handed back"
                                                : "qmlink failed"};
  const std::string& o = f.run_outcome;
  if (o == qm::kOutcomeLineNotOpened) return {kExitLineNotOpened, "the line could not be opened"};
  if (o == qm::kOutcomeNoLogon) return {kExitNoLogon, "could not log on"};
  if (o == qm::kOutcomeNoNumbers) return {kExitNoLogon, "could not log on: no phone numbers"};
  if (f.continuation_written)
    return {kExitStoppedEarly, "stopped early; the rest is in data/lastupdt.dat (hub run --resume)"};
  if (o == qm::kOutcomeLeft) return {kExitNotDone, "left before logon"};
  if (o != qm::kOutcomeTaskRun) return {kExitQmlinkFailed, "qmlink said nothing of the run"};
  // A quote or history task that did everything sets UpdateFlag; one that
  // stopped without leaving its continuation lost the rest of its list.
  if ((IsQuoteLetter(f.task_letter) || IsHistoryLetter(f.task_letter)) && f.update_flag != -1)
    return {kExitNotDone, "stopped early and the rest of the list was lost: run it again"};
  return {kExitComplete, "complete"};
}

}  // namespace hub
