// What a quiet wait costs on the real platform: the program spends most of a
// run waiting on the line, and a wait must sleep in the operating system, not
// spin. Opens an exec: line to a quiet command and waits through Idle for a
// while in each way the program waits, then prints the CPU time used against
// the wall time. Target: well under 1 % of one core.
//
//   wait_bench [--seconds N]   (N seconds per variant, 10 by default)
//
// Exits 1 when a variant uses 1 % or more.
#include <sys/resource.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/bench_clock.h"
#include "platform/posix_platform.h"

namespace {

using bench::CpuSeconds;
using bench::Monotonic;

constexpr int16_t kBenchPort = 9;
constexpr double kTargetPercent = 1.0;

struct Variant {
  const char* name;
  std::string command;  // what the line runs
  qm::Wake wake;
  double slice;  // longest single Idle call
};

// Returns the CPU percentage of one variant.
double Run(const Variant& v, double seconds) {
  setenv("QMLINK_COM9", ("exec:" + v.command).c_str(), 1);
  qm::PosixOptions options;
  options.key_fd = -1;
  qm::PosixPlatform p(options);
  qm::LineSettings settings;
  settings.port = kBenchPort;
  p.OpenLine(settings);

  long calls = 0;
  size_t received = 0;
  const double cpu0 = CpuSeconds();
  const double start = Monotonic();
  for (;;) {
    const double left = seconds - (Monotonic() - start);
    if (left <= 0) break;
    p.Idle(left < v.slice ? left : v.slice, v.wake);
    ++calls;
    if (p.LineWaiting() > 0) received += p.LineRead().size();
  }
  const double wall = Monotonic() - start;
  const double cpu = CpuSeconds() - cpu0;
  p.CloseLine();
  const double percent = 100.0 * cpu / wall;
  std::printf("%-28s wall %7.3f s  cpu %7.4f s  %6.3f %%  (%ld Idle calls, %zu bytes) %s\n", v.name,
              wall, cpu, percent, calls, received, percent < kTargetPercent ? "ok" : "OVER TARGET");
  return percent;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 10.0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: %s [--seconds N]\n", argv[0]);
      return 2;
    }
  }
  if (!(seconds > 0)) seconds = 10.0;
  const std::string quiet = "sleep " + std::to_string(static_cast<int>(seconds) + 30);
  const Variant variants[] = {
      {"quiet line, on input", quiet, qm::Wake::kOnInput, 10.0},
      {"quiet line, time only", quiet, qm::Wake::kTimeOnly, 10.0},
      // A line that speaks ten times a second while a pause collects it.
      {"ticking line, time only", "while :; do echo tick; sleep 0.1; done", qm::Wake::kTimeOnly,
       10.0},
      {"ticking line, on input", "while :; do echo tick; sleep 0.1; done", qm::Wake::kOnInput,
       10.0},
  };
  bool over = false;
  for (const Variant& v : variants) over = Run(v, seconds) >= kTargetPercent || over;
  return over ? 1 : 0;
}
