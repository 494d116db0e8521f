// hub run DIR [options]: one task written into the block and run by qmlink.
#include <time.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "hub/commands.h"
#include "hub/launch.h"
#include "hub/package.h"
#include "hub/report.h"

namespace hub {

namespace fs = std::filesystem;

namespace {

struct RunOptions {
  std::string dir;
  std::string letter = "n";
  std::string date;
  std::string params;
  bool automated = false;
  bool resume = false;
  std::string phone1, phone2;
  bool phone1_given = false, phone2_given = false;
};

std::string Today() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&t, &local);
  char buf[16];
  std::strftime(buf, sizeof buf, "%m/%d/%y", &local);
  return buf;
}

void RunTask(const RunOptions& o, Hub& hub) {
  Task task;
  task.letter = o.letter;
  task.date = o.date.empty() ? Today() : o.date;
  task.parameters = o.params;
  task.automated = o.automated;
  if (o.phone1_given) task.phone1 = o.phone1;
  if (o.phone2_given) task.phone2 = o.phone2;
  std::string error;
  if (o.resume && !ReadContinuation(o.dir, task, error)) {
    hub.Fail(kExitNotDone, error);
    return;
  }
  if (!WriteTask(o.dir, task, error)) {
    hub.Fail(kExitNotDone, error);
    return;
  }
  Launch launch;
  const char* qmlink = std::getenv("QMLINK");
  launch.qmlink = qmlink != nullptr && *qmlink != '\0' ? qmlink : Beside(hub.self, "qmlink");
  launch.dir = o.dir;
  launch.block = fs::absolute(fs::path(o.dir) / kBlockName).string();
  SetDefaultLines(hub.self);

  timespec start{};
  ::clock_gettime(CLOCK_REALTIME, &start);
  const Ended ended = RunQmlink(launch);
  if (!ended.started) {
    hub.Fail(kExitQmlinkFailed, ended.error);
    return;
  }
  hub.out << "qmlink ended with status " << ended.code << "\n";
  if (!PrintHandBack(hub.out, o.dir, start, error)) hub.err << "hub: " << error << "\n";
  hub.status = ended.code == 0 ? kExitComplete : kExitNotDone;
}

}  // namespace

void AddRunCommand(CLI::App& app, Hub& hub) {
  auto o = std::make_shared<RunOptions>();
  CLI::App* cmd = app.add_subcommand("run", "writes one task into the block, runs qmlink on it, "
                                            "shows what came back");
  cmd->add_option("DIR", o->dir, "the package folder")->required();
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
          ->check(CLI::Validator(
              [](std::string& text) {
                return IsQuoteDate(text) ? std::string()
                                         : "\"" + text + "\" is not a date MM/DD/YY";
              },
              ""));
  CLI::Option* params =
      cmd->add_option("--params", o->params, "the rest of the task record, given whole")
          ->type_name("TEXT");
  cmd->add_flag("--auto", o->automated, "an automated (unattended) run");
  cmd->add_flag("--resume", o->resume,
                "go on with the quote task that stopped early, from the package's "
                "data/lastupdt.dat (an \"X\" task)")
      ->excludes(task)
      ->excludes(date)
      ->excludes(params);
  CLI::Option* phone1 =
      cmd->add_option("--phone1", o->phone1,
                      "the first phone entry: network digit (1 Tymnet, 2 Telenet, 3 direct) "
                      "and number")
          ->type_name("ENTRY");
  CLI::Option* phone2 =
      cmd->add_option("--phone2", o->phone2, "the second phone entry")->type_name("ENTRY");
  cmd->callback([o, phone1, phone2, &hub] {
    o->phone1_given = phone1->count() > 0;
    o->phone2_given = phone2->count() > 0;
    RunTask(*o, hub);
  });
}

}  // namespace hub
