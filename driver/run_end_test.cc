// How a run ends, as the run driver hands it back for the menu program:
// RunOutcome and LineError, and a line that cannot be opened named on
// standard error and, during an automated run, in autolog.dat with the time.
#include <gtest/gtest.h>

#include "driver/run_driver.h"
#include "driver/run_driver_testing.h"
#include "platform/fake_platform.h"
#include "platform/library.h"
#include "run/shared_block.h"

namespace qm {
namespace {

// One way for a run to end: set_up scripts the keys, modem replies and settings that lead there,
// and outcome is the RunOutcome expected afterwards.
struct EndCase {
  const char* name;
  // 0 makes the run interactive, so keys must be scripted to get past the dial menu; 1 makes it
  // automated.
  int16_t auto_run_count;
  // A plain function pointer, so the lambdas in the table cannot capture; all they change comes in
  // through the two references.
  void (*set_up)(FakePlatform& f, SharedBlock& sh);
  std::string_view outcome;
};

using testing_driver::TelenetAndServiceAnswer;

SharedBlock Settings(int16_t auto_run_count) {
  SharedBlock sh = testing_driver::PackageSettings();
  sh.AutoRunCount = auto_run_count;
  return sh;
}

TEST(RunEndTest, EachWayARunEndsIsHandedBack) {
  const EndCase cases[] = {
      {"Esc at the dial menu", 0, [](FakePlatform& f, SharedBlock&) { f.PressKey(kEsc); },
       kOutcomeLeft},
      {"no phone numbers", 1, [](FakePlatform& f, SharedBlock& sh) {
         sh.Phone1.clear();
         f.keys_end_when_used_up = true;
       }, kOutcomeNoNumbers},
      {"logged on", 1, [](FakePlatform& f, SharedBlock&) {
         TelenetAndServiceAnswer(f, "\r\nENTER QUERY\r\n\x1e");
       }, kOutcomeTaskRun},
      {"no answer, then R", 0, [](FakePlatform& f, SharedBlock&) {
         // Only the reset gets a reply, so the number dialled stays unanswered until the R.
         f.PressKey("1");
         f.Reply("ATZ\r", "OK\r\n", 0.1);
         f.PressKey("R", 60);
       }, kOutcomeNoLogon},
      {"password refused, automated", 1, [](FakePlatform& f, SharedBlock&) {
         TelenetAndServiceAnswer(f, "\r\nINVALID\r\nDISCONNECTED\r\nNO CARRIER\r\n");
       }, kOutcomeNoLogon},
      {"Esc while dialling, automated", 1, [](FakePlatform& f, SharedBlock&) {
         f.Reply("ATZ\r", "OK\r\n", 0.1);
         f.PressKey(kEsc, 8);
       }, kOutcomeLeft},
      {"line not opened", 0, [](FakePlatform& f, SharedBlock&) {
         f.PressKey("1");
         f.open_fails = true;
         f.keys_end_when_used_up = true;
       }, kOutcomeLineNotOpened},
  };
  for (const EndCase& c : cases) {
    FakePlatform fake;
    SharedBlock shared = Settings(c.auto_run_count);
    // Nobody at the keyboard once the scripted keys are used: a wait for a
    // key takes its safe answer, as in a run from cron.
    fake.keys_end_when_used_up = true;
    // Runs before RunDriver, so that the keys, replies and settings are in place when the driver
    // first looks for them.
    c.set_up(fake, shared);
    qm::Run run(fake, shared);
    RunDriver(run);
    EXPECT_EQ(shared.RunOutcome, c.outcome) << c.name;
    // Compares two truth values: LineError must be filled for the line that did not open and empty
    // for every other outcome.
    EXPECT_EQ(shared.LineError.empty(), c.outcome != kOutcomeLineNotOpened) << c.name;
  }
}

TEST(RunEndTest, ALineThatCannotBeOpenedIsNamedOnStandardErrorAndInTheLog) {
  for (int16_t automated : {0, 1}) {
    FakePlatform fake;
    SharedBlock shared = Settings(automated);
    // An automated run dials without the menu, so only the interactive one needs the key.
    if (automated == 0) fake.PressKey("1");
    fake.keys_end_when_used_up = true;
    fake.open_fails = true;
    qm::Run run(fake, shared);
    RunDriver(run);
    EXPECT_EQ(shared.LineError, "fake line cannot be opened");
    // Stops the test here on a wrong count, since the next check indexes told[0].
    ASSERT_EQ(fake.told.size(), 1u);
    EXPECT_EQ(fake.told[0], "qmlink: cannot open the line of port 1: fake line cannot be opened");
    const auto log = fake.files.find("autolog.dat");
    if (automated == 0) {
      EXPECT_EQ(log, fake.files.end()) << "an interactive run writes no log";
      continue;
    }
    ASSERT_NE(log, fake.files.end());
    // The text is compared whole, so a further entry would fail too. "Line not opened." has 16
    // characters; with 23 blanks the time starts after 39.
    EXPECT_EQ(log->second, "Line not opened." + std::string(23, ' ') +
                               "10:00:00  12-22-2026\r\n  port 1: fake line cannot be opened\r\n");
  }
}

TEST(RunEndTest, ALineThatFailedOnTheWayIsLoggedAfterAnAutomatedRun) {
  FakePlatform fake;
  SharedBlock shared = Settings(1);
  TelenetAndServiceAnswer(fake, "\r\nENTER QUERY\r\n\x1e");
  fake.keys_end_when_used_up = true;
  // Opening still succeeds here, as open_fails is left alone; the failure belongs to a line
  // already in use.
  fake.line_failure = "/dev/ttyUSB0: Input/output error";
  qm::Run run(fake, shared);
  RunDriver(run);
  const auto log = fake.files.find("autolog.dat");
  ASSERT_NE(log, fake.files.end());
  // Looks for parts only, leaving the entry's time and whatever else the run logs open.
  EXPECT_NE(log->second.find("Line failed."), std::string::npos) << log->second;
  EXPECT_NE(log->second.find("  /dev/ttyUSB0: Input/output error\r\n"), std::string::npos)
      << log->second;
}

}  // namespace
}  // namespace qm
