// The host's market room (host/market/): the prices behind every database.
// The known universe (universe.h), the synthetic series, events and market
// (synthetic_series.h, synthetic_events.h, synthetic_market.h), market days
// (market_days.h) and terms (market_terms.h), the fixed-income, derived and
// averages pricing (synthetic_derived.h), the headlines' wording
// (news_words.h) and the --data-dir price files (price_files.h). It is the
// bottom room: it uses no other room of the host.
//
// The prices behind every database of the service: a synthetic market made
// from a seed, which prices the universe of known issues (universe.h) on
// any trading day the same way every time, and daily prices read from CSV
// files, one file per symbol, which add their symbols to it (or give a known
// one its prices). Lookups cost the same whatever the date (a synthetic day
// is computed on its own, a file's days are searched by bisection), so pages
// for long lists and long ranges stay cheap.
#ifndef QM_HOST_MARKET_H_
#define QM_HOST_MARKET_H_

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/market/market_days.h"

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
  Day announced = 0;  // the day the board voted it; 0 when a data file does not say
};

// A dividend a data file gives: declared on day, per share in the shares of
// that day.
struct FileDividend {
  Day day = 0;
  double amount = 0;
  Day payable = 0;  // 0 when the file does not say
};

// What the market knows of a file's issue beyond its prices: the terms the
// synthetic market takes from the universe's tables for that kind, from the
// universe when the symbol is known, else from the folder's index.
struct FileTerms {
  std::string name;        // as the headlines write it; empty: made from the symbol
  double load = -1;        // a fund's sales charge, percent of the offer price; -1: not known
  double coupon = -1;      // a bond's or treasury issue's, percent of par a year; -1: not known
  Day maturity = 0;        // a bond's or treasury issue's; 0: not known
  std::string underlying;  // an option's stock (its splits are the option's)
  Day last_day = 0;        // a futures contract's last trading day
};

struct PriceFile {
  IssueClass kind = IssueClass::kStock;
  std::vector<Bar> bars;  // oldest first, one per trading day
  int decimals = 2;       // the most decimals a price in the file needs (2 to 4)
  double tick = 0;        // the price step of its futures root when every price lies on it; 0: decimals
  std::vector<Split> splits;           // oldest first, each on a day of bars
  std::vector<FileDividend> dividends; // oldest first
  FileTerms terms;
};

struct Market {
  uint64_t seed = kDefaultSeed;
  bool from_files = false;                 // files were read (a data folder was given)
  std::map<std::string, PriceFile> files;  // by symbol in capitals; each of its own class
};

// Longest symbol any database takes, without its class prefix.
inline constexpr size_t kSymbolLimit = 9;

// Whether the market lists the issue. Well formed: 1 to kSymbolLimit letters,
// digits, "." or "&" (a futures contract: a root, a month code and two
// digits). Listed: a known issue of its class (universe.h; a contract of a
// known root in a month of its cycle, whatever its year), or a file's
// symbol. Whether a contract trades at a date: TradingSpan.
Listing Lookup(const Market& market, const Issue& issue);

// Decimals the issue's prices are written with.
int PriceDecimals(const Market& market, const Issue& issue);

// The price step of a synthetic issue: 0.01 for a stock or a treasury
// issue, 1/32 for a bond future, 1/8 for a grain or a bond.
double PriceTick(const Market& market, const Issue& issue);

// The issue's prices on day; false on a day without trading (a closed day, a
// date its file lacks, a day outside its TradingSpan). The issue must be
// listed.
[[nodiscard]] bool BarOn(const Market& market, const Issue& issue, Day day, Bar& out);

// The issue's latest prices on or before day; false when there are none
// (a file that starts later).
[[nodiscard]] bool LatestBar(const Market& market, const Issue& issue, Day day, Bar& out);

// The first prices the market has for the issue: a file's first day, a
// futures contract's or a bond's first trading day; false for an issue with
// prices on every day (a stock, say) and for one the market lacks.
[[nodiscard]] bool FirstBar(const Market& market, const Issue& issue, Bar& out);

// The trading days from first to last, both included, oldest first. At most
// limit of them, the latest kept.
std::vector<Bar> BarsBetween(const Market& market, const Issue& issue, Day first, Day last,
                             size_t limit);

// The latest count trading days on or before last, oldest first.
std::vector<Bar> LatestBars(const Market& market, const Issue& issue, Day last, size_t count);

// The splits of a stock, or of an option's stock (its strike and price
// split with it), from first to last: a synthetic stock's, or those of its
// file's splits file; none for other issues.
std::vector<Split> SplitsBetween(const Market& market, const Issue& issue, Day first, Day last);

// YieldOn (market_terms.h) as of the reference day (01/01/2026), for
// callers without a day.
double YieldPercent(const Market& market, const Issue& issue, double price);

// The price-earnings ratio of a synthetic stock at its trend; 0 when there is
// none. PriceEarningsOn (market_terms.h) gives the day's.
int PriceEarnings(const Market& market, const Issue& issue);

// The first and last days a futures contract trades (from its listing to
// its last trading day, the third Friday of its month; a file's from its
// first day) or a bond (from its issue to its maturity). False for an issue
// that trades without end, and for a file's other than a contract.
[[nodiscard]] bool TradingSpan(const Market& market, const Issue& issue, Day& first, Day& last);

// A number fixed for the issue, the seed and salt: what news, names and
// profiles are made from, so that they too stay the same from run to run.
uint64_t IssueHash(const Market& market, const Issue& issue, uint64_t salt);

// A number in [0, 1) made from a hash.
double UnitOf(uint64_t hash);

// Mixes a value into a hash.
uint64_t MixHash(uint64_t hash, uint64_t value);

// Whether symbol has the form of a futures contract: a root of 1 to 3
// letters, a month code (FGHJKMNQUVXZ) and two digits.
bool IsContractSymbol(std::string_view symbol);

// Whether a data file gives the issue's prices.
bool FromFile(const Market& market, const Issue& issue);

// The data file of the issue (of its symbol and class), or nullptr.
const PriceFile* FileOf(const Market& market, const Issue& issue);

// The last prices of an issue's data file; false for an issue without one,
// whose prices go on.
[[nodiscard]] bool LastFileBar(const Market& market, const Issue& issue, Bar& out);

}  // namespace qmhost

#endif  // QM_HOST_MARKET_H_
