/*
 * Checks that a block read from disk and written back keeps what the run did not touch, and that
 * malformed blocks are refused with a message that says where. The fixture gives a test its own
 * directory and block file; a test writes raw text there, loads it, may change some shared values,
 * saves, and then examines the resulting file. The BlockFile filled by LoadBlock has to be the one
 * handed to SaveBlock or BlockText, since it holds the values as received. Where the product code
 * bypasses the JSON library for the issue list, the library itself supplies the expected result.
 */
#include "driver/block_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/files.h"

namespace qm {
namespace {

using Json = nlohmann::ordered_json;

// The test directory holds the block and, at times, its temporary copy, and nothing else; the
// permissions test counts its entries and relies on that.
class BlockFileTest : public testing::Test {
 protected:
  // The process id keeps test programs running at the same time out of each other's directory. The
  // block itself is not created here, so a test that needs one must call Write first.
  void SetUp() override {
    dir_ = testing::TempDir() + "/blockfile" + std::to_string(::getpid());
    std::filesystem::create_directories(dir_);
    path_ = dir_ + "/block.json";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The unnamed stream is closed at the end of its statement, so the text is on file before chmod
  // and before a later read. The explicit chmod gives the exact mode, which the umask would
  // otherwise narrow, and also resets it when a loop rewrites an existing file.
  void Write(const std::string& text, mode_t mode = 0600) {
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << text;
    ::chmod(path_.c_str(), mode);
  }
  // Returns the raw bytes with no newline translation, so a comparison with the written text is
  // exact.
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
  // Bytes from 0x80 up need two UTF-8 bytes each in the file and control bytes need escapes, so a
  // full set exercises both directions of the text coding.
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  Json json = Json::object();
  // The keys are deliberately out of alphabetical order, with unknown ones between known ones: a
  // container that sorts its keys, or a writer that puts its own keys first, would fail the order
  // check below.
  json["MenuFirst"] = {{"nested", true}};
  json["LastReply"] = ToJsonText(all);
  // The lowest value of the 16-bit signed range, which has no positive counterpart there.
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
  // The reply is compared after decoding, so the test does not depend on how the file spells a
  // character, as an escape or as UTF-8.
  std::string bytes;
  ASSERT_TRUE(FromJsonText(back["LastReply"].get<std::string>(), bytes));
  EXPECT_EQ(bytes, all);
}

// The issue list is written past the JSON library; the text must be the
// library's own, byte for byte, whether the list is kept, changed, emptied,
// added or absent, and whatever bytes its entries hold.
TEST_F(BlockFileTest, TheIssueListIsWrittenAsTheJsonLibraryWouldWriteIt) {
  // Thirteen entries, starting at 0, 20 and so on up to 240, give 260 bytes. The last one runs
  // from 240 to 255 and then wraps to 0 to 3, so it still has the 20 bytes an entry must have.
  std::vector<std::string> every_byte;  // the 256 bytes over entries of 20
  for (int b = 0; b < 260; b += 20) {
    std::string e;
    for (int k = 0; k < 20; ++k) e += static_cast<char>((b + k) % 256);
    every_byte.push_back(e);
  }
  // Both entries are 20 bytes long; the second holds a quote and backslashes, which the writer
  // must escape.
  const std::vector<std::string> plain = {std::string(20, 'A'), "S IBM     \"q\\uote\\ x"};
  struct Case {
    const char* what;
    bool stored;  // the block file holds a list
    std::vector<std::string> stored_list;
    bool change;
    std::vector<std::string> new_list;
  };
  // The cases "absent" and "kept empty" load as the same empty list but must be written
  // differently: the first may not gain an IssueList key, the second may not lose its empty array.
  const Case cases[] = {
      {"kept", true, every_byte, false, {}},
      {"changed", true, plain, true, every_byte},
      {"emptied", true, every_byte, true, {}},
      {"added", false, {}, true, plain},
      {"absent", false, {}, false, {}},
      {"kept empty", true, {}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Json json = Json::object();
    json["Before"] = "x\ny";
    if (c.stored) {
      Json list = Json::array();
      for (const std::string& e : c.stored_list) list.push_back(ToJsonText(e));
      json["IssueList"] = list;
    }
    // A key of the same name inside another object must not be taken for the block's own list.
    json["After"] = {{"IssueList", Json::array()}};
    Write(json.dump(2));
    SharedBlock block;
    BlockFile file;
    std::string error;
    ASSERT_TRUE(LoadBlock(path_, block, file, error)) << error;
    ASSERT_EQ(block.IssueList, c.stored_list);
    if (c.change) block.IssueList = c.new_list;
    // This value changes in each case, so even a kept list passes through a write that has
    // something new to put in place.
    block.RunOutcome = "done";

    // Assigning to a key that exists keeps its position, while a new key goes to the end. In the
    // case "added" the expected order is therefore Before, After, IssueList, RunOutcome.
    Json want = json;
    if (c.change) {
      Json list = Json::array();
      for (const std::string& e : c.new_list) list.push_back(ToJsonText(e));
      want["IssueList"] = list;
    }
    want["RunOutcome"] = "done";
    EXPECT_EQ(BlockText(file, block), want.dump(2) + "\n");
  }
}

// The issue list is read past the JSON library when it can be; what a block
// yields must be what the library reads, for every spelling of the list.
TEST_F(BlockFileTest, TheIssueListReadsAsTheJsonLibraryReadsIt) {
  const std::string a20(20, 'A');
  // Accepted entries come to 20 bytes after decoding, whatever their length in the file: the
  // second text has eight escapes, two characters in raw UTF-8 and ten letters. Its literal is
  // split after \x80 because the letters A to F would otherwise be read as more hex digits. One
  // text holds the key's name inside another string, where it must not count as a key.
  const std::string cases[] = {
      R"({"IssueList": ["AAAAAAAAAAAAAAAAAAAA", "S IBM     \"q\\uote\\/x"]})",
      "{\"IssueList\":[\"\\u00e9\\u00FF\\u0000\\b\\f\\n\\r\\t\xc3\xa9\xc2\x80" "ABCDEFGHIJ\"]}",
      " {\r\n\t\"A\" : [1, {\"IssueList\": 2}],\n \"IssueList\" :\n [ \"" + a20 + "\" ,\"" + a20 + "\" ] \n}",
      R"({"IssueList": []})",
      R"({"IssueList": ["AAAAAAAAAAAAAAAAAAAA"], "Note": "IssueList\": [1]"})",
      // The library's own verdicts: a later key wins, an escaped key is the
      // key, and what is no list of 20 characters is refused.
      R"({"IssueList": ["BBBBBBBBBBBBBBBBBBBB"], "IssueList": ["AAAAAAAAAAAAAAAAAAAA"]})",
      R"({"Issue\u004cist": ["AAAAAAAAAAAAAAAAAAAA"]})",
      R"({"IssueList": ["AAAAAAAAAAAAAAAAAAA"]})",
      R"({"IssueList": ["AAAAAAAAAAAAAAAAAAAA", 5]})",
      R"({"IssueList": "AAAAAAAAAAAAAAAAAAAA"})",
      R"({"IssueList": ["\u0100AAAAAAAAAAAAAAAAAAA"]})",
      R"({"IssueList": ["AAAAAAAAAAAAAAAAAAAA"], "AutoRunCount": x})",
      R"({"IssueList": ["AAAAAAAAAAAAAAAAAAAA"],})",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    bool want_ok = true;
    std::vector<std::string> want;
    std::string want_error;
    // Works out the verdict with the library alone. The loop stops at the first bad entry, so want
    // may then hold a partial list, which is why it is compared only after a successful parse.
    try {
      const Json j = Json::parse(text);
      if (j.contains("IssueList")) {
        const Json& list = j["IssueList"];
        want_ok = list.is_array();
        for (size_t i = 0; want_ok && i < list.size(); ++i) {
          std::string bytes;
          // The size is taken after decoding, since a character from U+0080 to U+00FF is one byte
          // of the block but two of the UTF-8 text.
          want_ok = list[i].is_string() && FromJsonText(list[i].get<std::string>(), bytes) &&
                    bytes.size() == 20;
          want.push_back(bytes);
        }
        want_error = "key \"IssueList\" must be";
      }
    } catch (const Json::exception&) {
      want_ok = false;
      // The texts with syntax errors are single lines, so the line number is fixed; the column is
      // left open.
      want_error = "not JSON: syntax error at line 1, column ";
    }
    SharedBlock block;
    Json json;
    std::string error;
    const bool ok = ParseBlock(text, block, json, error);
    EXPECT_EQ(ok, want_ok) << error;
    if (ok) {
      EXPECT_EQ(block.IssueList, want);
    }
    if (!ok) {
      // Searching backwards from position 0 can match only at the start, so this tests for a
      // prefix.
      EXPECT_EQ(error.rfind(want_error, 0), 0u) << error;
    }
  }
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
  // Mode 0664 loses the read bit for others and keeps the group's, giving 0660. The mask drops the
  // file type bits that stat reports along with the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0660u);
  // The temporary file is gone: only the block is left.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
}

