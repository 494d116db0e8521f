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

// The column rule follows whatever came before: a line end anywhere in a
// write starts the count again after it.
TEST(AdvanceToColumnTest, CountsFromTheLastLineEndOfEveryWrite) {
  struct Case {
    const char* written;
    int col;
    const char* file;
  };
  const Case cases[] = {
      {"AB", 5, "AB  "},
      {"x\r\nyz", 4, "x\r\nyz "},
      {"one\r\ntwo\r\n", 3, "one\r\ntwo\r\n  "},
      {"lf only\nab", 3, "lf only\nab"},
      {"abcdef", 3, "abcdef\r\n  "},
      {"", 2, " "},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    OpenFile(fake, 1, "out.txt", FileMode::kOutput);
    WriteText(fake, 1, c.written, false);
    AdvanceToColumn(fake, 1, c.col);
    CloseFile(fake, 1);
    EXPECT_EQ(fake.files["out.txt"], c.file) << c.written;
  }
}

}  // namespace
}  // namespace qm
