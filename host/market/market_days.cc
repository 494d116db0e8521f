/*
 * Converts dates between text, year-month-day and the day count, and decides which days the
 * exchange trades. The parsers cut text into numbers with ReadDigits and leave it to DayOf to say
 * whether such a date exists; the writers go back through CalendarOf. IsMarketDay joins the
 * weekend rule, the short list of late closings and QuantLib's NYSE calendar, and the stepping
 * functions ask it one day at a time.
 */
#include "host/market/market_days.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include <ql/time/calendars/unitedstates.hpp>

namespace qmhost {

namespace {

constexpr int kFirstYear = 1900;
constexpr int kLastYear = 2099;

struct Closing {
  int year, month, day;
};

// Closings announced after the release of the calendar library (QuantLib 1.29,
// January 2023), which therefore counts them as trading days.
constexpr Closing kLateClosings[] = {
    {2025, 1, 9},  // national day of mourning for President Carter
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads between 1 and max digits at text[pos]; returns the count read.
size_t ReadDigits(std::string_view text, size_t& pos, size_t max, int& value) {
  // Without a digit at pos, value is 0 and so is the count returned, which is how callers tell a
  // missing number from a written 0. Digits beyond max stay unread for the caller to deal with.
  value = 0;
  size_t n = 0;
  while (pos < text.size() && n < max && IsDigit(text[pos])) {
    value = value * 10 + (text[pos] - '0');
    ++pos;
    ++n;
  }
  return n;
}

// 69 gives 2069 and 70 gives 1970.
int FullYear(int two_digits) { return two_digits >= 70 ? 1900 + two_digits : 2000 + two_digits; }

}  // namespace

bool DayOf(int year, int month, int day_of_month, Day& out) {
  if (year < kFirstYear || year > kLastYear || month < 1 || month > 12 || day_of_month < 1)
    return false;
  const std::chrono::year_month_day date{std::chrono::year{year},
                                         std::chrono::month{static_cast<unsigned>(month)},
                                         std::chrono::day{static_cast<unsigned>(day_of_month)}};
  // Catches days the month lacks, such as 02/29/2025 or 04/31; out is left untouched on failure.
  if (!date.ok()) return false;
  out = static_cast<Day>(std::chrono::sys_days{date}.time_since_epoch().count());
  return true;
}

YearMonthDay CalendarOf(Day day) {
  const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{day}}};
  return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
          static_cast<int>(static_cast<unsigned>(date.day()))};
}

int Weekday(Day day) {
  // 01/01/1970 was a Thursday (4).
  const int w = (day + 4) % 7;
  return w < 0 ? w + 7 : w;
}

std::string_view WeekdayName(Day day) {
  static constexpr std::string_view kNames[] = {"SUNDAY",   "MONDAY", "TUESDAY", "WEDNESDAY",
                                                "THURSDAY", "FRIDAY", "SATURDAY"};
  return kNames[Weekday(day)];
}

bool ParseSlashDate(std::string_view text, Day& out) {
  size_t pos = 0;
  int month = 0, day = 0, year = 0;
  // The pos test stands before text[pos++], so text that ends after the month is refused without
  // reading past its end.
  if (ReadDigits(text, pos, 2, month) == 0 || pos >= text.size() || text[pos++] != '/') return false;
  if (ReadDigits(text, pos, 2, day) == 0 || pos >= text.size() || text[pos++] != '/') return false;
  const size_t year_digits = ReadDigits(text, pos, 5, year);
  if (pos != text.size()) return false;
  // The number of digits, not the value, decides: "07" becomes 2007, while the three digits of
  // "126" are refused.
  if (year_digits == 2) {
    year = FullYear(year);
  } else if (year_digits != 4) {
    return false;
  }
  return DayOf(year, month, day, out);
}

bool ParseDigitDate(std::string_view text, Day& out) {
  // With every character known to be a digit and the length fixed below, the counts ReadDigits
  // returns need no checking.
  for (char c : text) {
    if (!IsDigit(c)) return false;
  }
  int v = 0;
  size_t pos = 0;
  if (text.size() == 8) {
    int year = 0, month = 0, day = 0;
    ReadDigits(text, pos, 4, year);
    ReadDigits(text, pos, 2, month);
    ReadDigits(text, pos, 2, day);
    return DayOf(year, month, day, out);
  }
  if (text.size() == 6) {
    int month = 0, day = 0;
    ReadDigits(text, pos, 2, v);
    ReadDigits(text, pos, 2, month);
    ReadDigits(text, pos, 2, day);
    return DayOf(FullYear(v), month, day, out);
  }
  return false;
}

bool ParseIsoDate(std::string_view text, Day& out) {
  // The exact length is settled first, which keeps the indexing here and below within the text.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  size_t pos = 0;
  int year = 0, month = 0, day = 0;
  if (ReadDigits(text, pos, 4, year) != 4 || text[pos++] != '-') return false;
  if (ReadDigits(text, pos, 2, month) != 2 || text[pos++] != '-') return false;
  if (ReadDigits(text, pos, 2, day) != 2) return false;
  return DayOf(year, month, day, out);
}

// The century is dropped, so ParseSlashDate gives the same day back only for 1970 to 2069.
std::string SlashDate(Day day) {
  const YearMonthDay d = CalendarOf(day);
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d", d.month, d.day, d.year % 100);
  return text;
}

std::string MonthDay(Day day) {
  const YearMonthDay d = CalendarOf(day);
  char text[8];
  std::snprintf(text, sizeof text, "%02d/%02d", d.month, d.day);
  return text;
}

std::string DigitDate(Day day) {
  const YearMonthDay d = CalendarOf(day);
  char text[16];
  std::snprintf(text, sizeof text, "%02d%02d%02d", d.year % 100, d.month, d.day);
  return text;
}

bool IsMarketDay(Day day) {
  const int w = Weekday(day);
  // Weekends are settled without asking the calendar library.
  if (w == 0 || w == 6) return false;
  const YearMonthDay d = CalendarOf(day);
  // Must come before the library is asked, since it would report these days as open.
  for (const Closing& c : kLateClosings) {
    if (c.year == d.year && c.month == d.month && c.day == d.day) return false;
  }
  // The library's dates run from 1901 to 2199; outside them only weekends
  // are closed.
  if (d.year <= kFirstYear || d.year > kLastYear) return true;
  // Built on the first call that gets this far, then reused by later ones.
  static const QuantLib::UnitedStates nyse(QuantLib::UnitedStates::NYSE);
  return nyse.isBusinessDay(
      QuantLib::Date(d.day, static_cast<QuantLib::Month>(d.month), d.year));
}

// From Sunday 12/27/2026 it passes Saturday and Christmas and stops at Thursday 12/24.
Day MarketDayOnOrBefore(Day day) {
  while (!IsMarketDay(day)) --day;
  return day;
}

Day PreviousMarketDay(Day day) { return MarketDayOnOrBefore(day - 1); }

Day NextMarketDay(Day day) {
  // Steps once before testing, so an open day never returns itself.
  ++day;
  while (!IsMarketDay(day)) ++day;
  return day;
}

Day LocalToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  Day day = 0;
  // tm_year counts from 1900 and tm_mon from 0. A clock set outside the years DayOf takes gives 0,
  // which is also 01/01/1970.
  if (!DayOf(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, day)) return 0;
  return day;
}

}  // namespace qmhost
