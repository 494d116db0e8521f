/*
 * Runs the Tickvault dialogue as a state machine: one typed line goes in, the pages to send come
 * out, and the session holds the step, the period and the range between calls. The usual path is
 * menu, period, range, issue, and an empty line goes back one step. A handler sets the new step
 * before it builds its reply, because Say ends the page with the prompt of the step it finds.
 * Period and range outlast a report, so issue after issue can be asked for with the same dates.
 */
#include "host/tickvault.h"

#include <cctype>
#include <cstddef>
#include <cstdlib>

#include "host/page_text.h"
#include "host/tickvault_report.h"

namespace qmhost {

namespace {

constexpr std::string_view kMenuPrompt = "SELECT A NUMBER FOR DETAILS: ";
constexpr std::string_view kPeriodPrompt = "Daily, Weekly or Monthly prices (D, W, M): ";
constexpr std::string_view kRangePrompt = "Start Date or count, End Date (mm/dd/yy,mm/dd/yy): ";
constexpr std::string_view kIssuePrompt = "Enter Issue: ";
constexpr std::string_view kReturnPrompt = "Press RETURN to continue.";
// Also keeps the parsed long well inside the int32_t it is cast to.
constexpr long kMaxCount = 9999;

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

// An empty text gives just a blank line and the prompt, which is how a step with nothing to report
// asks its question.
std::vector<std::string> Say(std::string_view text, const TickvaultSession& s) {
  std::string page;
  if (!text.empty()) AddLine(page, text);
  AddLine(page, "");
  page += TickvaultPrompt(s);
  return {page};
}

// Takes "10,01/31/90" (ten periods up to a day), "01/02/90,01/31/90" (from day to day) or
// "01/31/90" (one period). The session is written only after the tests have passed, so a refused
// line leaves the earlier range in force.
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
    // Zero marks a range given by two dates; Report reads range_first only then.
    s.range_count = 0;
  } else {
    char* stop = nullptr;
    const long n = std::strtol(first.c_str(), &stop, 10);
    // strtol leaves stop at the terminator for an empty string, hence the separate test; "10X"
    // stops at the X and is refused, and a number too big for long comes back as LONG_MAX and
    // fails the limit.
    if (first.empty() || *stop != '\0' || n < 1 || n > kMaxCount) return false;
    s.range_count = static_cast<int32_t>(n);
  }
  s.range_last = end;
  return true;
}

// Expects the step to be kIssue already: the refusals below repeat the issue prompt through Say,
// and the last page of a report gets that prompt directly.
std::vector<std::string> Report(const Market& market, Day today, TickvaultSession& s,
                                 const std::string& symbol) {
  Issue issue = TickvaultIssue(symbol);
  // A fund has no prefix in Tickvault: a plain symbol that is no stock may
  // be one.
  if (issue.kind == IssueClass::kStock && Lookup(market, issue) == Listing::kUnknown &&
      Lookup(market, {IssueClass::kFund, issue.symbol}) == Listing::kListed) {
    issue.kind = IssueClass::kFund;
  }
  // Looked up afresh, because the kind may have just become kFund.
  const Listing listing = Lookup(market, issue);
  if (listing == Listing::kMalformed) return Say(symbol + ": Invalid issue symbol.", s);
  if (listing == Listing::kUnknown) {
    // Kinds Tickvault keeps no history of are invalid here rather than not
    // found: average codes past 113, and futures contracts.
    if (symbol.size() == 3 && symbol.compare(0, 2, "11") == 0 &&
        std::isdigit(static_cast<unsigned char>(symbol[2])))
      return Say(" Average code " + symbol + " invalid; the averages are 110 to 113.", s);
    if (Lookup(market, {IssueClass::kFuture, symbol}) == Listing::kListed)
      return Say(" " + symbol + ": futures contracts are invalid in Tickvault; see //FUTURES.", s);
    // Set before Say, so that the page ends with the RETURN prompt.
    s.tickvault = TickvaultStep::kNotFound;
    return Say("Issue " + symbol + " not found.", s);
  }
  std::vector<std::string> out = TickvaultReportPages(market, issue, symbol, s, today);
  if (out.empty()) {
    const std::string when = s.range_count == 0
                                 ? "from " + SlashDate(s.range_first) + " to " + SlashDate(s.range_last)
                                 : "up to " + SlashDate(s.range_last);
    return Say("No pricing available for " + symbol + " " + when + ".", s);
  }
  // Of three pages the first two end with their number and the last with the issue prompt.
  for (size_t p = 0; p < out.size(); ++p) {
    if (p + 1 < out.size()) {
      out[p] += " -- page " + std::to_string(p + 1) + " of " + std::to_string(out.size()) +
                ", RETURN for more --";
    } else {
      out[p] += kIssuePrompt;
    }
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
  // Commands are tested before the step, so they work at every prompt and are not taken for an
  // issue.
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
    // RETURN only dismisses the notice, while other text is taken at once as the next issue; the
    // step changes first because Report counts on it.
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
