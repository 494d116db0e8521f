// The Dow Jones averages as the publisher keeps them: the sum of the
// members' prices over a divisor. When a member splits, the divisor is
// changed so that the average, figured on the closes before the split, is
// the same with the split as without it.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "host/market/synthetic_derived.h"
#include "host/market/synthetic_market.h"
#include "host/market/synthetic_series.h"

namespace qmhost {

namespace {

// The divisor in force from each split day on, oldest first, and the one
// in force before the first.
struct DivisorTable {
  std::vector<Day> from;
  std::vector<double> divisor;
  double before_first = 1;
};

double MemberClose(uint64_t seed, const KnownStock& stock, Day day) {
  return RoundedTo(std::exp(StockLogValue(seed, stock, day)) * StockShareScale(seed, stock, day), 0.01);
}

double ClosesOn(uint64_t seed, const KnownAverage& average, Day day) {
  double sum = 0;
  for (std::string_view m : average.members) sum += MemberClose(seed, *FindStock(m), day);
  return sum;
}

std::unique_ptr<DivisorTable> Build(uint64_t seed, const KnownAverage& average) {
  Day first = 0, last = 0;
  if (!DayOf(1900, 1, 2, first) || !DayOf(2099, 12, 31, last)) return std::make_unique<DivisorTable>();
  // Every member's split days, with the members that split on each.
  std::map<Day, std::vector<const KnownStock*>> splits;
  for (std::string_view m : average.members) {
    const KnownStock& stock = *FindStock(m);
    if (!StockSplits(stock)) continue;
    const int from = StockSplitCount(seed, stock, first) + 1;
    const int to = StockSplitCount(seed, stock, last);
    for (int k = from; k <= to; ++k) splits[SplitDay(seed, stock, k)].push_back(&stock);
  }
  // Each split day's factor: the closes before it, split, over the same
  // closes unsplit.
  std::vector<Day> days;
  std::vector<double> factors;
  for (const auto& [day, members] : splits) {
    const Day before = PreviousMarketDay(day);
    const double sum = ClosesOn(seed, average, before);
    double cut = 0;
    for (const KnownStock* s : members) cut += MemberClose(seed, *s, before) / 2;
    days.push_back(day);
    factors.push_back((sum - cut) / sum);
  }
  // The divisor is fixed on the first trading day of the reference year so
  // that the average starts there at its level, and followed both ways.
  const Day reference = IsMarketDay(kReferenceDay) ? kReferenceDay : NextMarketDay(kReferenceDay);
  const size_t at = static_cast<size_t>(std::upper_bound(days.begin(), days.end(), reference) - days.begin());
  const double base = ClosesOn(seed, average, reference) / average.level;
  auto t = std::make_unique<DivisorTable>();
  t->from = days;
  t->divisor.assign(days.size(), 0);
  double d = base;
  for (size_t i = at; i < days.size(); ++i) t->divisor[i] = d *= factors[i];
  if (at > 0) t->divisor[at - 1] = base;
  t->before_first = base;
  d = base;
  for (size_t i = at; i-- > 0;) {
    d /= factors[i];  // the divisor before split day i
    if (i > 0) t->divisor[i - 1] = d; else t->before_first = d;
  }
  return t;
}

const DivisorTable& Divisors(uint64_t seed, const KnownAverage& average) {
  static std::mutex mutex;
  static std::map<std::pair<uint64_t, std::string_view>, std::unique_ptr<DivisorTable>> tables;
  const std::lock_guard<std::mutex> lock(mutex);
  auto& slot = tables[{seed, average.symbol}];
  if (!slot) slot = Build(seed, average);
  return *slot;
}

}  // namespace

double AverageDivisor(uint64_t seed, const KnownAverage& average, Day day) {
  const DivisorTable& t = Divisors(seed, average);
  const size_t n = static_cast<size_t>(std::upper_bound(t.from.begin(), t.from.end(), day) - t.from.begin());
  return n == 0 ? t.before_first : t.divisor[n - 1];
}

Bar AverageBar(uint64_t seed, const KnownAverage& average, Day day) {
  Bar sum;
  for (std::string_view m : average.members) {
    const Bar b = StockBar(seed, *FindStock(m), day);
    sum.open += b.open;
    sum.high += b.high;
    sum.low += b.low;
    sum.close += b.close;
    sum.volume += b.volume;
  }
  const double divisor = AverageDivisor(seed, average, day);
  Bar b;
  b.day = day;
  b.open = RoundedTo(sum.open / divisor, 0.01);
  b.high = RoundedTo(sum.high / divisor, 0.01);
  b.low = RoundedTo(sum.low / divisor, 0.01);
  b.close = RoundedTo(sum.close / divisor, 0.01);
  b.volume = sum.volume;
  return b;
}

}  // namespace qmhost
