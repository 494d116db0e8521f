/*
 * Pins the byte layouts of the issue list entry, the issue record and the quote continuation, and
 * what becomes of short, overlong or foreign input. Expected bytes are mostly written out as
 * literals, so a layout changed alike in an encoder and its decoder would still fail.
 */
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "run/issue_entry.h"
#include "run/issue_record.h"
#include "run/last_update.h"

namespace qm {
namespace {

TEST(IssueEntryTest, FieldsSitAtTheirBytesAndShortEntriesReadAsBlankPadded) {
  const IssueEntry e{'V', "CRUDE", 'n', "CLF27    4"};
  const std::string bytes = EncodeIssueEntry(e);
  EXPECT_EQ(bytes, "VCRUDE   nCLF27    4");
  EXPECT_EQ(CodeField(e), "VCRUDE   n");
  const IssueEntry back = DecodeIssueEntry(bytes);
  EXPECT_EQ(back.type, 'V');
  EXPECT_EQ(back.code, "CRUDE   ");
  EXPECT_EQ(back.news, 'n');
  EXPECT_EQ(back.symbol, "CLF27    4");
  EXPECT_EQ(NewsFlagOf(bytes), 'n');
  // Nine characters, one too few to reach the flag at offset 9.
  EXPECT_EQ(NewsFlagOf("SIBM     "), ' ');
  // A menu program that wrote a short entry: the rest reads as blanks.
  const IssueEntry shortened = DecodeIssueEntry("SIBM");
  EXPECT_EQ(shortened.code, "IBM     ");
  EXPECT_EQ(shortened.symbol, std::string(10, ' '));
  // The code is cut to 8 characters and the symbol to 10, so neither can push the fields after it
  // out of place.
  EXPECT_EQ(EncodeIssueEntry(IssueEntry{'S', "TOOLONGNAME", ' ', "SYMBOLTOOLONG"}),
            "STOOLONGN SYMBOLTOOL");
}

TEST(IssueRecordTest, NamedFieldsAreWrittenAndTheMenuProgramsBytesKept) {
  // A filler that is neither blank nor zero shows up any byte the encoder clears or pads by
  // mistake.
  std::string raw(kIssueRecordLength, '\x7f');  // bytes no field names
  IssueRecord r = DecodeIssueRecord(raw);
  r.name = "IBM";
  r.type = 'S';
  r.field_code = '7';
  r.first_day = -2;  // 16-bit signed, little-endian
  r.last_day = 20809;
  r.record_count = 300;
  r.period = 'M';
  r.symbol = "IBM";
  const std::string bytes = EncodeIssueRecord(r);
  ASSERT_EQ(bytes.size(), kIssueRecordLength);
  EXPECT_EQ(bytes.substr(0, 8), "IBM     ");
  EXPECT_EQ(bytes[8], 'S');
  EXPECT_EQ(bytes[10], '7');
  EXPECT_EQ(bytes.substr(12, 2), std::string("\xfe\xff", 2));
  // 20809 is 0x5149 and is stored low byte first; 300 is 0x012c, hence \x2c\x01 below.
  EXPECT_EQ(bytes.substr(14, 2), std::string("\x49\x51", 2));
  EXPECT_EQ(bytes.substr(45, 2), std::string("\x2c\x01", 2));
  EXPECT_EQ(bytes[47], 'M');
  EXPECT_EQ(bytes.substr(61, 10), "IBM       ");
  // These offsets lie in the gaps between the named fields, including both ends of the gaps 16 to
  // 44 and 48 to 60.
  for (size_t at : {9, 11, 16, 30, 44, 48, 60}) EXPECT_EQ(bytes[at], '\x7f') << at;

  const IssueRecord back = DecodeIssueRecord(bytes);
  EXPECT_EQ(back.first_day, -2);
  EXPECT_EQ(back.last_day, 20809);
  EXPECT_EQ(back.record_count, 300);
  EXPECT_EQ(EncodeIssueRecord(back), bytes);
}

TEST(LastUpdateTest, TheQuoteTasksRecordRoundTripsAndOtherFormsAreRefused) {
  const std::vector<std::string> entries = {"SIBM      IBM       ", "WXOM     nXOM       "};
  const std::string bytes = EncodeQuoteContinuation({"12/22/26", entries});
  EXPECT_EQ(bytes, "X12/22/26" + entries[0] + entries[1]);
  QuoteContinuation back;
  ASSERT_TRUE(DecodeQuoteContinuation(bytes, back));
  EXPECT_EQ(back.quote_date, "12/22/26");
  EXPECT_EQ(back.entries, entries);
  // back still holds two entries from the decode above, so this also proves that old entries are
  // cleared.
  ASSERT_TRUE(DecodeQuoteContinuation("X12/22/26", back));
  EXPECT_TRUE(back.entries.empty());
  // An entry shorter or longer than its 20 bytes is padded or cut.
  EXPECT_EQ(EncodeQuoteContinuation({"12/22/26", {"SIBM", entries[1] + "extra"}}),
            "X12/22/26SIBM                " + entries[1]);
  // In turn: another task's letter, a last entry one byte short (39 bytes after the head), and a
  // head cut off before its 9 bytes.
  for (const std::string& bad : {std::string("N12/22/26"), bytes.substr(0, bytes.size() - 1),
                                std::string("X12/22")}) {
    EXPECT_FALSE(DecodeQuoteContinuation(bad, back)) << bad;
  }
  SharedBlock shared;
  // The trailing slash matters, since the file name is appended without a separator.
  shared.DataPath = "pkg/data/";
  EXPECT_EQ(LastUpdatePath(shared), "pkg/data/lastupdt.dat");
}

}  // namespace
}  // namespace qm
