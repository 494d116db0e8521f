// hub log DIR [--last N] [--json]: the last runs of DIR/runs.log as a table
// or as one JSON document.
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "hub/commands.h"
#include "hub/run_task.h"
#include "hub/runs_log.h"

namespace hub {

void AddLogCommand(CLI::App& app, Hub& hub) {
  struct Options {
    std::string dir;
    size_t last = 20;
    bool json = false;
  };
  // The parser writes into these fields and runs the callback after this function has returned, so
  // the callback's copy of the pointer keeps them alive. hub is held by reference and must outlive
  // app.
  auto o = std::make_shared<Options>();
  CLI::App* cmd = app.add_subcommand("log", "lists the last runs: their times, task, exit "
                                            "status, outcome, line and trace");
  cmd->add_option("DIR", o->dir, "the package folder")->required();
  cmd->add_option("--last", o->last, "how many runs (20)")->check(AboveZero("--last", "runs"));
  cmd->add_flag("--json", o->json, "the runs as one JSON document");
  cmd->callback([o, &hub] {
    const std::vector<RunRecord> runs = ReadRunRecords(o->dir);
    // Comes before the test for an empty log, so --json prints a JSON document even when there are
    // no runs.
    if (o->json) {
      hub.out << RunRecordsJson(runs, o->last).dump(2) << "\n";
      return;
    }
    if (runs.empty()) {
      hub.out << "no runs in " << o->dir << "/" << kRunsLogName << "\n";
      return;
    }
    PrintRunTable(hub.out, runs, o->last);
  });
}

}  // namespace hub
