#include "hub/package.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "driver/block_file.h"
#include "run/issue_entry.h"
#include "run/issue_record.h"
#include "run/last_update.h"
#include "run/shared_block.h"

namespace hub {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

std::string Padded(const std::string& s, size_t width) {
  std::string out = s.substr(0, width);
  out.resize(width, ' ');
  return out;
}

bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  out = text.str();
  return true;
}

// Writes data to path; a file that does not exist yet is created with mode
// (less the umask), so that a block is never readable by others, not even
// for a moment.
bool WriteFile(const std::string& path, const std::string& data, std::string& error,
               mode_t mode = 0666) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
  bool ok = fd >= 0;
  // An older file keeps its mode through O_TRUNC; a private one is made so.
  if (ok && mode != 0666) ok = ::fchmod(fd, mode) == 0;
  for (size_t done = 0; ok && done < data.size();) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    ok = n > 0 || (n < 0 && errno == EINTR);
    if (n > 0) done += static_cast<size_t>(n);
  }
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  if (!ok) {
    error = path + ": cannot write: " + std::strerror(errno);
    return false;
  }
  return true;
}

bool IsQuoteLetter(const std::string& l) {
  return l == "C" || l == "X" || l == "a" || l == "t" || l == "d" || l == "l";
}

}  // namespace

const std::vector<SampleIssue>& SampleIssues() {
  static const std::vector<SampleIssue> issues = {
      {'S', "IBM", true, "IBM"},        {'S', "MSFT", true, "MSFT"},
      {'S', "GE", true, ""},            {'M', "FMAGX", false, "FMAGX"},
      {'B', "ATT8.75", false, "T8.75"}, {'O', "IBMAP", false, "IBMAP"},
      {'T', "TB10Y", false, "TB10Y"},   {'W', "XOM", true, "XOM"},
      {'V', "CRUDE", false, "CLF27    4"},  {'X', "DOWIND", false, "IND"},
      {'X', "DOWUTL", false, "UTL"},    {'X', "DOWTRN", false, "TRN"},
      {'X', "DOW65", false, "65"},      {'X', "GOLD", false, "GCG27"},
  };
  return issues;
}

std::string IssueRecordFor(const SampleIssue& issue) {
  qm::IssueRecord r;
  r.name = issue.name;
  r.type = issue.type;
  r.field_code = '4';
  r.period = 'D';
  r.symbol = issue.symbol;
  r.raw[kNewsFlagOffset] = issue.news ? qm::kNewsWanted : ' ';
  return qm::EncodeIssueRecord(r);
}

std::string IssueEntryFor(const std::string& record) {
  const qm::IssueRecord r = qm::DecodeIssueRecord(record);
  qm::IssueEntry entry;
  entry.type = r.type;
  entry.code = r.name;
  entry.news = r.raw[kNewsFlagOffset] == qm::kNewsWanted ? qm::kNewsWanted : ' ';
  entry.symbol = r.symbol;
  return qm::EncodeIssueEntry(entry);
}

