// What the line waits cost on the real platform: a 10-second quiet
// WaitForText and WaitForReply must sleep in the operating system (target:
// under 1 % of one core), and WaitForReply must gather a large reply that
// arrives in small chunks at a good rate. The reply comes from this program
// itself, started on the line's pseudo-terminal with --emit.
//
//   line_wait_bench [--seconds N] [--megabytes M] [--chunk BYTES]
//
// Exits 1 when a quiet wait uses 1 % or more of a core.
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "run/run.h"
#include "line/wait.h"
#include "bench/bench_clock.h"
#include "platform/posix_platform.h"

namespace {

using bench::CpuSeconds;
using bench::Monotonic;

constexpr int16_t kBenchPort = 9;
constexpr double kTargetPercent = 1.0;

// Writes bytes in chunks of chunk bytes: text lines with a CR every 1024
// bytes, then the end-of-page mark.
int Emit(long bytes, long chunk) {
  std::string block(static_cast<size_t>(chunk), 'x');
  long line = 0;
  for (long sent = 0; sent < bytes; sent += chunk) {
    for (long i = 0; i < chunk; ++i) block[static_cast<size_t>(i)] = (++line % 1024 == 0) ? '\r' : 'a' + (i % 26);
    if (write(1, block.data(), block.size()) < 0) return 1;
  }
  const char end[] = "\r\x1e";
  if (write(1, end, 2) < 0) return 1;
  sleep(5);  // keep the line up until the reader has it all
  return 0;
}

struct Line {
  explicit Line(const std::string& command) {
    setenv("QMLINK_COM9", ("exec:" + command).c_str(), 1);
    qm::PosixOptions options;
    options.key_fd = -1;
    platform = std::make_unique<qm::PosixPlatform>(options);
    qm::LineSettings settings;
    settings.port = kBenchPort;
    platform->OpenLine(settings);
  }
  std::unique_ptr<qm::PosixPlatform> platform;
  qm::SharedBlock shared;
};

double Report(const char* name, double wall, double cpu) {
  const double percent = 100.0 * cpu / wall;
  std::printf("%-34s wall %7.3f s  cpu %7.4f s  %6.3f %%  %s\n", name, wall, cpu, percent,
              percent < kTargetPercent ? "ok" : "OVER TARGET");
  return percent;
}

double QuietWaitForText(double seconds) {
  Line line("sleep " + std::to_string(static_cast<int>(seconds) + 30));
  qm::Run run(*line.platform, line.shared);
  const double cpu0 = CpuSeconds(), t0 = Monotonic();
  qm::WaitForText(run, "QUERY", qm::kNever2, seconds, -1);
  return Report("WaitForText, quiet line", Monotonic() - t0, CpuSeconds() - cpu0);
}

double QuietWaitForReply(double seconds) {
  Line line("sleep " + std::to_string(static_cast<int>(seconds) + 30));
  qm::Run run(*line.platform, line.shared);
  int16_t lines = 0, status = 0;
  std::string reply;
  const double cpu0 = CpuSeconds(), t0 = Monotonic();
  qm::WaitForReply(run, 100, seconds, "\x1e", lines, status, reply, 28);
  return Report("WaitForReply, quiet line", Monotonic() - t0, CpuSeconds() - cpu0);
}

void Throughput(const char* self, long megabytes, long chunk) {
  const long bytes = megabytes * 1000 * 1000;
  Line line(std::string(self) + " --emit " + std::to_string(bytes) + " " + std::to_string(chunk));
  qm::Run run(*line.platform, line.shared);
  int16_t lines = 0, status = 0;
  std::string reply;
  const double cpu0 = CpuSeconds(), t0 = Monotonic();
  qm::WaitForReply(run, 32000, 30, "\x1e", lines, status, reply, 28);
  const double wall = Monotonic() - t0, cpu = CpuSeconds() - cpu0;
  std::printf("WaitForReply, %ld MB in %ld-byte chunks: %zu bytes, %d lines, status %d, "
              "%.1f MB/s wall, %.1f MB/s of cpu\n",
              megabytes, chunk, reply.size(), lines, status, reply.size() / 1e6 / wall,
              reply.size() / 1e6 / cpu);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--emit") == 0) return Emit(std::atol(argv[2]), std::atol(argv[3]));
  double seconds = 10.0;
  long megabytes = 10, chunk = 64;
  for (int i = 1; i < argc; ++i) {
    const bool value = i + 1 < argc;
    if (std::strcmp(argv[i], "--seconds") == 0 && value) {
      seconds = std::atof(argv[++i]);
    } else if (std::strcmp(argv[i], "--megabytes") == 0 && value) {
      megabytes = std::atol(argv[++i]);
    } else if (std::strcmp(argv[i], "--chunk") == 0 && value) {
      chunk = std::atol(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: %s [--seconds N] [--megabytes M] [--chunk BYTES]\n", argv[0]);
      return 2;
    }
  }
  if (!(seconds > 0)) seconds = 10.0;
  if (megabytes < 1) megabytes = 1;
  if (chunk < 1) chunk = 64;
  bool over = QuietWaitForText(seconds) >= kTargetPercent;
  over = QuietWaitForReply(seconds) >= kTargetPercent || over;
  Throughput(argv[0], megabytes, chunk);
  return over ? 1 : 0;
}
