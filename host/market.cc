/*
 * Answers questions about one issue (its prices, yields, splits, dividends and terms) from one of
 * two sources, picked anew on each call. When the market's file map holds the symbol, prices are
 * searched in that file's bars; otherwise they are computed from the seed, within the span in
 * which the issue trades. A file also shuts off the synthetic extras for its symbol, so yields,
 * splits, names and terms come back empty or as a "none" value. Nothing is kept between calls. The
 * bar queries carry the rest: YearHighLow is built from LatestBars and SplitsBetween.
 */
#include "host/market.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "host/synthetic_derived.h"
#include "host/synthetic_events.h"
#include "host/synthetic_market.h"
#include "host/synthetic_series.h"
#include "host/universe.h"

namespace qmhost {

namespace {

// Trading days in 52 weeks, about.
constexpr size_t kYearOfDays = 252;

// Capitals only, so a symbol in small letters fails WellFormed; callers must raise the case first.
bool IsLetter(char c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool WellFormed(std::string_view s) {
  if (s.empty() || s.size() > kSymbolLimit) return false;
  for (char c : s) {
    if (!IsLetter(c) && !IsDigit(c) && c != '.' && c != '&') return false;
  }
  return true;
}

// A root of 1 to 3 letters and a contract of a month code and two digits.
bool IsContract(std::string_view s) {
  // Three characters of contract and 1 to 3 of root: "SPZ26" splits into "SP", "Z" and "26". This
  // test must stay first, since the offsets from the end below would wrap around on a shorter
  // symbol.
  if (s.size() < 4 || s.size() > 6) return false;
  const std::string_view root = s.substr(0, s.size() - 3);
  for (char c : root) {
    if (!IsLetter(c)) return false;
  }
  return kMonthCodes.find(s[s.size() - 3]) != std::string_view::npos &&
         IsDigit(s[s.size() - 2]) && IsDigit(s.back());
}

// The choice between the two sources: null means synthetic. The match is by symbol alone, so a
// file answers for its symbol whatever kind the issue has. The pointer leads into market.files and
// lasts only as long as that entry.
const PriceFile* FileOf(const Market& market, const Issue& issue) {
  const auto it = market.files.find(issue.symbol);
  return it == market.files.end() ? nullptr : &it->second;
}

// Bars of a file from first to last.
std::pair<std::vector<Bar>::const_iterator, std::vector<Bar>::const_iterator> FileRange(
    const PriceFile& f, Day first, Day last) {
  // Both searches need the bars sorted by day. The result is half open: lo is the first bar on or
  // after first, hi the one past the last bar on or before last.
  auto lo = std::lower_bound(f.bars.begin(), f.bars.end(), first,
                             [](const Bar& b, Day d) { return b.day < d; });
  auto hi = std::upper_bound(f.bars.begin(), f.bars.end(), last,
                             [](Day d, const Bar& b) { return d < b.day; });
  // When first is after last, hi can land before lo; the range is made empty so that callers may
  // subtract and copy without a check.
  if (hi < lo) hi = lo;
  return {lo, hi};
}

// The days a synthetic issue trades within; false for an issue the
// universe does not know.
bool Span(const Issue& issue, Day& first, Day& last) {
  // The listing is asked first because a false from SyntheticSpan means only that the issue has no
  // limits. Such an issue gets the widest span, so the comparisons with first and last need no
  // special case.
  if (SyntheticListing(issue) != Listing::kListed) return false;
  if (!SyntheticSpan(issue, first, last)) {
    first = INT32_MIN;
    last = INT32_MAX;
  }
  return true;
}

// Null for another kind of issue, for a stock with a file and for a symbol FindStock does not
// have. The stock queries below turn that null into their own "none" value.
const KnownStock* SyntheticStock(const Market& market, const Issue& issue) {
  if (issue.kind != IssueClass::kStock || FileOf(market, issue)) return nullptr;
  return FindStock(issue.symbol);
}

}  // namespace

uint64_t IssueHash(const Market& market, const Issue& issue, uint64_t salt) {
  // The salt is mixed in last, so one issue can yield separate numbers for separate uses while
  // each stays the same for a given seed.
  return MixHash(SyntheticKey(market.seed, issue), salt);
}

// The value is mixed once by itself before it meets the hash, so the two arguments do not play the
// same part: swapping them generally gives another result.
uint64_t MixHash(uint64_t hash, uint64_t value) { return Mix(hash ^ Mix(value)); }

// Keeps the top 53 bits, as many as a double holds exactly, and scales by 2 to the power -53. The
// largest result is therefore just below 1 and never rounds up to it.
double UnitOf(uint64_t hash) { return static_cast<double>(hash >> 11) * 0x1.0p-53; }

Listing Lookup(const Market& market, const Issue& issue) {
  const std::string& s = issue.symbol;
  if (issue.kind == IssueClass::kFuture) {
    // A future must have the shape of a contract even when a file exists for it. "SPX" as a future
    // is well formed but no contract, so it is unknown rather than malformed.
    if (!IsContract(s)) return WellFormed(s) ? Listing::kUnknown : Listing::kMalformed;
  } else if (!WellFormed(s)) {
    return Listing::kMalformed;
  }
  // Reached only with a symbol of valid shape; a file then lists it without asking the synthetic
  // universe.
  if (FileOf(market, issue)) return Listing::kListed;
  return SyntheticListing(issue);
}

int PriceDecimals(const Market& market, const Issue& issue) {
  const PriceFile* f = FileOf(market, issue);
  return f ? f->decimals : SyntheticDecimals(issue);
}

double PriceTick(const Market& market, const Issue& issue) {
  // One unit of the file's last decimal: 2 decimals give a step of 0.01, 3 give 0.001.
  if (FileOf(market, issue)) return std::pow(10.0, -PriceDecimals(market, issue));
  return SyntheticTick(issue);
}

bool BarOn(const Market& market, const Issue& issue, Day day, Bar& out) {
  if (const PriceFile* f = FileOf(market, issue)) {
    // With the same day at both ends the range holds one bar or none, as a file has one bar per
    // date. On false, out is left as it was.
    const auto [lo, hi] = FileRange(*f, day, day);
    if (lo == hi) return false;
    out = *lo;
    return true;
  }
  Day first = 0, last = 0;
  if (!Span(issue, first, last) || !IsMarketDay(day) || day < first || day > last) return false;
  out = SyntheticBar(market.seed, issue, day);
  return true;
}

bool LatestBar(const Market& market, const Issue& issue, Day day, Bar& out) {
  if (const PriceFile* f = FileOf(market, issue)) {
    // Finds the first bar after day, so the one before it is the latest on or before day. If
    // nothing comes before it, the file starts later and there is no bar to step back to.
    auto hi = std::upper_bound(f->bars.begin(), f->bars.end(), day,
                               [](Day d, const Bar& b) { return d < b.day; });
    if (hi == f->bars.begin()) return false;
    out = *(hi - 1);
    return true;
  }
  Day first = 0, last = 0;
  if (!Span(issue, first, last) || day < first) return false;
  // Capping at last first means that a contract past its end still gives its final bar. Going back
  // to a market day can then pass the start of the span, hence the check that follows.
  const Day d = MarketDayOnOrBefore(std::min(day, last));
  if (d < first) return false;
  out = SyntheticBar(market.seed, issue, d);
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
  // An empty answer for a reversed range or a zero limit, before either source is touched.
  if (last < first || limit == 0) return bars;
  if (const PriceFile* f = FileOf(market, issue)) {
    auto [lo, hi] = FileRange(*f, first, last);
    // Moves the start forward and leaves the end: of 10 bars with a limit of 3, the last 3 remain.
    if (static_cast<size_t>(hi - lo) > limit) lo = hi - static_cast<ptrdiff_t>(limit);
    bars.assign(lo, hi);
    return bars;
  }
  Day begins = 0, ends = 0;
  if (!Span(issue, begins, ends)) return bars;
  // Narrows the request to the trading span; if the two do not overlap, first ends up after last
  // and the loop does not run.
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
    // The count is compared before subtracting, because an iterator must not be moved to before
    // the first bar.
    auto lo = static_cast<size_t>(hi - f->bars.begin()) > count ? hi - static_cast<ptrdiff_t>(count)
                                                                : f->bars.begin();
    bars.assign(lo, hi);
    return bars;
  }
  Day begins = 0, ends = 0;
  if (!Span(issue, begins, ends) || last < begins) return bars;
  // Steps from market day to market day, so each pass adds a bar and the walk ends at count or at
  // the start of the span. The bars are gathered newest first and turned round afterwards.
  for (Day d = MarketDayOnOrBefore(std::min(last, ends)); d >= begins && bars.size() < count;
       d = PreviousMarketDay(d))
    bars.push_back(SyntheticBar(market.seed, issue, d));
  std::reverse(bars.begin(), bars.end());
  return bars;
}

std::vector<Split> SplitsBetween(const Market& market, const Issue& issue, Day first, Day last) {
  // With no splits reported for a file, YearHighLow compares its prices unadjusted.
  if (FileOf(market, issue)) return {};
  return SyntheticSplits(market.seed, issue, first, last);
}

double YieldPercent(const Market& market, const Issue& issue, double price) {
  // Takes the yield as of one fixed day; use YieldOn when the day matters.
  return YieldOn(market, issue, kReferenceDay, price);
}

int PriceEarnings(const Market& market, const Issue& issue) {
  const KnownStock* stock = SyntheticStock(market, issue);
  // Rounded to a whole number, so a ratio below 0.5 also comes out as 0, the value for none.
  return stock ? static_cast<int>(std::lround(stock->pe)) : 0;
}

double YieldOn(const Market& market, const Issue& issue, Day day, double price) {
  // -1 stands for "no yield" throughout. The price is tested here because the bond case divides by
  // it.
  if (FileOf(market, issue) || price <= 0) return -1;
  switch (issue.kind) {
    case IssueClass::kStock: {
      const KnownStock* stock = FindStock(issue.symbol);
      return stock ? StockYieldOn(market.seed, *stock, day, price) : -1;
    }
    case IssueClass::kBond: {
      const KnownBond* bond = FindBond(issue.symbol);
      // Current yield, with no regard to maturity or day: a coupon of 8 at a price of 80 gives 10
      // percent.
      return bond ? bond->coupon / price * 100 : -1;
    }
    case IssueClass::kTreasury: {
      const KnownTreasury* t = FindTreasury(issue.symbol);
      if (!t) return -1;
      // The note depends on the day, so coupon and maturity must come from the same call for the
      // yield to fit the price.
      const OnTheRun note = TreasuryOnTheRun(market.seed, *t, day);
      return YieldAtPrice(note.coupon, price, day, note.maturity);
    }
    default:
      return -1;
  }
}

int PriceEarningsOn(const Market& market, const Issue& issue, Day day, double price) {
  const KnownStock* stock = SyntheticStock(market, issue);
  return stock ? StockPriceEarningsOn(market.seed, *stock, day, price) : 0;
}

bool TradingSpan(const Market& market, const Issue& issue, Day& first, Day& last) {
  // Unlike Span, this passes on the false of an issue without limits, and gives false for a file
  // too. False thus means "no span to report", not "not listed".
  if (FileOf(market, issue)) return false;
  return SyntheticSpan(issue, first, last);
}

double FundOffer(const Market& market, const Issue& issue, double nav) {
  if (issue.kind != IssueClass::kFund || FileOf(market, issue)) return -1;
  const KnownFund* fund = FindFund(issue.symbol);
  if (!fund) return -1;
  if (fund->load <= 0) return nav;
  // The load is a percentage of the offer, not of the net asset value: 9.15 with a load of 8.5
  // gives 9.15 / 0.915 = 10.00. Rounding to cents could drop a small load below the value itself,
  // 1.004 to 1.00 say, so the value is the floor.
  return std::max(nav, std::round(nav / (1 - fund->load / 100) * 100) / 100);
}

bool OptionTermsOn(const Market& market, const Issue& issue, Day day, OptionTerms& out) {
  if (issue.kind != IssueClass::kOption || FileOf(market, issue)) return false;
  const KnownOption* option = FindOption(issue.symbol);
  if (!option) return false;
  // Strike, expiry and right belong to the series for that day, so the same symbol can have other
  // terms on another day. The underlying is given as a stock issue that can be passed back to the
  // price queries.
  const OptionSeries s = OptionSeriesOn(market.seed, *option, day);
  out.underlying = {IssueClass::kStock, std::string(option->underlying)};
  out.call = s.right == OptionRight::kCall;
  out.strike = s.strike;
  out.expiry = s.expiry;
  return true;
}

bool CouponTermsOn(const Market& market, const Issue& issue, Day day, CouponTerms& out) {
  if (FileOf(market, issue)) return false;
  // A bond's terms do not depend on day; those of a treasury issue do, through the note picked for
  // it.
  if (issue.kind == IssueClass::kBond) {
    const KnownBond* bond = FindBond(issue.symbol);
    if (!bond) return false;
    out.coupon = bond->coupon;
    out.maturity = BondMaturityDay(*bond);
    return true;
  }
  if (issue.kind == IssueClass::kTreasury) {
    const KnownTreasury* t = FindTreasury(issue.symbol);
    if (!t) return false;
    const OnTheRun note = TreasuryOnTheRun(market.seed, *t, day);
    out.coupon = note.coupon;
    out.maturity = note.maturity;
    return true;
  }
  return false;
}

std::vector<Issue> AverageMembers(const Market& market, const Issue& issue) {
  std::vector<Issue> members;
  const KnownAverage* a = issue.kind == IssueClass::kAverage ? FindAverage(issue.symbol) : nullptr;
  if (!a || FileOf(market, issue)) return members;
  for (std::string_view m : a->members) members.push_back({IssueClass::kStock, std::string(m)});
  return members;
}

double AverageDivisor(const Market& market, const Issue& issue, Day day) {
  const KnownAverage* a = issue.kind == IssueClass::kAverage ? FindAverage(issue.symbol) : nullptr;
  // 0 means there is no divisor, so callers must test for it before dividing.
  if (!a || FileOf(market, issue)) return 0;
  return qmhost::AverageDivisor(market.seed, *a, day);
}

std::vector<Issue> ListedContracts(const Market& market, std::string_view root, Day day) {
  std::vector<Issue> out;
  const FuturesRoot* r = FindRoot(root);
  if (!r) return out;
  for (const Contract& c : ContractsTrading(*r, day)) {
    Issue issue{IssueClass::kFuture, ContractSymbol(c)};
    // Contracts that have a file of their own are left out here; KnownIssues is where they appear.
    if (!FileOf(market, issue)) out.push_back(std::move(issue));
  }
  return out;
}

double FuturesCarry(const Market& market, std::string_view root, Day day) {
  const FuturesRoot* r = FindRoot(root);
  // An unknown root gives 0, which callers cannot tell from a carry of zero.
  return r ? qmhost::FuturesCarry(market.seed, *r, day) : 0;
}

std::vector<Issue> KnownIssues(const Market& market, IssueClass kind) {
  std::vector<Issue> out;
  auto add = [&](std::string_view s) { out.push_back({kind, std::string(s)}); };
  switch (kind) {
    case IssueClass::kStock: for (const KnownStock& k : KnownStocks()) add(k.symbol); break;
    case IssueClass::kFund: for (const KnownFund& k : KnownFunds()) add(k.symbol); break;
    case IssueClass::kBond: for (const KnownBond& k : KnownBonds()) add(k.symbol); break;
    case IssueClass::kOption: for (const KnownOption& k : KnownOptions()) add(k.symbol); break;
    case IssueClass::kTreasury: for (const KnownTreasury& k : KnownTreasuries()) add(k.symbol); break;
    case IssueClass::kAverage: for (const KnownAverage& k : KnownAverages()) add(k.symbol); break;
    case IssueClass::kIndex: for (const KnownIndex& k : KnownIndexes()) add(k.symbol); break;
    case IssueClass::kFuture: break;
  }
  // A file does not record a kind, so its symbol is added under whichever kind is asked for; only
  // futures require the shape of a contract. The search keeps a symbol that is both built in and
  // in a file from appearing twice. Built-in issues come first, then files in symbol order.
  for (const auto& [symbol, file] : market.files) {
    const Issue issue{kind, symbol};
    if (std::none_of(out.begin(), out.end(), [&](const Issue& i) { return i.symbol == symbol; }) &&
        (kind != IssueClass::kFuture || IsContract(symbol)))
      out.push_back(issue);
  }
  return out;
}

std::string_view IssueName(const Market& market, const Issue& issue) {
  // Empty for a file, for a symbol not found and for the kinds that have no case below; callers
  // need a fallback text.
  if (FileOf(market, issue)) return {};
  switch (issue.kind) {
    case IssueClass::kStock: if (auto* k = FindStock(issue.symbol)) return k->name; break;
    case IssueClass::kFund: if (auto* k = FindFund(issue.symbol)) return k->name; break;
    case IssueClass::kIndex: if (auto* k = FindIndex(issue.symbol)) return k->name; break;
    case IssueClass::kAverage: if (auto* k = FindAverage(issue.symbol)) return k->name; break;
    default: break;
  }
  return {};
}

std::vector<Dividend> DividendsBetween(const Market& market, const Issue& issue, Day first, Day last) {
  const KnownStock* stock = SyntheticStock(market, issue);
  return stock ? StockDividends(market.seed, *stock, first, last) : std::vector<Dividend>{};
}

std::vector<EarningsReport> EarningsBetween(const Market& market, const Issue& issue, Day first,
                                            Day last) {
  const KnownStock* stock = SyntheticStock(market, issue);
  return stock ? StockEarnings(market.seed, *stock, first, last) : std::vector<EarningsReport>{};
}

Day SplitAnnouncedOn(const Market& market, const Issue& issue, Day effective) {
  const KnownStock* stock = SyntheticStock(market, issue);
  // Without a synthetic stock the effective day itself is returned, so the announcement is never
  // missing.
  return stock ? SplitAnnounced(market.seed, *stock, effective) : effective;
}

double UsualVolume(const Market& market, const Issue& issue, Day day) {
  const KnownStock* stock = SyntheticStock(market, issue);
  return stock ? StockUsualVolume(market.seed, *stock, day) : 0;
}

bool YearHighLow(const Market& market, const Issue& issue, Day day, double& high, double& low) {
  const std::vector<Bar> year = LatestBars(market, issue, day, kYearOfDays);
  if (year.empty()) return false;
  // Walking back from the latest day, each split met divides the older
  // prices as it divided the shares.
  std::vector<Split> splits = SplitsBetween(market, issue, year.front().day, year.back().day);
  // Turns older prices into the terms of the latest day. After a 2 for 1 split it becomes 1 * 1 /
  // 2 = 0.5, so an earlier high of 80 counts as 40.
  double factor = 1;
  high = year.back().high;
  low = year.back().low;
  for (auto it = year.rbegin(); it != year.rend(); ++it) {
    high = std::max(high, it->high * factor);
    low = std::min(low, it->low * factor);
    // Comes after the day's own high and low are taken: the bar of the split day is already in new
    // shares, and only older ones need the factor. Taking splits from the back relies on their
    // being oldest first and on each falling on a day that has a bar.
    while (!splits.empty() && splits.back().day == it->day) {
      factor = factor * splits.back().old_shares / splits.back().new_shares;
      splits.pop_back();
    }
  }
  return true;
}

}  // namespace qmhost
