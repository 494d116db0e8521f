#include "hub/block_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

namespace hub {
namespace {

namespace fs = std::filesystem;

class BlockIoTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::TempDir() + "/hubio" + std::to_string(::getpid());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  size_t FilesInDir() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }
  std::string dir_;
};

// A write stopped at any point, as a kill would stop it, leaves the old file
// whole or the new one whole; the next write clears what the stopped one
// left beside it.
TEST_F(BlockIoTest, AStopAtEveryPointLeavesAWholeFile) {
  const std::string path = dir_ + "/block.json";
  const std::string old_text = "{\"Password\": \"OLD4567890\"}\n";
  // Several write pieces long, so that stops fall inside the data.
  const std::string new_text = "{\"Password\": \"NEW4567890\", \"Pad\": \"" +
                               std::string(3 * 4096 + 100, 'x') + "\"}\n";
  std::string error;
  int points = 0;
  for (int stop_at = 0;; ++stop_at) {
    ASSERT_TRUE(WriteFileReplacing(path, old_text, 0600, error)) << error;
    int step_count = 0;
    const bool done = WriteFileReplacing(path, new_text, 0600, error,
                                         [&](WriteStep, size_t) { return step_count++ < stop_at; });
    std::string now;
    ASSERT_TRUE(ReadWholeFile(path, now)) << "stop " << stop_at;
    EXPECT_TRUE(now == old_text || now == new_text) << "stop " << stop_at << ": " << now.size();
    if (done) {
      EXPECT_EQ(now, new_text);
      EXPECT_EQ(FilesInDir(), 1u);
      break;
    }
    ++points;
  }
  EXPECT_GE(points, 8);  // create, 4 pieces, sync, close, rename, after it
  std::printf("a block write stopped at each of %d points left a whole block\n", points);
  ASSERT_TRUE(WriteFileReplacing(path, old_text, 0600, error)) << error;
  EXPECT_EQ(FilesInDir(), 1u) << "a stopped write's temporary was left";
}

TEST_F(BlockIoTest, ModeOfANewFileAndOfAnOldOne) {
  const std::string path = dir_ + "/f";
  std::string error;
  ASSERT_TRUE(WriteFileReplacing(path, "a", 0600, error)) << error;
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  ::chmod(path.c_str(), 0644);
  // A block written by the user readable by others becomes private.
  ASSERT_TRUE(WriteFileReplacing(path, "b", 0600, error)) << error;
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(BlockIoTest, AFolderThatCannotBeWrittenIsNamed) {
  std::string error;
  EXPECT_FALSE(WriteFileReplacing(dir_ + "/none/f", "a", 0600, error));
  EXPECT_NE(error.find(dir_ + "/none/f"), std::string::npos) << error;
}

}  // namespace
}  // namespace hub
