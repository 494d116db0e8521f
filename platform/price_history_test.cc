/*
 * Checks the record codec, the row arithmetic and the loading of history files against values
 * written out by hand. Encoded bytes are picked apart by two small readers of its own, so that a
 * mistake shared by the encoder and the decoder would still show. The loading tests take their
 * files from a FakePlatform and inspect both the returned counts and the rows that were filled.
 */
#include "platform/price_history.h"

#include <cstring>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/dates.h"
#include "platform/fake_platform.h"

namespace qm {
namespace {

int16_t Day(const char* date) { return DateToDay(date); }

int32_t Int32At(const std::string& b, int at) {
  uint32_t u = 0;
  // Going through unsigned char stops bytes of 0x80 and above from being sign-extended over the
  // higher ones. The bytes F9 FF FF FF come back as -7.
  for (int i = 0; i < 4; ++i) u |= uint32_t{static_cast<unsigned char>(b[at + i])} << (8 * i);
  return static_cast<int32_t>(u);
}

float SingleAt(const std::string& b, int at) {
  const uint32_t u = static_cast<uint32_t>(Int32At(b, at));
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

// Each code is put to both the length formula and the layout table, since reading a file relies on
// the two agreeing. The last three cases have no layout of their own and must get the 18 bytes of
// '4'.
TEST(PriceHistoryTest, RecordLengthOfEveryFieldCode) {
  const struct {
    char code;
    int32_t length;
  } cases[] = {{'1', 6},  {'2', 10}, {'3', 14}, {'4', 18}, {'5', 18}, {'6', 22}, {'7', 22},
               {'8', 26}, {'9', 10}, {'0', 18}, {' ', 18}, {'x', 18}};
  for (const auto& c : cases) {
    EXPECT_EQ(PriceRecordLength(c.code), c.length) << "'" << c.code << "'";
    EXPECT_EQ(LayoutFor(c.code).length, c.length) << "'" << c.code << "'";
  }
}

// Where each field lies in the record of each FieldCode, -1 for none:
// volume, open interest, high, low, close, open.
struct Layout {
  char code;
  const char* fields;
  int volume, open_interest, high, low, close, open;
};

// The offsets are repeated here instead of being taken from LayoutFor, so a changed offset in the
// table fails the test. The blank in the last entry covers the fallback to '4'.
const Layout kLayouts[] = {
    {'1', "S", -1, -1, -1, -1, 2, -1},          {'2', "SV", 2, -1, -1, -1, 6, -1},
    {'3', "HLS", -1, -1, 2, 6, 10, -1},         {'4', "HLSV", 2, -1, 6, 10, 14, -1},
    {'5', "HLSO", -1, -1, 2, 6, 10, 14},        {'6', "HLSOI", -1, 2, 6, 10, 14, 18},
    {'7', "HLSOV", 2, -1, 6, 10, 14, 18},       {'8', "HLSOIV", 2, 6, 10, 14, 18, 22},
    {'9', "IV", 6, 2, -1, -1, -1, -1},          {' ', "HLSV", 2, -1, 6, 10, 14, -1},
};

TEST(PriceHistoryTest, EveryFieldCodeLaysItsFieldsOutAtTheirOffsets) {
  PriceRecord r;
  r.day = Day("12/22/26");
  // The volume needs more than 16 bits and the open interest is negative, so a narrowed or
  // unsigned field would show. The prices are exact in binary, which lets the test compare them
  // with plain equality.
  r.volume = 4512300;
  r.open_interest = -7;
  r.high = 125.5f;
  r.low = 121.25f;
  r.close = 123.125f;
  r.open = 122.0f;
  for (const Layout& l : kLayouts) {
    SCOPED_TRACE(std::string("FieldCode '") + l.code + "'");
    const std::string b = EncodePriceRecord(l.code, r);
    ASSERT_EQ(static_cast<int32_t>(b.size()), PriceRecordLength(l.code));
    EXPECT_STREQ(LayoutFor(l.code).fields, l.fields);
    // 20810 is 0x514A, so the low byte 0x4A has to come first.
    EXPECT_EQ(static_cast<unsigned char>(b[0]) | (static_cast<unsigned char>(b[1]) << 8), 20810);
    // Every byte belongs to the day or a field the layout holds.
    std::string expected(b.size(), '\0');
    expected[0] = b[0];
    expected[1] = b[1];
    // Copies a held field's four bytes into the zero-filled expectation. A byte written anywhere
    // else stays zero there and makes the comparison fail.
    const auto keep = [&](int at) {
      if (at >= 0) expected.replace(static_cast<size_t>(at), 4, b.substr(static_cast<size_t>(at), 4));
    };
    for (int at : {l.volume, l.open_interest, l.high, l.low, l.close, l.open}) keep(at);
    EXPECT_EQ(b, expected);
    if (l.volume >= 0) {
      EXPECT_EQ(Int32At(b, l.volume), 4512300);
    }
    if (l.open_interest >= 0) {
      EXPECT_EQ(Int32At(b, l.open_interest), -7);
    }
    if (l.high >= 0) {
      EXPECT_EQ(SingleAt(b, l.high), 125.5f);
    }
    if (l.low >= 0) {
      EXPECT_EQ(SingleAt(b, l.low), 121.25f);
    }
    if (l.close >= 0) {
      EXPECT_EQ(SingleAt(b, l.close), 123.125f);
    }
    if (l.open >= 0) {
      EXPECT_EQ(SingleAt(b, l.open), 122.0f);
    }

    // The source record has a nonzero value in every field, so a zero after the round trip shows
    // that the layout really left the field out.
    const PriceRecord back = DecodePriceRecord(l.code, b);
    EXPECT_EQ(back.day, r.day);
    EXPECT_EQ(back.volume, l.volume >= 0 ? r.volume : 0);
    EXPECT_EQ(back.open_interest, l.open_interest >= 0 ? r.open_interest : 0);
    EXPECT_EQ(back.high, l.high >= 0 ? r.high : 0);
    EXPECT_EQ(back.low, l.low >= 0 ? r.low : 0);
    EXPECT_EQ(back.close, l.close >= 0 ? r.close : 0);
    EXPECT_EQ(back.open, l.open >= 0 ? r.open : 0);
  }
}

TEST(PriceHistoryTest, WholeNumbersRoundHalfToEvenWithinTheirRange) {
  // Ties go to the even neighbour, so 2.5 falls to 2 while 3.5 rises to 4. The two values of 1e12
  // lie beyond 32 bits and must stop at the limits instead of reaching an undefined cast.
  const struct {
    float value;
    int32_t whole;
  } cases[] = {{2.5f, 2}, {3.5f, 4}, {-2.5f, -2}, {451.49f, 451}, {0.5f, 0},
               {1e12f, INT32_MAX}, {-1e12f, INT32_MIN}};
  for (const auto& c : cases) {
    EXPECT_EQ(WholeNumber(c.value), c.whole) << c.value;
  }
}

TEST(PriceHistoryTest, RowsOfEachPeriod) {
  // The weekly cases turn on the Monday boundary: 03/27/26 is day 20540, and (20540 + 2) / 7 is
  // 2934; Sunday the 29th still gives 2934 and Monday the 30th gives 2935. The March 1987 case has
  // an origin long after its day and still gets 17 * 14 + 2 = 240, because months ignore the
  // origin.
  const struct {
    char period;
    const char* date;
    const char* origin;
    int32_t row;
  } cases[] = {
      {'D', "12/22/26", "12/01/26", 21},
      {'D', "11/30/26", "12/01/26", -1},
      // Weeks are calendar weeks: the week that ends on Thursday before Good
      // Friday is not the week before it, even from a Friday origin.
      {'W', "03/27/26", "03/27/26", 0},
      {'W', "04/02/26", "03/27/26", 1},
      {'W', "04/10/26", "03/27/26", 2},
      {'W', "03/29/26", "03/27/26", 0},  // Sunday ends the week
      {'W', "03/30/26", "03/27/26", 1},  // Monday starts the next
      {'M', "03/31/87", "12/01/26", 240},
      {'M', "12/31/99", "01/01/70", 29 * 14 + 11},
      {'M', "01/31/00", "01/01/70", 30 * 14},
      {'M', "12/31/26", "01/01/70", 56 * 14 + 11},
      {'M', "01/31/70", "06/01/90", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HistoryRow(c.period, Day(c.date), Day(c.origin)), c.row)
        << c.period << " " << c.date << " from " << c.origin;
  EXPECT_EQ(HistoryRow('D', kNoDay, Day("12/01/26")), -1);
}

TEST(PriceHistoryTest, ColumnTopOfEachPeriod) {
  // The dates are 20 days apart: 20 + 1 is 21 for days and 20 / 5 + 1 is 5 for weeks.
  EXPECT_EQ(ColumnTopFor('D', Day("12/01/26"), Day("12/21/26")), 21);
  EXPECT_EQ(ColumnTopFor('W', Day("12/01/26"), Day("12/21/26")), 5);
  EXPECT_EQ(ColumnTopFor('M', Day("01/01/99"), Day("12/21/99")), 30 * 14);
  // The top is 798, while December 2026 itself lies in row 56 * 14 + 11 = 795, so the whole year
  // fits.
  EXPECT_EQ(ColumnTopFor('M', Day("01/01/99"), Day("12/21/26")), 57 * 14);
  EXPECT_EQ(YearOf(Day("12/21/26")), 126);
  EXPECT_EQ(YearOf(Day("06/15/00")), 100);
  EXPECT_EQ(YearOf(Day("06/15/99")), 99);
}

// Supplies a file of three 6-byte records, which hold just a day and a close, and columns with
// rows 0 to 30. GoogleTest builds a new fixture for each test, so changes to the file or the
// columns do not carry over.
class LoadHistoryTest : public ::testing::Test {
 protected:
  LoadHistoryTest() {
    columns.Size(30);
    fake.files[kPath] = EncodePriceRecord('1', Rec("12/01/26", 10)) +
                        EncodePriceRecord('1', Rec("12/02/26", 11)) +
                        EncodePriceRecord('1', Rec("12/22/26", 12));
  }
  static PriceRecord Rec(const char* date, float close) {
    PriceRecord r;
    r.day = Day(date);
    r.close = close;
    return r;
  }
  static constexpr const char* kPath = "h/IBM.SQD";
  FakePlatform fake;
  HistoryColumns columns;
};

TEST_F(LoadHistoryTest, EachRecordGoesToTheRowOfItsDay) {
  // With 11/30 as origin, a December date lands in the row of its day of the month.
  const LoadedHistory l = LoadHistory(fake, kPath, '1', 'D', 3, Day("11/30/26"), columns);
  EXPECT_EQ(l.read, 3);
  EXPECT_EQ(l.left_out, 0);
  EXPECT_FALSE(l.short_file);
  EXPECT_EQ(columns.day[1], Day("12/01/26"));
  EXPECT_EQ(columns.close[2], 11.0f);
  EXPECT_EQ(columns.close[22], 12.0f);
  EXPECT_EQ(columns.stored[22], 1);
  EXPECT_EQ(columns.stored[3], 0);
}

TEST_F(LoadHistoryTest, RecordsBeyondTheCountAndOutsideTheColumnsAreLeftOut) {
  columns.Size(5);
  // The count of 2 ends before 12/22, and the origin makes 12/02 row 0.
  const LoadedHistory l = LoadHistory(fake, kPath, '1', 'D', 2, Day("12/02/26"), columns);
  EXPECT_EQ(l.read, 2);
  EXPECT_EQ(l.left_out, 1);  // 12/01 lies before the origin
  EXPECT_EQ(columns.close[0], 11.0f);
  for (int r = 1; r <= 5; ++r) {
    EXPECT_EQ(columns.day[static_cast<size_t>(r)], 0) << r;
  }
}

TEST_F(LoadHistoryTest, AShortOrMissingFileGivesWhatItHas) {
  LoadedHistory l = LoadHistory(fake, kPath, '1', 'D', 5, Day("11/30/26"), columns);
  EXPECT_EQ(l.read, 3);
  EXPECT_TRUE(l.short_file);
  l = LoadHistory(fake, "h/NONE.SQD", '1', 'D', 5, Day("11/30/26"), columns);
  EXPECT_EQ(l.read, 0);
  EXPECT_TRUE(l.short_file);
  // A record cut off at the end of the file is not read.
  fake.files[kPath].pop_back();
  // Three records take 18 bytes; the 17 that remain hold two whole ones.
  l = LoadHistory(fake, kPath, '1', 'D', 3, Day("11/30/26"), columns);
  EXPECT_EQ(l.read, 2);
  EXPECT_TRUE(l.short_file);
}

TEST_F(LoadHistoryTest, AFileThatCannotBeReadIsAFailure) {
  // Unlike a missing file, this error must pass through LoadHistory to the caller.
  fake.open_errors[kPath] = kErrPermission;
  try {
    LoadHistory(fake, kPath, '1', 'D', 3, Day("11/30/26"), columns);
    // Reached only if nothing was thrown; without it the test would pass silently.
    ADD_FAILURE() << "no failure";
  } catch (const PlatformError& e) {
    EXPECT_EQ(e.code, kErrPermission);
  }
}

// The file was rewritten with 11/30 put in front, and the run stopped before
// the issue record (count 3, last day 12/22) followed.
TEST_F(LoadHistoryTest, ACountThatEndsBeforeItsLastDayReadsOnToThatDay) {
  // The stored days are now 11/30, 12/01, 12/02, 12/22 and 12/23. A count of 3 ends at 12/02, so
  // reading on must take 12/22 and leave 12/23, whose row would be 23.
  fake.files[kPath] = EncodePriceRecord('1', Rec("11/30/26", 9)) + fake.files[kPath] +
                      EncodePriceRecord('1', Rec("12/23/26", 13));
  const LoadedHistory l =
      LoadHistory(fake, kPath, '1', 'D', 3, Day("11/30/26"), columns, Day("12/22/26"));
  EXPECT_EQ(l.read, 4);
  EXPECT_EQ(columns.close[0], 9.0f);
  EXPECT_EQ(columns.close[22], 12.0f);
  EXPECT_EQ(columns.day[23], 0);

  // A count that ends on its last day reads no further.
  columns.Size(30);
  EXPECT_EQ(LoadHistory(fake, kPath, '1', 'D', 4, Day("11/30/26"), columns, Day("12/22/26")).read, 4);
  // Nor does one whose last day never comes.
  columns.Size(30);
  // Past 12/01 the search accepts 12/02, then meets 12/22, which is later than 12/20. It gives up,
  // and the 12/02 it had passed is not kept either.
  EXPECT_EQ(LoadHistory(fake, kPath, '1', 'D', 2, Day("11/30/26"), columns, Day("12/20/26")).read, 2);
}

TEST_F(LoadHistoryTest, MonthlyRecordsGoToTheRowsOfTheirMonths) {
  fake.files[kPath] = EncodePriceRecord('1', Rec("12/31/99", 1)) +
                      EncodePriceRecord('1', Rec("01/31/00", 2)) +
                      EncodePriceRecord('1', Rec("11/30/26", 3));
  columns.Size(ColumnTopFor('M', Day("01/01/99"), Day("12/21/26")));
  LoadHistory(fake, kPath, '1', 'M', 3, Day("01/01/99"), columns);
  // Rows are counted from 1970 although the origin is in 1999. December 1999 is row 417 and
  // January 2000 row 420, since two of each year's 14 slots are unused.
  EXPECT_EQ(columns.close[29 * 14 + 11], 1.0f);
  EXPECT_EQ(columns.close[30 * 14], 2.0f);
  EXPECT_EQ(columns.close[56 * 14 + 10], 3.0f);
}

}  // namespace
}  // namespace qm
