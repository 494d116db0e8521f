#include "platform/dates.h"

#include <chrono>
#include <cstdio>

namespace qm {

namespace {

constexpr std::chrono::sys_days kDayZero =
    std::chrono::sys_days{std::chrono::year{1970} / 1 / 1} - std::chrono::days{1};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads 1 to max_digits digits at text[*pos]; false when there is none.
bool ReadField(std::string_view text, size_t* pos, size_t max_digits, int* value, size_t* count) {
  *value = 0;
  *count = 0;
  while (*pos < text.size() && *count < max_digits && IsDigit(text[*pos])) {
    *value = *value * 10 + (text[*pos] - '0');
    ++*pos;
    ++*count;
  }
  return *count > 0;
}

// The day number of a calendar date, or kNoDay when there is no such date
// within the range of day numbers.
int16_t CalendarToDay(int year, int month, int day) {
  const std::chrono::year_month_day date{std::chrono::year{year},
                                         std::chrono::month{static_cast<unsigned>(month)},
                                         std::chrono::day{static_cast<unsigned>(day)}};
  if (!date.ok()) return kNoDay;
  const auto count = (std::chrono::sys_days{date} - kDayZero).count();
  if (count < kFirstDay || count > kLastDay) return kNoDay;
  return static_cast<int16_t>(count);
}

}  // namespace

int16_t DateToDay(std::string_view date) {
  size_t pos = 0;
  while (pos < date.size() && date[pos] == ' ') ++pos;
  int month, day, year;
  size_t digits;
  if (!ReadField(date, &pos, 2, &month, &digits)) return kNoDay;
  if (pos >= date.size() || (date[pos] != '/' && date[pos] != '-')) return kNoDay;
  const char separator = date[pos++];
  if (!ReadField(date, &pos, 2, &day, &digits)) return kNoDay;
  if (pos >= date.size() || date[pos] != separator) return kNoDay;
  ++pos;
  // Up to five digits are read so that a year of three or five digits is
  // refused rather than cut short.
  if (!ReadField(date, &pos, 5, &year, &digits)) return kNoDay;
  if (digits == 2) {
    if (year >= 70) {
      year += 1900;
    } else if (year < 60) {
      year += 2000;
    } else {
      return kNoDay;
    }
  } else if (digits != 4) {
    return kNoDay;
  }
  if (pos < date.size() && IsDigit(date[pos])) return kNoDay;
  return CalendarToDay(year, month, day);
}

CalendarDate DayToCalendar(int16_t day) {
  if (day < kFirstDay) return CalendarDate{};
  const std::chrono::year_month_day date{kDayZero + std::chrono::days{day}};
  return CalendarDate{static_cast<int16_t>(static_cast<int>(date.year())),
                      static_cast<int8_t>(static_cast<unsigned>(date.month())),
                      static_cast<int8_t>(static_cast<unsigned>(date.day()))};
}

std::string DayToDate(int16_t day) {
  const CalendarDate date = DayToCalendar(day);
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d", date.month, date.day, date.year % 100);
  return text;
}

int32_t DateToNumber(std::string_view date) {
  const CalendarDate calendar = DayToCalendar(DateToDay(date));
  return int32_t{calendar.year} * 10000 + calendar.month * 100 + calendar.day;
}

}  // namespace qm
