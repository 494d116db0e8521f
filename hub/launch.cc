/*
 * Builds the default command lines for the ports and runs one qmlink process from fork to exit.
 * RunQmlink blocks the signals it cares about, forks, and then waits in a single loop for the
 * child's end, a signal to pass on or the nearest time limit. Asking the child to stop starts a
 * grace period, after which it is killed. The caller's signal mask is put back before it returns.
 */
#include "hub/launch.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "driver/run_driver.h"
#include "platform/file_lock.h"
#include "platform/line_settings.h"

namespace hub {

namespace fs = std::filesystem;

// qmlink's way of saying it could not be started, as the shell says it.
constexpr int kCannotStart = 127;

std::string ShellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      // Closes the quotes, adds an escaped quote and opens them again: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// When hub_path has no folder part the parent is empty and the result is the bare name.
std::string Beside(const std::string& hub_path, const std::string& name) {
  return (fs::path(hub_path).parent_path() / name).string();
}

std::string DefaultLine(const std::string& hub_path, const std::string& prices_folder) {
  std::string line = "exec:" + ShellQuoted(Beside(hub_path, "qmhost")) + " --stdio";
  if (!prices_folder.empty()) line += " --data-dir " + ShellQuoted(prices_folder);
  return line;
}

void SetDefaultLines(const std::string& hub_path) {
  for (int port = 1; port <= kDefaultLinePorts; ++port) {
    // setenv is called with overwrite 0, so a value the user has set stays, even an empty one.
    const std::string var = "QMLINK_COM" + std::to_string(port);
    ::setenv(var.c_str(), DefaultLine(hub_path).c_str(), 0);
  }
}

namespace {

constexpr int kPassedSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The monotonic clock, so that setting the system time does not stretch or cut the limits.
double Now() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

bool Reap(pid_t child, Ended& ended) {
  int status = 0;
  const pid_t r = ::waitpid(child, &status, WNOHANG);
  // With WNOHANG the answer is 0 while the child still runs.
  if (r != child) return false;
  ended.signalled = WIFSIGNALED(status);
  // A child ended by SIGTERM, signal 15, gives 143.
  ended.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return true;
}

}  // namespace

std::string LineOfPort(const std::string& com_port) {
  qm::LineSettings settings;
  // The baud code does not change where the port leads.
  if (!qm::ParseOpenText(qm::OpenTextFor(com_port, "3"), settings))
    return "port \"" + com_port + "\" (not a port number: the line cannot be opened)";
  return "port " + com_port + ": " + qm::LineTarget(settings.port);
}

Ended RunQmlink(const Launch& launch) {
  Ended ended;
  // The signals are taken from a blocked set (sigtimedwait) rather than by
  // handlers, so that one arriving at any moment is seen.
  sigset_t taken, saved;
  sigemptyset(&taken);
  for (int sig : kPassedSignals) sigaddset(&taken, sig);
  // Blocked before the fork, so a child that ends at once leaves SIGCHLD pending and the first
  // wait returns immediately.
  sigaddset(&taken, SIGCHLD);
  ::sigprocmask(SIG_BLOCK, &taken, &saved);
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) {
    ended.error = std::string("fork: ") + std::strerror(errno);
    ::sigprocmask(SIG_SETMASK, &saved, nullptr);
    return ended;
  }
  // The mask survives exec, so the child restores it; otherwise qmlink would start with the stop
  // signals blocked.
  if (child == 0) {
    ::sigprocmask(SIG_SETMASK, &saved, nullptr);
    if (::chdir(launch.dir.c_str()) != 0) {
      std::fprintf(stderr, "hub: %s: %s\n", launch.dir.c_str(), std::strerror(errno));
      ::_exit(kCannotStart);
    }
    ::unsetenv("QMLINK_HUB");
    ::unsetenv(qm::kInheritedLockVariable);
    // The one descriptor qmlink is to inherit: hub's others stay close-on-exec.
    if (launch.lock_fd >= 0 && ::fcntl(launch.lock_fd, F_SETFD, 0) == 0)
      ::setenv(qm::kInheritedLockVariable, std::to_string(launch.lock_fd).c_str(), 1);
    // Set after the two variables are cleared, so a value from the caller wins.
    for (const auto& [name, value] : launch.env) ::setenv(name.c_str(), value.c_str(), 1);
    ::execl(launch.qmlink.c_str(), launch.qmlink.c_str(), launch.block.c_str(),
            static_cast<char*>(nullptr));
    std::fprintf(stderr, "hub: cannot start %s: %s\n", launch.qmlink.c_str(), std::strerror(errno));
    ::_exit(kCannotStart);
  }
  // Only the fork is known to have worked: a failed chdir or exec shows later as exit code 127.
  ended.started = true;
  double deadline = launch.time_limit > 0 ? Now() + launch.time_limit : 0;
  double kill_at = 0;  // once asked to stop
  auto ask_to_stop = [&](int sig) {
    ::kill(child, sig);
    // Set by the first request alone, so repeated signals do not prolong the grace period.
    if (kill_at == 0) kill_at = Now() + kStopGraceSeconds;
  };
  while (!Reap(child, ended)) {
    double until = 0;
    if (deadline > 0) until = deadline;
    if (kill_at > 0 && (until == 0 || kill_at < until)) until = kill_at;
    siginfo_t info{};
    int sig;
    if (until > 0) {
      const double left = std::max(0.0, until - Now());
      // Whole seconds and the rest in nanoseconds: 2.25 becomes 2 and 250000000. A moment already
      // past gives zero, which polls.
      timespec wait{static_cast<time_t>(left), static_cast<long>((left - std::floor(left)) * 1e9)};
      sig = ::sigtimedwait(&taken, &info, &wait);
    } else {
      sig = ::sigwaitinfo(&taken, &info);
    }
    // SIGCHLD just wakes the loop, and Reap decides whether the child has ended.
    if (sig == SIGCHLD || (sig < 0 && errno == EINTR)) continue;
    if (sig > 0) {
      ended.passed_signal = sig;
      ask_to_stop(sig);
      continue;
    }
    const double now = Now();
    if (kill_at > 0 && now >= kill_at) {
      ::kill(child, SIGKILL);
      ended.killed = true;
      // Moved on so that the loop waits again instead of sending SIGKILL without pause.
      kill_at = now + kStopGraceSeconds;
    } else if (deadline > 0 && now >= deadline) {
      ended.timed_out = true;
      // Cleared so that the limit asks once and leaves the rest to kill_at.
      deadline = 0;
      ask_to_stop(SIGTERM);
    }
  }
  // Signals that came after qmlink ended are dropped with the mask.
  timespec none{0, 0};
  // A stop signal still pending would be delivered to hub as soon as the old mask returns.
  while (::sigtimedwait(&taken, nullptr, &none) > 0) {
  }
  ::sigprocmask(SIG_SETMASK, &saved, nullptr);
  return ended;
}

}  // namespace hub
