#include "platform/posix_platform.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/file_lock.h"
#include "platform/line_trace.h"
#include "platform/posix_signals.h"

namespace qm {

namespace {

// Keys beyond this many unread ones stay in the operating system's buffer
// (a script that pipes an endless stream must not fill the memory).
constexpr size_t kMaxQueuedKeys = 4096;

PosixPlatform* g_live = nullptr;  // the platform exit() must shut down

extern "C" void ShutdownLiveAtExit() {
  if (g_live != nullptr) g_live->Shutdown();
}

double MonotonicSeconds() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

std::string LocalText(const char* format) {
  const time_t now = ::time(nullptr);
  tm local;
  ::localtime_r(&now, &local);
  char buf[32];
  const size_t n = std::strftime(buf, sizeof buf, format, &local);
  return std::string(buf, n);
}

bool Utf8Locale() {
  const char* codeset = ::nl_langinfo(CODESET);
  return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

}  // namespace

PosixPlatform::PosixPlatform(const PosixOptions& options) {
  // The clock counts on from the wall clock's moment of day by the monotonic
  // clock, so that a stepped wall clock cannot break a wait.
  timespec wall;
  ::clock_gettime(CLOCK_REALTIME, &wall);
  mono_start_ = MonotonicSeconds();
  tm local;
  ::localtime_r(&wall.tv_sec, &local);
  day_start_ = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + wall.tv_nsec / 1e9;

  OpenScreenLog(options.screen_log_path);
  inherited_lock_fd_ = options.inherited_lock_fd;
  line_.UseLockFolder(options.serial_lock_folder);
  if (options.key_fd >= 0 && ::fcntl(options.key_fd, F_GETFD) != -1) key_fd_ = options.key_fd;
  if (options.console == Console::kHeadless) MakeKeysRaw();
  quiet_ = options.quiet;
  // Before curses starts, so that it finds the signals taken and installs no
  // handlers of its own (which would end the program behind the run's back).
  if (options.handle_signals) {
    InstallSignalNotes();
    signals_ = true;
  }
  if (options.console == Console::kTerminal) {
    if (!terminal_.Start())
      std::fprintf(stderr, "qmlink: cannot drive this terminal (TERM=%s); no screen is shown\n",
                   std::getenv("TERM") ? std::getenv("TERM") : "");
    else if (Utf8Locale())
      decoder_ = KeyDecoder(KeyBytes::kUtf8);
  }
  if (terminal_.active()) AwaitRoomyTerminal();
  static bool at_exit_registered = false;
  if (!at_exit_registered) {
    std::atexit(ShutdownLiveAtExit);
    at_exit_registered = true;
  }
  g_live = this;
}

PosixPlatform::~PosixPlatform() {
  Shutdown();
  ReleaseFileLock(lock_fd_);
  if (g_live == this) g_live = nullptr;
}

void PosixPlatform::OpenScreenLog(const std::string& path) {
  if (path.empty() || screen_log != nullptr) return;
  screen_log = std::fopen(path.c_str(), "a");
  if (screen_log == nullptr)
    std::fprintf(stderr, "qmlink: screen log %s: %s\n", path.c_str(), std::strerror(errno));
}

void PosixPlatform::MakeKeysRaw() {
  if (key_fd_ < 0 || ::isatty(key_fd_) != 1 || ::tcgetattr(key_fd_, &saved_keys_) != 0) return;
  termios raw = saved_keys_;
  // No line editing and no echo; CR stays CR (the decoder reads it as
  // Enter); no XON/XOFF, so that Ctrl-S and Ctrl-Q are keys. Signals stay:
  // Ctrl-C stops the run as on a plain terminal.
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL | IEXTEN));
  raw.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR | IXON | ISTRIP));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (::tcsetattr(key_fd_, TCSANOW, &raw) == 0) raw_keys_fd_ = key_fd_;
}

void PosixPlatform::RestoreKeys() {
  if (raw_keys_fd_ < 0) return;
  ::tcsetattr(raw_keys_fd_, TCSANOW, &saved_keys_);
  raw_keys_fd_ = -1;
}

