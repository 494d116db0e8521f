// Whole automated history runs against the service host on the virtual
// clock: issues of every type and period fetched from the four databases
// and held against the host's market, and the same run broken at every request of the unbroken run (the carrier
// lost, or the line gone quiet), then resumed from lastupdt.dat until it is
// gone: the issue file and every price history file must come out byte for
// byte as the unbroken run's.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "history/history_entry.h"
#include "platform/dates.h"
#include "platform/file_stem.h"
#include "platform/market_calendar.h"
#include "platform/price_history.h"
#include "run/issue_record.h"
#include "run/last_update.h"
#include "tests/harness/history_truth.h"
#include "tests/harness/package_run.h"

namespace qm::harness {
namespace {

constexpr int kMaxResumes = 8;

struct HistoryIssue {
  const char* name;
  char type;
  const char* symbol;
  char period;
  char field_code;
  const char* from;
  const char* to;
};

// A stock, the averages, an index, futures contracts and the issues only
// TICKVAULT has, daily, weekly and monthly.
const HistoryIssue kIssues[] = {
    {"IBM", 'S', "IBM", 'D', '4', "11/02/26", "12/21/26"},
    {"IBM", 'S', "IBM", 'M', '4', "01/01/24", "12/21/26"},
    {"GE", 'S', "", 'D', '1', "12/01/26", "12/21/26"},
    {"DOWIND", 'X', "IND", 'D', '4', "11/16/26", "12/21/26"},
    {"DOWIND", 'X', "IND", 'M', '3', "01/01/25", "12/21/26"},
    {"SP500", 'X', "SPX", 'D', '3', "11/02/26", "12/21/26"},
    {"CRUDE", 'V', "CLF27    4", 'D', '7', "11/16/26", "12/21/26"},
    {"GOLD", 'V', "GCG27", 'D', '9', "12/01/26", "12/21/26"},
    {"XOM", 'W', "XOM", 'D', '4', "08/03/26", "12/21/26"},
    {"XOM", 'W', "XOM", 'W', '4', "06/01/26", "12/21/26"},
    {"IBMAL", 'O', "IBMAL", 'M', '2', "01/01/25", "12/21/26"},
    {"IBMAP", 'O', "IBMAP", 'D', '4', "12/01/26", "12/21/26"},
    {"ATT8.75", 'B', "T8.75", 'D', '4', "12/01/26", "12/21/26"},
    {"TB10Y", 'T', "TB10Y", 'D', '4', "12/01/26", "12/21/26"},
};

Disk HistoryDisk() {
  Disk disk;
  std::string issues;
  for (const HistoryIssue& i : kIssues) {
    IssueRecord r;
    r.name = i.name;
    r.type = i.type;
    r.symbol = i.symbol;
    r.period = i.period;
    r.field_code = i.field_code;
    issues += EncodeIssueRecord(r);
  }
  disk["issues.dat"] = issues;
  return disk;
}

std::string HistoryRecord() {
  std::string record = "N ";
  int16_t n = 1;
  for (const HistoryIssue& i : kIssues) {
    record += EncodeHistoryEntry(
        HistoryEntry{i.period, i.type, n++, DateToDay(i.from), DateToDay(i.to), kMarkerNone});
  }
  return record;
}

struct Result {
  Disk disk;
  int resumes = 0;
  bool completed = false;
  int queries = 0;  // what the host answered in the first run
  std::string notes;  // autolog.dat
  std::string last_screen;
};

int Queries(const RunOutcome& o) {
  return static_cast<int>(std::count_if(o.host_notes.begin(), o.host_notes.end(), [](const std::string& n) {
    return n.rfind("service: query", 0) == 0 || n.rfind("service: invalid query", 0) == 0;
  }));
}

Result HistoryRunResumed(const std::vector<std::string>& host_args, bool page_mode = false) {
  Result r;
  r.disk = HistoryDisk();
  SharedBlock shared = PackageBlock();
  shared.ForcePageMode = page_mode;
  WriteHistoryTask(shared, HistoryRecord(), true);
  const RunOutcome first = RunQmlink(r.disk, shared, host_args);
  r.queries = Queries(first);
  r.last_screen = first.screen;
  while (r.resumes < kMaxResumes && WriteHistoryResumeTask(r.disk, shared, true)) {
    ++r.resumes;
    r.last_screen = RunQmlink(r.disk, shared, {}).screen;
  }
  r.completed = r.disk.count(LastUpdatePath(shared)) == 0;
  r.notes = r.disk["autolog.dat"];
  return r;
}

// The price history files and the issue file: what the runs must agree on.
Disk HistoryFiles(const Disk& disk) {
  Disk files;
  for (const auto& [path, bytes] : disk)
    if (path == "issues.dat" || path.rfind("history/", 0) == 0) files[path] = bytes;
  return files;
}

class HistoryRunTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() { whole_ = new Result(HistoryRunResumed({})); }
  static void TearDownTestSuite() {
    delete whole_;
    whole_ = nullptr;
  }
  // The unbroken run, made once for all the tests.
  static Result* whole_;
};

Result* HistoryRunTest::whole_ = nullptr;

// Every file holds the host's series over its range (history_truth.h), and
// the notes are the splits the fetches met and the days listed as NA.
TEST_F(HistoryRunTest, EveryTypeAndPeriodIsFetchedFromItsDatabase) {
  ASSERT_TRUE(whole_->completed) << whole_->last_screen;
  EXPECT_EQ(whole_->resumes, 0);
  const std::vector<std::string> log = TextLines(whole_->notes);
  ASSERT_GE(log.size(), 1u);
  if (log[0].rfind("Retrieval complete.", 0) != 0) {
    EXPECT_EQ(log[0], "Retrieval notes....");
    for (size_t i = 1; i < log.size(); ++i) {
      for (size_t at : {size_t{11}, size_t{54}}) {
        if (log[i].size() <= at) continue;
        const std::string text = log[i].substr(at, 17);
        EXPECT_TRUE(text.rfind("split ", 0) == 0 || text == "data listed as NA") << log[i];
      }
    }
  }
  qmhost::Market market;
  Figure figure;
  int16_t n = 0;
  for (const HistoryIssue& i : kIssues) {
    // The service symbol's first 9 characters, the name when it is blank.
    std::string symbol = std::string(*i.symbol ? i.symbol : i.name).substr(0, 9);
    symbol.erase(symbol.find_last_not_of(' ') + 1);
    const TruthIssue issue{i.name, i.type, symbol.c_str(), i.period, i.field_code};
    Promise promise;
    promise.from = DateToDay(i.from);
    promise.to = DateToDay(i.to);
    promise.today = DateToDay("12/22/26");
    CheckIssue(whole_->disk, ++n, issue, ExpectedRows(market, issue, promise), whole_->notes, "unbroken", figure);
  }
  std::printf("unbroken run: %s\n", FigureLine(figure).c_str());
  for (const std::string& d : figure.differences) std::printf("  %s\n", d.c_str());
  EXPECT_EQ(figure.rows_differing, 0);
  EXPECT_GT(figure.rows_checked, 400);
}

TEST_F(HistoryRunTest, PageModeGivesTheSameFiles) {
  ASSERT_TRUE(whole_->completed);
  const Result paged = HistoryRunResumed({}, true);
  EXPECT_TRUE(paged.completed) << paged.last_screen;
  // No "/SCROLL", but a RETURN for each further page of XOM's 100 days.
  std::printf("queries: %d scrolled, %d paged\n", whole_->queries, paged.queries);
  EXPECT_GE(paged.queries, whole_->queries + 1);
  EXPECT_EQ(HistoryFiles(paged.disk), HistoryFiles(whole_->disk));
}

void Sweep(const std::string& option) {
  const Result& whole = *HistoryRunTest::whole_;
  ASSERT_TRUE(whole.completed);
  const Disk expected = HistoryFiles(whole.disk);
  int identical = 0;
  for (int k = 1; k <= whole.queries; ++k) {
    const Result r = HistoryRunResumed({option, std::to_string(k - 1)});
    EXPECT_GT(r.resumes, 0) << option << " at request " << k << ": the host never broke the run";
    EXPECT_TRUE(r.completed) << option << " at request " << k << ": still pending after "
                             << r.resumes << " resumes\n"
                             << r.last_screen;
    const Disk files = HistoryFiles(r.disk);
    EXPECT_EQ(files.size(), expected.size()) << option << " at request " << k;
    for (const auto& [path, bytes] : expected) {
      auto it = files.find(path);
      EXPECT_TRUE(it != files.end() && it->second == bytes)
          << option << " at request " << k << ": " << path << " differs";
    }
    if (r.completed && files == expected) ++identical;
  }
  std::printf("%s at request k, k = 1..%d: %d resumed to identical files\n", option.c_str(),
              whole.queries, identical);
}

TEST_F(HistoryRunTest, CarrierLossAfterEveryRequestResumesToTheSameFiles) { Sweep("--drop-after"); }

TEST_F(HistoryRunTest, ALineGoneQuietAfterEveryRequestResumesToTheSameFiles) { Sweep("--mute-after"); }

}  // namespace
}  // namespace qm::harness
