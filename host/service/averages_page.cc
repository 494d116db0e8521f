/*
 * Builds the text pages that answer requests for market averages. A request is split into
 * upper-case words: the first must be a listed average, and the second chooses between one day and
 * a page of weekdays counted back from today. Prices leave through DataPage and errors through
 * Refusal, and both end with the same prompt. Nothing is kept between requests.
 */
#include "host/service/averages_page.h"

#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "host/service/history_days.h"
#include "host/service/history_lines.h"
#include "host/service/page_text.h"

namespace qmhost {

namespace {

constexpr std::string_view kPrompt = "ENTER AVERAGE AND DATE";
// Bounds the walk back through the calendar: 250 pages of 12 days are at most 3000 weekdays.
constexpr int kMaxPage = 250;

struct AverageName {
  std::string_view symbol;
  std::string_view name;
};

constexpr AverageName kNames[] = {
    {"IND", "DOW JONES INDUSTRIAL AVERAGE"},
    {"TRN", "DOW JONES TRANSPORTATION AVERAGE"},
    {"UTL", "DOW JONES UTILITY AVERAGE"},
    {"65", "DOW JONES 65 STOCK COMPOSITE AVERAGE"},
};

std::string NameOf(const std::string& symbol) {
  for (const AverageName& n : kNames) {
    if (n.symbol == symbol) return std::string(n.name);
  }
  return symbol + " AVERAGE";
}

// Leaves out the column header that DataPage writes, so a refusal cannot be taken for a page of
// prices.
std::string Refusal(std::string_view text) {
  std::string page;
  AddLine(page, text);
  AddLine(page, "");
  page.append(kPrompt);
  return page;
}

// One line of a page: a day's prices, or a weekday the exchange was closed.
struct PageLine {
  Day day = 0;
  // When false, bar keeps its default values and DataPage prints a holiday line without reading
  // it.
  bool open = true;
  Bar bar;
};

// Prints the lines in the order given, so the caller must sort them; an empty note adds no line.
std::string DataPage(const Market& market, const Issue& issue, const std::vector<PageLine>& newest_first,
                     std::string_view note) {
  std::string page;
  AddLine(page, " " + NameOf(issue.symbol));
  AddLine(page, HistoryHeader());
  const int decimals = PriceDecimals(market, issue);
  for (const PageLine& l : newest_first) {
    AddLine(page, l.open ? HistoryLine(SlashDate(l.day), l.bar, decimals) : HolidayLine(SlashDate(l.day)));
  }
  AddLine(page, "");
  if (!note.empty()) AddLine(page, note);
  page.append(kPrompt);
  return page;
}

}  // namespace

std::string_view AveragesPrompt() { return kPrompt; }

std::string AveragesEntryPage() {
  std::string page;
  AddLine(page, "");
  AddLine(page, " QUENMARKE MARKET AVERAGES");
  AddLine(page, " IND INDUSTRIALS, TRN TRANSPORTATION, UTL UTILITIES, 65 COMPOSITE");
  AddLine(page, " FOLLOWED BY A DATE (MM/DD/YY) OR A PAGE NUMBER (P1 IS THE LATEST)");
  AddLine(page, "");
  page.append(kPrompt);
  return page;
}

std::string AveragesPage(const Market& market, Day today, std::string_view request) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < request.size()) {
    while (i < request.size() && request[i] == ' ') ++i;
    const size_t start = i;
    while (i < request.size() && request[i] != ' ') ++i;
    // Trailing spaces end the loop with an empty span, which is not stored. Each word therefore
    // has a first character, which the test of words[1][0] below relies on.
    if (i > start) words.push_back(Upper(request.substr(start, i - start)));
  }
  if (words.empty()) return std::string(kPrompt);
  const Issue issue{IssueClass::kAverage, words[0]};
  // The symbol is checked before the rest, so an unknown one gets this answer even when its date
  // is also bad.
  if (Lookup(market, issue) != Listing::kListed)
    return Refusal("SYMBOL NOT FOUND - THE AVERAGES ARE IND, TRN, UTL AND 65");
  if (words.size() > 2) return Refusal("DATE REQUIRED AS MM/DD/YY, OR A PAGE AS P1");

  int page_number = 1;
  // Any second word not starting with P is tried as a date, so "65 TODAY" ends in the date
  // refusal.
  if (words.size() == 2 && words[1][0] != 'P') {
    Day day = 0;
    if (!ParseSlashDate(words[1], day)) return Refusal("DATE REQUIRED AS MM/DD/YY, OR A PAGE AS P1");
    Bar bar;
    // A day after today is refused before the market is asked for it; otherwise BarOn fills bar
    // for the page.
    if (day > today || !BarOn(market, issue, day, bar))
      return Refusal("DATE REQUESTED IS NOT AVAILABLE FOR " + words[0]);
    return DataPage(market, issue, {{day, true, bar}}, "");
  }
  if (words.size() == 2) {
    const std::string digits = words[1].substr(1);
    char* end = nullptr;
    const long n = std::strtol(digits.c_str(), &end, 10);
    // "P" alone has no digits, "P2X" stops at the X, and a number too large for long comes back as
    // the largest long, above kMaxPage.
    if (digits.empty() || *end != '\0' || n < 1 || n > kMaxPage)
      return Refusal("DATE REQUIRED AS MM/DD/YY, OR A PAGE AS P1");
    page_number = static_cast<int>(n);
  }
  // A page lists weekdays, an exchange holiday as a line of its own, so that
  // the program's estimate of the page holding a day (weekdays counted back)
  // never lands past it.
  const std::vector<Day> days =
      WeekdaysBack(today, kEarliestDay, static_cast<size_t>(page_number) * kAverageDaysPerPage);
  // For P2, up to 24 weekdays are fetched and the newest 12 skipped, leaving indexes 12 to 23.
  const size_t skip = static_cast<size_t>(page_number - 1) * kAverageDaysPerPage;
  // The list can come back shorter than asked; if it ends within the skipped pages there is
  // nothing to show.
  if (days.size() <= skip) return Refusal("NO DATA ON PAGE P" + std::to_string(page_number));
  std::vector<PageLine> shown;
  for (size_t i = skip; i < days.size(); ++i) {
    PageLine l{days[i], IsMarketDay(days[i]), {}};
    // A market day without prices is left out, so a page may hold fewer than twelve lines.
    if (l.open && !BarOn(market, issue, l.day, l.bar)) continue;
    shown.push_back(l);
  }
  return DataPage(market, issue, shown,
                  " PAGE P" + std::to_string(page_number) + ", NEXT P" +
                      std::to_string(page_number + 1));
}

}  // namespace qmhost
