/*
 * Checks the continuation files on a fake platform whose files are strings in a map, so a test can
 * read, plant or spoil their bytes directly. The fixture sets up ten pending issues; a test marks
 * some as done, commits, and compares the record and the decoded notes. The resume tests go the
 * other way: they plant a record, notes stamped with its hash and a quotes.dat with extra lines,
 * then look at what the task takes over. Disk errors are set on the fake to show which files
 * survive a failed commit.
 */
#include "quotes/continuation.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "line/wait.h"
#include "quotes/quote_testing.h"
#include "quotes/quotes_file.h"

namespace qm {
namespace {

using testing_quotes::Entry;
using testing_quotes::QuoteTaskTest;

class ContinuationTest : public QuoteTaskTest {
 protected:
  ContinuationTest() {
    for (int k = 1; k <= 10; ++k) {
      const std::string n = std::to_string(k);
      // Odd issues want headlines and even ones do not, so a test can tell which entries belong in
      // news_entries.
      shared.IssueList.push_back(Entry('S', "ISSUE" + n, "SYM" + n, k % 2 ? 'n' : ' '));
    }
    task.issue_count = 10;
    task.issues.assign(10, IssueState::kPending);
    shared.TaskRecord = "C12/22/2610";
  }
  // Indexing the map adds an empty file when there is none, so tests of a missing file use count
  // instead.
  std::string Record() { return fake.files["data/lastupdt.dat"]; }
  ResumeNotes Notes() {
    ResumeNotes notes;
    EXPECT_TRUE(DecodeResumeNotes(fake.files["data/lastquot.dat"], notes));
    return notes;
  }
  // Notes that go with the record on the disk, as after state.
  void WriteNotes(const ResumeState& state) {
    // Stamped on a copy, because a state whose hash is not that of the record on the disk would be
    // ignored by a resume.
    ResumeState mine = state;
    mine.record_hash = RecordHash(Record());
    fake.files["data/lastquot.dat"] = EncodeResumeNotes(ResumeNotes{ResumeState{}, mine});
  }
  // Both ends are positions counted from 1 and are included, as in Entries.
  void Done(int from, int to) {
    for (int p = from; p <= to; ++p) task.issues[static_cast<size_t>(p - 1)] = IssueState::kWritten;
  }
  std::string Entries(int from, int to) {
    std::string out;
    for (int k = from; k <= to; ++k) out += shared.IssueList[static_cast<size_t>(k - 1)];
    return out;
  }
};

TEST_F(ContinuationTest, TheRecordHoldsTheLetterTheDateAndEveryPendingIssue) {
  Done(1, 3);
  ASSERT_TRUE(CommitContinuation(run, task));
  EXPECT_EQ(Record(), "X12/22/26" + Entries(4, 10));
  // 9 characters for the letter and the date, then 7 pending issues of 20 characters: 9 + 140 =
  // 149.
  EXPECT_EQ(Record().size(), 149u);
  EXPECT_EQ(Record().substr(9, 20), "SISSUE4   SYM4      ");
  // quotes.dat was never opened in this test, and the commit must not open it just to sync it.
  EXPECT_FALSE(IsOpen(fake, kChannelFile));

  // An issue left behind (its line was lost) is listed in its place, before
  // the later ones, though the issues between are done.
  task.issues[1] = IssueState::kPending;
  Done(4, 9);
  ASSERT_TRUE(CommitContinuation(run, task));
  EXPECT_EQ(Record(), "X12/22/26" + Entries(2, 2) + Entries(10, 10));
}

TEST_F(ContinuationTest, TheNotesGoWithTheRecordAndCarryWhatAResumeNeeds) {
  Done(1, 5);
  // Issue 2 wants no headlines in any case; what a resume has to get back for it is its note.
  task.issues[1] = IssueState::kPassedOver;
  task.notes = "ISSUE2    S";
  task.quotes_length = 321;
  task.date_line = "DATE     12/22/26";
  task.news_list = " SYM1 10:30am  ";
  ASSERT_TRUE(CommitContinuation(run, task));
  const ResumeState notes = Notes().after;
  EXPECT_EQ(notes.record_hash, RecordHash(Record()));
  EXPECT_EQ(notes.quotes_length, 321);
  EXPECT_EQ(notes.notes, "ISSUE2    S");
  EXPECT_EQ(notes.date_line, "DATE     12/22/26");
  EXPECT_EQ(notes.news_list, " SYM1 10:30am  ");
  // The written issues that want headlines: 1, 3 and 5 (2 was passed over).
  EXPECT_EQ(notes.news_entries,
            (std::vector<std::string>{shared.IssueList[0], shared.IssueList[2], shared.IssueList[4]}));

  // The next notes describe this record too, written before the next one.
  const std::string first = Record();
  Done(6, 6);
  ASSERT_TRUE(CommitContinuation(run, task));
  // The state that was after in the first notes becomes before in the second. That overlap lets a
  // resume match whichever of the two records is on the disk.
  EXPECT_EQ(Notes().before, notes);
  EXPECT_EQ(Notes().after.record_hash, RecordHash(Record()));
  EXPECT_NE(Record(), first);
}

TEST_F(ContinuationTest, NotesSurviveTheirCodecAndOthersAreRefused) {
  ResumeNotes notes;
  notes.before.record_hash = 7;
  notes.before.news_list = " IBM";
  // The leading zero digit is dropped in the hexadecimal form, and the value must still come back
  // the same.
  notes.after.record_hash = 0x0123456789abcdefull;
  notes.after.quotes_length = 70;
  // The text holds a carriage return and ends in a line end, so it is read back whole only if its
  // length, here 23, decides where it stops.
  notes.after.notes = std::string("IBM       x free\r text\n", 23);
  notes.after.news_entries = {Entry('S', "IBM", "IBM", 'n')};
  const std::string bytes = EncodeResumeNotes(notes);
  ResumeNotes back;
  ASSERT_TRUE(DecodeResumeNotes(bytes, back));
  EXPECT_EQ(back.before, notes.before);
  EXPECT_EQ(back.after, notes.after);
  // Tries each proper prefix, from no bytes at all to the one that lacks just the last line end.
  for (size_t cut = 0; cut < bytes.size(); ++cut)
    EXPECT_FALSE(DecodeResumeNotes(bytes.substr(0, cut), back)) << "cut at " << cut;
  EXPECT_FALSE(DecodeResumeNotes("X12/22/26", back));
  // A single byte too many is refused as well, by the test that the reader stands at the end.
  EXPECT_FALSE(DecodeResumeNotes(bytes + "z", back));
}

TEST_F(ContinuationTest, AChangedNothingWritesNothing) {
  ASSERT_TRUE(CommitContinuation(run, task));
  int ops = 0;
  // Hooked in after the first commit, so ops counts only what the later ones do.
  fake.on_file_op = [&](const char*, const std::string&) { ++ops; };
  EXPECT_TRUE(CommitContinuation(run, task));
  EXPECT_EQ(ops, 0);
  Done(1, 1);
  EXPECT_TRUE(CommitContinuation(run, task));
  EXPECT_GT(ops, 0);
}

TEST_F(ContinuationTest, ARecordThatCannotBeWrittenLeavesTheEarlierOneWhole) {
  fake.files["data/lastupdt.dat"] = "X12/21/26OLD";
  fake.disk_free = 100;  // less than the 149 bytes
  Done(1, 3);
  EXPECT_FALSE(CommitContinuation(run, task));
  EXPECT_EQ(Record(), "X12/21/26OLD");
  // The failed write must not leave its temporary file behind either.
  EXPECT_EQ(fake.files.count("data/lastupdt.dat.tmp"), 0u);
  EXPECT_EQ(task.commit_error, kErrDiskFull);
  EXPECT_FALSE(ContinuationWritten(task));
  // Lines may still be written: the earlier record and its notes resume them.
  EXPECT_EQ(task.file_error, 0);
}

TEST_F(ContinuationTest, NotesThatCannotBeWrittenLeaveTheEarlierRecordAndItsNotes) {
  ASSERT_TRUE(CommitContinuation(run, task));
  const std::string record = Record();
  const std::string notes = fake.files["data/lastquot.dat"];
  Done(1, 1);
  // Only the write of the notes fails. The record could have been written, but must not be, since
  // the notes on the disk would not match it.
  fake.write_errors["data/lastquot.dat.tmp"] = kErrDiskFull;
  EXPECT_FALSE(CommitContinuation(run, task));
  EXPECT_EQ(Record(), record);
  EXPECT_EQ(fake.files["data/lastquot.dat"], notes);
  EXPECT_EQ(task.commit_error, kErrDiskFull);
  EXPECT_EQ(task.file_error, 0);
  // Once there is room, the record written names the same earlier one.
  fake.write_errors.clear();
  EXPECT_TRUE(CommitContinuation(run, task));
  // The failed attempt did not move the committed state on, so the earlier record named is still
  // the one from the first commit.
  EXPECT_EQ(Notes().before.record_hash, RecordHash(record));
}

TEST_F(ContinuationTest, AResumeCutsQuotesBackToWhatItsRecordAccountsFor) {
  task.letter = "X";
  // Made from the same all-pending task that resumes below, so the hashes agree.
  fake.files["data/lastupdt.dat"] = PendingRecord(run, task);
  ResumeState state;
  state.quotes_length = 19;
  state.notes = "ISSUE0    C";
  state.news_list = " SYM1 9:00am   ";
  state.date_line = "DATE";
  state.news_entries = {shared.IssueList[0]};
  // The record on the disk as the notes' earlier one (a stop came before
  // the next record) or as their next one.
  for (bool next : {false, true}) {
    ResumeState mine = state;
    mine.record_hash = RecordHash(Record());
    const ResumeNotes notes =
        next ? ResumeNotes{ResumeState{}, mine} : ResumeNotes{mine, ResumeState{}};
    fake.files["data/lastquot.dat"] = EncodeResumeNotes(notes);
    // Lines written after the record, the last one cut short.
    fake.files["quotes.dat"] = "DATE\r\nSISSUE1   1\r\nSISSUE2   2\r\nSISS";
    // A fresh copy for each round, so that what the first one took over cannot make the second one
    // pass.
    QuoteTask t = task;
    // TakeOverResumeNotes measures and cuts through this channel, so the file has to be open on it
    // first.
    OpenFile(fake, kChannelFile, "quotes.dat", FileMode::kAppend);
    TakeOverResumeNotes(run, t);
    CloseFile(fake, kChannelFile);
    EXPECT_EQ(s.Quotes(), "DATE\r\nSISSUE1   1\r\n") << next;
    EXPECT_EQ(t.quotes_length, 19) << next;
    EXPECT_EQ(t.notes, "ISSUE0    C") << next;
    EXPECT_EQ(t.news_list, " SYM1 9:00am   ") << next;
    EXPECT_EQ(t.date_line, "DATE") << next;
    EXPECT_EQ(t.earlier_news, std::vector<std::string>{shared.IssueList[0]}) << next;
  }
}

TEST_F(ContinuationTest, NotesOfAnotherRecordAreLeftAlone) {
  task.letter = "X";
  fake.files["data/lastupdt.dat"] = PendingRecord(run, task);
  ResumeState state;
  // Were these notes applied, the file would be cut to its first 6 bytes and lose the ISSUE1 line.
  state.quotes_length = 6;
  state.notes = "ISSUE0    C";
  WriteNotes(state);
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
