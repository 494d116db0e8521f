// The news the service carries for stocks: a few headlines on some trading
// days, made from the seed like the prices, so that the current quotes' list
// of issues with news and the news database's headline pages agree. The
// headline page is read by the program from its mark (code 28): that line
// and the next are passed over, then headlines come as pairs of lines, the
// first starting with the date stamp mm/dd, newest first.
#ifndef QM_HOST_NEWS_H_
#define QM_HOST_NEWS_H_

#include <string>
#include <string_view>
#include <vector>

#include "host/market/market.h"
#include "host/market/news_words.h"

namespace qmhost {

// The news database's headline mark.
inline constexpr char kHeadlineMark = 28;

// Headline pairs on one page of ".SYMBOL NN".
inline constexpr size_t kHeadlinesPerPage = 8;

// The company name the news and profiles use for a stock ("IBM CORP").
std::string CompanyName(const Market& market, const Issue& issue);

// A time as the service writes it: "10:05am", "12:30pm".
std::string ClockText(int minute);

// The headlines of a stock on a day, earliest first; none on a closed day or
// for other issues.
std::vector<Headline> HeadlinesOn(const Market& market, const Issue& issue, Day day);

// The entry of the current quotes' news list for a stock quoted on day: the
// symbol as shown (shown) and the time of its latest headline that day
// ("IBM 10:05am"); empty when it has none that day.
std::string NewsEntry(const Market& market, const Issue& issue, std::string_view shown, Day day);

// The page answering "." + symbol + " NN" (page NN of the headlines, newest
// first, of the trading days up to today), ending with prompt. A stock
// without headlines, or another issue, gets a line saying so, without the
// headline mark.
std::string HeadlinePage(const Market& market, const Issue& issue, std::string_view shown,
                         Day today, int page, std::string_view prompt);

}  // namespace qmhost

#endif  // QM_HOST_NEWS_H_
