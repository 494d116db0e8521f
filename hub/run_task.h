// One task run in a package as `hub run` runs it, for the commands that make
// their own task (`hub run`, `hub history`): the task written into the
// block, qmlink started in the package folder, what came back reported, the
// run appended to runs.log, and hub's exit status from the outcome; and the
// options the two commands share.
#ifndef QM_HUB_RUN_TASK_H_
#define QM_HUB_RUN_TASK_H_

#include <string>

#include "hub/block_io.h"
#include "hub/commands.h"
#include "hub/package.h"
#include "hub/package_lock.h"

namespace CLI {
class App;
class Validator;
}  // namespace CLI

namespace hub {

struct RunChoices {
  std::string dir;     // the package folder
  double timeout = 0;  // seconds; 0 for none
  bool trace = false;  // the line trace to DIR/trace/<time>.txt
  bool quiet = false;  // no progress lines
  std::string prices;  // --prices: the folder of CSV files the service host serves
};

// Adds --timeout, --trace, --quiet and --prices, after the command's own
// options, into choices.
void AddRunChoiceOptions(CLI::App& cmd, RunChoices& choices);

// The check of an option that takes a date MM/DD/YY (IsQuoteDate).
CLI::Validator QuoteDateCheck();
// The check of an option that takes a number above 0 (and below a
// thousand million) of unit: "--timeout takes a number of seconds above 0,
// not "0"".
CLI::Validator AboveZero(const std::string& option, const std::string& unit);

// Runs task in choices.dir, whose block LockPackage read as block and json
// under lock, and sets hub.status from the outcome (commands.h). qmlink
// inherits the lock and takes it over (package_lock.h); hub keeps holding it
// until the run is recorded. The task's phone entries, when given, are the
// run's only: the block's own come back afterwards. After a quote or history
// task, prints the run's summary (run_summary.h). An interactive run whose
// standard input can bring no key (/dev/null, closed) is refused at once with
// kExitUsage. With a prices folder (--prices, or the package's Prices
// setting) the line is the service host serving it, once it has checked the
// folder; a folder it cannot serve ends the command before qmlink starts.
// False when qmlink was not started (hub.status says why).
bool RunTaskInPackage(const Task& task, const RunChoices& choices, const qm::SharedBlock& block,
                      const Json& json, const PackageLock& lock, Hub& hub);

// False, with kExitUsage and the reason on hub.err, for an interactive run
// (not automated) whose standard input can bring no key: no terminal, no
// pipe or file of keys (/dev/null, closed).
[[nodiscard]] bool CanAsk(bool automated, Hub& hub);

// The command that goes on with a stopped task of dir: "hub run DIR
// --resume", with " --auto" for an automated one (DIR shell-quoted when it
// needs to be).
std::string ResumeCommand(const std::string& dir, bool automated);

}  // namespace hub

#endif  // QM_HUB_RUN_TASK_H_