TEST_F(BlockFileTest, BadBlocksNameTheFileAndTheKeyAndLeaveTheFileAlone) {
  struct Case {
    const char* text;
    const char* want;  // part of the message
  };
  // The numbers fail by range (40000 is above 32767), by type and by having a fraction. In the
  // first list the opening entry has the right 20 characters, so the refusal must come from the
  // second.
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
    // A refused block must stay byte for byte as the menu program left it.
    EXPECT_EQ(Read(), c.text);
  }
}

// Gives depth arrays one inside the other, the innermost empty: Nested(2) is "[[]]".
std::string Nested(int depth) {
  return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
}

TEST_F(BlockFileTest, DeepBlocksAreRefusedNamingTheirKeyAndTheLimit) {
  // The block object is itself a level, so under the limit of 256 a value may nest 255 deep:
  // Nested(255) makes 256 levels and passes, Nested(256) makes 257 and is refused. A bare array
  // has no key, so the message speaks of the block.
  const struct {
    std::string text;
    bool ok;
    const char* want;
  } cases[] = {
      // Deep enough to exhaust a recursing reader's or writer's stack.
      {R"({"Password":"DEMO123456","MenuData":)" + Nested(100000) + "}", false,
       "key \"MenuData\" nests deeper than 256 levels"},
      {R"({"IssueList":)" + Nested(300) + "}", false, "key \"IssueList\" nests deeper"},
      {Nested(300), false, "the block nests deeper than 256 levels"},
      // Brackets inside a text are no nesting.
      {R"({"MenuData":")" + std::string(1000, '[') + R"("})", true, ""},
      // A menu program's own values of any reasonable depth come back.
      {R"({"MenuData":)" + Nested(17) + "}", true, ""},
      {R"({"MenuData":)" + Nested(255) + "}", true, ""},
      {R"({"MenuData":)" + Nested(256) + "}", false, "key \"MenuData\" nests deeper"},
  };
  for (const auto& c : cases) {
    Write(c.text);
    SharedBlock block;
    BlockFile file;
    std::string error;
    EXPECT_EQ(LoadBlock(path_, block, file, error), c.ok) << c.text.substr(0, 40);
    EXPECT_NE(error.find(c.want), std::string::npos) << error;
    if (c.ok) {
      block.TaskRecord = "changed";  // written back with the deep value beside it
      ASSERT_TRUE(SaveBlock(file, block, error)) << error;
      Json want = Json::parse(c.text);
      want["TaskRecord"] = "changed";
      // Parsed values are compared because the write-back lays the text out anew.
      EXPECT_EQ(Json::parse(Read()), want);
    }
  }
}

