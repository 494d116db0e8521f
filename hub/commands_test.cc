#include "hub/commands.h"

#include <unistd.h>

#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "hub/block_io.h"

namespace hub {
namespace {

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

class CommandsTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::TempDir() + "/hubcmd" + std::to_string(::getpid());
    std::filesystem::remove_all(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
};

TEST_F(CommandsTest, HelpAndVersionGoToStandardOutput) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--help"}, {"--version"}, {"run", "--help"}, {"init", "--help"}}) {
    const Result r = Call(args);
    EXPECT_EQ(r.status, 0) << args[0];
    EXPECT_FALSE(r.out.empty()) << args[0];
    EXPECT_TRUE(r.err.empty()) << args[0] << ": " << r.err;
  }
  EXPECT_EQ(Call({"--version"}).out, "hub " QM_VERSION "\n");
  EXPECT_NE(Call({"--help"}).out.find("4 could\nnot log on"), std::string::npos);
}

// Each wrong call is refused before anything runs, on standard error, with
// status 2, and the message names what was wrong.
TEST_F(CommandsTest, UsageErrorsAreNamed) {
  struct Case {
    std::vector<std::string> args;
    std::string named;
  };
  const Case cases[] = {
      {{}, "subcommand is required"},
      {{"run"}, "DIR is required"},
      {{"run", "pkg", "--task"}, "--task"},
      {{"run", "pkg", "--task", "Z"}, "the letters are C X a t d l (quotes), N s (history)"},
      {{"run", "pkg", "--task", "CC"}, "\"CC\" is not a task letter"},
      {{"run", "pkg", "--date", "13/01/26"}, "\"13/01/26\" is not a date MM/DD/YY"},
      {{"run", "pkg", "--date", "02/29/27"}, "\"02/29/27\" is not a date"},
      {{"run", "pkg", "--date", "2/3/26"}, "not a date"},
      {{"run", "pkg", "--resume", "--task", "C"}, "excludes"},
      {{"run", "pkg", "--frob"}, "--frob"},
      {{"init"}, "DIR is required"},
  };
  for (const Case& c : cases) {
    const Result r = Call(c.args);
    const std::string name = c.args.empty() ? "(none)" : c.args.back();
    EXPECT_EQ(r.status, kExitUsage) << name;
    EXPECT_TRUE(r.out.empty()) << name << ": " << r.out;
    EXPECT_NE(r.err.find(c.named), std::string::npos) << name << ": " << r.err;
    EXPECT_EQ(r.err.rfind("hub: ", 0), 0u) << name << ": " << r.err;
  }
}

TEST_F(CommandsTest, OptionsComeInAnyOrder) {
  // Both orders reach the run, which finds no package: the arguments parsed.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"run", dir_, "--task", "C", "--date", "02/29/28"},
           {"run", "--task", "C", "--date", "02/29/28", dir_},
           {"run", "--date", "02/29/28", dir_, "--task", "C"}}) {
    const Result r = Call(args);
    EXPECT_EQ(r.status, kExitNotDone) << r.err;
    EXPECT_NE(r.err.find("hub init"), std::string::npos) << r.err;
  }
}

TEST_F(CommandsTest, InitRefusesAPackageUnlessForced) {
  ASSERT_EQ(Call({"init", dir_}).status, 0);
  const std::string block = dir_ + "/" + kBlockName;
  std::string before;
  ASSERT_TRUE(ReadWholeFile(block, before));
  std::string changed = before;
  changed.replace(changed.find("DEMO123456"), 10, "OTHER12345");
  std::string error;
  ASSERT_TRUE(WriteFileReplacing(block, changed, 0600, error)) << error;

  const Result again = Call({"init", dir_});
  EXPECT_EQ(again.status, kExitUsage);
  EXPECT_NE(again.err.find("holds a package already"), std::string::npos) << again.err;
  std::string after;
  ASSERT_TRUE(ReadWholeFile(block, after));
  EXPECT_EQ(after, changed) << "a refused init changed the block";

  EXPECT_EQ(Call({"init", "--force", dir_}).status, 0);
  ASSERT_TRUE(ReadWholeFile(block, after));
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace hub
