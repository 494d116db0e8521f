#include "platform/files.h"

#include <string>

#include "gtest/gtest.h"
#include "platform/fake_platform.h"

namespace qm {
namespace {

struct Killed {};

// A stop before each file operation that ReplaceFile makes, one run per
// operation: every stop leaves the old content or the new one, whole.
TEST(ReplaceFileTest, AStopAtAnyStepLeavesTheOldOrTheNewContent) {
  int stops = 0;
  for (int stop_at = 0;; ++stop_at) {
    FakePlatform fake;
    fake.files["d/rec.dat"] = "old content";
    int ops = 0;
    fake.on_file_op = [&](const char*, const std::string&) {
      if (ops++ == stop_at) throw Killed{};
    };
    bool finished = false;
    try {
      ReplaceFile(fake, "d/rec.dat", "new");
      finished = true;
    } catch (const Killed&) {
      ++stops;
    }
    const std::string now = fake.files["d/rec.dat"];
    EXPECT_TRUE(now == "old content" || now == "new") << stop_at << ": " << now;
    if (finished) {
      EXPECT_EQ(now, "new");
      EXPECT_EQ(fake.files.count("d/rec.dat.tmp"), 0u);
      EXPECT_GE(fake.syncs, 1);
      break;
    }
  }
  EXPECT_GE(stops, 3);  // open, write, sync and rename each came before a stop
}

TEST(ReplaceFileTest, AFullDiskKeepsTheOldContentAndLeavesNoTemporaryFile) {
  FakePlatform fake;
  fake.files["rec.dat"] = "old";
  fake.disk_free = 2;
  try {
    ReplaceFile(fake, "rec.dat", "longer than two");
    ADD_FAILURE() << "no failure";
  } catch (const PlatformError& e) {
    EXPECT_EQ(e.code, kErrDiskFull);
  }
  EXPECT_EQ(fake.files["rec.dat"], "old");
  EXPECT_EQ(fake.files.count("rec.dat.tmp"), 0u);
}

}  // namespace
}  // namespace qm
