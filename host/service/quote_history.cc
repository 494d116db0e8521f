/*
 * Answers a request for a stock's past prices with one page of text: a numbered page of days, a
 * single date, or the months of a year. QuoteHistoryPage reads the form, looks the symbol up,
 * finds where the stock's history starts and passes these to the function for that form. That
 * function checks the request's value before using it, gathers the lines newest first with the
 * split notices that belong to them, and has Page lay them out. A request that fails a check gets
 * a short refusal instead, and both kinds of page end with the caller's prompt. Nothing is kept
 * between calls.
 */
#include "host/service/quote_history.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "host/service/history_days.h"
#include "host/service/history_lines.h"
#include "host/service/page_text.h"

namespace qmhost {

namespace {

enum class Form : int8_t { kPage = 1, kDate = 2, kYear = 3 };

// What a request asks, once its form is known.
struct Request {
  std::string symbol;
  Form form = Form::kPage;
  std::string value;  // the page "P2", the date, or the year's digits
};

bool AllDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Splits at blanks and puts the words in capitals, so "ibm  p1" reads like "IBM P1". Runs of
// blanks give no empty words, which ReadForm relies on when it looks at the first character of a
// word.
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    const size_t start = i;
    while (i < text.size() && text[i] != ' ') ++i;
    if (i > start) words.push_back(Upper(text.substr(start, i - start)));
  }
  return words;
}

// The form of a request; false when it has none the database knows.
bool ReadForm(std::string_view line, Request& r) {
  if (!line.empty() && line.front() == ';') line.remove_prefix(1);
  const std::vector<std::string> w = Words(line);
  // "IBM 26 M" gives the year form with the value "26".
  if (w.size() == 3 && AllDigits(w[1]) && w[2] == "M") {
    r = {w[0], Form::kYear, w[1]};
    return true;
  }
  if (w.size() != 2) return false;
  // Only the digits after the P are kept, so "P2" becomes "2". This test comes before the one for
  // a slash, so "P1/2" counts as a page request and DaysPage refuses its number.
  if (w[1][0] == 'P') {
    r = {w[0], Form::kPage, w[1].substr(1)};
    return true;
  }
  if (w[1].find('/') != std::string::npos) {
    r = {w[0], Form::kDate, w[1]};
    return true;
  }
  return false;
}

std::string Refusal(std::string_view text, std::string_view prompt) {
  std::string page;
  AddLine(page, text);
  AddLine(page, "");
  page += prompt;
  return page;
}

std::string Through(Day start, std::string_view prompt) {
  return Refusal(" HISTORY AVAILABLE BACK THROUGH " + SlashDate(start) + " ONLY", prompt);
}

// The line of one weekday; empty for a day after the last of the issue's
// file, which the page leaves out.
std::string DayLine(const Market& market, const Issue& issue, Day day, Day today) {
  Bar bar;
  switch (HistoryDay(market, issue, day, today, bar)) {
    case DayKind::kTraded:
      return HistoryLine(SlashDate(day), bar, PriceDecimals(market, issue));
    case DayKind::kClosed:
      return HolidayLine(SlashDate(day));
    case DayKind::kNoData:
      return {};
    case DayKind::kNotTraded:
    case DayKind::kNoClose:
      break;
  }
  return NotTradedLine(SlashDate(day));
}

// The splits whose notice goes on a page of days from oldest to newest: those
// whose day comes after oldest and, at the latest, on the weekday after
// newest (and not after today), so that the latest line before the split
// day is on the page.
std::vector<Split> NoticesFor(const Market& market, const Issue& issue, Day oldest, Day newest,
                              Day today) {
  // A page whose newest day is Friday 12/18/26 also takes a split on Monday 12/21/26. A split on
  // oldest itself is left to the next page back, whose newest day is the weekday before, so
  // consecutive pages do not repeat a notice.
  return SplitsBetween(market, issue, oldest + 1, std::min(WeekdayAfter(newest), today));
}

