#include "quotes/continuation.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "line/wait.h"
#include "quotes/quote_testing.h"
#include "quotes/quotes_file.h"
#include "run/last_update.h"

namespace qm {
namespace {

using testing_quotes::Entry;
using testing_quotes::QuoteTaskTest;

class ContinuationTest : public QuoteTaskTest {
 protected:
  ContinuationTest() { List(10); }
  void List(int count) {
    shared.IssueList.clear();
    for (int k = 1; k <= count; ++k) {
      const std::string n = std::to_string(k);
      shared.IssueList.push_back(Entry('S', "ISSUE" + n, "SYM" + n, k % 2 ? 'n' : ' '));
    }
    task.issue_count = count;
    task.issues.assign(static_cast<size_t>(count), IssueState::kPending);
    task.quotes_length = 0;
    task.dealt_since.clear();
    shared.TaskRecord = "C12/22/26" + std::to_string(count);
  }
  std::string Record() { return fake.files["data/lastupdt.dat"]; }
  std::string& NotesFile() { return fake.files["data/lastquot.dat"]; }
  ResumeNotes Notes() {
    ResumeNotes notes;
    EXPECT_TRUE(DecodeResumeNotes(NotesFile(), notes));
    return notes;
  }
  // Issues from to to priced, their lines written as a batch would.
  void Price(int from, int to) {
    for (int p = from; p <= to; ++p) {
      task.quotes_length += 12;
      MarkWritten(task, p);
    }
  }
  std::string Entries(int from, int to) {
    std::string out;
    for (int k = from; k <= to; ++k) out += shared.IssueList[static_cast<size_t>(k - 1)];
    return out;
  }
};

TEST_F(ContinuationTest, TheStartWritesTheWholeListInPlaceOfAnOlderRecordWithItsBase) {
  fake.files["data/lastupdt.dat"] = "X12/20/26" + Entry('S', "OLD", "OLD");
  ASSERT_TRUE(WriteStartRecord(run, task));
  EXPECT_EQ(Record(), "X12/22/26" + Entries(1, 10));
  EXPECT_EQ(Record().size(), 9u + 20u * 10u);
  const ResumeNotes notes = Notes();
  EXPECT_EQ(notes.base.record_hash, RecordHash(Record()));
  EXPECT_EQ(notes.base.quotes_length, 0);
  EXPECT_TRUE(notes.progress.empty());
  EXPECT_TRUE(ContinuationWritten(task));
}

TEST_F(ContinuationTest, ProgressIsAnEntryOfWhatChangedSinceTheOneBefore) {
  ASSERT_TRUE(WriteStartRecord(run, task));
  run.State<CheckpointPace>().seconds = 1;
  const std::string record = Record();
  Price(1, 3);
  task.news_list += "SYM1 9:00am   ";
  PassOver(run, task, 4, kNoteSymbolInError);
  // Within the second: nothing yet.
  ASSERT_TRUE(RecordProgress(run, task, false));
  EXPECT_TRUE(Notes().progress.empty());
  fake.Advance(1);
  ASSERT_TRUE(RecordProgress(run, task, false));
  Price(5, 5);
  ASSERT_TRUE(RecordProgress(run, task, true));
  // Nothing changed: nothing written.
  const std::string before = NotesFile();
  ASSERT_TRUE(RecordProgress(run, task, true));
  EXPECT_EQ(NotesFile(), before);

  const ResumeNotes notes = Notes();
  ASSERT_EQ(notes.progress.size(), 2u);
  EXPECT_EQ(notes.progress[0].dealt, (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(notes.progress[0].quotes_length, 36);
  EXPECT_EQ(notes.progress[0].notes, "ISSUE4    S");
  EXPECT_EQ(notes.progress[0].news_list, "SYM1 9:00am   ");
  // Only the written issues that want headlines.
  EXPECT_EQ(notes.progress[0].news_entries,
            (std::vector<std::string>{shared.IssueList[0], shared.IssueList[2]}));
  EXPECT_EQ(notes.progress[1].dealt, std::vector<int32_t>{5});
  EXPECT_EQ(notes.progress[1].notes, "");
  EXPECT_EQ(notes.progress[1].quotes_length, 48);
  // The record itself is not touched while the task prices.
  EXPECT_EQ(Record(), record);
}

// What a checkpoint writes does not grow with the list: the same work on a
// list a thousand times longer appends as many bytes and makes as many file
// operations, and the record is not rewritten.
TEST_F(ContinuationTest, AnEntryCostsTheSameWhateverTheLengthOfTheList) {
  struct Cost {
    size_t bytes = 0;
    int ops = 0;
  };
  auto cost_of_a_batch = [&](int count) {
    List(count);
    fake.files.clear();
    EXPECT_TRUE(WriteStartRecord(run, task));
    Price(1, 5);
    Cost c;
    const size_t before = NotesFile().size();
    fake.on_file_op = [&c](const char*, const std::string&) { ++c.ops; };
    EXPECT_TRUE(RecordProgress(run, task, true));
    fake.on_file_op = nullptr;
    c.bytes = NotesFile().size() - before;
    return c;
  };
  const Cost small = cost_of_a_batch(10);
  const Cost large = cost_of_a_batch(10000);
  EXPECT_EQ(small.bytes, large.bytes);
  EXPECT_EQ(small.ops, large.ops);
  EXPECT_LE(small.ops, 3);  // open, write, and no sync of the notes
}

TEST_F(ContinuationTest, NotesSurviveTheirCodecAndEndAtTheFirstEntryThatIsNotWhole) {
  ResumeState base;
  base.record_hash = 0x1234abcd;
  base.quotes_length = 19;
  base.date_line = "DATE     12/22/26";
  base.notes = "ISSUE0    C";
  base.news_list = " SYM1 9:00am   ";
  base.news_entries = {shared.IssueList[0]};
  Progress one;
  one.quotes_length = 31;
  one.date_line = base.date_line;
  one.notes = "ISSUE2    S";
  one.dealt = {1, 2};
  Progress two = one;
  two.quotes_length = 43;
  two.handed_over = 0xfeed;
  two.dealt = {3};
  two.news_entries = {shared.IssueList[2]};
  const std::string head = EncodeResumeBase(base);
  const std::string first = EncodeProgress(one);
  const std::string bytes = head + first + EncodeProgress(two);

  ResumeNotes back;
  ASSERT_TRUE(DecodeResumeNotes(bytes, back));
  EXPECT_EQ(back.base, base);
  EXPECT_EQ(back.progress, (std::vector<Progress>{one, two}));
  EXPECT_EQ(back.whole_length, bytes.size());
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    ResumeNotes part;
    const bool read = DecodeResumeNotes(bytes.substr(0, cut), part);
    EXPECT_EQ(read, cut >= head.size()) << "cut at " << cut;
    if (!read) continue;
    const size_t whole = cut < head.size() + first.size() ? 0 : 1;
    EXPECT_EQ(part.progress.size(), whole) << "cut at " << cut;
  }
  // A byte changed inside an entry, or zeros where a write never reached,
  // end the notes before it.
  std::string changed = bytes;
  changed[head.size() + first.size() + 8] ^= 1;
  ASSERT_TRUE(DecodeResumeNotes(changed, back));
  EXPECT_EQ(back.progress.size(), 1u);
  EXPECT_EQ(back.whole_length, head.size() + first.size());
  ASSERT_TRUE(DecodeResumeNotes(head + std::string(40, '\0') + first, back));
  EXPECT_TRUE(back.progress.empty());
  EXPECT_FALSE(DecodeResumeNotes("X12/22/26", back));
  EXPECT_FALSE(DecodeResumeNotes("qmlink resume notes 1\n", back));
}

TEST_F(ContinuationTest, ReconcilingTakesTheRecordsOwnNotesOrTheOnesThatHandedOverToIt) {
  ResumeNotes notes;
  notes.base.record_hash = 7;
  notes.base.notes = "A         S";
  notes.base.news_list = " ";
  Progress one;
  one.quotes_length = 30;
  one.dealt = {2, 3};
  one.notes = "B         C";
  one.news_list = "SYM2 1:00pm   ";
  Progress handing = one;
  handing.quotes_length = 40;
  handing.dealt = {4};
  handing.notes = "";
  handing.news_list = "";
  handing.handed_over = 9;
  notes.progress = {one, handing};
  ResumeState state;
  std::vector<int32_t> dealt;
  ASSERT_TRUE(Reconcile(notes, 7, state, dealt));
  EXPECT_EQ(dealt, (std::vector<int32_t>{2, 3, 4}));
  EXPECT_EQ(state.quotes_length, 40);
  EXPECT_EQ(state.notes, "A         SB         C");
  EXPECT_EQ(state.news_list, " SYM2 1:00pm   ");
  // The exact record written at the stop lists only what was still to do.
  ASSERT_TRUE(Reconcile(notes, 9, state, dealt));
  EXPECT_TRUE(dealt.empty());
  EXPECT_EQ(state.quotes_length, 40);
  EXPECT_EQ(state.notes, "A         SB         C");
  EXPECT_FALSE(Reconcile(notes, 8, state, dealt));
}

TEST_F(ContinuationTest, AResumePassesByWhatItsNotesNameAndCutsQuotesBackToThem) {
  ASSERT_TRUE(WriteStartRecord(run, task));
  run.State<CheckpointPace>().seconds = 0;
  task.date_line = "DATE";
  task.quotes_length = 6;
  Price(1, 2);  // 30 bytes
  PassOver(run, task, 3, kNoteSymbolInError);
  ASSERT_TRUE(RecordProgress(run, task, true));
  // A killed run went on: a line after the entry, one cut short, and an
  // entry cut short in the notes.
  fake.files["quotes.dat"] = "DATE\r\n" + std::string(22, 'q') + "\r\n" + "SISSUE4   4\r\nSISS";
  NotesFile() += "@999\nhalf";

  testing_quotes::Session resume;
  resume.fake.files = fake.files;
  resume.shared.DataPath = "data/";
  QuoteContinuation rest;
  ASSERT_TRUE(DecodeQuoteContinuation(Record(), rest));
  resume.shared.IssueList = rest.entries;
  QuoteTask& t = resume.task;
  t.letter = "X";
  t.issue_count = 10;
  t.issues.assign(10, IssueState::kPending);
  OpenFile(resume.fake, kChannelFile, "quotes.dat", FileMode::kAppend);
  TakeOverResumeNotes(resume.run, t);
  CloseFile(resume.fake, kChannelFile);
  EXPECT_EQ(resume.Quotes(), "DATE\r\n" + std::string(22, 'q') + "\r\n");
  EXPECT_EQ(t.quotes_length, 30);
  EXPECT_EQ(t.notes, "ISSUE3    S");
  EXPECT_EQ(t.date_line, "DATE");
  EXPECT_EQ(t.earlier_news, std::vector<std::string>{shared.IssueList[0]});
  for (int p = 1; p <= 10; ++p)
    EXPECT_EQ(t.issues[static_cast<size_t>(p - 1)] == IssueState::kPending, p > 3) << p;
  // The half entry is gone: the resume's own entries follow the whole ones.
  ResumeNotes back;
  ASSERT_TRUE(DecodeResumeNotes(resume.fake.files["data/lastquot.dat"], back));
  EXPECT_EQ(back.whole_length, resume.fake.files["data/lastquot.dat"].size());
  EXPECT_EQ(back.progress.size(), 1u);
}

TEST_F(ContinuationTest, NotesOfAnotherRecordAreLeftOutAndReplacedByTheTasksOwn) {
  task.letter = "X";
  fake.files["data/lastupdt.dat"] = PendingRecord(run, task);
  ResumeState state;
  state.record_hash = RecordHash(Record());
  state.quotes_length = 6;
  state.notes = "ISSUE0    C";
  NotesFile() = EncodeResumeBase(state);
  fake.files["quotes.dat"] = "DATE\r\nSISSUE1   1\r\n";
  // The list this task was started from is not the one the notes go with.
  shared.IssueList.pop_back();
  task.issue_count = 9;
  task.issues.pop_back();
  OpenFile(fake, kChannelFile, "quotes.dat", FileMode::kAppend);
  TakeOverResumeNotes(run, task);
  CloseFile(fake, kChannelFile);
  EXPECT_EQ(s.Quotes(), "DATE\r\nSISSUE1   1\r\n");
  EXPECT_EQ(task.notes, "");
  EXPECT_EQ(Notes().base.record_hash, RecordHash(PendingRecord(run, task)));
  EXPECT_EQ(Notes().base.quotes_length, 19);
}

TEST_F(ContinuationTest, AStopHandsOverToTheExactRecordAndEitherResumes) {
  ASSERT_TRUE(WriteStartRecord(run, task));
  const std::string whole = Record();
  Price(1, 4);
  ASSERT_TRUE(HandOverContinuation(run, task));
  EXPECT_EQ(Record(), "X12/22/26" + Entries(5, 10));
  const ResumeNotes notes = Notes();
  ASSERT_EQ(notes.progress.size(), 1u);
  EXPECT_EQ(notes.progress[0].handed_over, RecordHash(Record()));
  ResumeState state;
  std::vector<int32_t> dealt;
  EXPECT_TRUE(Reconcile(notes, RecordHash(Record()), state, dealt));
  EXPECT_TRUE(dealt.empty());
  // A stop before the exact record replaced the whole one: that resumes too.
  EXPECT_TRUE(Reconcile(notes, RecordHash(whole), state, dealt));
  EXPECT_EQ(dealt, (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(state.quotes_length, 48);

  // A record that cannot be written leaves the whole one, whose notes still
  // say what is done.
  fake.files["data/lastupdt.dat"] = whole;
  Price(5, 5);
  fake.write_errors["data/lastupdt.dat.tmp"] = kErrDiskFull;
  EXPECT_FALSE(HandOverContinuation(run, task));
  EXPECT_EQ(Record(), whole);
  EXPECT_TRUE(Reconcile(Notes(), RecordHash(whole), state, dealt));
  EXPECT_EQ(dealt, (std::vector<int32_t>{1, 2, 3, 4, 5}));
}

// A stop before anything was dealt with leaves the record as it was, but
// written by this run: the menu program tells a stopped run by the record
// it left.
TEST_F(ContinuationTest, AStopWithNothingDoneWritesTheSameRecordAgain) {
  ASSERT_TRUE(WriteStartRecord(run, task));
  const std::string whole = Record();
  int renames = 0;
  fake.on_file_op = [&](const char* op, const std::string& path) {
    renames += std::string(op) == "rename" && path == "data/lastupdt.dat";
  };
  ASSERT_TRUE(HandOverContinuation(run, task));
  fake.on_file_op = nullptr;
  EXPECT_EQ(renames, 1);
  EXPECT_EQ(Record(), whole);
  ResumeState state;
  std::vector<int32_t> dealt;
  EXPECT_TRUE(Reconcile(Notes(), RecordHash(whole), state, dealt));
  EXPECT_TRUE(dealt.empty());
}

TEST_F(ContinuationTest, DeletingRemovesBothAndAMissingRecordIsNoFailure) {
  int failures = 0;
  // Counts each call, so a missing file that was handed to the error handler would show up here.
  task.handler = [&](int16_t, int16_t) {
    ++failures;
    return Resume::kNext;
  };
  DeleteContinuation(run, task);
  EXPECT_EQ(failures, 0);
  fake.files["data/lastupdt.dat"] = "X";
  fake.files["data/lastquot.dat"] = "notes";
  // The second call finds both files and has to remove them; the first found neither and had to
  // stay silent.
  DeleteContinuation(run, task);
  EXPECT_EQ(fake.files.count("data/lastupdt.dat"), 0u);
  EXPECT_EQ(fake.files.count("data/lastquot.dat"), 0u);
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace qm
