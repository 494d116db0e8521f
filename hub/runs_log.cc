/*
 * Turns the record of a finished run into one tab-separated line of the package's log and back,
 * and shows records as a table or as JSON. Writing blanks out separators inside the fields, then
 * appends the whole line at once; reading parses line by line and keeps only what passes, so the
 * two views work on records already checked. Both views take the last count records, oldest first.
 * The table also puts each task record in words, while the JSON passes the record on as it was
 * logged.
 */
#include "hub/runs_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "driver/block_file.h"
#include "history/history_entry.h"
#include "hub/package.h"
#include "notes/progress.h"
#include "run/fixed_field.h"
#include "run/last_update.h"

namespace hub {

namespace {

// The writer, the parser and this number must change together: a line with any other number of
// fields is refused, so lines logged before such a change would no longer be read.
constexpr int kFields = 7;

// Replaces one byte by one blank, so the length stays but the original bytes cannot be had back
// from the log. Without it a tab in an outcome would make an eighth field and the parser would
// drop the run.
std::string Clean(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return out;
}

// Bytes back from their printable form: "[code]" is the byte of that code.
std::string Unprintable(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t close = text[i] == '[' ? text.find(']', i) : std::string::npos;
    // One to three digits and nothing else may stand between the brackets: the first non-digit
    // after "[" has to be the "]" itself. "[13]" becomes the byte 13; "[]", "[1234]" and "[300]"
    // stay as text, the last because its code is above 255.
    if (close != std::string::npos && close > i + 1 && close <= i + 4 &&
        text.find_first_not_of("0123456789", i + 1) == close) {
      const int code = std::stoi(text.substr(i + 1, close - i - 1));
      if (code <= 255) {
        out += static_cast<char>(code);
        i = close;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string Plural(size_t n, const char* word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

}  // namespace

std::string TaskWords(const std::string& printable_record) {
  // Letter, date and entries are found by byte position, so the escapes are undone first. A record
  // of no known kind goes back in its printable form, not in this one.
  const std::string record = Unprintable(printable_record);
  const std::string letter = record.substr(0, 1);
  if (IsHistoryLetter(letter)) {
    const size_t n = qm::HistoryEntryCount(record);
    std::string periods;
    // Names each period once, in the order D, W, M, however the entries are ordered: entries W, D,
    // W give three issues and the words for D and W.
    for (char period : {'D', 'W', 'M'}) {
      for (size_t k = 0; k < n; ++k) {
        if (qm::EntryAt(record, k).period != period) continue;
        periods += (periods.empty() ? "" : "/") + qm::PeriodWord(period);
        break;
      }
    }
    return "history, " + Plural(n, "issue") + (periods.empty() ? "" : ", " + periods);
  }
  // The size test keeps substr from throwing on a short record. With nothing after the date the
  // count reads as 0, and a negative one is raised to 0 before it becomes a size_t, where it would
  // turn huge.
  if (IsQuoteLetter(letter) && record.size() >= 1 + qm::kQuoteDateLength) {
    const std::string count = record.substr(1 + qm::kQuoteDateLength);
    const bool resumed = letter[0] == qm::kQuoteContinuationLetter;
    return std::string(resumed ? "quotes resumed, " : "quotes, ") +
           Plural(static_cast<size_t>(std::max(0L, std::strtol(count.c_str(), nullptr, 10))),
                  "issue") +
           ", " + record.substr(1, qm::kQuoteDateLength);
  }
  if (letter == "T") return "terminal session";
  if (letter == "n" || letter == "h") return "log on and off";
  return printable_record;
}

std::string LocalTimeText(const timespec& t) {
  std::tm local{};
  ::localtime_r(&t.tv_sec, &local);
  char buf[40];
  const size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
  // Cuts to whole milliseconds and does not round: 999999999 ns gives .999, so the seconds already
  // written stay right.
  std::snprintf(buf + n, sizeof buf - n, ".%03ld", t.tv_nsec / 1000000);
  return buf;
}

bool ParseLocalTimeText(const std::string& text, timespec& t) {
  std::tm local{};
  int ms = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d.%3d", &local.tm_year, &local.tm_mon,
                  &local.tm_mday, &local.tm_hour, &local.tm_min, &local.tm_sec, &ms) != 7)
    return false;
  // tm counts years from 1900 and months from 0, so 2026-12 becomes 126 and 11.
  local.tm_year -= 1900;
  local.tm_mon -= 1;
  // Leaves it to mktime to find whether daylight saving applies on that date; with 0, summer times
  // would come back an hour off where it is used.
  local.tm_isdst = -1;
  const time_t secs = std::mktime(&local);
  if (secs == static_cast<time_t>(-1)) return false;
  // t is written only once everything has passed, so a failed parse leaves the caller's value
  // alone.
  t.tv_sec = secs;
  t.tv_nsec = static_cast<long>(ms) * 1000000;
  return true;
}

std::string RunRecordLine(const RunRecord& r) {
  return Clean(r.start) + "\t" + Clean(r.end) + "\t" + Clean(r.task) + "\t" + Clean(r.line) +
         "\t" + Clean(r.outcome) + "\t" + std::to_string(r.exit_status) + "\t" + Clean(r.trace);
}

bool ParseRunRecord(const std::string& line, RunRecord& r) {
  std::vector<std::string> f;
  size_t from = 0;
  for (;;) {
    const size_t tab = line.find('\t', from);
    // Empty fields are kept, so a line ending in a tab still has its seventh field, an empty
    // trace.
    f.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
    if (tab == std::string::npos) break;
    from = tab + 1;
  }
  // At most three digits and no sign, checked before std::stoi below, which would throw on an
  // empty or oversized number.
  if (f.size() != kFields || f[5].empty() || f[5].size() > 3) return false;
  for (char c : f[5]) {
    if (c < '0' || c > '9') return false;
  }
  timespec t{};
  // Only the start has to be a valid time, as hub show works from it; the end is taken as it
  // stands.
  if (!ParseLocalTimeText(f[0], t)) return false;
  r = RunRecord{f[0], f[1], f[2], f[3], f[4], std::stoi(f[5]), f[6]};
  return true;
}

bool AppendRunRecord(const std::string& dir, const RunRecord& r, std::string& error) {
  const std::string path = dir + "/" + kRunsLogName;
  const std::string line = RunRecordLine(r) + "\n";
  // One write of a whole line to a file opened for appending: lines of runs
  // that end together do not mix.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0 || ::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
    // The message is made before close, which could change errno. When open failed, write was not
    // tried and errno is that of open.
    error = path + ": cannot append: " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return false;
  }
  ::close(fd);
  return true;
}

std::vector<RunRecord> ReadRunRecords(const std::string& dir) {
  std::vector<RunRecord> out;
  std::ifstream in(dir + "/" + kRunsLogName);
  std::string line;
  while (std::getline(in, line)) {
    RunRecord r;
    // A line that does not parse is passed over without a message, so a damaged line costs only
    // its own run.
    if (ParseRunRecord(line, r)) out.push_back(std::move(r));
  }
  return out;
}

void PrintRunTable(std::ostream& out, const std::vector<RunRecord>& records, size_t count) {
  using qm::FixedField;
  // Compared before subtracting, since the unsigned difference would wrap: 12 records with count
  // 10 start at index 2, 3 records at 0.
  const size_t first = records.size() > count ? records.size() - count : 0;
  std::vector<std::string> tasks;
  // Starts at the length of the heading "task". The first pass makes the words and finds the
  // widest, so that the second can line up the columns; tasks[0] belongs to records[first].
  size_t width = 4;
  for (size_t i = first; i < records.size(); ++i) {
    tasks.push_back(TaskWords(records[i].task));
    width = std::max(width, tasks.back().size());
  }
  out << FixedField("start", 20) << "  " << FixedField("end", 8) << "  " << FixedField("task", width)
      << "  " << "exit  outcome\n";
  for (size_t i = first; i < records.size(); ++i) {
    // Characters 11 to 18 are HH:MM:SS. A shorter end is shown whole, which also keeps substr
    // within the text.
    const RunRecord& r = records[i];
    // The end's date is the start's but for runs that pass midnight.
    const std::string end_time = r.end.size() >= 19 ? r.end.substr(11, 8) : r.end;
    out << FixedField(r.start.substr(0, 19), 20) << "  " << FixedField(end_time, 8) << "  "
        << FixedField(tasks[i - first], width) << "  "
        << FixedField(std::to_string(r.exit_status), 4) << "  " << r.outcome;
    // 22 blanks are the start column of 20 and its gap of 2, so this line begins under the end
    // column.
    out << "\n" << std::string(22, ' ') << "line " << r.line;
    if (!r.trace.empty()) out << "; trace " << r.trace;
    out << "\n";
  }
}

Json RunRecordsJson(const std::vector<RunRecord>& records, size_t count) {
  const auto iso = [](std::string t) {
    // Position 10 is the blank between date and time; an end of another shape passes unchanged.
    if (t.size() > 10 && t[10] == ' ') t[10] = 'T';
    return t;
  };
  Json runs = Json::array();
  const size_t first = records.size() > count ? records.size() - count : 0;
  for (size_t i = first; i < records.size(); ++i) {
    const RunRecord& r = records[i];
    runs.push_back({{"start", iso(r.start)},
                    {"end", iso(r.end)},
                    {"task", qm::ToJsonText(r.task)},
                    {"task_letter", r.task.empty() ? Json(nullptr) : Json(qm::ToJsonText(r.task.substr(0, 1)))},
                    {"line", qm::ToJsonText(r.line)},
                    {"outcome", qm::ToJsonText(r.outcome)},
                    {"exit_status", r.exit_status},
                    {"trace", r.trace.empty() ? Json(nullptr) : Json(qm::ToJsonText(r.trace))}});
  }
  return Json{{"runs", runs}};
}

}  // namespace hub
