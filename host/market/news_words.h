// The wording of the service's headlines: two lines each, in capitals,
// without a "/" (the program finds a headline's date stamp by the first
// "/" of the page), each at most 64 characters (they start at column 15).
// The numbers in them are the market's: a dividend's amount, the earnings
// and their change, a split's ratio and day. news.cc decides when each
// headline comes.
#ifndef QM_HOST_NEWS_WORDS_H_
#define QM_HOST_NEWS_WORDS_H_

#include <cstdint>
#include <string>

#include "host/market/market.h"
#include "host/market/market_terms.h"
#include "host/market/universe.h"

namespace qmhost {

// One headline: its day and minute, and its two lines.
struct Headline {
  Day day = 0;
  int minute = 0;     // of the day, 0 to 1439
  std::string first;  // the two lines of the headline, without stamp or indent
  std::string second;
};

// A day as the headlines write it: "DEC 22".
std::string DayText(Day day);

// "2-FOR-1".
std::string SplitText(const Split& split);

std::string EarningsTitle(const std::string& name, const EarningsReport& report);
std::string EarningsText(const EarningsReport& report);

std::string DividendTitle(const std::string& name, const Dividend& dividend);
std::string DividendText(const Dividend& dividend);

// Analysts raise a rating on a day the stock rose, cut it on a day it fell.
std::string AnalystTitle(const std::string& name, bool up);
std::string AnalystText(bool up, uint64_t h);

// Business news of no bearing on the day's price (a contract, a plant, a
// product, an acquisition, a new chief executive), chosen by h; its minute
// is left to the caller.
Headline OtherNews(const std::string& name, Sector sector, Day day, uint64_t h);

// The sector of a known stock; industrial for any other.
Sector IssueSector(const Market& market, const Issue& issue);

// How much of the market's move a stock takes: the universe's beta, 1 for
// others.
double StockBeta(const Market& market, const Issue& issue);

}  // namespace qmhost

#endif  // QM_HOST_NEWS_WORDS_H_
