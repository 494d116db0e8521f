#include "platform/posix_platform.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <functional>
#include <string>

#include "gtest/gtest.h"
#include "platform/file_lock.h"

namespace qm {
namespace {

// Real-time tests: every wait goes through Idle, and a wait that never ends
// fails at this bound instead of hanging.
constexpr auto kGiveUp = std::chrono::seconds(3);

PosixOptions Quiet(int key_fd = -1) {
  PosixOptions o;
  o.console = Console::kHeadless;
  o.key_fd = key_fd;
  o.handle_signals = false;
  o.serial_lock_folder = "";  // the machine's /var/lock is not the tests'
  return o;
}

// Port 9 of the tests, pointed at a target through its variable.
constexpr int16_t kTestPort = 9;

LineSettings Port(const std::string& target) {
  ::setenv("QMLINK_COM9", target.c_str(), 1);
  LineSettings s;
  s.port = kTestPort;
  return s;
}

// Reads the line into got until done(got) or the bound passes.
std::string ReadUntil(Platform& p, const std::function<bool(const std::string&)>& done) {
  std::string got;
  const auto give_up = std::chrono::steady_clock::now() + kGiveUp;
  while (!done(got) && std::chrono::steady_clock::now() < give_up) {
    p.Idle(1.0, Wake::kOnInput);
    if (p.LineWaiting() > 0) got += p.LineRead();
  }
  return got;
}

bool Contains(const std::string& s, const std::string& part) {
  return s.find(part) != std::string::npos;
}

int16_t OpenCode(Platform& p, const LineSettings& s) {
  try {
    p.OpenLine(s);
    return 0;
  } catch (const PlatformError& e) {
    return e.code;
  }
}

int16_t SendCode(Platform& p, const std::string& bytes) {
  try {
    p.LineSend(bytes);
    return 0;
  } catch (const PlatformError& e) {
    return e.code;
  }
}

TEST(PosixLineTest, ExecLineEchoesMaskedToSevenBits) {
  PosixPlatform p(Quiet());
  p.OpenLine(Port("exec:cat 2>/dev/null"));
  ASSERT_TRUE(p.LineIsOpen());
  p.LineSend("\xC1" "BC\r");
  EXPECT_EQ(ReadUntil(p, [](const std::string& s) { return s.size() >= 4; }), "ABC\r");
  EXPECT_EQ(OpenCode(p, Port("exec:cat")), kErrFileAlreadyOpen);
  p.CloseLine();
  EXPECT_FALSE(p.LineIsOpen());
  EXPECT_EQ(SendCode(p, "x"), kErrDeviceIO);
  p.CloseLine();  // harmless when closed
}

TEST(PosixLineTest, EndedCommandDeliversNoCarrierOnceThenRefusesSends) {
  PosixPlatform p(Quiet());
  p.OpenLine(Port("exec:printf 'bye\\n'"));
  const std::string got = ReadUntil(p, [](const std::string& s) { return Contains(s, "NO CARRIER"); });
  EXPECT_EQ(got, "bye\nNO CARRIER\r\n");
  // Waiting on a dead line neither spins nor repeats the message.
  p.Idle(0.1, Wake::kTimeOnly);
  p.Idle(0.1, Wake::kOnInput);
  EXPECT_EQ(p.LineWaiting(), 0);
  EXPECT_EQ(SendCode(p, "more\r"), kErrDeviceIO);
  EXPECT_EQ(p.LineWaiting(), 0);
  p.CloseLine();
}

TEST(PosixLineTest, ClosingEndsACommandThatIgnoresHangUp) {
  PosixPlatform p(Quiet());
  p.OpenLine(Port("exec:trap '' HUP TERM; echo $$; while :; do sleep 1; done"));
  const std::string got = ReadUntil(p, [](const std::string& s) { return Contains(s, "\n"); });
  const pid_t pid = static_cast<pid_t>(std::atoi(got.c_str()));
  ASSERT_GT(pid, 0) << got;
  p.CloseLine();
  // Ended and reaped: not even a zombie is left.
  EXPECT_EQ(::kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

TEST(PosixLineTest, TargetsThatCannotBeOpened) {
  PosixPlatform p(Quiet());
  EXPECT_EQ(OpenCode(p, Port("")), kErrBadFileName);
  EXPECT_EQ(OpenCode(p, Port("exec:")), kErrBadFileName);
  EXPECT_EQ(OpenCode(p, Port("tcp:nohost")), kErrBadFileName);
  EXPECT_EQ(OpenCode(p, Port("/nonexistent/ttyS9")), kErrDeviceUnavailable);
  EXPECT_EQ(OpenCode(p, Port("/dev/null")), kErrDeviceUnavailable);  // not a serial device
  EXPECT_FALSE(p.LineIsOpen());
}

TEST(PosixLineTest, DeviceLineOnAPseudoTerminal) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  PosixPlatform p(Quiet());
  p.OpenLine(Port(::ptsname(master)));
  ASSERT_EQ(::write(master, "\xCFK\r", 3), 3);
  EXPECT_EQ(ReadUntil(p, [](const std::string& s) { return s.size() >= 3; }), "OK\r");
  p.LineSend("ATZ\r");
  char buf[16] = {};
  ssize_t n = 0;
  for (int i = 0; i < 100 && n <= 0; ++i) {
    p.Idle(0.01, Wake::kTimeOnly);
    n = ::read(master, buf, sizeof buf);
  }
  EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), "ATZ\r");
  ::close(master);  // the device goes away
  EXPECT_EQ(ReadUntil(p, [](const std::string& s) { return Contains(s, "NO CARRIER"); }),
            "NO CARRIER\r\n");
  EXPECT_EQ(SendCode(p, "x"), kErrDeviceIO);
  p.CloseLine();
}

Lock TakeLockOn(Platform& p, const std::string& path, int32_t& holder) {
  holder = -1;
  return p.TakeLock(path, holder);
}

// The menu program holds the package's lock and hands its descriptor down:
// the run takes it over; any other run, in this process or not, is refused.
TEST(PosixLockTest, TheMenuProgramsLockIsTakenOverAndAnyOtherRefused) {
  std::string dir = (std::filesystem::temp_directory_path() / "qmplockXXXXXX").string();
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
  const std::string path = dir + "/qmlink.lock";
  int menu_fd = -1;
  int32_t holder = 0;
  ASSERT_EQ(TakeFileLock(path, menu_fd, holder), Lock::kTaken);
  {
    PosixOptions handed = Quiet();
    handed.inherited_lock_fd = menu_fd;
    PosixPlatform run(handed);
    EXPECT_EQ(TakeLockOn(run, path, holder), Lock::kTaken);
    EXPECT_EQ(TakeLockOn(run, path, holder), Lock::kTaken) << "taking it again is harmless";
    try {
      TakeLockOn(run, dir + "/another.lock", holder);
      ADD_FAILURE() << "a second lock";
    } catch (const PlatformError& e) {
      EXPECT_EQ(e.code, kErrFileAlreadyOpen);
    }
    PosixPlatform other(Quiet());
    EXPECT_EQ(TakeLockOn(other, path, holder), Lock::kHeld);
    EXPECT_EQ(holder, ::getpid());
    run.Shutdown();
    EXPECT_EQ(TakeLockOn(other, path, holder), Lock::kHeld) << "the block is written back after Shutdown";
  }
  // The run's end dropped it.
  PosixPlatform next(Quiet());
  EXPECT_EQ(TakeLockOn(next, path, holder), Lock::kTaken);
  // A descriptor of another file is no lock to take over, and is left open.
  const int stray = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  PosixOptions wrong = Quiet();
  wrong.inherited_lock_fd = stray;
  PosixPlatform refused(wrong);
  EXPECT_EQ(TakeLockOn(refused, path, holder), Lock::kHeld);
  EXPECT_NE(::fcntl(stray, F_GETFD), -1);
  ::close(stray);
  std::filesystem::remove_all(dir);
}

class TcpLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener_, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener_, 1), 0);
    socklen_t len = sizeof a;
    ASSERT_EQ(::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len), 0);
    target_ = "tcp:127.0.0.1:" + std::to_string(ntohs(a.sin_port));
  }
  void TearDown() override {
    if (listener_ >= 0) ::close(listener_);
  }

  int listener_ = -1;
  std::string target_;
};

