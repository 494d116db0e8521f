// The replay's command line and its line: one call played on standard input
// and output, or one call per TCP connection.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "host/replay/replay.h"
#include "host/line/server.h"

namespace qmhost {

namespace {

// 1 is for a port that cannot be opened, 2 for arguments or a trace that cannot be used.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr const char* kReplayUsage =
    "usage: qmhost --replay TRACE [--pace 0] [--call N] [--stdio | --listen ADDRESS:PORT]\n"
    "Plays the service's side of a call that qmlink recorded (QMLINK_TRACE): each\n"
    "chunk the program received goes out once the program has sent what it had\n"
    "sent before it, after the recorded delay; a recorded hang-up ends the line.\n"
    "  --pace 0        unpaced: every chunk as soon as the program has sent its due\n"
    "  --call N        play the trace's Nth call (1); with --listen each connection\n"
    "                  plays the next call, from N on\n"
    "  --stdio         one line on standard input and output (the default)\n"
    "  --listen ADDRESS:PORT  a TCP port; prints \"listening on ADDRESS:PORT\"\n"
    "  --verbose       report each chunk sent on standard error\n"
    "The first byte that the program sends differently from the trace is reported\n"
    "on standard error (bytes of the password, written \"*\", match any byte).\n";

// The defaults play the first call with its recorded timing on standard input and output. call
// counts from 1 and is used as the index call - 1, so 0 has to be refused while parsing.
struct ReplayOptions {
  std::string trace;
  bool paced = true;
  size_t call = 1;
  bool listen = false;
  std::string address;
  uint16_t port = 0;
  bool verbose = false;
  bool help = false;
};

// Monotonic, so that setting the system's clock during a call moves no due time.
double Now() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

bool ParseReplayOptions(const std::vector<std::string>& args, ReplayOptions& o,
                        std::string& error) {
  // Asked for help, the rest is not read: "--replay --help" is no trace.
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      o.help = true;
      return true;
    }
  }
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument, whatever it looks like, and moves i past it so that the loop does
    // not read it as an option.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--replay") {
      if (!value(o.trace)) return false;
    } else if (a == "--pace") {
      if (!value(v)) return false;
      if (v != "0") {
        error = "--pace: with --replay only 0 (unpaced); the trace's own timing is the default";
        return false;
      }
      o.paced = false;
    } else if (a == "--call") {
      if (!value(v)) return false;
      // The tests before std::stoul keep it from throwing: it sees one to six digits, which cannot
      // overflow.
      if (v.empty() || v.size() > 6 || v.find_first_not_of("0123456789") != std::string::npos ||
          std::stoul(v) == 0) {
        error = "--call: not a call number: \"" + v + "\"";
        return false;
      }
      o.call = std::stoul(v);
    } else if (a == "--stdio") {
      // When both --stdio and --listen are given, the later one wins.
      o.listen = false;
    } else if (a == "--listen") {
      if (!value(v)) return false;
      const size_t colon = v.rfind(':');
      if (colon == std::string::npos || v.find_first_not_of("0123456789", colon + 1) != std::string::npos ||
          colon + 1 == v.size() || v.size() - colon > 6 || std::stoul(v.substr(colon + 1)) > 65535) {
        error = "--listen: not ADDRESS:PORT: \"" + v + "\"";
        return false;
      }
      o.listen = true;
      o.address = v.substr(0, colon) == "localhost" ? "127.0.0.1" : v.substr(0, colon);
      o.port = static_cast<uint16_t>(std::stoul(v.substr(colon + 1)));
    } else if (a == "--verbose" || a == "-v") {
      o.verbose = true;
    } else {
      error = "unknown option \"" + a + "\" with --replay";
      return false;
    }
  }
  if (!o.help && o.trace.empty()) {
    error = "--replay needs a TRACE";
    return false;
  }
  return true;
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      // No room at present: waits up to a second, then tries again for as long as it takes. An
      // interrupted write is retried at once; any other failure ends the call.
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, 1000);
    } else if (!(n < 0 && errno == EINTR)) {
      return false;
    }
  }
  return true;
}

