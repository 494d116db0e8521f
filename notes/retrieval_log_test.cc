/*
 * Drives AppendNotesBlock and AppendCompletionLine against an in-memory platform and compares the
 * resulting autolog.dat byte for byte. A test first sets the state it needs in the fake (earlier
 * file contents, room on the disk, open or write errors, elapsed time), then makes its calls and
 * looks at the file, the failure count and whether the log channel was closed again. Failures in a
 * notes block show up in run.main_errors, those of the completion line in the handler passed to
 * it.
 */
#include "notes/retrieval_log.h"

#include <string>
#include <utility>
#include <vector>

#include "run/run.h"
#include "run/shared_block.h"
#include "gtest/gtest.h"
#include "platform/errors.h"
#include "platform/fake_platform.h"
#include "platform/files.h"

namespace qm {
namespace {

// A line with each text starting at its column (from 1), blanks between.
std::string Cols(const std::vector<std::pair<int, std::string>>& parts) {
  std::string line;
  for (const auto& [col, text] : parts) {
    EXPECT_LE(line.size() + 1, static_cast<size_t>(col)) << "texts overlap at column " << col;
    // Padding to col - 1 puts the text on col: after "IBM", column 12 grows the line from 3 to 11
    // characters with 8 blanks. For a column already passed, resize would cut text off instead,
    // which the check above reports.
    line.resize(static_cast<size_t>(col - 1), ' ');
    line += text;
  }
  return line;
}

// Checks that autolog.dat holds exactly these lines, each ended by CR LF.
void ExpectLog(FakePlatform& fake, const std::vector<std::string>& lines) {
  std::string want;
  for (const std::string& line : lines) want += line + "\r\n";
  // Counted first because operator[] below would insert an empty file for a missing one.
  ASSERT_EQ(fake.files.count("autolog.dat"), 1u);
  EXPECT_EQ(fake.files["autolog.dat"], want);
}

class RetrievalLogTest : public ::testing::Test {
 protected:
  RetrievalLogTest() : run(fake, shared) { shared.AutoRunCount = 1; }

