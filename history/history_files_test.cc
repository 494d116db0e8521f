#include "history/history_files.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "history/history_task.h"
#include "history/history_testing.h"
#include "line/wait.h"

namespace qm {
namespace {

using testing_history::Day;
using testing_history::Entry;
using testing_history::FileOf;
using testing_history::HistoryTest;
using testing_history::Issue;
using testing_history::kIssueFile;
using testing_history::kLastUpdate;
using testing_history::QuoteLine;
using testing_history::QuotePage;
using testing_history::Rec;
using testing_history::TaskOf;

constexpr char kIbm[] = "history/IBM.SQD";
constexpr char kGe[] = "history/GE.SQD";
constexpr char kOlderRecord[] = "N an older record";

// Two issues: IBM's new days overlap its stored ones, so its file is
// rewritten; GE's follow its stored ones, so its file is extended.
class HistoryFilesTest : public HistoryTest {
 protected:
  void SetUpPackage() {
    IssueRecord ibm = Issue("IBM", 'S', "IBM");
    ibm.record_count = 4;
    ibm.first_day = Day("12/14/26");
    ibm.last_day = Day("12/17/26");
    IssueRecord ge = Issue("GE", 'S', "GE");
    ge.record_count = 3;
    ge.first_day = Day("11/25/26");
    ge.last_day = Day("11/30/26");
    Issues({ibm, ge});
    stored_ibm = {Rec("12/14/26", 10, 11, 9, 100), Rec("12/15/26", 11, 12, 10, 110),
                  Rec("12/16/26", 12, 13, 11, 120), Rec("12/17/26", 13, 14, 12, 130)};
    // Two records beyond the count: left from an older, longer history.
    fake.files[kIbm] = FileOf('4', stored_ibm) +
                       FileOf('4', {Rec("12/18/26", 1, 1, 1, 1), Rec("12/21/26", 2, 2, 2, 2)});
    stored_ge = {Rec("11/25/26", 50, 51, 49, 5), Rec("11/27/26", 51, 52, 50, 5),
                 Rec("11/30/26", 52, 53, 51, 5)};
    fake.files[kGe] = FileOf('4', stored_ge);
    fake.files[kLastUpdate] = kOlderRecord;
    Serve();
    record = TaskOf({Entry('D', 'S', 1, "12/01/26", "12/21/26"),
                     Entry('D', 'S', 2, "12/01/26", "12/21/26")});
  }
  void Serve() {
    service.On(";IBM P1", QuotePage({QuoteLine("12/21/26", "15", "13", "14", "200"),
                                     QuoteLine("12/17/26", "14", "12", "13", "130"),
                                     QuoteLine("12/01/26", "9", "7", "8", "90")}));
    service.On(";GE P1", QuotePage({QuoteLine("12/21/26", "55", "53", "54", "7"),
                                    QuoteLine("12/01/26", "53", "51", "52", "6"),
                                    QuoteLine("11/30/26", "53", "51", "52", "5")}));
  }
  TaskResult Run() {
    shared.TaskRecord = record;
    return RunHistoryTask(run);
  }
  // A new start for a loop's next run: nothing stored, nothing on its way
  // on the line, no failure remembered, a service with nothing queued.
  void Afresh() {
    fake.on_file_op = nullptr;
    fake.write_errors.clear();
    fake.disk_free = -1;
    CloseAllFiles(fake);
    fake.files.clear();
    fake.CloseLine();
    fake.Advance(60);  // whatever was on its way arrives on a closed line
    fake.OpenLine(LineSettings{});
    service = testing_history::Service();
    service.Attach(fake);
    run.State<CommFailures>() = CommFailures{};
    SetUpPackage();
  }

  // The records the next run loads for issue n (by its record on disk): all
  // with days, and every record stored before among them.
  void ExpectNoRecordLost(int n, const char* path, const std::vector<PriceRecord>& stored) {
    const IssueRecord r = IssueAt(n);
    HistoryColumns columns;
    columns.Size(Day("12/31/26") - Day("01/01/26"));
    const LoadedHistory loaded = LoadHistory(fake, path, r.field_code, 'D', r.record_count,
                                             Day("01/01/26"), columns, r.last_day);
    EXPECT_FALSE(loaded.short_file) << path;
    EXPECT_EQ(loaded.left_out, 0) << path;
    for (const PriceRecord& s : stored) {
      const auto row = static_cast<size_t>(s.day - Day("01/01/26"));
      ASSERT_EQ(columns.day[row], s.day) << path << " lost " << DayToDate(s.day);
      EXPECT_EQ(columns.close[row], s.close) << path << " " << DayToDate(s.day);
    }
  }

