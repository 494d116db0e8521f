// hub run DIR [options]: one task written into the block and run by qmlink.
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "driver/block_file.h"
#include "driver/package_lock.h"
#include "hub/commands.h"
#include "hub/launch.h"
#include "hub/package.h"
#include "hub/prices.h"
#include "hub/report.h"
#include "hub/run_outcome.h"
#include "hub/run_summary.h"
#include "hub/run_task.h"
#include "hub/runs_log.h"
#include "hub/settings.h"
#include "quotes/quotes_file.h"
#include "run/last_update.h"

namespace hub {

namespace fs = std::filesystem;

namespace {

// What the command line gave, before it becomes a Task. The two "given" flags tell an entry left
// out from one given as empty text; only a given entry replaces the block's.
struct RunOptions {
  RunChoices choices;
  std::string letter = "n";
  std::string date;
  std::string params;
  bool automated = false;
  bool resume = false;
  std::string phone1, phone2;
  bool phone1_given = false, phone2_given = false;
};

// Uses the wall clock because the result is compared with file change times and written to the log
// as local time; a monotonic clock could serve neither.
timespec WallNow() {
  timespec t{};
  ::clock_gettime(CLOCK_REALTIME, &t);
  return t;
}

// DIR/trace/YYYYMMDD-HHMMSS.txt for a run started at t (a second run in the
// same second gets a number after it).
std::string TracePathFor(const std::string& dir, const timespec& t) {
  // The path returned is relative to DIR, which is how the run record keeps it; the caller makes
  // it absolute for qmlink. If the trace for 20261222-094000 exists, the next name tried ends in
  // "-2.txt", then "-3.txt".
  std::tm local{};
  ::localtime_r(&t.tv_sec, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
  std::string name = std::string("trace/") + buf;
  std::error_code ec;
  fs::create_directories(fs::path(dir) / "trace", ec);
  std::string path = name + ".txt";
  for (int n = 2; fs::exists(fs::path(dir) / path, ec); ++n) path = name + "-" + std::to_string(n) + ".txt";
  return path;
}

// The message when --resume finds no continuation: the last run's outcome
// says whether the task completed or lost the rest of its list.
std::string NoContinuationMessage(const std::string& dir, const std::string& error) {
  // Searches from the newest record back and lets the latest quote task decide; records without a
  // task or with another letter are passed over. If that task's outcome does not contain "lost",
  // the original error is returned unchanged.
  const std::vector<RunRecord> runs = ReadRunRecords(dir);
  for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
    if (it->task.empty() || !IsQuoteLetter(it->task.substr(0, 1))) continue;
    if (it->outcome.find("lost") != std::string::npos)
      return error.substr(0, error.find(':')) +
             ": no continuation record: the last quote task (" + it->start.substr(0, 19) +
             ") stopped early and the rest of its list was lost; run the task again";
    break;
  }
  return error;
}

// The block as qmlink handed it back, read once for the report, the outcome
// and the phone entries; error says why when it could not be read.
struct HandedBack {
  // The JSON is kept beside the parsed block because RestorePhones changes it and writes it back,
  // so the values qmlink handed back are kept.
  bool read = false;
  qm::SharedBlock block;
  Json json;
  std::string error;
};

// Puts the block's own phone entries back after a run that used others.
void RestorePhones(const std::string& dir, const qm::SharedBlock& before, HandedBack& after,
                   const Task& task, Hub& hub) {
  // Entries that this run did not replace are left as they came back. Without a block that could
  // be read there is nothing to put the old entries into, so the user is told that this run's
  // entries stay.
  if (!task.phone1 && !task.phone2) return;
  if (!after.read) {
    hub.err << "hub: the phone entries of this run stay in the block: " << after.error << "\n";
    return;
  }
  if (task.phone1) after.json["Phone1"] = qm::ToJsonText(before.Phone1);
  if (task.phone2) after.json["Phone2"] = qm::ToJsonText(before.Phone2);
  std::string error;
  if (!WriteBlock(dir, after.json, error))
    hub.err << "hub: the phone entries of this run stay in the block: " << error << "\n";
}

bool IsStopSignal(int sig) { return sig == SIGTERM || sig == SIGINT || sig == SIGHUP; }

// What the run left, from the block qmlink handed back.
RunFacts FactsAfter(const Ended& ended, const Task& task, const RunChoices& o,
                    const HandedBack& handed, const timespec& start) {
  // Collects the facts from which OutcomeOf makes the run's result. The exit code and signals are
  // noted first, since they are known even when the block is not.
  RunFacts facts;
  facts.qmlink_ended_well = !ended.signalled && ended.code == 0;
  facts.package_in_use = !ended.signalled && ended.code == qm::kQmlinkExitPackageLocked;
  facts.task_letter = task.letter;
  facts.stopped_by_hub = ended.timed_out || ended.passed_signal != 0;
  facts.resume_command = ResumeCommand(o.dir, task.automated);
  // Without the block even an exit code of 0 does not count as a good end, and the facts that come
  // from the block keep their defaults.
  if (!handed.read) {
    facts.qmlink_ended_well = false;
    return facts;
  }
  const qm::SharedBlock& after = handed.block;
  // qmlink ends by a stop signal once it has handed back (the block then
  // holds this run's RunOutcome, which hub emptied before): the run ended
  // as on Esc, and what it left counts.
  const int sig = ended.signalled ? ended.code - 128 : 0;
  // A signalled end has 128 plus the signal as its code, so 143 gives 15, SIGTERM. An empty
  // RunOutcome means qmlink was stopped before it handed back, and the run then stays a failed
  // one.
  if (IsStopSignal(sig) && !after.RunOutcome.empty()) {
    facts.qmlink_ended_well = true;
    facts.stop_signal = sig;
  }
  facts.run_outcome = after.RunOutcome;
  facts.logon_error = after.LogonError;
  facts.update_flag = after.UpdateFlag;
  // A continuation record left by an earlier run is older than start and does not count.
  facts.continuation_written = WrittenSince(qm::LastUpdatePath(after), start);
  return facts;
}

// Whether keys can come to an interactive run: from a terminal, or from a
// pipe or file a script feeds. /dev/null and a closed standard input give
// none, and the run's first question would take its safe answer at once.
bool KeysCanCome() {
  struct stat st {};
  if (::fstat(STDIN_FILENO, &st) != 0) return false;
  // Asked before the file type is looked at, since a terminal is a character device as well and
  // the last line would turn it down.
  if (::isatty(STDIN_FILENO) == 1) return true;
  return !S_ISCHR(st.st_mode);
}

// The summary of a quote or history run, from what it left.
RunSummary SummaryOf(const std::string& dir, const std::string& task_record,
                     const qm::SharedBlock& before, const HandedBack& after,
                     const timespec& start) {
  // The issue file's name comes from the block as it was before the run, while the issue list and
  // the notes come from the block handed back. A file that cannot be read leaves its part unset.
  RunLeft left;
  left.task_record = task_record;
  left.issue_list = after.block.IssueList;
  left.notes = after.block.RunNotes;
  std::string bytes;
  if (ReadWholeFile(before.IssueFile, bytes)) left.issue_file = std::move(bytes);
  if (ReadWholeFile(dir + "/" + qm::kQuotesFile, bytes)) left.quotes = std::move(bytes);
  const std::string record = qm::LastUpdatePath(after.block);
  // The time is checked first, so that an older continuation record is not summed up as the work
  // of this run.
  if (WrittenSince(record, start) && ReadWholeFile(record, bytes)) left.continuation = std::move(bytes);
  return SummarizeRun(left);
}

void RunTask(const RunOptions& o, Hub& hub) {
  // Turns the options into a Task and passes it on once the package is locked. The lock is a local
  // of this function, so it outlives the whole of RunTaskInPackage, including the writing back of
  // the phone entries.
  Task task;
  task.letter = o.letter;
  task.date = o.date.empty() ? QuoteDayText() : o.date;
  task.parameters = o.params;
  task.automated = o.automated;
  // Before anything is read: the answer is the same whatever the package holds.
  if (!CanAsk(task.automated, hub)) return;
  if (o.phone1_given) task.phone1 = o.phone1;
  if (o.phone2_given) task.phone2 = o.phone2;
  qm::SharedBlock block;
  Json json;
  std::string error;
  // Before the continuation is read: a run that holds the package may be
  // rewriting it.
  PackageLock lock;
  if (!LockPackage(o.choices.dir, hub, lock, block, json)) return;
  // Runs after the lock is taken and the block read, because the continuation is found through the
  // block. A failure here leaves before anything is written to the package.
  if (o.resume && !ReadContinuation(block, task, error)) {
    hub.Fail(kExitNotDone, NoContinuationMessage(o.choices.dir, error));
    return;
  }
  RunTaskInPackage(task, o.choices, block, json, lock, hub);
}

}  // namespace

// Refuses a run that would ask questions nobody can answer, and sets the usage error itself, so a
// caller only has to return. RunTaskInPackage calls it too, for callers that do not come through
// RunTask.
bool CanAsk(bool automated, Hub& hub) {
  if (automated || KeysCanCome()) return true;
  hub.Fail(kExitUsage,
           "this run would ask its questions of a terminal, and standard input is none: run it "
           "on a terminal, or add --auto for an unattended run");
  return false;
}

// Gives a command that can be pasted into a shell. A folder made only of the listed characters
// stays bare, as in "hub run /home/qm --resume"; one with a blank, a quote or a "~" goes through
// ShellQuoted.
std::string ResumeCommand(const std::string& dir, bool automated) {
  const bool plain = dir.find_first_not_of(
                         "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+,:@") ==
                     std::string::npos;
  return "hub run " + (plain ? dir : ShellQuoted(dir)) + " --resume" + (automated ? " --auto" : "");
}

// Carries one task from the written block to the logged outcome. The caller must hold the
// package's lock and pass the block as read under it. The return value only says whether qmlink
// was started; how the run went is in hub.status.
bool RunTaskInPackage(const Task& task, const RunChoices& o, const qm::SharedBlock& before,
                      const Json& json, const PackageLock& lock, Hub& hub) {
  if (!CanAsk(task.automated, hub)) return false;
  // The prices are checked before the task is written: a folder the host
  // cannot serve leaves the package as it was.
  if (!ServePrices(hub, before.ComPort, PricesFolder(o.prices, json), false)) return false;
  std::string error, task_record;
  // Also hands back the task record as text, which the log and the summary use below.
  if (!WriteTask(o.dir, task, before, json, task_record, error)) {
    hub.Fail(kExitNotDone, error);
    return false;
  }
  Launch launch;
  const char* qmlink = std::getenv("QMLINK");
  // A QMLINK variable that is set but empty counts as not set, and the qmlink beside hub is taken.
  launch.qmlink = qmlink != nullptr && *qmlink != '\0' ? qmlink : Beside(hub.self, "qmlink");
  launch.dir = o.dir;
  // Made absolute so that the path holds whatever folder it is opened from.
  launch.block = fs::absolute(fs::path(o.dir) / kBlockName).string();
  launch.time_limit = o.timeout;
  launch.lock_fd = lock.fd();
  SetDefaultLines(hub.self);

  // Taken after the task is written and before qmlink starts. The files listed, the continuation
  // record and the name of the trace all depend on this one time, so moving it past the launch
  // would miss files written early in the run.
  const timespec start = WallNow();
  RunRecord record;
  record.start = LocalTimeText(start);
  record.task = Printable(task_record);
  record.line = LineOfPort(before.ComPort);
  if (o.trace) {
    record.trace = TracePathFor(o.dir, start);
    launch.env.emplace_back("QMLINK_TRACE", fs::absolute(fs::path(o.dir) / record.trace).string());
  }
  if (o.quiet) launch.env.emplace_back("QMLINK_QUIET", "1");

  const Ended ended = RunQmlink(launch);
  record.end = LocalTimeText(WallNow());
  HandedBack after;
  // Read even when qmlink did not start, because the task's phone entries are in the block by then
  // and RestorePhones needs it.
  after.read = ReadBlock(o.dir, after.block, after.json, after.error);
  // Stands only when qmlink did not start; otherwise OutcomeOf replaces it below.
  Outcome outcome{kExitQmlinkFailed, "qmlink could not be started: " + ended.error};
  if (ended.started) {
    if (ended.timed_out) hub.err << "hub: the time limit of " << o.timeout << " s was reached\n";
    if (ended.killed)
      hub.err << "hub: qmlink did not hand back within " << kStopGraceSeconds
              << " s and was killed\n";
    hub.out << "qmlink ended with status " << ended.code << "\n";
    RunFacts facts = FactsAfter(ended, task, o, after, start);
    RunSummary summary;
    // A summary needs a block that was read, a good end, a task that has one, and a RunOutcome
    // saying the task was run. Otherwise the files could still hold the results of an earlier run.
    const bool summed = after.read && facts.qmlink_ended_well && HasSummary(task_record) &&
                        facts.run_outcome == qm::kOutcomeTaskRun;
    if (summed) {
      summary = SummaryOf(o.dir, task_record, before, after, start);
      // The summary's counts go into the facts before OutcomeOf is called, so that issues in error
      // can affect the result.
      facts.history = summary.history;
      facts.issues_failed = summary.in_error;
      facts.issue_count = summary.total;
    }
    outcome = OutcomeOf(facts);
    // These additions become part of the outcome text, so they reach the run log as well as the
    // screen.
    if (ended.timed_out) outcome.text += " (time limit reached)";
    if (ended.passed_signal != 0)
      outcome.text += std::string(" (") + ::strsignal(ended.passed_signal) + " passed on)";
    if (after.read) {
      PrintHandBack(hub.out, o.dir, after.block, start);
      if (summed) PrintSummary(hub.out, summary);
    } else {
      hub.err << "hub: " << after.error << "\n";
    }
  } else {
    hub.err << "hub: " << outcome.text << "\n";
  }
  hub.out << "outcome      " << outcome.text << " (exit " << outcome.exit_status << ")\n";
  // Done after the report, on a started and a failed launch alike, and before the record is
  // appended, so trouble with the log cannot keep the old entries from coming back.
  RestorePhones(o.dir, before, after, task, hub);
  record.outcome = outcome.text;
  record.exit_status = outcome.exit_status;
  // A record that cannot be written is only reported; the exit status stays that of the run.
  if (!AppendRunRecord(o.dir, record, error)) hub.err << "hub: " << error << "\n";
  hub.status = outcome.exit_status;
  return ended.started;
}

// The options write into choices while the command line is parsed, which is after this function
// returns, so the caller must keep the object alive until then.
void AddRunChoiceOptions(CLI::App& cmd, RunChoices& choices) {
  cmd.add_option("--timeout", choices.timeout,
                 "end the run cleanly (as Esc would) after this many seconds")
      ->type_name("SECONDS")
      ->check(AboveZero("--timeout", "seconds"));
  cmd.add_flag("--trace", choices.trace, "write the line trace to DIR/trace/<time>.txt");
  cmd.add_flag("--quiet", choices.quiet, "no progress lines on standard error");
  cmd.add_option("--prices", choices.prices,
                 "serve the CSV price files of this folder (the service host's --data-dir); "
                 "default: the package's Prices setting")
      ->type_name("DIR");
}

CLI::Validator AboveZero(const std::string& option, const std::string& unit) {
  return CLI::Validator(
      [option, unit](std::string& text) {
        // The whole text must be a number: "90s" stops at the "s" and is refused. The comparison
        // of value with itself turns away "nan", and the upper bound turns away "inf".
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        const bool number = !text.empty() && end != nullptr && *end == '\0' && value == value;
        return number && value > 0 && value < 1e9
                   ? std::string()
                   : option + " takes a number of " + unit + " above 0, not \"" + text + "\"";
      },
      "");
}

CLI::Validator QuoteDateCheck() {
  return CLI::Validator(
      [](std::string& text) {
        // For CLI11 an empty string means the value is accepted; other text is the error shown.
        return IsQuoteDate(text) ? std::string() : "\"" + text + "\" is not a date MM/DD/YY";
      },
      "");
}

void AddRunCommand(CLI::App& app, Hub& hub) {
  // Shared because the options point into it and are filled in after this function has returned;
  // the copy in the callback keeps it alive until the command has run.
  auto o = std::make_shared<RunOptions>();
  CLI::App* cmd = app.add_subcommand("run", "writes one task into the block, runs qmlink on it, "
                                            "shows what came back");
  cmd->add_option("DIR", o->choices.dir, "the package folder")->required();
  CLI::Option* task =
      cmd->add_option("--task", o->letter, "the task letter: " + TaskLetterList() + "; n")
          ->type_name("LETTER")
          ->check(CLI::Validator(
              [](std::string& letter) {
                return IsTaskLetter(letter)
                           ? std::string()
                           : "\"" + letter + "\" is not a task letter; the letters are " +
                                 TaskLetterList();
              },
              ""));
  CLI::Option* date =
      cmd->add_option("--date", o->date, "the quote date of the quote letters; the latest trading day up to today")
          ->type_name("MM/DD/YY")
          ->check(QuoteDateCheck());
  CLI::Option* params =
      cmd->add_option("--params", o->params, "the rest of the task record, given whole")
          ->type_name("TEXT");
  cmd->add_flag("--auto", o->automated, "an automated (unattended) run");
  // The continuation record supplies the task, so this flag cannot be given with --task, --date or
  // --params. It can be joined with --auto, the phone entries and the run choices.
  cmd->add_flag("--resume", o->resume,
                "go on with the task that stopped early, from the package's "
                "data/lastupdt.dat: a quote task as an \"X\" task, a history task whole")
      ->excludes(task)
      ->excludes(date)
      ->excludes(params);
  // The entries of this run pass the check of `hub set`.
  auto phone_check = [](const char* setting) {
    return CLI::Validator([setting](std::string& entry) { return CheckSetting(setting, entry); },
                          "");
  };
  CLI::Option* phone1 =
      cmd->add_option("--phone1", o->phone1,
                      "the first phone entry of this run: network digit (1 Tymnet, 2 Telenet, "
                      "3 direct) and number")
          ->type_name("ENTRY")
          ->check(phone_check("Phone1"));
  CLI::Option* phone2 =
      cmd->add_option("--phone2", o->phone2, "the second phone entry of this run")
          ->type_name("ENTRY")
          ->check(phone_check("Phone2"));
  AddRunChoiceOptions(*cmd, o->choices);
  cmd->callback([o, phone1, phone2, &hub] {
    // The counts are known only once parsing is done, so they are read here and not where the
    // options are added.
    o->phone1_given = phone1->count() > 0;
    o->phone2_given = phone2->count() > 0;
    RunTask(*o, hub);
  });
}

}  // namespace hub
