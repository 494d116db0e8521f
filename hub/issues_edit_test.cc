/*
 * Tests the issue file edits on byte strings built in memory, with no files on disk. Record makes
 * a record whose remaining bytes hold a chosen fill, so a byte lost in decoding and encoding shows
 * up in the comparison. The tests chain the calls as a caller would: the output of one edit is the
 * input of the next edit or check. The refusals are compared by a part of their message.
 */
#include "hub/issues_edit.h"

#include <gtest/gtest.h>

#include "hub/package.h"
#include "run/issue_record.h"

namespace hub {
namespace {

// Records whose bytes outside hub's fields are all different, as the menu
// program and the history task leave them.
std::string Record(const std::string& name, char type, char fill) {
  qm::IssueRecord r;
  // The fill goes into raw before the named fields are set, so the bytes that no field covers
  // carry it through the encoding.
  r.raw = std::string(qm::kIssueRecordLength, fill);
  r.name = name;
  r.type = type;
  r.symbol = name;
  r.record_count = 123;
  return qm::EncodeIssueRecord(r);
}

TEST(IssuesEditTest, ChangingAnIssueKeepsEveryByteHubDoesNotSet) {
  const std::string a = Record("IBM", 'S', '\x01'), b = Record("GE", 'S', '\x7f');
  IssueChange change;
  change.name = "GE";
  change.symbol = "GE2";
  change.news = true;
  // Starts as the opposite of the expected answer, so the check fails if the call does not set it.
  bool added = true;
  const std::string out = AddOrChangeIssue(a + b, change, added);
  EXPECT_FALSE(added);
  ASSERT_EQ(out.size(), 2 * qm::kIssueRecordLength);
  EXPECT_EQ(out.substr(0, qm::kIssueRecordLength), a);
  const std::string changed = out.substr(qm::kIssueRecordLength);
  for (size_t i = 0; i < qm::kIssueRecordLength; ++i) {
    const bool symbol = i >= qm::kRecordSymbolOffset &&
                        i < qm::kRecordSymbolOffset + qm::kRecordSymbolLength;
    // The symbol and the news flag are the two things this change sets; the name is written again
    // with the same letters, so its bytes are compared as well.
    if (symbol || i == kNewsFlagOffset) continue;
    EXPECT_EQ(changed[i], b[i]) << "byte " << i;
  }
  EXPECT_EQ(changed[kNewsFlagOffset], 'n');
  // The three characters come back with seven blanks, as the symbol field is ten wide.
  EXPECT_EQ(qm::DecodeIssueRecord(changed).symbol, "GE2       ");
  EXPECT_EQ(qm::DecodeIssueRecord(changed).record_count, 123);
}

TEST(IssuesEditTest, AddAndRemoveLeaveTheOtherRecordsWhole) {
  const std::string a = Record("IBM", 'S', '\x01'), b = Record("GE", 'S', '\x02'),
                    c = Record("XOM", 'W', '\x03');
  const std::string cut = "IBMX";  // a cut-off record at the end stays last
  IssueChange change;
  change.name = "AAPL";
  change.type = 'S';
  bool added = false;
  const std::string grown = AddOrChangeIssue(a + b + cut, change, added);
  EXPECT_TRUE(added);
  EXPECT_EQ(grown.substr(0, 2 * qm::kIssueRecordLength), a + b);
  // The four cut-off bytes must still be the last ones, after the inserted record.
  EXPECT_EQ(grown.substr(grown.size() - cut.size()), cut);
  // The type alone was given, so the symbol must have been taken from the name.
  EXPECT_EQ(qm::DecodeIssueRecord(grown.substr(2 * qm::kIssueRecordLength)).symbol,
            "AAPL      ");

  bool found = false;
  EXPECT_EQ(RemoveIssue(a + b + c, "GE", 'D', found), a + c);
  EXPECT_TRUE(found);
  // One letter that begins a stored name is not that name: the lookup compares whole names, and
  // the file comes back as it was.
  EXPECT_EQ(RemoveIssue(a + b + c, "G", 'D', found), a + b + c);
  EXPECT_FALSE(found);
}

// An issue has a record per period of its price history: each is added,
// changed and removed on its own.
TEST(IssuesEditTest, EachPeriodOfAnIssueHasItsOwnRecord) {
  // Record sets no period, and the lookups here count the result as the daily one.
  const std::string daily = Record("IBM", 'S', '\x01');
  IssueChange monthly;
  monthly.name = "IBM";
  monthly.type = 'S';
  monthly.period = 'M';
  bool added = false;
  const std::string both = AddOrChangeIssue(daily, monthly, added);
  EXPECT_TRUE(added);
  ASSERT_EQ(both.size(), 2 * qm::kIssueRecordLength);
  EXPECT_EQ(qm::DecodeIssueRecord(both.substr(qm::kIssueRecordLength)).period, 'M');
  monthly.symbol = "IBM2";
  // The same change again, now with a symbol, must find the monthly record that the first call
  // added and leave the daily one of the same name alone.
  const std::string changed = AddOrChangeIssue(both, monthly, added);
  EXPECT_FALSE(added);
  EXPECT_EQ(changed.substr(0, qm::kIssueRecordLength), daily);
  EXPECT_EQ(qm::DecodeIssueRecord(changed.substr(qm::kIssueRecordLength)).symbol, "IBM2      ");
  bool found = false;
  EXPECT_EQ(RemoveIssue(changed, "IBM", 'D', found), changed.substr(qm::kIssueRecordLength));
  // Neither record is weekly, so nothing is removed though the name is there.
  EXPECT_EQ(RemoveIssue(changed, "IBM", 'W', found), changed);
  EXPECT_FALSE(found);
}

// The history task names a record's price history file by the stem of its
// name, its type and its period: names that give one file are refused,
// saying whose it is.
TEST(IssuesEditTest, ANameWhoseFileAnotherIssueHasIsRefused) {
  bool added = false;
  // Starting from an empty file also covers the first record of all. The period is left out of the
  // braces and so is D.
  std::string file = AddOrChangeIssue("", IssueChange{"IBM", 'S', std::nullopt, std::nullopt}, added);
  file = AddOrChangeIssue(file, IssueChange{"GE", 'S', std::nullopt, std::nullopt}, added);
  const struct {
    IssueChange change;
    const char* why;  // "" when it may be made
  } cases[] = {
      {{"ibm", 'S', std::nullopt, std::nullopt}, "the name ibm gives the price history file IBM.SQD, which issue 1 (IBM, type S, period D) has"},
      {{"I.BM", 'S', std::nullopt, std::nullopt}, "which issue 1 (IBM"},
      {{"ibm", 'X', std::nullopt, std::nullopt}, ""},  // IBM.XQD
      {{"ibm", 'S', std::nullopt, std::nullopt, 'M'}, ""},
      {{"GE", 'S', std::string("GE"), std::nullopt}, ""},  // its own file
      {{"G.E", 'S', std::nullopt, std::nullopt}, "issue 2 (GE"},
  };
  for (const auto& c : cases) {
    // The check runs on the bytes after the change, as it needs the new record in them. file
    // itself is not replaced, so the cases do not build on one another.
    const std::string why = CheckPriceFileName(AddOrChangeIssue(file, c.change, added), c.change);
    // An empty text is found in every string, so the cases that must pass need a comparison for
    // equality instead of find.
    if (*c.why == 0) {
      EXPECT_EQ(why, "") << c.change.name;
    } else {
      EXPECT_NE(why.find(c.why), std::string::npos) << c.change.name << ": " << why;
    }
  }
}

TEST(IssuesEditTest, ChangesThatCannotBeMadeAreNamed) {
  struct Case {
    IssueChange change;
    bool adding;
    const char* why;
  };
  // Used twice: refused when adding, accepted when changing.
  IssueChange no_type{"AAPL", std::nullopt, std::nullopt, std::nullopt};
  IssueChange bad_type{"AAPL", 'Q', std::nullopt, std::nullopt};
  // Nine characters, one over the limit for names; the long symbol below has eleven, one over its
  // ten.
  IssueChange long_name{"ABCDEFGHI", 'S', std::nullopt, std::nullopt};
  IssueChange blank_name{"A B", 'S', std::nullopt, std::nullopt};
  IssueChange long_symbol{"A", 'S', std::string("ABCDEFGHIJK"), std::nullopt};
  const Case cases[] = {
      {no_type, true, "needs its --type"},   {bad_type, false, "--type is one of"},
      {long_name, true, "1 to 8 characters"}, {blank_name, true, "without blanks"},
      {long_symbol, true, "up to 10"},
  };
  for (const Case& c : cases) {
    const std::string why = CheckIssueChange(c.change, c.adding);
    EXPECT_NE(why.find(c.why), std::string::npos) << c.change.name << ": " << why;
  }
  EXPECT_EQ(CheckIssueChange(no_type, false), "");  // changing keeps the type
}

}  // namespace
}  // namespace hub
