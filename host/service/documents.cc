/*
 * Builds the documents behind "..CP": a fixed guide when no topic is given, otherwise a three-page
 * profile of one stock computed from the market as of today. DocumentPages picks the document and
 * limits the length of its pages. DocumentText turns those pages into one stream of terminal text
 * and puts the caller's prompt after the last. Nothing is kept between calls, so the same market,
 * day and topic give the same text.
 */
#include "host/service/documents.h"

#include <algorithm>

#include "host/market/market_terms.h"
#include "host/service/news.h"
#include "host/service/page_text.h"

namespace qmhost {

namespace {

using Page = std::vector<std::string>;

// Days back to look for the latest dividend and earnings: a quarter and more.
constexpr Day kLatestLookBack = 120;
constexpr size_t kRecentDays = 10;
constexpr Day kSplitYears = 10;
constexpr size_t kProfileHeadlines = 5;

std::vector<Page> Guide() {
  return {
      {" QUENMARKE INFORMATION SERVICE", " GUIDE TO THE DATABASES                                  PAGE 1",
       "", " ,DATE         TODAY'S DATE", "", " //RQT         CURRENT QUOTES",
       "               UP TO 5 SYMBOLS A LINE: IBM DEC GM", "               +FUNDS  /BONDS  -OPTIONS  #TREASURY ISSUES",
       "               STOCKS WITH NEWS ARE LISTED UNDER THE QUOTES", "",
       " //QMA         DOW JONES AVERAGES: IND TRN UTL 65",
       "               IND 12/22/86 ONE DAY, IND P1 THE LATEST TWELVE DAYS"},
      {" QUENMARKE INFORMATION SERVICE", " GUIDE TO THE DATABASES                                  PAGE 2",
       "", " //FUTURES     FUTURES PRICES, IN RECORDS FOR PROGRAMS",
       "               1SP,H87,HLSOP       LATEST HIGH LOW SETTLE OPEN PREVIOUS",
       "               2SP,H87,VI,19861222,-1   VOLUME AND OPEN INTEREST",
       "               CONTRACT 00A IS THE CASH INDEX: 1SPX,00A,HLS", "",
       " //TICKVAULT   DAILY, WEEKLY AND MONTHLY PRICE HISTORY",
       "               2 FOR REPORTS, THEN THE PERIOD, THE DATES AND",
       "               ONE ISSUE AT A TIME; /T RETURNS TO ITS MENU"},
      {" QUENMARKE INFORMATION SERVICE", " GUIDE TO THE DATABASES                                  PAGE 3",
       "", " //QMNEWS      NEWS HEADLINES: .IBM 01 FOR THE LATEST PAGE",
       "               (.SYMBOL ALSO WORKS FROM THE QUOTE DATABASES)", "",
       " ..CP          THIS GUIDE", " ..CP IBM      A COMPANY PROFILE", "",
       " DISC          ENDS THE SESSION"},
  };
}

std::vector<Page> Profile(const Market& market, Day today, const std::string& symbol) {
  const Issue issue{IssueClass::kStock, symbol};
  Bar latest;
  // An unlisted symbol, or one without a bar to show, gets a single page saying so. Past this
  // point latest is filled, and the figures are taken as of latest.day, not today, so that they
  // agree with the last price when today has no trading.
  if (Lookup(market, issue) != Listing::kListed || !LatestBar(market, issue, today, latest))
    return {{" QUENMARKE COMPANY PROFILES", "", " NO PROFILE FOR " + symbol}};
  const int decimals = PriceDecimals(market, issue);
  const std::string name = CompanyName(market, issue);
  double high = latest.high, low = latest.low;
  // When no year's range can be had, both values are set again from the latest bar, so nothing a
  // failed call may have written to them is printed.
  if (!YearHighLow(market, issue, latest.day, high, low)) {
    high = latest.high;
    low = latest.low;
  }
  Page first = {" QUENMARKE COMPANY PROFILE                               PAGE 1", "",
                " " + name + " (" + symbol + ")", ""};
  first.push_back(" LAST PRICE        " + Fixed(latest.close, decimals) + "  ON " + SlashDate(latest.day));
  first.push_back(" 52-WEEK HIGH      " + Fixed(high, decimals));
  first.push_back(" 52-WEEK LOW       " + Fixed(low, decimals));
  // A negative yield stands for no dividend and prints NONE, while a yield of zero would still
  // print as 0.00 PCT.
  const double yield = YieldOn(market, issue, latest.day, latest.close);
  first.push_back(" DIVIDEND YIELD    " + (yield >= 0 ? Fixed(yield, 2) + " PCT" : std::string("NONE")));
  // Taking back() as the latest relies on the list running from oldest to newest, as it does for
  // the earnings below.
  const std::vector<Dividend> dividends =
      DividendsBetween(market, issue, latest.day - kLatestLookBack, latest.day);
  if (!dividends.empty())
    first.push_back(" LATEST DIVIDEND   " + Fixed(dividends.back().per_share, 2) + "  DECLARED " +
                    SlashDate(dividends.back().declared));
  const int ratio = PriceEarningsOn(market, issue, latest.day, latest.close);
  first.push_back(" PRICE/EARNINGS    " + (ratio > 0 ? Whole(ratio) : std::string("NONE")));
  const std::vector<EarningsReport> reports =
      EarningsBetween(market, issue, latest.day - kLatestLookBack, latest.day);
  if (!reports.empty())
    first.push_back(" LATEST EARNINGS   " + Fixed(reports.back().per_share, 2) + " A SHARE, Q" +
                    Whole(reports.back().quarter) + " " + Whole(reports.back().year));
  first.push_back(" VOLUME            " + Whole(latest.volume) + " SHARES");

  Page second = {" QUENMARKE COMPANY PROFILE                               PAGE 2", "",
                 " " + name + " - RECENT TRADING", "", "   DATE        OPEN      HIGH       LOW     CLOSE      VOLUME"};
  const std::vector<Bar> recent = LatestBars(market, issue, latest.day, kRecentDays);
  // Walking from the back puts the newest day at the top of the table.
  for (auto it = recent.rbegin(); it != recent.rend(); ++it) {
    std::string line = " " + SlashDate(it->day);
    // Numbers are placed by the column they end in, so prices and volumes of different widths line
    // up on the right.
    PutEndingAt(line, 20, Fixed(it->open, decimals));
    PutEndingAt(line, 30, Fixed(it->high, decimals));
    PutEndingAt(line, 40, Fixed(it->low, decimals));
    PutEndingAt(line, 50, Fixed(it->close, decimals));
    PutEndingAt(line, 62, Whole(it->volume));
    second.push_back(line);
  }

  Page third = {" QUENMARKE COMPANY PROFILE                               PAGE 3", "",
                " " + name + " - SPLITS AND NEWS", ""};
  // The ten years are counted as 3650 days, without leap days, so the span starts two or three
  // days short of ten calendar years.
  const std::vector<Split> splits =
      SplitsBetween(market, issue, latest.day - kSplitYears * 365, latest.day);
  if (splits.empty()) third.push_back(" NO STOCK SPLITS IN THE LAST TEN YEARS");
  for (const Split& s : splits)
    third.push_back(" " + Whole(s.new_shares) + " FOR " + Whole(s.old_shares) + " SPLIT  " +
                    SlashDate(s.day));
  third.push_back("");
  size_t shown = 0;
  // Goes back over at most 60 market days, about twelve weeks, and stops at five headlines. The
  // inner loop tests the limit too, since one day can pass it: with three headlines on the first
  // day and four on the next, only the last two of the four are shown.
  for (Day d = latest.day, n = 0; n < 60 && shown < kProfileHeadlines; ++n, d = PreviousMarketDay(d)) {
    std::vector<Headline> news = HeadlinesOn(market, issue, d);
    for (auto it = news.rbegin(); it != news.rend() && shown < kProfileHeadlines; ++it, ++shown)
      third.push_back(" " + SlashDate(d) + "  " + it->first);
  }
  if (shown == 0) third.push_back(" NO RECENT HEADLINES");
  return {first, second, third};
}

// A page's lines, without empty lines at either end and with runs of empty
// lines made one: two empty lines in a row would end the page early.
std::string PageText(const Page& lines) {
  std::string text;
  // Starting as true drops empty lines at the top. For "", "A", "", "", "B", "" the trailing one
  // is cut by last, and what remains is A, one empty line, B.
  bool empty_before = true;
  size_t last = lines.size();
  while (last > 0 && lines[last - 1].empty()) --last;
  for (size_t i = 0; i < last; ++i) {
    const bool empty = lines[i].empty();
    if (empty && empty_before) continue;
    AddLine(text, lines[i].substr(0, 79));
    empty_before = empty;
  }
  // The text stops on a bare CR, so whoever joins pages has to supply the LF, as DocumentText
  // does.
  text += "\r\n\r";
  return text;
}

}  // namespace

std::vector<std::vector<std::string>> DocumentPages(const Market& market, Day today,
                                                    std::string_view topic) {
  while (!topic.empty() && topic.front() == ' ') topic.remove_prefix(1);
  while (!topic.empty() && topic.back() == ' ') topic.remove_suffix(1);
  // A topic of nothing but spaces has been trimmed to empty by now and gives the guide. Capitals
  // let "ibm" find IBM.
  std::vector<Page> pages = topic.empty() ? Guide() : Profile(market, today, Upper(topic));
  for (Page& p : pages) {
    // Only longer pages are cut; a shorter one is not padded. The count is taken before PageText
    // drops empty lines, so those use up room as well.
    if (p.size() > kDocumentPageLines) p.resize(kDocumentPageLines);
  }
  return pages;
}

std::string DocumentText(const Market& market, Day today, std::string_view topic,
                         std::string_view prompt) {
  std::string text;
  for (const Page& page : DocumentPages(market, today, topic)) {
    text += PageText(page);
    // Completes the line the page end's last CR began.
    text += "\n";
  }
  // The prompt comes once, after all the pages, so a caller waiting for the mark that ends it
  // receives the whole document as one reply.
  text.append(prompt);
  return text;
}

}  // namespace qmhost
