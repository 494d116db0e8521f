#include "platform/terminal_screen.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "gtest/gtest.h"
#include "platform/posix_platform.h"

namespace qm {
namespace {

// The child's side: the platform on a terminal, drawing one line, waiting for
// one key, giving the terminal back and reporting the key.
[[noreturn]] void RunConsole() {
  ::setenv("TERM", "xterm-256color", 1);
  ::setenv("LC_ALL", "C.UTF-8", 1);
  PosixOptions o;
  o.console = Console::kTerminal;
  o.key_fd = STDIN_FILENO;
  o.handle_signals = false;
  PosixPlatform p(o);
  if (!p.OnTerminal()) ::_exit(3);
  Color(p.screen, 15, 1);
  Locate(p.screen, 1, 1);
  Print(p.screen, "\xc4\xc4 QMLINK \xb3");
  Locate(p.screen, 25, 80);  // below the bottom of this small terminal
  Print(p.screen, "z");
  p.Present();
  std::string key;
  for (int i = 0; i < 300 && key.empty() && !p.KeysEnded(); ++i) {
    key = p.ReadKey();
    if (key.empty()) p.Idle(0.01, Wake::kOnInput);
  }
  p.Shutdown();
  std::printf("KEY:");
  for (char c : key) std::printf("%02x", static_cast<unsigned char>(c));
  std::printf(":END\n");
  std::fflush(stdout);
  ::_exit(0);
}

// Reads from fd into out until it holds part or the bound passes.
bool ReadFor(int fd, std::string& out, const std::string& part) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  char buf[4096];
  while (out.find(part) == std::string::npos) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) return out.find(part) != std::string::npos;
    out.append(buf, static_cast<size_t>(n));
  }
  return true;
}

struct ConsoleRun {
  bool shown = false;  // `shown_text` appeared
  std::string out;     // all the terminal received
  int status = -1;     // the child's exit status; 3: curses cannot run here
};

// Runs RunConsole on a pseudo-terminal of rows x cols, waits for shown_text,
// types keys and waits for the key report.
ConsoleRun OnTerminal(int rows, int cols, const std::string& shown_text, const std::string& keys) {
  ConsoleRun run;
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return run;
  const std::string slave_name = ::ptsname(master);
  winsize ws = {};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  ::ioctl(master, TIOCSWINSZ, &ws);
  const pid_t child = ::fork();
  if (child < 0) return run;
  if (child == 0) {
    ::setsid();
    const int slave = ::open(slave_name.c_str(), O_RDWR);
    if (slave < 0) ::_exit(4);
    ::ioctl(slave, TIOCSCTTY, 0);
    ::dup2(slave, 0);
    ::dup2(slave, 1);
    ::dup2(slave, 2);
    ::close(master);
    RunConsole();
  }
  run.shown = ReadFor(master, run.out, shown_text);
  if (::write(master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) run.shown = false;
  const bool reported = ReadFor(master, run.out, ":END");
  if (!reported) ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(master);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

TEST(TerminalScreenTest, DrawsCodePageCharactersAndDecodesKeys) {
  const ConsoleRun run = OnTerminal(25, 80, "QMLINK", "\x1b[A");
  if (run.status == 3) GTEST_SKIP() << "curses cannot drive an xterm here";
  EXPECT_TRUE(run.shown) << run.out;
  EXPECT_NE(run.out.find("\xe2\x94\x80\xe2\x94\x80 QMLINK \xe2\x94\x82"), std::string::npos)
      << "code-page 196 and 179 shown as box lines";
  EXPECT_NE(run.out.find("KEY:0048:END"), std::string::npos) << "Up arrow as code 0, 72";
  EXPECT_EQ(run.status, 0);
}

// A terminal too small for the screen gets a note instead of a clipped box,
// and the platform waits there until Esc (or a resize), which the run reads.
TEST(TerminalScreenTest, ASmallTerminalIsNamedAndEscLeavesTheWait) {
  const ConsoleRun run = OnTerminal(20, 60, "needs 80x25, this terminal is 60x20", "x\x1b");
  if (run.status == 3) GTEST_SKIP() << "curses cannot drive an xterm here";
  EXPECT_TRUE(run.shown) << run.out;
  EXPECT_EQ(run.out.find("QMLINK"), std::string::npos) << "the screen was drawn clipped";
  EXPECT_NE(run.out.find("KEY:1b:END"), std::string::npos) << run.out;
  EXPECT_EQ(run.status, 0);
}

}  // namespace
}  // namespace qm
