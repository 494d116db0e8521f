/*
 * Sorts an issue's calendar days into kinds and folds the traded ones into weekly or monthly bars.
 * HistoryDay is the one judge of a day: GatherPeriods asks it about each day it walks, so halts
 * and missing closes drop out of the period bars too. No state is kept between calls, since the
 * gaps in synthetic issues are computed afresh from a hash of issue and day. PeriodFirstDay and
 * PeriodLastDay give the bounds by which GatherPeriods steps from one period to the next.
 */
#include "host/service/history_days.h"

#include <algorithm>

namespace qmhost {

namespace {

constexpr uint64_t kHaltSalt = 0x4a17ed;
constexpr uint64_t kNoCloseSalt = 0x9a0c105e;
constexpr double kHaltShare = 1.0 / 100;
constexpr double kNoCloseShare = 1.0 / 80;
constexpr Day kFirstMonday = 4;  // 01/05/1970

bool IsWeekday(Day day) {
  const int w = Weekday(day);
  return w != 0 && w != 6;
}

bool BidPriced(IssueClass kind) {
  return kind == IssueClass::kOption || kind == IssueClass::kBond || kind == IssueClass::kTreasury;
}

// The draw depends on nothing but its arguments, so a day gets the same answer however often and
// in whatever order it is asked for.
bool Drawn(const Market& market, const Issue& issue, Day day, uint64_t salt, double share) {
  return UnitOf(MixHash(IssueHash(market, issue, salt), static_cast<uint64_t>(day))) < share;
}

}  // namespace

Day QuoteHistoryStart(const Market& market, const Issue& issue, Day today) {
  Day start = 0;
  if (!DayOf(CalendarOf(today).year - kQuoteHistoryYears, 1, 1, start)) start = today;
  if (!IsMarketDay(start)) start = NextMarketDay(start);
  Bar first;
  if (FirstBar(market, issue, first)) start = std::max(start, first.day);
  return start;
}

DayKind HistoryDay(const Market& market, const Issue& issue, Day day, Day today, Bar& bar) {
  Bar last;
  // Tested before the closed days, so a weekend after the file's end is kNoData and not kClosed.
  if (LastFileBar(market, issue, last) && day > last.day) return DayKind::kNoData;
  if (!IsMarketDay(day)) return DayKind::kClosed;
  // bar is filled before the draws below, so it can hold prices on a day then reported as halted
  // or without a close: callers must go by the kind returned.
  if (!BarOn(market, issue, day, bar)) return DayKind::kNotTraded;
  if (FromFile(market, issue) || day >= MarketDayOnOrBefore(today)) return DayKind::kTraded;
  if (issue.kind == IssueClass::kStock && Drawn(market, issue, day, kHaltSalt, kHaltShare))
    return DayKind::kNotTraded;
  if (BidPriced(issue.kind) && Drawn(market, issue, day, kNoCloseSalt, kNoCloseShare))
    return DayKind::kNoClose;
  return DayKind::kTraded;
}

Day WeekdayBefore(Day day) {
  --day;
  while (!IsWeekday(day)) --day;
  return day;
}

Day WeekdayAfter(Day day) {
  ++day;
  while (!IsWeekday(day)) ++day;
  return day;
}

std::vector<Day> WeekdaysBack(Day last, Day first, size_t limit) {
  std::vector<Day> days;
  Day d = last;
  while (!IsWeekday(d)) --d;
  for (; d >= first && days.size() < limit; d = WeekdayBefore(d)) days.push_back(d);
  return days;
}

Day PeriodFirstDay(Day day, char period) {
  if (period == 'W') {
    // The added 7 is for days before 1970, whose remainder is negative in C++: 12/31/1969 is day
    // -1, (-1 - 4) % 7 is -5, which becomes 2, and the Monday is day -3, 12/29/1969.
    const Day since_monday = ((day - kFirstMonday) % 7 + 7) % 7;
    return day - since_monday;
  }
  const YearMonthDay ymd = CalendarOf(day);
  Day first = day;
  return DayOf(ymd.year, ymd.month, 1, first) ? first : day - (ymd.day - 1);
}

Day PeriodLastDay(Day day, char period) {
  if (period == 'W') return PeriodFirstDay(day, 'W') + 6;
  const YearMonthDay ymd = CalendarOf(day);
  const int year = ymd.month == 12 ? ymd.year + 1 : ymd.year;
  const int month = ymd.month == 12 ? 1 : ymd.month + 1;
  Day next = 0;
  // Even this fallback lets GatherPeriods move on, as its next period starts a day later.
  if (!DayOf(year, month, 1, next)) return day;
  return next - 1;
}

std::vector<PeriodBar> GatherPeriods(const Market& market, const Issue& issue, char period,
                                     Day first, Day cut, Day today) {
  std::vector<PeriodBar> out;
  Bar file_last;
  // A file's last day ends its history as today would: a period it cuts is
  // not complete.
  if (LastFileBar(market, issue, file_last)) cut = std::min(cut, file_last.day);
  if (cut < first) return out;
  for (Day pf = PeriodFirstDay(first, period); pf <= cut; pf = PeriodLastDay(pf, period) + 1) {
    const Day pl = PeriodLastDay(pf, period);
    const Day end = std::min(pl, cut);
    // Only periods with a market day in the range asked.
    const Day last_market = MarketDayOnOrBefore(end);
    // When first is a Saturday, its week has no market day left in the range and is passed over.
    if (last_market < std::max(pf, first)) continue;
    PeriodBar p;
    // Judged by the last market day, not the calendar end: a cut on a Friday completes the week
    // that runs to Sunday.
    p.complete = MarketDayOnOrBefore(pl) <= cut;
    const std::vector<Split> splits = SplitsBetween(market, issue, pf + 1, end);
    for (Day d = pf; d <= end; ++d) {
      Bar b;
      if (HistoryDay(market, issue, d, today, b) != DayKind::kTraded) continue;
      // Into the terms of the period's end: each later split within it
      // divides the price (2 for 1: by 2) and multiplies the shares.
      double price_factor = 1;
      // With a 2 for 1 split ahead the factor is 1 / 2: a price of 100 becomes 50 and a volume of
      // 1000 becomes 2000. Several later splits multiply together.
      for (const Split& s : splits) {
        if (d < s.day) price_factor *= static_cast<double>(s.old_shares) / s.new_shares;
      }
      b.open *= price_factor;
      b.high *= price_factor;
      b.low *= price_factor;
      b.close *= price_factor;
      b.volume = static_cast<int64_t>(static_cast<double>(b.volume) / price_factor + 0.5);
      if (!p.traded) {
        p.bar = b;
        p.traded = true;
        continue;
      }
      p.bar.high = std::max(p.bar.high, b.high);
      p.bar.low = std::min(p.bar.low, b.low);
      p.bar.close = b.close;
      p.bar.volume += b.volume;
      p.bar.open_interest = b.open_interest;
    }
    p.bar.day = p.complete ? MarketDayOnOrBefore(pl) : last_market;
    // A period in which no day traded is still listed, dated but with traded false.
    out.push_back(p);
  }
  return out;
}

}  // namespace qmhost