bool InitPackage(const std::string& dir, std::string& error) {
  std::error_code ec;
  fs::create_directories(fs::path(dir) / "data", ec);
  if (!ec) fs::create_directories(fs::path(dir) / "history", ec);
  if (ec) {
    error = dir + ": cannot create the package folders: " + ec.message();
    return false;
  }
  const std::string root = fs::absolute(dir).lexically_normal().string();
  std::string issues;
  for (const SampleIssue& issue : SampleIssues()) issues += IssueRecordFor(issue);
  if (!WriteFile(root + "/" + kIssueFileName, issues, error)) return false;

  Json block = Json::object();
  block["MenuColor"] = 3;  // the menu program's own; qmlink hands it back untouched
  block["AutoRunText"] = "";
  block["AutoRunCount"] = 0;
  block["UpdateFlag"] = 0;
  block["DataPath"] = root + "/data/";
  block["LastReply"] = "";
  block["BackColor"] = 1;
  block["Cr"] = "\r";
  block["AbortMark"] = "";
  block["EscKey"] = "\x1b";
  block["NextPageKey"] = qm::ToJsonText(std::string("\0Q", 2));
  block["RestartKey"] = qm::ToJsonText(std::string("\0G", 2));
  block["Password"] = "DEMO123456";
  block["Phone1"] = "25550102";
  block["Phone2"] = "15550101";
  block["BaudCode"] = "2";
  block["ComPort"] = "1";
  block["DialMode"] = "";
  block["DialPrefix"] = "ATDT";
  block["ConnectText"] = "CONNECT";
  block["HangUpCommand"] = "+++,ATH0[13]";
  block["ResetCommand"] = "ATZ[13],ATE1V1[13]";
  block["HistoryPath"] = root + "/history/";
  block["TaskRecord"] = "";
  block["IssueRecord"] = std::string(qm::kIssueRecordLength, ' ');
  block["IssueList"] = Json::array();
  block["KeepWindow"] = 0;
  block["IssueFile"] = root + "/" + kIssueFileName;
  block["TelenetHostCommand"] = "C QMKHOST";
  block["TymnetLoginText"] = "QMKLINK;;";
  block["ServiceName"] = "QUENMARKE";
  block["LastMenuChoice"] = "Q";
  // The block holds the password.
  return WriteFile(root + "/" + kBlockName, block.dump(2) + "\n", error, 0600);
}

std::string TaskRecordFor(const Task& task, size_t issue_count) {
  if (!task.parameters.empty()) return task.letter + task.parameters;
  if (IsQuoteLetter(task.letter)) return task.letter + Padded(task.date, 8) + std::to_string(issue_count);
  return task.letter;
}

bool WriteTask(const std::string& dir, const Task& task, std::string& error) {
  const std::string path = dir + "/" + kBlockName;
  std::string text;
  if (!ReadFile(path, text)) {
    error = path + ": cannot read; run `hub init " + dir + "` first";
    return false;
  }
  qm::SharedBlock block;
  Json json;
  if (!qm::ParseBlock(text, block, json, error)) {
    error = path + ": " + error;
    return false;
  }
  std::string issues;
  if (!ReadFile(block.IssueFile, issues)) {
    error = block.IssueFile + ": cannot read the issue file";
    return false;
  }
  Json list = Json::array();
  if (task.issues) {
    for (const std::string& entry : *task.issues) list.push_back(qm::ToJsonText(entry));
  } else {
    for (size_t at = 0; at + qm::kIssueRecordLength <= issues.size(); at += qm::kIssueRecordLength)
      list.push_back(qm::ToJsonText(IssueEntryFor(issues.substr(at, qm::kIssueRecordLength))));
  }
  json["IssueList"] = list;
  json["TaskRecord"] = qm::ToJsonText(TaskRecordFor(task, list.size()));
  json["AutoRunCount"] = task.automated ? 1 : 0;
  json["AbortMark"] = "";
  if (task.phone1) json["Phone1"] = qm::ToJsonText(*task.phone1);
  if (task.phone2) json["Phone2"] = qm::ToJsonText(*task.phone2);
  return WriteFile(path, json.dump(2) + "\n", error);
}

bool ReadContinuation(const std::string& dir, Task& task, std::string& error) {
  const std::string path = dir + "/" + kBlockName;
  std::string text;
  qm::SharedBlock block;
  Json json;
  if (!ReadFile(path, text) || !qm::ParseBlock(text, block, json, error)) {
    error = path + ": cannot read the block " + error;
    return false;
  }
  const std::string record_path = qm::LastUpdatePath(block);
  std::string record;
  if (!ReadFile(record_path, record)) {
    error = record_path + ": no continuation record: the last quote task completed";
    return false;
  }
  qm::QuoteContinuation rest;
  if (!qm::DecodeQuoteContinuation(record, rest)) {
    error = record_path + ": not a quote task's continuation record";
    return false;
  }
  task.letter = std::string(1, qm::kQuoteContinuationLetter);
  task.date = rest.quote_date;
  task.parameters.clear();
  task.issues = std::move(rest.entries);
  return true;
}

}  // namespace hub
