#include "host/service/tickvault_report.h"

#include <algorithm>
#include <cstddef>

#include "host/service/history_days.h"
#include "host/service/page_text.h"

namespace qmhost {

namespace {

constexpr size_t kVolumeEnd = 25;
constexpr size_t kHighEnd = 39;
constexpr size_t kLowEnd = 53;
constexpr size_t kCloseEnd = 67;
// Trading days one report covers at most (some forty years), and the
// calendar days they span.
constexpr size_t kMaxDays = 10000;
constexpr Day kMaxSpan = static_cast<Day>(kMaxDays * 7 / 5);

// One line of a report: a period's prices, or a day that has none.
enum class LineKind : int8_t { kPrices = 1, kNotTraded = 2, kNoClose = 3, kHoliday = 4 };

struct ReportItem {
  Day day = 0;
  LineKind kind = LineKind::kPrices;
  Bar bar;
  bool partial = false;  // a week or month that runs on past the report's end
};

// The daily report's lines: the trading days, a halted one "NOT TRADED", one
// without its close "NA", and the exchange's weekday holidays between them.
std::vector<ReportItem> DailyItems(const Market& market, const Issue& issue,
                                   const std::vector<Bar>& bars, Day today) {
  std::vector<ReportItem> items;
  for (const Bar& b : bars) {
    if (!items.empty()) {
      for (Day d = items.back().day + 1; d < b.day; ++d) {
        const int w = Weekday(d);
        if (w != 0 && w != 6 && !IsMarketDay(d)) items.push_back({d, LineKind::kHoliday, {}, false});
      }
    }
    Bar day_bar;
    switch (HistoryDay(market, issue, b.day, today, day_bar)) {
      case DayKind::kTraded:
        items.push_back({b.day, LineKind::kPrices, b, false});
        break;
      case DayKind::kNoClose:
        items.push_back({b.day, LineKind::kNoClose, b, false});
        break;
      case DayKind::kNotTraded:
      case DayKind::kClosed:
        items.push_back({b.day, LineKind::kNotTraded, b, false});
        break;
      case DayKind::kNoData:  // never for a day of the file's own bars
        break;
    }
  }
  return items;
}

// Weeks or months, each whole: its days from its own first (even before the
// report's first day), dated by its last market day, or, when it runs on
// past the report's end or today, by the last day gathered and marked.
std::vector<ReportItem> PeriodItems(const Market& market, const Issue& issue, char period,
                                    Day first, Day last, Day today) {
  std::vector<ReportItem> items;
  for (const PeriodBar& p : GatherPeriods(market, issue, period, first, last, today)) {
    if (p.traded) items.push_back({p.bar.day, LineKind::kPrices, p.bar, !p.complete});
  }
  return items;
}

// The report's lines, oldest first.
std::vector<ReportItem> ReportItems(const Market& market, const Issue& issue,
                                    const TickvaultSession& s, Day today) {
  const Day last = std::min<Day>(s.range_last, today);
  if (s.range_count == 0) {
    if (s.range_first > last) return {};
    if (s.period == 'D')
      return DailyItems(market, issue, BarsBetween(market, issue, s.range_first, last, kMaxDays), today);
    return PeriodItems(market, issue, s.period, std::max<Day>(s.range_first, last - kMaxSpan), last,
                       today);
  }
  const size_t count = static_cast<size_t>(s.range_count);
  if (s.period == 'D')
    return DailyItems(market, issue, LatestBars(market, issue, last, std::min(count, kMaxDays)), today);
  Day first = last - static_cast<Day>(7 * (count + 1));
  if (s.period == 'M') {
    const YearMonthDay ymd = CalendarOf(last);
    const int64_t months = ymd.year * 12 + (ymd.month - 1) - static_cast<int64_t>(count - 1);
    if (!DayOf(static_cast<int>(months / 12), static_cast<int>(months % 12) + 1, 1, first))
      first = last - kMaxSpan;
  }
  first = std::max<Day>(first, last - kMaxSpan);
  std::vector<ReportItem> items = PeriodItems(market, issue, s.period, first, last, today);
  if (items.size() > count) items.erase(items.begin(), items.end() - static_cast<ptrdiff_t>(count));
  return items;
}

std::string ReportHeader() {
  std::string h = "  Date";
  PutEndingAt(h, kVolumeEnd, "Volume");
  PutEndingAt(h, kHighEnd, "High");
  PutEndingAt(h, kLowEnd, "Low");
  PutEndingAt(h, kCloseEnd, "Cls/Bid");
  return h;
}

std::string ReportRule() {
  std::string r(8, '-');
  PutEndingAt(r, kVolumeEnd, std::string(11, '-'));
  PutEndingAt(r, kHighEnd, std::string(10, '-'));
  PutEndingAt(r, kLowEnd, std::string(10, '-'));
  PutEndingAt(r, kCloseEnd, std::string(10, '-'));
  return r;
}

std::string ReportLine(const ReportItem& item, int decimals) {
  std::string line = SlashDate(item.day);
  switch (item.kind) {
    case LineKind::kPrices:
      if (item.partial) line += "*";
      PutEndingAt(line, kVolumeEnd, Whole(item.bar.volume));
      PutEndingAt(line, kHighEnd, Fixed(item.bar.high, decimals));
      PutEndingAt(line, kLowEnd, Fixed(item.bar.low, decimals));
      PutEndingAt(line, kCloseEnd, Fixed(item.bar.close, decimals));
      break;
    case LineKind::kNoClose:
      for (size_t end : {kVolumeEnd, kHighEnd, kLowEnd, kCloseEnd}) PutEndingAt(line, end, "NA");
      break;
    case LineKind::kNotTraded:
      PutEndingAt(line, kHighEnd, "NOT TRADED");
      break;
    case LineKind::kHoliday:
      PutEndingAt(line, kHighEnd, "HOLIDAY");
      break;
  }
  // Blanks to the close's end keep every field a reader takes within the line.
  if (line.size() < kCloseEnd) line.resize(kCloseEnd, ' ');
  return line;
}

}  // namespace

Issue TickvaultIssue(const std::string& symbol) {
  static constexpr std::string_view kAverageCodes[] = {"IND", "TRN", "UTL", "65"};
  if (symbol.size() == 3 && symbol.compare(0, 2, "11") == 0 && symbol[2] >= '0' && symbol[2] <= '3')
    return {IssueClass::kAverage, std::string(kAverageCodes[symbol[2] - '0'])};
  if (!symbol.empty()) {
    switch (symbol[0]) {
      case '-':
        return {IssueClass::kOption, symbol.substr(1)};
      case '#':
        return {IssueClass::kTreasury, symbol.substr(1)};
      case '/':
        return {IssueClass::kBond, symbol.substr(1)};
    }
  }
  if (symbol.size() > 2 && symbol.compare(symbol.size() - 2, 2, ".I") == 0)
    return {IssueClass::kIndex, symbol.substr(0, symbol.size() - 2)};
  return {IssueClass::kStock, symbol};
}

std::vector<std::string> TickvaultReportPages(const Market& market, const Issue& issue,
                                              const std::string& symbol, const TickvaultSession& s,
                                              Day today) {
  const std::vector<ReportItem> items = ReportItems(market, issue, s, today);
  const std::string kind = s.period == 'W' ? "WEEKLY" : s.period == 'M' ? "MONTHLY" : "DAILY";
  std::vector<std::string> out;
  if (items.empty()) return out;
  std::string title = Padded(symbol, 9);
  title += kind + " PRICES  " + SlashDate(items.front().day) + " TO " + SlashDate(items.back().day);
  const int decimals = PriceDecimals(market, issue);
  const size_t pages = (items.size() + kTickvaultLinesPerPage - 1) / kTickvaultLinesPerPage;
  for (size_t p = 0; p < pages; ++p) {
    std::string page;
    AddLine(page, title);
    AddLine(page, ReportHeader());
    AddLine(page, ReportRule());
    const size_t newest = items.size() - p * kTickvaultLinesPerPage;
    const size_t oldest = newest > kTickvaultLinesPerPage ? newest - kTickvaultLinesPerPage : 0;
    for (size_t i = newest; i > oldest; --i) AddLine(page, ReportLine(items[i - 1], decimals));
    AddLine(page, "");
    out.push_back(std::move(page));
  }
  return out;
}

}  // namespace qmhost
