/*
 * Makes and changes a package folder: the block, the issue file and the two data folders.
 * InitPackage writes a fresh one with sample issues, and WriteTask puts a task into the block by
 * building its issue list and task record from the issue file. ReadContinuation turns the record
 * of an unfinished run back into a Task, which WriteTask can then write. The table of task letters
 * decides which letters are accepted and which form their task record takes.
 */
#include "hub/package.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <utility>

#include <nlohmann/json.hpp>

#include "driver/block_file.h"
#include "platform/dates.h"
#include "platform/market_calendar.h"
#include "run/fixed_field.h"
#include "run/issue_entry.h"
#include "run/issue_record.h"
#include "run/last_update.h"
#include "run/shared_block.h"

namespace hub {

namespace fs = std::filesystem;
namespace {

bool DaysInMonthHold(int month, int day, int year) {
  static const int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is tested before it indexes kDays. February has 29 in the table, and the last line
  // takes that day away in common years.
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return false;
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return !(month == 2 && day == 29 && !leap);
}

// The table's entry for letter, or null.
const TaskLetter* FindTaskLetter(std::string_view letter) {
  // An empty or longer text is no letter. Case counts: N and n are different entries.
  if (letter.size() != 1) return nullptr;
  for (const TaskLetter& t : TaskLetters()) {
    if (t.letter == letter[0]) return &t;
  }
  return nullptr;
}

bool Runs(std::string_view letter, std::string_view task) {
  const TaskLetter* t = FindTaskLetter(letter);
  return t != nullptr && t->task == task;
}

}  // namespace

const std::vector<TaskLetter>& TaskLetters() {
  // Letters of one task must stand together, as TaskLetterList starts a new group wherever the
  // task changes.
  static const std::vector<TaskLetter> letters = {
      {'C', "quotes"},  {'X', "quotes"},  {'a', "quotes"},   {'t', "quotes"},
      {'d', "quotes"},  {'l', "quotes"},  {'N', "history"},  {'s', "history"},
      {'T', "terminal"}, {'n', "no task"}, {'h', "no task"},
  };
  return letters;
}

bool IsTaskLetter(std::string_view letter) { return FindTaskLetter(letter) != nullptr; }

std::string TaskLetterList() {
  std::string out;
  const char* kind = nullptr;
  for (const TaskLetter& t : TaskLetters()) {
    // The task is written when the next one begins, giving "C X a t d l (quotes), N s (history), T
    // (terminal), n h (no task)".
    if (kind != nullptr && std::string_view(kind) != t.task) out += std::string(" (") + kind + "), ";
    else if (kind != nullptr) out += ' ';
    out += t.letter;
    kind = t.task;
  }
  // Closes the last group, which has no following entry to do it; this needs a table that is not
  // empty.
  return out + " (" + kind + ")";
}

bool IsQuoteLetter(std::string_view letter) { return Runs(letter, "quotes"); }

bool IsHistoryLetter(std::string_view letter) { return Runs(letter, "history"); }

bool IsQuoteDate(std::string_view text) {
  if (text.size() != 8 || text[2] != '/' || text[5] != '/') return false;
  // The digits are checked first, as two() subtracts '0' without looking.
  for (size_t i : {0, 1, 3, 4, 6, 7}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  auto two = [&](size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); };
  // The two-digit year counts from 2000: 02/29/24 is accepted and 02/29/23 is not.
  return DaysInMonthHold(two(0), two(3), 2000 + two(6));
}

std::string TodayText() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&t, &local);
  char buf[16];
  std::strftime(buf, sizeof buf, "%m/%d/%y", &local);
  return buf;
}

std::string QuoteDayText() {
  // Starts at today's local date and steps back while the market is closed: if today and yesterday
  // are both closed, it gives the day before them.
  int16_t day = qm::DateToDay(TodayText());
  // A few days at most: no closing lasts a fortnight.
  for (int k = 0; k < 14 && day > 0 && qm::IsMarketClosed(day) != 0; ++k) --day;
  return qm::DayToDate(day);
}

std::string FrontContract(std::string_view root, std::string_view cycle, int16_t day) {
  static constexpr std::string_view kMonthCodes = "FGHJKMNQUVXZ";
  const qm::CalendarDate d = qm::DayToCalendar(day);
  // The fallbacks serve a day that converts to no date: January 2026, so the search starts in
  // March.
  int year = d.year > 0 ? d.year : 2026;
  int month = (d.month > 0 ? d.month : 1) + 2;
  // A contract expires in its own month: two months on, it has a month to
  // run at least, and every cycle has a month within the next twelve.
  for (int k = 0; k < 24; ++k, ++month) {
    // In November 2025 the search starts at month 13, which becomes January 2026 with code F. A
    // cycle of GJMQVZ lacks F, so February is taken and the result is the root and G26.
    if (month > 12) {
      month -= 12;
      ++year;
    }
    const char code = kMonthCodes[static_cast<size_t>(month - 1)];
    if (cycle.find(code) == std::string_view::npos) continue;
    char yy[3];
    // Two digits with a leading zero, so 2005 gives 05; with the terminating zero they fill yy.
    std::snprintf(yy, sizeof yy, "%02d", year % 100);
    return std::string(root) + code + yy;
  }
  // Reached when the cycle holds none of the twelve codes.
  return std::string(root);
}