TEST_F(TcpLineTest, TalksToThePeerUntilItHangsUp) {
  PosixPlatform p(Quiet());
  p.OpenLine(Port(target_));
  const int peer = ::accept(listener_, nullptr, nullptr);
  ASSERT_GE(peer, 0);
  ASSERT_EQ(::send(peer, "CONNECT\xB2\r\n", 10, 0), 10);
  EXPECT_EQ(ReadUntil(p, [](const std::string& s) { return s.size() >= 10; }), "CONNECT2\r\n");
  p.LineSend("DISC\r");
  char buf[16] = {};
  EXPECT_EQ(::recv(peer, buf, 5, MSG_WAITALL), 5);
  EXPECT_EQ(std::string(buf, 5), "DISC\r");
  ::close(peer);
  EXPECT_EQ(ReadUntil(p, [](const std::string& s) { return Contains(s, "NO CARRIER"); }),
            "NO CARRIER\r\n");
  EXPECT_EQ(SendCode(p, "x"), kErrDeviceIO);
  p.CloseLine();
}

TEST_F(TcpLineTest, APageLongerThanOneReadAndTheHangUpAfterItArriveWholeAndInOrder) {
  PosixPlatform p(Quiet());
  p.OpenLine(Port(target_));
  const int peer = ::accept(listener_, nullptr, nullptr);
  ASSERT_GE(peer, 0);
  std::string page;
  for (int i = 0; page.size() < 20000; ++i) page += "LINE " + std::to_string(i) + " OF THE PAGE\r\n";
  for (size_t sent = 0; sent < page.size();) {
    const ssize_t n = ::send(peer, page.data() + sent, page.size() - sent, 0);
    ASSERT_GT(n, 0);
    sent += static_cast<size_t>(n);
  }
  ::close(peer);
  EXPECT_EQ(ReadUntil(p, [](const std::string& s) { return Contains(s, "NO CARRIER"); }),
            page + "NO CARRIER\r\n");
  p.CloseLine();
}

