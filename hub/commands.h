// hub's command line: one CLI11 parser with a subcommand per command. A
// command is one function in a file of its own (NAME_command.cc) that adds
// its subcommand, options and callback to the parser, registered by one line
// in the table of commands.cc; the callback does the work and leaves the exit
// status in the Hub it is given. Everything a command prints goes to Hub::out
// and Hub::err, so that tests can read it.
#ifndef QM_HUB_COMMANDS_H_
#define QM_HUB_COMMANDS_H_

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace hub {

// hub's exit status. A run's status tells its outcome (run_outcome.h); the
// other commands use 0, 1 (not done: a file could not be read or written)
// and 2 (usage); every command that writes the package 7 when another run
// holds its lock (package_lock.h).
inline constexpr int kExitComplete = 0;
inline constexpr int kExitNotDone = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitStoppedEarly = 3;
inline constexpr int kExitNoLogon = 4;
inline constexpr int kExitLineNotOpened = 5;
inline constexpr int kExitQmlinkFailed = 6;
inline constexpr int kExitPackageInUse = 7;
// A task that ran to the end of its list with issues it could not price
// (or whose history it could not fetch): a symbol in error, no pricing.
inline constexpr int kExitIssuesInError = 8;

struct Hub {
  std::ostream& out;
  std::ostream& err;
  std::string self;  // this program's path: qmlink and qmhost lie beside it
  std::istream* in = nullptr;  // standard input when null
  int status = kExitComplete;

  // Prints "hub: " + message on err and sets status; returns status.
  int Fail(int exit_status, const std::string& message);
};

// Adds one command to app, its callback bound to hub.
using AddCommand = void (*)(CLI::App& app, Hub& hub);

// The commands, in the order --help lists them.
const std::vector<AddCommand>& Commands();

// Parses args (without the program's name) and runs the command they name.
// --help and --version print on out and give 0; a usage error prints on err
// and gives kExitUsage; otherwise the command's status.
int HubMain(const std::vector<std::string>& args, Hub& hub);

}  // namespace hub

#endif  // QM_HUB_COMMANDS_H_
