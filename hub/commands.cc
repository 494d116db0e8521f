#include "hub/commands.h"

#include <algorithm>

#include <CLI/CLI.hpp>

namespace hub {

namespace {

constexpr const char* kDescription =
    "hub: the least a menu program must do to drive qmlink. It makes a package\n"
    "folder, writes one task into its block, starts qmlink on it, and shows\n"
    "what came back. Without a line of the user's, port N is the service host\n"
    "qmhost beside hub (QMLINK_COM<N>=exec:qmhost --stdio); with --prices FOLDER\n"
    "(or the package's Prices setting) it serves the CSV price files of FOLDER.";

constexpr const char* kFooter =
    "Exit status: 0 done (hub run: the task completed); 1 not done (a file\n"
    "could not be read or written; hub run: left before logon, or the rest of\n"
    "the list was lost: run it again); 2 usage; hub run also 3 stopped early\n"
    "(resume with --resume), 4 could not log on, 5 the line could not be\n"
    "opened, 6 qmlink failed (its status 1 or 3, or a signal).\n"
    "Environment: QMLINK (the qmlink to start; default beside hub),\n"
    "QMLINK_COM<N> (the line of port N: a device, tcp:HOST:PORT or exec:COMMAND).";

}  // namespace

int Hub::Fail(int exit_status, const std::string& message) {
  err << "hub: " << message << "\n";
  status = exit_status;
  return status;
}

// The commands, each defined in its NAME_command.cc. A new command is its
// file, its declaration here and its line in the table.
void AddInitCommand(CLI::App& app, Hub& hub);
void AddRunCommand(CLI::App& app, Hub& hub);
void AddHistoryCommand(CLI::App& app, Hub& hub);
void AddShowCommand(CLI::App& app, Hub& hub);
void AddLogCommand(CLI::App& app, Hub& hub);
void AddSettingsCommand(CLI::App& app, Hub& hub);
void AddSetCommand(CLI::App& app, Hub& hub);
void AddQuotesCommand(CLI::App& app, Hub& hub);
void AddIssuesCommand(CLI::App& app, Hub& hub);
void AddCheckCommand(CLI::App& app, Hub& hub);

const std::vector<AddCommand>& Commands() {
  static const std::vector<AddCommand> commands = {
      AddInitCommand,
      AddRunCommand,
      AddHistoryCommand,
      AddShowCommand,
      AddLogCommand,
      AddSettingsCommand,
      AddSetCommand,
      AddQuotesCommand,
      AddIssuesCommand,
      AddCheckCommand,
  };
  return commands;
}

int HubMain(const std::vector<std::string>& args, Hub& hub) {
  CLI::App app(kDescription, "hub");
  app.footer(kFooter);
  app.set_version_flag("--version", "hub " QM_VERSION);
  app.require_subcommand(1, 1);
  app.fallthrough(false);
  app.failure_message([](const CLI::App*, const CLI::Error& e) {
    return "hub: " + std::string(e.what()) + " (hub --help says more)\n";
  });
  for (AddCommand add : Commands()) add(app, hub);
  // CLI11 takes the arguments last first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  hub.status = kExitComplete;
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e, hub.out, hub.err);
    return code == 0 ? kExitComplete : kExitUsage;
  }
  return hub.status;
}

}  // namespace hub
