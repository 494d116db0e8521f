#include "driver/block_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace qm {
namespace {

using Json = nlohmann::ordered_json;

class BlockFileTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::TempDir() + "/blockfile" + std::to_string(::getpid());
    std::filesystem::create_directories(dir_);
    path_ = dir_ + "/block.json";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  void Write(const std::string& text, mode_t mode = 0600) {
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << text;
    ::chmod(path_.c_str(), mode);
  }
  std::string Read() const {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string dir_;
  std::string path_;
};

TEST_F(BlockFileTest, EveryByteAndEveryUnknownKeyComeBack) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  Json json = Json::object();
  json["MenuFirst"] = {{"nested", true}};
  json["LastReply"] = ToJsonText(all);
  json["AutoRunCount"] = -32768;
  json["Zebra"] = "kept";
  json["TaskRecord"] = "C12/22/26 3";
  json["Alpha"] = 1.5;
  Write(json.dump());

  SharedBlock block;
  BlockFile file;
  std::string error;
  ASSERT_TRUE(LoadBlock(path_, block, file, error)) << error;
  EXPECT_EQ(block.LastReply, all);
  EXPECT_EQ(block.AutoRunCount, -32768);

  block.TaskRecord = "C12/22/26updat";
  block.UpdateFlag = -1;  // absent before: added at the end
  ASSERT_TRUE(SaveBlock(file, block, error)) << error;

  const Json back = Json::parse(Read());
  std::vector<std::string> keys;
  for (const auto& [k, v] : back.items()) keys.push_back(k);
  const std::vector<std::string> want = {"MenuFirst", "LastReply", "AutoRunCount", "Zebra",
                                         "TaskRecord", "Alpha", "UpdateFlag"};
  EXPECT_EQ(keys, want);
  EXPECT_EQ(back["MenuFirst"], json["MenuFirst"]);
  EXPECT_EQ(back["Alpha"], 1.5);
  EXPECT_EQ(back["TaskRecord"], "C12/22/26updat");
  EXPECT_EQ(back["UpdateFlag"], -1);
  std::string bytes;
  ASSERT_TRUE(FromJsonText(back["LastReply"].get<std::string>(), bytes));
  EXPECT_EQ(bytes, all);
}

TEST_F(BlockFileTest, WriteBackKeepsPermissionsButNeverForOthers) {
  Write(R"({"Password":"DEMO123456"})", 0664);
  SharedBlock block;
  BlockFile file;
  std::string error;
  ASSERT_TRUE(LoadBlock(path_, block, file, error)) << error;
  ASSERT_TRUE(SaveBlock(file, block, error)) << error;
  struct stat st {};
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0660u);
  // The temporary file is gone: only the block is left.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
}

TEST_F(BlockFileTest, BadBlocksNameTheFileAndTheKeyAndLeaveTheFileAlone) {
  struct Case {
    const char* text;
    const char* want;  // part of the message
  };
  const Case cases[] = {
      {"{not json", "not JSON"},
      {"[1, 2]", "not a JSON object"},
      {R"({"AutoRunCount": 40000})", "\"AutoRunCount\""},
      {R"({"AutoRunCount": "3"})", "\"AutoRunCount\""},
      {R"({"KeepWindow": 1.5})", "\"KeepWindow\""},
      {R"({"Phone1": 5})", "\"Phone1\""},
      {R"({"Password": "\u0100"})", "\"Password\""},
      {R"({"IssueRecord": "too short"})", "\"IssueRecord\""},
      {R"({"IssueList": ["SIBM     nIBM       ", "short"]})", "\"IssueList\""},
      {R"({"IssueList": "SIBM     nIBM       "})", "\"IssueList\""},
  };
  for (const Case& c : cases) {
    Write(c.text);
    SharedBlock block;
    BlockFile file;
    std::string error;
    EXPECT_FALSE(LoadBlock(path_, block, file, error)) << c.text;
    EXPECT_NE(error.find(path_), std::string::npos) << error;
    EXPECT_NE(error.find(c.want), std::string::npos) << error;
    EXPECT_EQ(Read(), c.text);
  }
}

TEST_F(BlockFileTest, MissingFileIsAnError) {
  SharedBlock block;
  BlockFile file;
  std::string error;
  EXPECT_FALSE(LoadBlock(dir_ + "/none.json", block, file, error));
  EXPECT_NE(error.find("none.json"), std::string::npos);
}

}  // namespace
}  // namespace qm