// Plays call on in_fd and out_fd until the program hangs up (in_fd ends) or
// the recorded call hangs up.
void Play(const TracedCall& call, const ReplayOptions& o, int in_fd, int out_fd) {
  ReplayPlayer player(call, o.paced);
  const double start = Now();
  bool reported = false;
  for (;;) {
    const double now = Now() - start;
    std::string out;
    bool hang_up = false;
    player.TakeDue(now, out, hang_up);
    if (!out.empty()) {
      if (o.verbose) std::fprintf(stderr, "qmhost: replay: %zu bytes at %.3f s\n", out.size(), now);
      if (!WriteAll(out_fd, out)) return;
    }
    // Tested after the write, so chunks that fall due together with the hang-up still go out.
    if (hang_up) return;
    const double due = player.NextDue();
    int timeout = -1;
    // Rounded up, because with 0.4 ms left a timeout of 0 would make the loop spin until the chunk
    // is due. With nothing due, -1 waits for input alone; this holds after the last step too, so
    // the line stays open until the program ends it.
    if (due != kNever) timeout = static_cast<int>(std::ceil(std::max(0.0, due - (Now() - start)) * 1000));
    pollfd p{in_fd, POLLIN, 0};
    // An interrupted poll goes on with revents still 0, so nothing is read and the timeout is
    // worked out afresh.
    if (::poll(&p, 1, timeout) < 0 && errno != EINTR) return;
    // Hang-up and error lead to a read as well: it returns what is still buffered first, then the
    // end or the error that stops the call.
    if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
      char buf[4096];
      const ssize_t n = ::read(in_fd, buf, sizeof buf);
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return;
      if (n > 0) player.Sent(std::string_view(buf, static_cast<size_t>(n)), Now() - start);
      // Reported once, and play goes on, since the gates depend on how many bytes came and not on
      // their values.
      if (!reported && !player.Difference().empty()) {
        std::fprintf(stderr, "qmhost: replay: %s\n", player.Difference().c_str());
        reported = true;
      }
    }
  }
}

}  // namespace

bool WantsReplay(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (a == "--replay") return true;
  }
  return false;
}

int ReplayMain(const std::vector<std::string>& args) {
  ReplayOptions o;
  std::string error;
  if (!ParseReplayOptions(args, o, error)) {
    std::fprintf(stderr, "qmhost: %s\n(qmhost --replay --help lists the options)\n", error.c_str());
    return kExitUsage;
  }
  if (o.help) {
    std::fputs(kReplayUsage, stdout);
    return 0;
  }
  std::ifstream in(o.trace, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::vector<TracedCall> calls;
  // Filling text leaves the state of in alone, so !in means that the open failed and errno says
  // why. An empty file opens and then fails in ParseTrace for want of a call.
  if (!in || !ParseTrace(text.str(), calls, error)) {
    std::fprintf(stderr, "qmhost: %s: %s\n", o.trace.c_str(), in ? error.c_str() : std::strerror(errno));
    return kExitUsage;
  }
  if (o.call > calls.size()) {
    std::fprintf(stderr, "qmhost: %s holds %zu calls, not %zu\n", o.trace.c_str(), calls.size(), o.call);
    return kExitUsage;
  }
  ::signal(SIGPIPE, SIG_IGN);
  // With SIGPIPE ignored, a write to a line the program has closed fails in WriteAll and ends that
  // call, not the whole process.
  if (!o.listen) {
    // A terminal must pass every byte as it comes.
    termios saved{};
    const bool tty = ::isatty(STDIN_FILENO) == 1 && ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (tty) {
      termios raw = saved;
      ::cfmakeraw(&raw);
      ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    Play(calls[o.call - 1], o, STDIN_FILENO, STDOUT_FILENO);
    // The terminal would stay raw after the process ends, so its settings go back once Play
    // returns. Until then Ctrl-C is a plain byte and raises no signal.
    if (tty) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return 0;
  }
  uint16_t bound = 0;
  const int fd = OpenListener(o.address, o.port, bound, error);
  if (fd < 0) {
    std::fprintf(stderr, "qmhost: cannot listen on %s\n", error.c_str());
    return kExitFailure;
  }
  std::printf("listening on %s:%u\n", o.address.c_str(), bound);
  // On a pipe stdout is buffered in full, so without the flush a reader waiting for this line
  // would not see it before accept blocks.
  std::fflush(stdout);
  // Serves one connection at a time: with --call 2 and a trace of three calls, two connections are
  // played and the process ends.
  for (size_t next = o.call - 1; next < calls.size(); ++next) {
    const int line = ::accept(fd, nullptr, nullptr);
    if (line < 0) {
      if (errno == EINTR) {
        // Cancels the loop's ++next, so the interrupted call is still the one to play. At 0 the
        // unsigned value wraps round and ++next brings it back to 0.
        --next;
        continue;
      }
      break;
    }
    Play(calls[next], o, line, line);
    ::close(line);
  }
  ::close(fd);
  return 0;
}

}  // namespace qmhost
