// How whole runs end against the service host on the virtual clock, as a
// user meets them: Esc at any moment of a quote or history task at a line's
// real speed is read at once and noted as Esc, never as a database that is
// not available; a stop signal (a time limit, Ctrl-C, a kill) ends a run as
// one to resume, its note naming the signal, in the retrieval log; and a run
// that cannot log on names the last cause.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "history/history_entry.h"
#include "hub/history_view.h"
#include "notes/retrieval_notes.h"
#include "run/last_update.h"
#include "tests/harness/package_run.h"

namespace qm::harness {
namespace {

// The most a key may wait unread while a task runs.
constexpr double kMostKeyDelay = 0.2;
// Moments of Esc per task swept.
constexpr int kEscMoments = 40;
// The line's speed of the sample block's BaudCode "2".
const std::vector<std::string> kPaced = {"--pace", "2400"};

enum class Kind : int8_t { kQuotes, kHistory };

// The history task of every record of the package's issue file.
std::string PackageHistoryRecord(const Disk& disk) {
  std::vector<hub::ChosenIssue> chosen;
  std::string error;
  const hub::HistoryChoice all;
  EXPECT_TRUE(hub::ChooseHistoryIssues(disk.at("issues.dat"), all, kQuoteDate, chosen, error))
      << error;
  return hub::HistoryTaskRecord(chosen);
}

// An automated run of the package's issues, the fake prepared by prepare.
RunOutcome PackageRun(Kind kind, Disk& disk, SharedBlock& shared,
                      const std::vector<std::string>& host_args,
                      const std::function<void(FakePlatform&)>& prepare = {}) {
  disk = PackageDisk();
  shared = PackageBlock();
  if (kind == Kind::kQuotes) {
    WriteQuoteTask(shared, 'C', kQuoteDate, PackageIssues(disk), true);
  } else {
    WriteHistoryTask(shared, PackageHistoryRecord(disk), true);
  }
  return RunQmlink(disk, shared, host_args, prepare);
}

// The moments of a run's first request after the logon and of its
// disconnect: the span of its task.
std::pair<double, double> TaskSpan(const RunOutcome& o) {
  double first = 0, last = 0;
  bool logged_on = false;
  for (const auto& [at, text] : o.sends) {
    // The password is the logon's last send; the task's first follows it.
    if (text.find("DEMO123456") != std::string::npos) {
      logged_on = true;
      continue;
    }
    if (logged_on && first == 0) first = at;
    if (text.find("DISC\r") != std::string::npos) last = at;
  }
  return {first, last};
}

bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The note texts of a notes text, as the notes screen shows them.
std::vector<std::string> NoteTexts(const std::string& notes) {
  if (IsProblemForm(notes)) return {notes.substr(2)};
  std::vector<std::string> texts;
  for (int32_t p = 1; p <= static_cast<int32_t>(notes.size()); p += kNoteEntryLength)
    texts.push_back(DecodeNote(notes, p));
  return texts;
}

bool AnyNote(const std::string& notes, const std::string& part) {
  for (const std::string& text : NoteTexts(notes))
    if (Holds(text, part)) return true;
  return false;
}

class RunEndsTest : public ::testing::TestWithParam<Kind> {};

// Esc at a sweep of moments of a task whose replies come at 2400 baud: the
// key is read within kMostKeyDelay, and the run's notes say "<Esc> pressed",
// never that a database is not available.
TEST_P(RunEndsTest, EscDuringAPacedTaskIsReadAtOnceAndNotedAsEsc) {
  const Kind kind = GetParam();
  Disk disk;
  SharedBlock shared;
  const RunOutcome whole = PackageRun(kind, disk, shared, kPaced);
  const auto [first, last] = TaskSpan(whole);
  ASSERT_GT(first, 0);
  ASSERT_GT(last, first + 10) << "the paced task is too short to sweep";
  // Evenly over the task, and just after each database is asked to be
  // entered, where an Esc was once taken for the database's refusal.
  std::vector<double> moments;
  for (int k = 0; k < kEscMoments; ++k) moments.push_back(first + (last - first) * k / kEscMoments);
  for (const auto& [at, text] : whole.sends)
    if (at >= first && text.rfind("//", 0) == 0) moments.push_back(at + 0.05);
  double slowest = 0;
  int noted = 0;
  for (const double at : moments) {
    const RunOutcome o =
        PackageRun(kind, disk, shared, kPaced, [at](FakePlatform& f) { f.PressKey("\x1b", at); });
    const std::string what = "Esc at " + std::to_string(at) + " s";
    ASSERT_FALSE(o.keys_taken.empty()) << what << ": never read";
    const double delay = o.keys_taken.front().second - o.keys_taken.front().first;
    slowest = std::max(slowest, delay);
    EXPECT_LE(delay, kMostKeyDelay) << what;
    EXPECT_FALSE(AnyNote(shared.RunNotes, "not available")) << what << ": " << shared.RunNotes;
    if (AnyNote(shared.RunNotes, "<Esc> pressed")) ++noted;
    // Ended at once: nothing but the disconnect is sent a moment after.
    for (const auto& [sent_at, text] : o.sends) {
      if (sent_at > o.keys_taken.front().second + kMostKeyDelay) {
        EXPECT_TRUE(text.find("DISC") == 0 || text.find_first_not_of("+ATH0\r") == std::string::npos)
            << what << ": sent \"" << text << "\" at " << sent_at;
        break;
      }
    }
  }
  EXPECT_EQ(noted, static_cast<int>(moments.size()));
  std::printf("Esc at %zu moments of a %.0f s paced task: read within %.3f s at the most\n",
              moments.size(), last - first, slowest);
}

// SIGTERM in the middle of the task: the run hands back as on Esc, but as a
// run to resume (AutoRunCount kept, the rest in lastupdt.dat), its note in
// autolog.dat naming the signal.
TEST_P(RunEndsTest, AStopSignalEndsTheRunForAResumeAndNamesItself) {
  const Kind kind = GetParam();
  Disk disk;
  SharedBlock shared;
  const RunOutcome whole = PackageRun(kind, disk, shared, {});
  const auto [first, last] = TaskSpan(whole);
  const double at = (first + last) / 2;
  PackageRun(kind, disk, shared, {}, [at](FakePlatform& f) { f.StopBySignal(SIGTERM, at); });
  EXPECT_TRUE(AnyNote(shared.RunNotes, "stopped by SIGTERM")) << shared.RunNotes;
  EXPECT_FALSE(AnyNote(shared.RunNotes, "<Esc> pressed")) << shared.RunNotes;
  EXPECT_EQ(shared.AutoRunCount, 1);
  EXPECT_EQ(shared.RunOutcome, kOutcomeTaskRun);
  EXPECT_EQ(disk.count(LastUpdatePath(shared)), 1u);
  EXPECT_TRUE(Holds(disk["autolog.dat"], "Retrieval notes....\r\n")) << disk["autolog.dat"];
  EXPECT_TRUE(Holds(disk["autolog.dat"], "stopped by SIGTERM\r\n")) << disk["autolog.dat"];
}

INSTANTIATE_TEST_SUITE_P(Tasks, RunEndsTest, ::testing::Values(Kind::kQuotes, Kind::kHistory),
                         [](const auto& info) {
                           return info.param == Kind::kQuotes ? "Quotes" : "History";
                         });

// A history run tells a line per issue done, in order, up to "n of n".
TEST(RunEndsProgressTest, AHistoryRunTellsEachIssueDone) {
  Disk disk;
  SharedBlock shared;
  const RunOutcome o = PackageRun(Kind::kHistory, disk, shared, {});
  std::vector<std::string> lines;
  for (const std::string& t : o.told)
    if (t.rfind("qmlink: history ", 0) == 0) lines.push_back(t);
  const size_t n = HistoryEntryCount(PackageHistoryRecord(PackageDisk()));
  ASSERT_GT(n, 10u);
  ASSERT_FALSE(lines.empty());
  int last = 0;
  for (const std::string& line : lines) {
    int done = 0, total = 0;
    char rest[64] = {};
    ASSERT_EQ(std::sscanf(line.c_str(), "qmlink: history %d of %d, %63[^\n]", &done, &total, rest), 3)
        << line;
    EXPECT_GT(done, last) << line;
    EXPECT_EQ(total, static_cast<int>(n)) << line;
    const std::string what = rest;
    EXPECT_TRUE(what.ends_with(" daily") || what.ends_with(" weekly") || what.ends_with(" monthly"))
        << line;
    last = done;
  }
  EXPECT_EQ(last, static_cast<int>(n));
  EXPECT_EQ(lines[0].find("qmlink: history 1 of "), 0u) << lines[0];
}

TEST(RunEndsStopTest, AStopSignalBeforeTheLogonIsLogged) {
  Disk disk;
  SharedBlock shared;
  PackageRun(Kind::kQuotes, disk, shared, {}, [](FakePlatform& f) { f.StopBySignal(SIGINT, 3); });
  EXPECT_EQ(shared.RunOutcome, kOutcomeLeft);
  EXPECT_TRUE(Holds(disk["autolog.dat"], "Run stopped.")) << disk["autolog.dat"];
  EXPECT_TRUE(Holds(disk["autolog.dat"], "  stopped by SIGINT before logon\r\n")) << disk["autolog.dat"];
}

// Each way a call fails, against the host: the last cause is handed back
// and logged, and a busy number does not hold the run for the connect wait.
TEST(RunEndsLogonTest, ARunThatCannotLogOnNamesTheLastCause) {
  const struct {
    const char* name;
    std::function<void(SharedBlock&)> set;
    const char* cause;
  } cases[] = {
      {"wrong password", [](SharedBlock& b) { b.Password = "WRONG12345"; }, "password not accepted"},
      {"busy number",
       [](SharedBlock& b) {
         b.Phone1 = "25550199";
         b.Phone2.clear();
       },
       "busy"},
      {"unknown number",
       [](SharedBlock& b) {
         b.Phone1 = "29999001";
         b.Phone2.clear();
       },
       "no carrier"},
      {"no answer", [](SharedBlock& b) { b.ConnectText = "CONNECTED NEVER"; }, "no answer"},
      {"Telenet refuses the host", [](SharedBlock& b) {
         b.TelenetHostCommand = "C NOHOST";
         b.Phone2.clear();
       },
       "network refused"},
      {"Tymnet refuses the login", [](SharedBlock& b) {
         b.Phone1 = "15550101";
         b.Phone2.clear();
         b.TymnetLoginText = "NOBODY;;";
       },
       "network refused"},
  };
  for (const auto& c : cases) {
    Disk disk = PackageDisk();
    SharedBlock shared = PackageBlock();
    c.set(shared);
    WriteQuoteTask(shared, 'C', kQuoteDate, PackageIssues(disk), true);
    const RunOutcome o = RunQmlink(disk, shared, {});
    EXPECT_EQ(shared.RunOutcome, kOutcomeNoLogon) << c.name;
    EXPECT_EQ(shared.LogonError, c.cause) << c.name;
    EXPECT_TRUE(Holds(disk["autolog.dat"], std::string("; the last: ") + c.cause + "\r\n"))
        << c.name << ": " << disk["autolog.dat"];
    if (std::string(c.cause) == "busy") EXPECT_LT(o.seconds, 3 * 20.0) << c.name;
  }
}

}  // namespace
}  // namespace qm::harness
