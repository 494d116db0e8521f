// Day numbers: the 16-bit count of calendar days under which price history
// files store every date. Day 1 is 01/01/1970, a Thursday, so a day number
// modulo 7 is 3 on a Saturday and 4 on a Sunday; the last day, 32767, is
// 09/17/2059; 0 stands for no day. Two-digit years 70 to 99 are 1970 to 1999,
// 00 to 59 are 2000 to 2059. Service pages and requests write dates mm/dd/yy.
#ifndef QM_PLATFORM_DATES_H_
#define QM_PLATFORM_DATES_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

inline constexpr int16_t kNoDay = 0;
inline constexpr int16_t kFirstDay = 1;     // 01/01/1970
inline constexpr int16_t kLastDay = 32767;  // 09/17/2059

// A date as year (four digits), month and day; all zero for no day.
struct CalendarDate {
  int16_t year = 0;
  int8_t month = 0;
  int8_t day = 0;
};

// The day number of a date written mm-dd-yy, mm/dd/yy, mm-dd-yyyy or
// mm/dd/yyyy (month and day of one or two digits, leading blanks allowed, one
// separator throughout; what follows the year must not be a digit). Gives
// kNoDay for any other text, an impossible date (02/30/99), a two-digit year
// 60 to 69, or a date before 01/01/1970 or after 09/17/2059.
int16_t DateToDay(std::string_view date);

// Whether day is a Saturday or a Sunday (day numbers modulo 7 of 3 and 4).
inline bool IsWeekend(int32_t day) { return day % 7 == 3 || day % 7 == 4; }

// The date of a day number as 8 characters mm/dd/yy; "00/00/00" for a day
// number of 0 or less, which DateToDay reads back as kNoDay.
std::string DayToDate(int16_t day);

// The date as the number yyyymmdd (12/22/26 gives 20261222), the form the
// service reads in requests; 0 where DateToDay gives kNoDay.
int32_t DateToNumber(std::string_view date);

// The calendar date of a day number; all zero for a day number of 0 or less.
CalendarDate DayToCalendar(int16_t day);

}  // namespace qm

#endif  // QM_PLATFORM_DATES_H_
