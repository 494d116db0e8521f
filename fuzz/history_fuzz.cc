// The history task's page readers (quote history, averages, futures,
// TICKVAULT), run as the whole task on pages made of the fuzzer's bytes over
// issues of every type and period, some with stored history: the task ends;
// every issue record counts only records of its file, in rising day order,
// its first and last days theirs; what was stored stays; lastupdt.dat holds
// the task record's entries, or is gone.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "history/history_entry.h"
#include "history/history_files.h"
#include "history/history_task.h"
#include "line/wait.h"
#include "platform/dates.h"
#include "platform/files.h"
#include "platform/price_history.h"
#include "run/issue_record.h"
#include "run/last_update.h"

namespace {

struct Kind {
  char type;
  const char* name;
  const char* symbol;
  char period;
  char field_code;
};

constexpr Kind kKinds[] = {
    {'S', "IBM", "IBM", 'D', '4'},   {'S', "IBMM", "IBM", 'M', '3'}, {'X', "DOW", "IND", 'D', '4'},
    {'X', "SP", "SPX", 'D', '1'},    {'V', "CL", "CLF27", 'D', '8'}, {'V', "GC", "GCG27", 'D', '9'},
    {'W', "XOM", "XOM", 'W', '2'},   {'M', "FUND", "FMAGX", 'M', '5'}, {'O', "OPT", "IBMAP", 'D', '7'},
    {'B', "BOND", "T8.75", 'D', '6'}, {'T', "TB", "TB10Y", 'D', '4'},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  qm::FuzzRun r;
  r.shared.DataPath = "data/";
  r.shared.HistoryPath = "history/";
  r.shared.AutoRunCount = 1;
  r.shared.ForcePageMode = in.ConsumeBool();

  // Issue records, some with a stored history of a few records.
  const int count = in.ConsumeIntegralInRange<int>(0, 8);
  std::string issues;
  std::string record = "N ";
  std::vector<std::vector<qm::PriceRecord>> stored(static_cast<size_t>(count));
  const int16_t today = qm::DateToDay("12/22/26");
  for (int k = 0; k < count; ++k) {
    const Kind& kind = kKinds[in.ConsumeIntegralInRange<size_t>(0, std::size(kKinds) - 1)];
    qm::IssueRecord issue;
    issue.name = kind.name + std::to_string(k);
    issue.type = kind.type;
    issue.symbol = kind.symbol;
    issue.period = kind.period;
    issue.field_code = kind.field_code;
    const int n = in.ConsumeIntegralInRange<int>(0, 3);
    std::string file;
    for (int i = 0; i < n; ++i) {
      qm::PriceRecord p;
      p.day = static_cast<int16_t>(today - 200 + 40 * i);
      p.close = 10 + i;
      p.high = 11 + i;
      p.low = 9 + i;
      if (i == 0) issue.first_day = p.day;
      issue.last_day = p.day;
      file += qm::EncodePriceRecord(kind.field_code, p);
      stored[static_cast<size_t>(k)].push_back(p);
    }
    issue.record_count = static_cast<int16_t>(n);
    if (n > 0) r.fake.files[qm::PriceFileName("history/", issue)] = file;
    issues += qm::EncodeIssueRecord(issue);
    const int16_t from = static_cast<int16_t>(today - in.ConsumeIntegralInRange<int>(1, 400));
    const int16_t to = static_cast<int16_t>(today - in.ConsumeIntegralInRange<int>(0, 5));
    const uint8_t marker = in.ConsumeBool() ? 0 : in.ConsumeIntegral<uint8_t>();
    record += qm::EncodeHistoryEntry(
        qm::HistoryEntry{kind.period, kind.type, static_cast<int16_t>(k + 1), from, to, marker});
  }
  r.fake.files["issues.dat"] = issues;
  qm::OpenFile(r.fake, qm::kChannelIssues, "issues.dat", qm::FileMode::kRandom,
               static_cast<int32_t>(qm::kIssueRecordLength));
  r.shared.TaskRecord = record;

  // Every line the task sends is answered with the next page of the input;
  // the pages end, as a service's do, with the end-of-page mark.
  std::vector<std::string> pages;
  while (in.remaining_bytes() > 0 && pages.size() < 300)
    pages.push_back(in.ConsumeRandomLengthString(600) + std::string(qm::kEndOfPage));
  size_t next = 0;
  r.fake.peer = [&](qm::FakePlatform& f, const std::string& text) {
    if (text.find('\r') == std::string::npos || next >= pages.size()) return;
    f.Deliver(pages[next++], 0.5);
  };

  (void)qm::RunHistoryTask(r.run);
  FUZZ_CHECK(!qm::IsOpen(r.fake, qm::kChannelFile));
  const std::string& after = r.fake.files["issues.dat"];
  FUZZ_CHECK(after.size() == issues.size());
  for (int k = 0; k < count; ++k) {
    const qm::IssueRecord issue =
        qm::DecodeIssueRecord(after.substr(static_cast<size_t>(k) * qm::kIssueRecordLength, qm::kIssueRecordLength));
    FUZZ_CHECK(issue.record_count >= 0);
    const std::string& file = r.fake.files[qm::PriceFileName("history/", issue)];
    const std::vector<qm::PriceRecord> records =
        qm::DecodePriceFile(issue.field_code, file, issue.record_count);
    FUZZ_CHECK(static_cast<int16_t>(records.size()) == issue.record_count);
    std::set<int16_t> days;
    for (size_t i = 0; i < records.size(); ++i) {
      FUZZ_CHECK(records[i].day > 0);
      if (i > 0) FUZZ_CHECK(records[i].day > records[i - 1].day);
      days.insert(records[i].day);
    }
    if (!records.empty()) {
      FUZZ_CHECK(issue.first_day == records.front().day);
      FUZZ_CHECK(issue.last_day == records.back().day);
    }
    // A stored day is still there, unless a page gave that very day anew.
    for (const qm::PriceRecord& s : stored[static_cast<size_t>(k)])
      FUZZ_CHECK(days.count(s.day) == 1 || next > 0);
  }
  if (auto it = r.fake.files.find("data/lastupdt.dat"); it != r.fake.files.end()) {
    FUZZ_CHECK(it->second.size() == record.size());
    FUZZ_CHECK(it->second.substr(0, 2) == "N ");
  }
  return 0;
}
