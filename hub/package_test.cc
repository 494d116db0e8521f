/*
 * Checks the package functions by the exact text they yield and by the files they leave on disk.
 * The folder tests go through InitPackage first, then write a task or plant a continuation record,
 * and read the result back. Fixed dates are passed in, so that the sample futures and the expected
 * records do not depend on the day of the run.
 */
#include "hub/package.h"
#include "platform/dates.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "driver/block_file.h"

namespace hub {
namespace {

Task MakeTask(const char* letter, const char* date, const char* parameters = "",
              bool automated = false) {
  Task t;
  t.letter = letter;
  t.date = date;
  t.parameters = parameters;
  t.automated = automated;
  return t;
}

TEST(PackageTest, TaskRecordForEachLetterKind) {
  struct Case {
    Task task;
    size_t count;
    std::string want;
  };
  // A quote letter takes date and count, parameters replace both, and any other letter stands
  // alone even though a date is set.
  const Case cases[] = {
      {MakeTask("C", "12/22/26"), 14, "C12/22/2614"},
      {MakeTask("X", "01/05/27", "", true), 3, "X01/05/273"},
      {MakeTask("n", "12/22/26"), 14, "n"},
      {MakeTask("T", "12/22/26", "1NONE."), 14, "T1NONE."},
      {MakeTask("s", "12/22/26"), 14, "s"},
  };
  for (const Case& c : cases) EXPECT_EQ(TaskRecordFor(c.task, c.count), c.want) << c.task.letter;
}

TEST(PackageTest, IssueEntryTakesTypeNameNewsFlagAndSymbol) {
  const SampleIssue ibm{'S', "IBM", true, "IBM"};
  const std::string record = IssueRecordFor(ibm);
  ASSERT_EQ(record.size(), 71u);
  // Twenty bytes: the type, the name filled to 8, the news flag, the symbol filled to 10.
  EXPECT_EQ(IssueEntryFor(record), "SIBM     nIBM       ");
}

TEST(PackageTest, InitThenWriteTaskGivesABlockQmlinkAccepts) {
  const std::string dir = testing::TempDir() + "/hubpkg" + std::to_string(::getpid());
  // A folder left by an earlier run with the same process number would make InitPackage return
  // kExists.
  std::filesystem::remove_all(dir);
  std::string error;
  ASSERT_EQ(InitPackage(dir, false, qm::DateToDay("12/22/26"), error), InitResult::kCreated) << error;
  ASSERT_TRUE(WriteTask(dir, MakeTask("C", "12/22/26", "", true), error)) << error;

  std::ifstream in(dir + "/block.json");
  std::ostringstream text;
  text << in.rdbuf();
  qm::SharedBlock block;
  nlohmann::ordered_json json;
  ASSERT_TRUE(qm::ParseBlock(text.str(), block, json, error)) << error;
  // One entry for each issue: its daily record.
  size_t daily = 0;
  for (const SampleIssue& issue : SampleIssues(qm::DateToDay("12/22/26"))) daily += issue.period == 'D' ? 1 : 0;
  EXPECT_EQ(daily, 14u);
  EXPECT_EQ(block.IssueList.size(), daily);
  EXPECT_EQ(block.TaskRecord, "C12/22/26" + std::to_string(daily));
  EXPECT_EQ(block.AutoRunCount, 1);
  EXPECT_TRUE(std::filesystem::exists(block.IssueFile));
  // The file holds every period, 18 records of 71 bytes or 1278 in all, while the issue list has
  // the 14 daily ones.
  EXPECT_EQ(std::filesystem::file_size(block.IssueFile), 71 * SampleIssues(qm::DateToDay("12/22/26")).size());
  // WriteTask does not set this key, so its value shows that the rest of the block is carried
  // through.
  EXPECT_EQ(json["MenuColor"], 3);
  const auto perms = std::filesystem::status(dir + "/block.json").permissions();
  // The block holds a password, so users other than owner and group must get no access.
  EXPECT_EQ(perms & std::filesystem::perms::others_all, std::filesystem::perms::none);
  std::filesystem::remove_all(dir);
}

TEST(PackageTest, AContinuationRecordBecomesAnXTask) {
  const std::string dir = testing::TempDir() + "/hubcont" + std::to_string(::getpid());
  std::filesystem::remove_all(dir);
  std::string error;
  ASSERT_EQ(InitPackage(dir, false, qm::DateToDay("12/22/26"), error), InitResult::kCreated) << error;
  qm::SharedBlock block;
  Json json;
  ASSERT_TRUE(ReadBlock(dir, block, json, error)) << error;
  Task task;
  EXPECT_FALSE(ReadContinuation(block, task, error));  // none yet

  const std::string a = "SIBM     nIBM       ", b = "XDOWIND   IND       ";
  // The unnamed stream closes at the end of the statement, so the record is on disk before
  // ReadContinuation opens it.
  std::ofstream(dir + "/data/lastupdt.dat", std::ios::binary) << "X12/22/26" << a << b;
  ASSERT_TRUE(ReadContinuation(block, task, error)) << error;
  EXPECT_EQ(task.letter, "X");
  ASSERT_TRUE(task.issues.has_value());
  EXPECT_EQ(*task.issues, (std::vector<std::string>{a, b}));
  // The count is that of the entries still to price, here two, put straight after the date.
  EXPECT_EQ(TaskRecordFor(task, task.issues->size()), "X12/22/262");

  // Opening truncates the earlier record. Five bytes do not make a 20-byte entry, so the record is
  // refused.
  std::ofstream(dir + "/data/lastupdt.dat", std::ios::binary) << "X12/22/26" << "short";
  EXPECT_FALSE(ReadContinuation(block, task, error));
  EXPECT_NE(error.find("lastupdt.dat"), std::string::npos);

  // A history task's record is the next task whole, told by its letter.
  const std::string entries("DS\x01\x00\x18Q4Q\x03", 9);
  // entries was built with its length, 9, so its zero byte is written too and must come back
  // unchanged.
  std::ofstream(dir + "/data/lastupdt.dat", std::ios::binary) << "N " << entries;
  Task history;
  ASSERT_TRUE(ReadContinuation(block, history, error)) << error;
  EXPECT_EQ(TaskRecordFor(history, 0), "N " + entries);
  std::ofstream(dir + "/data/lastupdt.dat", std::ios::binary) << "s " << entries;
  // The same Task is used again: the letter and the parameters of the "N" record must both be
  // replaced.
  ASSERT_TRUE(ReadContinuation(block, history, error)) << error;
  EXPECT_EQ(TaskRecordFor(history, 0), "s " + entries);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace hub

namespace hub {
namespace {

// The sample futures are contracts that trade on the day the package is made
// and a month or more after: a package made next year must not start with
// contracts that expired.
TEST(FrontContractTest, TheFirstCycleMonthTwoMonthsOnOrLater) {
  // The day of the month plays no part: 11/01 leads to January. From 12/01/99 the year passes the
  // century and is written 00.
  const struct {
    const char* date;
    const char* crude;
    const char* gold;
  } cases[] = {
      {"12/24/26", "CLG27", "GCG27"},
      {"11/01/26", "CLF27", "GCG27"},
      {"06/15/27", "CLQ27", "GCQ27"},
      {"01/31/27", "CLH27", "GCJ27"},
      {"12/01/99", "CLG00", "GCG00"},
  };
  for (const auto& c : cases) {
    const int16_t day = qm::DateToDay(c.date);
    EXPECT_EQ(FrontContract("CL", "FGHJKMNQUVXZ", day), c.crude) << c.date;
    EXPECT_EQ(FrontContract("GC", "GJMQVZ", day), c.gold) << c.date;
  }
  // Looks for the symbol with its digit in the tenth place, as SampleIssues pads it.
  bool found = false;
  for (const SampleIssue& i : SampleIssues(qm::DateToDay("12/24/26")))
    found = found || i.symbol == "CLG27    4";
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace hub
