// Whole automated quote runs against the service host on the virtual clock,
// on a day without headlines and on one with, killed before each file
// operation of the run, and of a resume; the menu program then resumes from
// lastupdt.dat (or, with none, runs the task again) until the list is
// complete. The quote lines must come out as an unbroken run's, in its
// order, none of them twice, and headline.dat as its, at every point.
#include <cstdio>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "run/last_update.h"
#include "tests/harness/package_run.h"

namespace qm::harness {
namespace {

// What a kill does to the program: it ends where it stands.
struct Killed {};

constexpr int kMaxRuns = 8;

struct Killing {
  int at = -1;  // the file operation (from 0) before which the run dies; -1 never
  int ops = 0;  // file operations the run reached
  // With power lost too: these files go back to what was last synced of them.
  std::vector<std::string> lost;
};

// The files of a quote run a power loss can take back.
const std::vector<std::string> kRunFiles = {"quotes.dat", "headline.dat", "data/lastupdt.dat",
                                            "data/lastquot.dat"};

// One run; true when it was killed.
// How often the runs record their progress: their own pace (about once a
// second), or after every batch, which makes the most points to be killed at.
struct Sweep {
  MarketDay day;
  double progress_seconds;  // -1: the task's own pace
};

const char* Pace(const Sweep& s) {
  return s.progress_seconds < 0 ? "progress at its own pace" : "progress after every batch";
}

bool RunOnce(Disk& disk, SharedBlock& shared, const Sweep& sweep, Killing& k) {
  k.ops = 0;
  try {
    RunQmlink(
        disk, shared, {"--today", sweep.day.host_today},
        [&k](FakePlatform& fake) {
          fake.on_file_op = [&k, &fake](const char*, const std::string&) {
            if (k.ops == k.at) {
              fake.LosePower(k.lost);
              throw Killed{};
            }
            ++k.ops;
          };
        },
        Hostility::kNone, 0, sweep.progress_seconds);
  } catch (const Killed&) {
    return true;
  }
  return false;
}

// After a run: resumes from lastupdt.dat, or runs the task again when a
// killed run left none, until the list is complete. The quote lines without
// the date line, in the order a user reading quotes.dat meets them, and
// headline.dat; an empty list when it never completes.
std::vector<std::string> PlayOn(Disk& disk, const Sweep& sweep, bool killed, int& resumable) {
  const MarketDay& day = sweep.day;
  for (int run = 0; run < kMaxRuns; ++run) {
    SharedBlock shared = PackageBlock();
    Killing none;
    if (WriteResumeTask(disk, shared, true)) {
      if (killed) ++resumable;
    } else if (killed) {
      WriteQuoteTask(shared, 'C', day.quote_date, PackageIssues(disk), true);
    } else {
      std::vector<std::string> lines;
      for (const std::string& line : TextLines(disk["quotes.dat"]))
        if (line.rfind("DATE", 0) != 0) lines.push_back(line);
      lines.push_back("headline.dat: " + disk["headline.dat"]);
      return lines;
    }
    killed = RunOnce(disk, shared, sweep, none);
  }
  return {};
}

class QuoteKillSweepTest : public ::testing::TestWithParam<Sweep> {
 protected:
  void SetUp() override {
    Disk disk = PackageDisk();
    SharedBlock shared = PackageBlock();
    WriteQuoteTask(shared, 'C', day_.quote_date, PackageIssues(disk), true);
    Killing none;
    ASSERT_FALSE(RunOnce(disk, shared, sweep_, none));
    ops_ = none.ops;
    int unused = 0;
    want_ = PlayOn(disk, sweep_, false, unused);
    ASSERT_GT(want_.size(), 10u);
  }
  const Sweep sweep_ = GetParam();
  const MarketDay& day_ = sweep_.day;
  int ops_ = 0;
  std::vector<std::string> want_;
};

TEST_P(QuoteKillSweepTest, AKillBeforeEveryFileOperationResumesToTheSameQuotes) {
  int identical = 0, resumable = 0;
  for (int k = 0; k < ops_; ++k) {
    Disk disk = PackageDisk();
    SharedBlock shared = PackageBlock();
    WriteQuoteTask(shared, 'C', day_.quote_date, PackageIssues(disk), true);
    Killing kill{k};
    ASSERT_TRUE(RunOnce(disk, shared, sweep_, kill)) << k;
    const std::vector<std::string> got = PlayOn(disk, sweep_, true, resumable);
    EXPECT_EQ(got, want_) << "killed before file operation " << k;
    identical += got == want_;
  }
  std::printf("qmlink killed before file operation k, k = 0..%d of %s (%s): %d left a record to "
              "resume, %d resumed to identical quote lines (in order) and headlines\n",
              ops_ - 1, day_.quote_date, Pace(sweep_), resumable, identical);
  EXPECT_EQ(identical, ops_);
}

TEST_P(QuoteKillSweepTest, AKillBeforeEveryFileOperationOfAResumeResumesToTheSameQuotes) {
  // The host breaks the first run off after its eighth answer.
  Disk broken = PackageDisk();
  SharedBlock shared = PackageBlock();
  WriteQuoteTask(shared, 'C', day_.quote_date, PackageIssues(broken), true);
  RunQmlink(broken, shared, {"--today", day_.host_today, "--drop-after", "8"});
  ASSERT_EQ(broken.count(LastUpdatePath(shared)), 1u);
  Disk probe = broken;
  SharedBlock resume = PackageBlock();
  ASSERT_TRUE(WriteResumeTask(probe, resume, true));
  Killing count;
  ASSERT_FALSE(RunOnce(probe, resume, sweep_, count));
  int identical = 0, resumable = 0;
  for (int k = 0; k < count.ops; ++k) {
    Disk disk = broken;
    SharedBlock s = PackageBlock();
    ASSERT_TRUE(WriteResumeTask(disk, s, true));
    Killing kill{k};
    ASSERT_TRUE(RunOnce(disk, s, sweep_, kill)) << k;
    const std::vector<std::string> got = PlayOn(disk, sweep_, true, resumable);
    EXPECT_EQ(got, want_) << "resume killed before file operation " << k;
    identical += got == want_;
  }
  std::printf("resume killed before file operation k, k = 0..%d of %s (%s): %d left a record to "
              "resume, %d resumed to identical quote lines (in order) and headlines\n",
              count.ops - 1, day_.quote_date, Pace(sweep_), resumable, identical);
  EXPECT_EQ(identical, count.ops);
}

// A power loss before each file operation, with every combination of the
// run's files losing what was not synced of them (a disk writes back some
// files and not others): what the notes claim must always have been synced.
TEST_P(QuoteKillSweepTest, APowerLossBeforeEveryFileOperationResumesToTheSameQuotes) {
  const size_t combinations = size_t{1} << kRunFiles.size();
  int identical = 0, resumable = 0, cases = 0;
  for (int k = 0; k < ops_; ++k) {
    for (size_t mask = 1; mask < combinations; ++mask) {
      Disk disk = PackageDisk();
      SharedBlock shared = PackageBlock();
      WriteQuoteTask(shared, 'C', day_.quote_date, PackageIssues(disk), true);
      Killing kill{k};
      for (size_t f = 0; f < kRunFiles.size(); ++f)
        if (mask & (size_t{1} << f)) kill.lost.push_back(kRunFiles[f]);
      ASSERT_TRUE(RunOnce(disk, shared, sweep_, kill)) << k;
      const std::vector<std::string> got = PlayOn(disk, sweep_, true, resumable);
      EXPECT_EQ(got, want_) << "power lost before file operation " << k << ", files " << mask;
      identical += got == want_;
      ++cases;
    }
  }
  std::printf("power lost before file operation k, k = 0..%d of %s (%s), %zu combinations of "
              "files taken back: %d cases, %d resumed to identical quote lines (in order) and "
              "headlines\n",
              ops_ - 1, day_.quote_date, Pace(sweep_), combinations - 1, cases, identical);
  EXPECT_EQ(identical, cases);
}

INSTANTIATE_TEST_SUITE_P(DaysAndPaces, QuoteKillSweepTest,
                         ::testing::Values(Sweep{kQuietDay, -1}, Sweep{kNewsDay, -1},
                                           Sweep{kQuietDay, 0}, Sweep{kNewsDay, 0}),
                         [](const auto& info) {
                           return std::string(info.param.day.quote_date == kQuoteDate ? "QuietDay"
                                                                                      : "NewsDay") +
                                  (info.param.progress_seconds < 0 ? "OwnPace" : "EveryBatch");
                         });

}  // namespace
}  // namespace qm::harness
