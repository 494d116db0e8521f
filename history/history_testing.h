// Test helpers for the history task: a run on the fake platform, logged on,
// with an issue file open as channel 3 and the scripted service on the line;
// issue records, history entries and stored price files made by hand; and
// the pages of the three databases laid out at the columns the readers use.
#ifndef QM_HISTORY_HISTORY_TESTING_H_
#define QM_HISTORY_HISTORY_TESTING_H_

#include <initializer_list>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "history/history_entry.h"
#include "history/history_state.h"
#include "line/scripted_service.h"
#include "line/wait.h"
#include "platform/dates.h"
#include "platform/fake_platform.h"
#include "platform/files.h"
#include "platform/price_history.h"
#include "run/issue_record.h"
#include "run/run.h"
#include "run/shared_block.h"

namespace qm {
namespace testing_history {

using testing_service::Answer;
using testing_service::Cols;
using testing_service::kMark;
using testing_service::Page;
using testing_service::Service;

inline constexpr char kIssueFile[] = "issues.dat";
inline constexpr char kLastUpdate[] = "data/lastupdt.dat";

inline int16_t Day(const char* date) { return DateToDay(date); }

// An issue record with the menu program's bytes between the fields set to
// "~", so that a test sees they come back as they were.
inline IssueRecord Issue(const std::string& name, char type, const std::string& symbol,
                         char period = 'D', char field_code = '4') {
  IssueRecord r;
  r.raw = std::string(kIssueRecordLength, '~');
  r.name = name;
  r.type = type;
  r.symbol = symbol;
  r.period = period;
  r.field_code = field_code;
  return r;
}

// An issue record that counts records stored from first to last (their file
// is the test's to write).
inline IssueRecord StoredIssue(const std::string& name, char type, const std::string& symbol, int16_t count,
                               const char* first, const char* last) {
  IssueRecord r = Issue(name, type, symbol);
  r.record_count = count;
  r.first_day = DateToDay(first);
  r.last_day = DateToDay(last);
  return r;
}

inline std::string Entry(char period, char state, int16_t record, const char* from, const char* to,
                         uint8_t marker = kMarkerNone) {
  return EncodeHistoryEntry(HistoryEntry{period, state, record, Day(from), Day(to), marker});
}

// A task record: the letter, the menu program's second character, entries.
inline std::string TaskOf(std::initializer_list<std::string> entries) {
  std::string record = "N ";
  for (const std::string& e : entries) record += e;
  return record;
}

inline PriceRecord Rec(const char* date, float close, float high = 0, float low = 0,
                       int32_t volume = 0) {
  PriceRecord r;
  r.day = Day(date);
  r.close = close;
  r.high = high;
  r.low = low;
  r.volume = volume;
  return r;
}

inline std::string FileOf(char field_code, const std::vector<PriceRecord>& records) {
  std::string bytes;
  for (const PriceRecord& r : records) bytes += EncodePriceRecord(field_code, r);
  return bytes;
}

// A quote-history or averages page: the header with "00/S", then lines of
// date (mm/dd/yy or mm/yy), high, low, close and volume at their columns.
inline std::string QuoteLine(const std::string& date, const std::string& high,
                             const std::string& low, const std::string& close,
                             const std::string& volume = "") {
  return Cols({{1, date}, {11, high}, {21, low}, {31, close}, {41, volume}});
}
inline std::string QuotePage(std::vector<std::string> lines) {
  lines.insert(lines.begin(), "DATE       HIGH      LOW       CLOSE     VOL 00/S");
  return Page(lines);
}

// The quote history's page of a year's months as a ";" request from within
// TICKVAULT gets it: the header, the year's split notices, and the prompt of
// the place the caller is at (the issue prompt). Only the notices are read.
inline std::string MonthsPage(std::initializer_list<std::string> notices = {},
                              const std::string& prompt = "Enter Issue: ") {
  std::vector<std::string> lines = {" XOM      MONTHLY PRICE HISTORY", "DATE       HIGH      LOW       CLOSE     VOL 00/S",
                                    QuoteLine("11/26", "141", "131", "136", "600000")};
  lines.insert(lines.end(), notices.begin(), notices.end());
  lines.push_back("");
  lines.push_back(prompt);
  return Page(lines);
}

// A TICKVAULT report line: date, volume in shares, high, low, close.
inline std::string TickLine(const std::string& date, const std::string& volume,
                            const std::string& high, const std::string& low,
                            const std::string& close) {
  return Cols({{1, date}, {15, volume}, {28, high}, {42, low}, {56, close}});
}
inline std::string TickHeader() {
  return "  Date        Volume       High          Low           Cls/Bid";
}

// A futures page: the header mark with "E" (the last page) or "C" eight
// characters on, then records of the price and decimal codes, the date
// yymmdd and the fields.
inline std::string FuturesPage(bool last, std::initializer_list<std::string> records) {
  std::string page = std::string("\x1c") + "FUT001 " + (last ? "E" : "C") + "\r";
  for (const std::string& r : records) page += "\x1d" + r + "\r";
  return page + "\rENTER REQUEST\r" + kMark;
}

// A task with the entry at hand and its issue prepared over the entry's
// range (from its from day to its to day), today 12/22/26, for the readers
// and the update rules.
inline HistoryTask ReadyTask(Database db, char period, const char* from, const char* to,
                             char type = 'S', char field_code = '4') {
  HistoryTask t;
  t.db = db;
  t.today = Day("12/22/26");
  t.entry = HistoryEntry{period, type, 1, Day(from), Day(to), kMarkerNone};
  t.entry_at_start = t.entry;
  t.issue = Issue("IBM", type, "IBM", period, field_code);
  t.issue_key = "IBM_DS    ";
  t.issue_ready = true;
  t.new_issue = t.last_of_issue = true;
  t.range_start = t.requested_start = t.fetch_from = t.entry.from_day;
  t.range_end = t.requested_end = t.entry.to_day;
  t.column_top = ColumnTopFor(period, t.range_start, t.range_end);
  t.columns.Size(t.column_top);
  t.earliest_day = static_cast<int16_t>(t.entry.to_day + 1);
  return t;
}

// A run logged on, the issue file open on channel 3, today 12/22/26.
class HistoryTest : public ::testing::Test {
 protected:
  HistoryTest() : run(fake, shared) {
    fake.OpenLine(LineSettings{});
    service.Attach(fake);
    shared.DataPath = "data/";
    shared.HistoryPath = "history/";
    shared.BaudCode = "2";
  }

