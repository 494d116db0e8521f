/*
 * Decides which folder of price files a run serves and makes a port's line serve it. The folder
 * comes from the command's option or the block's setting; a child process then checks it, its
 * output gathered through a pipe under a deadline. Only a check that ends with status 0 leads to
 * the port's environment variable being set, so this has to happen before the line is opened. The
 * child's report goes back to the caller, which sorts warnings from the rest.
 */
#include "hub/prices.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "driver/block_file.h"
#include "driver/run_driver.h"
#include "hub/launch.h"
#include "platform/line_settings.h"

namespace hub {

namespace fs = std::filesystem;

namespace {

// What the check may print: far more than a folder's files say.
constexpr size_t kMaxReport = 1 << 20;
// The status of a child that could not start the program, as the shell says it.
constexpr int kCannotStart = 127;

// Monotonic time, so that setting the system clock during a check neither stretches nor cuts its
// deadline.
double Now() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// Runs qmhost --check --data-dir folder, its standard output and error
// together in output, within kPricesCheckSeconds. status: its exit status,
// or -1 when it did not end in time (it is killed).
bool RunCheck(const std::string& qmhost, const std::string& folder, std::string& output, int& status,
              std::string& error) {
  int fds[2];
  // Close-on-exec drops the pipe's own descriptors in the started program, while the dup2 copies
  // stay open as its output and error.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) {
    error = std::string("fork: ") + std::strerror(errno);
    ::close(fds[0]);
    ::close(fds[1]);
    return false;
  }
  if (child == 0) {
    const int none = ::open("/dev/null", O_RDONLY);
    if (none >= 0) ::dup2(none, STDIN_FILENO);
    ::dup2(fds[1], STDOUT_FILENO);
    ::dup2(fds[1], STDERR_FILENO);
    ::execl(qmhost.c_str(), qmhost.c_str(), "--check", "--data-dir", folder.c_str(), static_cast<char*>(nullptr));
    // Standard error is the pipe by now, so this text reaches the parent as output and ends up in
    // the error that UsePrices builds.
    std::fprintf(stderr, "cannot start %s: %s\n", qmhost.c_str(), std::strerror(errno));
    ::_exit(kCannotStart);
  }
  ::close(fds[1]);
  const double deadline = Now() + kPricesCheckSeconds;
  char buf[4096];
  bool timed_out = false;
  while (true) {
    const double left = deadline - Now();
    if (left <= 0) {
      timed_out = true;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    // The cast drops fractions: with 0.4 ms left it gives 0, and poll would return at once over
    // and over; the added millisecond makes it wait.
    const int r = ::poll(&p, 1, static_cast<int>(left * 1000) + 1);
    if (r < 0 && errno == EINTR) continue;
    // A poll that timed out goes round again, and the deadline test at the top ends the loop.
    if (r <= 0) continue;
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Past the limit the bytes are still read but dropped, since a child facing a full pipe would
    // block. The size is tested before the append, so output can exceed the limit by less than one
    // buffer.
    if (output.size() < kMaxReport) output.append(buf, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  // Killed before the wait below, which would otherwise last as long as the child does.
  if (timed_out) ::kill(child, SIGKILL);
  int st = 0;
  while (::waitpid(child, &st, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal gets 128 plus its number, so signal 11 gives 139 and counts as a
  // failed check.
  status = timed_out ? -1 : WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return true;
}

// The lines of text with "qmhost: " dropped from their starts.
std::string WithoutLead(const std::string& text) {
  std::istringstream in(text);
  std::string out;
  for (std::string line; std::getline(in, line);) {
    // Searching from position 0 matches at the line's start only. "qmhost: warning: x" becomes
    // "warning: x", the form ServePrices looks for.
    if (line.rfind("qmhost: ", 0) == 0) line.erase(0, 8);
    out += line + "\n";
  }
  return out;
}

}  // namespace

std::string PricesSetting(const Json& json) {
  const auto it = json.find(kPricesKey);
  std::string bytes;
  // A value that is not a string, or whose text form does not decode, counts as no setting.
  if (it == json.end() || !it->is_string() || !qm::FromJsonText(it->get<std::string>(), bytes)) return "";
  return bytes;
}

std::string PricesFolder(const std::string& option, const Json& json) {
  if (!option.empty()) return fs::absolute(option).lexically_normal().string();
  return PricesSetting(json);
}

std::string CheckPricesValue(const std::string& value, std::string& stored) {
  stored.clear();
  if (value.empty()) return "";
  std::error_code ec;
  const fs::path folder = fs::absolute(value, ec).lexically_normal();
  if (ec || !fs::is_directory(folder, ec))
    return std::string(kPricesKey) + " is a folder of price files: \"" + value + "\" is none";
  stored = folder.string();
  return "";
}

// The cheap refusals, a bad port or a line the user set, come before the child is started. The
// environment changes last, so a refused folder leaves the port's line as it was.
bool UsePrices(const std::string& hub_path, const std::string& com_port, const std::string& folder,
               std::string& report, std::string& error) {
  qm::LineSettings settings;
  if (!qm::ParseOpenText(qm::OpenTextFor(com_port, "2"), settings)) {
    error = "ComPort \"" + com_port + "\" is not a port number";
    return false;
  }
  if (settings.port < 1 || settings.port > kDefaultLinePorts) {
    error = "the prices are served by hub's own line, which ports 1 to " + std::to_string(kDefaultLinePorts) +
            " have; the block's port is " + std::to_string(settings.port);
    return false;
  }
  const std::string var = "QMLINK_COM" + std::to_string(settings.port);
  const std::string line = DefaultLine(hub_path, folder);
  // A line of hub's own (an earlier default, this very line) may be replaced;
  // a line the user set is the user's.
  if (const char* set = std::getenv(var.c_str());
      set != nullptr && line != set && DefaultLine(hub_path) != set) {
    error = "the prices are served by hub's own line, but " + var + " is set (" + set +
            "): unset it to fetch the prices of " + folder;
    return false;
  }
  std::string output;
  int status = 0;
  const std::string qmhost = Beside(hub_path, "qmhost");
  // False here means that the pipe or the fork failed; a program that could not be started or ran
  // too long shows in status instead.
  if (!RunCheck(qmhost, folder, output, status, error)) return false;
  report = WithoutLead(output);
  if (status == -1) {
    error = "the check of " + folder + " took longer than " + std::to_string(static_cast<int>(kPricesCheckSeconds)) +
            " s and was given up";
    return false;
  }
  if (status == kCannotStart) {
    error = "the prices in " + folder + " cannot be checked, nothing was fetched: " + report;
    if (!error.empty() && error.back() == '\n') error.pop_back();
    return false;
  }
  if (status != 0) {
    error = "the prices in " + folder + " cannot be served; nothing was fetched:\n" + report;
    if (!error.empty() && error.back() == '\n') error.pop_back();
    return false;
  }
  ::setenv(var.c_str(), line.c_str(), 1);
  return true;
}

bool ServePrices(Hub& hub, const std::string& com_port, const std::string& folder, bool show_all) {
  if (folder.empty()) return true;
  std::string report, error;
  if (!UsePrices(hub.self, com_port, folder, report, error)) {
    hub.Fail(kExitNotDone, error);
    return false;
  }
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);) {
    // Warnings go to hub.err whether or not show_all is set; the other lines are dropped without
    // it.
    if (line.rfind("warning: ", 0) == 0) {
      hub.err << "hub: prices: " << line.substr(9) << "\n";
    } else if (show_all) {
      hub.out << "prices: " << line << "\n";
    }
  }
  if (!show_all) hub.out << "prices       " << folder << " (the service host serves its CSV files)\n";
  return true;
}

}  // namespace hub
