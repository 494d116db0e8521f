#include "host/market.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "host/synthetic_market.h"

namespace qmhost {

namespace {

bool IsLetter(char c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool WellFormed(std::string_view s) {
  if (s.empty() || s.size() > kSymbolLimit) return false;
  for (char c : s) {
    if (!IsLetter(c) && !IsDigit(c) && c != '.' && c != '&') return false;
  }
  return true;
}

constexpr std::string_view kMonthCodes = "FGHJKMNQUVXZ";

// A root of 1 to 3 letters and a contract of a month code and two digits.
bool IsContract(std::string_view s) {
  if (s.size() < 4 || s.size() > 6) return false;
  const std::string_view root = s.substr(0, s.size() - 3);
  for (char c : root) {
    if (!IsLetter(c)) return false;
  }
  return kMonthCodes.find(s[s.size() - 3]) != std::string_view::npos &&
         IsDigit(s[s.size() - 2]) && IsDigit(s.back());
}

const PriceFile* FileOf(const Market& market, const Issue& issue) {
  const auto it = market.files.find(issue.symbol);
  return it == market.files.end() ? nullptr : &it->second;
}

// Bars of a file from first to last.
std::pair<std::vector<Bar>::const_iterator, std::vector<Bar>::const_iterator> FileRange(
    const PriceFile& f, Day first, Day last) {
  auto lo = std::lower_bound(f.bars.begin(), f.bars.end(), first,
                             [](const Bar& b, Day d) { return b.day < d; });
  auto hi = std::upper_bound(f.bars.begin(), f.bars.end(), last,
                             [](Day d, const Bar& b) { return d < b.day; });
  if (hi < lo) hi = lo;
  return {lo, hi};
}

}  // namespace

uint64_t IssueHash(const Market& market, const Issue& issue, uint64_t salt) {
  return MixHash(SyntheticKey(market.seed, issue), salt);
}

Listing Lookup(const Market& market, const Issue& issue) {
  const std::string& s = issue.symbol;
  if (issue.kind == IssueClass::kFuture) {
    if (!IsContract(s)) return WellFormed(s) ? Listing::kUnknown : Listing::kMalformed;
  } else if (!WellFormed(s)) {
    return Listing::kMalformed;
  }
  if (market.from_files) return FileOf(market, issue) ? Listing::kListed : Listing::kUnknown;
  return SyntheticListing(issue);
}

int PriceDecimals(const Market& market, const Issue& issue) {
  if (!market.from_files) return SyntheticDecimals(issue);
  const PriceFile* f = FileOf(market, issue);
  return f ? f->decimals : 2;
}

double PriceTick(const Market& market, const Issue& issue) {
  if (market.from_files) return std::pow(10.0, -PriceDecimals(market, issue));
  return SyntheticTick(market.seed, issue);
}

bool BarOn(const Market& market, const Issue& issue, Day day, Bar& out) {
  if (market.from_files) {
    const PriceFile* f = FileOf(market, issue);
    if (!f) return false;
    const auto [lo, hi] = FileRange(*f, day, day);
    if (lo == hi) return false;
    out = *lo;
    return true;
  }
  if (!IsMarketDay(day)) return false;
  out = SyntheticBar(market.seed, issue, day);
  return true;
}

bool LatestBar(const Market& market, const Issue& issue, Day day, Bar& out) {
  if (market.from_files) {
    const PriceFile* f = FileOf(market, issue);
    if (!f) return false;
    auto hi = std::upper_bound(f->bars.begin(), f->bars.end(), day,
                               [](Day d, const Bar& b) { return d < b.day; });
    if (hi == f->bars.begin()) return false;
    out = *(hi - 1);
    return true;
  }
  out = SyntheticBar(market.seed, issue, MarketDayOnOrBefore(day));
  return true;
}

bool FirstBar(const Market& market, const Issue& issue, Bar& out) {
  if (!market.from_files) return false;
  const PriceFile* f = FileOf(market, issue);
  if (!f || f->bars.empty()) return false;
  out = f->bars.front();
  return true;
}

std::vector<Bar> BarsBetween(const Market& market, const Issue& issue, Day first, Day last,
                             size_t limit) {
  std::vector<Bar> bars;
  if (last < first || limit == 0) return bars;
  if (market.from_files) {
    const PriceFile* f = FileOf(market, issue);
    if (!f) return bars;
    auto [lo, hi] = FileRange(*f, first, last);
    if (static_cast<size_t>(hi - lo) > limit) lo = hi - static_cast<ptrdiff_t>(limit);
    bars.assign(lo, hi);
    return bars;
  }
  // Walk back from the end so that a limit keeps the latest days.
  for (Day d = last; d >= first && bars.size() < limit; --d) {
    if (IsMarketDay(d)) bars.push_back(SyntheticBar(market.seed, issue, d));
  }
  std::reverse(bars.begin(), bars.end());
  return bars;
}

std::vector<Bar> LatestBars(const Market& market, const Issue& issue, Day last, size_t count) {
  std::vector<Bar> bars;
  if (count == 0) return bars;
  if (market.from_files) {
    const PriceFile* f = FileOf(market, issue);
    if (!f) return bars;
    auto hi = std::upper_bound(f->bars.begin(), f->bars.end(), last,
                               [](Day d, const Bar& b) { return d < b.day; });
    auto lo = static_cast<size_t>(hi - f->bars.begin()) > count ? hi - static_cast<ptrdiff_t>(count)
                                                                : f->bars.begin();
    bars.assign(lo, hi);
    return bars;
  }
  for (Day d = MarketDayOnOrBefore(last); bars.size() < count; d = PreviousMarketDay(d))
    bars.push_back(SyntheticBar(market.seed, issue, d));
  std::reverse(bars.begin(), bars.end());
  return bars;
}

std::vector<Split> SplitsBetween(const Market& market, const Issue& issue, Day first, Day last) {
  if (market.from_files) return {};
  return SyntheticSplits(market.seed, issue, first, last);
}

double YieldPercent(const Market& market, const Issue& issue, double price) {
  return market.from_files ? -1 : SyntheticYield(market.seed, issue, price);
}

int PriceEarnings(const Market& market, const Issue& issue) {
  return market.from_files ? 0 : SyntheticPriceEarnings(market.seed, issue);
}

}  // namespace qmhost
