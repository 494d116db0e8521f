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

const KnownStock* SyntheticStock(const Market& market, const Issue& issue) {
  if (issue.kind != IssueClass::kStock || FromFile(market, issue)) return nullptr;
  return FindStock(issue.symbol);
}

}  // namespace

double YieldOn(const Market& market, const Issue& issue, Day day, double price) {
  if (FromFile(market, issue) || price <= 0) return -1;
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

double FundOffer(const Market& market, const Issue& issue, double nav) {
  if (issue.kind != IssueClass::kFund || FromFile(market, issue)) return -1;
  const KnownFund* fund = FindFund(issue.symbol);
  if (!fund) return -1;
  if (fund->load <= 0) return nav;
  return std::max(nav, std::round(nav / (1 - fund->load / 100) * 100) / 100);
}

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
  if (FromFile(market, issue)) return false;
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
  return qmhost::AverageDivisor(market.seed, *a, day);
}

std::vector<Issue> ListedContracts(const Market& market, std::string_view root, Day day) {
  std::vector<Issue> out;
  const FuturesRoot* r = FindRoot(root);
  if (!r) return out;
  for (const Contract& c : ContractsTrading(*r, day)) {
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
  for (const auto& [symbol, file] : market.files) {
    const Issue issue{kind, symbol};
    if (std::none_of(out.begin(), out.end(), [&issue](const Issue& i) { return i.symbol == issue.symbol; }) &&
        (kind != IssueClass::kFuture || IsContractSymbol(symbol)))
      out.push_back(issue);
  }
  return out;
}

std::string_view IssueName(const Market& market, const Issue& issue) {
  if (FromFile(market, issue)) return {};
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
  high = year.back().high;
  low = year.back().low;
  for (auto it = year.rbegin(); it != year.rend(); ++it) {
    high = std::max(high, it->high * factor);
    low = std::min(low, it->low * factor);
    while (!splits.empty() && splits.back().day == it->day) {
      factor = factor * splits.back().old_shares / splits.back().new_shares;
      splits.pop_back();
    }
  }
  return true;
}

}  // namespace qmhost
