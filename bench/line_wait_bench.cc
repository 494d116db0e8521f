// What the line waits cost on the real platform: a quiet WaitForText and
// WaitForReply must sleep in the operating system (target: under 1 % of one
// core), and WaitForReply must gather replies about as fast as the line
// delivers them. The replies come from this program itself, started on the
// line's pseudo-terminal with --emit, writing 64-byte chunks as the service
// host does; the same writer read raw, with nothing but LineRead, is printed
// beside it as the limit. The two readers take turns over several rounds
// (the raw read first in every other round), so that a machine that speeds
// up or slows down meanwhile weighs on both alike, and their rates and the
// ratio are given as the median and the range of the rounds. Every figure
// says what was gathered and how its wait ended.
//
//   line_wait_bench [--seconds N] [--megabytes M] [--chunk BYTES] [--rounds R]
//
// Exits 1 when a quiet wait uses 1 % or more of a core, or a reply is not
// gathered whole.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "line/wait.h"
#include "platform/posix_platform.h"
#include "run/run.h"

namespace {

using bench::CpuSeconds;
using bench::Monotonic;

constexpr int16_t kBenchPort = 9;
constexpr double kTargetPercent = 1.0;
// Each reply is a page of this many lines of kLineBytes (CR included), then
// the end mark: well inside the line limit and the reply bound of WaitForReply.
constexpr long kLineBytes = 1024;
constexpr long kPageLines = 256;
constexpr long kPageBytes = kLineBytes * kPageLines + 1;  // and the mark

// Writes pages pages in chunks of chunk bytes, then waits for the reader.
int Emit(long pages, long chunk) {
  std::string page;
  for (long l = 0; l < kPageLines; ++l) {
    for (long i = 0; i + 1 < kLineBytes; ++i) page += static_cast<char>('a' + (l + i) % 26);
    page += '\r';
  }
  page += '\x1e';
  const std::string all = [&] {
    std::string s;
    for (long p = 0; p < pages; ++p) s += page;
    return s;
  }();
  for (size_t at = 0; at < all.size(); at += static_cast<size_t>(chunk)) {
    const size_t n = std::min(static_cast<size_t>(chunk), all.size() - at);
    if (write(1, all.data() + at, n) < 0) return 1;
  }
  sleep(60);  // keep the line up until the reader has it all (it then closes it)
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

double Report(const char* name, double wall, double cpu, const std::string& outcome) {
  const double percent = 100.0 * cpu / wall;
  std::printf("%-26s wall %7.3f s  cpu %7.4f s  %6.3f %% of a core (limit %.0f %%)  %s  %s\n", name,
              wall, cpu, percent, kTargetPercent, outcome.c_str(),
              percent < kTargetPercent ? "ok" : "OVER TARGET");
  return percent;
}

double QuietWaitForText(double seconds) {
  Line line("sleep " + std::to_string(static_cast<int>(seconds) + 30));
  qm::Run run(*line.platform, line.shared);
  const double cpu0 = CpuSeconds(), t0 = Monotonic();
  const int16_t result = qm::WaitForText(run, "QUERY", qm::kNever2, seconds, -1);
  const double wall = Monotonic() - t0, cpu = CpuSeconds() - cpu0;
  return Report("WaitForText, quiet line", wall, cpu,
                "result " + std::to_string(result) + ", " +
                    std::to_string(line.shared.LastReply.size()) + " bytes");
}

double QuietWaitForReply(double seconds) {
  Line line("sleep " + std::to_string(static_cast<int>(seconds) + 30));
  qm::Run run(*line.platform, line.shared);
  int16_t lines = 0, status = 0;
  std::string reply;
  const double cpu0 = CpuSeconds(), t0 = Monotonic();
  qm::WaitForReply(run, 100, seconds, "\x1e", lines, status, reply, 28);
  const double wall = Monotonic() - t0, cpu = CpuSeconds() - cpu0;
  return Report("WaitForReply, quiet line", wall, cpu,
                "status " + std::to_string(status) + ", " + std::to_string(reply.size()) + " bytes");
}

std::string EmitCommand(const char* self, long pages, long chunk) {
  return std::string(self) + " --emit " + std::to_string(pages) + " " + std::to_string(chunk);
}

struct Gathered {
  long bytes = 0;
  long replies = 0;  // waits that ended on the end mark
  long others = 0;   // waits that ended any other way
  int16_t last_status = 0;
  double wall = 0;
};

// The pages gathered one WaitForReply each, as the quote task gathers them.
Gathered ByWaitForReply(const char* self, long pages, long chunk) {
  Line line(EmitCommand(self, pages, chunk));
  qm::Run run(*line.platform, line.shared);
  Gathered g;
  const long total = pages * kPageBytes;
  const double t0 = Monotonic();
  // A chunk may hold the marks of several pages: the waits go on until every
  // byte came, one page's worth of waits at most.
  for (long p = 0; p < pages && g.bytes < total; ++p) {
    int16_t lines = 0, status = 0;
    std::string reply;
    qm::WaitForReply(run, 32000, 30, "\x1e", lines, status, reply, 28);
    g.bytes += static_cast<long>(reply.size());
    g.last_status = status;
    if (status != qm::kReplyDone) {
      ++g.others;
      break;
    }
    ++g.replies;
  }
  g.wall = Monotonic() - t0;
  return g;
}

// The same writer read with nothing but LineRead: the most any wait could do.
Gathered Raw(const char* self, long pages, long chunk) {
  Line line(EmitCommand(self, pages, chunk));
  qm::Platform& p = *line.platform;
  Gathered g;
  const long total = pages * kPageBytes;
  const double t0 = Monotonic();
  while (g.bytes < total && Monotonic() - t0 < 30 * static_cast<double>(pages)) {
    if (p.LineWaiting() > 0)
      g.bytes += static_cast<long>(p.LineRead().size());
    else
      p.Idle(1, qm::Wake::kOnInput);
  }
  g.wall = Monotonic() - t0;
  g.replies = g.bytes >= total ? pages : 0;
  return g;
}

struct Spread {
  double median = 0, low = 0, high = 0;
};

Spread SpreadOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v.front(), v.back()};
}

