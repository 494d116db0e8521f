/*
 * Builds a day's price bar for an issue from the seed, by finding the symbol in the universe's
 * tables and passing its row to the builder for its class. For a stock or index the close is the
 * exponential of the day's log value, the open starts from the previous market day's value, and
 * hashed noise sets the high and low. Nothing is stored here between calls, so days can be asked
 * for in any order.
 */
#include "host/market/synthetic_market.h"

#include <algorithm>
#include <cmath>

#include "host/market/synthetic_derived.h"
#include "host/market/synthetic_series.h"

namespace qmhost {

namespace {

// A stock's volume swells with the size of the day's move.
constexpr double kVolumePerMove = 25;

// Salts below 16 keep days and salts apart: day 10 with salt 2 mixes 162, day 11 with salt 1 mixes
// 177. Open, high, low and volume use salts 1 to 4, so they draw separately.
double DayNormal(uint64_t key, Day day, uint64_t salt) {
  return Normal(Mix(key ^ Mix(static_cast<uint64_t>(day) * 16 + salt)));
}

}  // namespace

double RoundedTo(double value, double tick) {
  const double r = std::round(value / tick) * tick;
  // A value that rounds to zero is lifted to one tick: 0.003 at tick 0.01 gives 0.01.
  return std::max(r, tick);
}

Bar BarAround(uint64_t key, Day day, double open, double close, double sigma, double tick) {
  Bar b;
  b.day = day;
  b.close = RoundedTo(close, tick);
  b.open = RoundedTo(open, tick);
  // The absolute value keeps this factor at 1 or more, and the low's at 1 or less. Normal stays
  // within 3.47, so sigma 0.02 puts the high at most about 3.5 % above the larger price.
  b.high = RoundedTo(std::max(open, close) * std::exp(0.5 * sigma * std::fabs(DayNormal(key, day, 2))), tick);
  b.low = RoundedTo(std::min(open, close) * std::exp(-0.5 * sigma * std::fabs(DayNormal(key, day, 3))), tick);
  b.high = std::max({b.high, b.open, b.close});
  b.low = std::min({b.low, b.open, b.close});
  return b;
}

Bar StockBar(uint64_t seed, const KnownStock& stock, Day day) {
  const uint64_t key = SeriesKey(seed, stock.symbol, 10);
  const double scale = StockShareScale(seed, stock, day);
  const double now = StockLogValue(seed, stock, day);
  // Both logs are free of splits, so a split between the two days does not count as a move in the
  // volume below.
  const double before = StockLogValue(seed, stock, PreviousMarketDay(day));
  const double close = std::exp(now) * scale;
  // The day opens near the close before it, in today's shares.
  const double open = std::exp(before + 0.25 * stock.sigma * DayNormal(key, day, 1)) * scale;
  Bar b = BarAround(key, day, open, close, stock.sigma, 0.01);
  // A move of 0.02 multiplies volume by 1 + 25 * 0.02 = 1.5. Dividing by scale doubles the shares
  // after one split, when scale is 0.5.
  const double v = stock.volume * std::exp(0.35 * DayNormal(key, day, 4)) *
                   (1 + kVolumePerMove * std::fabs(now - before)) / scale;
  b.volume = std::max<int64_t>(std::llround(v / 100) * 100, 100);  // round lots
  return b;
}

Bar IndexBar(uint64_t seed, const KnownIndex& index, Day day) {
  const uint64_t key = SeriesKey(seed, index.symbol, 11);
  const double sigma = 0.010 * index.beta;
  const double close = std::exp(IndexLogValue(seed, index, day));
  const double open = std::exp(IndexLogValue(seed, index, PreviousMarketDay(day)) +
                               0.1 * sigma * DayNormal(key, day, 1));
  return BarAround(key, day, open, close, sigma, 0.01);
}

Bar FundBar(uint64_t seed, const KnownFund& fund, Day day) {
  // A fund has one price a day, its net asset value.
  Bar b;
  b.day = day;
  b.close = RoundedTo(std::exp(FundLogValue(seed, fund, day)), 0.01);
  b.open = b.high = b.low = b.close;
  return b;
}

uint64_t SyntheticKey(uint64_t seed, const Issue& issue) {
  // The class goes into the hash so that issues of two classes sharing a symbol get different
  // keys.
  return Mix(seed ^ Mix(TextHash(issue.symbol) + static_cast<uint64_t>(issue.kind)));
}

Listing SyntheticListing(const Issue& issue) {
  const std::string& s = issue.symbol;
  bool known = false;
  switch (issue.kind) {
    case IssueClass::kStock: known = FindStock(s) != nullptr; break;
    case IssueClass::kFund: known = FindFund(s) != nullptr; break;
    case IssueClass::kBond: known = FindBond(s) != nullptr; break;
    case IssueClass::kOption: known = FindOption(s) != nullptr; break;
    case IssueClass::kTreasury: known = FindTreasury(s) != nullptr; break;
    case IssueClass::kAverage: known = FindAverage(s) != nullptr; break;
    case IssueClass::kIndex: known = FindIndex(s) != nullptr; break;
    case IssueClass::kFuture: {
      Contract c;
      known = ParseContract(s, c);
      break;
    }
  }
  return known ? Listing::kListed : Listing::kUnknown;
}

Bar SyntheticBar(uint64_t seed, const Issue& issue, Day day) {
  const std::string& s = issue.symbol;
  switch (issue.kind) {
    case IssueClass::kStock:
      if (const KnownStock* k = FindStock(s)) return StockBar(seed, *k, day);
      break;
    case IssueClass::kFund:
      if (const KnownFund* k = FindFund(s)) return FundBar(seed, *k, day);
      break;
    case IssueClass::kIndex:
      if (const KnownIndex* k = FindIndex(s)) return IndexBar(seed, *k, day);
      break;
    case IssueClass::kAverage:
      if (const KnownAverage* k = FindAverage(s)) return AverageBar(seed, *k, day);
      break;
    case IssueClass::kOption:
      if (const KnownOption* k = FindOption(s)) return OptionBar(seed, *k, day);
      break;
    case IssueClass::kTreasury:
      if (const KnownTreasury* k = FindTreasury(s)) return TreasuryBar(seed, *k, day);
      break;
    case IssueClass::kBond:
      if (const KnownBond* k = FindBond(s)) return BondBar(seed, *k, day);
      break;
    case IssueClass::kFuture: {
      Contract c;
      if (ParseContract(s, c)) return ContractBar(seed, c, day);
      break;
    }
  }
  // Reached when the symbol is not in its table; only the day is filled in.
  return Bar{day};
}

bool SyntheticSpan(const Issue& issue, Day& first, Day& last) {
  if (issue.kind == IssueClass::kFuture) {
    Contract c;
    if (!ParseContract(issue.symbol, c)) return false;
    first = c.first_day;
    last = c.last_day;
    return true;
  }
  if (issue.kind == IssueClass::kBond) {
    const KnownBond* bond = FindBond(issue.symbol);
    if (!bond) return false;
    first = BondIssueDay(*bond);
    // A bond last trades on the market day before it matures.
    last = PreviousMarketDay(BondMaturityDay(*bond));
    return true;
  }
  return false;
}

int SyntheticDecimals(const Issue& issue) {
  if (issue.kind == IssueClass::kBond) return 3;
  if (issue.kind == IssueClass::kFuture) {
    Contract c;
    return ParseContract(issue.symbol, c) ? c.root->decimals : 2;
  }
  return 2;
}

double SyntheticTick(const Issue& issue) {
  switch (issue.kind) {
    case IssueClass::kBond: return 0.125;
    case IssueClass::kFuture: {
      Contract c;
      return ParseContract(issue.symbol, c) ? c.root->tick : 0.01;
    }
    default: return 0.01;
  }
}

std::vector<Split> SyntheticSplits(uint64_t seed, const Issue& issue, Day first, Day last) {
  std::vector<Split> splits;
  const KnownStock* stock = nullptr;
  if (issue.kind == IssueClass::kStock) stock = FindStock(issue.symbol);
  if (issue.kind == IssueClass::kOption) {
    const KnownOption* option = FindOption(issue.symbol);
    if (option) stock = FindStock(option->underlying);
  }
  // Stocks that never split must stop here, since SplitDay divides by growth and relies on it
  // being positive.
  if (!stock || !StockSplits(*stock) || last < first) return splits;
  // Counting from the market day before first catches a trend that doubled over the weekend: the
  // split takes effect on Monday, and Friday's count is still one less.
  const int from = StockSplitCount(seed, *stock, PreviousMarketDay(first)) + 1;
  const int to = StockSplitCount(seed, *stock, last);
  for (int k = from; k <= to; ++k) {
    const Day d = SplitDay(seed, *stock, k);
    // When the doubling falls on a closed day at the end of the range, last already has the new
    // count but SplitDay lands after it, so the split is left out.
    if (d >= first && d <= last) splits.push_back({d, 1, 2});
  }
  return splits;
}

}  // namespace qmhost
