#include "host/service/quote_pages.h"

#include <cmath>
#include <vector>

#include "host/market/market_terms.h"
#include "host/service/news.h"
#include "host/service/page_text.h"

namespace qmhost {

namespace {

constexpr std::string_view kPrompt = "ENTER SYMBOLS";
constexpr size_t kShownSymbol = 8;  // columns 1-8
constexpr size_t kLastColumn = 10;
constexpr size_t kChangeEnd = 25;
constexpr size_t kHighEnd = 34;
constexpr size_t kLowEnd = 43;
constexpr size_t kVolumeEnd = 53;
constexpr size_t kYieldEnd = 60;
constexpr size_t kRatioEnd = 65;
constexpr size_t kDateColumn = 68;
constexpr size_t kLineWidth = 79;
constexpr std::string_view kNewsLead = " NEWS AVAILABLE FOR ";

// A table of funds is headed for what it shows: the net asset value and the
// offer price (the asset value and the sales charge) where stocks have
// their last price and high.
std::string Header(IssueClass kind) {
  const bool funds = kind == IssueClass::kFund;
  std::string h = "SYMBOL";
  PutAt(h, kLastColumn, funds ? "NAV" : "LAST");
  PutEndingAt(h, kChangeEnd, "CHANGE");
  PutEndingAt(h, kHighEnd, funds ? "OFFER" : "HIGH");
  PutEndingAt(h, kLowEnd, funds ? "" : "LOW");
  PutEndingAt(h, kVolumeEnd, "VOL 00'S");
  PutEndingAt(h, kYieldEnd, "YIELD");
  PutEndingAt(h, kRatioEnd, "P/E");
  PutAt(h, kDateColumn, "DATE");
  return h;
}

std::string Rule() {
  std::string r(kShownSymbol, '-');
  PutAt(r, kLastColumn, std::string(9, '-'));
  PutEndingAt(r, kChangeEnd, std::string(6, '-'));
  PutEndingAt(r, kHighEnd, std::string(8, '-'));
  PutEndingAt(r, kLowEnd, std::string(8, '-'));
  PutEndingAt(r, kVolumeEnd, std::string(9, '-'));
  PutEndingAt(r, kYieldEnd, std::string(6, '-'));
  PutEndingAt(r, kRatioEnd, std::string(4, '-'));
  PutAt(r, kDateColumn, std::string(8, '-'));
  return r;
}

IssueClass ClassOfPrefix(char c) {
  switch (c) {
    case '+':
      return IssueClass::kFund;
    case '/':
      return IssueClass::kBond;
    case '-':
      return IssueClass::kOption;
    case '#':
      return IssueClass::kTreasury;
    default:
      return IssueClass::kStock;
  }
}

// The symbols of a line, separated by blanks only: a comma belongs to the
// word it stands in, so a futures request is one symbol, and an invalid one.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    const size_t start = i;
    while (i < text.size() && text[i] != ' ') ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

std::string QuoteLine(const Market& market, const Issue& issue, std::string_view shown, Day today) {
  std::string line = Padded(shown, kShownSymbol);
  if (shown.size() > kShownSymbol || Lookup(market, issue) == Listing::kMalformed) {
    PutAt(line, kLastColumn, "INVALID SYMBOL");
    return line;
  }
  if (Lookup(market, issue) != Listing::kListed) {
    PutAt(line, kLastColumn, "SYMBOL NOT FOUND");
    return line;
  }
  Bar bar;
  if (!LatestBar(market, issue, today, bar)) {
    PutAt(line, kLastColumn, "NO QUOTE AVAILABLE");
    return line;
  }
  const int decimals = PriceDecimals(market, issue);
  Bar before;
  double change = 0;
  if (LatestBar(market, issue, bar.day - 1, before)) {
    double previous = before.close;
    // A split that day: the change is against the previous close divided
    // the same way.
    for (const Split& s : SplitsBetween(market, issue, bar.day, bar.day))
      previous = previous * s.old_shares / s.new_shares;
    change = bar.close - previous;
  }
  PutAt(line, kLastColumn, Fixed(bar.close, decimals));
  PutEndingAt(line, kChangeEnd, SignedFixed(change, decimals));
  if (issue.kind == IssueClass::kFund) {
    // A no-load fund sells at its asset value: "N.L." in the offer column.
    const double offer = FundOffer(market, issue, bar.close);
    if (offer > bar.close) {
      PutEndingAt(line, kHighEnd, Fixed(offer, decimals));
    } else if (offer >= 0) {
      PutEndingAt(line, kHighEnd, "N.L.");
    }
  } else {
    PutEndingAt(line, kHighEnd, Fixed(bar.high, decimals));
    PutEndingAt(line, kLowEnd, Fixed(bar.low, decimals));
    PutEndingAt(line, kVolumeEnd, Whole(std::llround(static_cast<double>(bar.volume) / 100)));
  }
  const double yield = YieldOn(market, issue, bar.day, bar.close);
  if (yield >= 0) PutEndingAt(line, kYieldEnd, Fixed(yield, 2));
  const int ratio = PriceEarningsOn(market, issue, bar.day, bar.close);
  if (ratio > 0) PutEndingAt(line, kRatioEnd, Whole(ratio));
  PutAt(line, kDateColumn, SlashDate(bar.day));
  return line;
}

// The news list, broken after a comma where it would pass the line width:
// the next entry then starts right after the line end, two characters after
// the comma once the line feed is dropped, as it would after ", ".
void AddNewsLines(std::string& page, const std::vector<std::string>& entries) {
  if (entries.empty()) return;
  std::string line(kNewsLead);
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) {
      if (line.size() + 2 + entries[i].size() > kLineWidth) {
        line += ",";
        AddLine(page, line);
        line.clear();
      } else {
        line += ", ";
      }
    }
    line += entries[i];
  }
  AddLine(page, line);
}

}  // namespace

