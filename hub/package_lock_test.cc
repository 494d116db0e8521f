#include "hub/package_lock.h"

#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hub/block_io.h"
#include "hub/commands.h"
#include "hub/report.h"
#include "platform/file_lock.h"

namespace hub {
namespace {

namespace fs = std::filesystem;

struct Result {
  int status;
  std::string out, err;
};

Result Call(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  Hub hub{out, err, "/nonexistent/hub", nullptr};
  const int status = HubMain(args, hub);
  return {status, out.str(), err.str()};
}

// Every file under dir with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    std::string bytes;
    if (e.is_regular_file() && ReadWholeFile(e.path().string(), bytes)) files[e.path().string()] = bytes;
    if (e.is_directory()) files[e.path().string() + "/"] = "";
  }
  return files;
}

class HubLockTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::absolute(testing::TempDir() + "/hublock" + std::to_string(::getpid()))
               .lexically_normal()
               .string();
    fs::remove_all(dir_);
    ASSERT_EQ(Call({"init", dir_}).status, 0);
    lock_path_ = dir_ + "/data/qmlink.lock";
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string dir_, lock_path_;
};

// While another run holds the package, each command that would write it is
// refused at once: status 7, one line naming the package, the holder's pid
// and the lock file, and not a byte written (no runs.log line, no trace);
// the commands that only read go on. Once the holder lets go, it works.
TEST_F(HubLockTest, ALockedPackageRefusesEveryWriterAndNothingIsWritten) {
  int held = -1;
  int32_t holder = 0;
  ASSERT_EQ(qm::TakeFileLock(lock_path_, held, holder), qm::Lock::kTaken);
  const auto before = Snapshot(dir_);
  const std::string refusal = "hub: the package " + dir_ + " is in use by another run: pid " +
                              std::to_string(::getpid()) + " holds " + lock_path_ +
                              "; nothing was done\n";
  const std::vector<std::vector<std::string>> writers = {
      {"set", dir_, "Phone1", "25550199"},
      {"issues", dir_, "add", "AAPL", "--type", "S"},
      {"issues", dir_, "remove", "IBM"},
      {"init", "--force", dir_},
      {"run", dir_, "--task", "n", "--trace"},
      {"run", dir_, "--resume"},
      {"history", dir_, "IBM"},
  };
  for (const auto& args : writers) {
    const Result r = Call(args);
    const std::string name = args[0] + " " + args[args[0] == "init" ? 1 : 2];
    EXPECT_EQ(r.status, kExitPackageInUse) << name;
    EXPECT_EQ(r.err, refusal) << name;
    EXPECT_EQ(r.out, "") << name;
    EXPECT_EQ(Snapshot(dir_), before) << name << " wrote into the package";
  }
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"settings", dir_}, {"issues", dir_, "list"}, {"show", dir_}}) {
    EXPECT_EQ(Call(args).status, kExitComplete) << args[0];
  }

  qm::ReleaseFileLock(held);
  timespec start{};
  ::clock_gettime(CLOCK_REALTIME, &start);
  const Result set = Call({"set", dir_, "Phone1", "25550199"});
  EXPECT_EQ(set.status, kExitComplete) << set.err;
  // The lock file it rewrote is not a file the command wrote.
  EXPECT_EQ(FilesWrittenSince(dir_, start), std::vector<std::string>{});
  EXPECT_EQ(qm::LockFileHolder(lock_path_), ::getpid());
}

// hub and qmlink lock the file that the block's DataPath names, read from
// where qmlink runs: the package folder.
TEST_F(HubLockTest, TheLockFollowsTheBlocksDataPath) {
  EXPECT_EQ(PackageLockPathIn("/p", "/abs/data/"), "/abs/data/qmlink.lock");
  EXPECT_EQ(PackageLockPathIn("/p", "data/"), "/p/data/qmlink.lock");
  EXPECT_EQ(PackageLockPathIn("/p", ""), "/p/qmlink.lock");
  qm::SharedBlock block;
  Json json;
  std::string error;
  ASSERT_TRUE(ReadBlock(dir_, block, json, error)) << error;
  json["DataPath"] = "elsewhere/";
  ASSERT_TRUE(WriteBlock(dir_, json, error)) << error;
  fs::create_directories(dir_ + "/elsewhere");
  int held = -1;
  int32_t holder = 0;
  ASSERT_EQ(qm::TakeFileLock(dir_ + "/elsewhere/qmlink.lock", held, holder), qm::Lock::kTaken);
  EXPECT_EQ(Call({"set", dir_, "Phone1", "25550199"}).status, kExitPackageInUse);
  qm::ReleaseFileLock(held);
}

}  // namespace
}  // namespace hub
