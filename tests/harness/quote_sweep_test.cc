// Whole automated quote runs against the service host on the virtual clock,
// broken at every request of an unbroken run, then resumed from
// lastupdt.dat until it is gone: the quote lines must come out as the
// unbroken run's, every time. And Esc at a sweep of moments: every run ends
// in the hand-back with its files whole.
#include <algorithm>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "run/last_update.h"
#include "tests/harness/package_run.h"

namespace qm::harness {
namespace {

// Resumes beyond this many mean the continuation never shrinks.
constexpr int kMaxResumes = 6;

struct Result {
  std::vector<std::string> quote_lines;  // quotes.dat without its date line
  int resumes = 0;
  bool completed = false;  // lastupdt.dat is gone
  int queries = 0;         // what the host answered in the first run
  bool dropped = false;    // the host broke the first run off
  std::string last_screen;
};

int Queries(const RunOutcome& o) {
  return static_cast<int>(std::count_if(o.host_notes.begin(), o.host_notes.end(), [](const std::string& n) {
    return n.rfind("service: query", 0) == 0 || n.rfind("service: invalid query", 0) == 0;
  }));
}

bool Noted(const RunOutcome& o, const std::string& text) {
  return std::any_of(o.host_notes.begin(), o.host_notes.end(),
                     [&](const std::string& n) { return n.find(text) != std::string::npos; });
}

// A quote run of the package's issues against a host with host_args, then
// resumed against a sound host until lastupdt.dat is gone.
Result QuoteRunResumed(const std::vector<std::string>& host_args, const std::string& break_note) {
  Disk disk = PackageDisk();
  SharedBlock shared = PackageBlock();
  WriteQuoteTask(shared, 'C', kQuoteDate, PackageIssues(disk), true);
  const RunOutcome first = RunQmlink(disk, shared, host_args);
  Result r;
  r.queries = Queries(first);
  r.dropped = !break_note.empty() && Noted(first, break_note);
  r.last_screen = first.screen;
  while (r.resumes < kMaxResumes && WriteResumeTask(disk, shared, true)) {
    ++r.resumes;
    r.last_screen = RunQmlink(disk, shared, {}).screen;
  }
  r.completed = disk.count(LastUpdatePath(shared)) == 0;
  // The date line is asked by the run that creates quotes.dat only.
  for (const std::string& line : TextLines(disk["quotes.dat"]))
    if (line.rfind("DATE", 0) != 0) r.quote_lines.push_back(line);
  return r;
}

class QuoteSweepTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    whole_ = new Result(QuoteRunResumed({}, ""));
  }
  static void TearDownTestSuite() {
    delete whole_;
    whole_ = nullptr;
  }
  // Breaks the first run at each request k of the unbroken run (the host
  // answers k - 1 requests, then breaks at the next).
  void Sweep(const std::string& option, const std::string& break_note) {
    ASSERT_TRUE(whole_->completed);
    ASSERT_EQ(whole_->resumes, 0);
    ASSERT_GT(whole_->quote_lines.size(), 10u);
    const int n = whole_->queries;
    int identical = 0;
    for (int k = 1; k <= n; ++k) {
      const Result r = QuoteRunResumed({option, std::to_string(k - 1)}, break_note);
      EXPECT_TRUE(r.dropped) << option << " at request " << k << ": the host never broke the run";
      EXPECT_TRUE(r.completed) << option << " at request " << k << ": still not complete after "
                               << r.resumes << " resumes\n" << r.last_screen;
      EXPECT_EQ(r.quote_lines, whole_->quote_lines) << option << " at request " << k;
      if (r.completed && r.quote_lines == whole_->quote_lines) ++identical;
    }
    const std::string summary = option + " at request k, k = 1.." + std::to_string(n) + ": " +
                                std::to_string(identical) + " resumed to identical quote lines";
    RecordProperty("sweep", summary);
    std::printf("%s\n", summary.c_str());
    EXPECT_EQ(identical, n);
  }
  static Result* whole_;
};

Result* QuoteSweepTest::whole_ = nullptr;

