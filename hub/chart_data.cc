/*
 * Turns an issue's stored records into what a chart is drawn from. BuildChartSeries filters and
 * sorts the records, lays them on slots of one period each, and derives gaps and splits from the
 * slots; the titles, scales and ticks then only read the finished series. The parts refer to each
 * other by index: a slot to its first record, record_slot from a record back to its slot, gaps and
 * splits to slots, so records and slots must not be reordered afterwards. NotedSplits comes before
 * the build, which takes its result as input.
 */
#include "hub/chart_data.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "notes/retrieval_notes.h"
#include "platform/dates.h"
#include "platform/market_calendar.h"

namespace hub {

namespace {

constexpr const char* kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// How many splits and gaps the notes line names before "and N more".
constexpr size_t kNotesListed = 3;

// Strips the blanks and NULs that pad a fixed-width field; leading blanks stay.
std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// The period a day belongs to, as a number that grows by one from one
// period to the next: the day itself, the Monday-to-Sunday week (day 5,
// 01/05/1970, is a Monday) or the month.
int32_t UnitOf(char period, int32_t day) {
  // Days 5 to 11 give 7 / 7 = 1 to 13 / 7 = 1, and day 12, the next Monday, gives 2.
  if (period == 'W') return (day + 2) / 7;
  if (period == 'M') {
    const qm::CalendarDate d = qm::DayToCalendar(static_cast<int16_t>(day));
    // December 1999 is 1999 * 12 + 11 = 23999 and January 2000 is 24000, so months stay
    // consecutive over a year's end.
    return d.year * 12 + d.month - 1;
  }
  return day;
}

// The range is tested before the cast to int16_t, so a day outside the calendar counts as one
// without trading.
bool Trades(int32_t day) {
  return day >= qm::kFirstDay && day <= qm::kLastDay &&
         qm::IsMarketClosed(static_cast<int16_t>(day)) == 0;
}

// The last trading day before day (within ten weeks), else day - 1.
int32_t TradingDayBefore(int32_t day) {
  for (int32_t d = day - 1; d >= qm::kFirstDay && d > day - 70; --d)
    if (Trades(d)) return d;
  return day - 1;
}

// The first calendar day of the period that holds day.
int32_t UnitStart(char period, int32_t day) {
  while (day > qm::kFirstDay && UnitOf(period, day - 1) == UnitOf(period, day)) --day;
  // At kFirstDay the walk stops, even if that day's period began earlier.
  return day;
}

// The split's terms as the prices show them from a to b, or none.
bool PricesShowSplit(const qm::PriceRecord* before, const qm::PriceRecord& a,
                     const qm::PriceRecord& b, const qm::PriceRecord* next, const ChartFields& f,
                     int& new_shares, int& old_shares) {
  struct Terms {
    int new_shares, old_shares;
  };
  static constexpr Terms kTerms[] = {{2, 1}, {3, 1}, {3, 2}, {4, 1},  {5, 1},  {10, 1},
                                     {1, 2}, {1, 3}, {2, 3}, {1, 4}, {1, 5}, {1, 10}};
  if (a.close <= 0 || b.close <= 0) return false;
  // The new price over the old one: a 2 for 1 split takes 100 to about 50, so q is 0.5, and a 1
  // for 2 split takes it to about 200, so q is 2.
  const double q = static_cast<double>(b.close) / a.close;
  if (q > 0.7 && q < 1.4) return false;  // within what a market does in a period
  // A split leaves a clean break between the two ranges. If the later high still reaches the
  // earlier low, the fall happened in trading and is no split; a rise is tested the other way
  // round.
  if (f.high && f.low && a.low > 0 && b.low > 0) {
    if (q < 1 && b.high >= a.low) return false;
    if (q > 1 && b.low <= a.high) return false;
  }
  // A single bad record comes back at once, and the way back is no split
  // either; a split's new terms stay.
  const auto steady = [](const qm::PriceRecord* x, const qm::PriceRecord& y) {
    // A missing or unpriced earlier record cannot speak against the split.
    if (x == nullptr || x->close <= 0) return true;
    const double r = static_cast<double>(y.close) / x->close;
    return r >= 0.7 && r <= 1.4;
  };
  if (!steady(before, a) || (next != nullptr && !steady(&b, *next))) return false;
  // A fall from 90 to 31 gives q = 0.344, which is 3 percent off the 0.333 of a 3 for 1 split. The
  // 8 percent bands around these ratios do not overlap, so at most one entry matches; a new ratio
  // close to another would make the order of the table matter.
  for (const Terms& t : kTerms) {
    const double expected = static_cast<double>(t.old_shares) / t.new_shares;
    if (std::fabs(q / expected - 1) < 0.08) {
      new_shares = t.new_shares;
      old_shares = t.old_shares;
      return true;
    }
  }
  return false;
}

std::string Ratio(const ChartSplit& s) {
  return std::to_string(s.new_shares) + ":" + std::to_string(s.old_shares);
}

// v with the fewest decimals (at most 4) that step needs.
std::string Fixed(double v, double step) {
  // Counts decimals until the scaled step is whole: 0.25 becomes 2.5, then 25, so two decimals are
  // used and 1.5 prints as "1.50".
  int decimals = 0;
  while (decimals < 4 && std::fabs(step * std::pow(10, decimals) -
                                   std::round(step * std::pow(10, decimals))) > 1e-6 * std::pow(10, decimals))
    ++decimals;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

}  // namespace

std::string CountText(double v) {
  // Three significant digits first, so that 999999 is 1M and not 1000k.
  const double a = std::fabs(v);
  if (a >= 1000) {
    // For 1234567 the logarithm's floor is 6, so power is 10000 and v becomes 123 * 10000 =
    // 1230000, printed as "1.23M".
    const double power = std::pow(10, std::floor(std::log10(a)) - 2);
    v = std::round(v / power) * power;
  }
  struct Unit {
    double size;
    const char* suffix;
  };
  static constexpr Unit kUnits[] = {{1e9, "G"}, {1e6, "M"}, {1e3, "k"}};
  char buf[48];
  // Largest unit first, so the first one that v reaches is the right one; below 1000 the value
  // prints whole, without a suffix.
  for (const Unit& u : kUnits) {
    if (std::fabs(v) < u.size) continue;
    std::snprintf(buf, sizeof buf, "%.3g%s", v / u.size, u.suffix);
    return buf;
  }
  std::snprintf(buf, sizeof buf, "%.0f", v);
  return buf;
}

namespace {

// A round step near raw: 1, 2, 2.5 or 5 times a power of ten, at least raw.
double RoundStep(double raw) {
  // Written as a negation so that NaN gets the fallback as well.
  if (!(raw > 0)) return 1;
  // A raw step of 30 has power 10; 10, 20 and 25 are too small, so 50 is returned. The tiny slack
  // below keeps a raw value that rounding pushed just over a round step from jumping to the next
  // one.
  const double power = std::pow(10, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
    if (m * power >= raw * (1 - 1e-9)) return m * power;
  return 10 * power;
}

}  // namespace

// Looks in each log line for the issue's key under all three periods, so that a split noted while
// the daily file was fetched also marks the weekly chart. Entries that do not parse or have no
// valid date are skipped without an error.
std::vector<NotedSplit> NotedSplits(const std::string& log, const std::string& name, char type) {
  std::vector<NotedSplit> out;
  size_t from = 0;
  while (from < log.size()) {
    size_t end = log.find('\n', from);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(from, end - from);
    from = end + 1;
    for (char period : {'D', 'W', 'M'}) {
      // Cut to the length of a note's key, since a longer name would otherwise find nothing.
      const std::string key =
          (name + "_" + period + type).substr(0, static_cast<size_t>(qm::kNoteKeyLength));
      for (size_t at = line.find(key); at != std::string::npos; at = line.find(key, at + 1)) {
        // The key must start the line or follow a blank; otherwise a longer name with the same
        // ending would match.
        if (at > 0 && line[at - 1] != ' ') continue;
        size_t p = at + key.size();
        const size_t text = line.find_first_not_of(' ', p);
        // Without a blank right after it, the key is only the beginning of a longer word.
        if (text == std::string::npos || text == p || line.compare(text, 6, "split ") != 0)
          continue;
        int new_shares = 0, old_shares = 0;
        char date[9] = {};
        // The width of 8 leaves room for the terminator in date[9].
        if (std::sscanf(line.c_str() + text, "split %d FOR %d %8s", &new_shares, &old_shares,
                        date) != 3 ||
            new_shares <= 0 || old_shares <= 0)
          continue;
        const int16_t day = qm::DateToDay(date);
        if (day == qm::kNoDay) continue;
        // The same split may be noted under several periods; the first entry for a day is kept.
        const bool known = std::any_of(out.begin(), out.end(),
                                       [&](const NotedSplit& s) { return s.day == day; });
        if (!known) out.push_back({day, new_shares, old_shares});
      }
    }
  }
  return out;
}

// Either limit may be kNoDay, which leaves that end open. On failure s keeps the name, type and
// period but has no records, so it must not be passed to ChartTitle, which reads the first and
// last record.
bool BuildChartSeries(const IssueHistory& h, int16_t from, int16_t to,
                      const std::vector<NotedSplit>& noted, ChartSeries& s, std::string& error) {
  s = ChartSeries{};
  s.name = Trimmed(h.issue.name);
  // A futures contract's symbol ends in its price code digit.
  s.symbol = Trimmed(h.issue.type == 'V' ? h.issue.symbol.substr(0, 9) : h.issue.symbol);
  s.type = h.issue.type;
  s.period = h.issue.period == 'W' || h.issue.period == 'M' ? h.issue.period : 'D';
  const qm::PriceLayout& l = qm::LayoutFor(h.issue.field_code);
  // A negative position in the layout means that the file does not carry the field.
  s.fields = {l.open >= 0, l.high >= 0, l.low >= 0, l.close >= 0, l.volume >= 0,
              l.open_interest >= 0};
  for (const qm::PriceRecord& r : h.records) {
    if (r.day <= 0) continue;
    if (from != qm::kNoDay && r.day < from) continue;
    if (to != qm::kNoDay && r.day > to) continue;
    s.records.push_back(r);
  }
  // Stable, so that records of the same day keep their file order and the slot refers to the first
  // of them.
  std::stable_sort(s.records.begin(), s.records.end(),
                   [](const qm::PriceRecord& a, const qm::PriceRecord& b) { return a.day < b.day; });
  if (s.records.empty()) {
    error = "no record of " + s.name + " (" + PeriodWord(s.period) + ")";
    if (from != qm::kNoDay || to != qm::kNoDay) {
      error += " lies from " + (from != qm::kNoDay ? IsoDate(from) : std::string("its first")) +
               " to " + (to != qm::kNoDay ? IsoDate(to) : std::string("its last"));
      if (!h.records.empty())
        error += "; the file holds " + IsoDate(h.records.front().day) + " to " +
                 IsoDate(h.records.back().day);
    } else {
      error += " in " + h.path;
    }
    return false;
  }

  // Every period of the range gets its slot, traded or not by the records.
  const int32_t first = UnitStart(s.period, from != qm::kNoDay ? from : s.records.front().day);
  const int32_t last = to != qm::kNoDay ? to : s.records.back().day;
  size_t next = 0;
  ChartSlot slot;
  bool kept = false;
  // Walks the calendar day by day and opens a slot at each new period. The walk goes on past last
  // until its period ends, so a weekly range that stops on a Wednesday still gets the whole week;
  // a daily one ends at once.
  for (int32_t d = first; d <= qm::kLastDay; ++d) {
    const int32_t unit = UnitOf(s.period, d);
    if (d > last && unit != UnitOf(s.period, last)) break;
    if (d == first || unit != UnitOf(s.period, slot.first_day)) {
      // Only a slot with a record or a trading day is kept, which is why weekends and holidays
      // take no room in a daily chart.
      if (kept) s.slots.push_back(slot);
      slot = ChartSlot{static_cast<int16_t>(d), static_cast<int16_t>(d), 0, -1};
      kept = false;
    }
    slot.last_day = static_cast<int16_t>(d);
    // The records are sorted, so next only moves forward. Several records may fall on one day or
    // in one period, and each gets its own entry in record_slot.
    for (; next < s.records.size() && s.records[next].day == d; ++next) {
      // The slot points to its first record but takes the day of its last one.
      if (slot.record < 0) slot.record = static_cast<int32_t>(next);
      slot.day = static_cast<int16_t>(d);
      // The open slot is not in the list yet, so the list's size is the index it will get; setting
      // kept makes sure it is added there.
      s.record_slot.push_back(static_cast<int32_t>(s.slots.size()));
      kept = true;
    }
    if (Trades(d)) {
      // A slot without a record is dated by its last trading day, which the notes line prints for
      // a gap.
      if (slot.record < 0) slot.day = static_cast<int16_t>(d);
      kept = true;
    }
  }
  if (kept) s.slots.push_back(slot);

  // Neighbouring slots without a record are joined: if 4, 5 and 6 are empty, the result is one gap
  // from 4 to 6, both included.
  for (int32_t i = 0; i < static_cast<int32_t>(s.slots.size()); ++i) {
    if (s.slots[static_cast<size_t>(i)].record >= 0) continue;
    if (!s.gaps.empty() && s.gaps.back().last == i - 1) {
      s.gaps.back().last = i;
    } else {
      s.gaps.push_back({i, i});
    }
  }

  const auto slot_of = [&](int16_t day) -> int32_t {
    // Takes the first slot that ends on or after the day, so a split noted for a Saturday lands on
    // the next trading day of a daily chart.
    for (size_t i = 0; i < s.slots.size(); ++i)
      if (s.slots[i].last_day >= day) return static_cast<int32_t>(i);
    return -1;
  };
  for (const NotedSplit& n : noted) {
    // Keeps slot_of from returning -1. There is at least one slot here, because records is not
    // empty and each record keeps its slot.
    if (n.day < s.slots.front().first_day || n.day > s.slots.back().last_day) continue;
    s.splits.push_back({slot_of(n.day), n.day, n.new_shares, n.old_shares, true});
  }
  // Only shares split; an option's or a future's price may halve in a day.
  const bool shares = s.type == 'S' || s.type == 'M' || s.type == 'W';
  // Compares each record with the one before it, and passes the neighbours on both sides so that a
  // single bad price can be told from a lasting change.
  for (size_t i = 1; shares && i < s.records.size(); ++i) {
    ChartSplit split;
    const qm::PriceRecord* before = i >= 2 ? &s.records[i - 2] : nullptr;
    const qm::PriceRecord* after = i + 1 < s.records.size() ? &s.records[i + 1] : nullptr;
    if (!PricesShowSplit(before, s.records[i - 1], s.records[i], after, s.fields,
                         split.new_shares, split.old_shares))
      continue;
    split.slot = s.record_slot[i];
    split.day = s.records[i].day;
    // The notes tell the day; the prices may show it a period late.
    const bool known = std::any_of(s.splits.begin(), s.splits.end(), [&](const ChartSplit& k) {
      return k.noted && std::abs(k.slot - split.slot) <= 1;
    });
    if (!known) s.splits.push_back(split);
  }
  std::sort(s.splits.begin(), s.splits.end(),
            [](const ChartSplit& a, const ChartSplit& b) { return a.slot < b.slot; });
  return true;
}

const char* PeriodWord(char period) {
  switch (period) {
    case 'W': return "weekly";
    case 'M': return "monthly";
    default: return "daily";
  }
}

std::string TypeWord(char type) {
  switch (type) {
    case 'S': return "stock";
    case 'M': return "fund";
    case 'B': return "bond";
    case 'O': return "option";
    case 'T': return "treasury issue";
    case 'W': return "TICKVAULT issue";
    case 'V': return "futures contract";
    case 'X': return "average or index";
    default: return std::string("type ") + type;
  }
}

// Needs at least one record. With ascii set, hyphens replace the middle dots for output that
// cannot show them.
std::string ChartTitle(const ChartSeries& s, bool ascii) {
  const std::string dot = ascii ? " - " : " \u00b7 ";
  std::string t = s.name;
  if (!s.symbol.empty()) t += dot + s.symbol;
  t += dot + TypeWord(s.type) + " (" + std::string(1, s.type) + ")" + dot + PeriodWord(s.period);
  t += dot + IsoDate(s.records.front().day) + " to " + IsoDate(s.records.back().day);
  t += dot + std::to_string(s.records.size()) + (s.records.size() == 1 ? " record" : " records");
  return t;
}

// Returns an empty string when there is no log scale, split or gap, and DrawChart then prints no
// line.
std::string ChartNotesLine(const ChartSeries& s, bool log, bool ascii) {
  const std::string dot = ascii ? " - " : " \u00b7 ";
  std::vector<std::string> parts;
  if (log) parts.push_back("log scale");
  std::string splits;
  for (size_t i = 0; i < s.splits.size() && i < kNotesListed; ++i) {
    const ChartSplit& k = s.splits[i];
    splits += std::string(i > 0 ? ", " : "") + Ratio(k) + " on " + IsoDate(k.day) +
              (k.noted ? " (noted)" : " (in the prices)");
  }
  if (!s.splits.empty()) {
    if (s.splits.size() > kNotesListed)
      splits += " and " + std::to_string(s.splits.size() - kNotesListed) + " more";
    parts.push_back((s.splits.size() == 1 ? "split " : "splits ") + splits);
  }
  if (!s.gaps.empty()) {
    size_t missing = 0;
    // Both ends belong to the gap, so gaps from 4 to 6 and from 9 to 9 make 3 + 1 = 4 missing
    // periods.
    for (const ChartGap& g : s.gaps) missing += static_cast<size_t>(g.last - g.first + 1);
    const char* unit = s.period == 'W' ? "week" : s.period == 'M' ? "month" : "trading day";
    std::string gaps = std::to_string(s.gaps.size()) + (s.gaps.size() == 1 ? " gap" : " gaps") +
                       " (" + std::to_string(missing) + " " + unit + (missing == 1 ? "" : "s") +
                       " without a record): ";
    for (size_t i = 0; i < s.gaps.size() && i < kNotesListed; ++i) {
      const ChartGap& g = s.gaps[i];
      gaps += std::string(i > 0 ? ", " : "") + IsoDate(s.slots[static_cast<size_t>(g.first)].day);
      if (g.last > g.first) gaps += " to " + IsoDate(s.slots[static_cast<size_t>(g.last)].day);
    }
    if (s.gaps.size() > kNotesListed)
      gaps += " and " + std::to_string(s.gaps.size() - kNotesListed) + " more";
    parts.push_back(gaps);
  }
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : dot) + p;
  return out;
}

// Gives 0 at low and 1 at high, and values beyond them fall outside that range. On a log scale
// from 10 to 1000 the price 100 lies at 0.5, and a value of zero or less is put at low because it
// has no logarithm. High must differ from low.
double Scale::Position(double value) const {
  if (log) {
    const double v = value > 0 ? value : low;
    return (std::log(v) - std::log(low)) / (std::log(high) - std::log(low));
  }
  return (value - low) / (high - low);
}

Scale PriceScale(const ChartSeries& s, bool log) {
  double lo = 0, hi = 0;
  bool any = false;
  for (const qm::PriceRecord& r : s.records) {
    // A field the file lacks is replaced by 0, which the test below drops along with NaN and
    // infinite values, so that it cannot pull the scale down to zero.
    for (float v : {s.fields.high ? r.high : 0.0f, s.fields.low ? r.low : 0.0f,
                    s.fields.close ? r.close : 0.0f, s.fields.open ? r.open : 0.0f}) {
      if (!(v > 0) || !std::isfinite(v)) continue;
      lo = any ? std::min(lo, static_cast<double>(v)) : v;
      hi = any ? std::max(hi, static_cast<double>(v)) : v;
      any = true;
    }
  }
  Scale scale;
  scale.log = log && any;
  if (!any) return scale;
  if (scale.log) {
    // Three percent of the range as a ratio: prices from 1 to 100 get a factor of 100 to the power
    // 0.03, about 1.15, at each end.
    const double room = std::pow(hi / lo, 0.03);
    scale.low = lo / room;
    scale.high = hi * room;
    // A flat price would make high equal to low, and Position would divide by zero; one percent on
    // each side prevents that.
    if (scale.high / scale.low < 1.02) {
      scale.low = lo / 1.01;
      scale.high = hi * 1.01;
    }
  } else {
    // The second term serves flat prices: at a steady 40 the room is 0.2 and the scale runs from
    // 39.8 to 40.2.
    const double room = std::max((hi - lo) * 0.03, hi * 0.005);
    scale.low = std::max(0.0, lo - room);
    scale.high = hi + (room > 0 ? room : 1);
  }
  return scale;
}

Scale CountScale(const ChartSeries& s, bool open_interest) {
  double hi = 0;
  for (const qm::PriceRecord& r : s.records)
    hi = std::max(hi, static_cast<double>(open_interest ? r.open_interest : r.volume));
  Scale scale;
  scale.low = 0;
  // With no counts at all the scale runs from 0 to 1, so that Position has a range to divide by.
  scale.high = hi > 0 ? hi * 1.05 : 1;
  return scale;
}

std::vector<ValueTick> ValueTicks(const Scale& scale, double length, double spacing,
                                  bool counts) {
  std::vector<ValueTick> ticks;
  if (!(length > 0) || !(spacing > 0) || !(scale.high > scale.low)) return ticks;
  // The number of intervals that fit: a length of 300 with a spacing of 40 allows 7.
  const double most = std::max(1.0, std::floor(length / spacing));
  if (scale.log) {
    // The densest of these sets of round values per decade whose
    // neighbours all keep the spacing, else the powers of ten, every so
    // many; a range too narrow for two of them gets linear steps.
    static const std::vector<std::vector<double>> kSets = {
        {1, 1.2, 1.5, 2, 2.5, 3, 4, 5, 6, 8}, {1, 1.5, 2, 3, 4, 5, 6, 8}, {1, 1.5, 2, 3, 5, 7},
        {1, 2, 3, 5}, {1, 2, 5}, {1, 3}, {1}};
    const int first = static_cast<int>(std::floor(std::log10(scale.low)));
    const int last = static_cast<int>(std::ceil(std::log10(scale.high)));
    // Also asks for two ticks, since a single one does not show a scale.
    const auto fits = [&](const std::vector<ValueTick>& t) {
      for (size_t i = 1; i < t.size(); ++i)
        if ((scale.Position(t[i].value) - scale.Position(t[i - 1].value)) * length < spacing)
          return false;
      return t.size() >= 2;
    };
    for (size_t k = 0; k < std::size(kSets); ++k) {
      // Only the last set, the bare powers of ten, is thinned further, with every going through 1,
      // 2, 5, 50 and 500.
      for (int every = 1; every <= (k + 1 == std::size(kSets) ? 1000 : 1);
           every = every == 1 ? 2 : every == 2 ? 5 : every * 10) {
        ticks.clear();
        for (int e = first; e <= last; ++e) {
          if (e % every != 0) continue;
          for (double m : kSets[k]) {
            const double v = m * std::pow(10, e);
            // The value serves as its own step, so each label has just the decimals it needs: 0.5
            // beside 20.
            if (v >= scale.low && v <= scale.high) ticks.push_back({v, Fixed(v, v)});
          }
        }
        if (k == 0 && ticks.size() < 2) break;  // too narrow a range
        if (fits(ticks)) return ticks;
      }
      // The break above leaves only the inner loop; this one ends the search, and linear steps
      // take over.
      if (k == 0 && ticks.size() < 2) break;
    }
    ticks.clear();
  }
  // Linear steps, as round as the room allows.
  double step = RoundStep((scale.high - scale.low) / most);
  // On a linear scale the first step already fits. On a log scale equal steps crowd towards the
  // top, so the step grows until they do not; after eight tries the last ticks are used as they
  // are.
  for (int tries = 0; tries < 8; ++tries) {
    ticks.clear();
    double previous = -1e300;
    bool crowded = false;
    // Starts at the first multiple of step inside the scale: from 39.8 with a step of 0.25 that is
    // 160 * 0.25 = 40. The slack keeps a multiple that rounding has moved just past either end.
    for (double v = std::ceil(scale.low / step - 1e-9) * step; v <= scale.high + step * 1e-9;
         v += step) {
      const double at = scale.Position(v) * length;
      if (at - previous < spacing * 0.999) crowded = true;
      previous = at;
      // Repeated adding can miss zero by a hair, which might print as "-0".
      const double value = std::fabs(v) < step * 1e-9 ? 0 : v;
      ticks.push_back({value, counts ? CountText(value) : Fixed(value, step)});
    }
    if (!crowded) break;
    // The extra percent moves on to the next round step: 2 becomes 2.02 and then 2.5.
    step = RoundStep(step * 1.01);
  }
  return ticks;
}

// Tries the choices from days up to 50 years and takes the first whose labels have room, then adds
// a second row with the larger unit. Widths are estimated as characters times char_width, so
// char_width should suit the font that draws them.
std::vector<DateTick> DateTicks(const ChartSeries& s, double slot_width, double char_width) {
  enum class Level : int8_t { kDay = 0, kWeek, kMonth, kQuarter, kYear };
  struct Choice {
    Level level;
    int years;  // kYear: every so many years
  };
  static constexpr Choice kChoices[] = {
      {Level::kDay, 0},  {Level::kWeek, 0}, {Level::kMonth, 0}, {Level::kQuarter, 0},
      {Level::kYear, 1}, {Level::kYear, 2}, {Level::kYear, 5},  {Level::kYear, 10},
      {Level::kYear, 20}, {Level::kYear, 50}};
  std::vector<DateTick> ticks;
  if (s.slots.empty() || !(slot_width > 0)) return ticks;

  // The unit of the level a slot's day falls in; a tick where it changes.
  const auto unit = [](Level level, int years, int16_t day) -> int64_t {
    const qm::CalendarDate d = qm::DayToCalendar(day);
    switch (level) {
      case Level::kDay: return day;
      case Level::kWeek: return (day + 2) / 7;
      case Level::kMonth: return d.year * 12 + d.month - 1;
      case Level::kQuarter: return d.year * 4 + (d.month - 1) / 3;
      case Level::kYear: return d.year / years;
    }
    return 0;
  };
  // The first slot has no neighbour on its left and is compared with the trading day before the
  // range, so a chart that opens on a month's first trading day still gets that month's tick.
  const auto starts = [&](Level level, int years, size_t i) {
    const int16_t before =
        i == 0 ? static_cast<int16_t>(std::max<int32_t>(qm::kFirstDay, TradingDayBefore(s.slots[0].first_day)))
               : s.slots[i - 1].day;
    return unit(level, years, s.slots[i].day) != unit(level, years, before);
  };
  const auto label = [](Level level, int16_t day) -> std::string {
    const qm::CalendarDate d = qm::DayToCalendar(day);
    switch (level) {
      case Level::kDay:
      case Level::kWeek: return std::to_string(d.day);
      case Level::kMonth:
      case Level::kQuarter: return kMonthNames[d.month - 1];
      case Level::kYear: return std::to_string(d.year);
    }
    return "";
  };
  // At least two characters of blank space between labels.
  const double gap = 2 * char_width;
  const double total = slot_width * static_cast<double>(s.slots.size());
  // Labels from left to right, each that would touch the one before it or
  // run past the end left out.
  const auto Place = [&](const std::vector<size_t>& at, const auto& text_of, bool major,
                         bool centred) {
    // Far to the left, so that nothing holds back the first label.
    double next_free = -1e300;
    for (size_t i : at) {
      const std::string text = text_of(i);
      const double w = static_cast<double>(text.size()) * char_width;
      const double x = slot_width * static_cast<double>(i) + (centred ? (slot_width - w) / 2 : 0);
      if (x < next_free || x + w > total + char_width) continue;
      ticks.push_back({static_cast<int32_t>(i), text, major, centred});
      next_free = x + w + gap;
    }
  };

  for (const Choice& c : kChoices) {
    // A unit finer than the chart's own period would put a tick on every slot and name days the
    // data does not tell apart.
    if (c.level == Level::kDay && s.period != 'D') continue;
    if (c.level == Level::kWeek && s.period == 'M') continue;
    std::vector<size_t> at;
    for (size_t i = 0; i < s.slots.size(); ++i)
      if (starts(c.level, c.years, i)) at.push_back(i);
    // The units' mean width must hold their labels; the last choice is
    // taken whatever it holds.
    const size_t units = std::max<size_t>(at.size(), 1);
    // Characters in a label: four for a year, three for a month's name, two for a day of the
    // month.
    const double chars = c.level == Level::kYear                                   ? 4
                         : c.level == Level::kMonth || c.level == Level::kQuarter ? 3
                                                                                  : 2;
    // Compares addresses, so c must stay a reference; a copy would never match.
    const bool last_choice = &c == &kChoices[std::size(kChoices) - 1];
    // Take 60 daily slots of width 10 and characters of width 6: a label needs 2 * 6 + 12 = 24.
    // Days have 10 each and are refused; about 12 weeks have 50 each and are taken.
    if (total / static_cast<double>(units) < chars * char_width + gap && !last_choice) continue;
    // A label that names its slot alone goes under its bar.
    const bool own = (c.level == Level::kDay && s.period == 'D') ||
                     (c.level == Level::kWeek && s.period == 'W') ||
                     (c.level == Level::kMonth && s.period == 'M');
    Place(at, [&](size_t i) { return label(c.level, s.slots[i].day); }, false, own);
    // The second row: the month and year under days and weeks, the year
    // under months and quarters; years need none. The first slot is
    // labelled too when its period's start lies before the range.
    if (c.level != Level::kYear) {
      const bool months = c.level == Level::kDay || c.level == Level::kWeek;
      const Level major = months ? Level::kMonth : Level::kYear;
      std::vector<size_t> starts_at;
      for (size_t i = 0; i < s.slots.size(); ++i)
        if (starts(major, 1, i)) starts_at.push_back(i);
      const auto text = [&](size_t i) {
        const qm::CalendarDate d = qm::DayToCalendar(s.slots[i].day);
        return months ? std::string(kMonthNames[d.month - 1]) + " " + std::to_string(d.year)
                      : std::to_string(d.year);
      };
      if (starts_at.empty() || starts_at[0] != 0) {
        // The first slot's label is added only if it ends before the first real start. Place goes
        // from left to right, so a label that did not fit would push out the one that marks the
        // start.
        const double room = starts_at.empty() ? total : slot_width * static_cast<double>(starts_at[0]);
        if (static_cast<double>(text(0).size()) * char_width + gap <= room)
          starts_at.insert(starts_at.begin(), 0);
      }
      Place(starts_at, text, true, false);
    }
    return ticks;
  }
  return ticks;
}

}  // namespace hub