  // The file steps of a whole run from the package as SetUpPackage makes it.
  int FileStepsOfARun() {
    SetUpPackage();
    int ops = 0;
    fake.on_file_op = [&](const char*, const std::string&) { ++ops; };
    EXPECT_EQ(Run().notes, "");
    fake.on_file_op = nullptr;
    return ops;
  }
  // A run stopped before file step stop, as a kill would stop it.
  void RunStoppedAt(int stop) {
    struct Killed {};
    int seen = 0;
    fake.on_file_op = [&](const char*, const std::string&) {
      if (seen++ == stop) throw Killed{};
    };
    EXPECT_THROW(Run(), Killed);
    fake.on_file_op = nullptr;
  }
  // The files of a run never stopped.
  void KeepWhole() {
    whole_ibm = fake.files[kIbm];
    whole_ge = fake.files[kGe];
    whole_issues = fake.files[kIssueFile];
  }
  // The next run, from the record the stopped one saved (or, if even that
  // could not be written, the run's own), finishes the work to those files.
  void ExpectResumedToWhole() {
    const std::string saved = LastUpdate();
    ASSERT_TRUE(saved == kOlderRecord || saved.size() == record.size()) << saved;
    run.State<CommFailures>() = CommFailures{};
    service = testing_history::Service();
    service.Attach(fake);
    Serve();
    if (saved.size() == record.size()) record = saved;
    ASSERT_EQ(Run().notes, "");
    EXPECT_EQ(fake.files[kIbm], whole_ibm);
    EXPECT_EQ(fake.files[kGe], whole_ge);
    EXPECT_EQ(fake.files[kIssueFile], whole_issues);
  }

