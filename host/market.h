// The prices behind every database of the service: either a synthetic market
// made from a seed, which prices any well-formed symbol on any trading day the
// same way every time, or daily prices read from CSV files, one file per
// symbol. Lookups cost the same whatever the date (a synthetic day is computed
// on its own, a file's days are searched by bisection), so pages for long
// lists and long ranges stay cheap.
#ifndef QM_HOST_MARKET_H_
#define QM_HOST_MARKET_H_

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/market_days.h"

namespace qmhost {

inline constexpr uint64_t kDefaultSeed = 1987;

// The kind of an issue, which decides its price range, its database and how
// its prices are coded.
enum class IssueClass : int8_t {
  kStock,     // plain symbols
  kFund,      // "+" in the current quotes
  kBond,      // "/"
  kOption,    // "-"
  kTreasury,  // "#"
  kAverage,   // IND, TRN, UTL and 65
  kIndex,     // a cash index: "SPX,00a" in the futures database, "SPX.I" in Tickvault
  kFuture,    // root and contract, "SPZ26"
};

struct Issue {
  IssueClass kind = IssueClass::kStock;
  std::string symbol;  // in capitals, without its class prefix
};

struct Bar {
  Day day = 0;
  double open = 0, high = 0, low = 0, close = 0;
  int64_t volume = 0;         // shares (contracts for futures and options)
  int64_t open_interest = 0;  // futures only
};

enum class Listing : int8_t {
  kListed = 1,
  kUnknown = 0,     // well formed, but the market has no such issue
  kMalformed = -1,  // no issue could have this symbol
};

// One day's split: from old shares into new shares ("2 FOR 1").
struct Split {
  Day day = 0;
  int old_shares = 1;
  int new_shares = 2;
};

struct PriceFile {
  std::vector<Bar> bars;  // oldest first, one per date
  int decimals = 2;       // the most decimals a price in the file has (2 to 4)
};

struct Market {
  uint64_t seed = kDefaultSeed;
  bool from_files = false;                // only the files' symbols are listed
  std::map<std::string, PriceFile> files;  // by symbol in capitals
};

// Longest symbol any database takes, without its class prefix.
inline constexpr size_t kSymbolLimit = 9;

// Whether the market lists the issue. Well formed: 1 to kSymbolLimit letters,
// digits, "." or "&". A synthetic market lists every well-formed symbol that
// starts with a letter and, but for bonds and treasury issues, holds no digit
// (futures and averages by their own rules: see the README); a market from
// files lists the files' symbols.
Listing Lookup(const Market& market, const Issue& issue);

// Decimals the issue's prices are written with.
int PriceDecimals(const Market& market, const Issue& issue);

// The price step of a synthetic issue: 0.01 for a stock, 1/32 for a bond
// future, 1/8 for a grain.
double PriceTick(const Market& market, const Issue& issue);

// The issue's prices on day; false on a day without trading (a closed day, a
// date its file lacks). The issue must be listed.
[[nodiscard]] bool BarOn(const Market& market, const Issue& issue, Day day, Bar& out);

// The issue's latest prices on or before day; false when there are none
// (a file that starts later).
[[nodiscard]] bool LatestBar(const Market& market, const Issue& issue, Day day, Bar& out);

// The first prices a market from files has for the issue; false for a
// synthetic market, which has prices for every day, and for no file.
[[nodiscard]] bool FirstBar(const Market& market, const Issue& issue, Bar& out);

// The trading days from first to last, both included, oldest first. At most
// limit of them, the latest kept.
std::vector<Bar> BarsBetween(const Market& market, const Issue& issue, Day first, Day last,
                             size_t limit);

// The latest count trading days on or before last, oldest first.
std::vector<Bar> LatestBars(const Market& market, const Issue& issue, Day last, size_t count);

// The splits of a synthetic stock from first to last; none for other issues
// and for files, whose prices are taken as they are.
std::vector<Split> SplitsBetween(const Market& market, const Issue& issue, Day first, Day last);

// The dividend yield of a stock or the current yield of a bond at a price, in
// percent; negative when the issue pays none or the market comes from files.
double YieldPercent(const Market& market, const Issue& issue, double price);

// The price-earnings ratio of a synthetic stock; 0 when there is none.
int PriceEarnings(const Market& market, const Issue& issue);

// A number fixed for the issue, the seed and salt: what news, names and
// profiles are made from, so that they too stay the same from run to run.
uint64_t IssueHash(const Market& market, const Issue& issue, uint64_t salt);

// A number in [0, 1) made from a hash.
double UnitOf(uint64_t hash);

// Mixes a value into a hash.
uint64_t MixHash(uint64_t hash, uint64_t value);

}  // namespace qmhost

#endif  // QM_HOST_MARKET_H_
