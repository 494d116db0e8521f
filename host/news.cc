/*
 * Makes up news headlines for listed stocks without storing any: each choice, from the number of
 * headlines in a day to their wording, is taken from a hash of the market, the issue and the day,
 * so asking again gives the same news. HeadlinesOn is the one source, and Write words each of its
 * items. NewsEntry reports the time of a day's last item, and HeadlinePage walks back over market
 * days and lays the items out in pages. Both count on HeadlinesOn returning a day's items in order
 * of time.
 */
#include "host/news.h"

#include <algorithm>
#include <cstdio>

#include "host/page_text.h"

namespace qmhost {

namespace {

// Goes into both the company's suffix and the daily news, so another value would rename companies
// as well as change their headlines.
constexpr uint64_t kNewsSalt = 0x6e657773;
constexpr int kFirstMinute = 8 * 60;      // 8:00am
constexpr int kLastMinute = 17 * 60 + 30;  // 5:30pm
// Trading days a headline page looks back over.
constexpr int kLookBack = 90;

constexpr std::string_view kSuffixes[] = {"CORP", "INC", "CO", "INDUSTRIES", "HOLDINGS", "GROUP"};
constexpr std::string_view kQuarters[] = {"FIRST", "SECOND", "THIRD", "FOURTH"};
constexpr std::string_view kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUNE",
                                        "JULY", "AUG", "SEPT", "OCT", "NOV", "DEC"};
constexpr std::string_view kCities[] = {"OHIO", "TEXAS", "GEORGIA", "OREGON", "TENNESSEE",
                                        "ARIZONA", "NORTH CAROLINA", "INDIANA"};
constexpr std::string_view kCustomers[] = {"THE NAVY", "THE AIR FORCE", "A EUROPEAN UTILITY",
                                           "A JAPANESE CONSORTIUM", "THE POSTAL SERVICE",
                                           "STATE OF CALIFORNIA"};
constexpr std::string_view kReasons[] = {"STRONGER ORDERS", "MARGIN PRESSURE", "NEW PRODUCT LINE",
                                         "WEAK OVERSEAS SALES", "LOWER COSTS", "HIGH INVENTORIES"};

// N is deduced from the array, so a list can grow without other edits, but its length and order
// decide the result: 14 in the six suffixes gives 14 % 6 = 2, "CO". Adding an entry therefore
// rewords existing news.
template <size_t N>
std::string_view Pick(const std::string_view (&list)[N], uint64_t h) {
  return list[h % N];
}

// Both ends are included: for 2 to 45 there are 44 values, and h = 50 gives 2 + 50 % 44 = 8. high
// must not be below low, as a count of zero would divide by zero.
std::string Number(uint64_t h, int low, int high) {
  return std::to_string(low + static_cast<int>(h % static_cast<uint64_t>(high - low + 1)));
}

Headline Write(const std::string& name, Day day, int minute, uint64_t h) {
  Headline n;
  n.day = day;
  n.minute = minute;
  const YearMonthDay date = CalendarOf(day);
  // Gives each decision a number of its own from the one hash. Part 0 picks the kind of story, so
  // the cases can use the parts from 1 up without affecting each other.
  auto part = [h](uint64_t i) { return MixHash(h, i); };
  switch (part(0) % 8) {
    case 0:
      n.first = name + " REPORTS " + std::string(Pick(kQuarters, part(1))) + " QUARTER EARNINGS";
      n.second = std::string(part(2) % 3 == 0 ? "NET DOWN " : "NET UP ") + Number(part(3), 2, 45) +
                 " PCT ON " + std::string(Pick(kReasons, part(4)));
      break;
    case 1:
      n.first = name + " DECLARES QUARTERLY DIVIDEND";
      // The list counts months from 0 and the calendar from 1, so the month's own number indexes
      // the following month; % 12 takes December (12) round to JAN.
      n.second = "OF " + Number(part(1), 5, 95) + " CENTS A SHARE, PAYABLE " +
                 std::string(kMonths[date.month % 12]) + " " + Number(part(2), 1, 28);
      break;
    case 2:
      n.first = name + " TO ACQUIRE PRIVATE RIVAL";
      n.second = "IN STOCK DEAL VALUED AT $" + Number(part(1), 20, 900) + " MILLION";
      break;
    case 3:
      n.first = std::string(part(1) % 2 ? "ANALYSTS RAISE " : "ANALYSTS CUT ") + name + " RATING";
      n.second = "CITING " + std::string(Pick(kReasons, part(2)));
      break;
    case 4:
      n.first = name + " WINS $" + Number(part(1), 5, 400) + " MILLION CONTRACT";
      n.second = "FROM " + std::string(Pick(kCustomers, part(2)));
      break;
    case 5:
      n.first = name + " SHARES ACTIVE IN HEAVY TRADING";
      n.second = "COMPANY SAYS IT KNOWS OF NO REASON FOR THE RISE";
      break;
    case 6:
      n.first = name + " PLANS NEW PLANT IN " + std::string(Pick(kCities, part(1)));
      // The two zeros are appended as text, which turns 2 to 40 into 200 to 4000 workers.
      n.second = "TO EMPLOY " + Number(part(2), 2, 40) + "00 WORKERS BY NEXT YEAR";
      break;
    default:
      n.first = name + " NAMES NEW CHIEF EXECUTIVE";
      // By the same offset of one, adding 2 names the month three months on: December gives 14 %
      // 12 = 2, MAR.
      n.second = "PRESIDENT TO SUCCEED CHAIRMAN, WHO RETIRES IN " +
                 std::string(kMonths[(date.month + 2) % 12]);
      break;
  }
  return n;
}

}  // namespace

