// hub show DIR: what the last run handed back.
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "hub/commands.h"
#include "hub/report.h"

namespace hub {

void AddShowCommand(CLI::App& app, Hub& hub) {
  auto dir = std::make_shared<std::string>();
  CLI::App* cmd = app.add_subcommand("show", "shows the values the last run handed back");
  cmd->add_option("DIR", *dir, "the package folder")->required();
  cmd->callback([dir, &hub] {
    std::string error;
    if (!PrintHandBack(hub.out, *dir, timespec{}, error)) hub.Fail(kExitNotDone, error);
  });
}

}  // namespace hub
