/*
 * Checks that the records kept with State are separate by type and by run, and that the main
 * handler counts a failure while RunStep reports the step as not done.
 */
#include "run/run.h"

#include "gtest/gtest.h"
#include "platform/fake_platform.h"

namespace qm {
namespace {

// Starts at 7 rather than 0, so that the first read shows the type's own default.
struct CounterA {
  int value = 7;
};
struct CounterB {
  int value = 0;
};

TEST(RunTest, EachSubsystemsStateIsItsOwnAndLastsForTheRun) {
  FakePlatform fake;
  SharedBlock shared;
  qm::Run run(fake, shared);
  EXPECT_EQ(run.State<CounterA>().value, 7);  // made with its defaults
  run.State<CounterA>().value = 1;
  run.State<CounterB>().value = 2;
  EXPECT_EQ(run.State<CounterA>().value, 1);
  EXPECT_EQ(run.State<CounterB>().value, 2);
  // Another run starts afresh.
  qm::Run other(fake, shared);
  EXPECT_EQ(other.State<CounterA>().value, 7);
  // The other run's fresh record has not replaced this one.
  EXPECT_EQ(run.State<CounterA>().value, 1);
}

TEST(RunTest, TheMainHandlerCountsAndSkips) {
  FakePlatform fake;
  SharedBlock shared;
  qm::Run run(fake, shared);
  const Handler h = MainErrorHandler(run);
  EXPECT_FALSE(RunStep(fake.errors, h, [] { throw PlatformError{kErrDiskFull, "x"}; }));
  EXPECT_EQ(run.main_errors, 1);
}

}  // namespace
}  // namespace qm