// A text longer than its use allows is refused before the run starts: a
// modem string of a megabyte would be sent a paced character at a time.
TEST_F(BlockFileTest, TextsLongerThanTheirUseAreRefusedNamingTheKeyAndTheBound) {
  const struct {
    const char* key;
    size_t bound;
  } cases[] = {
      {"Phone1", 80},        {"Phone2", 80},        {"DialPrefix", 80},
      {"ConnectText", 80},   {"HangUpCommand", 80}, {"ResetCommand", 80},
      {"Password", 32},      {"BaudCode", 8},       {"ComPort", 8},
      {"DialMode", 8},       {"Cr", 8},             {"EscKey", 8},
      {"NextPageKey", 8},    {"RestartKey", 8},     {"AbortMark", 8},
      {"ServiceName", 80},   {"TymnetLoginText", 80}, {"TelenetHostCommand", 80},
      {"DataPath", 4096},    {"HistoryPath", 4096}, {"IssueFile", 4096},
      {"AutoRunText", 255},  {"LastReply", 65536},  {"RunOutcome", 80},
      {"LineError", 1024},   {"TaskRecord", 294905},
  };
  for (const auto& c : cases) {
    // Tries the longest text allowed, one character more, and 1048576 characters, which is above
    // the largest bound here. For Phone1 that means 80 passes and 81 is refused.
    for (const size_t length : {c.bound, c.bound + 1, size_t{1} << 20}) {
      Json json = Json::object();
      json[c.key] = std::string(length, '9');
      Write(json.dump());
      SharedBlock block;
      BlockFile file;
      std::string error;
      const bool within = length <= c.bound;
      EXPECT_EQ(LoadBlock(path_, block, file, error), within) << c.key << " of " << length;
      if (!within) {
        EXPECT_NE(error.find(std::string("key \"") + c.key + "\" is longer than " +
                             std::to_string(c.bound) + " characters"),
                  std::string::npos)
            << error;
      }
    }
  }
}

