// The issues the service knows: the sample package's, the members of the
// four Dow Jones averages and some more, each with what the synthetic market
// prices it from (a price level, a growth, a volatility, a volume, a
// dividend, a sector). A symbol of no table here, and of no data file, is not
// found in any database. synthetic_market.cc and synthetic_derived.cc read
// these tables; the news and the profiles take names and sectors from them.
#ifndef QM_HOST_UNIVERSE_H_
#define QM_HOST_UNIVERSE_H_

#include <cstdint>
#include <span>
#include <string_view>

namespace qmhost {

// 01/01/2026: the tables' levels are the prices around this day.
inline constexpr int32_t kReferenceDay = 20454;

enum class Sector : int8_t {
  kTechnology,
  kIndustrial,
  kEnergy,
  kConsumer,
  kFinance,
  kHealth,
  kAutos,
  kRailroad,
  kAirline,
  kTrucking,
  kUtility,
  kRetail,
  kTelecom,
  kMaterials,
};

struct KnownStock {
  std::string_view symbol;
  std::string_view name;  // as the news writes it
  Sector sector;
  double price;     // on the reference day
  double growth;    // of the trend, a year (log)
  double sigma;     // daily volatility
  double beta;      // to the market's moves
  double volume;    // usual shares a day on the reference day
  double dividend;  // yearly dividend over the trend price, percent; 0: none
  double pe;        // trend price over a year's earnings
};

struct KnownFund {
  std::string_view symbol;
  std::string_view name;
  double nav;     // net asset value on the reference day
  double load;    // sales charge, percent of the offer price; 0: no load
  double growth;  // a year (log)
  double beta;
  double sigma;   // daily, of its own beside the market's
};

// A corporate bond: coupon in percent of par, paid twice a year, from the
// month it was issued to the month it matures; it yields spread (percent)
// over the 10-year treasury.
struct KnownBond {
  std::string_view symbol;
  double coupon;
  int issued_year, issued_month;
  int maturity_year, maturity_month;
  double spread;
};

// A treasury note or bond on the run: a new one is sold every quarter at a
// coupon near the day's yield for its term; its yield is the 10-year's plus
// spread (percent).
struct KnownTreasury {
  std::string_view symbol;
  int term_years;
  double spread;
};

// A listed option, its symbol as the exchanges wrote them: the stock, a
// month letter (A to L calls expiring January to December, M to X puts), a
// strike letter (A 5 to T 100, in fives; U 7.5, V 12.5, W 17.5, X 22.5, Y
// 27.5, Z 32.5), the strike's hundreds left out. A series expires on the
// third Friday of its month each year.
struct KnownOption {
  std::string_view symbol;
  std::string_view underlying;  // a known stock
};

enum class OptionRight : int8_t { kCall = 1, kPut = 2 };

// What an option's symbol says: call or put, the month it expires in, and
// the strike less its hundreds. False for a symbol that is not the stock's
// and two such letters.
struct OptionCode {
  OptionRight right = OptionRight::kCall;
  int month = 0;
  double strike_digits = 0;
};
[[nodiscard]] bool ReadOptionCode(const KnownOption& option, OptionCode& out);

struct KnownIndex {
  std::string_view symbol;
  std::string_view name;
  double level;  // on the reference day
  double growth;
  double beta;
  double sigma;  // daily, of its own
};

// What a futures root's contracts are priced from.
enum class Underlying : int8_t {
  kIndex,      // a cash index (underlying_symbol)
  kAverage,    // a Dow Jones average
  kLongBond,   // a 6% 20-year bond at the 30-year treasury yield
  kNote,       // a 6% 10-year note at the 10-year treasury yield
  kCommodity,  // a spot price of its own
};

struct FuturesRoot {
  std::string_view root;
  std::string_view name;
  Underlying underlying;
  std::string_view underlying_symbol;  // for kIndex and kAverage
  std::string_view months;             // month codes of its contracts
  int listed_months;                   // how long before expiry a contract is listed
  double tick;
  int decimals;
  double level;   // a commodity's spot on the reference day
  double growth;  // a commodity's
  double sigma;   // a commodity's daily volatility
  double carry;   // usual carry, a year: contango above 0, backwardation below
  double carry_swing;  // how far the carry wanders from it
  double volume;       // the front contract's usual contracts a day
  double interest;     // the front contract's usual open interest
};

struct KnownAverage {
  std::string_view symbol;
  std::string_view name;
  double level;  // on the reference day
  std::span<const std::string_view> members;  // known stocks
};

std::span<const KnownStock> KnownStocks();
std::span<const KnownFund> KnownFunds();
std::span<const KnownBond> KnownBonds();
std::span<const KnownTreasury> KnownTreasuries();
std::span<const KnownOption> KnownOptions();
std::span<const KnownIndex> KnownIndexes();
std::span<const FuturesRoot> FuturesRoots();
std::span<const KnownAverage> KnownAverages();

// The entry of symbol (in capitals), or nullptr.
const KnownStock* FindStock(std::string_view symbol);
const KnownFund* FindFund(std::string_view symbol);
const KnownBond* FindBond(std::string_view symbol);
const KnownTreasury* FindTreasury(std::string_view symbol);
const KnownOption* FindOption(std::string_view symbol);
const KnownIndex* FindIndex(std::string_view symbol);
const FuturesRoot* FindRoot(std::string_view root);
const KnownAverage* FindAverage(std::string_view symbol);

// The month codes of futures contracts, January to December.
inline constexpr std::string_view kMonthCodes = "FGHJKMNQUVXZ";

}  // namespace qmhost

#endif  // QM_HOST_UNIVERSE_H_
