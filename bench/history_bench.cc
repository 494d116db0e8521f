// What the history task costs.
//
// 1. The merge and write-back of an issue with 6000 daily rows, in process on
//    the real file system: its stored history loaded, a page of new days
//    read, the rows settled, the PriceFile written beside itself, synced and
//    renamed, the issue record written. Target: under 10 ms.
// 2. History runs by qmlink against an unpaced service host (qmhost --listen,
//    a process of its own), of 100 and of N stocks (1000 unless --issues):
//    a first fetch of a month of daily history each, then the daily run
//    that follows it, one new day each, appended. For each: qmlink's CPU
//    time per issue beyond a run that does no task (the same reset, dialling,
//    logon, settling and hang-up), how it grows from 100 to N issues, and
//    (with strace, in a run of its own on a copy of the package) the fsyncs
//    per issue. Goals: 0.3 ms CPU and 2 fsyncs an issue.
//
//   history_bench [--issues N] [--rounds N] [--bin DIR]
//
// Exits 1 when a figure misses its goal, 2 when a run does not do its work.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "bench/bench_runs.h"
#include "history/history_entry.h"
#include "history/history_files.h"
#include "history/history_state.h"
#include "history/quote_history_page.h"
#include "history/request_planning.h"
#include "history/update_rules.h"
#include "hub/history_view.h"
#include "hub/package.h"
#include "line/wait.h"
#include "platform/dates.h"
#include "platform/files.h"
#include "platform/market_calendar.h"
#include "platform/posix_platform.h"
#include "platform/price_history.h"
#include "run/run.h"

namespace fs = std::filesystem;

