/*
 * Feeds hand-built pages to ReadQuoteHistoryPage and checks what it leaves in the HistoryTask: the
 * rows of the columns, the marks of how far back the page reached, the split notices and the
 * notes. A test readies a task for a range of days, puts a page into its reply, runs the reader
 * and finds the rows again by date. The task carries state from one page to the next, so the split
 * tests read several pages into the same task to show that earlier notices still adjust later
 * pages.
 */
#include "history/quote_history_page.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "history/history_testing.h"
#include "history/page_rows.h"
#include "history/split_basis.h"
#include "platform/market_calendar.h"

namespace qm {
namespace {

using testing_history::Cols;
using testing_history::Day;
using testing_history::QuoteLine;
using testing_history::QuotePage;
using testing_history::ReadyTask;

// Daily rows count days from range_start: with a range from 12/01, 12/04 is row 3. The index is
// not checked against the size of the columns, so a test must ask for a date they cover.
size_t RowOf(const HistoryTask& t, const char* date) {
  return static_cast<size_t>(HistoryRow(t.entry.period, Day(date), t.range_start));
}

TEST(QuoteHistoryPageTest, DailyLinesFillTheRowsOfTheirDays) {
  HistoryTask t = ReadyTask(Database::kQuoteHistory, 'D', "12/01/26", "12/21/26");
  // The text ahead of the page carries a date of its own, 12/01/26, which lies inside the range.
  // The loop below shows that it fills no row.
  t.reply = "IBM 12/01/26\r" +
            QuotePage({QuoteLine("12/22/26", "130", "129", "129.5", "1"),  // after the to day
                       QuoteLine("12/21/26", "125.50", "123 1/4", "124.75", "45,123"),
                       "NEWS AT 10:30 (no date)",
                       QuoteLine("12/18/26", "124", "122.5", "123", "40000"),
                       QuoteLine("11/30/26", "120", "119", "119.5", "1")});  // before the range
  ReadQuoteHistoryPage(t);
  const HistoryColumns& c = t.columns;
  const size_t r = RowOf(t, "12/21/26");
  EXPECT_EQ(c.day[r], Day("12/21/26"));
  EXPECT_EQ(c.high[r], 125.5f);
  // Prices may come as fractions and volumes with a comma: "123 1/4" is read as 123.25 and
  // "45,123" as 45123.
  EXPECT_EQ(c.low[r], 123.25f);
  EXPECT_EQ(c.close[r], 124.75f);
  EXPECT_EQ(c.volume[r], 45123.0f);
  EXPECT_EQ(c.close[RowOf(t, "12/18/26")], 123.0f);
  for (size_t i = 0; i < c.day.size(); ++i) {
    if (i != r && i != RowOf(t, "12/18/26")) {
      EXPECT_EQ(c.day[i], 0) << i;
    }
  }
  // Lines outside the range still tell how far back the page reached.
  EXPECT_EQ(t.earliest_day, Day("11/30/26"));
  // Only a day that filled a row with prices counts here, so the mark stops at 12/18 although the
  // page went back to 11/30.
  EXPECT_EQ(t.first_priced, Day("12/18/26"));
  EXPECT_TRUE(t.group_has_data);
}

TEST(QuoteHistoryPageTest, ANotTradedDayMarksItsLowOnly) {
  HistoryTask t = ReadyTask(Database::kQuoteHistory, 'D', "12/01/26", "12/21/26");
  const size_t r = RowOf(t, "12/17/26");
  // Set by hand as if the row had been loaded from the file, to show which of its values the
  // page's line replaces.
  t.columns.close[r] = 77;
  t.columns.stored[r] = 1;
  t.reply = QuotePage({Cols({{1, "12/17/26"}, {11, "NOT TRADED"}})});
  ReadQuoteHistoryPage(t);
  EXPECT_EQ(t.columns.low[r], -1.0f);
  EXPECT_EQ(t.columns.close[r], 77.0f);
  EXPECT_EQ(t.columns.stored[r], kRowFetched);
  // The page did give this day, so it counts as delivered, but it brought no price and
  // first_priced stays 0.
  EXPECT_EQ(t.first_delivered, Day("12/17/26"));
  EXPECT_EQ(t.first_priced, 0);
}

// Months are placed by their own month and year, whatever year was asked
// for, and stored under their last trading day.
TEST(QuoteHistoryPageTest, MonthlyLinesGoToTheirOwnMonthsAcrossTheCenturies) {
  HistoryTask t = ReadyTask(Database::kQuoteHistory, 'M', "01/01/99", "12/21/26");
  // Years count from 1900, so this is the page of 2000. The lines of 1999 and 2026 on it must
  // still go by their own two-digit years.
  t.page_count = 100;
  t.reply = QuotePage({QuoteLine("12/99", "30", "20", "25"), QuoteLine("01/00", "31", "21", "26"),
                       QuoteLine("02/00", "32", "22", "27"), QuoteLine("11/26", "40", "30", "35"),
                       QuoteLine("12/26", "41", "31", "36")});  // the month is not over
  ReadQuoteHistoryPage(t);
  const struct {
    const char* month_end;
    int32_t row;
    // Monthly rows take 14 places a year from 1970, the month counted from 0, and do not depend on
    // range_start: 12/99 is 29 * 14 + 11 = 417 and 01/00 is 30 * 14 = 420.
    float close;
  } cases[] = {{"12/31/99", 29 * 14 + 11, 25}, {"01/31/00", 30 * 14, 26},
               {"02/29/00", 30 * 14 + 1, 27},  {"11/30/26", 56 * 14 + 10, 35}};
  for (const auto& c : cases) {
    const auto i = static_cast<size_t>(c.row);
    EXPECT_EQ(t.columns.day[i], Day(c.month_end)) << c.month_end;
    EXPECT_EQ(t.columns.close[i], c.close) << c.month_end;
    EXPECT_EQ(HistoryRow('M', Day(c.month_end), t.range_start), c.row);
  }
  EXPECT_EQ(t.columns.day[56 * 14 + 11], 0);
  EXPECT_EQ(t.earliest_day, Day("12/31/99"));
}

const char kNotice[] = "PRICES REFLECTS A 2 FOR   1 SPLIT AS OF 12/15/26";

TEST(QuoteHistoryPageTest, ASplitAdjustsTheLinesBeforeItsDay) {
  HistoryTask t = ReadyTask(Database::kQuoteHistory, 'D', "12/01/26", "12/21/26");
  t.reply = QuotePage({kNotice, QuoteLine("12/16/26", "62", "60", "61", "800"),
                       QuoteLine("12/15/26", "61", "59", "60", "700"),
                       QuoteLine("12/14/26", "120", "116", "118", "300")});
  ReadQuoteHistoryPage(t);
  ASSERT_EQ(t.notices.size(), 1u);
  // The factor is the second number over the first: 2 for 1 gives 1 / 2.
  EXPECT_EQ(t.notices[0].factor, 0.5f);
  EXPECT_EQ(t.notices[0].day, Day("12/15/26"));
  const HistoryColumns& c = t.columns;
  EXPECT_EQ(c.close[RowOf(t, "12/15/26")], 60.0f);  // on its day: as traded
  EXPECT_EQ(c.volume[RowOf(t, "12/15/26")], 700.0f);
  // Prices are multiplied by 0.5 (120 to 60) and the volume is divided by it (300 to 600).
  EXPECT_EQ(c.high[RowOf(t, "12/14/26")], 60.0f);
  EXPECT_EQ(c.low[RowOf(t, "12/14/26")], 58.0f);
  EXPECT_EQ(c.close[RowOf(t, "12/14/26")], 59.0f);
  EXPECT_EQ(c.volume[RowOf(t, "12/14/26")], 600.0f);
  // The note keeps 13 characters after "REFLECTS A ", blanks included, and then the date, which is
  // why "SPLIT" is cut to "SPL".
  EXPECT_EQ(t.notes, "IBM_DS    *2 FOR   1 SPL12/15/26");

  // The notice heads the next page too: one note says it.
  t.reply = QuotePage({kNotice, QuoteLine("12/11/26", "110", "108", "109", "100")});
  ReadQuoteHistoryPage(t);
  // 109 * 0.5. Had the repeated notice been kept a second time, the close would be 27.25.
  EXPECT_EQ(t.columns.close[RowOf(t, "12/11/26")], 54.5f);
  EXPECT_EQ(t.notes, "IBM_DS    *2 FOR   1 SPL12/15/26");
}

// Each day is adjusted by the product of the splits after it, however many
// pages and notices lie between: notices on pages of their own, and two on
// one page (two splits of one year stand on its monthly page, below the
// lines). Each notice is noted.
TEST(QuoteHistoryPageTest, TwoSplitsCompound) {
  struct Read {
    int16_t page_count;
    std::vector<std::string> lines;
  };
  // What a month's row must hold once all the pages of the case are read.
  struct Month {
    const char* month;  // its last trading day
    float close;
    float volume;
  };
  // In the first case 04/18 lies before both splits: 230 * 1/2 * 2/3 = 230 / 3, and its volume is
  // 20 * 3 = 60. 06/18 comes after the 3 for 2 and takes the 2 for 1 alone: 104 becomes 52. In the
  // second case the notices stand below the lines they adjust, so they must be taken before any
  // line is read.
  const struct {
    const char* what;
    const char* from;
    std::vector<Read> pages;
    std::vector<Month> months;
    const char* notes;
  } cases[] = {
      {"a notice on each of two pages",
       "01/01/17",
       {{24,
         {QuoteLine("03/24", "110", "100", "105", "40"), QuoteLine("01/24", "420", "400", "410", "10"),
          " HISTORY REFLECTS A   2 FOR    1 SPLIT AS OF 02/21/24"}},
        {18,
         {QuoteLine("06/18", "110", "100", "104", "80"), QuoteLine("04/18", "240", "220", "230", "20"),
          " HISTORY REFLECTS A   3 FOR    2 SPLIT AS OF 05/14/18"}}},
       {{"03/28/24", 105, 40}, {"01/31/24", 205, 20}, {"06/29/18", 52, 160}, {"04/30/18", 230.0f / 3, 60}},
       "IBM_DS    *  2 FOR    1 02/21/24IBM_DS    *  3 FOR    2 05/14/18"},
      {"two notices on one page",
       "01/01/26",
       {{126,
         {QuoteLine("11/26", "51", "49", "50", "300"), QuoteLine("10/26", "76", "74", "75", "200"),
          QuoteLine("07/26", "152", "148", "150", "100"), " HISTORY REFLECTS A   2 FOR    1 SPLIT AS OF 08/25/26",
          " HISTORY REFLECTS A   3 FOR    2 SPLIT AS OF 11/16/26"}}},
       {{"11/30/26", 50, 300}, {"10/30/26", 50, 300}, {"07/31/26", 50, 300}},
       "IBM_DS    *  2 FOR    1 08/25/26IBM_DS    *  3 FOR    2 11/16/26"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // One task serves all the pages of a case, since the notices of a newer page must reach the
    // lines of an older one.
    HistoryTask t = ReadyTask(Database::kQuoteHistory, 'M', c.from, "12/21/26");
    for (const Read& r : c.pages) {
      t.page_count = r.page_count;
      t.reply = QuotePage(r.lines);
      ReadQuoteHistoryPage(t);
    }
    EXPECT_EQ(t.notices.size(), 2u);
    for (const Month& m : c.months) {
      const auto row = static_cast<size_t>(ColumnRow(t, Day(m.month)));
      EXPECT_EQ(t.columns.day[row], Day(m.month)) << m.month;
      // A factor of 2/3 has no exact float value, so the products are compared with a tolerance.
      EXPECT_FLOAT_EQ(t.columns.close[row], m.close) << m.month;
      EXPECT_FLOAT_EQ(t.columns.volume[row], m.volume) << m.month;
    }
    EXPECT_EQ(t.notes, c.notes);
  }
}

// Lines a fault on the line changed: none of them can be a market day's,
// so none is a row, and the issue is noted once. A holiday's line is no row
// either, and no note.
TEST(QuoteHistoryPageTest, ALineThatCannotBeAMarketDaysIsLeftOut) {
  const struct {
    const char* what;
    std::string line;
  } cases[] = {
      {"a Sunday", QuoteLine("12/13/26", "124", "122", "123", "40")},
      {"the close above the high", QuoteLine("12/17/26", "124", "122", "129", "40")},
      {"the close below the low", QuoteLine("12/17/26", "124", "122", "121", "40")},
      {"a high of 0", QuoteLine("12/17/26", "0", "122", "123", "40")},
      {"a negative low", QuoteLine("12/17/26", "124", "-122", "123", "40")},
      {"a negative volume", QuoteLine("12/17/26", "124", "122", "123", "-40")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HistoryTask t = ReadyTask(Database::kQuoteHistory, 'D', "12/01/26", "12/21/26");
    // The faulty line comes twice to show that it is noted once, and between good lines to show
    // that reading goes on after it.
    t.reply = QuotePage({QuoteLine("12/18/26", "125", "123", "124", "50"), c.line, c.line,
                         QuoteLine("12/16/26", "123", "121", "122", "30")});
    ReadQuoteHistoryPage(t);
    EXPECT_EQ(t.columns.day[RowOf(t, "12/17/26")], 0);
    EXPECT_EQ(t.columns.day[RowOf(t, "12/13/26")], 0);
    EXPECT_EQ(t.columns.close[RowOf(t, "12/18/26")], 124.0f);
    EXPECT_EQ(t.columns.close[RowOf(t, "12/16/26")], 122.0f);
    EXPECT_EQ(t.notes, "IBM_DS    R");
    // The Sunday, 12/13, is older than 12/16 and still does not move this mark. FetchQuoteHistory
    // stops asking once earliest_day reaches the day it wants, so a garbled date taken here could
    // end the rounds too soon.
    EXPECT_EQ(t.earliest_day, Day("12/16/26"));
  }
  HistoryTask t = ReadyTask(Database::kQuoteHistory, 'D', "12/01/26", "12/21/26");
  t.reply = QuotePage({Cols({{1, "12/25/26"}, {11, "HOLIDAY - EXCHANGE CLOSED"}}),
                       QuoteLine("12/24/26", "125", "123", "124", "50")});
  // The range, today and the columns are all moved past 12/25, so that the line is left out for
  // being a holiday's and not for lying outside them.
  t.entry.to_day = t.range_end = Day("12/28/26");
  t.today = Day("12/29/26");
  t.columns.Size(ColumnTopFor('D', t.range_start, t.range_end));
  ReadQuoteHistoryPage(t);
  EXPECT_EQ(t.columns.day[RowOf(t, "12/25/26")], 0);
  EXPECT_EQ(t.notes, "");
}

TEST(QuoteHistoryPageTest, ARowOutsideTheColumnsIsDropped) {
  HistoryTask t = ReadyTask(Database::kQuoteHistory, 'D', "12/01/26", "12/21/26");
  t.columns.Size(5);  // the columns reach 12/06 only
  // 12/18 is inside the range but would be row 17, beyond the columns, while 12/04 is row 3 and
  // fits.
  t.reply = QuotePage({QuoteLine("12/18/26", "124", "122.5", "123"),
                       QuoteLine("12/04/26", "120", "119", "119.5")});
  ReadQuoteHistoryPage(t);
  EXPECT_EQ(t.columns.close[3], 119.5f);
  EXPECT_EQ(t.earliest_day, Day("12/04/26"));
  EXPECT_EQ(t.first_priced, Day("12/04/26"));
}

}  // namespace
}  // namespace qm
