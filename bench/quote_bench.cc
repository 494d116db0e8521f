// What a quote task costs: runs qmlink on quote tasks of 100 and 1000 type S
// issues against an unpaced service host (qmhost --listen, a process of its
// own, so that its work is not counted), and reports qmlink's CPU time per
// issue and the wall time beyond a run that does no task (the same reset,
// dialling, logon, settling and hang-up pauses). Target: under 1 ms of CPU
// per issue.
//
//   quote_bench [--issues N]... [--bin DIR]    (default: 100 and 1000; DIR = beside this program)
//
// Exits 1 when the target is missed.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "bench/bench_runs.h"
#include "hub/package.h"
#include "platform/dates.h"

namespace fs = std::filesystem;

namespace {

constexpr double kTargetMsPerIssue = 1.0;

// A package whose issue file holds count type S issues.
std::string MakePackage(const std::string& root, int count) {
  std::string error;
  const std::string dir = root + "/pkg" + std::to_string(count);
  if (hub::InitPackage(dir, /*force=*/true, qm::DateToDay(hub::TodayText()), error) != hub::InitResult::kCreated) {
    std::fprintf(stderr, "quote_bench: %s\n", error.c_str());
    std::exit(2);
  }
  std::string records;
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "Q%04d", i);
    records += hub::IssueRecordFor(hub::SampleIssue{'S', name, false, name});
  }
  std::ofstream(dir + "/" + hub::kIssueFileName, std::ios::binary | std::ios::trunc) << records;
  return dir;
}

bench::Outcome RunTask(const std::string& bin, const std::string& dir, const std::string& letter) {
  hub::Task task;
  task.letter = letter;
  task.date = "12/21/26";
  task.automated = true;
  std::string error;
  if (!hub::WriteTask(dir, task, error)) {
    std::fprintf(stderr, "quote_bench: %s\n", error.c_str());
    std::exit(2);
  }
  return bench::RunQmlink(bin, dir, hub::kBlockName);
}

size_t QuoteLines(const std::string& dir) {
  std::ifstream in(dir + "/quotes.dat");
  size_t n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> counts;
  std::string bin = fs::canonical("/proc/self/exe").parent_path().string();
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--issues") == 0 && i + 1 < argc) {
      counts.push_back(std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--bin") == 0 && i + 1 < argc) {
      bin = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--issues N]... [--bin DIR]\n", argv[0]);
      return 2;
    }
  }
  if (counts.empty()) counts = {100, 1000};
  std::string address;
  const pid_t host = bench::StartHost(bin, address);
  if (host < 0) {
    std::fprintf(stderr, "quote_bench: cannot start %s/qmhost\n", bin.c_str());
    return 2;
  }
  setenv("QMLINK_COM1", ("tcp:" + address).c_str(), 1);
  setenv("QMLINK_QUIET", "1", 1);
  unsetenv("QMLINK_SCREEN");
  unsetenv("QMLINK_HUB");
  const std::string root = fs::temp_directory_path() / ("quote_bench." + std::to_string(getpid()));

  const std::string base_dir = MakePackage(root, 1);
  const bench::Outcome base = RunTask(bin, base_dir, "n");
  std::printf("no-task run (reset, dial, logon, settle, hang-up): wall %.2f s, cpu %.3f s\n",
              base.wall, base.cpu);
  bool missed = false;
  for (int count : counts) {
    const std::string dir = MakePackage(root, count);
    const bench::Outcome o = RunTask(bin, dir, "C");
    const double ms_per_issue = 1000.0 * (o.cpu - base.cpu) / count;
    std::printf("%5d issues: status %d, %zu lines in quotes.dat, wall %.2f s (%.2f s beyond the "
                "no-task run, %.1f ms an issue), qmlink cpu %.3f s: %.3f ms an issue beyond the "
                "no-task run %s\n",
                count, o.status, QuoteLines(dir), o.wall, o.wall - base.wall,
                1000.0 * (o.wall - base.wall) / count, o.cpu, ms_per_issue,
                ms_per_issue < kTargetMsPerIssue ? "ok" : "OVER TARGET");
    missed = missed || ms_per_issue >= kTargetMsPerIssue;
  }
  kill(host, SIGTERM);
  waitpid(host, nullptr, 0);
  fs::remove_all(root);
  return missed ? 1 : 0;
}
