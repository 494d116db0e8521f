#include "host/service/news.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/market/market_terms.h"
#include "host/market/news_words.h"
#include "host/service/page_text.h"

namespace qmhost {

namespace {

constexpr uint64_t kNewsSalt = 0x6e657773;
// Trading days a headline page looks back over.
constexpr int kLookBack = 90;
// A day's move past these brings the analysts, and with a heavy volume
// the exchange's question to the company.
constexpr double kAnalystMove = 0.025;
constexpr double kActiveMove = 0.03;
constexpr double kActiveVolume = 1.6;
// Chances, on a day that allows them, of each kind of unscheduled news.
constexpr double kAnalystChance = 0.2;
constexpr double kActiveChance = 0.8;
constexpr double kOtherChance = 0.12;

// The index the market's move of a day is read from.
const Issue kMarketIndex{IssueClass::kIndex, "SPX"};

constexpr std::string_view kSuffixes[] = {"CORP", "INC", "CO", "INDUSTRIES", "HOLDINGS", "GROUP"};

// The day's prices and the change from the trading day before, in the day's
// shares.
struct DayMove {
  Bar bar;
  double change = 0;  // a fraction of the close before
  double volume_ratio = 0;  // the day's volume over the usual; 0 when unknown
};

bool MoveOn(const Market& market, const Issue& issue, Day day, DayMove& out) {
  Bar before;
  if (!BarOn(market, issue, day, out.bar) || !LatestBar(market, issue, day - 1, before)) return false;
  double previous = before.close;
  for (const Split& s : SplitsBetween(market, issue, day, day)) previous = previous * s.old_shares / s.new_shares;
  out.change = previous > 0 ? out.bar.close / previous - 1 : 0;
  const double usual = UsualVolume(market, issue, day);
  out.volume_ratio = usual > 0 ? static_cast<double>(out.bar.volume) / usual : 0;
  return true;
}

int MinuteBetween(uint64_t h, int first, int last) {
  return first + static_cast<int>(h % static_cast<uint64_t>(last - first + 1));
}

void Add(std::vector<Headline>& news, Day day, int minute, std::string first, std::string second) {
  news.push_back({day, minute, std::move(first), std::move(second)});
}

// The news a company's calendar brings on day: splits, earnings, dividends.
void Scheduled(const Market& market, const Issue& issue, Day day, const std::string& name,
               uint64_t h, std::vector<Headline>& news) {
  for (const Split& s : SplitsBetween(market, issue, day, day)) {
    // A data file's split may come without the day it was voted.
    const Day voted = SplitAnnouncedOn(market, issue, day);
    Add(news, day, 9 * 60, name + " SHARES BEGIN TRADING ON SPLIT BASIS",
        "AFTER " + SplitText(s) + " STOCK SPLIT" + (voted != 0 ? " VOTED " + DayText(voted) : ""));
  }
  // A split announced today takes effect within some weeks.
  for (const Split& s : SplitsBetween(market, issue, day + 1, day + 60)) {
    if (SplitAnnouncedOn(market, issue, s.day) != day) continue;
    Add(news, day, MinuteBetween(MixHash(h, 1), 16 * 60 + 5, 17 * 60), name + " BOARD VOTES " + SplitText(s) + " STOCK SPLIT",
        "NEW SHARES TO BEGIN TRADING " + DayText(s.day));
  }
  for (const EarningsReport& r : EarningsBetween(market, issue, day, day)) {
    Add(news, day, MinuteBetween(MixHash(h, 2), 7 * 60 + 30, 9 * 60 + 15), EarningsTitle(name, r),
        EarningsText(r));
  }
  for (const Dividend& d : DividendsBetween(market, issue, day, day)) {
    Add(news, day, MinuteBetween(MixHash(h, 3), 9 * 60 + 30, 17 * 60 + 15), DividendTitle(name, d),
        DividendText(d));
  }
}

}  // namespace

std::string CompanyName(const Market& market, const Issue& issue) {
  const std::string_view known = IssueName(market, issue);
  if (!known.empty()) return std::string(known);
  const uint64_t h = IssueHash(market, issue, kNewsSalt);
  return issue.symbol + " " + std::string(kSuffixes[h % std::size(kSuffixes)]);
}

std::string ClockText(int minute) {
  const int h = minute / 60, m = minute % 60;
  const int twelve = h % 12 == 0 ? 12 : h % 12;
  char text[16];
  std::snprintf(text, sizeof text, "%d:%02d%s", twelve, m, h < 12 ? "am" : "pm");
  return text;
}

std::vector<Headline> HeadlinesOn(const Market& market, const Issue& issue, Day day) {
  std::vector<Headline> news;
  if (issue.kind != IssueClass::kStock || Lookup(market, issue) != Listing::kListed) return news;
  DayMove move;
  if (!MoveOn(market, issue, day, move)) return news;
  const uint64_t h = MixHash(IssueHash(market, issue, kNewsSalt), static_cast<uint64_t>(day));
  const std::string name = CompanyName(market, issue);
  Scheduled(market, issue, day, name, h, news);
  // What moves the analysts and the exchange is the stock's own move, not
  // the market's: the part of the change the market does not explain, when
  // it goes the change's way.
  const bool up = move.change > 0;
  DayMove whole;
  const double market_change = MoveOn(market, kMarketIndex, day, whole) ? whole.change : 0;
  const double own = move.change - StockBeta(market, issue) * market_change;
  const double own_move = (own > 0) == up ? std::fabs(own) : 0;
  if (own_move >= kAnalystMove && UnitOf(MixHash(h, 10)) < kAnalystChance) {
    Add(news, day, MinuteBetween(MixHash(h, 11), 10 * 60, 15 * 60 + 30), AnalystTitle(name, up),
        AnalystText(up, MixHash(h, 12)));
  }
  // Only a company with nothing said about it that day knows of no reason
  // for a run on its shares.
  if (news.empty() && own_move >= kActiveMove && move.volume_ratio >= kActiveVolume &&
      UnitOf(MixHash(h, 20)) < kActiveChance) {
    Add(news, day, MinuteBetween(MixHash(h, 21), 14 * 60, 15 * 60 + 50),
        name + " SHARES ACTIVE IN HEAVY TRADING",
        std::string("COMPANY SAYS IT KNOWS OF NO REASON FOR THE ") + (up ? "RISE" : "DECLINE"));
  }
  if (UnitOf(MixHash(h, 30)) < kOtherChance) {
    Headline other = OtherNews(name, IssueSector(market, issue), day, MixHash(h, 31));
    other.minute = MinuteBetween(MixHash(h, 32), 8 * 60, 17 * 60 + 30);
    news.push_back(std::move(other));
  }
  std::stable_sort(news.begin(), news.end(),
                   [](const Headline& a, const Headline& b) { return a.minute < b.minute; });
  return news;
}

std::string NewsEntry(const Market& market, const Issue& issue, std::string_view shown, Day day) {
  const std::vector<Headline> news = HeadlinesOn(market, issue, day);
  if (news.empty()) return {};
  return std::string(shown) + " " + ClockText(news.back().minute);
}

std::string HeadlinePage(const Market& market, const Issue& issue, std::string_view shown,
                         Day today, int page, std::string_view prompt) {
  const size_t skip = static_cast<size_t>(std::max(page, 1) - 1) * kHeadlinesPerPage;
  std::vector<Headline> found;
  Day d = MarketDayOnOrBefore(today);
  for (int n = 0; n < kLookBack && found.size() < skip + kHeadlinesPerPage + 1;
       ++n, d = PreviousMarketDay(d)) {
    std::vector<Headline> day = HeadlinesOn(market, issue, d);
    for (auto it = day.rbegin(); it != day.rend(); ++it) found.push_back(std::move(*it));
  }
  std::string text;
  if (found.size() <= skip) {
    AddLine(text, found.empty() ? "NO HEADLINES FOR " + std::string(shown)
                                : "NO MORE HEADLINES FOR " + std::string(shown));
    AddLine(text, "");
    text.append(prompt);
    return text;
  }
  char number[16];
  std::snprintf(number, sizeof number, "%02d", std::max(page, 1));
  std::string title(1, kHeadlineMark);
  title += " QMNEWS HEADLINES  " + CompanyName(market, issue) + "  PAGE " + number;
  AddLine(text, title);
  AddLine(text, " DATE  TIME    HEADLINE");
  const size_t end = std::min(found.size(), skip + kHeadlinesPerPage);
  for (size_t i = skip; i < end; ++i) {
    std::string first = MonthDay(found[i].day) + " ";
    PutAt(first, 7, ClockText(found[i].minute));
    PutAt(first, 15, found[i].first);
    AddLine(text, first);
    std::string second;
    PutAt(second, 15, found[i].second);
    AddLine(text, second);
  }
  AddLine(text, "");
  if (end < found.size()) {
    std::snprintf(number, sizeof number, "%02d", std::max(page, 1) + 1);
    AddLine(text, " MORE HEADLINES: ." + std::string(shown) + " " + number);
  } else {
    AddLine(text, " END OF HEADLINES");
  }
  text.append(prompt);
  return text;
}

}  // namespace qmhost