std::vector<SampleIssue> SampleIssues(int16_t day) {
  // Crude oil trades every month, gold in the even ones.
  std::string crude = FrontContract("CL", "FGHJKMNQUVXZ", day);
  // Padding to nine puts the digit in the tenth and last place of the symbol: a five-letter
  // contract such as CLH26 gets four blanks before it.
  crude.resize(9, ' ');
  crude += '4';  // its price code digit
  return {
      {'S', "IBM", true, "IBM"},        {'S', "MSFT", true, "MSFT"},
      {'S', "GE", true, ""},            {'M', "FMAGX", false, "FMAGX"},
      {'B', "ATT8.75", false, "T8.75"}, {'O', "IBMAP", false, "IBMAP"},
      {'T', "TB10Y", false, "TB10Y"},   {'W', "XOM", true, "XOM"},
      {'V', "CRUDE", false, crude},     {'X', "DOWIND", false, "IND"},
      {'X', "DOWUTL", false, "UTL"},    {'X', "DOWTRN", false, "TRN"},
      {'X', "DOW65", false, "65"},      {'X', "GOLD", false, FrontContract("GC", "GJMQVZ", day)},
      // Price history files of other periods, after the daily ones.
      {'S', "IBM", false, "IBM", 'M'},  {'X', "DOWIND", false, "IND", 'M'},
      {'W', "XOM", false, "XOM", 'M'},  {'W', "XOM", false, "XOM", 'W'},
  };
}

std::string IssueRecordFor(const SampleIssue& issue) {
  qm::IssueRecord r;
  r.name = issue.name;
  r.type = issue.type;
  r.field_code = '4';
  r.period = issue.period;
  r.symbol = issue.symbol;
  // The flag goes straight into raw, so it has to be set before the record is encoded.
  r.raw[kNewsFlagOffset] = issue.news ? qm::kNewsWanted : ' ';
  return qm::EncodeIssueRecord(r);
}

std::string IssueEntryFor(const std::string& record) {
  const qm::IssueRecord r = qm::DecodeIssueRecord(record);
  qm::IssueEntry entry;
  entry.type = r.type;
  entry.code = r.name;
  // A flag byte other than the wanted mark becomes a blank in the entry.
  entry.news = r.raw[kNewsFlagOffset] == qm::kNewsWanted ? qm::kNewsWanted : ' ';
  entry.symbol = r.symbol;
  return qm::EncodeIssueEntry(entry);
}

std::vector<std::string> QuoteListFor(const std::string& issue_file) {
  std::vector<std::string> list;
  for (size_t at = 0; at + qm::kIssueRecordLength <= issue_file.size(); at += qm::kIssueRecordLength) {
    const std::string record = issue_file.substr(at, qm::kIssueRecordLength);
    const char period = qm::DecodeIssueRecord(record).period;
    // Weekly and monthly records are left out, so an issue with both a daily and a monthly record
    // is asked for once. Other period letters count as daily, and a cut-off last record is
    // ignored.
    if (period != 'W' && period != 'M') list.push_back(IssueEntryFor(record));
  }
  return list;
}

InitResult InitPackage(const std::string& dir, bool force, int16_t day, std::string& error) {
  std::error_code ec;
  // Either file is enough to stop, so half a package is not written over without force.
  if (!force && (fs::exists(fs::path(dir) / kBlockName, ec) ||
                 fs::exists(fs::path(dir) / kIssueFileName, ec))) {
    error = dir + " holds a package already (" + kBlockName + ", " + kIssueFileName +
            "); nothing was changed (--force makes a new one over it)";
    return InitResult::kExists;
  }
  fs::create_directories(fs::path(dir) / "data", ec);
  // Skipped after a failure, since a second call would replace the first error in ec.
  if (!ec) fs::create_directories(fs::path(dir) / "history", ec);
  if (ec) {
    error = dir + ": cannot create the package folders: " + ec.message();
    return InitResult::kFailed;
  }
  // The block stores full paths built from root, so they hold whatever folder a later program is
  // started in.
  const std::string root = fs::absolute(dir).lexically_normal().string();
  std::string issues;
  for (const SampleIssue& issue : SampleIssues(day)) issues += IssueRecordFor(issue);
  // Written before the block: if this fails, no new block is left pointing to an issue file that
  // was not written.
  if (!WriteFileReplacing(root + "/" + kIssueFileName, issues, 0666, error))
    return InitResult::kFailed;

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
  // The length is given because the text begins with a zero byte, which would otherwise end it at
  // once.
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
  return WriteBlock(root, block, error) ? InitResult::kCreated : InitResult::kFailed;
}

