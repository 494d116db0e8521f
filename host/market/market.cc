/*
 * Answers price questions about an issue from one of two sources: its data file when FileOf finds
 * one, else the synthetic market computed from the seed. The price queries try the file first and
 * return from that branch, so a day the file lacks is never filled with a synthetic bar. File
 * queries bisect the bars by day and so need them sorted; synthetic ones take the issue's limits
 * from Span and compute a bar for each market day asked for. The Market is only read, and nothing
 * is kept between calls.
 */
#include "host/market/market.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "host/market/market_terms.h"
#include "host/market/synthetic_market.h"
#include "host/market/synthetic_series.h"
#include "host/market/universe.h"

namespace qmhost {

namespace {

// Capitals only, so WellFormed and IsContractSymbol both refuse a symbol in lower case.
bool IsLetter(char c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool WellFormed(std::string_view s) {
  if (s.empty() || s.size() > kSymbolLimit) return false;
  for (char c : s) {
    if (!IsLetter(c) && !IsDigit(c) && c != '.' && c != '&') return false;
  }
  return true;
}

// Bars of a file from first to last.
std::pair<std::vector<Bar>::const_iterator, std::vector<Bar>::const_iterator> FileRange(
    const PriceFile& f, Day first, Day last) {
  // lo is the first bar on or after first and hi the first one past last, so both end days are
  // included. With bars on days 10, 11 and 14, the range 11 to 13 gives the one bar of day 11.
  auto lo = std::lower_bound(f.bars.begin(), f.bars.end(), first,
                             [](const Bar& b, Day d) { return b.day < d; });
  auto hi = std::upper_bound(f.bars.begin(), f.bars.end(), last,
                             [](Day d, const Bar& b) { return d < b.day; });
  // A last before first can put hi ahead of lo; such a range is made empty so that hi - lo is
  // never negative.
  if (hi < lo) hi = lo;
  return {lo, hi};
}

// The days a synthetic issue trades within; false for an issue the
// universe does not know.
bool Span(const Issue& issue, Day& first, Day& last) {
  if (SyntheticListing(issue) != Listing::kListed) return false;
  if (!SyntheticSpan(issue, first, last)) {
    // An issue that trades without end gets the widest limits; FirstBar recognises it by
    // INT32_MIN.
    first = INT32_MIN;
    last = INT32_MAX;
  }
  return true;
}

// A data file takes the place of the universe's figures, so a known stock with its own file gives
// nullptr here and a PriceEarnings of 0.
const KnownStock* SyntheticStock(const Market& market, const Issue& issue) {
  if (issue.kind != IssueClass::kStock || FileOf(market, issue)) return nullptr;
  return FindStock(issue.symbol);
}

}  // namespace

// Files are keyed by symbol alone, so the class is compared too: a fund's file does not answer for
// a stock of the same symbol. The pointer leads into market.files and is good only while that
// entry stays there.
const PriceFile* FileOf(const Market& market, const Issue& issue) {
  const auto it = market.files.find(issue.symbol);
  if (it == market.files.end() || it->second.kind != issue.kind) return nullptr;
  return &it->second;
}

bool LastFileBar(const Market& market, const Issue& issue, Bar& out) {
  const PriceFile* f = FileOf(market, issue);
  if (!f || f->bars.empty()) return false;
  out = f->bars.back();
  return true;
}

bool IsContractSymbol(std::string_view s) {
  if (s.size() < 4 || s.size() > 6) return false;
  // The last three characters are the month code and two digits, the rest is the root: "SPZ26"
  // splits into "SP", "Z" and "26". The size test above keeps the root at 1 to 3 letters.
  const std::string_view root = s.substr(0, s.size() - 3);
  for (char c : root) {
    if (!IsLetter(c)) return false;
  }
  return kMonthCodes.find(s[s.size() - 3]) != std::string_view::npos &&
         IsDigit(s[s.size() - 2]) && IsDigit(s.back());
}

uint64_t IssueHash(const Market& market, const Issue& issue, uint64_t salt) {
  return MixHash(SyntheticKey(market.seed, issue), salt);
}

// Only value is mixed before the xor, so the two arguments are not interchangeable.
uint64_t MixHash(uint64_t hash, uint64_t value) { return Mix(hash ^ Mix(value)); }

// Keeps the top 53 bits, as many as a double holds exactly, and scales them by 2^-53. The largest
// result is 1 - 2^-53, so 1 itself is never reached.
double UnitOf(uint64_t hash) { return static_cast<double>(hash >> 11) * 0x1.0p-53; }

Listing Lookup(const Market& market, const Issue& issue) {
  const std::string& s = issue.symbol;
  if (issue.kind == IssueClass::kFuture) {
    // Tested before the files, so a file cannot list a future under a symbol without contract
    // form. "SPX" asked for as a future is unknown, "SP/Z" malformed.
    if (!IsContractSymbol(s)) return WellFormed(s) ? Listing::kUnknown : Listing::kMalformed;
  } else if (!WellFormed(s)) {
    return Listing::kMalformed;
  }
  if (FileOf(market, issue)) return Listing::kListed;
  return SyntheticListing(issue);
}

int PriceDecimals(const Market& market, const Issue& issue) {
  const PriceFile* f = FileOf(market, issue);
  return f ? f->decimals : SyntheticDecimals(issue);
}

double PriceTick(const Market& market, const Issue& issue) {
  // A file without a tick of its own steps by its last decimal: 3 decimals give 0.001.
  if (const PriceFile* f = FileOf(market, issue)) return f->tick > 0 ? f->tick : std::pow(10.0, -f->decimals);
  return SyntheticTick(issue);
}

bool BarOn(const Market& market, const Issue& issue, Day day, Bar& out) {
  if (const PriceFile* f = FileOf(market, issue)) {
    const auto [lo, hi] = FileRange(*f, day, day);
    if (lo == hi) return false;
    out = *lo;
    return true;
  }
  Day first = 0, last = 0;
  // Span must come first in the condition, since it fills the limits that the later tests read.
  if (!Span(issue, first, last) || !IsMarketDay(day) || day < first || day > last) return false;
  out = SyntheticBar(market.seed, issue, day);
  return true;
}

bool LatestBar(const Market& market, const Issue& issue, Day day, Bar& out) {
  if (const PriceFile* f = FileOf(market, issue)) {
    auto hi = std::upper_bound(f->bars.begin(), f->bars.end(), day,
                               [](Day d, const Bar& b) { return d < b.day; });
    // hi is the first bar after day, so the answer is the one before it; at begin there is none to
    // step back to.
    if (hi == f->bars.begin()) return false;
    out = *(hi - 1);
    return true;
  }
  Day first = 0, last = 0;
  if (!Span(issue, first, last) || day < first) return false;
  // Cutting day to last first lets a date after a contract's end find its final prices.
  const Day d = MarketDayOnOrBefore(std::min(day, last));
  // Stepping back over closed days can leave the span: if it begins on a Saturday and day is that
  // Sunday, d is a day before first.
  if (d < first) return false;
  out = SyntheticBar(market.seed, issue, d);
  return true;
}

bool FirstBar(const Market& market, const Issue& issue, Bar& out) {
  if (const PriceFile* f = FileOf(market, issue)) {
    if (f->bars.empty()) return false;
    out = f->bars.front();
    return true;
  }
  Day first = 0, last = 0;
  if (!Span(issue, first, last) || first == INT32_MIN) return false;
  const Day d = IsMarketDay(first) ? first : NextMarketDay(first);
  if (d > last) return false;
  out = SyntheticBar(market.seed, issue, d);
  return true;
}

std::vector<Bar> BarsBetween(const Market& market, const Issue& issue, Day first, Day last,
                             size_t limit) {
  std::vector<Bar> bars;
  if (last < first || limit == 0) return bars;
  if (const PriceFile* f = FileOf(market, issue)) {
    auto [lo, hi] = FileRange(*f, first, last);
    // Moves the start forward so that the newest bars stay: 10 bars with a limit of 3 keep the
    // last 3.
    if (static_cast<size_t>(hi - lo) > limit) lo = hi - static_cast<ptrdiff_t>(limit);
    bars.assign(lo, hi);
    return bars;
  }
  Day begins = 0, ends = 0;
  if (!Span(issue, begins, ends)) return bars;
  // When the request and the issue's span do not meet, last ends up below first and the loop does
  // not run.
  first = std::max(first, begins);
  last = std::min(last, ends);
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
  if (const PriceFile* f = FileOf(market, issue)) {
    auto hi = std::upper_bound(f->bars.begin(), f->bars.end(), last,
                               [](Day d, const Bar& b) { return d < b.day; });
    // The size is compared before subtracting, because hi - count could otherwise point before the
    // first bar.
    auto lo = static_cast<size_t>(hi - f->bars.begin()) > count ? hi - static_cast<ptrdiff_t>(count)
                                                                : f->bars.begin();
    bars.assign(lo, hi);
    return bars;
  }
  Day begins = 0, ends = 0;
  if (!Span(issue, begins, ends) || last < begins) return bars;
  // Steps from one market day to the next. For an issue that trades without end, begins is
  // INT32_MIN and count is what ends the walk.
  for (Day d = MarketDayOnOrBefore(std::min(last, ends)); d >= begins && bars.size() < count;
       d = PreviousMarketDay(d))
    bars.push_back(SyntheticBar(market.seed, issue, d));
  std::reverse(bars.begin(), bars.end());
  return bars;
}

std::vector<Split> SplitsBetween(const Market& market, const Issue& issue, Day first, Day last) {
  if (const PriceFile* f = FileOf(market, issue)) {
    std::vector<Split> splits;
    if (issue.kind == IssueClass::kOption) {
      // An option's strike and price split with its stock.
      if (f->terms.underlying.empty()) return splits;
      // The underlying is asked for as kStock, so the recursion goes one level deep at most; that
      // stock may have a file or be synthetic.
      return SplitsBetween(market, {IssueClass::kStock, f->terms.underlying}, first, last);
    }
    for (const Split& s : f->splits) {
      if (s.day >= first && s.day <= last) splits.push_back(s);
    }
    return splits;
  }
  return SyntheticSplits(market.seed, issue, first, last);
}

double YieldPercent(const Market& market, const Issue& issue, double price) {
  return YieldOn(market, issue, kReferenceDay, price);
}

int PriceEarnings(const Market& market, const Issue& issue) {
  const KnownStock* stock = SyntheticStock(market, issue);
  return stock ? static_cast<int>(std::lround(stock->pe)) : 0;
}

bool TradingSpan(const Market& market, const Issue& issue, Day& first, Day& last) {
  if (const PriceFile* f = FileOf(market, issue)) {
    // A contract's file needs both a bar and a known last day. The last day comes from the terms,
    // not from the last bar, so the span can run past the prices read so far.
    if (issue.kind != IssueClass::kFuture || f->bars.empty() || f->terms.last_day == 0) return false;
    first = f->bars.front().day;
    last = f->terms.last_day;
    return true;
  }
  return SyntheticSpan(issue, first, last);
}

bool FromFile(const Market& market, const Issue& issue) { return FileOf(market, issue) != nullptr; }

}  // namespace qmhost
