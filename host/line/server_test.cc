#include "host/line/server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"

namespace qmhost {
namespace {

// Long enough never to be reached by a working host; only a hung one.
constexpr int kGiveUpMs = 10000;

// Reads from fd until text has arrived (true) or the line is closed or
// kGiveUpMs passes (false). Everything read is appended to got.
bool ReadUntil(int fd, const std::string& text, std::string& got) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGiveUpMs);
  while (got.find(text) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        give_up - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    char buf[512];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    got.append(buf, static_cast<size_t>(n));
  }
  return true;
}

void SendAll(int fd, const std::string& text) {
  ASSERT_EQ(::send(fd, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
}

int Connect(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  ::inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  return fd;
}

// A listening host in a thread, stopped through its stop pipe.
class ListeningHost {
 public:
  ListeningHost() {
    settings_.config.connect_delay = 0;
    std::string error;
    listen_fd_ = OpenListener("127.0.0.1", 0, port_, error);
    EXPECT_GE(listen_fd_, 0) << error;
    EXPECT_EQ(::pipe(stop_), 0);
    thread_ = std::thread([this] { status_ = ServeListener(listen_fd_, settings_, stop_[0]); });
  }
  ~ListeningHost() {
    const char byte = 0;
    EXPECT_EQ(::write(stop_[1], &byte, 1), 1);
    thread_.join();
    EXPECT_EQ(status_, 0);
    ::close(listen_fd_);
    ::close(stop_[0]);
    ::close(stop_[1]);
  }
  uint16_t port() const { return port_; }

 private:
  ServeSettings settings_;
  int listen_fd_ = -1;
  uint16_t port_ = 0;
  int stop_[2] = {-1, -1};
  int status_ = -1;
  std::thread thread_;
};

TEST(ServerTest, TelenetLogonOverALoopbackSocket) {
  ListeningHost host;
  const int fd = Connect(host.port());
  std::string got;
  SendAll(fd, "ATZ\r");
  ASSERT_TRUE(ReadUntil(fd, "OK\r\n", got)) << got;
  SendAll(fd, "ATDT5550102\r");
  ASSERT_TRUE(ReadUntil(fd, "CONNECT 2400\r\n", got)) << got;
  SendAll(fd, "@\r");
  ASSERT_TRUE(ReadUntil(fd, "TERMINAL=", got)) << got;
  SendAll(fd, "D1\r");
  ASSERT_TRUE(ReadUntil(fd, "\r\n@", got)) << got;
  SendAll(fd, "C QMKHOST\r");
  ASSERT_TRUE(ReadUntil(fd, "PLEASE????\r\n", got)) << got;
  SendAll(fd, "QUENMARKE\r");
  ASSERT_TRUE(ReadUntil(fd, std::string(12, '@') + "\r", got)) << got;
  SendAll(fd, "DEMO123456\r");
  ASSERT_TRUE(ReadUntil(fd, "ENTER QUERY\x1e", got)) << got;
  SendAll(fd, "DISC\r");
  ASSERT_TRUE(ReadUntil(fd, "NO CARRIER\r\n", got)) << got;
  ::close(fd);
}

TEST(ServerTest, LinesAreServedAtOnceAndApart) {
  ListeningHost host;
  const int a = Connect(host.port());
  const int b = Connect(host.port());
  std::string got_a, got_b;
  SendAll(a, "ATDT5550102\r");  // a is in a call ...
  ASSERT_TRUE(ReadUntil(a, "CONNECT", got_a)) << got_a;
  SendAll(b, "ATS7?\r");  // ... while b still talks to its modem
  ASSERT_TRUE(ReadUntil(b, "050\r\n\r\nOK\r\n", got_b)) << got_b;
  SendAll(a, "\r\r");
  ASSERT_TRUE(ReadUntil(a, "TERMINAL=", got_a)) << got_a;
  EXPECT_EQ(got_b.find("TERMINAL"), std::string::npos);
  ::close(a);
  // b goes on when a has hung up.
  SendAll(b, "ATZ\r");
  ASSERT_TRUE(ReadUntil(b, "ATZ\r\r\nOK\r\n", got_b)) << got_b;
  ::close(b);
}

TEST(ServerTest, StreamLineEndsWithItsInput) {
  int in[2], out[2];
  ASSERT_EQ(::pipe(in), 0);
  ASSERT_EQ(::pipe(out), 0);
  ServeSettings settings;
  int status = -1;
  std::thread t([&] { status = ServeStream(in[0], out[1], settings, -1); });
  const std::string command = "ATZ\r";
  ASSERT_EQ(::write(in[1], command.data(), command.size()), 4);
  ::close(in[1]);
  t.join();
  EXPECT_EQ(status, 0);
  ::close(out[1]);
  std::string got;
  ReadUntil(out[0], "text never sent", got);  // reads to the end of the output
  EXPECT_EQ(got, "ATZ\r\r\nOK\r\n");
  ::close(in[0]);
  ::close(out[0]);
}

// The program itself: its listening line, its exit status for bad options.
TEST(QmhostProgramTest, PrintsItsPortAndServes) {
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    ::execl(QMHOST_BINARY, QMHOST_BINARY, "--listen", "127.0.0.1:0", "--connect-delay", "0",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  std::string line;
  ASSERT_TRUE(ReadUntil(out[0], "\n", line)) << line;
  unsigned port = 0;
  ASSERT_EQ(std::sscanf(line.c_str(), "listening on 127.0.0.1:%u", &port), 1) << line;
  const int fd = Connect(static_cast<uint16_t>(port));
  std::string got;
  SendAll(fd, "ATI\r");
  EXPECT_TRUE(ReadUntil(fd, "OK\r\n", got)) << got;
  ::close(fd);
  // SIGTERM ends it in good order.
  ::kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ::close(out[0]);
}

// CPU seconds a process has used, user and system, from /proc.
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The fields after the command name, which is in parentheses.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i >= 14) ticks += std::stol(field);
  }
  return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Out of descriptors, a failing accept leaves the listener readable; the host
// must wait for a line to close instead of polling it round and round.
TEST(QmhostProgramTest, OutOfDescriptorsItWaitsForALineToClose) {
  int out[2], err[2];
  ASSERT_EQ(::pipe(out), 0);
  ASSERT_EQ(::pipe(err), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    // Standard input, output and error, the stop pipe and the listener take
    // 0 to 5: two lines fit, the third finds no descriptor.
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = 8;
    ::setrlimit(RLIMIT_NOFILE, &limit);
    ::execl(QMHOST_BINARY, QMHOST_BINARY, "--listen", "127.0.0.1:0", "--connect-delay", "0",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  std::string line;
  ASSERT_TRUE(ReadUntil(out[0], "\n", line)) << line;
  unsigned port = 0;
  ASSERT_EQ(std::sscanf(line.c_str(), "listening on 127.0.0.1:%u", &port), 1) << line;

  std::vector<int> callers;
  for (int i = 0; i < 2; ++i) {
    callers.push_back(Connect(static_cast<uint16_t>(port)));
    std::string got;
    SendAll(callers.back(), "ATI\r");
    EXPECT_TRUE(ReadUntil(callers.back(), "OK\r\n", got)) << i << ": " << got;
  }
  // The third connects (the kernel queues it) but is not taken.
  const int third = Connect(static_cast<uint16_t>(port));
  SendAll(third, "ATI\r");
  std::string said;
  EXPECT_TRUE(ReadUntil(err[0], "cannot take a call", said)) << said;
  const double before = CpuSeconds(pid);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const double used = CpuSeconds(pid) - before;
  EXPECT_LT(used, 0.3) << "the host spun while it could not accept";

  // A line that closes makes room: the waiting caller is served.
  ::close(callers[0]);
  std::string got;
  EXPECT_TRUE(ReadUntil(third, "OK\r\n", got)) << got;
  ::close(third);
  ::close(callers[1]);
  // Room again before the stop: the host may not yet have seen the lines
  // close, and the sanitizers' checks as it ends need descriptors of their
  // own (out of them, they report a sound object as a bad one).
  rlimit room{};
  ::prlimit(pid, RLIMIT_NOFILE, nullptr, &room);
  room.rlim_cur = std::min<rlim_t>(64, room.rlim_max);
  ::prlimit(pid, RLIMIT_NOFILE, &room, nullptr);
  ::kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  std::string rest;
  ReadUntil(err[0], "\x01never", rest);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << ": " << rest;
  ::close(out[0]);
  ::close(err[0]);
}

// What qmhost says of a data folder: with --check what each file gives (on
// standard output), with --verbose the same at start; a file it cannot serve
// keeps it from starting, named with its line.
TEST(QmhostProgramTest, ADataFolderIsCheckedAndABadOneKeepsItFromStarting) {
  const std::string dir = ::testing::TempDir() + "qmhost_data_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/ACME.csv") << "Date,Open,High,Low,Close,Adj Close,Volume\n"
                                      "2026-12-21,10,11,9,10.5,10.2,1000\n2026-12-22,10,11,9,10.5,10.2,1000\n";
  auto run = [](const std::string& args, std::string& out) {
    const std::string command = std::string(QMHOST_BINARY) + " " + args + " </dev/null 2>&1";
    FILE* p = ::popen(command.c_str(), "r");
    out.clear();
    for (int c; p && (c = std::fgetc(p)) != EOF;) out += static_cast<char>(c);
    const int status = p ? ::pclose(p) : -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  std::string out;
  EXPECT_EQ(run("--check --data-dir " + dir, out), 0) << out;
  EXPECT_NE(out.find("ACME.csv: ACME, stock, 2 days from 12/21/26 to 12/22/26 (oldest first); date from \"Date\""),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("not used: \"Adj Close\""), std::string::npos) << out;
  EXPECT_NE(out.find(": 1 price file can be served"), std::string::npos) << out;
  // --verbose says it at start, before serving; the line then ends with its input.
  EXPECT_EQ(run("--stdio -v --data-dir " + dir, out), 0) << out;
  EXPECT_NE(out.find("qmhost: ACME.csv: ACME, stock"), std::string::npos) << out;
  std::ofstream(dir + "/BAD.csv") << "Date,Close\n2026-12-22,10\n2026-12-22,11\n";
  EXPECT_EQ(run("--check --data-dir " + dir, out), 2) << out;
  EXPECT_NE(out.find("qmhost: " + dir + "/BAD.csv:3: 12/22/26 is given twice (first on line 2)"), std::string::npos)
      << out;
  EXPECT_EQ(run("--stdio --data-dir " + dir, out), 2) << out;
  EXPECT_NE(out.find("BAD.csv:3:"), std::string::npos) << out;
  EXPECT_NE(out.find("qmhost: not started: the data folder " + dir + " cannot be served"), std::string::npos) << out;
  std::filesystem::remove_all(dir);
}

TEST(QmhostProgramTest, BadOptionsExitWithStatusTwo) {
  for (const char* args : {"", " --bogus", " --stdio --speed 9"}) {
    const std::string command = std::string(QMHOST_BINARY) + args + " 2>/dev/null";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << args;
  }
  EXPECT_EQ(std::system((std::string(QMHOST_BINARY) + " --help >/dev/null").c_str()), 0);
}

}  // namespace
}  // namespace qmhost