TEST_F(BlockFileTest, ASyntaxErrorSaysWhere) {
  Write("{\n  \"Password\": \"DEMO123456\",\n  \"Phone1\" \"25550102\"\n}\n");
  SharedBlock block;
  BlockFile file;
  std::string error;
  EXPECT_FALSE(LoadBlock(path_, block, file, error));
  // The parser stops at the end of the string it did not expect.
  EXPECT_NE(error.find("line 3, column 21"), std::string::npos) << error;
}

// Found by fuzzing the block reader: a number no value can hold made the
// parser throw past the reader, and the program ended on an uncaught
// exception instead of refusing the block.
TEST_F(BlockFileTest, ANumberTooLargeForAnyValueIsRefused) {
  // The values exceed the largest double, about 1.8e308. They stand alone, under a known key and
  // inside an array, as the refusal must not depend on where the number is.
  for (const char* text : {"92e792", "{\"AutoRunCount\": 1e999}", "[-1e400]"}) {
    SharedBlock block;
    nlohmann::ordered_json json;
    std::string error;
    EXPECT_FALSE(ParseBlock(text, block, json, error)) << text;
    EXPECT_NE(error.find("not JSON"), std::string::npos) << text << ": " << error;
  }
}

TEST_F(BlockFileTest, APathWithANulByteIsRefused) {
  for (const char* key : {"IssueFile", "DataPath", "HistoryPath"}) {
    Json json = Json::object();
    // The explicit length carries the string past the NUL; built from the bare literal it would
    // end at "issues.dat" and there would be nothing to refuse.
    json[key] = std::string("issues.dat\0../../other", 23);
    Write(json.dump());
    SharedBlock block;
    BlockFile file;
    std::string error;
    EXPECT_FALSE(LoadBlock(path_, block, file, error)) << key;
    EXPECT_NE(error.find(std::string("key \"") + key + "\" must not hold a NUL"), std::string::npos)
        << error;
  }
}

TEST_F(BlockFileTest, ACopyLeftByAKilledWriteBackIsRemovedByTheNextRun) {
  Write(R"({"Password":"DEMO123456"})");
  // A half-written copy, broken off in the middle of the JSON. The block beside it is whole, so
  // loading must succeed and ignore the copy's content.
  std::ofstream(TemporaryPathFor(path_)) << R"({"Password":"DEMO123456","half":)";
  SharedBlock block;
  BlockFile file;
  std::string error;
  ASSERT_TRUE(LoadBlock(path_, block, file, error)) << error;
  EXPECT_FALSE(std::filesystem::exists(TemporaryPathFor(path_)));

  // A copy left behind does not stop the next write-back either.
  std::ofstream(TemporaryPathFor(path_)) << "left";
  block.TaskRecord = "done";
  ASSERT_TRUE(SaveBlock(file, block, error)) << error;
  EXPECT_EQ(Json::parse(Read())["TaskRecord"], "done");
  EXPECT_FALSE(std::filesystem::exists(TemporaryPathFor(path_)));
}

TEST_F(BlockFileTest, MissingFileIsAnError) {
  SharedBlock block;
  BlockFile file;
  std::string error;
  // The directory exists but the file does not, and the message must still name the file.
  EXPECT_FALSE(LoadBlock(dir_ + "/none.json", block, file, error));
  EXPECT_NE(error.find("none.json"), std::string::npos);
}

}  // namespace
}  // namespace qm