  FakePlatform fake;
  SharedBlock shared;
  // Qualified because plain Run would find the member function of testing::Test. Declared last
  // because it is built from fake and shared.
  qm::Run run;
};

const std::string kTitle = "Retrieval notes....";

TEST_F(RetrievalLogTest, NotesBlockLayout) {
  struct Case {
    const char* name;
    std::string notes;
    std::vector<std::string> lines;
  };
  // Started in column 12, these end in columns 46 and 42. The second entry of a line starts in
  // column 43, so only the shorter text leaves room for it.
  const std::string halted35 = "halted for the rest of the session.";
  const std::string halted31 = "halted for the rest of the day.";
  // A whole key takes ten columns from 1 or 43, with its text at 12 or 55. The key "MSF", cut
  // short by the end of the notes, is not padded: it ends in column 45, and two blanks and the
  // text follow from 46.
  const Case cases[] = {
      {"one entry", "IBM       k", {kTitle, Cols({{1, "IBM"}, {12, "not traded"}})}},
      {"two entries",
       "IBM       kMSFT      S",
       {kTitle, Cols({{1, "IBM"}, {12, "not traded"}, {43, "MSFT"}, {55, "symbol in error"}})}},
      {"three entries",
       "IBM       kMSFT      S          H",
       {kTitle, Cols({{1, "IBM"}, {12, "not traded"}, {43, "MSFT"}, {55, "symbol in error"}}),
        Cols({{12, "carrier lost"}})}},
      {"tails",
       "IBM       *    3 for 2  03/14/94GM        z 61",
       {kTitle,
        Cols({{1, "IBM"}, {12, "split 3 for 2  03/14/94"}, {43, "GM"}, {55, "unknown problem  61"}})}},
      {"first note past column 42",
       "AAPL      x" + halted35 + "\rGE        xok",
       {kTitle, Cols({{1, "AAPL"}, {12, halted35}}), Cols({{43, "GE"}, {55, "ok"}})}},
      {"first note up to column 42",
       "AAPL      x" + halted31 + "\rGE        xok",
       {kTitle, Cols({{1, "AAPL"}, {12, halted31}, {43, "GE"}, {55, "ok"}})}},
      {"news form read as entries", "xIBM      k", {kTitle, Cols({{1, "xIBM"}, {12, "not traded"}})}},
      // Read as entries, this would log "//RQT not" as a key and "a" as a code.
      {"problem form", "xx//RQT not available. Retry later.",
       {kTitle, Cols({{12, "//RQT not available. Retry later."}})}},
      {"text ending inside the second entry", "IBM       kMSF",
       {kTitle, Cols({{1, "IBM"}, {12, "not traded"}, {43, "MSF"}, {46, "  unknown problem"}})}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The block is appended, so the log of the previous case has to go first.
    fake.files.clear();
    AppendNotesBlock(run, c.notes);
    ExpectLog(fake, c.lines);
    EXPECT_FALSE(IsOpen(fake, kChannelFile));
  }
  // Not reset between the cases, so zero here covers the whole table.
  EXPECT_EQ(run.main_errors, 0);
}

TEST_F(RetrievalLogTest, AppendsAfterWhatIsThere) {
  const std::string earlier = "Retrieval complete.\r\n";
  fake.files["autolog.dat"] = earlier;
  AppendNotesBlock(run, "IBM       k");
  AppendNotesBlock(run, "          E");
  EXPECT_EQ(fake.files["autolog.dat"],
            earlier + kTitle + "\r\nIBM        not traded\r\n" + kTitle + "\r\n           <Esc> pressed\r\n");
}

TEST_F(RetrievalLogTest, CompletionLine) {
  // Elapsed 0 reads as 10:00:00 on the fake's clock (see RepeatedWriteIsNotDoubled); 3725 seconds
  // add 1 h 2 min 5 s.
  fake.elapsed = 3725;  // 11:02:05
  int16_t failures = 0;
  const Handler count = [&](int16_t, int16_t) {
    ++failures;
    return Resume::kNext;
  };
  AppendCompletionLine(run, count);
  ExpectLog(fake, {Cols({{1, "Retrieval complete."}, {40, "11:02:05"}, {50, "12-22-2026"}})});
  EXPECT_EQ(failures, 0);
  EXPECT_FALSE(IsOpen(fake, kChannelFile));
}

// Error paths from here on.

TEST_F(RetrievalLogTest, FullDiskCountsOnceAndFreesTheChannel) {
  const std::string notes = "IBM       kMSFT      S          H";
  AppendNotesBlock(run, notes);
  const std::string full = fake.files["autolog.dat"];
  // The three lines take 21 + 71 + 25 = 117 bytes with their CR LF, so room runs from 0 to 116 and
  // the disk fills at every possible byte, within lines as well as between them.
  for (int64_t room = 0; room < static_cast<int64_t>(full.size()); ++room) {
    SCOPED_TRACE("room " + std::to_string(room));
    fake.files.clear();
    fake.disk_free = room;
    run.main_errors = 0;
    AppendNotesBlock(run, notes);
    // One count even when several lines were still to be written: the first failure ends the
    // block.
    EXPECT_EQ(run.main_errors, 1);
    EXPECT_FALSE(IsOpen(fake, kChannelFile));
    const std::string& got = fake.files["autolog.dat"];
    EXPECT_LE(got.size(), static_cast<size_t>(room));
    // Whatever reached the disk must be an unbroken start of the full block, with no later line
    // after a gap.
    EXPECT_EQ(full.substr(0, got.size()), got);
  }
  // With room again the next block goes in whole, after what did fit.
  fake.files.clear();
  // Room for the 19 characters of the title and its CR LF, so the first block stops right after
  // its title line.
  fake.disk_free = 21;
  AppendNotesBlock(run, notes);
  fake.disk_free = -1;
  AppendNotesBlock(run, notes);
  EXPECT_EQ(fake.files["autolog.dat"], kTitle + "\r\n" + full);
}

TEST_F(RetrievalLogTest, LogThatCannotBeOpened) {
  fake.open_errors["autolog.dat"] = kErrWriteProtected;
  AppendNotesBlock(run, "IBM       k");
  EXPECT_EQ(run.main_errors, 1);
  EXPECT_EQ(fake.files.count("autolog.dat"), 0u);
  EXPECT_FALSE(IsOpen(fake, kChannelFile));
}

TEST_F(RetrievalLogTest, ChannelInUseIsLeftToItsOwner) {
  OpenFile(fake, kChannelFile, "quotes.dat", FileMode::kAppend);
  AppendNotesBlock(run, "IBM       k");
  EXPECT_EQ(run.main_errors, 1);
  // The failed append must not close or reuse a channel that it did not open itself.
  ASSERT_TRUE(IsOpen(fake, kChannelFile));
  EXPECT_EQ(fake.channels[kChannelFile].path, "quotes.dat");
}

TEST_F(RetrievalLogTest, CompletionLineFailureGoesToTheCallersHandler) {
  fake.write_errors["autolog.dat"] = kErrDiskFull;
  std::vector<int16_t> codes;
  const Handler record = [&](int16_t code, int16_t) {
    codes.push_back(code);
    return Resume::kNext;
  };
  AppendCompletionLine(run, record);
  // Exactly one code: after kNext the failed write is given up, not tried again.
  EXPECT_EQ(codes, std::vector<int16_t>{kErrDiskFull});
  EXPECT_EQ(run.main_errors, 0);
  EXPECT_FALSE(IsOpen(fake, kChannelFile));
}

TEST_F(RetrievalLogTest, RepeatedWriteIsNotDoubled) {
  // A handler that repeats a failed write once: the line must appear once.
  fake.disk_free = 5;
  bool repeated = false;
  // Lifts the 5-byte limit before asking for the retry. Any part of the line left behind by the
  // first try would then stand in front of the complete line and fail the comparison.
  const Handler repeat_once = [&](int16_t, int16_t repeats) {
    // Bounds the retries, so a write that kept failing could not loop here.
    if (repeats > 0) return Resume::kNext;
    fake.disk_free = -1;
    repeated = true;
    return Resume::kRetry;
  };
  fake.elapsed = 0;
  AppendCompletionLine(run, repeat_once);
  EXPECT_TRUE(repeated);
  ExpectLog(fake, {Cols({{1, "Retrieval complete."}, {40, "10:00:00"}, {50, "12-22-2026"}})});
}

TEST_F(RetrievalLogTest, FailureAfterHandlingIsOffStopsTheRun) {
  // The state CountFailure sets once too many failures have been counted. From then on a failure
  // is thrown as FatalStop, even on a path that otherwise counts it and carries on.
  fake.errors.handling_off = true;
  fake.write_errors["autolog.dat"] = kErrDiskFull;
  EXPECT_THROW(AppendNotesBlock(run, "IBM       k"), FatalStop);
}

}  // namespace
}  // namespace qm