std::string_view QuotesPrompt() { return kPrompt; }

std::string DatePage(Day today, std::string_view prompt) {
  std::string page;
  AddLine(page, "DATE     " + SlashDate(today) + "  " + std::string(WeekdayName(today)));
  AddLine(page, "");
  page.append(prompt);
  return page;
}

std::string QuotesEntryPage() {
  std::string page;
  AddLine(page, "");
  AddLine(page, " QUENMARKE CURRENT QUOTES");
  AddLine(page, " UP TO 5 SYMBOLS A LINE, SEPARATED BY BLANKS.  START THE LINE");
  AddLine(page, " WITH + FOR MUTUAL FUNDS, / BONDS, - OPTIONS, # TREASURY ISSUES.");
  AddLine(page, "");
  page.append(kPrompt);
  return page;
}

std::string QuoteTablePage(const Market& market, Day today, std::string_view request) {
  IssueClass kind = IssueClass::kStock;
  if (!request.empty() && ClassOfPrefix(request[0]) != IssueClass::kStock) {
    kind = ClassOfPrefix(request[0]);
    request.remove_prefix(1);
  }
  const std::vector<std::string_view> symbols = Words(request);
  std::string page;
  if (symbols.empty()) {
    page.append(kPrompt);
    return page;
  }
  AddLine(page, Header(kind));
  AddLine(page, Rule());
  std::vector<std::string> news;
  for (size_t i = 0; i < symbols.size() && i < kQuotesPerRequest; ++i) {
    const Issue issue{kind, Upper(symbols[i])};
    AddLine(page, QuoteLine(market, issue, symbols[i], today));
    if (kind == IssueClass::kStock && symbols[i].size() <= kShownSymbol &&
        Lookup(market, issue) == Listing::kListed) {
      Bar bar;
      if (LatestBar(market, issue, today, bar)) {
        std::string entry = NewsEntry(market, issue, symbols[i], bar.day);
        if (!entry.empty()) news.push_back(std::move(entry));
      }
    }
  }
  AddNewsLines(page, news);
  if (symbols.size() > kQuotesPerRequest) AddLine(page, " ONLY 5 SYMBOLS ARE QUOTED A LINE");
  AddLine(page, "");
  page.append(kPrompt);
  return page;
}

}  // namespace qmhost
