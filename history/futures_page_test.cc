/*
 * Checks price conversion and page reading on replies built by FuturesPage, whose first argument
 * says whether the page is the last and whose second lists the records. The fixture holds one
 * daily task; a test sets its reply, calls ReadFuturesPage and looks at what is left in the task.
 * Pages read within one test share that task, so notes and rows add up.
 */
#include "history/futures_page.h"

#include <string>

#include "gtest/gtest.h"
#include "history/history_testing.h"
#include "line/reply_text.h"

namespace qm {
namespace {

using testing_history::Day;
using testing_history::FuturesPage;
using testing_history::ReadyTask;

// Under "5" the last two digits are 32nds, so 11830 is 118 + 30/32, and conversion stops at the
// colon. Under "3" the last digit is eighths: 1234 is 123 + 4/8. Under "0" the decimal code picks
// the divisor: "C" divides 499925 by 100, "2" divides 123456 by 1000, "A" and "7" leave the number
// whole.
TEST(ConvertFuturesPriceTest, PricesByPriceCode) {
  const struct {
    const char* text;
    char price_code;
    char decimal_code;
    float price;
  } cases[] = {
      {"9816", '5', 'A', 98.5f},       {"11830:L", '5', 'A', 118.9375f}, {"127", '3', 'A', 12.875f},
      {"1234", '3', 'A', 123.5f},      {"499925", '0', 'C', 4999.25f},   {"12345", '0', '0', 1234.5f},
      {"1234", '0', '7', 1234.0f},     {"12345", '0', 'E', 1.2345f},     {"15", '0', 'A', 15.0f},
      {"123456", '0', '2', 123.456f},  {"9816", '9', 'A', 0.0f},         {"", '5', 'A', 0.0f},
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(ConvertFuturesPrice(c.text, c.price_code, DecimalDivisor(c.decimal_code)), c.price)
        << c.text << " " << c.price_code << c.decimal_code;
  }
}

class FuturesPageTest : public ::testing::Test {
 protected:
  FuturesPageTest() : t(ReadyTask(Database::kFutures, 'D', "12/01/26", "12/21/26", 'V')) {}
  // Daily rows run one per calendar day from the column origin. A date before the origin would
  // wrap to a huge index.
  size_t Row(const char* date) { return static_cast<size_t>(Day(date) - t.range_start); }
  HistoryTask t;
};

TEST_F(FuturesPageTest, TheLastPageIsMarkedEightCharactersAfterTheHeader) {
  t.reply = FuturesPage(false, {});
  ReadFuturesPage(t);
  EXPECT_EQ(t.request, "");
  t.reply = FuturesPage(true, {});
  ReadFuturesPage(t);
  EXPECT_EQ(t.request, "done");
  // Cleared so that the "done" checked next comes from the reply without a header, not from the
  // page before.
  t.request = "";
  t.reply = "NO DATA FOR THE DATES REQUESTED\r\x1e";
  ReadFuturesPage(t);
  EXPECT_EQ(t.request, "done");
}

TEST_F(FuturesPageTest, RecordsFillTheRowsOfTheirDays) {
  t.reply = FuturesPage(true, {"5AD261218:H11830:L11819:S11821:O11822:V1234:I56789",
                               "5AD261221:H11900:L11816:S11824:O11820:V99:I56790"});
  ReadFuturesPage(t);
  const HistoryColumns& c = t.columns;
  size_t r = Row("12/18/26");
  EXPECT_EQ(c.day[r], Day("12/18/26"));
  EXPECT_FLOAT_EQ(c.high[r], 118.9375f);
  EXPECT_FLOAT_EQ(c.low[r], 118.59375f);
  EXPECT_FLOAT_EQ(c.close[r], 118.65625f);
  EXPECT_FLOAT_EQ(c.open[r], 118.6875f);
  EXPECT_EQ(c.volume[r], 1234.0f);
  EXPECT_EQ(c.open_interest[r], 56789.0f);
  r = Row("12/21/26");
  EXPECT_FLOAT_EQ(c.high[r], 119.0f);
  EXPECT_EQ(c.volume[r], 99.0f);
  EXPECT_EQ(t.last_day_read, Day("12/21/26"));
  EXPECT_EQ(t.earliest_day, Day("12/18/26"));
  EXPECT_EQ(t.price_code, '5');
}

TEST_F(FuturesPageTest, AFieldsTagIsLookedForWithinItsRecordOnly) {
  // The first record has a settlement only; the next record's high must not
  // be taken for it.
  t.reply = FuturesPage(true, {"0CD261217:S499925", "0CD261218:H500100:L498000:S499000"});
  ReadFuturesPage(t);
  // A search running on into the next record would give 5001 as the high and 4980 as the low here.
  const size_t r = Row("12/17/26");
  EXPECT_FLOAT_EQ(t.columns.close[r], 4999.25f);
  EXPECT_FLOAT_EQ(t.columns.high[r], 4999.25f);
  EXPECT_FLOAT_EQ(t.columns.low[r], 4999.25f);
  EXPECT_FLOAT_EQ(t.columns.high[Row("12/18/26")], 5001.0f);
}

TEST_F(FuturesPageTest, ARecordWithoutAPriceLeavesNoRowUnlessTheFieldCodeIs9) {
  t.reply = FuturesPage(true, {"5AD261217:V100:I200"});
  ReadFuturesPage(t);
  EXPECT_EQ(t.columns.day[Row("12/17/26")], 0);
  EXPECT_EQ(t.first_delivered, 0);

  // Nor does it take away the record stored for its day: the day is noted.
  t.columns.Put(static_cast<int32_t>(Row("12/17/26")), PriceRecord{Day("12/17/26"), 50, 0, 99, 97, 98, 0});
  t.columns.stored[Row("12/17/26")] = kRowLoaded;
  // Fields that are present but 0 count as no price, and the volume of 100 must not replace the
  // stored 50 either.
  t.reply = FuturesPage(true, {"5AD261217:H0:L0:S0:V100"});
  ReadFuturesPage(t);
  EXPECT_EQ(t.columns.day[Row("12/17/26")], Day("12/17/26"));
  EXPECT_EQ(t.columns.close[Row("12/17/26")], 98.0f);
  EXPECT_EQ(t.columns.volume[Row("12/17/26")], 50.0f);
  EXPECT_EQ(t.columns.stored[Row("12/17/26")], kRowLoaded);
  // Both pages had a record without a price, yet the issue is noted once.
  EXPECT_EQ(t.notes, "IBM_DS    j");
  t.columns.Size(t.column_top);
  t.reply = FuturesPage(true, {"5AD261217:V100:I200"});

  t.issue.field_code = '9';
  ReadFuturesPage(t);
  EXPECT_EQ(t.columns.day[Row("12/17/26")], Day("12/17/26"));
  EXPECT_EQ(t.columns.open_interest[Row("12/17/26")], 200.0f);
}

// Values a fault on the line made: no row, and one note for the issue.
TEST_F(FuturesPageTest, ARecordWithValuesNoMarketHasIsLeftOut) {
  // In order: a high of 97 below the low of 98.5, a negative volume, a settlement of 99 above the
  // high, a sound record, and a high and low without a settlement. Only 12/14 gets a row.
  t.reply = FuturesPage(true, {"5AD261217:H9700:L9816:S9800:V10", "5AD261216:H9816:L9700:S9800:V-10",
                               "5AD261215:H9816:L9700:S9900:V10", "5AD261214:H9816:L9700:S9800:V10",
                               "5AD261211:H9816:L9700:V10"});
  ReadFuturesPage(t);
  EXPECT_EQ(t.columns.day[Row("12/11/26")], 0);
  EXPECT_EQ(t.columns.day[Row("12/17/26")], 0);
  EXPECT_EQ(t.columns.day[Row("12/16/26")], 0);
  EXPECT_EQ(t.columns.day[Row("12/15/26")], 0);
  EXPECT_EQ(t.columns.close[Row("12/14/26")], 98.0f);
  EXPECT_EQ(t.notes, "IBM_DS    R");
}

TEST_F(FuturesPageTest, DaysOutsideTheRangeOrClosedLeaveNoRow) {
  t.range_start = Day("11/30/26");  // the origin lies before the from day
  t.columns.Size(30);
  t.reply = FuturesPage(true, {"5AD261130:S9816",    // before the from day, after the origin
                               "5AD261129:S9816",    // a Sunday
                               "5AD261225:S9816",    // Christmas
                               "5AD261222:S9816",    // after the to day
                               "5AD261120:S9816"});  // before the origin
  ReadFuturesPage(t);
  for (size_t i = 0; i < t.columns.day.size(); ++i) EXPECT_EQ(t.columns.day[i], 0) << i;
  // The 11/30 record leaves no row but still lowers earliest_day, as it lies on the origin; 11/29
  // and 11/20 lie before it and do not. The last day read is that of the last record, row or no
  // row.
  EXPECT_EQ(t.earliest_day, Day("11/30/26"));
  EXPECT_EQ(t.last_day_read, Day("11/20/26"));
}

}  // namespace
}  // namespace qm