// The day takes no part in the hash, so a company keeps the same suffix in all its headlines and
// in the page title.
std::string CompanyName(const Market& market, const Issue& issue) {
  return issue.symbol + " " + std::string(Pick(kSuffixes, IssueHash(market, issue, kNewsSalt)));
}

// Takes minutes since midnight. Hours 0 and 12 both show as 12: 0 gives 12:00am, 720 gives 12:00pm
// and 1049 gives 5:29pm.
std::string ClockText(int minute) {
  const int h = minute / 60, m = minute % 60;
  const int twelve = h % 12 == 0 ? 12 : h % 12;
  char text[16];
  std::snprintf(text, sizeof text, "%d:%02d%s", twelve, m, h < 12 ? "am" : "pm");
  return text;
}

std::vector<Headline> HeadlinesOn(const Market& market, const Issue& issue, Day day) {
  std::vector<Headline> news;
  if (issue.kind != IssueClass::kStock || !IsMarketDay(day) ||
      Lookup(market, issue) != Listing::kListed)
    return news;
  const uint64_t h = MixHash(IssueHash(market, issue, kNewsSalt), static_cast<uint64_t>(day));
  const double u = UnitOf(h);
  // With u spread evenly over 0 to 1, 72% of days have no news, 20% one headline, 6.5% two and
  // 1.5% three.
  const int count = u < 0.72 ? 0 : u < 0.92 ? 1 : u < 0.985 ? 2 : 3;
  if (count == 0) return news;
  const std::string name = CompanyName(market, issue);
  std::vector<int> minutes;
  for (int i = 0; i < count; ++i) {
    // The offsets 100 and 200 keep the hashes for times and for texts apart. The remainder is
    // below 570, so times run from 8:00am to 5:29pm.
    const uint64_t m = MixHash(h, 100 + i);
    minutes.push_back(kFirstMinute + static_cast<int>(m % (kLastMinute - kFirstMinute)));
  }
  // Sorting comes before the texts are attached, so the list runs from the earliest to the latest;
  // two items may share a minute.
  std::sort(minutes.begin(), minutes.end());
  for (int i = 0; i < count; ++i) news.push_back(Write(name, day, minutes[i], MixHash(h, 200 + i)));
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
  // Collects one headline more than the page needs, which is how the footer knows whether another
  // page follows. The look-back limit ends the search for a stock with little news.
  for (int n = 0; n < kLookBack && found.size() < skip + kHeadlinesPerPage + 1;
       ++n, d = PreviousMarketDay(d)) {
    std::vector<Headline> day = HeadlinesOn(market, issue, d);
    // Days are visited newest first, so each day's items are reversed to keep the whole list
    // newest first.
    for (auto it = day.rbegin(); it != day.rend(); ++it) found.push_back(std::move(*it));
  }
  std::string text;
  // An empty list means no news in the whole look-back; otherwise the page asked for lies past the
  // last headline.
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
    // Columns 7 and 15, counted from 0, are where TIME and HEADLINE start in the heading. The
    // longest time, such as 12:59pm, fills 7 to 13 and leaves a blank before the headline.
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
