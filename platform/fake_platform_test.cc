#include "platform/fake_platform.h"

#include "gtest/gtest.h"

namespace qm {
namespace {

// A wait whose time-out falls a rounding error short of the clock's reading
// asks the fake to idle for a sliver; the clock must still move, or the wait
// would spin for ever.
TEST(FakeClockTest, IdlingForASliverStillMovesTheClock) {
  FakePlatform fake;
  for (const double at : {12.179511, 38.2351702539584, 50399.99}) {
    fake.Advance(at - fake.elapsed);
    const double before = fake.Clock();
    fake.Idle(1e-12, Wake::kOnInput);
    EXPECT_GT(fake.Clock(), before) << at;
  }
}

}  // namespace
}  // namespace qm
