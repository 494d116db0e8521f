#include "history/history_task.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "history/history_testing.h"
#include "line/wait.h"

namespace qm {
namespace {

using testing_history::Answer;
using testing_history::Day;
using testing_history::Entry;
using testing_history::FileOf;
using testing_history::HistoryTest;
using testing_history::Issue;
using testing_history::kLastUpdate;
using testing_history::Page;
using testing_history::QuoteLine;
using testing_history::QuotePage;
using testing_history::Rec;
using testing_history::TaskOf;

std::string Handed(const TaskResult& r) { return (r.line_lost ? "h" : " ") + r.notes; }

class RunHistoryTaskTest : public HistoryTest {
 protected:
  TaskResult Run(const std::string& record) {
    shared.TaskRecord = record;
    TaskResult r = RunHistoryTask(run);
    EXPECT_FALSE(IsOpen(fake, kChannelFile));
    return r;
  }
  HistoryEntry EntryOf(const std::string& record, size_t k) { return EntryAt(record, k); }
};

TEST_F(RunHistoryTaskTest, ADailyStockIsFetchedMergedAndWrittenThenTheRecordIsDeleted) {
  Issues({Issue("IBM", 'S', "IBM")});
  fake.files[kLastUpdate] = "N an older record";
  service.On(";IBM P1", QuotePage({QuoteLine("12/21/26", "125.50", "123.25", "124.75", "45123"),
                                   QuoteLine("12/18/26", "124", "122 1/2", "123", "40000"),
                                   QuoteLine("12/17/26", "123", "121", "122", "39000")}));
  const TaskResult r = Run(TaskOf({Entry('D', 'S', 1, "12/17/26", "12/21/26")}));

  EXPECT_EQ(service.requests, (std::vector<std::string>{";IBM P1"}));
  EXPECT_EQ(Handed(r), " ");
  EXPECT_EQ(r.hand_back, "");
  const std::vector<PriceRecord> records = Records("history/IBM.SQD");
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].day, Day("12/17/26"));
  EXPECT_EQ(records[1].low, 122.5f);
  EXPECT_EQ(records[2].day, Day("12/21/26"));
  EXPECT_EQ(records[2].high, 125.5f);
  EXPECT_EQ(records[2].close, 124.75f);
  EXPECT_EQ(records[2].volume, 45123);
  const IssueRecord issue = IssueAt(1);
  EXPECT_EQ(issue.record_count, 3);
  EXPECT_EQ(issue.first_day, Day("12/17/26"));
  EXPECT_EQ(issue.last_day, Day("12/21/26"));
  EXPECT_EQ(LastUpdate(), "(none)");
  EXPECT_EQ(shared.UpdateFlag, -1);
}

}  // namespace
}  // namespace qm
