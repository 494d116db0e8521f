/*
 * Checks BuildBatch on small hand-made lists: the text, size and work lists it leaves in the task,
 * and the symbols it fills into the shared list. Where a test calls it twice on one Session, the
 * test itself changes task.i or issue_count in between, and the second call shows what is rebuilt
 * and what is kept.
 */
#include "quotes/issue_batches.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "quotes/quote_testing.h"

namespace qm {
namespace {

using testing_quotes::Entry;
using testing_quotes::Session;

TEST(BuildBatchTest, EachTypeMakesItsBatchText) {
  struct Case {
    const char* name;
    std::vector<std::string> list;
    std::string text;
    int32_t size;
    std::string pending;
    std::string averages;
    int16_t futures_flag;
  };
  // In the first row the fund ends the stock batch, so the size is 2 of 3 entries. In the averages
  // row INDU, 650 and UTLX match by their first letters, while IN and N are too short to match and
  // go to the futures list.
  const Case cases[] = {
      {"stocks: blanks between, no prefix",
       {Entry('S', "IBM", "IBM"), Entry('S', "GENELEC", "GE"), Entry('M', "VFIAX", "VFIAX")},
       "IBM GE", 2, "", "", 0},
      {"symbols are cut to 5",
       {Entry('S', "BERKSHIR", "BRK.AXYZ")}, "BRK.A", 1, "", "", 0},
      {"funds", {Entry('M', "VFIAX", "VFIAX"), Entry('M', "FCNT", "FCNTX")}, "+VFIAX FCNTX", 2,
       "", "", 0},
      {"bonds", {Entry('B', "T10", "T10Y")}, "/T10Y", 1, "", "", 0},
      {"options", {Entry('O', "IBMAV", "IBMAV")}, "-IBMAV", 1, "", "", 0},
      {"type T", {Entry('T', "CAD", "CAD"), Entry('T', "JPY", "JPY")}, "#CAD JPY", 2, "", "", 0},
      {"daily closes keep 9 characters",
       {Entry('W', "AAPL", "AAPL"), Entry('W', "LONGNAME", "ABCDEFGHIJ")}, "wAAPL ABCDEFGHI", 2,
       "", "", 0},
      {"futures: symbol and digit, blank digit is 5",
       {Entry('V', "ESZ24", "ESZ24    2"), Entry('V', "CLF25", "CLF25")}, "@", 2,
       " ESZ242 CLF255", "", -1},
      {"index batch split", {Entry('X', "DOW", "IND"), Entry('X', "SP500", "SPX"),
                             Entry('X', "NYSE", "65")},
       "@IND SPX 65", 3, "oSPX", "@IND 65", 0},
      {"averages by their first letters",
       {Entry('X', "A", "INDU"), Entry('X', "B", "650"), Entry('X', "C", "IN"),
        Entry('X', "D", "N"), Entry('X', "E", "TRN"), Entry('X', "F", "UTLX")},
       "@INDU 650 IN N TRN UTLX", 6, "oIN N", "@INDU 650 TRN UTLX", 0},
      {"only futures-database indexes", {Entry('X', "SP500", "SPX")}, "@SPX", 1, "oSPX", "", 0},
      {"unknown letter", {Entry('Q', "ODD", "ODD"), Entry('Q', "ODD2", "ODD2")}, "", 2, "", "",
       0},
  };
  for (const Case& c : cases) {
    Session s;
    s.shared.IssueList = c.list;
    // BuildBatch stops at issue_count, not at the length of the list, so the count has to be set
    // along with it.
    s.task.issue_count = static_cast<int32_t>(c.list.size());
    BuildBatch(s.run, s.task);
    EXPECT_EQ(s.task.batch_text, c.text) << c.name;
    EXPECT_EQ(s.task.batch_size, c.size) << c.name;
    EXPECT_EQ(s.task.batch_start, 1) << c.name;
    EXPECT_EQ(s.task.batch_type, c.list[0][0]) << c.name;
    EXPECT_EQ(s.task.pending_list, c.pending) << c.name;
    EXPECT_EQ(s.task.averages_list, c.averages) << c.name;
    EXPECT_EQ(s.task.futures_flag, c.futures_flag) << c.name;
    // -1 is the task's starting value, which batches of other types leave as it is; the type X
    // rows start at entry 1.
    EXPECT_EQ(s.task.first_x_position, c.list[0][0] == 'X' ? 1 : -1) << c.name;
  }
}

TEST(BuildBatchTest, SixStocksMakeBatchesOfFiveAndOne) {
  Session s;
  s.List({Entry('S', "A", "A"), Entry('S', "B", "B"), Entry('S', "C", "C"), Entry('S', "D", "D"),
          Entry('S', "E", "E"), Entry('S', "F", "F")});
  BuildBatch(s.run, s.task);
  EXPECT_EQ(s.task.batch_text, "A B C D E");
  // BuildBatch does not advance the position, so the test steps past the five entries already
  // taken.
  s.task.i = 6;
  BuildBatch(s.run, s.task);
  EXPECT_EQ(s.task.batch_text, "F");
  EXPECT_EQ(s.task.batch_start, 6);
  EXPECT_EQ(s.task.batch_size, 1);
}

TEST(BuildBatchTest, LongBatchesStopAt500AndAtTheListCount) {
  Session s;
  // One entry more than kLongBatchEntries, so the cap and not the end of the list stops the batch.
  s.shared.IssueList.assign(501, Entry('W', "X", "XX"));
  s.task.issue_count = 501;
  BuildBatch(s.run, s.task);
  EXPECT_EQ(s.task.batch_size, 500);
  s.task.issue_count = 3;  // entries past the count are not the task's
  BuildBatch(s.run, s.task);
  EXPECT_EQ(s.task.batch_text, "wXX XX XX");
}

TEST(BuildBatchTest, AStockWithoutSymbolIsAskedForUnderItsIssueCode) {
  Session s;
  // Code 1 is below '!', so the second symbol counts as missing although XYZ follows; the hex
  // escape ends at X, which is no hex digit.
  s.List({Entry('S', "MSFTCORP", ""), Entry('S', "GE", "\x01XYZ")});
  BuildBatch(s.run, s.task);
  // The first five characters of the code, trailing blanks removed, written
  // over the start of the symbol, in the shared list.
  EXPECT_EQ(s.task.batch_text, "MSFTC GEYZ");
  // The symbol field starts after ten bytes and stays ten wide, so the filled symbol is padded
  // with blanks.
  EXPECT_EQ(s.shared.IssueList[0].substr(10), "MSFTC     ");
  EXPECT_EQ(s.shared.IssueList[1].substr(10), "GEYZ      ");
}

TEST(BuildBatchTest, ALaterIndexBatchKeepsTheFirstPosition) {
  Session s;
  s.List({Entry('X', "DOW", "IND"), Entry('S', "IBM", "IBM"), Entry('X', "SP500", "SPX")});
  BuildBatch(s.run, s.task);
  s.task.i = 3;
  BuildBatch(s.run, s.task);
  EXPECT_EQ(s.task.first_x_position, 1);
  EXPECT_EQ(s.task.pending_list, "oSPX");
  // The first batch left "@IND" here; splitting the second clears both lists before it sorts SPX.
  EXPECT_EQ(s.task.averages_list, "");
}

}  // namespace
}  // namespace qm
