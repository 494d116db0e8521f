/*
 * Holds OutcomeOf to a table of run endings, and the runs log to a round trip through its text
 * form. The table's facts start from one lambda that describes a run whose qmlink ended well;
 * named copies then change a few fields for the endings it cannot express. Several of those copies
 * set two conditions at once, so they also pin the order in which OutcomeOf tests them. The log
 * test writes a record as a line, parses it back, and then feeds the parser lines it must refuse.
 */
#include "hub/run_outcome.h"

#include <gtest/gtest.h>

#include <csignal>

#include "hub/commands.h"
#include "hub/runs_log.h"
#include "run/shared_block.h"

namespace hub {
namespace {

TEST(RunOutcomeTest, EachWayARunEndsHasItsStatus) {
  struct Case {
    const char* name;
    RunFacts facts;
    int status;
    const char* says;
  };
  // The resume command is set in every case, but reaches the text only when a continuation was
  // written.
  auto facts = [](std::string_view outcome, const char* letter, int flag, bool continuation) {
    RunFacts f;
    f.qmlink_ended_well = true;
    f.run_outcome = std::string(outcome);
    f.task_letter = letter;
    f.update_flag = flag;
    f.continuation_written = continuation;
    f.resume_command = "hub run pkg --resume --auto";
    return f;
  };
  // The block still says the task ran; OutcomeOf must return on qmlink's bad end before it reads
  // that.
  RunFacts killed = facts(qm::kOutcomeTaskRun, "C", 0, false);
  killed.qmlink_ended_well = false;
  RunFacts locked = facts("", "C", 0, false);
  locked.qmlink_ended_well = false;
  // Both failures are set: the package check has to come first, or this would be reported as
  // "qmlink failed".
  locked.package_in_use = true;
  // Ended by SIGTERM after it handed back: what the run left counts.
  RunFacts signalled = facts(qm::kOutcomeTaskRun, "C", 0, true);
  // The signal changes only the wording, "stopped by SIGTERM" in place of "stopped early"; the
  // status comes from the continuation.
  signalled.stop_signal = SIGTERM;
  RunFacts signalled_early = facts(qm::kOutcomeLeft, "C", 0, false);
  signalled_early.stop_signal = SIGINT;
  RunFacts refused = facts(qm::kOutcomeNoLogon, "C", 0, false);
  refused.logon_error = "password not accepted";
  // Flag -1 is needed to reach the count of issues: with 0 and no continuation, a "C" task returns
  // earlier as having lost its list.
  RunFacts symbols = facts(qm::kOutcomeTaskRun, "C", -1, false);
  symbols.issues_failed = 1;
  symbols.issue_count = 15;
  RunFacts histories = facts(qm::kOutcomeTaskRun, "N", -1, false);
  histories.history = true;
  histories.issues_failed = 2;
  histories.issue_count = 19;
  // Issues in error while the rest waits: the resume comes first.
  RunFacts symbols_pending = symbols;
  symbols_pending.continuation_written = true;
  symbols_pending.update_flag = 0;
  // Flag 0 without a continuation is complete for "n" and "T", but a lost list for "X" and "s",
  // which are quote or history letters.
  const Case cases[] = {
      {"quotes priced", facts(qm::kOutcomeTaskRun, "C", -1, false), kExitComplete, "complete"},
      {"no task", facts(qm::kOutcomeTaskRun, "n", 0, false), kExitComplete, "complete"},
      {"terminal", facts(qm::kOutcomeTaskRun, "T", 0, false), kExitComplete, "complete"},
      {"stopped", facts(qm::kOutcomeTaskRun, "C", 0, true), kExitStoppedEarly, "--resume"},
      {"history stopped", facts(qm::kOutcomeTaskRun, "N", 0, true), kExitStoppedEarly, "--resume"},
      {"history done", facts(qm::kOutcomeTaskRun, "N", -1, false), kExitComplete, "complete"},
      {"history record lost", facts(qm::kOutcomeTaskRun, "s", 0, false), kExitNotDone,
       "the rest of the list was lost"},
      {"rest lost", facts(qm::kOutcomeTaskRun, "X", 0, false), kExitNotDone,
       "the rest of the list was lost"},
      {"no logon", facts(qm::kOutcomeNoLogon, "C", 0, false), kExitNoLogon, "could not log on"},
      {"no numbers", facts(qm::kOutcomeNoNumbers, "C", 0, false), kExitNoLogon, "no phone numbers"},
      {"line", facts(qm::kOutcomeLineNotOpened, "C", 0, false), kExitLineNotOpened,
       "the line could not be opened"},
      {"left", facts(qm::kOutcomeLeft, "C", 0, false), kExitNotDone, "left before logon"},
      {"killed", killed, kExitQmlinkFailed, "qmlink failed"},
      {"package in use", locked, kExitPackageInUse, "in use by another run"},
      {"stopped by a signal", signalled, kExitStoppedEarly,
       "stopped by SIGTERM; the rest is in data/lastupdt.dat: hub run pkg --resume --auto"},
      {"stopped by a signal before logon", signalled_early, kExitNotDone,
       "stopped by SIGINT before logon"},
      {"logon refused", refused, kExitNoLogon, "could not log on: password not accepted"},
      {"a symbol in error", symbols, kExitIssuesInError, "complete, but 1 of 15 issues not priced"},
      {"histories in error", histories, kExitIssuesInError,
       "complete, but 2 of 19 histories not fetched"},
      {"in error, the rest to do", symbols_pending, kExitStoppedEarly, "--resume --auto"},
      {"silent", facts("", "C", 0, false), kExitQmlinkFailed, "said nothing"},
  };
  for (const Case& c : cases) {
    const Outcome o = OutcomeOf(c.facts);
    EXPECT_EQ(o.exit_status, c.status) << c.name;
    // A substring is enough here, though "complete" also matches "complete, but 1 of 15"; the
    // status check tells those two apart.
    EXPECT_NE(o.text.find(c.says), std::string::npos) << c.name << ": " << o.text;
  }
}

TEST(RunsLogTest, ARecordComesBackFromItsLine) {
  // The nanoseconds are a whole 123 milliseconds, so a time text with three decimals can give them
  // back exactly.
  timespec t{1798000000, 123000000};
  RunRecord r{LocalTimeText(t), LocalTimeText(t), "C12/21/2614", "port 1: exec:'a b' --stdio",
              "stopped early\tnow", 3, "trace/x.txt"};
  RunRecord back;
  ASSERT_TRUE(ParseRunRecord(RunRecordLine(r), back));
  EXPECT_EQ(back.start, r.start);
  EXPECT_EQ(back.line, r.line);
  EXPECT_EQ(back.outcome, "stopped early now");  // a tab inside would cut the fields
  EXPECT_EQ(back.exit_status, 3);
  EXPECT_EQ(back.trace, "trace/x.txt");
  timespec again{};
  ASSERT_TRUE(ParseLocalTimeText(r.start, again));
  EXPECT_EQ(again.tv_sec, t.tv_sec);
  EXPECT_EQ(again.tv_nsec, t.tv_nsec);
  // Refused in turn: an empty line, one with too few fields, and one with all seven fields but a
  // word for the exit status.
  for (const char* bad : {"", "x\ty", "2026-12-21 10:00:00.000\ta\tb\tc\td\tnine\t"})
    EXPECT_FALSE(ParseRunRecord(bad, back)) << bad;
}

}  // namespace
}  // namespace hub