std::string Page(const std::string& title, const std::vector<std::string>& lines,
                 const std::vector<Split>& splits, std::string_view footer, std::string_view prompt) {
  std::string page;
  AddLine(page, title);
  AddLine(page, HistoryHeader());
  for (const std::string& l : lines) AddLine(page, l);
  for (const Split& s : splits) AddLine(page, SplitNotice(s));
  AddLine(page, "");
  if (!footer.empty()) AddLine(page, footer);
  page += prompt;
  return page;
}

std::string Title(const std::string& symbol, std::string_view what) {
  return " " + Padded(symbol, 9) + std::string(what);
}

std::string DaysPage(const Market& market, const Issue& issue, const Request& r, Day today,
                     Day start, std::string_view prompt) {
  // AllDigits also rejects a bare "P", whose value is empty, and the limit of three digits keeps
  // std::stoi within range.
  if (!AllDigits(r.value) || r.value.size() > 3 || std::stoi(r.value) < 1)
    return Refusal("INVALID PAGE NUMBER - P1 TO P" + std::to_string(kMaxHistoryPage), prompt);
  const int number = std::stoi(r.value);
  const size_t wanted = static_cast<size_t>(number) * kHistoryLinesPerPage;
  // One weekday more than the page needs is asked for, only to learn whether another page follows.
  // If a page held 20 lines, P3 would ask for 61 days, skip 40 and show up to 20.
  const std::vector<Day> days = WeekdaysBack(today, start, wanted + 1);
  const size_t skip = wanted - kHistoryLinesPerPage;
  // The history ends before this page begins. Past this check days[skip] exists and end is greater
  // than skip, so days[end - 1] is on the page too.
  if (days.size() <= skip) return Through(start, prompt);
  std::vector<std::string> lines;
  const size_t end = std::min(days.size(), wanted);
  for (size_t i = skip; i < end; ++i) {
    std::string line = DayLine(market, issue, days[i], today);
    // A day left out here still counts for the paging, so a page can have fewer lines than
    // weekdays. The title's dates come from days, not from the lines shown.
    if (!line.empty()) lines.push_back(std::move(line));
  }
  const Day newest = days[skip];
  const Day oldest = days[end - 1];
  const std::vector<Split> splits = NoticesFor(market, issue, oldest, newest, today);
  // Another page follows while a weekday before this page's last is in the
  // history.
  const std::string footer =
      days.size() > wanted ? " MORE: ;" + issue.symbol + " P" + std::to_string(number + 1) : "";
  return Page(Title(issue.symbol, "DAILY PRICE HISTORY  PAGE P" + std::to_string(number) + "  " +
                                      SlashDate(oldest) + " TO " + SlashDate(newest)),
              lines, splits, footer, prompt);
}

std::string DatePage(const Market& market, const Issue& issue, const Request& r, Day today,
                     Day start, std::string_view prompt) {
  Day day = 0;
  if (!ParseSlashDate(r.value, day) || day > today)
    return Refusal("INVALID DATE - MM/DD/YY UP TO TODAY, " + SlashDate(today), prompt);
  // A weekend date moves back to the Friday before it: 12/20/26, a Sunday, becomes 12/18/26. The
  // search is bounded by kEarliestDay rather than start, so that a date before the history still
  // yields a day to compare with start below.
  day = WeekdaysBack(day, kEarliestDay, 1).front();
  if (day < start) return Through(start, prompt);
  std::vector<std::string> lines;
  if (std::string line = DayLine(market, issue, day, today); !line.empty()) lines.push_back(std::move(line));
  return Page(Title(issue.symbol, "DAILY PRICE HISTORY  " + SlashDate(day)), lines,
              NoticesFor(market, issue, day, day, today), "", prompt);
}

