// hub run DIR [options]: one task written into the block and run by qmlink.
#include <time.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "driver/block_file.h"
#include "hub/commands.h"
#include "hub/launch.h"
#include "hub/package.h"
#include "hub/prices.h"
#include "hub/report.h"
#include "hub/run_outcome.h"
#include "hub/run_task.h"
#include "hub/runs_log.h"
#include "run/last_update.h"

namespace hub {

namespace fs = std::filesystem;

namespace {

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

timespec WallNow() {
  timespec t{};
  ::clock_gettime(CLOCK_REALTIME, &t);
  return t;
}

// DIR/trace/YYYYMMDD-HHMMSS.txt for a run started at t (a second run in the
// same second gets a number after it).
std::string TracePathFor(const std::string& dir, const timespec& t) {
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
  bool read = false;
  qm::SharedBlock block;
  Json json;
  std::string error;
};

// Puts the block's own phone entries back after a run that used others.
void RestorePhones(const std::string& dir, const qm::SharedBlock& before, HandedBack& after,
                   const Task& task, Hub& hub) {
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

// What the run left, from the block qmlink handed back.
RunFacts FactsAfter(const Ended& ended, const Task& task, const HandedBack& handed,
                    const timespec& start) {
  RunFacts facts;
  facts.qmlink_ended_well = !ended.signalled && ended.code == 0;
  facts.task_letter = task.letter;
  facts.stopped_by_hub = ended.timed_out || ended.passed_signal != 0;
  if (!handed.read) {
    facts.qmlink_ended_well = false;
    return facts;
  }
  const qm::SharedBlock& after = handed.block;
  facts.run_outcome = after.RunOutcome;
  facts.update_flag = after.UpdateFlag;
  facts.continuation_written = WrittenSince(qm::LastUpdatePath(after), start);
  return facts;
}

void RunTask(const RunOptions& o, Hub& hub) {
  Task task;
  task.letter = o.letter;
  task.date = o.date.empty() ? TodayText() : o.date;
  task.parameters = o.params;
  task.automated = o.automated;
  if (o.phone1_given) task.phone1 = o.phone1;
  if (o.phone2_given) task.phone2 = o.phone2;
  qm::SharedBlock block;
  Json json;
  std::string error;
  if (!ReadBlock(o.choices.dir, block, json, error)) {
    hub.Fail(kExitNotDone, error);
    return;
  }
  if (o.resume && !ReadContinuation(block, task, error)) {
    hub.Fail(kExitNotDone, NoContinuationMessage(o.choices.dir, error));
    return;
  }
  (void)RunTaskInPackage(task, o.choices, block, json, hub);
}

}  // namespace

bool RunTaskInPackage(const Task& task, const RunChoices& o, const qm::SharedBlock& before,
                      const Json& json, Hub& hub) {
  // The prices are checked before the task is written: a folder the host
  // cannot serve leaves the package as it was.
  if (!ServePrices(hub, before.ComPort, PricesFolder(o.prices, json), false)) return false;
  std::string error, task_record;
  if (!WriteTask(o.dir, task, before, json, task_record, error)) {
    hub.Fail(kExitNotDone, error);
    return false;
  }
  Launch launch;
  const char* qmlink = std::getenv("QMLINK");
  launch.qmlink = qmlink != nullptr && *qmlink != '\0' ? qmlink : Beside(hub.self, "qmlink");
  launch.dir = o.dir;
  launch.block = fs::absolute(fs::path(o.dir) / kBlockName).string();
  launch.time_limit = o.timeout;
  SetDefaultLines(hub.self);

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
  after.read = ReadBlock(o.dir, after.block, after.json, after.error);
  Outcome outcome{kExitQmlinkFailed, "qmlink could not be started: " + ended.error};
  if (ended.started) {
    if (ended.timed_out) hub.err << "hub: the time limit of " << o.timeout << " s was reached\n";
    if (ended.killed)
      hub.err << "hub: qmlink did not hand back within " << kStopGraceSeconds
              << " s and was killed\n";
    hub.out << "qmlink ended with status " << ended.code << "\n";
    outcome = OutcomeOf(FactsAfter(ended, task, after, start));
    if (ended.timed_out) outcome.text += " (time limit reached)";
    if (ended.passed_signal != 0)
      outcome.text += std::string(" (") + ::strsignal(ended.passed_signal) + " passed on)";
    if (after.read) {
      PrintHandBack(hub.out, o.dir, after.block, start);
    } else {
      hub.err << "hub: " << after.error << "\n";
    }
  } else {
    hub.err << "hub: " << outcome.text << "\n";
  }
  hub.out << "outcome      " << outcome.text << " (exit " << outcome.exit_status << ")\n";
  RestorePhones(o.dir, before, after, task, hub);
  record.outcome = outcome.text;
  record.exit_status = outcome.exit_status;
  if (!AppendRunRecord(o.dir, record, error)) hub.err << "hub: " << error << "\n";
  hub.status = outcome.exit_status;
  return ended.started;
}

void AddRunChoiceOptions(CLI::App& cmd, RunChoices& choices) {
  cmd.add_option("--timeout", choices.timeout,
                 "end the run cleanly (as Esc would) after this many seconds")
      ->type_name("SECONDS")
      ->check(CLI::PositiveNumber);
  cmd.add_flag("--trace", choices.trace, "write the line trace to DIR/trace/<time>.txt");
  cmd.add_flag("--quiet", choices.quiet, "no progress lines on standard error");
  cmd.add_option("--prices", choices.prices,
                 "serve the CSV price files of this folder (the service host's --data-dir); "
                 "default: the package's Prices setting")
      ->type_name("DIR");
}

CLI::Validator QuoteDateCheck() {
  return CLI::Validator(
      [](std::string& text) {
        return IsQuoteDate(text) ? std::string() : "\"" + text + "\" is not a date MM/DD/YY";
      },
      "");
}

void AddRunCommand(CLI::App& app, Hub& hub) {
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
      cmd->add_option("--date", o->date, "the quote date of the quote letters; today")
          ->type_name("MM/DD/YY")
          ->check(QuoteDateCheck());
  CLI::Option* params =
      cmd->add_option("--params", o->params, "the rest of the task record, given whole")
          ->type_name("TEXT");
  cmd->add_flag("--auto", o->automated, "an automated (unattended) run");
  cmd->add_flag("--resume", o->resume,
                "go on with the task that stopped early, from the package's "
                "data/lastupdt.dat: a quote task as an \"X\" task, a history task whole")
      ->excludes(task)
      ->excludes(date)
      ->excludes(params);
  CLI::Option* phone1 =
      cmd->add_option("--phone1", o->phone1,
                      "the first phone entry of this run: network digit (1 Tymnet, 2 Telenet, "
                      "3 direct) and number")
          ->type_name("ENTRY");
  CLI::Option* phone2 =
      cmd->add_option("--phone2", o->phone2, "the second phone entry of this run")->type_name("ENTRY");
  AddRunChoiceOptions(*cmd, o->choices);
  cmd->callback([o, phone1, phone2, &hub] {
    o->phone1_given = phone1->count() > 0;
    o->phone2_given = phone2->count() > 0;
    RunTask(*o, hub);
  });
}

}  // namespace hub