void PosixPlatform::Shutdown() {
  line_.Close();
  terminal_.Stop();
  RestoreKeys();
  if (signals_) {
    RemoveSignalNotes();
    signals_ = false;
  }
  if (screen_log != nullptr) {
    std::fclose(screen_log);
    screen_log = nullptr;
  }
  for (const std::string& line : held_errors_) std::fprintf(stderr, "%s\n", line.c_str());
  held_errors_.clear();
}

void PosixPlatform::Tell(Notice notice, const std::string& line) {
  if (terminal_.active()) {
    if (notice == Notice::kError) held_errors_.push_back(line);
    return;
  }
  if (notice == Notice::kProgress && quiet_) return;
  std::fprintf(stderr, "%s\n", line.c_str());
}

void PosixPlatform::CheckSignals() {
  if (!signals_) return;
  if (const int sig = PendingStopSignal(); sig != 0) {
    // Asked twice: whoever sent it will not wait for the run to hand back.
    if (StopSignalCount() > 1) {
      if (trace != nullptr) trace->Note("stopped by signal " + std::to_string(sig) + " again");
      Shutdown();
      DieBySignal(sig);
    }
    if (stop_signal_ == 0) {
      if (trace != nullptr) trace->Note("stopped by signal " + std::to_string(sig));
      stop_signal_ = sig;
      stop_news_ = true;
    }
  }
  if (TakeResizeNote()) terminal_.Resize();
}

void PosixPlatform::AwaitRoomyTerminal() {
  while (terminal_.TooSmall()) {
    terminal_.Show(screen);
    pollfd p{key_fd_, POLLIN, 0};
    // A resize interrupts the poll (SIGWINCH); the time-out only bounds a
    // resize that came before the poll began.
    ::poll(&p, key_fd_ >= 0 ? 1 : 0, 500);
    CheckSignals();
    // A stop signal makes every key read Esc: the run leaves as from the dial
    // menu, whether or not the terminal ever grows.
    if (stop_signal_ != 0) return;
    CollectKeys();
    SettleEscape(MonotonicSeconds() + kEscapeWaitSeconds);
    while (decoder_.HasKey()) {
      // Esc stays for the run to read: it leaves as from the dial menu.
      if (decoder_.NextKey() == kEsc) {
        esc_after_wait_ = true;
        return;
      }
    }
    if (key_fd_ < 0) return;  // nobody can resize or press Esc
  }
}

void PosixPlatform::Present() {
  CheckSignals();
  terminal_.Show(screen);
}

void PosixPlatform::CollectKeys() {
  char buf[256];
  while (key_fd_ >= 0 && decoder_.QueuedKeys() < kMaxQueuedKeys) {
    pollfd p{key_fd_, POLLIN, 0};
    const int r = ::poll(&p, 1, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r == 0) return;
    ssize_t n = -1;
    if (r > 0 && !(p.revents & POLLNVAL)) {
      n = ::read(key_fd_, buf, sizeof buf);
      if (n > 0) {
        decoder_.Feed(std::string_view(buf, static_cast<size_t>(n)));
        if (decoder_.Waiting()) escape_deadline_ = MonotonicSeconds() + kEscapeWaitSeconds;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !(p.revents & (POLLHUP | POLLERR)))
        return;
    }
    // End of file, a closed or hung-up standard input: no key comes again.
    // The descriptor is not ours to close.
    key_fd_ = -1;
    decoder_.TimeOut();
  }
}

void PosixPlatform::SettleEscape(double now) {
  if (decoder_.Waiting() && now >= escape_deadline_) decoder_.TimeOut();
}

std::string PosixPlatform::ReadKey() {
  CheckSignals();
  if (stop_signal_ != 0) return kEsc;
  if (esc_after_wait_) {
    esc_after_wait_ = false;
    return kEsc;
  }
  CollectKeys();
  SettleEscape(MonotonicSeconds());
  return decoder_.NextKey();
}

bool PosixPlatform::KeysEnded() {
  CheckSignals();
  if (stop_signal_ != 0) return true;
  CollectKeys();
  return key_fd_ < 0 && !decoder_.HasKey() && !decoder_.Waiting() && !esc_after_wait_;
}

void PosixPlatform::Tone(int /*hz*/, int /*ticks*/) {
  // A terminal has one sound, and the bell never blocks.
  terminal_.Beep();
}

double PosixPlatform::Clock() {
  return std::fmod(day_start_ + (MonotonicSeconds() - mono_start_), 86400.0);
}