bool Throughput(const char* self, long megabytes, long chunk, int rounds) {
  const long pages = std::max(1L, megabytes * 1000 * 1000 / kPageBytes);
  std::vector<double> wait_rates, raw_rates, ratios;
  bool whole = true;
  Gathered last_wait, last_raw;
  for (int r = 0; r < rounds; ++r) {
    Gathered wait, raw;
    if (r % 2 == 0) {
      wait = ByWaitForReply(self, pages, chunk);
      raw = Raw(self, pages, chunk);
    } else {
      raw = Raw(self, pages, chunk);
      wait = ByWaitForReply(self, pages, chunk);
    }
    const double wait_rate = wait.bytes / 1e6 / wait.wall, raw_rate = raw.bytes / 1e6 / raw.wall;
    wait_rates.push_back(wait_rate);
    raw_rates.push_back(raw_rate);
    ratios.push_back(100.0 * wait_rate / raw_rate);
    whole = whole && wait.others == 0 && wait.bytes == pages * kPageBytes;
    last_wait = wait;
    last_raw = raw;
  }
  const Spread w = SpreadOf(wait_rates), raw = SpreadOf(raw_rates), q = SpreadOf(ratios);
  // A wait ends with the chunk that holds the mark, which may carry the
  // start of the next page: the bytes are counted over all of them.
  std::printf("WaitForReply, %ld-byte chunks, %d rounds of %ld pages (%ld bytes): %ld waits ended on"
              " the mark in the last (last status %d), %.1f MB/s (%.1f-%.1f) | raw read: %.1f MB/s"
              " (%.1f-%.1f) | %.0f %% of raw (%.0f-%.0f %%), medians and ranges\n",
              chunk, rounds, pages, pages * kPageBytes, last_wait.replies, last_wait.last_status,
              w.median, w.low, w.high, raw.median, raw.low, raw.high, q.median, q.low, q.high);
  return whole;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--emit") == 0) return Emit(std::atol(argv[2]), std::atol(argv[3]));
  double seconds = 10.0;
  long megabytes = 32, chunk = 64;
  int rounds = 5;
  for (int i = 1; i < argc; ++i) {
    const bool value = i + 1 < argc;
    if (std::strcmp(argv[i], "--seconds") == 0 && value) {
      seconds = std::atof(argv[++i]);
    } else if (std::strcmp(argv[i], "--megabytes") == 0 && value) {
      megabytes = std::atol(argv[++i]);
    } else if (std::strcmp(argv[i], "--chunk") == 0 && value) {
      chunk = std::atol(argv[++i]);
    } else if (std::strcmp(argv[i], "--rounds") == 0 && value) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: %s [--seconds N] [--megabytes M] [--chunk BYTES] [--rounds R]\n",
                   argv[0]);
      return 2;
    }
  }
  if (!(seconds > 0)) seconds = 10.0;
  if (megabytes < 1) megabytes = 1;
  if (chunk < 1) chunk = 64;
  bool over = QuietWaitForText(seconds) >= kTargetPercent;
  over = QuietWaitForReply(seconds) >= kTargetPercent || over;
  const bool whole = Throughput(argv[0], megabytes, chunk, rounds);
  if (!whole) std::printf("replies were not gathered whole\n");
  return over || !whole ? 1 : 0;
}
