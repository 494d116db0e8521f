#include "platform/market_calendar.h"

#include <array>

#include <ql/time/calendars/unitedstates.hpp>

#include "platform/dates.h"

namespace qm {

namespace {

struct Closing {
  int16_t year;
  int8_t month;
  int8_t day;
};

// Closings announced after the release of the calendar library we build on
// (QuantLib 1.29, January 2023), which therefore treats them as trading days.
// A closing the library learns later stays harmless here.
constexpr Closing kLateClosings[] = {
    {2025, 1, 9},  // national day of mourning for President Carter
};

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

namespace {

int16_t AskCalendar(int16_t day) {
  const CalendarDate date = DayToCalendar(day);
  if (date.year == 0) return 1;
  for (const Closing& c : kLateClosings) {
    if (c.year == date.year && c.month == date.month && c.day == date.day) return 1;
  }
  static const QuantLib::UnitedStates nyse(QuantLib::UnitedStates::NYSE);
  const QuantLib::Date ql_date(date.day, static_cast<QuantLib::Month>(date.month), date.year);
  return nyse.isBusinessDay(ql_date) ? 0 : 1;
}

}  // namespace

int16_t IsMarketClosed(int16_t day) {
  // Every page line and every stored record asks about its day, and the
  // library's answer costs a hundred times a lookup: each day is asked once.
  static std::array<int8_t, 1 << 16> known{};  // 0 not asked, 1 open, 2 closed
  int8_t& answer = known[static_cast<uint16_t>(day)];
  if (answer == 0) answer = static_cast<int8_t>(AskCalendar(day) + 1);
  return static_cast<int16_t>(answer - 1);
}

int16_t PeriodDay(int16_t day, char period) {
  const int32_t d = int32_t{day} + 1;
  if (d < kFirstDay || d > kLastDay) return kNoDay;
  int32_t first = d;
  int32_t last = d;
  switch (period) {
    case 'D':
      break;
    case 'W':
      // Day numbers modulo 7: 5 is a Monday, 4 a Sunday.
      first = d - (d % 7 - 5 + 7) % 7;
      last = first + 6;
      break;
    case 'M': {
      const CalendarDate date = DayToCalendar(static_cast<int16_t>(d));
      first = d - date.day + 1;
      last = first + DaysInMonth(date.year, date.month) - 1;
      break;
    }
    default:
      return kNoDay;
  }
  if (last > kLastDay) last = kLastDay;
  if (first < kFirstDay) first = kFirstDay;
  for (int32_t at = last; at >= first; --at) {
    if (IsMarketClosed(static_cast<int16_t>(at)) == 0) return static_cast<int16_t>(at);
  }
  return kNoDay;
}

}  // namespace qm
