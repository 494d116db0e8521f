#include "platform/serial_line.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/errors.h"
#include "platform/posix_signals.h"

namespace qm {

namespace {


PlatformError Unavailable(const std::string& target, const std::string& why) {
  return PlatformError{kErrDeviceUnavailable, target + ": " + why};
}

PlatformError Unavailable(const std::string& target, int err) {
  return Unavailable(target, std::strerror(err));
}

int64_t MonotonicMs() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// nanosleep puts the time still left back into ts, so a signal resumes the sleep rather than
// restarting it. 1500 ms splits into 1 s and 500000000 ns.
void SleepMs(int ms) {
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

bool SpeedCode(int32_t baud, speed_t& code) {
  switch (baud) {
    case 75: code = B75; return true;
    case 110: code = B110; return true;
    case 150: code = B150; return true;
    case 300: code = B300; return true;
    case 600: code = B600; return true;
    case 1200: code = B1200; return true;
    case 1800: code = B1800; return true;
    case 2400: code = B2400; return true;
    case 4800: code = B4800; return true;
    case 9600: code = B9600; return true;
    case 19200: code = B19200; return true;
    case 38400: code = B38400; return true;
    case 57600: code = B57600; return true;
    case 115200: code = B115200; return true;
    default: return false;
  }
}

tcflag_t DataBits(int16_t bits) {
  switch (bits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
  }
}

tcflag_t ParityFlags(char parity) {
  switch (parity) {
    case 'E': return PARENB;
    case 'O': return PARENB | PARODD;
    case 'M': return PARENB | PARODD | CMSPAR;  // the parity bit always 1
    case 'S': return PARENB | CMSPAR;           // the parity bit always 0
    default: return 0;
  }
}

}  // namespace

void SerialLine::Open(const std::string& target, const LineSettings& settings,
                      ChildErrors child_errors) {
  // Both checks come before any state is touched, so a refused second Open leaves the current line
  // and its unread bytes alone.
  if (fd_ >= 0) throw PlatformError{kErrFileAlreadyOpen, "line already open"};
  if (target.empty()) throw PlatformError{kErrBadFileName, "no line target"};
  dead_ = false;
  received_.clear();
  if (target.rfind("tcp:", 0) == 0) {
    OpenTcp(target.substr(4));
  } else if (target.rfind("exec:", 0) == 0) {
    OpenExec(target.substr(5), child_errors);
  } else {
    OpenDevice(target, settings);
  }
}

void SerialLine::OpenDevice(const std::string& path, const LineSettings& settings) {
  speed_t speed;
  if (!SpeedCode(settings.baud, speed))
    throw Unavailable(path, "speed " + std::to_string(settings.baud) + " not supported");
  // A device that is not there has no lock to take (nor one to name).
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) throw Unavailable(path, errno);
  // The lock file first, as terminal programs make it: opening the port
  // may already disturb a call that another program has made on it.
  std::string lock_file;
  if (!lock_folder_.empty()) {
    lock_file = UucpLockPath(lock_folder_, path);
    int32_t holder = 0;
    bool made = false;
    if (TakeUucpLock(lock_file, holder, made) == Lock::kHeld)
      throw Unavailable(path, "in use by another program (" +
                                  (holder > 0 ? "pid " + std::to_string(holder) + " holds "
                                              : std::string("being locked: ")) +
                                  lock_file + ")");
    if (!made) lock_file.clear();
  }
  auto fail = [&](int fd, const std::string& why) {
    if (fd >= 0) ::close(fd);
    if (!lock_file.empty()) ReleaseUucpLock(lock_file);
    return Unavailable(path, why);
  };
  // Without O_NONBLOCK the open would wait for carrier detect.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw fail(-1, std::strerror(errno));
  // Programs that lock no file lock the device itself; a device that takes
  // no flock at all is used unlocked.
  if (FlockNow(fd) == EWOULDBLOCK) {
    const int32_t holder = FlockHolder(fd);
    const std::string who = holder > 0 ? "pid " + std::to_string(holder) : std::string("it");
    throw fail(fd, "in use by another program (" + who + " holds a lock on the device)");
  }
  termios t;
  if (::tcgetattr(fd, &t) != 0) {
    const int err = errno;
    throw fail(fd, err == ENOTTY ? "not a serial device" : std::strerror(err));
  }
  ::cfmakeraw(&t);
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  t.c_cflag |= DataBits(settings.data_bits) | ParityFlags(settings.parity) | CREAD | CLOCAL;
  if (settings.stop_bits == 2) t.c_cflag |= CSTOPB;
  // Hardware handshake only when the open text asks for a clear-to-send wait.
  if (settings.cs_timeout_ms > 0) t.c_cflag |= CRTSCTS;
  t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  ::cfsetispeed(&t, speed);
  ::cfsetospeed(&t, speed);
  if (::tcsetattr(fd, TCSANOW, &t) != 0) throw fail(fd, std::strerror(errno));
  if (settings.rts_suppressed && settings.cs_timeout_ms == 0) {
    // Pseudo-terminals and some adapters have no modem lines; that is fine.
    int rts = TIOCM_RTS;
    ::ioctl(fd, TIOCMBIC, &rts);
  }
  ::tcflush(fd, TCIOFLUSH);
  fd_ = fd;
  kind_ = Kind::kDevice;
  uucp_lock_ = lock_file;
}

void SerialLine::OpenTcp(const std::string& address) {
  const std::string target = "tcp:" + address;
  // The last colon splits, so a bracketed IPv6 address works: "[::1]:23" gives port "23" and host
  // "[::1]", stripped to "::1" below.
  const size_t colon = address.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == address.size())
    throw PlatformError{kErrBadFileName, target + ": not HOST:PORT"};
  std::string host = address.substr(0, colon);
  const std::string port = address.substr(colon + 1);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);

  addrinfo hints = {};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (const int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found); rc != 0)
    throw Unavailable(target, ::gai_strerror(rc));

  // One deadline covers all addresses, counted from the end of the name lookup: if the first fails
  // after 4000 ms, the rest share 6000.
  const int64_t deadline = MonotonicMs() + kConnectTimeoutMs;
  int last_error = ECONNREFUSED;
  int fd = -1;
  for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
    const int s = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                           a->ai_protocol);
    if (s < 0) {
      last_error = errno;
      continue;
    }
    int err = 0;
    if (::connect(s, a->ai_addr, a->ai_addrlen) != 0) {
      err = errno;
      // A non-blocking connect goes on in the background, also after EINTR, so it is awaited
      // rather than called again. Writable means finished, not successful; SO_ERROR then puts the
      // outcome in err, 0 for connected.
      while (err == EINPROGRESS || err == EINTR) {
        const int64_t left = deadline - MonotonicMs();
        if (left <= 0) {
          err = ETIMEDOUT;
          break;
        }
        pollfd p{s, POLLOUT, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
          err = r == 0 ? ETIMEDOUT : errno;
          break;
        }
        socklen_t len = sizeof err;
        if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
        break;
      }
    }
    if (err == 0) {
      fd = s;
    } else {
      last_error = err;
      ::close(s);
    }
  }
  ::freeaddrinfo(found);
  if (fd < 0) throw Unavailable(target, last_error);
  // Requests are short lines that the service waits for; send them at once.
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  fd_ = fd;
  kind_ = Kind::kTcp;
}