std::string PosixPlatform::DateText() { return LocalText("%m-%d-%Y"); }

std::string PosixPlatform::TimeText() { return LocalText("%H:%M:%S"); }

void PosixPlatform::Idle(double seconds, Wake wake) {
  CheckSignals();
  if (!(seconds > 0)) seconds = 0;  // also NaN
  const double end = MonotonicSeconds() + seconds;
  // A wait with time to spend learns of bytes already in the kernel from its
  // poll, which returns at once for them; only a wait of no time asks first.
  bool ask = seconds == 0;
  short key_events = 0;
  short line_events = 0;
  for (;;) {
    if (ask || key_events != 0) CollectKeys();
    if (ask) line_.Collect();
    if (line_events != 0) line_.Collect(line_events);
    ask = false;
    key_events = line_events = 0;
    const double now = MonotonicSeconds();
    SettleEscape(now);
    if (wake == Wake::kOnInput && InputWaiting()) return;
    if (wake == Wake::kOnKey &&
        (decoder_.HasKey() || key_fd_ < 0 || esc_after_wait_ || stop_signal_ != 0))
      return;
    // The stop's Esc waits to be read.
    if (wake != Wake::kTimeOnly && stop_news_) {
      stop_news_ = false;
      return;
    }
    if (now >= end) return;
    double until = end;
    if (decoder_.Waiting()) until = std::min(until, escape_deadline_);
    const double ms = std::ceil((until - now) * 1000.0);
    const int timeout = static_cast<int>(std::clamp(ms, 1.0, static_cast<double>(INT_MAX)));
    // Only descriptors that can still be read: one at its end would make
    // poll return at once, for ever.
    pollfd fds[2];
    nfds_t n = 0;
    int key_slot = -1;
    int line_slot = -1;
    if (key_fd_ >= 0 && decoder_.QueuedKeys() < kMaxQueuedKeys) {
      key_slot = static_cast<int>(n);
      fds[n++] = pollfd{key_fd_, POLLIN, 0};
    }
    if (line_.WaitFd() >= 0) {
      line_slot = static_cast<int>(n);
      fds[n++] = pollfd{line_.WaitFd(), POLLIN, 0};
    }
    if (::poll(fds, n, timeout) < 0) {
      if (errno == EINTR) CheckSignals();
      continue;
    }
    if (key_slot >= 0) key_events = fds[key_slot].revents;
    if (line_slot >= 0) line_events = fds[line_slot].revents;
  }
}

void PosixPlatform::OpenLine(const LineSettings& settings) {
  CheckSignals();
  if (line_.IsOpen()) throw PlatformError{kErrFileAlreadyOpen, "line already open"};
  line_target_ = LineTarget(settings.port);
  line_failure_told_ = false;
  const std::string what = "port " + std::to_string(settings.port) + " (" + line_target_ + ") at " +
                           std::to_string(settings.baud) + " baud";
  try {
    line_.Open(line_target_, settings,
               terminal_.active() ? ChildErrors::kDiscard : ChildErrors::kInherit);
  } catch (const PlatformError& e) {
    if (trace != nullptr) trace->Note("cannot open " + what + ": " + e.detail);
    throw;
  }
  if (trace != nullptr) trace->Opened(what);
}

void PosixPlatform::CloseLine() {
  if (line_.IsOpen() && trace != nullptr) trace->Closed();
  line_.Close();
}

void PosixPlatform::LineFailed(const std::string& why) {
  if (line_failure_told_) return;
  line_failure_told_ = true;
  line_failure = line_target_ + ": " + why;
  TellUser(*this, Notice::kError, "qmlink: the line " + line_target_ + " failed: " + why);
}

int32_t PosixPlatform::LineWaiting() {
  CheckSignals();
  // Bytes already taken in are news enough; the line is asked only when
  // there are none, and a wait's poll brings the rest.
  if (line_.Waiting() == 0) line_.Collect();
  return static_cast<int32_t>(std::min<size_t>(line_.Waiting(), INT32_MAX));
}