std::string YearPage(const Market& market, const Issue& issue, const Request& r, Day today,
                     Day start, std::string_view prompt) {
  int year = 0;
  if (r.value.size() == 2) {
    year = std::stoi(r.value);
    // Two digits below 70 belong to the 2000s: 26 is 2026, 69 is 2069 and 70 is 1970. A value of
    // any other length than two or four leaves year at 0, which is refused below.
    year += year < 70 ? 2000 : 1900;
  } else if (r.value.size() == 4) {
    year = std::stoi(r.value);
  }
  const int this_year = CalendarOf(today).year;
  Day january = 0, december = 0;
  // Besides checking the year, the two DayOf calls fill in january and december, which the range
  // below is built from.
  if (year == 0 || year > this_year || !DayOf(year, 1, 1, january) || !DayOf(year, 12, 31, december)) {
    const std::string yy = SlashDate(today).substr(6, 2);
    return Refusal("INVALID YEAR - TWO DIGITS UP TO " + yy + ", AS ;" + issue.symbol + " " + yy + " M",
                   prompt);
  }
  // Only the years are compared, so the year in which the history starts is accepted and its first
  // months are cut off by the line below.
  if (year < CalendarOf(start).year) return Through(start, prompt);
  const Day first = std::max(january, start);
  const Day cut = std::min(december, today);
  const std::vector<PeriodBar> months = GatherPeriods(market, issue, 'M', first, cut, today);
  std::vector<std::string> lines;
  const int decimals = PriceDecimals(market, issue);
  // The months are gathered oldest first and written newest first, like the days of a page.
  for (auto m = months.rbegin(); m != months.rend(); ++m) {
    const std::string date = SlashDate(m->bar.day);
    // Leaves the day out of the date: "12/31/26" becomes "12/26", month and year.
    const std::string month = date.substr(0, 3) + date.substr(6, 2);
    lines.push_back(m->traded ? HistoryLine(month, m->bar, decimals) : NotTradedLine(month));
  }
  std::vector<Split> splits;
  if (!months.empty()) {
    // The latest month line before a split day is the month before the
    // split's: the notice goes with the year of that month.
    const Day after_oldest = PeriodLastDay(months.front().bar.day, 'M') + 1;
    // Goes to the end of the month after the newest one shown. With January to December 2025 on
    // the page, the notices run from 2/1/25 through 1/31/26, and a split in January 2025 goes with
    // the page for 2024.
    const Day end_after_newest = PeriodLastDay(PeriodLastDay(months.back().bar.day, 'M') + 1, 'M');
    splits = SplitsBetween(market, issue, after_oldest, std::min(end_after_newest, today));
  }
  return Page(Title(issue.symbol, "MONTHLY PRICE HISTORY  " + std::to_string(year)), lines, splits,
              "", prompt);
}

}  // namespace

std::string QuoteHistoryPage(const Market& market, Day today, std::string_view request,
                             std::string_view prompt) {
  Request r;
  if (!ReadForm(request, r))
    return Refusal("RE-ENTER AS ;IBM P1, ;IBM 12/22/26 OR ;IBM 26 M", prompt);
  const Issue issue{IssueClass::kStock, r.symbol};
  // Both refusals come before the history's start is looked up, so the functions for the three
  // forms only see listed stocks.
  switch (Lookup(market, issue)) {
    case Listing::kMalformed:
      return Refusal(r.symbol + ": INVALID SYMBOL", prompt);
    case Listing::kUnknown:
      return Refusal(r.symbol + ": SYMBOL NOT FOUND", prompt);
    case Listing::kListed:
      break;
  }
  const Day start = QuoteHistoryStart(market, issue, today);
  switch (r.form) {
    case Form::kPage:
      return DaysPage(market, issue, r, today, start, prompt);
    case Form::kDate:
      return DatePage(market, issue, r, today, start, prompt);
    case Form::kYear:
      return YearPage(market, issue, r, today, start, prompt);
  }
  return Refusal("RE-ENTER AS ;IBM P1, ;IBM 12/22/26 OR ;IBM 26 M", prompt);
}

std::string QuoteHistoryDownPage(std::string_view prompt) {
  return Refusal(" QUOTE HISTORY IS NOT AVAILABLE NOW - TRY AGAIN LATER", prompt);
}

}  // namespace qmhost