void SerialLine::OpenExec(const std::string& command, ChildErrors child_errors) {
  const std::string target = "exec:" + command;
  if (command.empty()) throw PlatformError{kErrBadFileName, "exec: without a command"};
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) throw Unavailable(target, errno);
  char name[128];
  int slave = -1;
  // The parent opens the slave itself so that a failure can be thrown, and so that raw mode can be
  // set before the command starts.
  if (::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
      ::ptsname_r(master, name, sizeof name) != 0 ||
      (slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC)) < 0) {
    const int err = errno;
    ::close(master);
    throw Unavailable(target, err);
  }
  // The command sees a raw line: no echo, no line editing, no CR/LF mapping.
  termios t;
  if (::tcgetattr(slave, &t) == 0) {
    ::cfmakeraw(&t);
    ::tcsetattr(slave, TCSANOW, &t);
  }
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  const int null_fd = child_errors == ChildErrors::kDiscard
                          ? ::open("/dev/null", O_WRONLY | O_CLOEXEC)
                          : -1;
  const pid_t pid = ::fork();
  if (pid < 0) {
    const int err = errno;
    ::close(slave);
    ::close(master);
    if (null_fd >= 0) ::close(null_fd);
    throw Unavailable(target, err);
  }
  if (pid == 0) {
    // Its own session with the slave as controlling terminal: closing the
    // master hangs it up, and one signal to the group reaches all it started.
    ::setsid();
    ::ioctl(slave, TIOCSCTTY, 0);
    ::dup2(slave, STDIN_FILENO);
    ::dup2(slave, STDOUT_FILENO);
    if (null_fd >= 0) ::dup2(null_fd, STDERR_FILENO);
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(slave);
  if (null_fd >= 0) ::close(null_fd);
  // The parent's copy of the slave must be closed by now: while it stayed open, the master would
  // not report the end of the command.
  fd_ = master;
  child_ = pid;
  kind_ = Kind::kExec;
}

// A full or dead line gives -1 so that a caller's wait does not keep waking for input Collect
// would not read. Take empties the buffer and so reopens a full line.
int SerialLine::WaitFd() const {
  if (fd_ < 0 || dead_ || received_.size() >= kMaxUnreadBytes) return -1;
  return fd_;
}

// The first cause wins, since later calls return at once. The descriptor stays open until Close.
// The notice goes behind the data already received, even into a full buffer, which may then pass
// kMaxUnreadBytes by its 12 bytes.
void SerialLine::MarkDead(int err) {
  if (dead_) return;
  dead_ = true;
  death_noted_ = false;
  // A pseudo-terminal reports the end of its command as EIO.
  death_errno_ = kind_ == Kind::kExec && err == EIO ? 0 : err;
  received_ += kNoCarrierBytes;
}

