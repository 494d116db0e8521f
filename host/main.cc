// qmhost: the service host. Parses the options, then serves modem lines on
// a TCP port or on standard input and output until stopped (SIGINT, SIGTERM)
// or, with --stdio, until the input ends.
// With the command line (options.h) it stands above the host's rooms
// (replay/, line/, service/, market/) and may use any of them.
#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/service/databases.h"
#include "host/market/market_days.h"
#include "host/options.h"
#include "host/replay/replay.h"
#include "host/line/server.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Carries a stop signal out of the handler: OnStop writes to end 1, and the serving functions are
// given end 0 to watch.
int stop_pipe[2] = {-1, -1};

// Runs in signal context, where few calls are allowed; write is one of them. Its result is ignored
// because a full pipe already holds bytes that announce the stop.
void OnStop(int) {
  const char byte = 0;
  [[maybe_unused]] const ssize_t n = ::write(stop_pipe[1], &byte, 1);
}

// The pipe is made before the handlers that write to it. SIGPIPE is ignored so that writing to a
// caller who has gone returns an error instead of ending the process.
bool InstallStopHandlers() {
  // Non-blocking, so that a full pipe cannot stall the handler.
  if (::pipe2(stop_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction sa {};
  sa.sa_handler = OnStop;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  return true;
}

// A line on a terminal must pass every byte as it comes: no echo, no line
// editing, no CR translation, no signals from control characters.
struct RawTerminal {
  bool active = false;
  termios saved{};
  void Enter(int fd) {
    // Input from a pipe or a file has no terminal settings; active then stays false and Leave does
    // nothing.
    if (!::isatty(fd) || ::tcgetattr(fd, &saved) != 0) return;
    termios raw = saved;
    ::cfmakeraw(&raw);
    active = ::tcsetattr(fd, TCSANOW, &raw) == 0;
  }
  void Leave(int fd) {
    if (active) ::tcsetattr(fd, TCSANOW, &saved);
  }
};

// Each line of text, after lead.
void PrintLines(FILE* out, const char* lead, const std::string& text) {
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = text.find('\n', start);
    std::fprintf(out, "%s%s\n", lead, text.substr(start, end == std::string::npos ? std::string::npos : end - start).c_str());
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "--version") {
    std::puts("qmhost " QM_VERSION);
    return 0;
  }
  if (qmhost::WantsReplay(args)) return qmhost::ReplayMain(args);
  qmhost::Options options;
  std::string error;
  if (!qmhost::ParseOptions(args, options, error)) {
    std::fprintf(stderr, "qmhost: %s\n(qmhost --help lists the options)\n", error.c_str());
    return kExitUsage;
  }
  if (options.help) {
    std::fputs(qmhost::UsageText().c_str(), stdout);
    return 0;
  }
  qmhost::DatabaseSettings databases;
  databases.today = options.today_given ? options.today : qmhost::LocalToday();
  databases.unavailable = options.unavailable;
  databases.technical_difficulty = options.technical_difficulty;
  qmhost::PriceFolderReport report;
  if (!qmhost::InstallDatabases(options.seed, options.data_dir, databases, options.config.service,
                                error, &report)) {
    PrintLines(stderr, "qmhost: ", error);
    if (options.mode != qmhost::ServeMode::kCheck)
      std::fprintf(stderr, "qmhost: not started: the data folder %s cannot be served\n",
                   options.data_dir.c_str());
    return kExitUsage;
  }
  // What each file gave is said once, as it is read: on --check, and with
  // --verbose (standard output would be the line's); what was left out is
  // said always.
  if (options.mode == qmhost::ServeMode::kCheck) {
    for (const std::string& line : report.read) std::printf("%s\n", line.c_str());
    for (const std::string& line : report.warnings) std::printf("warning: %s\n", line.c_str());
    std::printf("%s: %zu price %s can be served\n", options.data_dir.c_str(), report.price_files,
                report.price_files == 1 ? "file" : "files");
    return 0;
  }
  if (options.verbose) {
    for (const std::string& line : report.read) std::fprintf(stderr, "qmhost: %s\n", line.c_str());
  }
  for (const std::string& line : report.warnings) std::fprintf(stderr, "qmhost: warning: %s\n", line.c_str());
  // After the databases are installed: the lines take the service's
  // handlers with the rest of the dialogues' settings.
  const qmhost::ServeSettings serve{options.config, options.pace_baud, options.verbose};
  if (!InstallStopHandlers()) {
    std::perror("qmhost: pipe");
    return kExitFailure;
  }

  if (options.mode == qmhost::ServeMode::kListen) {
    uint16_t port = 0;
    const int fd = qmhost::OpenListener(options.listen_address, options.listen_port, port, error);
    if (fd < 0) {
      std::fprintf(stderr, "qmhost: cannot listen on %s\n", error.c_str());
      return kExitFailure;
    }
    std::printf("listening on %s:%u\n", options.listen_address.c_str(), port);
    std::fflush(stdout);
    const int status = qmhost::ServeListener(fd, serve, stop_pipe[0]);
    ::close(fd);
    return status;
  }

  RawTerminal terminal;
  terminal.Enter(STDIN_FILENO);
  const int status = qmhost::ServeStream(STDIN_FILENO, STDOUT_FILENO, serve, stop_pipe[0]);
  terminal.Leave(STDIN_FILENO);
  return status;
}