std::string PosixPlatform::LineRead() {
  CheckSignals();
  if (line_.Waiting() == 0) line_.Collect();
  std::string chunk = line_.Take();
  if (trace == nullptr && !line_.Died()) return chunk;
  std::string why;
  bool failed = false;
  if (!line_.TakeDeathNote(why, failed)) {
    if (trace != nullptr) trace->Received(chunk);
    return chunk;
  }
  // The "NO CARRIER" at the end is this platform's, not the far end's: the
  // trace tells of the hang-up instead, so that a replay hangs up.
  if (trace != nullptr) {
    const size_t own = std::min(chunk.size(), kNoCarrierBytes.size());
    trace->Received(std::string_view(chunk).substr(0, chunk.size() - own));
    trace->HungUp(why);
  }
  if (failed) LineFailed(why);
  return chunk;
}

void PosixPlatform::LineSend(std::string_view bytes) {
  CheckSignals();
  if (trace != nullptr) trace->Sent(bytes);
  try {
    line_.Send(bytes);
  } catch (const PlatformError& e) {
    CheckSignals();  // a send cut short by a stop signal ends here
    if (line_.IsOpen()) {
      const std::string why = line_.DeathReason();
      LineFailed(why.empty() ? e.detail : why);
    }
    throw;
  }
}

int PosixPlatform::FileOpen(const std::string& path, FileAccess access) {
  return files_.Open(path, access);
}

std::string PosixPlatform::FileReadAt(int handle, int64_t pos, size_t len) {
  return files_.ReadAt(handle, pos, len);
}

void PosixPlatform::FileWriteAt(int handle, int64_t pos, std::string_view bytes) {
  files_.WriteAt(handle, pos, bytes);
}

int64_t PosixPlatform::FileSize(int handle) { return files_.Size(handle); }

void PosixPlatform::FileClose(int handle) { files_.Close(handle); }

void PosixPlatform::FileRemove(const std::string& path) { PosixFiles::Remove(path); }

bool PosixPlatform::FileExists(const std::string& path) { return PosixFiles::Exists(path); }

void PosixPlatform::FileTruncate(int handle, int64_t length) { files_.Truncate(handle, length); }

void PosixPlatform::FileSync(int handle) { files_.Sync(handle); }

void PosixPlatform::FileRename(const std::string& from, const std::string& to) {
  PosixFiles::Rename(from, to);
}

Lock PosixPlatform::TakeLock(const std::string& path, int32_t& holder) {
  holder = 0;
  if (lock_fd_ >= 0) {
    if (path == lock_path_) return Lock::kTaken;
    throw PlatformError{kErrFileAlreadyOpen, path + ": the platform holds " + lock_path_};
  }
  // The menu program's descriptor, when it is open on this very file, is
  // the lock already; any other is left alone, and the lock taken as usual
  // (refused while the menu program holds it on another descriptor).
  if (AdoptFileLock(inherited_lock_fd_, path)) {
    lock_fd_ = inherited_lock_fd_;
    inherited_lock_fd_ = -1;
    lock_path_ = path;
    return Lock::kTaken;
  }
  const Lock got = TakeFileLock(path, lock_fd_, holder);
  if (got == Lock::kTaken) lock_path_ = path;
  return got;
}

bool HasTerminal() { return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1; }

std::unique_ptr<PosixPlatform> MakePosixPlatform() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    // The lowest free number is fd itself, the ones below being open by now.
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) ::open("/dev/null", O_RDWR);
  }
  PosixOptions options;
  options.console = HasTerminal() ? Console::kTerminal : Console::kHeadless;
  options.key_fd = STDIN_FILENO;
  if (const char* quiet = std::getenv("QMLINK_QUIET"); quiet != nullptr && *quiet != '\0')
    options.quiet = std::strcmp(quiet, "0") != 0;
  if (::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) != 1)
    std::fputs("qmlink: standard output is not a terminal: the run is headless (nothing is "
               "drawn; keys are read from the terminal as they are pressed)\n",
               stderr);
  if (const char* fd = std::getenv(kInheritedLockVariable); fd != nullptr) {
    char* end = nullptr;
    const long n = std::strtol(fd, &end, 10);
    if (end != fd && *end == '\0' && n > STDERR_FILENO && n < INT_MAX)
      options.inherited_lock_fd = static_cast<int>(n);
    ::unsetenv(kInheritedLockVariable);
  }
  return std::make_unique<PosixPlatform>(options);
}

}  // namespace qm
