// Whole automated quote runs against the service host on the virtual clock,
// broken at every request of an unbroken run (the carrier lost, the line
// gone quiet, the line turned hostile), then resumed from lastupdt.dat until
// it is gone. After the break every issue must be priced, pending in the
// continuation, or named in the notes; after the resumes the quote lines
// (in order), headline.dat and the notes must be the unbroken run's. And Esc
// at a sweep of moments: every run ends in the hand-back with its files
// whole and every issue accounted for.
#include <algorithm>
#include <cstdio>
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
  std::vector<std::string> quote_lines;  // quotes.dat without its date line, in order
  std::string headlines;                 // headline.dat
  // The notes of the run that completed the list, and the issues the first
  // run left unaccounted for.
  std::multimap<std::string, std::string> notes;
  std::vector<std::string> unaccounted;
  int resumes = 0;
  bool completed = false;  // lastupdt.dat is gone
  int queries = 0;         // what the host answered in the first run
  bool broken = false;     // the host broke the first run off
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

// How the first run is broken.
struct Break {
  std::string option;      // the host's option, "" for none
  std::string host_note;   // what the host notes when it breaks the run
  Hostility hostility = Hostility::kNone;
  uint32_t seed = 0;
};

// The retrieval log as the runs since log_size left it.
std::string LogSince(Disk& disk, size_t log_size) {
  const std::string& log = disk["autolog.dat"];
  return log.size() > log_size ? log.substr(log_size) : "";
}

// A quote run of the package's issues on day, broken after its k-th answer
// as b says, then resumed against a sound host until lastupdt.dat is gone.
Result QuoteRunResumed(const MarketDay& day, const Break& b, int k) {
  Disk disk = PackageDisk();
  SharedBlock shared = PackageBlock();
  const std::vector<std::string> list = PackageIssues(disk);
  WriteQuoteTask(shared, 'C', day.quote_date, list, true);
  std::vector<std::string> args = {"--today", day.host_today};
  if (!b.option.empty()) args.insert(args.end(), {b.option, std::to_string(k)});
  const RunOutcome first = RunQmlink(disk, shared, args, {}, b.hostility, b.seed);
  Result r;
  r.queries = Queries(first);
  r.broken = !b.host_note.empty() && Noted(first, b.host_note);
  r.last_screen = first.screen;
  r.unaccounted = Unaccounted(disk, shared, list, LoggedNotes(disk["autolog.dat"]));
  std::string last_log = disk["autolog.dat"];
  while (r.resumes < kMaxResumes && WriteResumeTask(disk, shared, true)) {
    ++r.resumes;
    const size_t before = disk["autolog.dat"].size();
    r.last_screen = RunQmlink(disk, shared, {"--today", day.host_today}).screen;
    last_log = LogSince(disk, before);
  }
  r.completed = disk.count(LastUpdatePath(shared)) == 0;
  r.notes = LoggedNotes(last_log);
  // The date line is asked by the run that creates quotes.dat only.
  for (const std::string& line : TextLines(disk["quotes.dat"]))
    if (line.rfind("DATE", 0) != 0) r.quote_lines.push_back(line);
  r.headlines = disk["headline.dat"];
  return r;
}

std::string Joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& t : texts) out += "\n  " + t;
  return out;
}

class QuoteSweepTest : public ::testing::TestWithParam<MarketDay> {
 protected:
  void SetUp() override {
    whole_ = QuoteRunResumed(GetParam(), Break{}, 0);
    ASSERT_TRUE(whole_.completed);
    ASSERT_EQ(whole_.resumes, 0);
    ASSERT_GT(whole_.quote_lines.size(), 10u);
    ASSERT_TRUE(whole_.unaccounted.empty()) << Joined(whole_.unaccounted);
  }
  std::string Day() const { return GetParam().quote_date; }

  // Breaks the first run at each request k of the unbroken run (the host
  // answers k - 1 requests, then breaks at the next), headline requests
  // included.
  void Sweep(const Break& b) {
    const int n = whole_.queries;
    int identical = 0;
    for (int k = 1; k <= n; ++k) {
      const std::string what = b.option + " at request " + std::to_string(k) + " of " + Day();
      const Result r = QuoteRunResumed(GetParam(), b, k - 1);
      EXPECT_TRUE(r.broken) << what << ": the host never broke the run";
      EXPECT_TRUE(r.unaccounted.empty()) << what << ":" << Joined(r.unaccounted);
      EXPECT_TRUE(r.completed) << what << ": still not complete after " << r.resumes
                               << " resumes\n" << r.last_screen;
      EXPECT_EQ(r.quote_lines, whole_.quote_lines) << what;
      EXPECT_EQ(r.headlines, whole_.headlines) << what;
      EXPECT_EQ(r.notes, whole_.notes) << what;
      if (r.unaccounted.empty() && r.completed && r.quote_lines == whole_.quote_lines &&
          r.headlines == whole_.headlines && r.notes == whole_.notes)
        ++identical;
    }
    const std::string summary = b.option + " at request k, k = 1.." + std::to_string(n) + " of " +
                                Day() + ": " + std::to_string(identical) +
                                " accounted for every issue and resumed to identical quote "
                                "lines, headlines and notes";
    RecordProperty("sweep", summary);
    std::printf("%s\n", summary.c_str());
    EXPECT_EQ(identical, n);
  }
  Result whole_;
};

TEST_P(QuoteSweepTest, CarrierLossAfterEveryRequestResumesToTheSameFiles) {
  Sweep({"--drop-after", "clearing the call instead of answering"});
}

TEST_P(QuoteSweepTest, ALineGoneQuietAfterEveryRequestResumesToTheSameFiles) {
  Sweep({"--mute-after", "no longer answering"});
}

