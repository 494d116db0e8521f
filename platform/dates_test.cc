/*
 * Checks the conversions between date texts, day numbers and calendar dates in both directions. A
 * few independently counted dates fix the scale, and a pass over the whole range then shows that
 * the numbers between them run on without gaps. The remaining tables cover the accepted spellings,
 * the refusals and the zero date that stands for no day.
 */
#include "platform/dates.h"

#include <string>

#include "gtest/gtest.h"

namespace qm {
namespace {

// Day numbers of dates whose weekday and distance from 01/01/1970 were
// counted independently of this code.
struct KnownDay {
  const char* date;
  int16_t day;
};

// Includes both ends of the range, the first weekend, the turn of the century and the leap day of
// 2000.
const KnownDay kKnownDays[] = {
    {"01/01/70", 1},     {"01/03/70", 3},        {"01/04/70", 4},    {"12/31/99", 10957},
    {"01/01/00", 10958}, {"02/29/00", 11017},    {"10/19/87", 6501}, {"01/09/25", 20098},
    {"12/22/26", 20810}, {"09/17/59", kLastDay},
};

TEST(DatesTest, KnownDatesHaveTheirDayNumbers) {
  for (const KnownDay& c : kKnownDays) {
    EXPECT_EQ(DateToDay(c.date), c.day) << c.date;
    EXPECT_EQ(DayToDate(c.day), c.date) << c.day;
  }
}

TEST(DatesTest, EveryDayNumberRoundTripsAndKeepsTheWeekdayRule) {
  // 01/01/1970 was a Thursday; counting weekdays along from there checks
  // that consecutive numbers are consecutive days and Saturday is 3 mod 7.
  int weekday = 4;  // 0 = Sunday
  int16_t previous_year = 1970;
  // An int counter, because an int16_t could not go past kLastDay to end the loop.
  for (int n = kFirstDay; n <= kLastDay; ++n) {
    const int16_t day = static_cast<int16_t>(n);
    const std::string text = DayToDate(day);
    // ASSERT stops at the first bad day instead of reporting thousands.
    ASSERT_EQ(text.size(), 8u) << n;
    ASSERT_EQ(DateToDay(text), day) << text;
    const CalendarDate date = DayToCalendar(day);
    // The text holds only two digits of the year, so the full year is followed here: it may stay
    // or rise by one.
    ASSERT_TRUE(date.year == previous_year || date.year == previous_year + 1) << n;
    previous_year = date.year;
    if (n % 7 == 3) {
      ASSERT_EQ(weekday, 6) << text;
    }
    if (n % 7 == 4) {
      ASSERT_EQ(weekday, 0) << text;
    }
    weekday = (weekday + 1) % 7;
  }
  EXPECT_EQ(previous_year, 2059);
}

struct DateText {
  const char* text;
  int16_t day;
};

TEST(DatesTest, AcceptedForms) {
  // A blank or "*" after the year is ignored; only a further digit there is refused.
  const DateText cases[] = {
      {"12-22-26", 20810},   {"12/22/26", 20810},      {"12-22-2026", 20810}, {"12/22/2026", 20810},
      {"  12/22/26", 20810}, {"1/9/25", 20098},        {"01/09/25 ", 20098},  {"01/09/25*", 20098},
      {"01-01-1970", 1},     {"09/17/2059", kLastDay},
  };
  for (const DateText& c : cases) EXPECT_EQ(DateToDay(c.text), c.day) << c.text;
}

TEST(DatesTest, InvalidOrOutOfRangeDatesGiveNoDay) {
  // "12/31/69" fails because two-digit years 60 to 69 are refused, "12/31/1969" because it falls
  // before day 1. "09/18/59" would be day 32768, one too many for 16 bits.
  const char* cases[] = {
      "",         "        ",   "00/00/00",   "13/01/99",   "00/10/99",  "02/29/99",
      "02/30/00", "04/31/26",   "12/32/26",   "12/31/69",   "01/01/60",  "06/15/65",
      "09/18/59", "12/31/1969", "09/18/2059", "01/01/2100", "12/22/026", "12/22/20261",
      "12/22-26", "12-22/26",   "12/22/",     "12/22",      "12//26",    "123/01/26",
      "a2/22/26", "12/2a/26",   "12.22.26",   "1 /09/25",   "-1/09/25",  "12/22/2",
  };
  for (const char* text : cases) EXPECT_EQ(DateToDay(text), kNoDay) << text;
}

TEST(DatesTest, NoDayWritesAsAZeroDate) {
  for (int16_t day : {int16_t{0}, int16_t{-1}, int16_t{-32768}}) {
    EXPECT_EQ(DayToDate(day), "00/00/00") << day;
    EXPECT_EQ(DayToCalendar(day).year, 0) << day;
  }
  EXPECT_EQ(DateToDay(DayToDate(kNoDay)), kNoDay);
}

TEST(DatesTest, DateToNumberIsYearMonthDay) {
  struct Case {
    const char* text;
    int32_t number;
  };
  // 2026 * 10000 + 12 * 100 + 22 = 20261222. A refused date becomes an all-zero calendar date, so
  // the same sum gives 0.
  const Case cases[] = {
      {"12/22/26", 20261222}, {"12-22-2026", 20261222}, {"01/01/70", 19700101},
      {"02/29/00", 20000229}, {"09/17/59", 20590917},   {"12/31/99", 19991231},
      {"02/29/99", 0},        {"09/18/59", 0},          {"", 0},
      {"xx/yy/zz", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(DateToNumber(c.text), c.number) << c.text;
}

}  // namespace
}  // namespace qm
