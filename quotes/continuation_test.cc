#include "quotes/continuation.h"

#include <string>

#include "gtest/gtest.h"
#include "line/wait.h"
#include "quotes/quote_testing.h"

namespace qm {
namespace {

using testing_quotes::Entry;
using testing_quotes::QuoteTaskTest;

class ContinuationTest : public QuoteTaskTest {
 protected:
  ContinuationTest() {
    for (int k = 1; k <= 10; ++k) {
      const std::string n = std::to_string(k);
      shared.IssueList.push_back(Entry('S', "ISSUE" + n, "SYM" + n, k % 2 ? 'n' : ' '));
    }
    task.issue_count = 10;
    shared.TaskRecord = "C12/22/2610";
  }
  std::string Record() { return fake.files["data/lastupdt.dat"]; }
};

TEST_F(ContinuationTest, TheRecordHoldsTheLetterTheDateAndTheRestOfTheList) {
  SaveContinuation(run, task, 4);
  std::string want = "X12/22/26";
  for (int k = 4; k <= 10; ++k) want += shared.IssueList[static_cast<size_t>(k - 1)];
  EXPECT_EQ(Record(), want);
  EXPECT_EQ(Record().size(), 149u);
  EXPECT_EQ(Record().substr(9, 20), "SISSUE4   SYM4      ");
  EXPECT_FALSE(IsOpen(fake, kChannelFile));
}

TEST_F(ContinuationTest, AStopAtTheLastIssueLeavesOneEntryInPlaceOfALongerRecord) {
  fake.files["data/lastupdt.dat"] = std::string(500, 'z');
  SaveContinuation(run, task, 10);
  EXPECT_EQ(Record(), "X12/22/26SISSUE10  SYM10     ");
  EXPECT_EQ(Record().size(), 29u);
}

TEST_F(ContinuationTest, ARecordThatCannotBeWrittenWholeIsNotLeftBehind) {
  fake.files["data/lastupdt.dat"] = "X12/21/26OLD";
  fake.disk_free = 100;  // less than the 149 bytes
  SaveContinuation(run, task, 4);
  EXPECT_EQ(fake.files.count("data/lastupdt.dat"), 0u);
  EXPECT_FALSE(IsOpen(fake, kChannelFile));
}

TEST_F(ContinuationTest, DeletingAMissingRecordIsNoFailure) {
  int failures = 0;
  task.handler = [&](int16_t, int16_t) {
    ++failures;
    return Resume::kNext;
  };
  DeleteContinuation(run, task);
  EXPECT_EQ(failures, 0);
  fake.files["data/lastupdt.dat"] = "X";
  DeleteContinuation(run, task);
  EXPECT_EQ(fake.files.count("data/lastupdt.dat"), 0u);
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace qm
