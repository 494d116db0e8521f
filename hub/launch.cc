#include "hub/launch.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace hub {

namespace fs = std::filesystem;

// qmlink's way of saying it could not be started, as the shell says it.
constexpr int kCannotStart = 127;

std::string ShellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string Beside(const std::string& hub_path, const std::string& name) {
  return (fs::path(hub_path).parent_path() / name).string();
}

std::string DefaultLine(const std::string& hub_path) {
  return "exec:" + ShellQuoted(Beside(hub_path, "qmhost")) + " --stdio";
}

void SetDefaultLines(const std::string& hub_path) {
  for (int port = 1; port <= kDefaultLinePorts; ++port) {
    const std::string var = "QMLINK_COM" + std::to_string(port);
    ::setenv(var.c_str(), DefaultLine(hub_path).c_str(), 0);
  }
}

Ended RunQmlink(const Launch& launch) {
  Ended ended;
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) {
    ended.error = std::string("fork: ") + std::strerror(errno);
    return ended;
  }
  if (child == 0) {
    if (::chdir(launch.dir.c_str()) != 0) {
      std::fprintf(stderr, "hub: %s: %s\n", launch.dir.c_str(), std::strerror(errno));
      ::_exit(kCannotStart);
    }
    ::unsetenv("QMLINK_HUB");
    for (const auto& [name, value] : launch.env) ::setenv(name.c_str(), value.c_str(), 1);
    ::execl(launch.qmlink.c_str(), launch.qmlink.c_str(), launch.block.c_str(),
            static_cast<char*>(nullptr));
    std::fprintf(stderr, "hub: cannot start %s: %s\n", launch.qmlink.c_str(), std::strerror(errno));
    ::_exit(kCannotStart);
  }
  ended.started = true;
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  ended.signalled = WIFSIGNALED(status);
  ended.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return ended;
}

}  // namespace hub
