// What a user at a real modem waits for: a quote task of stocks the service
// host knows, against a host that sends no faster than a 2400-baud line (10
// bits a character: 240 bytes a second). The task's time on the line (from
// its first request sent to the last byte of its last reply, read from the
// line trace) is held against the time the bytes it received need at the
// line's rate: a task that keeps up with the line spends no time of its own
// between the bytes.
//
// Goal: the bytes' time at least 0.99 of the task's time (the line, not the
// program, is the limit). Printed beside it in the other direction: the
// task's time over the bytes' time.
//
//   paced_bench [--issues N] [--baud B] [--bin DIR]   (default 100 issues, 2400 baud)
//
// Exits 1 when the goal is missed or the run did not price its whole list.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_runs.h"
#include "bench/quote_packages.h"

namespace fs = std::filesystem;

namespace {

constexpr double kGoal = 0.99;
constexpr double kBitsPerCharacter = 10;

// The bytes a quoted trace payload stands for (line_trace.h): printable
// characters, the escapes \r \n \t \e \" \\ \xHH, and "*" for a masked byte.
long PayloadBytes(const std::string& line, size_t open_quote) {
  long n = 0;
  for (size_t i = open_quote + 1; i < line.size() && line[i] != '"'; ++i, ++n) {
    if (line[i] != '\\' || i + 1 >= line.size()) continue;
    i += line[i + 1] == 'x' ? 3 : 1;
  }
  return n;
}

struct TaskOnLine {
  double first_send_ms = -1;
  double last_recv_ms = -1;
  long received = 0;
};

// The request step of the trace: when its first request went and its last
// byte came, and the bytes received in between.
TaskOnLine ReadTrace(const std::string& path) {
  TaskOnLine t;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    double ms = 0;
    char kind[16] = {0}, step[16] = {0};
    if (std::sscanf(line.c_str(), "%lf %15s %15s", &ms, kind, step) != 3) continue;
    if (std::strcmp(step, "request") != 0) continue;
    const size_t quote = line.find('"');
    if (std::strcmp(kind, "send") == 0 && t.first_send_ms < 0) t.first_send_ms = ms;
    if (std::strcmp(kind, "recv") == 0 && t.first_send_ms >= 0 && quote != std::string::npos) {
      t.received += PayloadBytes(line, quote);
      t.last_recv_ms = ms;
    }
  }
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  int issues = 100, baud = 2400;
  std::string bin = fs::canonical("/proc/self/exe").parent_path().string();
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--issues") == 0 && i + 1 < argc) {
      issues = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--baud") == 0 && i + 1 < argc) {
      baud = std::max(300, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--bin") == 0 && i + 1 < argc) {
      bin = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--issues N] [--baud B] [--bin DIR]\n", argv[0]);
      return 2;
    }
  }
  std::string address;
  const pid_t host = bench::StartHost(bin, address, {"--pace", std::to_string(baud)});
  if (host < 0) {
    std::fprintf(stderr, "paced_bench: cannot start %s/qmhost\n", bin.c_str());
    return 2;
  }
  setenv("QMLINK_COM1", ("tcp:" + address).c_str(), 1);
  setenv("QMLINK_QUIET", "1", 1);
  unsetenv("QMLINK_SCREEN");
  unsetenv("QMLINK_HUB");
  const std::string root = fs::temp_directory_path() / ("paced_bench." + std::to_string(getpid()));
  const std::string dir = bench::MakeQuotePackage(root, issues);
  bench::WriteQuoteTask(dir, "C");
  const std::string trace = dir + "/trace.txt";
  setenv("QMLINK_TRACE", trace.c_str(), 1);
  const bench::Outcome o = bench::RunQmlink(bin, dir, hub::kBlockName);
  const TaskOnLine t = ReadTrace(trace);
  long priced = 0;
  {
    std::ifstream in(dir + "/quotes.dat");
    for (std::string line; std::getline(in, line);)
      priced += line.rfind("SQ", 0) == 0 && line.find("NOT FOUND") == std::string::npos;
  }
  kill(host, SIGTERM);
  waitpid(host, nullptr, 0);

  const double rate = baud / kBitsPerCharacter;
  const double task_s = (t.last_recv_ms - t.first_send_ms) / 1000.0;
  const double bytes_s = t.received / rate;
  const bool measured = t.first_send_ms >= 0 && t.last_recv_ms > t.first_send_ms;
  const double use = measured ? bytes_s / task_s : 0;
  std::printf("%d issues at %d baud (%.0f bytes a second): status %d, %ld priced; wall %.1f s\n",
              issues, baud, rate, o.status, priced, o.wall);
  std::printf("task on the line %.2f s, %ld bytes received, which the line needs %.2f s for\n",
              task_s, t.received, bytes_s);
  std::printf("the line's share of the task: bytes' time / task time = %.4f (goal >= %.2f: %s); "
              "task time / bytes' time = %.4f\n",
              use, kGoal, use >= kGoal ? "ok" : "MISSED", measured ? task_s / bytes_s : 0);
  fs::remove_all(root);
  return measured && use >= kGoal && o.status == 0 && priced == issues ? 0 : 1;
}
