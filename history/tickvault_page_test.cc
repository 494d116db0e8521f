/*
 * Feeds made-up report pages to ParseTickvaultPage and checks the rows, notes and progress fields
 * it leaves on the task. Most tests go through Read, which sets a full page as the reply and
 * starts the parse at its header; the test of continued pages sets the reply itself. Lines are
 * given newest first, and their order matters, since an empty line is judged by whether a regular
 * one came before it.
 */
#include "history/tickvault_page.h"

#include <string>

#include "gtest/gtest.h"
#include "history/history_testing.h"
#include "line/reply_text.h"

namespace qm {
namespace {

using testing_history::Cols;
using testing_history::Day;
using testing_history::Page;
using testing_history::ReadyTask;
using testing_history::TickHeader;
using testing_history::TickLine;

// Each test gets its own fixture, and so a fresh daily task for 12/01/26 to 12/21/26. A test of
// another period assigns a new task to t before it calls Read.
class TickvaultPageTest : public ::testing::Test {
 protected:
  TickvaultPageTest() : t(ReadyTask(Database::kTickvault, 'D', "12/01/26", "12/21/26")) {}
  // Reading starts at the first CR after "Cls/Bid", so the title and header are never taken for
  // lines. The dashes and the prompt are passed over because their third character is not a slash.
  void Read(std::initializer_list<std::string> lines) {
    std::vector<std::string> all = {"IBM      DAILY PRICES  12/01/26 TO 12/21/26", TickHeader(),
                                    "--------      -----------"};
    all.insert(all.end(), lines.begin(), lines.end());
    all.push_back("Enter Issue:");
    t.reply = Page(all);
    ParseTickvaultPage(t, Find(t.reply, "Cls/Bid"));
  }
  // Counts from the range_start of the task now in t, so call it after any new task is assigned.
  size_t Row(const char* date) {
    return static_cast<size_t>(HistoryRow(t.entry.period, Day(date), t.range_start));
  }
  HistoryTask t;
};

// The volume is printed in shares: 4967000 / 100 gives 49670. Prices may come as decimals or as
// fractions, 18 1/4 being 18.25.
TEST_F(TickvaultPageTest, LinesFillTheRowsOfTheirDaysVolumeInHundreds) {
  Read({TickLine("12/21/26", "4967000", "18.75", "18.23", "18.73"),
        TickLine("12/18/26", "100", "18 1/2", "18", "18 1/4")});
  const size_t r = Row("12/21/26");
  EXPECT_EQ(t.columns.day[r], Day("12/21/26"));
  EXPECT_EQ(t.columns.volume[r], 49670.0f);
  EXPECT_EQ(t.columns.high[r], 18.75f);
  EXPECT_EQ(t.columns.low[r], 18.23f);
  EXPECT_EQ(t.columns.close[r], 18.73f);
  EXPECT_EQ(t.columns.close[Row("12/18/26")], 18.25f);
  EXPECT_TRUE(t.data_received);
  EXPECT_TRUE(t.regular_line_read);
  EXPECT_EQ(t.last_day_read, Day("12/18/26"));
  EXPECT_EQ(t.earliest_day, Day("12/18/26"));
}

TEST_F(TickvaultPageTest, LinesThatAreNoPriceLinesAreNotTaken) {
  // Offset 8 is the character just after the date; the asterisk there makes the parser treat the
  // line as having no day.
  Read({TickLine("12/21/26", "4967000", "18.75", "18.23", "18.73").replace(8, 1, "*"),
        Cols({{1, "12/17/26"}, {15, "HOLIDAY"}}),
        TickLine("12/19/26", "1", "2", "1", "2"),   // a Saturday
        TickLine("12/22/26", "1", "2", "1", "2"),   // after the range
        TickLine("11/30/26", "1", "2", "1", "2")});  // before it
  for (size_t i = 0; i < t.columns.day.size(); ++i) EXPECT_EQ(t.columns.day[i], 0) << i;
  EXPECT_FALSE(t.data_received);
  // The line of 11/30 lies before the range and fills no row, yet it lowers earliest_day;
  // data_received needs a line within the range.
  EXPECT_EQ(t.earliest_day, Day("11/30/26"));
  // No report lists a Saturday: the date lost characters on the line.
  EXPECT_EQ(t.notes, "IBM_DS    R");
}

// Values a fault on the line made: no row, and one note for the issue.
TEST_F(TickvaultPageTest, ALineWithValuesNoMarketHasIsLeftOut) {
  // A negative volume and a negative low each rule out their line, while the good line after them
  // is still read.
  Read({TickLine("12/21/26", "-4967000", "18.75", "18.23", "18.73"),
        TickLine("12/18/26", "100", "18.5", "-18", "18.25"), TickLine("12/17/26", "100", "18.5", "18", "18.2")});
  EXPECT_EQ(t.columns.day[Row("12/21/26")], 0);
  EXPECT_EQ(t.columns.day[Row("12/18/26")], 0);
  EXPECT_EQ(t.columns.close[Row("12/17/26")], 18.2f);
  EXPECT_EQ(t.notes, "IBM_DS    R");
}

TEST_F(TickvaultPageTest, NaWithoutACloseIsEmptyBeforeTheFirstRegularLineNotTradedAfter) {
  Read({Cols({{1, "12/21/26"}, {15, "NA"}, {28, "NA"}, {42, "NA"}, {56, "NA"}}),
        TickLine("12/18/26", "100", "18.5", "18", "18.25"),
        Cols({{1, "12/17/26"}, {15, "NA"}, {28, "NA"}, {42, "NA"}, {56, "NA"}}),
        Cols({{1, "12/16/26"}, {15, "NOT TRADED"}})});
  // This row held no day, so the empty line fills it with low 0. The same kind of line on 12/17
  // gives -1, because 12/18 was regular.
  EXPECT_EQ(t.columns.day[Row("12/21/26")], Day("12/21/26"));
  EXPECT_EQ(t.columns.low[Row("12/21/26")], 0.0f);
  EXPECT_EQ(t.columns.low[Row("12/17/26")], -1.0f);
  EXPECT_EQ(t.columns.low[Row("12/16/26")], -1.0f);
  EXPECT_EQ(t.notes, "IBM_DS    j");  // once, though two lines say NA
}

TEST_F(TickvaultPageTest, AnEmptyNaLineLeavesALoadedRowAsItWas) {
  const size_t r = Row("12/21/26");
  // The day must be set: an early empty line spares only a row that already holds one.
  t.columns.day[r] = Day("12/21/26");
  t.columns.close[r] = 18.5f;
  t.columns.stored[r] = 1;
  Read({Cols({{1, "12/21/26"}, {15, "NA"}, {56, "NA"}})});
  EXPECT_EQ(t.columns.close[r], 18.5f);
  EXPECT_EQ(t.columns.stored[r], 1);
}

TEST_F(TickvaultPageTest, APageWithoutTheHeaderIsReadOnlyAfterAnEarlierPage) {
  t.reply = Page({TickLine("12/21/26", "100", "2", "1", "2")});
  ParseTickvaultPage(t, 0);
  EXPECT_FALSE(t.data_received);
  // The reply is the same in both calls; only page_read lets a start of 0 through.
  t.page_read = true;
  ParseTickvaultPage(t, 0);
  EXPECT_TRUE(t.data_received);
  EXPECT_EQ(t.columns.close[Row("12/21/26")], 2.0f);
}

TEST_F(TickvaultPageTest, WeeksKeepTheirDatesMonthsGoToTheirLastTradingDay) {
  t = ReadyTask(Database::kTickvault, 'W', "03/27/26", "04/10/26");
  Read({TickLine("04/10/26", "100", "3", "1", "2"), TickLine("04/02/26", "100", "3", "1", "2.5"),
        TickLine("03/27/26", "100", "3", "1", "3")});
  EXPECT_EQ(t.columns.day[0], Day("03/27/26"));
  // 04/03/26 is Good Friday, so this week ends on Thursday, and the printed date is kept.
  EXPECT_EQ(t.columns.day[1], Day("04/02/26"));
  EXPECT_EQ(t.columns.day[2], Day("04/10/26"));

  t = ReadyTask(Database::kTickvault, 'M', "01/01/99", "12/21/26");
  Read({TickLine("11/27/26", "100", "3", "1", "2"), TickLine("01/31/00", "100", "3", "1", "2.5"),
        TickLine("12/31/99", "100", "3", "1", "3")});
  // Month rows do not count from the range's start: each year since 1970 takes 14 rows, with
  // January at 0. November 2026 is 56 * 14 + 10, and its line dated 11/27 is stored under 11/30,
  // the last trading day.
  EXPECT_EQ(t.columns.day[56 * 14 + 10], Day("11/30/26"));
  EXPECT_EQ(t.columns.close[30 * 14], 2.5f);
  EXPECT_EQ(t.columns.day[29 * 14 + 11], Day("12/31/99"));
}

}  // namespace
}  // namespace qm
