/*
 * Answers questions about an issue beyond its prices, choosing between two sources on each call:
 * the price file the market holds for it, or the universe's tables and the synthetic generators
 * run with market.seed. For a single issue the file takes precedence, and what it lacks is
 * reported as unknown rather than filled in from the synthetic side. Amounts and prices from
 * before a split are restated through SplitsBetween before they are compared. Nothing is kept
 * between calls, and an answer that cannot be given comes back as a negative number, 0, false or
 * something empty, depending on the function.
 */
#include "host/market/market_terms.h"

#include <algorithm>
#include <cmath>

#include "host/market/synthetic_derived.h"
#include "host/market/synthetic_events.h"
#include "host/market/synthetic_market.h"
#include "host/market/universe.h"

namespace qmhost {

namespace {

// Trading days in 52 weeks, about.
constexpr size_t kYearOfDays = 252;

// A dividend declared within this many days counts for the indicated yearly
// dividend of a file's stock: a year and a little, so that one late
// declaration does not drop the yield.
constexpr Day kDividendLookBack = 380;

// Gates the generators that need a KnownStock. A stock with a price file gives null even when the
// universe knows its symbol, so invented earnings or volumes are never mixed with a file's prices.
const KnownStock* SyntheticStock(const Market& market, const Issue& issue) {
  if (issue.kind != IssueClass::kStock || FromFile(market, issue)) return nullptr;
  return FindStock(issue.symbol);
}

// What an amount of the day from's shares is in the shares of day to: each
// split after from up to to divides it.
double InSharesOf(const Market& market, const Issue& issue, double amount, Day from, Day to) {
  // The span starts at from + 1 because an amount of day from is already in that day's shares; a
  // split on day to does count. After a 2-for-1 split an amount of 0.50 becomes 0.50 * 1 / 2 =
  // 0.25.
  for (const Split& s : SplitsBetween(market, issue, from + 1, to)) amount = amount * s.old_shares / s.new_shares;
  return amount;
}

// A file's issue: its yield from what its file and the index say.
double FileYield(const Market& market, const Issue& issue, const PriceFile& f, Day day, double price) {
  // The caller has ruled out a price of zero or less, so the divisions by price below need no
  // check of their own.
  switch (issue.kind) {
    case IssueClass::kStock: {
      // Four times the latest dividend declared, in the day's shares.
      auto it = std::upper_bound(f.dividends.begin(), f.dividends.end(), day,
                                 [](Day d, const FileDividend& v) { return d < v.day; });
      // upper_bound gave the first dividend declared after day, so the one before it is the latest
      // known on day; this needs the dividends sorted by day. At begin() nothing had been declared
      // yet, and stepping back would leave the vector.
      if (it == f.dividends.begin() || day - (it - 1)->day > kDividendLookBack) return -1;
      // A latest dividend of 0.42 at a price of 84 gives 4 * 0.42 / 84 * 100 = 2 percent. The
      // price is in the day's shares, so the dividend must be too: left unadjusted across a
      // 2-for-1 split, it would double the yield.
      return 4 * InSharesOf(market, issue, (it - 1)->amount, (it - 1)->day, day) / price * 100;
    }
    case IssueClass::kBond:
      // A negative coupon marks one the index does not give; a coupon of 0 is a real value and
      // yields 0.
      return f.terms.coupon >= 0 ? f.terms.coupon / price * 100 : -1;
    case IssueClass::kTreasury:
      // A yield to maturity needs time left to run, so an issue maturing on day itself already has
      // none.
      if (f.terms.coupon < 0 || f.terms.maturity <= day) return -1;
      return YieldAtPrice(f.terms.coupon, price, day, f.terms.maturity);
    default:
      return -1;
  }
}

}  // namespace

double YieldOn(const Market& market, const Issue& issue, Day day, double price) {
  // Guards the divisions for both sources, so it has to come before the file is looked at.
  if (price <= 0) return -1;
  if (const PriceFile* f = FileOf(market, issue)) return FileYield(market, issue, *f, day, price);
  switch (issue.kind) {
    case IssueClass::kStock: {
      const KnownStock* stock = FindStock(issue.symbol);
      return stock ? StockYieldOn(market.seed, *stock, day, price) : -1;
    }
    case IssueClass::kBond: {
      const KnownBond* bond = FindBond(issue.symbol);
      return bond ? bond->coupon / price * 100 : -1;
    }
    case IssueClass::kTreasury: {
      const KnownTreasury* t = FindTreasury(issue.symbol);
      if (!t) return -1;
      // The symbol stands for whichever issue is on the run on day, so coupon and maturity must be
      // taken for that same day and not remembered from another.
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

// The charge is a percentage of the offer price, not of nav, hence the division: nav 10.00 with a
// load of 3 gives 10 / 0.97 = 10.309, rounded to 10.31.
double FundOffer(const Market& market, const Issue& issue, double nav) {
  if (issue.kind != IssueClass::kFund) return -1;
  double load = -1;
  if (const PriceFile* f = FileOf(market, issue)) {
    load = f->terms.load;
  } else if (const KnownFund* fund = FindFund(issue.symbol)) {
    load = fund->load;
  }
  // Negative covers both a symbol found nowhere and a file whose charge is not given; 0 is a known
  // charge of nothing and returns nav unrounded.
  if (load < 0) return -1;
  if (load == 0) return nav;
  // Rounding to cents could take a nav with finer decimals and a tiny load below nav itself; max
  // keeps the offer from falling under it.
  return std::max(nav, std::round(nav / (1 - load / 100) * 100) / 100);
}

// Fills out only on success; on false the caller's struct is left as it was. An option with a
// price file has no series here, since the file's prices need not match the synthetic strike and
// expiry.
bool OptionTermsOn(const Market& market, const Issue& issue, Day day, OptionTerms& out) {
  if (issue.kind != IssueClass::kOption || FromFile(market, issue)) return false;
  const KnownOption* option = FindOption(issue.symbol);
  if (!option) return false;
  const OptionSeries s = OptionSeriesOn(market.seed, *option, day);
  out.underlying = {IssueClass::kStock, std::string(option->underlying)};
  out.call = s.right == OptionRight::kCall;
  out.strike = s.strike;
  out.expiry = s.expiry;
  return true;
}

bool CouponTermsOn(const Market& market, const Issue& issue, Day day, CouponTerms& out) {
  if (const PriceFile* f = FileOf(market, issue)) {
    // Both terms must be known: a coupon of 0 passes, but a maturity of 0 means the index gave
    // none.
    if (f->terms.coupon < 0 || f->terms.maturity == 0) return false;
    out.coupon = f->terms.coupon;
    out.maturity = f->terms.maturity;
    return true;
  }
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
  if (!a || FromFile(market, issue)) return members;
  for (std::string_view m : a->members) members.push_back({IssueClass::kStock, std::string(m)});
  return members;
}

double AverageDivisor(const Market& market, const Issue& issue, Day day) {
  const KnownAverage* a = issue.kind == IssueClass::kAverage ? FindAverage(issue.symbol) : nullptr;
  if (!a || FromFile(market, issue)) return 0;
  // The seed as first argument picks the synthetic overload, not this function again.
  return qmhost::AverageDivisor(market.seed, *a, day);
}

std::vector<Issue> ListedContracts(const Market& market, std::string_view root, Day day) {
  std::vector<Issue> out;
  const FuturesRoot* r = FindRoot(root);
  if (!r) return out;
  for (const Contract& c : ContractsTrading(*r, day)) {
    // A contract that has a price file is left out here; KnownIssues lists it instead, so joining
    // the two lists gives no contract twice. The order of ContractsTrading is kept.
    Issue issue{IssueClass::kFuture, ContractSymbol(c)};
    if (!FromFile(market, issue)) out.push_back(std::move(issue));
  }
  return out;
}

double FuturesCarry(const Market& market, std::string_view root, Day day) {
  const FuturesRoot* r = FindRoot(root);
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
  // Files come after the universe's issues, and a file for a symbol already listed adds nothing,
  // so each keeps its place and appears once.
  for (const auto& [symbol, file] : market.files) {
    const Issue issue{kind, symbol};
    // The lambda captures issue, not symbol, because standard C++ before C++20 does not let a
    // lambda capture a structured binding.
    if (file.kind == kind &&
        std::none_of(out.begin(), out.end(), [&issue](const Issue& i) { return i.symbol == issue.symbol; }))
      out.push_back(issue);
  }
  return out;
}

std::string_view IssueName(const Market& market, const Issue& issue) {
  // Returns a view, not a copy. A file without a name gives an empty one, with no second look in
  // the universe here.
  if (const PriceFile* f = FileOf(market, issue)) return f->terms.name;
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
  if (const PriceFile* f = FileOf(market, issue)) {
    std::vector<Dividend> out;
    if (issue.kind != IssueClass::kStock) return out;
    // Walks the whole list rather than starting at first, because the dividend before the first
    // one in range supplies its previous amount.
    for (size_t i = 0; i < f->dividends.size(); ++i) {
      const FileDividend& d = f->dividends[i];
      if (d.day < first || d.day > last) continue;
      // The one before, in this one's shares: a first dividend is its own.
      const double previous =
          i == 0 ? d.amount : InSharesOf(market, issue, f->dividends[i - 1].amount, f->dividends[i - 1].day, d.day);
      // With 0.40 declared, a 2-for-1 split and then 0.22, previous is 0.20, so the news reads a
      // raise and not a cut. A first dividend equals its previous and so is never worded as a
      // raise.
      out.push_back({d.day, d.payable, d.amount, previous});
    }
    return out;
  }
  const KnownStock* stock = SyntheticStock(market, issue);
  return stock ? StockDividends(market.seed, *stock, first, last) : std::vector<Dividend>{};
}

std::vector<EarningsReport> EarningsBetween(const Market& market, const Issue& issue, Day first,
                                            Day last) {
  const KnownStock* stock = SyntheticStock(market, issue);
  return stock ? StockEarnings(market.seed, *stock, first, last) : std::vector<EarningsReport>{};
}

Day SplitAnnouncedOn(const Market& market, const Issue& issue, Day effective) {
  if (FromFile(market, issue)) {
    // Asks for the single day effective and returns from the first split found; the loop is only a
    // way to take that one if it exists.
    for (const Split& s : SplitsBetween(market, issue, effective, effective)) return s.announced;
    return 0;
  }
  const KnownStock* stock = SyntheticStock(market, issue);
  // Without a synthetic stock there is no announcement to look up, and the effective day itself is
  // returned.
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
  double factor = 1;
  // Both start from the latest bar, which is in the day's shares already, so no sentinel values
  // are needed.
  high = year.back().high;
  low = year.back().low;
  for (auto it = year.rbegin(); it != year.rend(); ++it) {
    high = std::max(high, it->high * factor);
    low = std::min(low, it->low * factor);
    // Runs after the day's own bar is counted, since prices on the split day are already in new
    // shares; only older bars take the new factor. After a 2-for-1 split an older high of 110
    // counts as 55. Splits are taken from the back, so they must be sorted by day, and each must
    // fall on a day that has a bar.
    while (!splits.empty() && splits.back().day == it->day) {
      factor = factor * splits.back().old_shares / splits.back().new_shares;
      splits.pop_back();
    }
  }
  return true;
}

}  // namespace qmhost
