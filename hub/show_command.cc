// hub show DIR: what the last run handed back.
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "hub/commands.h"
#include "hub/report.h"
#include "hub/runs_log.h"

namespace hub {

void AddShowCommand(CLI::App& app, Hub& hub) {
  auto dir = std::make_shared<std::string>();
  CLI::App* cmd = app.add_subcommand(
      "show", "shows the values the last run handed back and the files it wrote");
  cmd->add_option("DIR", *dir, "the package folder")->required();
  cmd->callback([dir, &hub] {
    // The files the last run wrote: those changed since it began. Without a
    // run on record, none.
    timespec since{};
    const std::vector<RunRecord> runs = ReadRunRecords(*dir);
    if (runs.empty() || !ParseLocalTimeText(runs.back().start, since)) {
      ::clock_gettime(CLOCK_REALTIME, &since);
    } else {
      hub.out << "last run     " << runs.back().start.substr(0, 19) << ": " << runs.back().outcome
              << "\n";
    }
    std::string error;
    if (!PrintHandBack(hub.out, *dir, since, error)) hub.Fail(kExitNotDone, error);
  });
}

}  // namespace hub
