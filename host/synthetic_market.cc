#include "host/synthetic_market.h"

#include <algorithm>
#include <cmath>

namespace qmhost {

namespace {

// 01/01/2000: synthetic prices are set around their level on this day.
constexpr Day kReferenceDay = 10957;
constexpr double kDaysPerYear = 365.25;
constexpr int kNoiseScales = 11;  // 1 to 1024 days
constexpr double kLog2 = 0.6931471805599453;
// A synthetic stock that grows faster than this splits 2 for 1 whenever its
// trend has doubled.
constexpr double kSplitGrowth = 0.03;

// How a synthetic issue moves: its level on the reference day, its yearly
// growth, its daily volatility and its usual volume, all fixed by the seed.
struct Model {
  double log_level = 0;
  double growth = 0;
  double sigma = 0.015;
  double log_volume = 0;  // 0: no volume (funds)
  double log_interest = 0;
  double split_phase = 0;
  bool splits = false;
  double tick = 0.01;
};

uint64_t Mix(uint64_t z) {
  z += 0x9e3779b97f4a7c15ULL;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

uint64_t TextHash(std::string_view text) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (char c : text) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
  return h;
}

double Between(uint64_t h, double low, double high) { return low + (high - low) * UnitOf(h); }

// Roughly normal, mean 0 and variance 1, and bounded (|z| < 3.5), so that no
// day brings an absurd jump.
double Normal(uint64_t h) {
  double sum = 0;
  for (int i = 0; i < 4; ++i) {
    h = Mix(h);
    sum += UnitOf(h);
  }
  return (sum - 2.0) * 1.7320508075688772;
}

int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

struct FuturesRoot {
  std::string_view root;
  double level;   // on the reference day
  double growth;
  double sigma;
  double tick;
  int decimals;
  double volume;
  double interest;
};

// The contracts most asked for; other roots get a level from the seed.
constexpr FuturesRoot kRoots[] = {
    {"US", 110, 0.0, 0.006, 1.0 / 32, 5, 300000, 500000},   // Treasury bonds, in 32nds
    {"TY", 112, 0.0, 0.004, 1.0 / 32, 5, 900000, 3000000},  // 10-year notes, in 32nds
    {"C", 380, 0.02, 0.015, 1.0 / 8, 3, 150000, 800000},   // corn, cents in eighths
    {"W", 480, 0.02, 0.017, 1.0 / 8, 3, 60000, 300000},    // wheat
    {"S", 900, 0.02, 0.014, 1.0 / 8, 3, 90000, 500000},    // soybeans
    {"GC", 1300, 0.05, 0.011, 0.1, 1, 200000, 500000},     // gold
    {"SI", 18, 0.04, 0.018, 0.005, 3, 60000, 150000},      // silver
    {"HG", 3, 0.03, 0.015, 0.0005, 4, 60000, 200000},      // copper
    {"CL", 60, 0.03, 0.022, 0.01, 2, 500000, 1500000},     // crude oil
    {"SP", 1400, 0.06, 0.011, 0.1, 2, 20000, 60000},       // S&P 500
};

struct AverageLevel {
  std::string_view symbol;
  double level;
  double volume;  // shares of the member stocks
};

constexpr AverageLevel kAverages[] = {
    {"IND", 11000, 2.5e8}, {"TRN", 2900, 5e7}, {"UTL", 310, 4e7}, {"65", 3200, 3.4e8}};

bool IsLetter(char c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool LettersOnly(std::string_view s) {
  if (s.empty() || !IsLetter(s[0])) return false;
  for (char c : s) {
    if (IsDigit(c)) return false;
  }
  return true;
}

const FuturesRoot* RootOf(std::string_view contract) {
  const std::string_view root = contract.substr(0, contract.size() - 3);
  for (const FuturesRoot& r : kRoots) {
    if (r.root == root) return &r;
  }
  return nullptr;
}

const AverageLevel* AverageOf(std::string_view symbol) {
  for (const AverageLevel& a : kAverages) {
    if (a.symbol == symbol) return &a;
  }
  return nullptr;
}

uint64_t KeyOf(uint64_t seed, const Issue& issue) {
  return Mix(seed ^ Mix(TextHash(issue.symbol) + static_cast<uint64_t>(issue.kind)));
}

Model ModelOf(uint64_t seed, const Issue& issue) {
  const uint64_t key = KeyOf(seed, issue);
  auto h = [key](uint64_t salt) { return Mix(key ^ Mix(salt)); };
  Model m;
  switch (issue.kind) {
    case IssueClass::kStock:
      m.log_level = Between(h(1), std::log(8.0), std::log(120.0));
      m.growth = Between(h(2), -0.03, 0.15);
      m.sigma = Between(h(3), 0.012, 0.026);
      m.log_volume = Between(h(4), std::log(2e4), std::log(5e6));
      m.splits = m.growth > kSplitGrowth;
      m.split_phase = Between(h(5), 0, kLog2);
      break;
    case IssueClass::kFund:
      m.log_level = Between(h(1), std::log(8.0), std::log(40.0));
      m.growth = Between(h(2), 0.02, 0.09);
      m.sigma = 0.008;
      break;
    case IssueClass::kBond:
      m.log_level = Between(h(1), std::log(85.0), std::log(110.0));
      m.sigma = 0.003;
      m.log_volume = Between(h(4), std::log(50.0), std::log(5000.0));
      m.tick = 0.125;
      break;
    case IssueClass::kOption:
      m.log_level = Between(h(1), std::log(0.5), std::log(20.0));
      m.sigma = 0.045;
      m.log_volume = Between(h(4), std::log(100.0), std::log(20000.0));
      m.tick = 0.05;
      break;
    case IssueClass::kTreasury:
      m.log_level = Between(h(1), std::log(96.0), std::log(101.0));
      m.sigma = 0.0015;
      m.log_volume = Between(h(4), std::log(1000.0), std::log(50000.0));
      break;
    case IssueClass::kAverage: {
      const AverageLevel* a = AverageOf(issue.symbol);
      m.log_level = std::log(a ? a->level : 1000.0);
      m.growth = 0.065;
      m.sigma = 0.010;
      m.log_volume = std::log(a ? a->volume : 1e8);
      break;
    }
    case IssueClass::kIndex:
      m.log_level = Between(h(1), std::log(100.0), std::log(3000.0));
      m.growth = 0.06;
      m.sigma = 0.011;
      break;
    case IssueClass::kFuture: {
      const FuturesRoot* r = RootOf(issue.symbol);
      m.log_level = r ? std::log(r->level) : Between(h(1), std::log(20.0), std::log(2000.0));
      m.log_level += Between(h(6), -0.03, 0.03);  // each contract a little apart
      m.growth = r ? r->growth : 0.02;
      m.sigma = r ? r->sigma : 0.015;
      m.tick = r ? r->tick : 0.01;
      m.log_volume = std::log(r ? r->volume : 50000.0) - Between(h(4), 0.5, 2.5);
      m.log_interest = std::log(r ? r->interest : 150000.0) - Between(h(7), 0.5, 2.5);
      break;
    }
  }
  return m;
}

// Smooth noise at one scale: values at every 2^scale days, eased between.
double ScaleNoise(uint64_t key, int scale, Day day) {
  const int64_t span = int64_t{1} << scale;
  const int64_t k = FloorDiv(day, span);
  double t = static_cast<double>(day - k * span) / static_cast<double>(span);
  t = t * t * (3 - 2 * t);
  const uint64_t base = Mix(key ^ Mix(0x5ca1e000ULL + static_cast<uint64_t>(scale)));
  const double a = Normal(Mix(base ^ static_cast<uint64_t>(k)));
  const double b = Normal(Mix(base ^ static_cast<uint64_t>(k + 1)));
  return a + (b - a) * t;
}

// The log of the unsplit price: trend plus noise at every scale, each scale
// weighted like a random walk's swing over that many days.
double LogValue(const Model& m, uint64_t key, Day day) {
  double v = m.log_level + m.growth * (day - kReferenceDay) / kDaysPerYear;
  for (int s = 0; s < kNoiseScales; ++s)
    v += 0.5 * m.sigma * std::sqrt(static_cast<double>(int64_t{1} << s)) * ScaleNoise(key, s, day);
  return v;
}

// Splits up to day: how often the trend has doubled since the reference day
// (negative before it, so that early prices stay in range too).
int SplitCount(const Model& m, Day day) {
  if (!m.splits) return 0;
  return static_cast<int>(
      std::floor((m.growth * (day - kReferenceDay) / kDaysPerYear + m.split_phase) / kLog2));
}

double Rounded(double value, double tick) {
  const double r = std::round(value / tick) * tick;
  return std::max(r, tick);
}

}  // namespace

Bar SyntheticBar(uint64_t seed, const Issue& issue, Day day) {
  const Model m = ModelOf(seed, issue);
  const uint64_t key = KeyOf(seed, issue);
  auto z = [&](uint64_t salt) { return Normal(Mix(key ^ Mix(static_cast<uint64_t>(day) * 16 + salt))); };
  const int splits = SplitCount(m, day);
  const double scale = std::ldexp(1.0, -splits);
  const double close = std::exp(LogValue(m, key, day)) * scale;
  const double open = std::exp(LogValue(m, key, day - 1)) * scale * std::exp(0.25 * m.sigma * z(1));
  Bar b;
  b.day = day;
  b.close = Rounded(close, m.tick);
  b.open = Rounded(open, m.tick);
  if (issue.kind == IssueClass::kFund) {
    // A fund has one price a day, its net asset value.
    b.open = b.high = b.low = b.close;
    return b;
  }
  b.high = Rounded(std::max(open, close) * std::exp(0.5 * m.sigma * std::fabs(z(2))), m.tick);
  b.low = Rounded(std::min(open, close) * std::exp(-0.5 * m.sigma * std::fabs(z(3))), m.tick);
  b.high = std::max({b.high, b.open, b.close});
  b.low = std::min({b.low, b.open, b.close});
  if (m.log_volume > 0) {
    const double move = std::fabs(std::log(close / open));
    double v = std::exp(m.log_volume + 0.35 * z(4)) * (1 + 8 * move) / scale;
    if (issue.kind == IssueClass::kStock || issue.kind == IssueClass::kAverage)
      v = std::round(v / 100) * 100;  // round lots
    b.volume = std::max<int64_t>(static_cast<int64_t>(v), 100);
  }
  if (m.log_interest > 0) b.open_interest = static_cast<int64_t>(std::exp(m.log_interest + 0.2 * z(5)));
  return b;
}

uint64_t MixHash(uint64_t hash, uint64_t value) { return Mix(hash ^ Mix(value)); }

double UnitOf(uint64_t hash) { return static_cast<double>(hash >> 11) * 0x1.0p-53; }

uint64_t SyntheticKey(uint64_t seed, const Issue& issue) { return KeyOf(seed, issue); }

Listing SyntheticListing(const Issue& issue) {
  const std::string& s = issue.symbol;
  switch (issue.kind) {
    case IssueClass::kAverage:
      return AverageOf(s) ? Listing::kListed : Listing::kUnknown;
    case IssueClass::kFuture:
      return Listing::kListed;
    case IssueClass::kBond:
    case IssueClass::kTreasury:
      // Coupons and terms are part of their symbols ("T8.75", "TB10Y").
      return !s.empty() && s[0] >= 'A' && s[0] <= 'Z' ? Listing::kListed : Listing::kUnknown;
    default:
      return LettersOnly(s) ? Listing::kListed : Listing::kUnknown;
  }
}

int SyntheticDecimals(const Issue& issue) {
  if (issue.kind == IssueClass::kBond) return 3;
  if (issue.kind == IssueClass::kFuture) {
    const FuturesRoot* r = RootOf(issue.symbol);
    return r ? r->decimals : 2;
  }
  return 2;
}

double SyntheticTick(uint64_t seed, const Issue& issue) { return ModelOf(seed, issue).tick; }

std::vector<Split> SyntheticSplits(uint64_t seed, const Issue& issue, Day first, Day last) {
  std::vector<Split> splits;
  if (issue.kind != IssueClass::kStock || last < first) return splits;
  const Model m = ModelOf(seed, issue);
  if (!m.splits) return splits;
  // A split takes effect on the first trading day whose count is higher than
  // that of the trading day before it.
  Day d = MarketDayOnOrBefore(first - 1);
  int before = SplitCount(m, d);
  const int at_end = SplitCount(m, last);
  while (before < at_end) {
    // The day the count next rises, found from the trend's formula.
    const double years = ((before + 1) * kLog2 - m.split_phase) / m.growth;
    Day rise = kReferenceDay + static_cast<Day>(std::ceil(years * kDaysPerYear)) - 1;
    while (SplitCount(m, rise) <= before) ++rise;
    const Day effective = IsMarketDay(rise) ? rise : NextMarketDay(rise);
    if (effective > last) break;
    if (effective >= first) splits.push_back({effective, 1, 2});
    before = SplitCount(m, effective);
  }
  return splits;
}

double SyntheticYield(uint64_t seed, const Issue& issue, double price) {
  if (price <= 0) return -1;
  const uint64_t h = MixHash(KeyOf(seed, issue), 0x71e1d);
  if (issue.kind == IssueClass::kStock) {
    if (UnitOf(h) < 0.35) return -1;
    return Between(MixHash(h, 1), 0.4, 6.5);
  }
  if (issue.kind == IssueClass::kBond) return Between(MixHash(h, 2), 3.0, 12.0) * 100 / price;
  if (issue.kind == IssueClass::kTreasury) return Between(MixHash(h, 3), 1.0, 8.0);
  return -1;
}

int SyntheticPriceEarnings(uint64_t seed, const Issue& issue) {
  if (issue.kind != IssueClass::kStock) return 0;
  const uint64_t h = MixHash(KeyOf(seed, issue), 0x9e);
  if (UnitOf(h) < 0.1) return 0;  // losses: no ratio
  return static_cast<int>(Between(MixHash(h, 1), 6, 45));
}

}  // namespace qmhost
