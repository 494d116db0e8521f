/*
 * Runs modem lines over file descriptors from a single thread. Each round of Loop services every
 * line, drops the finished ones, polls for the rest and then reads or writes what is ready; bytes
 * read go into the line's LineSession, and its replies come out through the pending buffer in the
 * next round's service. ServeListener and ServeStream differ just in where lines come from and
 * what ends the loop. The settings must outlive the loop, since each session is opened with a
 * pointer to their config.
 */
#include "host/line/server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "host/line/line_session.h"

namespace qmhost {

namespace {

constexpr size_t kReadChunk = 4096;
constexpr int kBacklog = 16;
// With no line open to close, a listener short of descriptors tries again
// after this long (another process may have let some go).
constexpr double kAcceptRetrySeconds = 1.0;

struct Connection {
  int id = 0;
  int in_fd = -1;
  int out_fd = -1;
  bool is_socket = false;
  LineSession line;
  // Refilled only once it is empty, so while a caller is slow to read, further output stays in the
  // session.
  std::string pending;  // taken from the line, not yet written
  size_t pending_pos = 0;
  // Separate from dead: after its input ends, a line may still have replies or timers to finish.
  bool input_ended = false;
  bool dead = false;
};

// Seconds since the first call. The steady clock keeps changes of the system time from firing or
// delaying timers.
double Now() {
  using Clock = std::chrono::steady_clock;
  static const Clock::time_point start = Clock::now();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Notes are taken whether or not verbose is set; only the printing depends on it.
void Log(const ServeSettings& settings, Connection& c) {
  for (const std::string& note : LineTakeNotes(c.line)) {
    if (settings.verbose) std::fprintf(stderr, "qmhost: line %d: %s\n", c.id, note.c_str());
  }
}

void Write(Connection& c) {
  while (c.pending_pos < c.pending.size()) {
    const char* p = c.pending.data() + c.pending_pos;
    const size_t n = c.pending.size() - c.pending_pos;
    // send() works on sockets alone, so other descriptors get write(). MSG_NOSIGNAL turns a closed
    // peer into an error return instead of a SIGPIPE that would end every line.
    const ssize_t w = c.is_socket ? ::send(c.out_fd, p, n, MSG_NOSIGNAL) : ::write(c.out_fd, p, n);
    if (w > 0) {
      c.pending_pos += static_cast<size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    // Full for now: pending_pos keeps the place, and Loop polls for POLLOUT because pending is not
    // empty.
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // The caller is gone: nothing more can reach it.
    c.dead = true;
    return;
  }
  c.pending.clear();
  c.pending_pos = 0;
}

void Read(Connection& c, const ServeSettings& settings) {
  char buf[kReadChunk];
  // One read a round, so a busy caller cannot hold up the others; poll reports again whatever is
  // left.
  const ssize_t n = ::read(c.in_fd, buf, sizeof buf);
  if (n > 0) {
    LineReceive(c.line, std::string_view(buf, static_cast<size_t>(n)), Now());
    return;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
  if (settings.verbose) std::fprintf(stderr, "qmhost: line %d: caller closed the line\n", c.id);
  // End of file and hard errors both land here.
  c.input_ended = true;
}

// Ticks the line, writes what is due, and decides whether it is finished.
void Service(Connection& c, const ServeSettings& settings, double now) {
  LineTick(c.line, now);
  if (c.pending.empty()) c.pending = LineTakeOutput(c.line, now);
  if (!c.pending.empty()) Write(c);
  Log(settings, c);
  // An infinite timer means nothing is scheduled. A dial still waiting for its answer therefore
  // keeps the line alive after its input has ended.
  if (c.input_ended && c.pending.empty() && LineBacklog(c.line) == 0 &&
      LineNextTimer(c.line) == std::numeric_limits<double>::infinity()) {
    c.dead = true;
  }
}

void Close(Connection& c) {
  // A socket is both in_fd and out_fd, so one close is enough. Descriptors given to ServeStream
  // stay open for its caller.
  if (c.is_socket) ::close(c.in_fd);
}

std::unique_ptr<Connection> NewConnection(int id, int in_fd, int out_fd, bool is_socket,
                                          const ServeSettings& settings) {
  auto c = std::make_unique<Connection>();
  c->id = id;
  c->in_fd = in_fd;
  c->out_fd = out_fd;
  c->is_socket = is_socket;
  LineOpen(c->line, &settings.config, settings.pace_baud);
  return c;
}

// Whether an accept failed for want of descriptors or memory: the waiting
// connection stays queued and the listener readable, so polling it again
// before something is freed would only spin.
bool ShortOfResources(int error) {
  return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

// Runs lines until stop_fd is readable, or (listen_fd -1) no line is left.
int Loop(std::vector<std::unique_ptr<Connection>>& lines, int listen_fd, int stop_fd,
         const ServeSettings& settings) {
  int next_id = static_cast<int>(lines.size()) + 1;
  // While accepting is held, the listener stays out of the poll until a line
  // closes or the retry time comes.
  bool accept_held = false;
  double accept_retry_at = 0;
  bool accept_failing = false;  // said so on standard error, once until one succeeds
  for (;;) {
    const double now = Now();
    // Servicing comes before the poll, so input read in the last round is answered, and a line
    // just accepted is started, without waiting for another event.
    for (auto& c : lines) Service(*c, settings, now);
    for (auto it = lines.begin(); it != lines.end();) {
      if ((*it)->dead) {
        if (settings.verbose) std::fprintf(stderr, "qmhost: line %d: ended\n", (*it)->id);
        Close(**it);
        it = lines.erase(it);
        // The closed line gave back a descriptor, so accepting is worth trying at once.
        accept_held = false;
      } else {
        ++it;
      }
    }
    if (listen_fd < 0 && lines.empty()) return 0;
    if (accept_held && Now() >= accept_retry_at) accept_held = false;

    std::vector<pollfd> fds;
    if (stop_fd >= 0) fds.push_back({stop_fd, POLLIN, 0});
    const bool listening = listen_fd >= 0 && !accept_held;
    if (listening) fds.push_back({listen_fd, POLLIN, 0});
    const size_t first_line = fds.size();
    double due = std::numeric_limits<double>::infinity();
    for (auto& c : lines) {
      const bool reading = !c->input_ended && LineWantsInput(c->line);
      const bool writing = !c->pending.empty();
      // A descriptor with nothing asked of it stays out of the poll, so that
      // a hang-up on it cannot wake the loop over and over.
      auto entry = [](int fd, short events) { return pollfd{events ? fd : -1, events, 0}; };
      if (c->in_fd == c->out_fd) {
        fds.push_back(entry(c->in_fd, static_cast<short>((reading ? POLLIN : 0) | (writing ? POLLOUT : 0))));
      } else {
        fds.push_back(entry(c->in_fd, reading ? POLLIN : 0));
        fds.push_back(entry(c->out_fd, writing ? POLLOUT : 0));
      }
      due = std::min(due, LineNextTimer(c->line));
      // While pending holds bytes no new output is taken, so counting its due time would make the
      // timeout 0 and spin until the caller reads.
      if (!writing) due = std::min(due, LineNextOutput(c->line));
    }
    if (accept_held) due = std::min(due, accept_retry_at);
    int timeout_ms = -1;
    if (due != std::numeric_limits<double>::infinity()) {
      // Rounded up: with 0.4 ms to go, truncation would give 0 and poll repeatedly until the time
      // came, whereas 1 ms sleeps past it.
      const double ms = std::ceil((due - Now()) * 1000);
      timeout_ms = ms <= 0 ? 0 : ms >= INT_MAX ? INT_MAX : static_cast<int>(ms);
    }
    const int r = ::poll(fds.data(), fds.size(), timeout_ms);
    if (r < 0) {
      if (errno == EINTR) continue;
      std::perror("qmhost: poll");
      return 1;
    }
    if (r == 0) continue;
    size_t k = 0;
    // k follows the order in which fds was filled, so each test must be guarded by the same
    // condition as its push.
    if (stop_fd >= 0 && fds[k++].revents) return 0;
    if (listening && (fds[k++].revents & POLLIN)) {
      // The new socket needs its own non-blocking flag, or one slow caller would stall all lines
      // in Write. Failures other than a shortage are simply left to the next poll.
      const int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd >= 0) {
        accept_failing = false;
        const int id = next_id++;
        if (settings.verbose) std::fprintf(stderr, "qmhost: line %d: caller connected\n", id);
        lines.push_back(NewConnection(id, fd, fd, true, settings));
      } else if (ShortOfResources(errno)) {
        if (!accept_failing) {
          std::fprintf(stderr, "qmhost: cannot take a call: %s; waiting until a line closes\n",
                       std::strerror(errno));
        }
        accept_failing = true;
        accept_held = true;
        accept_retry_at = Now() + kAcceptRetrySeconds;
      }
    }
    k = first_line;
    // Lines are erased only before fds is built and added only at the end, so both run in step. A
    // line accepted this round has no entry yet, and the bound on k stops short of it.
    for (size_t i = 0; i < lines.size() && k < fds.size(); ++i) {
      Connection& c = *lines[i];
      const pollfd& in = fds[k];
      const pollfd& out = c.in_fd == c.out_fd ? fds[k] : fds[k + 1];
      k += c.in_fd == c.out_fd ? 1 : 2;
      // Hang-ups and errors also lead to a read, whose result then marks the input as ended.
      if ((in.events & POLLIN) && (in.revents & (POLLIN | POLLHUP | POLLERR))) Read(c, settings);
      if ((out.events & POLLOUT) && (out.revents & (POLLOUT | POLLHUP | POLLERR))) Write(c);
    }
  }
}

}  // namespace

int OpenListener(const std::string& address, uint16_t port, uint16_t& bound_port,
                 std::string& error) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::string("socket: ") + std::strerror(errno);
    return -1;
  }
  // Lets a restarted host bind its port while old connections linger in TIME_WAIT.
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  if (::inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1) {
    error = "not an IPv4 address: " + address;
    ::close(fd);
    return -1;
  }
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd, kBacklog) != 0) {
    error = address + ":" + std::to_string(port) + ": " + std::strerror(errno);
    ::close(fd);
    return -1;
  }
  socklen_t len = sizeof sa;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  // Read back from the socket because for port 0 the kernel chose the number. The listener is then
  // made non-blocking, so a caller who vanishes between poll and accept cannot hang the loop.
  bound_port = ntohs(sa.sin_port);
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  return fd;
}

int ServeListener(int listen_fd, const ServeSettings& settings, int stop_fd) {
  std::vector<std::unique_ptr<Connection>> lines;
  return Loop(lines, listen_fd, stop_fd, settings);
}

int ServeStream(int in_fd, int out_fd, const ServeSettings& settings, int stop_fd) {
  std::vector<std::unique_ptr<Connection>> lines;
  lines.push_back(NewConnection(1, in_fd, out_fd, false, settings));
  // Without a listener, Loop returns as soon as this one line is finished.
  return Loop(lines, -1, stop_fd, settings);
}

}  // namespace qmhost