void SerialLine::Collect(short polled) {
  char buf[4096];
  while (WaitFd() >= 0) {
    // A device read with VMIN 0 returns 0 both for no bytes and for a
    // hang-up; only a readable poll tells the two apart.
    short revents = polled;
    polled = 0;
    if (revents == 0) {
      pollfd p{fd_, POLLIN, 0};
      const int r = ::poll(&p, 1, 0);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return;
      revents = p.revents;
    }
    if (revents & POLLNVAL) {
      MarkDead(EBADF);
      return;
    }
    const size_t room = std::min(sizeof buf, kMaxUnreadBytes - received_.size());
    const ssize_t n = ::read(fd_, buf, room);
    if (n > 0) {
      received_.append(buf, static_cast<size_t>(n));
      // Less than asked for is all there was: what comes later wakes the
      // next wait's poll, and a reply costs one poll and one read.
      if (static_cast<size_t>(n) < room) return;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !(revents & (POLLHUP | POLLERR)))
      return;
    // End of file after a readable poll, EIO from a pseudo-terminal whose
    // command has ended, a reset connection, a hung-up device.
    MarkDead(n < 0 ? errno : 0);
    return;
  }
}

std::string SerialLine::Take() {
  std::string out;
  out.swap(received_);
  // A pseudo-terminal or a TCP peer keeps all 8 bits; the line is 7-bit.
  for (char& c : out) c = static_cast<char>(static_cast<unsigned char>(c) & 0x7F);
  return out;
}

// A write may take only part, so done moves on and the rest is retried under one deadline for the
// whole call. When this throws, some bytes may already have gone out.
void SerialLine::Send(std::string_view bytes) {
  if (fd_ < 0) throw PlatformError{kErrDeviceIO, "line is not open"};
  if (dead_) throw PlatformError{kErrDeviceIO, "line is not connected"};
  const int64_t deadline = MonotonicMs() + kSendTimeoutMs;
  size_t done = 0;
  while (done < bytes.size()) {
    const char* data = bytes.data() + done;
    const size_t len = bytes.size() - done;
    // MSG_NOSIGNAL turns a broken connection into EPIPE instead of a SIGPIPE that could end the
    // program; it works only on sockets, hence write for the others.
    const ssize_t n = kind_ == Kind::kTcp ? ::send(fd_, data, len, MSG_NOSIGNAL)
                                          : ::write(fd_, data, len);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    const int err = n < 0 ? errno : EAGAIN;
    if (err == EINTR || err == EAGAIN || err == EWOULDBLOCK) {
      if (PendingStopSignal() != 0) throw PlatformError{kErrDeviceIO, "send interrupted"};
      const int64_t left = deadline - MonotonicMs();
      if (left <= 0) throw PlatformError{kErrDeviceIO, "send timed out"};
      pollfd p{fd_, POLLOUT, 0};
      ::poll(&p, 1, static_cast<int>(left));
      continue;
    }
    // These errors mean the far end is gone, so NO CARRIER is queued as well; others fail this
    // send but leave the line alive.
    if (err == EPIPE || err == ECONNRESET || err == EIO || err == ENXIO || err == ENOTCONN)
      MarkDead(err);
    throw PlatformError{kErrDeviceIO, std::string("send: ") + std::strerror(err)};
  }
}

bool SerialLine::TakeDeathNote(std::string& why, bool& failed) {
  if (!dead_ || death_noted_) return false;
  death_noted_ = true;
  failed = death_errno_ != 0;
  why = DeathReason();
  return true;
}

std::string SerialLine::DeathReason() const {
  if (!dead_) return "";
  if (death_errno_ != 0) return std::strerror(death_errno_);
  return kind_ == Kind::kExec ? "the command has ended" : "the far end hung up";
}

void SerialLine::EndChild() {
  // child_ must be positive: with 0, kill would signal this program's own process group.
  if (child_ <= 0) return;
  // The hang-up of the master already sent SIGHUP to the foreground group;
  // a command that ignores it gets SIGTERM, then SIGKILL.
  ::kill(-child_, SIGHUP);
  ::kill(-child_, SIGTERM);
  ::kill(child_, SIGTERM);  // in case it has not yet made its own group
  // 50 rounds of 5 ms give the command about 250 ms to end before SIGKILL.
  for (int i = 0; i < 50; ++i) {
    int status;
    const pid_t r = ::waitpid(child_, &status, WNOHANG);
    if (r == child_ || (r < 0 && errno == ECHILD)) {
      child_ = -1;
      return;
    }
    SleepMs(5);
  }
  ::kill(-child_, SIGKILL);
  ::kill(child_, SIGKILL);
  int status;
  while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
  }
  child_ = -1;
}

void SerialLine::Close() {
  if (fd_ < 0) return;
  ::close(fd_);  // and with it the flock
  fd_ = -1;
  if (!uucp_lock_.empty()) {
    ReleaseUucpLock(uucp_lock_);
    uucp_lock_.clear();
  }
  EndChild();
  dead_ = false;
  received_.clear();
}

}  // namespace qm