namespace {

constexpr double kMergeTargetMs = 10;
constexpr int32_t kRows = 6000;

// The stored history: every trading day of the kRows days before last.
std::string StoredFile(int16_t last, int16_t& first, int16_t& count) {
  std::string bytes;
  count = 0;
  first = 0;
  for (int16_t d = static_cast<int16_t>(last - kRows + 1); d <= last; ++d) {
    if (qm::IsMarketClosed(d) != 0) continue;
    qm::PriceRecord r;
    r.day = d;
    r.high = 100.5f + d % 7;
    r.low = 99.25f + d % 7;
    r.close = 100 + d % 7;
    r.volume = 1000 + d % 977;
    bytes += qm::EncodePriceRecord('4', r);
    if (first == 0) first = d;
    ++count;
  }
  return bytes;
}

// A quote-history page of the 12 weekdays up to to.
std::string NewPage(int16_t to) {
  std::string page = "DATE       HIGH      LOW       CLOSE     VOL 00/S\r";
  int lines = 0;
  for (int16_t d = to; lines < 12; --d) {
    if (qm::IsWeekend(d)) continue;
    char line[96];
    std::snprintf(line, sizeof line, "%s  %10s%10s%10s%10s\r", qm::DayToDate(d).c_str(), "105.25",
                  "103.5", "104", "2500");
    page += line;
    ++lines;
  }
  return page + "\x1e";
}

// One merge and write-back; returns its milliseconds, or -1 on a failure.
double MergeOnce(qm::Run& run, const std::string& dir, int16_t today) {
  qm::Platform& p = run.p;
  // The stored days reach into the new range: the file is rewritten.
  const int16_t stored_last = static_cast<int16_t>(today - 10);
  int16_t first = 0, count = 0;
  std::ofstream(dir + "/history/IBM.SQD", std::ios::binary | std::ios::trunc)
      << StoredFile(stored_last, first, count);
  qm::IssueRecord issue;
  issue.name = "IBM";
  issue.type = 'S';
  issue.symbol = "IBM";
  issue.record_count = count;
  issue.first_day = first;
  issue.last_day = stored_last;
  std::ofstream(dir + "/issues.dat", std::ios::binary | std::ios::trunc) << qm::EncodeIssueRecord(issue);
  qm::CloseFile(p, qm::kChannelIssues);
  qm::OpenFile(p, qm::kChannelIssues, dir + "/issues.dat", qm::FileMode::kRandom,
               static_cast<int32_t>(qm::kIssueRecordLength));
  run.State<qm::CommFailures>() = qm::CommFailures{};

  qm::HistoryTask task;
  task.today = today;
  task.db = qm::Database::kQuoteHistory;
  const int16_t to = static_cast<int16_t>(today - 1);
  task.record = "N " + qm::EncodeHistoryEntry(qm::HistoryEntry{
                           'D', 'S', 1, static_cast<int16_t>(to - 20), to, qm::kMarkerNone});
  task.safe_record = task.record;
  task.file_handler = qm::CommSaveTasksHandler(run, true, task.safe_record);
  const std::vector<size_t> taken = {0};

  const double t0 = bench::Monotonic();
  qm::SetIssueGrouping(task, taken, 0);
  if (!qm::PrepareQuoteIssue(run, task, taken, 0)) return -1;
  task.reply = NewPage(to);
  task.earliest_day = static_cast<int16_t>(to + 1);
  qm::ReadQuoteHistoryPage(task);
  qm::MergeEntry(task);
  qm::MoveOnQuoteEntry(task);
  if (!qm::WriteIssue(run, task)) return -1;
  const double ms = 1000 * (bench::Monotonic() - t0);
  if (task.column_top < kRows) return -1;
  return ms;
}

constexpr double kCpuGoalMs = 0.3;
constexpr double kSyncGoal = 2;

// Writes the task into dir's block, as hub does.
void WriteBlockTask(const std::string& dir, const std::string& letter, const std::string& parameters) {
  hub::Task task;
  task.letter = letter;
  task.parameters = parameters;
  task.automated = true;
  std::string error;
  if (!hub::WriteTask(dir, task, error)) {
    std::fprintf(stderr, "history_bench: %s\n", error.c_str());
    std::exit(2);
  }
}

bench::Outcome RunQmlink(const std::string& bin, const std::string& dir, const std::string& letter,
                         const std::string& parameters) {
  WriteBlockTask(dir, letter, parameters);
  return bench::RunQmlink(bin, dir, hub::kBlockName);
}

// Where strace is, or "" when it is not installed.
std::string Strace() {
  for (const char* path : {"/usr/bin/strace", "/bin/strace", "/usr/local/bin/strace"})
    if (fs::exists(path)) return path;
  return "";
}

// The fsync and fdatasync calls of one qmlink run (under strace, which slows
// it: its CPU is not the figure); -1 when they cannot be counted.
int64_t CountSyncs(const std::string& bin, const std::string& dir, const std::string& letter,
                   const std::string& parameters) {
  const std::string strace = Strace();
  if (strace.empty()) return -1;
  WriteBlockTask(dir, letter, parameters);
  const std::string log = dir + "/syncs.strace";
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 2);
    const std::string block = dir + "/" + hub::kBlockName;
    const std::string qmlink = bin + "/qmlink";
    execl(strace.c_str(), "strace", "-f", "-qq", "-e", "trace=fsync,fdatasync", "-o", log.c_str(),
          qmlink.c_str(), block.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  std::ifstream in(log);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !in) return -1;
  int64_t syncs = 0;
  for (std::string line; std::getline(in, line);)
    if (line.find("fsync(") != std::string::npos || line.find("fdatasync(") != std::string::npos) ++syncs;
  fs::remove(log);
  return syncs;
}

