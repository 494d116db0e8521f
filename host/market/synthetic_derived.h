// Issues priced from others: options from their stock (Black and Scholes,
// never below their intrinsic value, their strikes divided with the stock's
// splits), futures contracts from one underlying per root at a carry that
// the whole curve shares, the Dow Jones averages from their members' prices
// over a divisor that keeps them whole through the members' splits, and
// treasury issues and bonds from the treasury yields. synthetic_market.cc
// dispatches to these.
#ifndef QM_HOST_SYNTHETIC_DERIVED_H_
#define QM_HOST_SYNTHETIC_DERIVED_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/market/market.h"
#include "host/market/universe.h"

namespace qmhost {

// A futures contract: a known root, a month of its cycle, the year (two
// digits 70-99 are 19xx, 00-69 20xx), and the days it trades: listed the
// root's listed_months before its last trading day, the third Friday of its
// month (the trading day before, when that is a holiday).
struct Contract {
  const FuturesRoot* root = nullptr;
  int month = 0;
  int year = 0;
  Day first_day = 0;
  Day last_day = 0;
};

// Reads a contract symbol ("SPH27"); false when the root is unknown or the
// month is not one of its cycle.
[[nodiscard]] bool ParseContract(std::string_view symbol, Contract& out);

// The symbol of a contract: root, month code, two digits of the year.
std::string ContractSymbol(const Contract& c);

// The last trading day of a contract of month and year: the third Friday of
// the month, or the trading day before it when the exchange is closed then;
// 0 for a year outside the calendar.
Day ContractLastDay(int year, int month);

// The contracts of root trading on day, nearest last trading day first.
std::vector<Contract> ContractsTrading(const FuturesRoot& root, Day day);

// The carry of root's curve on day, a year: a contract is its underlying
// times exp(carry * years to its last trading day).
double FuturesCarry(uint64_t seed, const FuturesRoot& root, Day day);

// A contract's prices on day, its volume and open interest largest for
// the nearest contract.
Bar ContractBar(uint64_t seed, const Contract& c, Day day);

// The series of an option trading on day: its stock, call or put, its
// strike in the day's shares and the day it expires (the third Friday of its
// month, this year or next). A series is listed the day after the one
// before it expires, at the strike of its letter's digits whose hundreds
// bring it nearest the stock's price that day.
struct OptionSeries {
  const KnownStock* stock = nullptr;
  OptionRight right = OptionRight::kCall;
  double strike = 0;
  Day expiry = 0;
};
OptionSeries OptionSeriesOn(uint64_t seed, const KnownOption& option, Day day);

// What an option is worth at stock price s with years to go: the Black and
// Scholes value, never below the intrinsic value.
double OptionValue(OptionRight right, double s, double strike, double years, double sigma,
                   double rate);

Bar OptionBar(uint64_t seed, const KnownOption& option, Day day);

// An average's divisor on day and its prices: the sums of its members'
// prices over the divisor; the volume the members' volumes together.
double AverageDivisor(uint64_t seed, const KnownAverage& average, Day day);
Bar AverageBar(uint64_t seed, const KnownAverage& average, Day day);

// The clean price (per 100 of par) on day of a bond paying coupon percent a
// year in two halves, maturing on maturity, at yield percent (compounded
// twice a year); and the yield at a price.
double BondPrice(double coupon, double yield, Day day, Day maturity);
double YieldAtPrice(double coupon, double price, Day day, Day maturity);

// The treasury issue on the run on day: sold at the latest quarterly
// auction (the 15th of February, May, August, November) at a coupon of the
// auction day's yield rounded down to an eighth.
struct OnTheRun {
  double coupon = 0;
  Day auction = 0;
  Day maturity = 0;
};
OnTheRun TreasuryOnTheRun(uint64_t seed, const KnownTreasury& treasury, Day day);
Bar TreasuryBar(uint64_t seed, const KnownTreasury& treasury, Day day);

// A bond's first trading day (the 15th of its month of issue, or after),
// maturity (the 15th of its month), yield on day (the treasury yield of its
// remaining term and its spread) and prices.
Day BondIssueDay(const KnownBond& bond);
Day BondMaturityDay(const KnownBond& bond);
double BondYield(uint64_t seed, const KnownBond& bond, Day day);
Bar BondBar(uint64_t seed, const KnownBond& bond, Day day);

}  // namespace qmhost

#endif  // QM_HOST_SYNTHETIC_DERIVED_H_
