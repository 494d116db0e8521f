#include "host/tickvault.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "host/history_days.h"
#include "host/page_text.h"

namespace qmhost {

namespace {

constexpr std::string_view kMenuPrompt = "SELECT A NUMBER FOR DETAILS: ";
constexpr std::string_view kPeriodPrompt = "Daily, Weekly or Monthly prices (D, W, M): ";
constexpr std::string_view kRangePrompt = "Start Date or count, End Date (mm/dd/yy,mm/dd/yy): ";
constexpr std::string_view kIssuePrompt = "Enter Issue: ";
constexpr std::string_view kReturnPrompt = "Press RETURN to continue.";
constexpr size_t kVolumeEnd = 25;
constexpr size_t kHighEnd = 39;
constexpr size_t kLowEnd = 53;
constexpr size_t kCloseEnd = 67;
constexpr long kMaxCount = 9999;
// Trading days one report covers at most (some forty years), and the
// calendar days they span.
constexpr size_t kMaxDays = 10000;
constexpr Day kMaxSpan = static_cast<Day>(kMaxDays * 7 / 5);

std::string MenuPage() {
  std::string page;
  AddLine(page, "");
  AddLine(page, "               TICKVAULT HISTORICAL PRICES");
  AddLine(page, "");
  AddLine(page, "   1  ABOUT TICKVAULT");
  AddLine(page, "   2  PRICE HISTORY REPORTS");
  AddLine(page, "");
  page.append(kMenuPrompt);
  return page;
}

std::string AboutPage() {
  std::string page;
  AddLine(page, "");
  AddLine(page, " TICKVAULT KEEPS THE DAILY PRICES AND VOLUMES OF STOCKS, OPTIONS (-),");
  AddLine(page, " TREASURY ISSUES (#), BONDS (/), INDEXES (SYMBOL.I) AND THE DOW JONES");
  AddLine(page, " AVERAGES (110 INDUSTRIALS, 111 TRANSPORTATION, 112 UTILITIES,");
  AddLine(page, " 113 COMPOSITE), AS DAILY, WEEKLY OR MONTHLY REPORTS.");
  AddLine(page, " /T RETURNS TO THIS MENU, /SCROLL SENDS LONG REPORTS WITHOUT PAUSES.");
  AddLine(page, "");
  page.append(kMenuPrompt);
  return page;
}

}  // namespace

std::string TickvaultPrompt(const TickvaultSession& s) {
  switch (s.tickvault) {
    case TickvaultStep::kMenu:
      return std::string(kMenuPrompt);
    case TickvaultStep::kPeriod:
      return std::string(kPeriodPrompt);
    case TickvaultStep::kRange:
      return std::string(kRangePrompt);
    case TickvaultStep::kIssue:
      return std::string(kIssuePrompt);
    case TickvaultStep::kNotFound:
      return std::string(kReturnPrompt);
  }
  return {};
}

namespace {

std::vector<std::string> Say(std::string_view text, const TickvaultSession& s) {
  std::string page;
  if (!text.empty()) AddLine(page, text);
  AddLine(page, "");
  page += TickvaultPrompt(s);
  return {page};
}

bool ParseRange(std::string_view line, TickvaultSession& s) {
  const size_t comma = line.find(',');
  std::string first = std::string(line.substr(0, comma));
  std::string last = comma == std::string_view::npos ? "" : std::string(line.substr(comma + 1));
  auto trim = [](std::string& t) {
    while (!t.empty() && t.back() == ' ') t.pop_back();
    while (!t.empty() && t.front() == ' ') t.erase(0, 1);
  };
  trim(first);
  trim(last);
  if (comma == std::string_view::npos) {
    // An end date alone asks for that one period.
    last = first;
    first = "1";
  }
  Day end = 0;
  if (!ParseSlashDate(last, end)) return false;
  Day start = 0;
  if (ParseSlashDate(first, start)) {
    if (start > end) return false;
    s.range_first = start;
    s.range_count = 0;
  } else {
    char* stop = nullptr;
    const long n = std::strtol(first.c_str(), &stop, 10);
    if (first.empty() || *stop != '\0' || n < 1 || n > kMaxCount) return false;
    s.range_count = static_cast<int32_t>(n);
  }
  s.range_last = end;
  return true;
}

// The issue a Tickvault symbol names: "-" options, "#" treasury issues, "/"
// bonds, "SYM.I" cash indexes, 110 to 113 the averages, else a stock.
Issue IssueOf(const std::string& symbol) {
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

std::vector<std::string> Report(const Market& market, Day today, TickvaultSession& s,
                                 const std::string& symbol) {
  const Issue issue = IssueOf(symbol);
  const Listing listing = Lookup(market, issue);
  if (listing == Listing::kMalformed) return Say(symbol + ": Invalid issue symbol.", s);
  if (listing == Listing::kUnknown) {
    s.tickvault = TickvaultStep::kNotFound;
    return Say("Issue " + symbol + " not found.", s);
  }
  const std::vector<ReportItem> items = ReportItems(market, issue, s, today);
  if (items.empty()) {
    const std::string when = s.range_count == 0
                                 ? "from " + SlashDate(s.range_first) + " to " + SlashDate(s.range_last)
                                 : "up to " + SlashDate(s.range_last);
    return Say("No pricing available for " + symbol + " " + when + ".", s);
  }
  const std::string kind = s.period == 'W' ? "WEEKLY" : s.period == 'M' ? "MONTHLY" : "DAILY";
  std::string title = Padded(symbol, 9);
  title += kind + " PRICES  " + SlashDate(items.front().day) + " TO " + SlashDate(items.back().day);
  const int decimals = PriceDecimals(market, issue);
  const size_t pages = (items.size() + kTickvaultLinesPerPage - 1) / kTickvaultLinesPerPage;
  std::vector<std::string> out;
  for (size_t p = 0; p < pages; ++p) {
    std::string page;
    AddLine(page, title);
    AddLine(page, ReportHeader());
    AddLine(page, ReportRule());
    const size_t newest = items.size() - p * kTickvaultLinesPerPage;
    const size_t oldest = newest > kTickvaultLinesPerPage ? newest - kTickvaultLinesPerPage : 0;
    for (size_t i = newest; i > oldest; --i) AddLine(page, ReportLine(items[i - 1], decimals));
    AddLine(page, "");
    if (p + 1 < pages) {
      page += " -- page " + std::to_string(p + 1) + " of " + std::to_string(pages) +
              ", RETURN for more --";
    } else {
      page += kIssuePrompt;
    }
    out.push_back(std::move(page));
  }
  return out;
}

}  // namespace

std::string TickvaultOpening(TickvaultSession& session) {
  session.tickvault = TickvaultStep::kMenu;
  return MenuPage();
}

std::vector<std::string> TickvaultAnswer(const Market& market, Day today,
                                         TickvaultSession& s, std::string_view typed) {
  const std::string line = Upper(typed);
  if (line == "/T") return {TickvaultOpening(s)};
  if (line == "/SCROLL" || line == "/PAGE") {
    s.scroll = line == "/SCROLL";
    return Say(s.scroll ? " Scroll mode: reports are sent without pauses."
                        : " Page mode: RETURN after each page of a report.",
               s);
  }
  switch (s.tickvault) {
    case TickvaultStep::kMenu:
      if (line.empty()) return Say("", s);
      if (line == "1") return {AboutPage()};
      if (line == "2") {
        s.tickvault = TickvaultStep::kPeriod;
        return Say(" PRICE HISTORY REPORTS", s);
      }
      return Say(" Please select 1 or 2.", s);
    case TickvaultStep::kPeriod:
      if (line.empty()) return {TickvaultOpening(s)};
      if (line == "D" || line == "W" || line == "M") {
        s.period = line[0];
        s.tickvault = TickvaultStep::kRange;
        return Say("", s);
      }
      return Say(" Please answer D, W or M.", s);
    case TickvaultStep::kRange:
      if (line.empty()) {
        s.tickvault = TickvaultStep::kPeriod;
        return Say("", s);
      }
      if (!ParseRange(line, s)) return Say(" Please give the dates as mm/dd/yy.", s);
      s.tickvault = TickvaultStep::kIssue;
      return Say("", s);
    case TickvaultStep::kNotFound:
      s.tickvault = TickvaultStep::kIssue;
      if (line.empty()) return Say("", s);
      return Report(market, today, s, line);
    case TickvaultStep::kIssue:
      if (line.empty()) {
        s.tickvault = TickvaultStep::kRange;
        return Say("", s);
      }
      return Report(market, today, s, line);
  }
  return Say("", s);
}

}  // namespace qmhost
