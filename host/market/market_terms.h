// What the market knows of an issue beside its prices: its yield and
// price-earnings ratio on a day, a fund's offer price, an option's and a
// bond's terms, an average's members and divisor, the contracts of a futures
// root and their carry, a company's dividends and earnings, the known issues
// of each class. The pages print these; the host's tests check them against
// the prices of market.h.
#ifndef QM_HOST_MARKET_TERMS_H_
#define QM_HOST_MARKET_TERMS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/market/market.h"

namespace qmhost {

// The issue's yield on day at price, in percent: a stock's indicated yearly
// dividend (four times the latest declared, in the day's shares) over price;
// a bond's coupon over price (its current yield); a treasury issue's yield to
// maturity. A file's issue: from its dividends file (a dividend declared in
// the last year or so), or the coupon and maturity its index gives. Negative
// when the issue pays none or its terms are not known.
double YieldOn(const Market& market, const Issue& issue, Day day, double price);

// A stock's price over its last four quarters' earnings on day; 0 when there
// is none (other issues, files: they give no earnings).
int PriceEarningsOn(const Market& market, const Issue& issue, Day day, double price);

// A fund's offer price at a net asset value: nav grossed up by the fund's
// sales charge, nav itself for a no-load fund; negative for other issues and
// for a file's fund whose charge is not known.
double FundOffer(const Market& market, const Issue& issue, double nav);

// The terms of an option's series trading on day: its stock, call or put,
// the strike in the day's shares, the day it expires.
struct OptionTerms {
  Issue underlying;
  bool call = true;
  double strike = 0;
  Day expiry = 0;
};
[[nodiscard]] bool OptionTermsOn(const Market& market, const Issue& issue, Day day, OptionTerms& out);

// The coupon (percent of par a year) and maturity of a bond, or of the
// treasury issue on the run on day; a file's as its index gives them.
struct CouponTerms {
  double coupon = 0;
  Day maturity = 0;
};
[[nodiscard]] bool CouponTermsOn(const Market& market, const Issue& issue, Day day, CouponTerms& out);

// An average's member stocks, and its divisor on day: the average is the
// sum of their prices over it. Empty, and 0, for other issues.
std::vector<Issue> AverageMembers(const Market& market, const Issue& issue);
double AverageDivisor(const Market& market, const Issue& issue, Day day);

// The synthetic contracts of a futures root trading on day, nearest last
// trading day first, and the carry their curve shares that day (a year: a
// contract stands at its underlying times exp(carry * years to go)).
std::vector<Issue> ListedContracts(const Market& market, std::string_view root, Day day);
double FuturesCarry(const Market& market, std::string_view root, Day day);

// Every known issue of a class, the universe's and the files' (futures:
// the files' contracts only; ListedContracts gives the synthetic ones).
std::vector<Issue> KnownIssues(const Market& market, IssueClass kind);

// The name of a known issue ("INTL BUSINESS MACHINES"), or of a file's as the
// universe or the index gives it; empty when none does.
std::string_view IssueName(const Market& market, const Issue& issue);

// A quarterly dividend, in the shares of the day it was declared.
struct Dividend {
  Day declared = 0;
  Day payable = 0;
  double per_share = 0;
  double previous = 0;  // the quarter before's, in the same shares
};

// Dividends a stock declared from first to last, oldest first: a synthetic
// stock's, or its dividends file's (payable 0 when the file does not say).
std::vector<Dividend> DividendsBetween(const Market& market, const Issue& issue, Day first, Day last);

enum class Forecast : int8_t { kBelow = -1, kInLine = 0, kAbove = 1 };

// A quarter's earnings report, per share in the shares of its day.
struct EarningsReport {
  Day day = 0;
  int year = 0;
  int quarter = 0;  // 1 to 4: the quarter reported
  double per_share = 0;
  int change_percent = 0;  // against the same quarter a year before
  Forecast versus = Forecast::kInLine;
};

// Earnings a synthetic stock reported from first to last, oldest first.
std::vector<EarningsReport> EarningsBetween(const Market& market, const Issue& issue, Day first,
                                            Day last);

// The day a stock's split that takes effect on effective was announced; 0
// for a file's split whose announcement the file does not give.
Day SplitAnnouncedOn(const Market& market, const Issue& issue, Day effective);

// A stock's usual volume on day, in the day's shares; 0 for others.
double UsualVolume(const Market& market, const Issue& issue, Day day);

// The highest high and the lowest low of the 52 weeks up to day, the prices
// before a split divided as the split divides them; false without prices.
[[nodiscard]] bool YearHighLow(const Market& market, const Issue& issue, Day day, double& high,
                               double& low);

}  // namespace qmhost

#endif  // QM_HOST_MARKET_TERMS_H_
