#include "host/tickvault.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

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
// Trading days one report covers at most (some forty years).
constexpr size_t kMaxDays = 10000;
constexpr Day kFirstMonday = 4;  // 01/05/1970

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

int64_t PeriodKey(Day day, char period) {
  if (period == 'W') {
    const Day d = day - kFirstMonday;
    return d >= 0 ? d / 7 : (d - 6) / 7;
  }
  const YearMonthDay ymd = CalendarOf(day);
  return ymd.year * 12 + ymd.month;
}

// Days gathered into weeks or months: the first open, the highest high, the
// lowest low, the last close, the volumes added; dated by the last day.
std::vector<Bar> Gathered(const std::vector<Bar>& days, char period) {
  if (period == 'D') return days;
  std::vector<Bar> out;
  int64_t key = 0;
  for (const Bar& b : days) {
    const int64_t k = PeriodKey(b.day, period);
    if (out.empty() || k != key) {
      out.push_back(b);
      key = k;
      continue;
    }
    Bar& g = out.back();
    g.day = b.day;
    g.high = std::max(g.high, b.high);
    g.low = std::min(g.low, b.low);
    g.close = b.close;
    g.volume += b.volume;
    g.open_interest = b.open_interest;
  }
  return out;
}

// The report's periods, oldest first.
std::vector<Bar> ReportBars(const Market& market, const Issue& issue, const TickvaultSession& s,
                            Day today) {
  const Day last = std::min<Day>(s.range_last, today);
  if (s.range_count == 0) {
    if (s.range_first > last) return {};
    return Gathered(BarsBetween(market, issue, s.range_first, last, kMaxDays), s.period);
  }
  const size_t count = static_cast<size_t>(s.range_count);
  if (s.period == 'D') return LatestBars(market, issue, last, std::min(count, kMaxDays));
  Day first = last - static_cast<Day>(7 * (count + 1));
  if (s.period == 'M') {
    const YearMonthDay ymd = CalendarOf(last);
    const int64_t months = ymd.year * 12 + (ymd.month - 1) - static_cast<int64_t>(count - 1);
    if (!DayOf(static_cast<int>(months / 12), static_cast<int>(months % 12) + 1, 1, first))
      first = last - static_cast<Day>(kMaxDays * 7 / 5);
  }
  first = std::max<Day>(first, last - static_cast<Day>(kMaxDays * 7 / 5));
  std::vector<Bar> bars = Gathered(BarsBetween(market, issue, first, last, kMaxDays), s.period);
  if (bars.size() > count) bars.erase(bars.begin(), bars.end() - static_cast<ptrdiff_t>(count));
  return bars;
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

std::string ReportLine(const Bar& b, int decimals) {
  std::string line = SlashDate(b.day);
  PutEndingAt(line, kVolumeEnd, Whole(b.volume));
  PutEndingAt(line, kHighEnd, Fixed(b.high, decimals));
  PutEndingAt(line, kLowEnd, Fixed(b.low, decimals));
  PutEndingAt(line, kCloseEnd, Fixed(b.close, decimals));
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
  const std::vector<Bar> bars = ReportBars(market, issue, s, today);
  if (bars.empty()) {
    const std::string when = s.range_count == 0
                                 ? "from " + SlashDate(s.range_first) + " to " + SlashDate(s.range_last)
                                 : "up to " + SlashDate(s.range_last);
    return Say("No pricing available for " + symbol + " " + when + ".", s);
  }
  const std::string kind = s.period == 'W' ? "WEEKLY" : s.period == 'M' ? "MONTHLY" : "DAILY";
  std::string title = Padded(symbol, 9);
  title += kind + " PRICES  " + SlashDate(bars.front().day) + " TO " + SlashDate(bars.back().day);
  const int decimals = PriceDecimals(market, issue);
  const size_t pages = (bars.size() + kTickvaultLinesPerPage - 1) / kTickvaultLinesPerPage;
  std::vector<std::string> out;
  for (size_t p = 0; p < pages; ++p) {
    std::string page;
    AddLine(page, title);
    AddLine(page, ReportHeader());
    AddLine(page, ReportRule());
    const size_t newest = bars.size() - p * kTickvaultLinesPerPage;
    const size_t oldest = newest > kTickvaultLinesPerPage ? newest - kTickvaultLinesPerPage : 0;
    for (size_t i = newest; i > oldest; --i) AddLine(page, ReportLine(bars[i - 1], decimals));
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