// The task that brings every issue of the package at dir up to to: each
// from the day after its last stored one, as `hub history --to` asks it.
std::string UpdateRecord(const std::string& dir, int16_t to) {
  std::ifstream in(dir + "/" + hub::kIssueFileName, std::ios::binary);
  const std::string issues((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  hub::HistoryChoice choice;
  choice.to = qm::DayToDate(to);
  std::vector<hub::ChosenIssue> chosen;
  std::string error;
  if (!hub::ChooseHistoryIssues(issues, choice, hub::TodayText(), chosen, error)) {
    std::fprintf(stderr, "history_bench: %s\n", error.c_str());
    std::exit(2);
  }
  return hub::HistoryTaskRecord(chosen);
}

// The trading day before day.
int16_t TradingDayBefore(int16_t day) {
  do {
    --day;
  } while (qm::IsMarketClosed(day) != 0);
  return day;
}

// Stocks the service host knows (its universe), 50 of its 72.
constexpr const char* kStocks[] = {
    "IBM", "MSFT", "GE",   "XOM",  "GM",   "AA",   "MMM",  "BA",  "CAT",  "CVX",
    "KO",  "DD",   "DIS",  "HD",   "HON",  "INTC", "JNJ",  "JPM", "MCD",  "MRK",
    "PG",  "T",    "VZ",   "WMT",  "AXP",  "CSCO", "AAPL", "UNH", "GS",   "NKE",
    "UNP", "CSX",  "NSC",  "FDX",  "UPS",  "DAL",  "UAL",  "LUV", "JBHT", "CHRW",
    "AEP", "ED",   "D",    "DUK",  "EIX",  "EXC",  "FE",   "NEE", "PCG",  "PEG",
};

// A package of count stocks (the 50 stocks again and again beyond 50, each
// under a name of its own) and the history task record for a month of each
// up to to.
std::string MakePackage(const std::string& root, const std::string& name, int count, int16_t to,
                        std::string& record) {
  std::string error;
  const std::string dir = root + "/" + name;
  if (hub::InitPackage(dir, /*force=*/true, qm::DateToDay(hub::TodayText()), error) != hub::InitResult::kCreated) {
    std::fprintf(stderr, "history_bench: %s\n", error.c_str());
    std::exit(2);
  }
  std::string records;
  std::vector<hub::ChosenIssue> chosen;
  for (int i = 0; i < count; ++i) {
    const char* symbol = kStocks[static_cast<size_t>(i) % std::size(kStocks)];
    const std::string issue_name = i < static_cast<int>(std::size(kStocks)) ? symbol : symbol + std::to_string(i);
    const std::string issue = hub::IssueRecordFor(hub::SampleIssue{'S', issue_name, false, symbol});
    records += issue;
    chosen.push_back(hub::ChosenIssue{static_cast<int16_t>(i + 1), qm::DecodeIssueRecord(issue),
                                      static_cast<int16_t>(to - 30), to});
  }
  record = hub::HistoryTaskRecord(chosen);
  std::ofstream(dir + "/" + hub::kIssueFileName, std::ios::binary | std::ios::trunc) << records;
  return dir;
}

}  // namespace

int main(int argc, char** argv) {
  int issues = 1000;
  int rounds = 20;
  std::string bin = fs::canonical("/proc/self/exe").parent_path().string();
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--issues") == 0 && i + 1 < argc) {
      issues = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--bin") == 0 && i + 1 < argc) {
      bin = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--issues N] [--rounds N] [--bin DIR]\n", argv[0]);
      return 2;
    }
  }
  const std::string root = fs::temp_directory_path() / ("history_bench." + std::to_string(getpid()));
  fs::create_directories(root + "/merge/history");

  // 1. The merge and write-back.
  bool missed = false;
  {
    qm::PosixOptions options;
    options.key_fd = -1;
    options.handle_signals = false;
    qm::PosixPlatform platform(options);
    qm::SharedBlock shared;
    shared.HistoryPath = root + "/merge/history/";
    shared.DataPath = root + "/merge/";
    qm::Run run(platform, shared);
    std::vector<double> ms;
    for (int r = 0; r < rounds; ++r) {
      const double m = MergeOnce(run, root + "/merge", qm::DateToDay("12/22/26"));
      if (m < 0) {
        std::fprintf(stderr, "history_bench: the merge failed\n");
        return 2;
      }
      ms.push_back(m);
    }
    qm::CloseAllFiles(platform);
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    std::printf("merge and write-back of %d daily rows (%d rounds): median %.2f ms, slowest %.2f "
                "ms; limit %.0f ms %s\n",
                kRows, rounds, median, ms.back(), kMergeTargetMs,
                median < kMergeTargetMs ? "ok" : "OVER TARGET");
    missed = median >= kMergeTargetMs;
  }

  // 2. History runs against the unpaced host.
  std::string address;
  const pid_t host = bench::StartHost(bin, address);
  if (host < 0) {
    std::fprintf(stderr, "history_bench: cannot start %s/qmhost\n", bin.c_str());
    return 2;
  }
  setenv("QMLINK_COM1", ("tcp:" + address).c_str(), 1);
  setenv("QMLINK_QUIET", "1", 1);
  unsetenv("QMLINK_SCREEN");
  unsetenv("QMLINK_HUB");
  const int16_t yesterday = TradingDayBefore(qm::DateToDay(hub::TodayText()));
  const int16_t first_to = TradingDayBefore(yesterday);
  std::string record;
  const std::string base_dir = MakePackage(root, "base", 1, first_to, record);
  const bench::Outcome base = RunQmlink(bin, base_dir, "n", "");
  std::printf("no-task run (reset, dial, logon, settle, hang-up): wall %.2f s, cpu %.3f s\n",
              base.wall, base.cpu);

  // CPU per issue of the first fetch and of the daily run, by size; the
  // fsyncs are counted at the largest.
  bool failed = false;
  std::vector<int> sizes = {100};
  if (issues != 100) sizes.push_back(issues);
  std::vector<std::array<double, 2>> cpu_ms;
  const char* kRuns[] = {"a first fetch of a month each", "the daily run after it, a day each, appended"};
  for (const int n : sizes) {
    std::array<double, 2> ms = {0, 0};
    const bool counted = n == sizes.back();
    const std::string dir = MakePackage(root, "cpu" + std::to_string(n), n, first_to, record);
    std::string sync_record;
    const std::string sync_dir =
        counted ? MakePackage(root, "syncs" + std::to_string(n), n, first_to, sync_record) : "";
    for (int r = 0; r < 2; ++r) {
      if (r == 1) record = UpdateRecord(dir, yesterday);
      const bench::Outcome o = RunQmlink(bin, dir, "N", record.substr(1));
      size_t files = 0;
      for (const auto& e : fs::directory_iterator(dir + "/history")) files += e.is_regular_file() ? 1 : 0;
      if (o.status != 0 || files < static_cast<size_t>(n) || fs::exists(dir + "/data/lastupdt.dat")) {
        std::fprintf(stderr, "history_bench: the run of %d stocks (%s) ended with status %d, %zu files\n", n,
                     kRuns[r], o.status, files);
        failed = true;
      }
      ms[static_cast<size_t>(r)] = 1000.0 * (o.cpu - base.cpu) / n;
      std::printf("%d stocks, %s: wall %.2f s (%.2f ms an issue beyond the no-task run), qmlink cpu %.3f s: "
                  "%.3f ms an issue beyond it; goal %.1f ms %s\n",
                  n, kRuns[r], o.wall, 1000.0 * (o.wall - base.wall) / n, o.cpu, ms[static_cast<size_t>(r)],
                  kCpuGoalMs, ms[static_cast<size_t>(r)] <= kCpuGoalMs ? "ok" : "OVER GOAL");
      missed = missed || ms[static_cast<size_t>(r)] > kCpuGoalMs;
      if (!counted) continue;
      if (r == 1) sync_record = UpdateRecord(sync_dir, yesterday);
      const int64_t syncs = CountSyncs(bin, sync_dir, "N", sync_record.substr(1));
      if (syncs < 0) {
        std::printf("  fsyncs: not counted (strace is not installed, or its run failed)\n");
        continue;
      }
      const double per_issue = static_cast<double>(syncs) / n;
      std::printf("  fsyncs: %lld in all, %.2f an issue; goal %.0f %s\n", static_cast<long long>(syncs), per_issue,
                  kSyncGoal, per_issue <= kSyncGoal ? "ok" : "OVER GOAL");
      missed = missed || per_issue > kSyncGoal;
    }
    cpu_ms.push_back(ms);
  }
  if (cpu_ms.size() == 2) {
    for (size_t r = 0; r < 2; ++r) {
      std::printf("cpu an issue, %d stocks against %d (%s): x%.2f (1.00 grows linearly)\n", sizes[1], sizes[0],
                  r == 0 ? "first fetch" : "daily run", cpu_ms[0][r] > 0 ? cpu_ms[1][r] / cpu_ms[0][r] : 0.0);
    }
  }
  kill(host, SIGTERM);
  waitpid(host, nullptr, 0);
  fs::remove_all(root);
  // A run that fetched nothing measured nothing.
  if (failed) return 2;
  return missed ? 1 : 0;
}
