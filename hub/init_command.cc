// hub init DIR [--force]: a new package folder.
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "hub/commands.h"
#include "hub/package.h"

namespace hub {

void AddInitCommand(CLI::App& app, Hub& hub) {
  struct Options {
    std::string dir;
    bool force = false;
  };
  auto o = std::make_shared<Options>();
  CLI::App* cmd = app.add_subcommand(
      "init", "makes a package folder: block.json, issues.dat with sample issues, data/, history/");
  cmd->add_option("DIR", o->dir, "the package folder")->required();
  cmd->add_flag("--force", o->force, "make a new package over one that is there");
  cmd->callback([o, &hub] {
    std::string error;
    switch (InitPackage(o->dir, o->force, error)) {
      case InitResult::kCreated:
        hub.out << "package created in " << o->dir << "\n";
        break;
      case InitResult::kExists:
        hub.Fail(kExitUsage, error);
        break;
      case InitResult::kFailed:
        hub.Fail(kExitNotDone, error);
        break;
    }
  });
}

}  // namespace hub