std::string TaskRecordFor(const Task& task, size_t issue_count) {
  // Parameters win over the quote form, so a continued history task keeps its text. Without them a
  // quote task gets its letter, the date field and the count with nothing between, so 12 issues
  // end the record in 12; other letters stand alone.
  if (!task.parameters.empty()) return task.letter + task.parameters;
  if (IsQuoteLetter(task.letter))
    return task.letter + qm::FixedField(task.date, qm::kQuoteDateLength) +
           std::to_string(issue_count);
  return task.letter;
}

bool WriteTask(const std::string& dir, const Task& task, std::string& error) {
  qm::SharedBlock block;
  Json json;
  std::string task_record;
  // The steps stop at the first failure, which leaves its reason in error. The task record is of
  // no use to this caller and is dropped.
  return ReadBlock(dir, block, json, error) &&
         WriteTask(dir, task, block, std::move(json), task_record, error);
}

bool WriteTask(const std::string& dir, const Task& task, const qm::SharedBlock& block, Json json,
               std::string& task_record, std::string& error) {
  std::string issues;
  // Read even when the task brings its own issues, so an unreadable issue file stops both kinds of
  // task before the block is written.
  if (!ReadWholeFile(block.IssueFile, issues)) {
    error = block.IssueFile + ": cannot read the issue file";
    return false;
  }
  Json list = Json::array();
  // A list that is present but empty is used as it is; only an absent one falls back to the daily
  // issues of the file.
  if (task.issues) {
    for (const std::string& entry : *task.issues) list.push_back(qm::ToJsonText(entry));
  } else {
    for (const std::string& entry : QuoteListFor(issues)) list.push_back(qm::ToJsonText(entry));
  }
  json["IssueList"] = list;
  // Must follow the list, whose length goes into the record of a quote task.
  task_record = TaskRecordFor(task, list.size());
  json["TaskRecord"] = qm::ToJsonText(task_record);
  json["AutoRunCount"] = task.automated ? 1 : 0;
  json["UpdateFlag"] = 0;
  json["AbortMark"] = "";
  // What qmlink hands back beside the shared values: a qmlink that never
  // came so far must not leave an earlier run's.
  for (const char* key : {"RunOutcome", "LineError", "LogonError", "RunNotes"}) json[key] = "";
  // Without a number in the task the block keeps the one it has.
  if (task.phone1) json["Phone1"] = qm::ToJsonText(*task.phone1);
  if (task.phone2) json["Phone2"] = qm::ToJsonText(*task.phone2);
  return WriteBlock(dir, json, error);
}

// On failure task is left as it was, because its fields are set only after the record has been
// recognised. The fields not named here, such as the phone numbers, stay as the caller set them.
bool ReadContinuation(const qm::SharedBlock& block, Task& task, std::string& error) {
  const std::string record_path = qm::LastUpdatePath(block);
  std::string record;
  if (!ReadWholeFile(record_path, record)) {
    error = record_path + ": no continuation record: the last quote task completed";
    return false;
  }
  // Tried before the quote form. An empty record gives an empty letter, which is not in the table,
  // and goes on to the decoder.
  if (IsHistoryLetter(std::string_view(record).substr(0, 1))) {
    // The history task's record: its entries move on in place.
    task.letter = record.substr(0, 1);
    task.parameters = record.substr(1);
    // With no list of its own the task gets the file's daily issues from WriteTask.
    task.issues.reset();
    // A blank keeps the parameters from being empty, so TaskRecordFor writes the letter and a
    // blank and not the letter alone.
    if (task.parameters.empty()) task.parameters = " ";
    return true;
  }
  qm::QuoteContinuation rest;
  if (!qm::DecodeQuoteContinuation(record, rest)) {
    error = record_path + ": not a continuation record of the quote or the history task";
    return false;
  }
  task.letter = std::string(1, qm::kQuoteContinuationLetter);
  task.date = rest.quote_date;
  // Left filled, old parameters would take precedence in TaskRecordFor over the date and the count
  // of the remaining entries.
  task.parameters.clear();
  task.issues = std::move(rest.entries);
  return true;
}

}  // namespace hub
