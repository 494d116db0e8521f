/*
 * Prices futures contracts and options from the bars of whatever they stand on, with each figure
 * worked out from the seed and the day. A futures bar starts as the underlying's bar, is
 * multiplied by one carry factor for the days left, and is then rounded to the root's tick. An
 * option's bar first settles which yearly series is trading, then values the stock's prices
 * against that strike and expiry. Parsing a symbol and listing a root's contracts share the same
 * date helpers, so both give a contract the same first and last day.
 */
#include "host/market/synthetic_derived.h"

#include <algorithm>
#include <cmath>

#include "host/market/synthetic_market.h"
#include "host/market/synthetic_series.h"

namespace qmhost {

namespace {

// The front contract's volume and open interest fall in its last days as
// holders roll into the next.
constexpr int kRollDays = 14;

double DayNormal(uint64_t key, Day day, uint64_t salt) {
  // Multiplying the day by 16 keeps salts 0 to 15 of one day apart from those of the next, so the
  // draws for open, volume and open interest do not repeat one another.
  return Normal(Mix(key ^ Mix(static_cast<uint64_t>(day) * 16 + salt)));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The third Friday of a month, or the trading day before it when the
// exchange is closed that day.
Day ThirdFriday(int year, int month) {
  Day first = 0;
  if (!DayOf(year, month, 1, first)) return 0;
  // Friday counts as 5. A month starting on a Wednesday (3) gives 2, so its first Friday is the
  // 3rd and its third the 17th.
  const int to_friday = (5 - Weekday(first) + 7) % 7;
  return MarketDayOnOrBefore(first + to_friday + 14);
}

// The first trading day of the month months before (year, month).
Day MonthsBefore(int year, int month, int months) {
  // Months are counted from year 0 so that the subtraction can cross years: 15 months before March
  // 2027 is 24311, which is 2025 with remainder 11, or December 2025.
  const int index = year * 12 + (month - 1) - months;
  Day d = 0;
  if (!DayOf(index / 12, index % 12 + 1, 1, d)) return 0;
  return IsMarketDay(d) ? d : NextMarketDay(d);
}

// The underlying's prices on day, not yet carried.
Bar UnderlyingBar(uint64_t seed, const FuturesRoot& root, Day day) {
  const uint64_t key = SeriesKey(seed, root.root, 12);
  const Day before = PreviousMarketDay(day);
  switch (root.underlying) {
    case Underlying::kIndex:
      return IndexBar(seed, *FindIndex(root.underlying_symbol), day);
    case Underlying::kAverage:
      return AverageBar(seed, *FindAverage(root.underlying_symbol), day);
    case Underlying::kLongBond:
    case Underlying::kNote: {
      // The contracts deliver a 6 % bond of 20 years, or a note of 10.
      const bool bond = root.underlying == Underlying::kLongBond;
      const double spread = bond ? 0.35 : 0;
      // The term is counted afresh from each day, so the price follows yields alone and does not
      // drift to par as a real bond's would.
      const Day term = static_cast<Day>((bond ? 20 : 10) * kDaysPerYear);
      const double close = BondPrice(6, TreasuryYield(seed, spread, day), day, day + term);
      const double open = BondPrice(6, TreasuryYield(seed, spread, before), before, before + term);
      return BarAround(key, day, open, close, 0.004, 1e-9);
    }
    case Underlying::kCommodity: {
      const double close = std::exp(CommodityLogValue(seed, root, day));
      // The open is the previous trading day's value with a random overnight gap of a quarter of
      // sigma.
      const double open =
          std::exp(CommodityLogValue(seed, root, before) + 0.25 * root.sigma * DayNormal(key, day, 1));
      return BarAround(key, day, open, close, root.sigma, 1e-9);
    }
  }
  return Bar{day};
}

// How many of the root's contracts trading on day expire before c.
int Rank(const Contract& c, Day day) {
  int rank = 0;
  for (const Contract& other : ContractsTrading(*c.root, day)) {
    if (other.last_day < c.last_day) ++rank;
  }
  return rank;
}

}  // namespace

bool ParseContract(std::string_view s, Contract& out) {
  if (s.size() < 4 || s.size() > 6) return false;
  const FuturesRoot* root = FindRoot(s.substr(0, s.size() - 3));
  const char code = s[s.size() - 3];
  if (!root || root->months.find(code) == std::string_view::npos) return false;
  if (!IsDigit(s[s.size() - 2]) || !IsDigit(s.back())) return false;
  const int yy = (s[s.size() - 2] - '0') * 10 + (s.back() - '0');
  // From here on out is filled in even if the dates fail below, so a caller may use it only when
  // the result is true.
  out.root = root;
  out.month = static_cast<int>(kMonthCodes.find(code)) + 1;
  // 87 is read as 1987 and 27 as 2027.
  out.year = yy >= 70 ? 1900 + yy : 2000 + yy;
  out.last_day = ThirdFriday(out.year, out.month);
  out.first_day = MonthsBefore(out.year, out.month, root->listed_months);
  return out.last_day != 0 && out.first_day != 0;
}

Day ContractLastDay(int year, int month) { return ThirdFriday(year, month); }

std::string ContractSymbol(const Contract& c) {
  std::string s(c.root->root);
  s.push_back(kMonthCodes[static_cast<size_t>(c.month - 1)]);
  s.push_back(static_cast<char>('0' + c.year / 10 % 10));
  s.push_back(static_cast<char>('0' + c.year % 10));
  return s;
}

std::vector<Contract> ContractsTrading(const FuturesRoot& root, Day day) {
  std::vector<Contract> out;
  const int year = CalendarOf(day).year;
  // The extra year covers listings that cross two year ends: with 15 listed months, the March 2027
  // contract already trades in December 2025, two calendar years ahead.
  for (int y = year; y <= year + 1 + root.listed_months / 12; ++y) {
    for (char code : root.months) {
      Contract c;
      c.root = &root;
      c.month = static_cast<int>(kMonthCodes.find(code)) + 1;
      c.year = y;
      c.last_day = ThirdFriday(y, c.month);
      c.first_day = MonthsBefore(y, c.month, root.listed_months);
      // Both end days count as trading days. A contract whose last day came back as 0 drops out
      // here.
      if (c.first_day <= day && day <= c.last_day) out.push_back(c);
    }
  }
  std::sort(out.begin(), out.end(), [](const Contract& a, const Contract& b) { return a.last_day < b.last_day; });
  return out;
}

double FuturesCarry(uint64_t seed, const FuturesRoot& root, Day day) {
  // The carry wanders over months, not days, so that curves change shape
  // slowly, from contango to backwardation and back.
  const double w = std::clamp(SlowWander(SeriesKey(seed, root.root, 13), day, 5), -1.5, 1.5);
  // The clamp holds the carry within one and a half swings of the root's usual level.
  return root.carry + root.carry_swing * w;
}

Bar ContractBar(uint64_t seed, const Contract& c, Day day) {
  const FuturesRoot& root = *c.root;
  const Bar u = UnderlyingBar(seed, root, day);
  // On the last trading day this is 0 and the factor 1, so the contract settles into its
  // underlying's price.
  const double years = std::max(0, c.last_day - day) / kDaysPerYear;
  const double f = std::exp(FuturesCarry(seed, root, day) * years);
  Bar b;
  b.day = day;
  b.open = RoundedTo(u.open * f, root.tick);
  b.close = RoundedTo(u.close * f, root.tick);
  b.high = std::max({RoundedTo(u.high * f, root.tick), b.open, b.close});
  b.low = std::min({RoundedTo(u.low * f, root.tick), b.open, b.close});
  // Keyed by the contract's own symbol, so contracts of one root draw separate volume noise while
  // sharing their underlying's prices.
  const uint64_t key = SeriesKey(seed, ContractSymbol(c), 14);
  const int rank = Rank(c, day);
  const int left = c.last_day - day;
  // With 14 or more calendar days left there is no cut. 13 days left gives 14/15, and the last day
  // 1/15.
  const double roll = left < kRollDays ? (left + 1.0) / (kRollDays + 1.0) : 1.0;
  // Each later expiry trades 0.45 of the one before it, so the third in line has about a fifth of
  // the nearest's volume.
  b.volume = std::max<int64_t>(
      1, std::llround(root.volume * std::pow(0.45, rank) * roll * std::exp(0.3 * DayNormal(key, day, 4))));
  b.open_interest = std::max<int64_t>(
      1, std::llround(root.interest * std::pow(0.6, rank) * roll * std::exp(0.1 * DayNormal(key, day, 5))));
  return b;
}

OptionSeries OptionSeriesOn(uint64_t seed, const KnownOption& option, Day day) {
  OptionSeries s;
  s.stock = FindStock(option.underlying);
  OptionCode code;
  // On failure the expiry and strike stay 0, and the stock is null if it was the one not found.
  if (!s.stock || !ReadOptionCode(option, code)) return s;
  s.right = code.right;
  const int year = CalendarOf(day).year;
  s.expiry = ThirdFriday(year, code.month);
  // On the expiry day itself the old series still trades; the next year's takes over the day
  // after.
  if (s.expiry < day) s.expiry = ThirdFriday(year + 1, code.month);
  // The strike is chosen from this one day's price, so it stays the same for the whole life of the
  // series.
  const Day listed = NextMarketDay(ThirdFriday(CalendarOf(s.expiry).year - 1, code.month));
  const double price = StockBar(seed, *s.stock, listed).close;
  // Digits of 45 with the stock at 262 step through 145 to 245 and stop, as 345 would be further
  // away. A tie keeps the lower strike.
  double strike = code.strike_digits > 0 ? code.strike_digits : 100;
  while (std::fabs(strike + 100 - price) < std::fabs(strike - price)) strike += 100;
  // A two-for-one split since the listing turns a strike of 245 into 122.5.
  s.strike = strike * StockShareScale(seed, *s.stock, day) / StockShareScale(seed, *s.stock, listed);
  return s;
}

double OptionValue(OptionRight right, double s, double strike, double years, double sigma, double rate) {
  const double intrinsic = right == OptionRight::kCall ? std::max(0.0, s - strike) : std::max(0.0, strike - s);
  // The formula divides by sigma and the root of time and takes a logarithm, so these cases must
  // leave before it.
  if (years <= 0 || sigma <= 0 || s <= 0 || strike <= 0) return intrinsic;
  // With stock and strike at 100, a quarter year, sigma 0.3 and rate 0.05, this is 0.15, d1 about
  // 0.158, d2 about 0.008, and the call is worth about 6.58.
  const double root = sigma * std::sqrt(years);
  const double d1 = (std::log(s / strike) + (rate + 0.5 * sigma * sigma) * years) / root;
  const double d2 = d1 - root;
  auto n = [](double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); };
  const double discount = strike * std::exp(-rate * years);
  const double value = right == OptionRight::kCall ? s * n(d1) - discount * n(d2)
                                                   : discount * n(-d2) - s * n(-d1);
  // Listed options may be exercised early, so none sells below its value
  // exercised now.
  return std::max(value, intrinsic);
}

Bar OptionBar(uint64_t seed, const KnownOption& option, Day day) {
  const OptionSeries series = OptionSeriesOn(seed, option, day);
  const KnownStock& stock = *series.stock;
  const Bar s = StockBar(seed, stock, day);
  const double years = (series.expiry - day) / kDaysPerYear;
  // The stock's sigma is for one trading day; the square root of 252 makes it yearly, to match
  // years.
  const double sigma = stock.sigma * std::sqrt(252.0);
  const double rate = TreasuryYield(seed, -0.45, day) / 100;
  const bool call = series.right == OptionRight::kCall;
  // In cents, and never a cent below what exercise would bring.
  auto price = [&](double at) {
    const double intrinsic = call ? at - series.strike : series.strike - at;
    // Rounds up to the cent. The small allowance absorbs floating-point noise: 1.10 times 100
    // comes out just above 110 and would otherwise become 1.11.
    const double floor = std::ceil(std::max(0.0, intrinsic) * 100 - 1e-6) / 100;
    return std::max(RoundedTo(OptionValue(series.right, at, series.strike, years, sigma, rate), 0.01), floor);
  };
  Bar b;
  b.day = day;
  b.open = price(s.open);
  b.close = price(s.close);
  // A put is dearest when the stock is lowest, so its high comes from the stock's low.
  b.high = std::max({price(call ? s.high : s.low), b.open, b.close});
  b.low = std::min({price(call ? s.low : s.high), b.open, b.close});
  // Contracts: most near the money and in the last month.
  const uint64_t key = SeriesKey(seed, option.symbol, 15);
  // This is 1 at the strike and about 0.68 with the stock 10 % above it.
  const double near = std::exp(-4 * std::fabs(std::log(s.close / series.strike)));
  const double last_month = years < 30 / kDaysPerYear ? 2 : 1;
  b.volume = std::max<int64_t>(
      1, std::llround(s.volume / 2000.0 * near * last_month * std::exp(0.5 * DayNormal(key, day, 4))));
  return b;
}

}  // namespace qmhost
