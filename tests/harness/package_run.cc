#include "tests/harness/package_run.h"

#include <stdexcept>

#include "driver/run_driver.h"
#include "hub/package.h"
#include "platform/dates.h"
#include "platform/files.h"
#include "run/last_update.h"
#include "run/run.h"

namespace qm::harness {

namespace {
constexpr const char* kIssueFile = "issues.dat";
}  // namespace

SharedBlock PackageBlock() {
  SharedBlock b;
  b.DataPath = "data/";
  b.HistoryPath = "history/";
  b.IssueFile = kIssueFile;
  b.BackColor = 1;
  b.Password = "DEMO123456";
  b.Phone1 = "25550102";
  b.Phone2 = "15550101";
  b.BaudCode = "2";
  b.ComPort = "1";
  b.DialPrefix = "ATDT";
  b.ConnectText = "CONNECT";
  b.HangUpCommand = "+++,ATH0[13]";
  b.ResetCommand = "ATZ[13],ATE1V1[13]";
  return b;
}

Disk PackageDisk() {
  Disk disk;
  std::string issues;
  for (const hub::SampleIssue& issue : hub::SampleIssues(DateToDay(kQuoteDate))) issues += hub::IssueRecordFor(issue);
  disk[kIssueFile] = issues;
  return disk;
}

std::vector<std::string> PackageIssues(const Disk& disk) {
  return hub::QuoteListFor(disk.at(kIssueFile));
}

void WriteQuoteTask(SharedBlock& shared, char letter, const std::string& date,
                    const std::vector<std::string>& entries, bool automated) {
  hub::Task task;
  task.letter = std::string(1, letter);
  task.date = date;
  shared.IssueList = entries;
  shared.TaskRecord = hub::TaskRecordFor(task, entries.size());
  shared.AutoRunCount = automated ? 1 : 0;
  shared.AbortMark.clear();
}

bool WriteResumeTask(const Disk& disk, SharedBlock& shared, bool automated) {
  auto it = disk.find(LastUpdatePath(shared));
  QuoteContinuation rest;
  if (it == disk.end() || !DecodeQuoteContinuation(it->second, rest)) return false;
  WriteQuoteTask(shared, kQuoteContinuationLetter, rest.quote_date, rest.entries, automated);
  return true;
}

void WriteHistoryTask(SharedBlock& shared, const std::string& record, bool automated) {
  shared.IssueList.clear();
  shared.TaskRecord = record;
  shared.AutoRunCount = automated ? 1 : 0;
  shared.AbortMark.clear();
}

bool WriteHistoryResumeTask(const Disk& disk, SharedBlock& shared, bool automated) {
  auto it = disk.find(LastUpdatePath(shared));
  if (it == disk.end() || it->second.empty() || (it->second[0] != 'N' && it->second[0] != 's'))
    return false;
  WriteHistoryTask(shared, it->second, automated);
  return true;
}

RunOutcome RunQmlink(Disk& disk, SharedBlock& shared, const std::vector<std::string>& host_args,
                     const std::function<void(FakePlatform&)>& prepare, const LineCuts& cuts) {
  std::vector<std::string> args = host_args;
  bool today_given = false;
  for (const std::string& a : args) today_given = today_given || a.rfind("--today", 0) == 0;
  if (!today_given) args.insert(args.end(), {"--today", kHostToday});
  args.insert(args.end(), {"--connect-delay", "0.5"});
  std::string error;
  std::unique_ptr<HostLine> host = MakeHost(args, error);
  if (!host) throw std::runtime_error("host options refused: " + error);
  host->cuts = cuts;

  FakePlatform fake;
  fake.files = disk;
  fake.keys_end_when_used_up = true;
  // A whole run with its redials fits in a virtual day; longer is a hang.
  fake.time_limit = 86400;
  PlugIn(fake, *host);
  if (prepare) prepare(fake);

  RunOutcome outcome;
  Run run(fake, shared);
  try {
    OpenFile(fake, kChannelIssues, shared.IssueFile, FileMode::kRandom,
             static_cast<int32_t>(kIssueRecordLength));
    RunDriver(run);
    outcome.line_left_open = fake.LineIsOpen();
    outcome.file_left_open = IsOpen(fake, kChannelFile);
  } catch (...) {
    disk = fake.files;
    throw;
  }
  CloseAllFiles(fake);
  disk = fake.files;
  outcome.seconds = fake.elapsed;
  for (int row = 1; row <= kScreenRows; ++row) outcome.screen += fake.Row(row) + "\n";
  outcome.host_notes = host->notes;
  outcome.outputs = host->outputs;
  return outcome;
}

std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(text.substr(at) + "<cut>");
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

}  // namespace qm::harness