  // Writes the issue file and opens it as the menu program leaves it.
  void Issues(std::initializer_list<IssueRecord> records) {
    std::string bytes;
    for (const IssueRecord& r : records) bytes += EncodeIssueRecord(r);
    fake.files[kIssueFile] = bytes;
    CloseFile(fake, kChannelIssues);
    OpenFile(fake, kChannelIssues, kIssueFile, FileMode::kRandom,
             static_cast<int32_t>(kIssueRecordLength));
  }
  IssueRecord IssueAt(int n) {
    return DecodeIssueRecord(
        fake.files[kIssueFile].substr(static_cast<size_t>(n - 1) * kIssueRecordLength, kIssueRecordLength));
  }
  std::string IssueBytes(int n) {
    return fake.files[kIssueFile].substr(static_cast<size_t>(n - 1) * kIssueRecordLength,
                                         kIssueRecordLength);
  }
  std::vector<PriceRecord> Records(const std::string& path, char field_code = '4') {
    const std::string& bytes = fake.files[path];
    return DecodePriceFile(field_code, bytes, static_cast<int32_t>(bytes.size()));
  }
  std::string LastUpdate() {
    return fake.files.count(kLastUpdate) ? fake.files[kLastUpdate] : "(none)";
  }

  FakePlatform fake;
  SharedBlock shared;
  qm::Run run;
  Service service;
};

}  // namespace testing_history
}  // namespace qm

#endif  // QM_HISTORY_HISTORY_TESTING_H_
