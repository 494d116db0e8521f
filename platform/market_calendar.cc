#include "platform/market_calendar.h"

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

}  // namespace

int16_t IsMarketClosed(int16_t day) {
  const CalendarDate date = DayToCalendar(day);
  if (date.year == 0) return 1;
  for (const Closing& c : kLateClosings) {
    if (c.year == date.year && c.month == date.month && c.day == date.day) return 1;
  }
  static const QuantLib::UnitedStates nyse(QuantLib::UnitedStates::NYSE);
  const QuantLib::Date ql_date(date.day, static_cast<QuantLib::Month>(date.month), date.year);
  return nyse.isBusinessDay(ql_date) ? 0 : 1;
}

}  // namespace qm