TEST_F(TcpLineTest, ARefusedConnectionFailsToOpen) {
  ::close(listener_);  // nobody listens on that port now
  listener_ = -1;
  PosixPlatform p(Quiet());
  EXPECT_EQ(OpenCode(p, Port(target_)), kErrDeviceUnavailable);
  EXPECT_FALSE(p.LineIsOpen());
}

// --- Stop signals.

// A child with a platform that answers the stop signals and a line whose
// command tells its process id; returns the child's pid and that id.
struct SignalChild {
  pid_t child = -1;
  pid_t command = -1;
  int report = -1;  // what the child writes after the line's pid
};

template <class Body>
SignalChild StartSignalChild(Body body) {
  int report[2];
  EXPECT_EQ(::pipe(report), 0);
  SignalChild out;
  out.child = ::fork();
  if (out.child == 0) {
    ::close(report[0]);
    // A background job starts with SIGINT ignored, which the platform would
    // then leave ignored.
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) ::signal(sig, SIG_DFL);
    PosixOptions o = Quiet();
    o.handle_signals = true;
    o.key_fd = -1;
    PosixPlatform p(o);
    p.OpenLine(Port("exec:echo $$; exec sleep 30"));
    const std::string pid = ReadUntil(p, [](const std::string& s) { return Contains(s, "\n"); });
    if (::write(report[1], pid.data(), pid.size()) < 0) ::_exit(2);
    ::_exit(body(p, report[1]));
  }
  ::close(report[1]);
  std::string line;
  char c = 0;
  while (::read(report[0], &c, 1) == 1 && c != '\n') line += c;
  out.command = static_cast<pid_t>(std::atoi(line.c_str()));
  out.report = report[0];
  return out;
}