// A line that turns to noise after request k: nothing can be relied on from
// then on, so a reply may be taken for a page without a quote table and its
// issue passed over with a note. Every issue must still be priced, pending
// or named after the run, and priced or named once the resumes are done.
TEST_P(QuoteSweepTest, AHostileLineAfterEveryRequestLeavesEveryIssueAccountedFor) {
  const struct {
    Hostility kind;
    const char* name;
  } kinds[] = {{Hostility::kRandomBytes, "random bytes"},
               {Hostility::kNoCr, "random bytes without CR"},
               {Hostility::kDrip, "a drip"}};
  constexpr uint32_t kSeeds = 2;
  int cases = 0, accounted = 0;
  for (const auto& kind : kinds) {
    for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
      for (int k = 1; k <= whole_.queries; ++k) {
        const std::string what = std::string(kind.name) + " (seed " + std::to_string(seed) +
                                 ") after request " + std::to_string(k) + " of " + Day();
        const Result r = QuoteRunResumed(
            GetParam(), {"--mute-after", "no longer answering", kind.kind, seed}, k - 1);
        ++cases;
        EXPECT_TRUE(r.broken) << what;
        EXPECT_TRUE(r.unaccounted.empty()) << what << ":" << Joined(r.unaccounted);
        EXPECT_TRUE(r.completed) << what << ": still not complete after " << r.resumes
                                 << " resumes\n" << r.last_screen;
        accounted += r.broken && r.unaccounted.empty() && r.completed;
      }
    }
  }
  std::printf("hostile line (3 kinds x %u seeds) after request k, k = 1..%d of %s: %d cases, "
              "%d accounted for every issue and completed on resume\n",
              kSeeds, whole_.queries, Day().c_str(), cases, accounted);
  EXPECT_EQ(accounted, cases);
}

INSTANTIATE_TEST_SUITE_P(Days, QuoteSweepTest, ::testing::Values(kQuietDay, kNewsDay),
                         [](const auto& info) {
                           return std::string(info.param.quote_date == kQuoteDate ? "QuietDay"
                                                                                  : "NewsDay");
                         });

}  // namespace
}  // namespace qm::harness

namespace qm::harness {
namespace {

// What every run must leave, however it ended: the line and channel 1
// closed, quotes.dat of whole lines, a continuation record that reads, a
// record handed back that the menu program knows (the one it wrote when no
// task ran, else the quote task's or none), and every issue priced, pending
// or shown on the notes screen.
void ExpectEndedWhole(const Disk& disk, const SharedBlock& shared, const RunOutcome& o,
                      const std::string& written, const std::vector<std::string>& list,
                      const std::string& what) {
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
  // A run given up before the task began owes nothing.
  if (shared.TaskRecord != written) {
    const std::vector<std::string> missing = Unaccounted(disk, shared, list, ShownNotes(o.notes_rows));
    EXPECT_TRUE(missing.empty()) << what << ":" << Joined(missing);
  }
}

RunOutcome InteractiveRun(Disk& disk, SharedBlock& shared, const MarketDay& day, double esc_at) {
  disk = PackageDisk();
  shared = PackageBlock();
  WriteQuoteTask(shared, 'C', day.quote_date, PackageIssues(disk), false);
  return RunQmlink(disk, shared, {"--today", day.host_today}, [esc_at](FakePlatform& fake) {
    fake.PressKey("1", 0);  // the dial menu: the first number
    if (esc_at >= 0) fake.PressKey("\x1b", esc_at);
  });
}

TEST(EscSweepTest, EscAtAnyMomentEndsInTheHandBackWithEveryIssueAccountedFor) {
  for (const MarketDay& day : {kQuietDay, kNewsDay}) {
    Disk disk;
    SharedBlock shared;
    const std::vector<std::string> list = PackageIssues(PackageDisk());
    const RunOutcome whole = InteractiveRun(disk, shared, day, -1);
    const std::string written = std::string("C") + day.quote_date + std::to_string(list.size());
    ASSERT_EQ(shared.TaskRecord, written.substr(0, 9) + "updat");
    ASSERT_EQ(disk.count("data/lastupdt.dat"), 0u);
    ExpectEndedWhole(disk, shared, whole, written, list, "unbroken");
    int runs = 0;
    constexpr double kStep = 0.25;
    for (double t = 0; t <= whole.seconds + 1; t += kStep) {
      const RunOutcome o = InteractiveRun(disk, shared, day, t);
      ExpectEndedWhole(disk, shared, o, written, list,
                       "Esc at " + std::to_string(t) + " s of " + day.quote_date);
      ++runs;
    }
    std::printf("Esc at every %.2f s of a %.1f s run of %s: %d runs ended in the hand-back with "
                "every issue priced, pending or shown noted\n",
                kStep, whole.seconds, day.quote_date, runs);
  }
}

TEST(EscSweepTest, EscAtTheDialMenuHandsBackAtOnce) {
  Disk disk = PackageDisk();
  SharedBlock shared = PackageBlock();
  const std::vector<std::string> list = PackageIssues(disk);
  WriteQuoteTask(shared, 'a', kQuoteDate, list, false);
  disk["lastupdt.dat"] = "X12/22/26";
  const RunOutcome o =
      RunQmlink(disk, shared, {}, [](FakePlatform& fake) { fake.PressKey("\x1b", 0); });
  ExpectEndedWhole(disk, shared, o, "a12/22/2614", list, "Esc at the dial menu");
  EXPECT_EQ(shared.TaskRecord, "a12/22/2614");
  EXPECT_EQ(o.host_notes.size(), 0u);  // nothing was dialled
  EXPECT_EQ(disk.count("lastupdt.dat"), 0u);  // an "a" task given up deletes it
}

}  // namespace
}  // namespace qm::harness
