/*
 * Builds hub's command line and carries out one command. HubMain sets up the parser, lets the
 * functions in the Commands() table add their subcommands to it, and parses the arguments once.
 * The chosen command's callback runs inside that parse and reports through the shared Hub, whose
 * status becomes the return value. Help, version and usage errors leave the parse as exceptions
 * and are turned into hub's own exit statuses.
 */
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

// The numbers repeat the kExit constants of commands.h by hand, so a change there needs one here.
// commands_test.cc searches for the text of statuses 4 and 5 with the line break between them, so
// rewrapping those lines fails it.
constexpr const char* kFooter =
    "Exit status: 0 done (hub run: the task completed, every issue priced);\n"
    "1 not done (a file could not be read or written; hub run: left before\n"
    "logon, or the rest of the list was lost: run it again); 2 usage; hub run\n"
    "and hub history also 3 stopped early (go on with hub run DIR --resume,\n"
    "and --auto for an automated run), 4 could not log on (the cause named),\n"
    "5 the line could not be opened, 6 qmlink failed (its status 1 or 3, or\n"
    "a signal before it handed back), 8 complete, but some issues were not\n"
    "priced or their history not fetched (named in the summary: a symbol in\n"
    "error, no pricing; mend the issue file, a run again meets them again);\n"
    "run, history, set, issues add and remove, init --force also 7 the package\n"
    "is in use by another run (its pid is named; nothing was done).\n"
    "Environment: QMLINK (the qmlink to start; default beside hub),\n"
    "QMLINK_COM<N> (the line of port N: a device, tcp:HOST:PORT or\n"
    "exec:COMMAND; default the service host beside hub); passed on to qmlink:\n"
    "QMLINK_TRACE, QMLINK_SCREEN, QMLINK_QUIET, QMLINK_PAGE_MODE (qmlink --help);\n"
    "COLUMNS (the width of hub show --chart when standard output is no terminal).";

}  // namespace

int Hub::Fail(int exit_status, const std::string& message) {
  err << "hub: " << message << "\n";
  // A later Fail in the same command replaces the status of an earlier one, while both messages
  // stay printed.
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
void AddChartCommand(CLI::App& app, Hub& hub);
void AddCompletionCommand(CLI::App& app, Hub& hub);

const std::vector<AddCommand>& Commands() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<AddCommand> commands = {
      AddInitCommand,
      AddRunCommand,
      AddHistoryCommand,
      AddShowCommand,
      AddChartCommand,
      AddLogCommand,
      AddSettingsCommand,
      AddSetCommand,
      AddQuotesCommand,
      AddIssuesCommand,
      AddCheckCommand,
      AddCompletionCommand,
  };
  return commands;
}

int HubMain(const std::vector<std::string>& args, Hub& hub) {
  CLI::App app(kDescription, "hub");
  app.set_version_flag("--version", "hub " QM_VERSION);
  // At least one and at most one command: an empty command line is a usage error.
  app.require_subcommand(1, 1);
  // An option that a command does not know is refused there and not looked up in the main parser.
  app.fallthrough(false);
  app.failure_message([](const CLI::App*, const CLI::Error& e) {
    // A check that names its option already says it once.
    std::string what = e.what();
    if (const size_t colon = what.find(": "); colon != std::string::npos) {
      // For "--size: --size "100x100" is not a size WxH" the colon is at 6 and named is "--size ",
      // which also stands at 8, so the first 8 characters go. Without such a repeat the text keeps
      // its prefix.
      const std::string named = what.substr(0, colon) + " ";
      if (what.compare(colon + 2, named.size(), named) == 0) what.erase(0, colon + 2);
    }
    return "hub: " + what + " (hub --help says more)\n";
  });
  for (AddCommand add : Commands()) add(app, hub);
  // Set after the commands, which would each take a copy: the exit statuses
  // and the environment stand once, in `hub --help`.
  app.footer(kFooter);
  // The empty filter selects the registered commands; the overload without an argument gives those
  // already parsed, none at this point.
  for (CLI::App* cmd : app.get_subcommands({})) cmd->footer("Exit status and environment: hub --help.");
  // CLI11 takes the arguments last first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  // Reset before the parse, so a Hub used twice does not carry over the old status, and a callback
  // that sets none means success.
  hub.status = kExitComplete;
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    // CLI11 throws for --help and --version too, with code 0, and exit prints those on out. Its
    // nonzero codes are numbers of its own, so they are folded into kExitUsage.
    const int code = app.exit(e, hub.out, hub.err);
    return code == 0 ? kExitComplete : kExitUsage;
  }
  return hub.status;
}

}  // namespace hub