TEST(PosixSignalTest, AStopSignalEndsTheRunAsEscWould) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    const SignalChild c = StartSignalChild([](PosixPlatform& p, int) {
      // The wait at hand returns on the signal, not at its time-out.
      for (int i = 0; i < 100 && p.StopSignal() == 0; ++i) p.Idle(600, Wake::kOnInput);
      if (p.StopSignal() == 0) return 3;
      // Every key read is Esc, and key waits return at once.
      for (int i = 0; i < 3; ++i)
        if (p.ReadKey() != "\x1b") return 4;
      if (!p.KeysEnded()) return 5;
      p.Idle(600, Wake::kOnKey);
      // Still running: the line is still there for the disconnect.
      if (!p.LineIsOpen()) return 6;
      return 10 + p.StopSignal() % 10;
    });
    ASSERT_GT(c.command, 0);
    ::close(c.report);
    ::kill(c.child, sig);
    int status = 0;
    ASSERT_EQ(::waitpid(c.child, &status, 0), c.child);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << sig << ", status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 10 + sig % 10) << "signal " << sig;
  }
}

TEST(PosixSignalTest, ASecondStopSignalShutsDownAndEndsTheProcessByIt) {
  const SignalChild c = StartSignalChild([](PosixPlatform& p, int report) {
    for (int i = 0; i < 100 && p.StopSignal() == 0; ++i) p.Idle(600, Wake::kOnInput);
    if (::write(report, "s", 1) != 1) return 2;
    // Waiting on, as a run that is slow to hand back.
    for (int i = 0; i < 600; ++i) p.Idle(1, Wake::kTimeOnly);
    return 0;
  });
  ASSERT_GT(c.command, 0);
  ::kill(c.child, SIGTERM);
  // The second once the first was taken: two at once would arrive as one.
  char taken = 0;
  ASSERT_EQ(::read(c.report, &taken, 1), 1);
  ::close(c.report);
  ::kill(c.child, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(c.child, &status, 0), c.child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
  // Shutting down ended the line's command too.
  EXPECT_EQ(::kill(c.command, 0), -1);
}

// --- Keys from standard input (headless).

class PipedKeysTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::pipe(fds_), 0); }
  void TearDown() override {
    ::close(fds_[0]);
    if (fds_[1] >= 0) ::close(fds_[1]);
  }
  void Type(const std::string& bytes) {
    ASSERT_EQ(::write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void EndInput() {
    ::close(fds_[1]);
    fds_[1] = -1;
  }
  // The next key, waiting for it through Idle.
  std::string NextKey(Platform& p) {
    const auto give_up = std::chrono::steady_clock::now() + kGiveUp;
    for (;;) {
      std::string key = p.ReadKey();
      if (!key.empty() || p.KeysEnded() || std::chrono::steady_clock::now() > give_up) return key;
      p.Idle(1.0, Wake::kOnInput);
    }
  }

  int fds_[2] = {-1, -1};
};

TEST_F(PipedKeysTest, KeysAreDecodedAndTheEndOfInputIsSeen) {
  PosixPlatform p(Quiet(fds_[0]));
  Type("a\x1b[A\x1bq\n");
  EXPECT_EQ(NextKey(p), "a");
  EXPECT_EQ(NextKey(p), std::string("\0H", 2));
  EXPECT_EQ(NextKey(p), std::string("\0\x10", 2));
  EXPECT_EQ(NextKey(p), "\r");
  EXPECT_FALSE(p.KeysEnded());
  Type("\x1b");
  EndInput();
  EXPECT_EQ(NextKey(p), "\x1b");  // a trailing Esc is settled by the end of input
  EXPECT_TRUE(p.KeysEnded());
  EXPECT_EQ(p.ReadKey(), "");
}

TEST_F(PipedKeysTest, ALoneEscIsDeliveredAfterItsWait) {
  PosixPlatform p(Quiet(fds_[0]));
  Type("\x1b");
  EXPECT_EQ(p.ReadKey(), "");  // might still become a sequence
  EXPECT_EQ(NextKey(p), "\x1b");
  Type("q");
  EXPECT_EQ(NextKey(p), "q");  // not <Alt>Q: the Esc was already settled
  EXPECT_FALSE(p.KeysEnded());
}

// A terminal on standard input of a headless run (standard output
// redirected): each key comes as it is pressed, without Enter and without
// echo, and the terminal's modes come back at the end.
TEST(PosixKeysTest, KeysFromATerminalAreReadRawAndItsModesComeBack) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  termios before{};
  ASSERT_EQ(::tcgetattr(slave, &before), 0);
  ASSERT_NE(before.c_lflag & ICANON, 0u);
  {
    PosixPlatform p(Quiet(slave));
    termios now{};
    ASSERT_EQ(::tcgetattr(slave, &now), 0);
    EXPECT_EQ(now.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_NE(now.c_lflag & ISIG, 0u);  // Ctrl-C still stops the run
    ASSERT_EQ(::write(master, "1", 2), 2);
    std::string keys;
    for (int i = 0; i < 200 && keys.size() < 2; ++i) {
      keys += p.ReadKey();
      p.Idle(0.01, Wake::kOnInput);
    }
    EXPECT_EQ(keys, "1");  // no Enter was typed
    // Nothing came back to be shown: no echo.
    pollfd echo{master, POLLIN, 0};
    EXPECT_EQ(::poll(&echo, 1, 50), 0);
    p.Shutdown();
    ASSERT_EQ(::tcgetattr(slave, &now), 0);
    EXPECT_EQ(now.c_lflag, before.c_lflag);
    EXPECT_EQ(now.c_iflag, before.c_iflag);
  }
  ::close(slave);
  ::close(master);
}

TEST(PosixKeysTest, NoKeyInputHasEndedFromTheStart) {
  PosixPlatform none(Quiet(-1));
  EXPECT_TRUE(none.KeysEnded());
  EXPECT_EQ(none.ReadKey(), "");

  const int null_fd = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(null_fd, 0);
  PosixPlatform from_null(Quiet(null_fd));
  EXPECT_TRUE(from_null.KeysEnded());
  ::close(null_fd);
}

// --- Clock.

int SecondsOfDay(const std::string& hhmmss) {
  return std::stoi(hhmmss.substr(0, 2)) * 3600 + std::stoi(hhmmss.substr(3, 2)) * 60 +
         std::stoi(hhmmss.substr(6, 2));
}

TEST(PosixClockTest, ClockFollowsTheLocalTimeOfDay) {
  // A zone three hours east of UTC catches a clock taken from UTC.
  const char* saved = std::getenv("TZ");
  const std::string saved_tz = saved ? saved : "";
  ::setenv("TZ", "QMT-3", 1);
  ::tzset();
  PosixPlatform p(Quiet());
  const std::string date = p.DateText();
  const std::string time = p.TimeText();
  const double clock = p.Clock();
  if (saved) ::setenv("TZ", saved_tz.c_str(), 1); else ::unsetenv("TZ");
  ::tzset();

  ASSERT_EQ(date.size(), 10u) << date;
  EXPECT_EQ(date[2], '-');
  EXPECT_EQ(date[5], '-');
  EXPECT_GE(std::stoi(date.substr(6)), 2000) << date;
  ASSERT_EQ(time.size(), 8u) << time;
  EXPECT_EQ(time[2], ':');
  EXPECT_EQ(time[5], ':');
  ASSERT_GE(clock, 0.0);
  ASSERT_LT(clock, 86400.0);
  double apart = std::abs(clock - SecondsOfDay(time));
  if (apart > 43200) apart = 86400 - apart;  // read on either side of midnight
  EXPECT_LT(apart, 2.0) << "clock " << clock << " time " << time;
}

}  // namespace
}  // namespace qm
