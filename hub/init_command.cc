// hub init DIR [--force] [--date MM/DD/YY]: a new package folder.
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "hub/commands.h"
#include "hub/package.h"
#include "hub/package_lock.h"
#include "platform/dates.h"

namespace hub {

void AddInitCommand(CLI::App& app, Hub& hub) {
  struct Options {
    std::string dir;
    bool force = false;
    std::string date;
  };
  auto o = std::make_shared<Options>();
  CLI::App* cmd = app.add_subcommand(
      "init", "makes a package folder: block.json, issues.dat with sample issues, data/, history/");
  cmd->add_option("DIR", o->dir, "the package folder")->required();
  cmd->add_flag("--force", o->force, "make a new package over one that is there");
  cmd->add_option("--date", o->date,
                  "MM/DD/YY: the day the sample futures contracts are chosen for (default today: "
                  "contracts that trade for a month or more from then)")
      ->check(CLI::Validator(
          [](const std::string& v) { return IsQuoteDate(v) ? "" : "not a date MM/DD/YY: " + v; },
          "MM/DD/YY"));
  cmd->callback([o, &hub] {
    std::string error;
    const int16_t day = qm::DateToDay(o->date.empty() ? TodayText() : o->date);
    // A new package over one that a run is using would be written back
    // over by it, or read half made.
    PackageLock lock;
    if (o->force && !LockPackageFolder(o->dir, hub, lock)) return;
    switch (InitPackage(o->dir, o->force, day, error)) {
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
