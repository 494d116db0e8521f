// sample_package DIR: the package the demo makes, with the demo's runs done
// on the virtual clock against the service host's own line (a second or two
// instead of the demo's half minute), for the tests of what hub shows and
// hands on. DIR gets what `hub init DIR --date 12/22/26` writes, with four
// issues more: AAPLL, a stock whose symbol the service does not know; HON,
// a stock flagged for news that has headlines that day; CRUDEOI, the sample's crude oil contract kept with open and open interest
// (FieldCode 8); then an automated quote run of 12/22/26, an automated
// history run of every issue record over its default range, and one of IBM's
// daily history back to 01/04/16 (ten years, across its split of 04/14/25,
// which that run notes but, the file holding records already, does not
// adjust). The block gets what the last run handed back and runs.log a line
// per run. Exit status 0, or 1 with the failure on standard error.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "driver/block_file.h"
#include "hub/block_io.h"
#include "hub/history_view.h"
#include "hub/package.h"
#include "hub/runs_log.h"
#include "platform/dates.h"
#include "run/issue_record.h"
#include "tests/harness/package_run.h"

namespace fs = std::filesystem;

namespace qm::harness {
namespace {

void Check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what);
}

// The issue record of name and period in the issue file's bytes; its index.
size_t RecordIndex(const std::string& issues, const std::string& name, char period) {
  for (size_t at = 0; at + kIssueRecordLength <= issues.size(); at += kIssueRecordLength) {
    const IssueRecord r = DecodeIssueRecord(issues.substr(at, kIssueRecordLength));
    if (r.name.rfind(name, 0) == 0 && r.name.find_first_not_of(' ', name.size()) == std::string::npos &&
        r.period == period)
      return at / kIssueRecordLength;
  }
  throw std::runtime_error("no issue record " + name);
}

void AddRecords(Disk& disk) {
  std::string& issues = disk.at("issues.dat");
  issues += hub::IssueRecordFor(hub::SampleIssue{'S', "AAPLL", false, "AAPLL"});
  issues += hub::IssueRecordFor(hub::SampleIssue{'S', "HON", true, "HON"});
  IssueRecord crude = DecodeIssueRecord(
      issues.substr(RecordIndex(issues, "CRUDE", 'D') * kIssueRecordLength, kIssueRecordLength));
  crude.name = "CRUDEOI";
  crude.field_code = '8';
  issues += EncodeIssueRecord(crude);
}

void RunHistory(Disk& disk, SharedBlock& shared, const hub::HistoryChoice& choice) {
  std::vector<hub::ChosenIssue> chosen;
  std::string error;
  Check(hub::ChooseHistoryIssues(disk.at("issues.dat"), choice, kQuoteDate, chosen, error), error);
  WriteHistoryTask(shared, hub::HistoryTaskRecord(chosen), true);
  RunQmlink(disk, shared, {});
  Check(disk.count("data/lastupdt.dat") == 0, "the history run stopped early: " + shared.TaskRecord);
}

void Make(const std::string& dir) {
  std::string error;
  Check(hub::InitPackage(dir, true, DateToDay(kQuoteDate), error) == hub::InitResult::kCreated,
        error);
  Disk disk;
  Check(hub::ReadWholeFile(dir + "/issues.dat", disk["issues.dat"]), "cannot read issues.dat");
  AddRecords(disk);

  SharedBlock shared = PackageBlock();
  std::vector<hub::RunRecord> runs;
  const auto log_run = [&](const char* start, const char* end, const std::string& task) {
    runs.push_back({std::string("2026-12-22 ") + start, std::string("2026-12-22 ") + end, task,
                    "port 1: the harness's service host", "complete", 0, ""});
  };

  WriteQuoteTask(shared, 'C', kQuoteDate, PackageIssues(disk), true);
  const std::string quote_task = shared.TaskRecord;
  RunQmlink(disk, shared, {});
  Check(disk.count("quotes.dat") == 1, "the quote run wrote no quotes.dat");
  log_run("09:30:00.000", "09:30:16.250", quote_task);

  RunHistory(disk, shared, {});
  log_run("09:31:00.000", "09:31:18.500", "N history of every issue record");
  hub::HistoryChoice ten_years;
  ten_years.period = 'D';
  ten_years.from = "01/04/16";
  ten_years.names = {"IBM"};
  RunHistory(disk, shared, ten_years);
  log_run("09:32:00.000", "09:32:40.125", "N IBM daily from 01/04/16");

  for (const auto& [path, bytes] : disk) {
    const fs::path to = fs::path(dir) / path;
    fs::create_directories(to.parent_path());
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out << bytes;
    Check(static_cast<bool>(out), to.string() + ": cannot write");
  }
  SharedBlock block;
  hub::Json json;
  Check(hub::ReadBlock(dir, block, json, error), error);
  json["TaskRecord"] = ToJsonText(shared.TaskRecord);
  json["UpdateFlag"] = shared.UpdateFlag;
  json["AutoRunCount"] = shared.AutoRunCount;
  json["AbortMark"] = ToJsonText(shared.AbortMark);
  Check(hub::WriteBlock(dir, json, error), error);
  for (const hub::RunRecord& r : runs) Check(hub::AppendRunRecord(dir, r, error), error);
}

}  // namespace
}  // namespace qm::harness

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: sample_package DIR\n";
    return 2;
  }
  try {
    qm::harness::Make(argv[1]);
  } catch (const std::exception& e) {
    std::cerr << "sample_package: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