TEST_F(QuoteSweepTest, CarrierLossAfterEveryRequestResumesToTheSameQuotes) {
  Sweep("--drop-after", "clearing the call instead of answering");
}

TEST_F(QuoteSweepTest, ALineGoneQuietAfterEveryRequestResumesToTheSameQuotes) {
  Sweep("--mute-after", "no longer answering");
}

}  // namespace
}  // namespace qm::harness

namespace qm::harness {
namespace {

// What every run must leave, however it ended: the line and channel 1
// closed, quotes.dat of whole lines, a continuation record that reads, and
// a record handed back that the menu program knows: the one it wrote when no
// task ran, else the quote task's or none.
void ExpectEndedWhole(const Disk& disk, const SharedBlock& shared, const RunOutcome& o,
                      const std::string& written, const std::string& what) {
  EXPECT_FALSE(o.line_left_open) << what;
  EXPECT_FALSE(o.file_left_open) << what;
  if (auto it = disk.find("quotes.dat"); it != disk.end()) {
    for (const std::string& line : TextLines(it->second))
      EXPECT_EQ(line.find("<cut>"), std::string::npos) << what << ": " << line;
  }
  if (auto it = disk.find(LastUpdatePath(shared)); it != disk.end()) {
    QuoteContinuation rest;
    EXPECT_TRUE(DecodeQuoteContinuation(it->second, rest)) << what;
  }
  EXPECT_TRUE(shared.TaskRecord.empty() || shared.TaskRecord == written ||
              shared.TaskRecord == written.substr(0, 9) + "updat")
      << what << ": " << shared.TaskRecord;
}

RunOutcome InteractiveRun(Disk& disk, SharedBlock& shared, double esc_at) {
  disk = PackageDisk();
  shared = PackageBlock();
  WriteQuoteTask(shared, 'C', kQuoteDate, PackageIssues(disk), false);
  return RunQmlink(disk, shared, {}, [esc_at](FakePlatform& fake) {
    fake.PressKey("1", 0);  // the dial menu: the first number
    if (esc_at >= 0) fake.PressKey("\x1b", esc_at);
  });
}

TEST(EscSweepTest, EscAtAnyMomentEndsInTheHandBackWithWholeFiles) {
  Disk disk;
  SharedBlock shared;
  const RunOutcome whole = InteractiveRun(disk, shared, -1);
  ASSERT_EQ(shared.TaskRecord, "C12/22/26updat");
  ASSERT_EQ(disk.count("data/lastupdt.dat"), 0u);
  const std::string written = "C12/22/2614";
  ExpectEndedWhole(disk, shared, whole, written, "unbroken");
  int runs = 0;
  constexpr double kStep = 0.25;
  for (double t = 0; t <= whole.seconds + 1; t += kStep) {
    const RunOutcome o = InteractiveRun(disk, shared, t);
    ExpectEndedWhole(disk, shared, o, written, "Esc at " + std::to_string(t) + " s");
    ++runs;
  }
  std::printf("Esc at every %.2f s of a %.1f s run: %d runs ended in the hand-back\n", kStep,
              whole.seconds, runs);
}

TEST(EscSweepTest, EscAtTheDialMenuHandsBackAtOnce) {
  Disk disk = PackageDisk();
  SharedBlock shared = PackageBlock();
  WriteQuoteTask(shared, 'a', kQuoteDate, PackageIssues(disk), false);
  disk["lastupdt.dat"] = "X12/22/26";
  const RunOutcome o =
      RunQmlink(disk, shared, {}, [](FakePlatform& fake) { fake.PressKey("\x1b", 0); });
  ExpectEndedWhole(disk, shared, o, "a12/22/2614", "Esc at the dial menu");
  EXPECT_EQ(shared.TaskRecord, "a12/22/2614");
  EXPECT_EQ(o.host_notes.size(), 0u);  // nothing was dialled
  EXPECT_EQ(disk.count("lastupdt.dat"), 0u);  // an "a" task given up deletes it
}

}  // namespace
}  // namespace qm::harness
