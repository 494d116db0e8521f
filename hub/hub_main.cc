// hub: the least a menu program must do to drive qmlink. It creates a package
// folder, writes one task into the block, starts qmlink on it, and shows what
// came back. With no serial port configured, port N is the embedded service
// host (qmhost --stdio) on a pseudo-terminal.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "driver/block_file.h"
#include "hub/package.h"

namespace fs = std::filesystem;

namespace {

constexpr int kExitUsage = 2;

int Usage() {
  std::fputs(
      "usage: hub init DIR\n"
      "       hub run DIR [--task LETTER] [--date MM/DD/YY] [--params TEXT] [--auto]\n"
      "               [--resume] [--phone1 ENTRY] [--phone2 ENTRY]\n"
      "       hub show DIR\n"
      "  init  creates a package folder: block.json, issues.dat, data/, history/\n"
      "  run   writes one task into the block, runs qmlink on it, shows the result\n"
      "        --task LETTER  task letter (C quotes, N history, T terminal, n none); n\n"
      "        --date DATE    the quote date for the quote letters; today\n"
      "        --params TEXT  the rest of the task record, given whole\n"
      "        --auto         an automated (unattended) run\n"
      "        --resume       continue the quote task that stopped early, from the\n"
      "                       package's lastupdt.dat (an \"X\" task)\n"
      "        --phone1 ENTRY, --phone2 ENTRY  the phone entries (network digit and\n"
      "                       number: 1 Tymnet, 2 Telenet, 3 direct), kept in the block\n"
      "  show  shows the values qmlink hands back\n"
      "environment: QMLINK (the qmlink program; beside hub), QMLINK_COM<N> (port N's\n"
      "  line; default: exec: the qmhost beside hub in --stdio mode)\n",
      stderr);
  return kExitUsage;
}

std::string Today() {
  const std::time_t t = std::time(nullptr);
  char buf[16];
  std::strftime(buf, sizeof buf, "%m/%d/%y", std::localtime(&t));
  return buf;
}

std::string Printable(const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 32 || b >= 127) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "[%u]", b);
      out += buf;
    } else {
      out += c;
    }
  }
  return out;
}

// Files changed at or after since (seconds and nanoseconds of the wall clock).
int Show(const std::string& dir, struct timespec since) {
  const std::string path = dir + "/" + hub::kBlockName;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  qm::SharedBlock block;
  nlohmann::ordered_json json;
  std::string error;
  if (!qm::ParseBlock(text.str(), block, json, error)) {
    std::fprintf(stderr, "hub: %s: %s\n", path.c_str(), error.c_str());
    return 1;
  }
  std::printf("TaskRecord   \"%s\"\n", Printable(block.TaskRecord).c_str());
  std::printf("UpdateFlag   %d\n", block.UpdateFlag);
  std::printf("AutoRunCount %d\n", block.AutoRunCount);
  std::printf("AbortMark    \"%s\"\n", Printable(block.AbortMark).c_str());
  std::error_code ec;
  for (const std::string& sub : {std::string(), std::string("/data"), std::string("/history")}) {
    for (const auto& e : fs::directory_iterator(dir + sub, ec)) {
      if (!e.is_regular_file() || e.path().filename() == hub::kBlockName) continue;
      struct stat st {};
      if (::stat(e.path().c_str(), &st) != 0) continue;
      if (st.st_mtim.tv_sec < since.tv_sec ||
          (st.st_mtim.tv_sec == since.tv_sec && st.st_mtim.tv_nsec < since.tv_nsec))
        continue;
      std::printf("written      %s (%lld bytes)\n", e.path().c_str(),
                  static_cast<long long>(st.st_size));
    }
  }
  return 0;
}

std::string Beside(const char* argv0, const char* name) {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) self = fs::absolute(argv0);
  return (self.parent_path() / name).string();
}

int RunTask(const std::string& dir, const hub::Task& task, const char* argv0) {
  std::string error;
  if (!hub::WriteTask(dir, task, error)) {
    std::fprintf(stderr, "hub: %s\n", error.c_str());
    return 1;
  }
  const char* qmlink_env = std::getenv("QMLINK");
  const std::string qmlink = qmlink_env ? qmlink_env : Beside(argv0, "qmlink");
  const std::string block = fs::absolute(dir + "/" + hub::kBlockName).string();
  // The block names the port; without a device of the user's, that port is
  // the embedded service host.
  for (int port = 1; port <= 4; ++port) {
    const std::string var = "QMLINK_COM" + std::to_string(port);
    if (std::getenv(var.c_str()) == nullptr) {
      const std::string target = "exec:" + Beside(argv0, "qmhost") + " --stdio";
      ::setenv(var.c_str(), target.c_str(), 0);
    }
  }
  struct timespec start {};
  ::clock_gettime(CLOCK_REALTIME, &start);
  const pid_t child = ::fork();
  if (child < 0) {
    std::perror("hub: fork");
    return 1;
  }
  if (child == 0) {
    if (::chdir(dir.c_str()) != 0) {
      std::perror("hub: chdir");
      ::_exit(127);
    }
    ::unsetenv("QMLINK_HUB");
    ::execl(qmlink.c_str(), qmlink.c_str(), block.c_str(), static_cast<char*>(nullptr));
    std::fprintf(stderr, "hub: cannot start %s: %s\n", qmlink.c_str(), std::strerror(errno));
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("qmlink ended with status %d\n", code);
  Show(dir, start);
  return code == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string command = argv[1];
  const std::string dir = argv[2];
  if (command == "init" && argc == 3) {
    std::string error;
    if (!hub::InitPackage(dir, error)) {
      std::fprintf(stderr, "hub: %s\n", error.c_str());
      return 1;
    }
    std::printf("package created in %s\n", dir.c_str());
    return 0;
  }
  if (command == "show" && argc == 3) return Show(dir, timespec{});
  if (command != "run") return Usage();
  hub::Task task;
  task.date = Today();
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--task" && has_value) {
      task.letter = argv[++i];
    } else if (arg == "--date" && has_value) {
      task.date = argv[++i];
    } else if (arg == "--params" && has_value) {
      task.parameters = argv[++i];
    } else if (arg == "--phone1" && has_value) {
      task.phone1 = argv[++i];
    } else if (arg == "--phone2" && has_value) {
      task.phone2 = argv[++i];
    } else if (arg == "--resume") {
      std::string error;
      if (!hub::ReadContinuation(dir, task, error)) {
        std::fprintf(stderr, "hub: %s\n", error.c_str());
        return 1;
      }
    } else if (arg == "--auto") {
      task.automated = true;
    } else {
      std::fprintf(stderr, "hub: unknown option %s\n", arg.c_str());
      return Usage();
    }
  }
  if (task.letter.size() != 1) {
    std::fprintf(stderr, "hub: --task takes one letter\n");
    return kExitUsage;
  }
  return RunTask(dir, task, argv[0]);
}
