// Starting qmlink on a package: the line each port leads to when the user has
// named none (the service host beside hub), and one qmlink process run in
// the package folder until it ends.
#ifndef QM_HUB_LAUNCH_H_
#define QM_HUB_LAUNCH_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace hub {

// Ports 1 to this have a default line.
inline constexpr int16_t kDefaultLinePorts = 4;

// The text as one word of the shell: in single quotes, each quote inside
// written '\''.
std::string ShellQuoted(const std::string& text);

// The program name beside hub_path (hub's own path).
std::string Beside(const std::string& hub_path, const std::string& name);

// The line of the service host beside hub: "exec:'PATH' --stdio", and with
// a prices folder (an absolute path) " --data-dir 'FOLDER'": each path one
// quoted word of the shell, whatever it holds.
std::string DefaultLine(const std::string& hub_path, const std::string& prices_folder = "");

// Gives each of ports 1 to kDefaultLinePorts whose QMLINK_COM<N> is unset the
// service host beside hub.
void SetDefaultLines(const std::string& hub_path);

// How long qmlink is given to hand back after it was asked to stop (by a
// signal passed on or the time limit) before it is killed: nothing may wait
// for ever.
inline constexpr double kStopGraceSeconds = 30;

// Where the block's ComPort leads, as qmlink will open it (after
// SetDefaultLines): "port 1: exec:...", or what is wrong with the port.
std::string LineOfPort(const std::string& com_port);

struct Launch {
  std::string qmlink;  // the program
  std::string dir;     // the package folder, its working folder
  std::string block;   // the block's path, its one argument
  std::vector<std::pair<std::string, std::string>> env;  // set in its environment
  double time_limit = 0;  // seconds; 0: none. Then SIGTERM, as Esc would stop it.
  // The package lock hub holds, inherited by qmlink and named to it in
  // QMLINK_LOCK_FD; -1 for none.
  int lock_fd = -1;
};

struct Ended {
  bool started = false;  // false: fork failed (error says why)
  int code = 0;          // its exit status, or 128 + the signal that ended it
  bool signalled = false;
  bool timed_out = false;  // the time limit was reached
  int passed_signal = 0;   // the last SIGINT, SIGTERM or SIGHUP passed on
  bool killed = false;     // it did not end within kStopGraceSeconds
  std::string error;
};

// Runs qmlink as launch says and waits for it to end. SIGINT, SIGTERM and
// SIGHUP that hub receives meanwhile are passed on to it.
Ended RunQmlink(const Launch& launch);

}  // namespace hub

#endif  // QM_HUB_LAUNCH_H_
