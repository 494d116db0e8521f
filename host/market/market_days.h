// The service's calendar: days as counts from 01/01/1970, the date forms its
// pages and requests use (mm/dd/yy on pages, yyyymmdd in futures requests,
// yyyy-mm-dd in data files and on the command line), and the days the New
// York Stock Exchange trades, which are the only days its databases list.
#ifndef QM_HOST_MARKET_DAYS_H_
#define QM_HOST_MARKET_DAYS_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace qmhost {

// A calendar day: 0 is 01/01/1970 (a Thursday), negative days lie before it.
using Day = int32_t;

// The day of year, month (1-12) and day of month (1-31). Returns false for a
// date that does not exist (02/30) or a year outside 1900 to 2099.
[[nodiscard]] bool DayOf(int year, int month, int day_of_month, Day& out);

struct YearMonthDay {
  int year = 0;
  int month = 0;
  int day = 0;
};

// The calendar date of a day.
YearMonthDay CalendarOf(Day day);

// 0 for Sunday to 6 for Saturday.
int Weekday(Day day);

// The weekday's name in capitals ("TUESDAY").
std::string_view WeekdayName(Day day);

// A date as the service reads it in requests: m/d/yy or mm/dd/yy, or with a
// four-digit year; two-digit years 70-99 are 19xx, 00-69 are 20xx. Returns
// false for any other text.
[[nodiscard]] bool ParseSlashDate(std::string_view text, Day& out);

// yyyymmdd (eight digits) or yymmdd (six), as the futures requests carry
// dates. Returns false for any other text.
[[nodiscard]] bool ParseDigitDate(std::string_view text, Day& out);

// yyyy-mm-dd, as data files and --today write dates.
[[nodiscard]] bool ParseIsoDate(std::string_view text, Day& out);

// mm/dd/yy, the form of dates on the service's pages.
std::string SlashDate(Day day);

// mm/dd, the date stamp of a headline.
std::string MonthDay(Day day);

// yymmdd, the date of a futures record.
std::string DigitDate(Day day);

// True on the exchange's trading days: weekdays that are not its holidays or
// special closings.
bool IsMarketDay(Day day);

// The latest trading day on or before day.
Day MarketDayOnOrBefore(Day day);

// The trading day before day (day itself need not be one).
Day PreviousMarketDay(Day day);

// The trading day after day.
Day NextMarketDay(Day day);

// Today in the local time zone.
Day LocalToday();

}  // namespace qmhost

#endif  // QM_HOST_MARKET_DAYS_H_