  std::vector<PriceRecord> stored_ibm, stored_ge;
  std::string record;
  std::string whole_ibm, whole_ge, whole_issues;
};

TEST_F(HistoryFilesTest, AnAppendedFileIsExtendedInPlaceAndSyncedBeforeItsIssueRecord) {
  SetUpPackage();
  const std::string before = fake.files[kGe];
  std::vector<std::string> ops;
  fake.on_file_op = [&](const char* op, const std::string& path) {
    if (path == kGe || path == kIssueFile) ops.push_back(std::string(op) + " " + path);
  };
  EXPECT_EQ(Run().notes, "");
  // Both records wait for the group's files.
  const std::vector<std::string> ge_ops(ops.end() - 6, ops.end());
  EXPECT_EQ(ge_ops, (std::vector<std::string>{"write history/GE.SQD", "open history/GE.SQD",
                                              "sync history/GE.SQD", "write issues.dat",
                                              "write issues.dat", "sync issues.dat"}));
  EXPECT_EQ(fake.files[kGe].substr(0, before.size()), before);
  const std::vector<PriceRecord> records = Records(kGe);
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[3].day, Day("12/01/26"));
  EXPECT_EQ(records[4].close, 54.0f);
  const IssueRecord ge = IssueAt(2);
  EXPECT_EQ(ge.record_count, 5);
  EXPECT_EQ(ge.first_day, Day("11/25/26"));
  EXPECT_EQ(ge.last_day, Day("12/21/26"));
}

TEST_F(HistoryFilesTest, ARewrittenFileGoesBesideItselfAndKeepsTheRecordsBeyondItsCount) {
  SetUpPackage();
  fake.files.erase(kLastUpdate);
  const std::string before = fake.files[kIbm];
  std::vector<std::string> ops;
  fake.on_file_op = [&](const char* op, const std::string& path) {
    if (path == kIbm || path == std::string(kIbm) + ".tmp") ops.push_back(std::string(op) + " " + path);
  };
  EXPECT_EQ(Run().notes, "");
  EXPECT_EQ(ops, (std::vector<std::string>{"open history/IBM.SQD", "open history/IBM.SQD",
                                           "open history/IBM.SQD.tmp", "write history/IBM.SQD.tmp",
                                           "sync history/IBM.SQD.tmp", "rename history/IBM.SQD"}));
  const std::vector<PriceRecord> records = Records(kIbm);
  // 12/01, the four stored days (12/17 as the page gives it), 12/21; then
  // what lay beyond six records stays.
  ASSERT_EQ(records.size(), 6u);
  EXPECT_EQ(records[0].day, Day("12/01/26"));
  EXPECT_EQ(records[1].close, 10.0f);
  EXPECT_EQ(records[4].day, Day("12/17/26"));
  EXPECT_EQ(records[5].day, Day("12/21/26"));
  EXPECT_EQ(IssueAt(1).record_count, 6);
  EXPECT_EQ(IssueAt(1).first_day, Day("12/01/26"));

  // A rewrite with fewer records than the file holds leaves the rest.
  IssueRecord ibm = IssueAt(1);
  ibm.record_count = 2;
  ibm.first_day = Day("12/14/26");
  ibm.last_day = Day("12/15/26");
  Issues({ibm, IssueAt(2)});
  fake.files[kIbm] = FileOf('4', {stored_ibm[0], stored_ibm[1]}) + before.substr(36);
  record = TaskOf({Entry('D', 'S', 1, "12/14/26", "12/15/26")});
  service.On(";IBM P1", QuotePage({QuoteLine("12/15/26", "12", "10", "11.5", "110"),
                                   QuoteLine("12/14/26", "11", "9", "10", "100")}));
  EXPECT_EQ(Run().notes, "");
  EXPECT_EQ(IssueAt(1).record_count, 2);
  EXPECT_EQ(fake.files[kIbm].substr(36), before.substr(36));
  EXPECT_EQ(Records(kIbm)[1].close, 11.5f);
}

// The issue record counts records its file does not hold (the file deleted
// or cut, HistoryPath changed): the issue is noted "F" and fetched whole
// again from its first stored day, and no record of day 0 is written.
TEST_F(HistoryFilesTest, AFileShorterThanItsCountIsFetchedWholeNeverAppendedTo) {
  for (const bool missing : {true, false}) {
    SCOPED_TRACE(missing ? "missing" : "cut short");
    Afresh();
    if (missing) {
      fake.files.erase(kGe);
    } else {
      fake.files[kGe] = FileOf('4', {stored_ge[0]});
    }
    record = TaskOf({Entry('D', 'S', 2, "12/01/26", "12/21/26")});
    service = testing_history::Service();
    service.Attach(fake);
    service.On(";GE P1", testing_history::QuotePage({QuoteLine("12/21/26", "55", "53", "54", "7"),
                                                     QuoteLine("12/01/26", "53", "51", "52", "6"),
                                                     QuoteLine("11/30/26", "53", "51", "52", "5"),
                                                     QuoteLine("11/27/26", "52", "50", "51", "5"),
                                                     QuoteLine("11/25/26", "51", "49", "50", "5")}));
    EXPECT_EQ(Run().notes, "GE_DS     F");
    const std::vector<PriceRecord> records = Records(kGe);
    std::vector<std::string> days;
    for (const PriceRecord& r : records) days.push_back(DayToDate(r.day));
    EXPECT_EQ(days, (std::vector<std::string>{"11/25/26", "11/27/26", "11/30/26", "12/01/26", "12/21/26"}));
    const IssueRecord ge = IssueAt(2);
    EXPECT_EQ(ge.record_count, 5);
    EXPECT_EQ(ge.first_day, Day("11/25/26"));
    EXPECT_EQ(ge.last_day, Day("12/21/26"));
  }
}

// lastupdt.dat is replaced after each group of issues, the issue records
// of the group synced before it: a stop within a group has the next run
// fetch the group's issues again, never more. A group ends after
// kIssuesPerCheckpoint issues, or kCheckpointSeconds of the run.
TEST_F(HistoryFilesTest, LastupdtDatFollowsEveryGroupOfIssues) {
  const int issues = kIssuesPerCheckpoint + 3;
  std::vector<IssueRecord> records;
  std::string task = "N ";
  for (int k = 0; k < issues; ++k) {
    const std::string name = "S" + std::to_string(k);
    records.push_back(Issue(name, 'S', name));
    task += Entry('D', 'S', static_cast<int16_t>(k + 1), "12/21/26", "12/21/26");
    service.On(";" + name + " 12/21/26", testing_history::QuotePage({QuoteLine("12/21/26", "15", "13", "14", "200")}));
  }
  std::string bytes;
  for (const IssueRecord& r : records) bytes += EncodeIssueRecord(r);
  fake.files[kIssueFile] = bytes;
  CloseFile(fake, kChannelIssues);
  OpenFile(fake, kChannelIssues, kIssueFile, FileMode::kRandom, static_cast<int32_t>(kIssueRecordLength));
  fake.files[kLastUpdate] = kOlderRecord;
  std::vector<std::string> saved;
  std::vector<std::string> ops;
  fake.on_file_op = [&](const char* op, const std::string& path) {
    if (path == kIssueFile || path == kLastUpdate) ops.push_back(std::string(op) + " " + path);
    if (std::string(op) == "rename" && path == kLastUpdate)
      saved.push_back(fake.files[std::string(kLastUpdate) + ".tmp"]);
  };
  shared.TaskRecord = task;
  EXPECT_EQ(RunHistoryTask(run).notes, "");
  ASSERT_EQ(saved.size(), 1u);
  for (int k = 0; k < issues; ++k)
    EXPECT_EQ(EntryAt(saved[0], static_cast<size_t>(k)).state, k < kIssuesPerCheckpoint ? ' ' : 'S') << k;
  // Each record written in place; the IssueFile synced once before the
  // record is saved and once before it is deleted at the end.
  const auto count = [&](const std::string& what) { return std::count(ops.begin(), ops.end(), what); };
  EXPECT_EQ(count("write issues.dat"), issues);
  EXPECT_EQ(count("sync issues.dat"), 2);
  EXPECT_EQ(LastUpdate(), "(none)");

  // On a line slow enough, every issue ends a group.
  Afresh();
  saved.clear();
  fake.on_file_op = [&](const char* op, const std::string& path) {
    if (std::string(op) == "rename" && path == kLastUpdate)
      saved.push_back(fake.files[std::string(kLastUpdate) + ".tmp"]);
  };
  service = testing_history::Service();
  service.Attach(fake);
  service.On(";IBM P1", testing_history::Answer{QuotePage({QuoteLine("12/21/26", "15", "13", "14", "200"),
                                                          QuoteLine("12/17/26", "14", "12", "13", "130"),
                                                          QuoteLine("12/01/26", "9", "7", "8", "90")}),
                                               false, kCheckpointSeconds});
  service.On(";GE P1", testing_history::Answer{QuotePage({QuoteLine("12/21/26", "55", "53", "54", "7"),
                                                         QuoteLine("12/01/26", "53", "51", "52", "6"),
                                                         QuoteLine("11/30/26", "53", "51", "52", "5")}),
                                              false, kCheckpointSeconds});
  EXPECT_EQ(Run().notes, "");
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(EntryAt(saved[0], 0).state, ' ');
  EXPECT_EQ(EntryAt(saved[0], 1).state, 'S');
  EXPECT_EQ(EntryAt(saved[1], 1).state, ' ');
}

TEST_F(HistoryFilesTest, EachFailureOfAFileStopsTheTaskWithItsNoteAndSavesTheRecordOnce) {
  // The failure's note, then one that names the file and the reason (in
  // place of a number the notes could only call an unknown problem).
  const std::string ibm_tmp = "IBM_DS    xcannot write history/IBM.SQD.tmp: ";
  const struct {
    int16_t code;
    const char* path;
    std::string notes;
  } cases[] = {
      {kErrDiskFull, "history/IBM.SQD.tmp", "IBM_DS    !" + ibm_tmp + "disk full\r"},
      {kErrWriteProtected, "history/IBM.SQD.tmp",
       "IBM_DS    @" + ibm_tmp + "disk write-protected\r"},
      {kErrMedia, "history/IBM.SQD.tmp", "IBM_DS    #" + ibm_tmp + "disk-media error\r"},
      {kErrDeviceIO, "history/IBM.SQD.tmp", "IBM_DS    C" + ibm_tmp + "device I/O error\r"},
      {kErrPermission, "history/IBM.SQD.tmp", ibm_tmp + "permission denied\r"},
      {kErrMedia, "history/GE.SQD", "GE_DS     #GE_DS     xcannot write history/GE.SQD: disk-media error\r"},
      {kErrWriteProtected, kIssueFile,
       "IBM_DS    @IBM_DS    xcannot write " + std::string(kIssueFile) + ": disk write-protected\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.code));
    Afresh();
    const std::string ibm = fake.files[kIbm];
    fake.write_errors[c.path] = c.code;
    const TaskResult r = Run();
    EXPECT_EQ(r.notes, c.notes);
    // Told on standard error too.
    EXPECT_EQ(fake.told.back(), "qmlink: " + c.notes.substr(c.notes.rfind("xcannot") + 1,
                                                          c.notes.size() - c.notes.rfind("xcannot") - 2));
    ExpectNoRecordLost(1, kIbm, stored_ibm);
    ExpectNoRecordLost(2, kGe, stored_ge);
    // The record is saved as it stood before the issue that failed. The
    // issue records wait for the group's end: when one cannot be written,
    // the whole group stays pending.
    if (std::string(c.path) == kGe) {
      EXPECT_EQ(EntryAt(LastUpdate(), 0).state, ' ');
      EXPECT_EQ(EntryAt(LastUpdate(), 1).state, 'S');
      EXPECT_EQ(IssueAt(2).record_count, 3);
    } else if (std::string(c.path) == kIssueFile) {
      EXPECT_EQ(LastUpdate(), record);
      EXPECT_EQ(service.requests, (std::vector<std::string>{";IBM P1", ";GE P1"}));
    } else {
      EXPECT_EQ(LastUpdate(), record);
      EXPECT_EQ(service.requests, (std::vector<std::string>{";IBM P1"}));
    }
    if (std::string(c.path) == kIbm + std::string(".tmp")) {
      EXPECT_EQ(fake.files[kIbm], ibm);
      EXPECT_EQ(fake.files.count(std::string(kIbm) + ".tmp"), 0u);
    }
    EXPECT_EQ(shared.UpdateFlag, 0);
  }
}

// A full disk at any byte of the run's writes takes the error path and loses
// no stored record; the run then resumes from lastupdt.dat to the files of a
// run that never failed.
TEST_F(HistoryFilesTest, DiskFullAtEveryByteCountLosesNoStoredRecord) {
  SetUpPackage();
  fake.disk_free = 1 << 20;
  ASSERT_EQ(Run().notes, "");
  const int64_t needed = (1 << 20) - fake.disk_free;
  KeepWhole();
  ASSERT_GT(needed, 100);

  for (int64_t free = 0; free < needed; ++free) {
    SCOPED_TRACE("disk_free " + std::to_string(free));
    Afresh();
    fake.disk_free = free;
    const TaskResult r = Run();
    ASSERT_NE(r.notes.find("    !"), std::string::npos) << r.notes;
    ASSERT_EQ(r.notes.substr(r.notes.size() - 12), ": disk full\r") << r.notes;
    ExpectNoRecordLost(1, kIbm, stored_ibm);
    ExpectNoRecordLost(2, kGe, stored_ge);
    for (const auto& [path, bytes] : fake.files) EXPECT_EQ(path.find(".tmp"), std::string::npos) << path;

    // Room again.
    fake.disk_free = -1;
    ExpectResumedToWhole();
  }
}

// A stop at any file step (as a kill would) leaves every issue record
// reading only valid records, and no stored record lost.
TEST_F(HistoryFilesTest, AStopAtAnyFileStepLeavesOnlyValidRecords) {
  const int total = FileStepsOfARun();
  ASSERT_GT(total, 10);
  for (int stop = 0; stop < total; ++stop) {
    SCOPED_TRACE("stopped at file step " + std::to_string(stop));
    Afresh();
    RunStoppedAt(stop);
    ExpectNoRecordLost(1, kIbm, stored_ibm);
    ExpectNoRecordLost(2, kGe, stored_ge);
    const std::string saved = LastUpdate();
    EXPECT_TRUE(saved == kOlderRecord || saved == "(none)" || saved.size() == record.size()) << saved;
  }
}

// The power fails at any file step: whatever the disk kept of each file,
// every issue record reads only records the disk holds, none stored before
// is lost, and the next run resumes to the files of a run never stopped.
TEST_F(HistoryFilesTest, APowerLossAtAnyFileStepLeavesOnlyRecordsOnTheDisk) {
  const int total = FileStepsOfARun();
  KeepWhole();
  for (int stop = 0; stop < total; ++stop) {
    SCOPED_TRACE("power lost at file step " + std::to_string(stop));
    Afresh();
    fake.synced = fake.files;
    RunStoppedAt(stop);
    std::vector<std::string> paths;
    for (const auto& [path, bytes] : fake.files) paths.push_back(path);
    fake.LosePower(paths);
    ExpectNoRecordLost(1, kIbm, stored_ibm);
    ExpectNoRecordLost(2, kGe, stored_ge);
    ExpectResumedToWhole();
  }
}

}  // namespace
}  // namespace qm
