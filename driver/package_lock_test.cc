#include "driver/package_lock.h"

#include <gtest/gtest.h>

#include "driver/run_driver_testing.h"
#include "platform/fake_platform.h"

namespace qm {
namespace {

constexpr const char* kBlockPath = "/pkg/block.json";
constexpr const char* kLockPath = "/pkg/data/qmlink.lock";

class PackageLockTest : public testing::Test {
 protected:
  PackageLockTest() : shared(testing_driver::PackageSettings()) {
    shared.DataPath = "/pkg/data/";
    fake.files["/pkg/issues.dat"] = std::string(71, ' ');
  }

  FakePlatform fake;
  SharedBlock shared;
};

TEST_F(PackageLockTest, ARunTakesTheLockUnderItsDataPath) {
  EXPECT_TRUE(LockPackage(fake, shared, kBlockPath));
  EXPECT_EQ(fake.locks, std::vector<std::string>{kLockPath});
  EXPECT_TRUE(fake.told.empty());
  // The lock is no file of the package's.
  EXPECT_EQ(fake.files.size(), 1u);
}

// A second run on the package, or one whose lock cannot be made, ends at
// once: one line names the package and who holds it (or why), and nothing
// is written, the line not even opened.
TEST_F(PackageLockTest, ARunThatCannotTakeTheLockIsRefusedAndWritesNothing) {
  struct Case {
    const char* what;
    int32_t holder;
    int16_t open_error;
    std::string told;
  } const cases[] = {
      {"another run's", 4242, 0,
       "qmlink: the package /pkg/block.json is in use by another run: pid 4242 holds "
       "/pkg/data/qmlink.lock; nothing was done"},
      {"a holder that cannot be told", -1, 0,
       "qmlink: the package /pkg/block.json is in use by another run: a process holds "
       "/pkg/data/qmlink.lock; nothing was done"},
      {"a data folder that is not there", 0, kErrPathNotFound,
       "qmlink: cannot lock the package /pkg/block.json: error 76 (path not found): "
       "/pkg/data/qmlink.lock; nothing was done"},
  };
  for (const Case& c : cases) {
    FakePlatform f;
    f.files = fake.files;
    f.lock_holder = c.holder;
    if (c.open_error != 0) f.open_errors[kLockPath] = c.open_error;
    EXPECT_FALSE(LockPackage(f, shared, kBlockPath)) << c.what;
    EXPECT_EQ(f.told, std::vector<std::string>{c.told}) << c.what;
    EXPECT_EQ(f.files, fake.files) << c.what;
    EXPECT_TRUE(f.locks.empty()) << c.what;
    EXPECT_EQ(f.line_opens, 0) << c.what;
    EXPECT_EQ(f.elapsed, 0) << c.what << ": refused at once, without a wait";
  }
}

}  // namespace
}  // namespace qm
