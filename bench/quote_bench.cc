// What a quote task costs: runs qmlink on quote tasks of type S issues that
// the service host knows (a real quote line each, not "SYMBOL NOT FOUND")
// against an unpaced host (qmhost --listen, a process of its own, so that
// its work is not counted), and reports qmlink's CPU time per issue beyond a
// run that does no task (the same reset, dialling, logon, settling and
// hang-up), how that cost grows with the list, and the syncs of the run,
// counted by strace in a second run of the same list.
//
// Limits: at most 10 us of qmlink CPU per issue at 10000 issues; the cost
// per issue at 10000 within 1.3 times that at 1000 (linear growth); at most
// one sync (fsync, fdatasync) per second of run.
//
//   quote_bench [--issues N]... [--rounds R] [--bin DIR]
//       (default: 100, 1000, 10000 and 50000 issues; 3 rounds, the median
//       taken; DIR = beside this program)
//
// Exits 1 when a limit is missed or a run did not price its whole list.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "bench/bench_runs.h"
#include "bench/quote_packages.h"
#include "hub/package.h"
#include "platform/dates.h"

namespace fs = std::filesystem;

namespace {

constexpr double kLimitUsPerIssue = 10.0;  // at kLimitIssues
constexpr int kLimitIssues = 10000;
constexpr double kLimitGrowth = 1.3;       // per-issue cost, 10000 against 1000
constexpr double kLimitSyncsPerSecond = 1.0;

bench::Outcome RunTask(const std::string& bin, const std::string& dir, const std::string& letter) {
  bench::WriteQuoteTask(dir, letter);
  return bench::RunQmlink(bin, dir, hub::kBlockName);
}

// The syncs a run of the task makes, counted by strace (-1 when strace
// cannot be run).
long CountSyncs(const std::string& bin, const std::string& dir, const std::string& letter) {
  bench::WriteQuoteTask(dir, letter);
  const std::string trace = dir + "/syncs.txt";
  const std::string command = "cd '" + dir + "' && strace -f -qq -e trace=fsync,fdatasync -o '" +
                              trace + "' '" + bin + "/qmlink' '" + dir + "/" + hub::kBlockName +
                              "' </dev/null >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0 || !fs::exists(trace)) return -1;
  std::ifstream in(trace);
  long n = 0;
  for (std::string line; std::getline(in, line);)
    n += line.find("fsync(") != std::string::npos || line.find("fdatasync(") != std::string::npos;
  return n;
}

struct Lines {
  size_t total = 0;
  size_t priced = 0;  // lines of a quote, not of a refusal
};

Lines QuoteLines(const std::string& dir) {
  std::ifstream in(dir + "/quotes.dat");
  Lines l;
  for (std::string line; std::getline(in, line);) {
    ++l.total;
    l.priced += line.rfind("SQ", 0) == 0 && line.find("NOT FOUND") == std::string::npos &&
                line.find("INVALID") == std::string::npos;
  }
  return l;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> counts;
  int rounds = 3;
  std::string bin = fs::canonical("/proc/self/exe").parent_path().string();
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--issues") == 0 && i + 1 < argc) {
      counts.push_back(std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--bin") == 0 && i + 1 < argc) {
      bin = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--issues N]... [--rounds R] [--bin DIR]\n", argv[0]);
      return 2;
    }
  }
  if (counts.empty()) counts = {100, 1000, 10000, 50000};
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
  unsetenv("QMLINK_TRACE");
  const std::string root = fs::temp_directory_path() / ("quote_bench." + std::to_string(getpid()));

  // Rounds interleaved: the no-task run and each list once a round, so that
  // a machine that slows down meanwhile slows every figure alike.
  const std::string base_dir = bench::MakeQuotePackage(root, 1);
  std::vector<std::string> dirs;
  for (int count : counts) dirs.push_back(bench::MakeQuotePackage(root, count));
  std::vector<double> base_cpu, base_wall;
  std::vector<std::vector<double>> cpu(counts.size()), wall(counts.size());
  bool whole = true;
  std::vector<Lines> lines(counts.size());
  for (int r = 0; r < rounds; ++r) {
    const bench::Outcome base = RunTask(bin, base_dir, "n");
    base_cpu.push_back(base.cpu);
    base_wall.push_back(base.wall);
    for (size_t c = 0; c < counts.size(); ++c) {
      const bench::Outcome o = RunTask(bin, dirs[c], "C");
      cpu[c].push_back(o.cpu);
      wall[c].push_back(o.wall);
      lines[c] = QuoteLines(dirs[c]);
      whole = whole && o.status == 0 && lines[c].priced == static_cast<size_t>(counts[c]);
    }
  }
  const double b_cpu = Median(base_cpu), b_wall = Median(base_wall);
  std::printf("no-task run (reset, dial, logon, settle, hang-up): wall %.2f s, cpu %.3f s "
              "(median of %d)\n",
              b_wall, b_cpu, rounds);
  std::map<int, double> us_per_issue;
  bool missed = false;
  for (size_t c = 0; c < counts.size(); ++c) {
    const int n = counts[c];
    const double run_cpu = Median(cpu[c]), run_wall = Median(wall[c]);
    const double us = 1e6 * (run_cpu - b_cpu) / n;
    us_per_issue[n] = us;
    const long syncs = CountSyncs(bin, dirs[c], "C");
    std::printf("%6d issues: %zu of %zu quotes.dat lines priced; wall %.2f s, qmlink cpu %.3f s: "
                "%.2f us an issue beyond the no-task run",
                n, lines[c].priced, lines[c].total, run_wall, run_cpu, us);
    if (n == kLimitIssues) {
      std::printf(" (limit %.0f us: %s)", kLimitUsPerIssue, us <= kLimitUsPerIssue ? "ok" : "OVER");
      missed = missed || us > kLimitUsPerIssue;
    }
    if (syncs >= 0) {
      const double per_second = syncs / run_wall;
      std::printf("; %ld syncs, %.4f an issue, %.2f a second of run (limit %.0f: %s)", syncs,
                  static_cast<double>(syncs) / n, per_second, kLimitSyncsPerSecond,
                  per_second <= kLimitSyncsPerSecond ? "ok" : "OVER");
      missed = missed || per_second > kLimitSyncsPerSecond;
    } else {
      std::printf("; syncs not counted (strace could not be run)");
    }
    std::printf("\n");
  }
  if (us_per_issue.count(1000) && us_per_issue.count(10000) && us_per_issue[1000] > 0) {
    const double growth = us_per_issue[10000] / us_per_issue[1000];
    std::printf("growth from 1000 to 10000 issues: %.2f times the cost per issue (linear is 1; "
                "limit %.1f: %s)\n",
                growth, kLimitGrowth, growth <= kLimitGrowth ? "ok" : "OVER");
    missed = missed || growth > kLimitGrowth;
  }
  if (!whole) std::printf("a run did not price its whole list\n");
  kill(host, SIGTERM);
  waitpid(host, nullptr, 0);
  fs::remove_all(root);
  return missed || !whole ? 1 : 0;
}
