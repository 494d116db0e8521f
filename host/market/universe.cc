/*
 * Holds the fixed list of issues the synthetic market knows, as compile-time tables, and finds
 * rows in them by symbol. The tables refer to one another by symbol text: options name their
 * stock, averages list their member stocks, and index and average futures name what they follow.
 * Nothing here checks that those names exist. Lookups return pointers into the tables, which last
 * as long as the program, or null when no row matches. An option's row holds no month or strike,
 * so ReadOptionCode takes them from the last two letters of its symbol.
 */
#include "host/market/universe.h"

#include <algorithm>

namespace qmhost {

namespace {

using S = Sector;

// Levels are of the reference day; growth is the trend's yearly log growth.
// A stock whose trend grows faster than 3 % a year splits 2 for 1 whenever
// its trend doubles (see synthetic_market.cc), so even the fast ones stay
// in a band around their level.
constexpr KnownStock kStocks[] = {
    // The Dow Jones industrials.
    {"IBM", "INTL BUSINESS MACHINES", S::kTechnology, 160, 0.05, 0.013, 0.9, 4.5e6, 3.8, 21},
    {"MSFT", "MICROSOFT CORP", S::kTechnology, 420, 0.12, 0.015, 1.1, 2.2e7, 0.8, 34},
    {"GE", "GENERAL ELECTRIC CO", S::kIndustrial, 180, 0.07, 0.016, 1.1, 6e6, 0.8, 30},
    {"XOM", "EXXON MOBIL CORP", S::kEnergy, 110, 0.03, 0.014, 0.8, 1.6e7, 3.5, 14},
    {"GM", "GENERAL MOTORS CORP", S::kAutos, 55, 0.03, 0.019, 1.2, 1.1e7, 0.9, 6},
    {"AA", "ALCOA INC", S::kMaterials, 40, 0.02, 0.024, 1.4, 5e6, 1.0, 15},
    {"MMM", "MINNESOTA MINING & MFG", S::kIndustrial, 130, 0.04, 0.013, 0.9, 3.5e6, 2.2, 17},
    {"BA", "BOEING CO", S::kIndustrial, 200, 0.06, 0.019, 1.2, 8e6, 0, 40},
    {"CAT", "CATERPILLAR INC", S::kIndustrial, 350, 0.07, 0.017, 1.1, 2.8e6, 1.6, 17},
    {"CVX", "CHEVRON CORP", S::kEnergy, 150, 0.03, 0.014, 0.8, 8e6, 4.4, 15},
    {"KO", "COCA-COLA CO", S::kConsumer, 65, 0.04, 0.009, 0.6, 1.3e7, 3.0, 24},
    {"DD", "DU PONT DE NEMOURS", S::kMaterials, 75, 0.03, 0.015, 1.0, 2.5e6, 2.1, 20},
    {"DIS", "WALT DISNEY CO", S::kConsumer, 110, 0.05, 0.016, 1.1, 8e6, 0.9, 25},
    {"HD", "HOME DEPOT INC", S::kRetail, 380, 0.07, 0.013, 1.0, 3.5e6, 2.4, 25},
    {"HON", "HONEYWELL INTL", S::kIndustrial, 210, 0.05, 0.012, 0.9, 3e6, 2.1, 24},
    {"INTC", "INTEL CORP", S::kTechnology, 30, 0.03, 0.025, 1.3, 4e7, 1.5, 25},
    {"JNJ", "JOHNSON & JOHNSON", S::kHealth, 160, 0.04, 0.010, 0.6, 7e6, 3.1, 16},
    {"JPM", "J.P. MORGAN CHASE", S::kFinance, 240, 0.07, 0.014, 1.1, 9e6, 2.1, 13},
    {"MCD", "MCDONALD'S CORP", S::kConsumer, 290, 0.05, 0.010, 0.7, 3e6, 2.4, 25},
    {"MRK", "MERCK & CO", S::kHealth, 100, 0.04, 0.013, 0.6, 9e6, 3.2, 15},
    {"PG", "PROCTER & GAMBLE", S::kConsumer, 165, 0.04, 0.009, 0.6, 7e6, 2.5, 26},
    {"T", "AT&T INC", S::kTelecom, 25, 0.01, 0.012, 0.7, 3.5e7, 4.5, 11},
    {"VZ", "VERIZON COMMUNICATIONS", S::kTelecom, 42, 0.01, 0.011, 0.6, 1.8e7, 6.4, 10},
    {"WMT", "WAL-MART STORES", S::kRetail, 90, 0.08, 0.011, 0.7, 1.6e7, 1.0, 36},
    {"AXP", "AMERICAN EXPRESS CO", S::kFinance, 280, 0.07, 0.015, 1.2, 3e6, 1.0, 20},
    {"CSCO", "CISCO SYSTEMS", S::kTechnology, 60, 0.05, 0.015, 1.0, 2e7, 2.7, 23},
    {"AAPL", "APPLE INC", S::kTechnology, 230, 0.11, 0.016, 1.2, 5e7, 0.4, 33},
    {"UNH", "UNITEDHEALTH GROUP", S::kHealth, 500, 0.07, 0.015, 0.8, 3.5e6, 1.7, 21},
    {"GS", "GOLDMAN SACHS GROUP", S::kFinance, 550, 0.07, 0.017, 1.3, 2.5e6, 2.0, 15},
    {"NKE", "NIKE INC", S::kConsumer, 75, 0.06, 0.017, 1.0, 1e7, 2.0, 28},
    // The transportation average.
    {"UNP", "UNION PACIFIC CORP", S::kRailroad, 230, 0.06, 0.013, 1.0, 3e6, 2.3, 21},
    {"CSX", "CSX CORP", S::kRailroad, 35, 0.06, 0.014, 1.0, 1.1e7, 1.4, 19},
    {"NSC", "NORFOLK SOUTHERN", S::kRailroad, 250, 0.05, 0.014, 1.0, 1.3e6, 2.2, 20},
    {"FDX", "FEDEX CORP", S::kTrucking, 260, 0.05, 0.018, 1.2, 1.8e6, 2.0, 15},
    {"UPS", "UNITED PARCEL SERVICE", S::kTrucking, 110, 0.03, 0.014, 0.9, 4e6, 5.5, 16},
    {"DAL", "DELTA AIR LINES", S::kAirline, 55, 0.05, 0.024, 1.4, 9e6, 1.1, 8},
    {"UAL", "UAL CORP", S::kAirline, 90, 0.05, 0.028, 1.5, 6e6, 0, 9},
    {"LUV", "SOUTHWEST AIRLINES", S::kAirline, 32, 0.03, 0.021, 1.2, 7e6, 2.2, 30},
    {"AMR", "AMR CORP", S::kAirline, 15, 0.02, 0.030, 1.5, 2e7, 0, 10},
    {"JBHT", "J.B. HUNT TRANSPORT", S::kTrucking, 170, 0.06, 0.017, 1.1, 9e5, 1.0, 28},
    {"CHRW", "C.H. ROBINSON WORLDWIDE", S::kTrucking, 100, 0.05, 0.016, 0.9, 1.3e6, 2.4, 25},
    {"EXPD", "EXPEDITORS INTL", S::kTrucking, 125, 0.05, 0.015, 0.9, 1.2e6, 1.2, 22},
    {"R", "RYDER SYSTEM", S::kTrucking, 160, 0.05, 0.016, 1.1, 4e5, 2.1, 13},
    {"MATX", "MATSON INC", S::kTrucking, 130, 0.05, 0.018, 1.0, 3e5, 1.0, 11},
    {"ALK", "ALASKA AIR GROUP", S::kAirline, 50, 0.04, 0.024, 1.3, 2.5e6, 0, 14},
    {"KEX", "KIRBY CORP", S::kTrucking, 110, 0.05, 0.016, 1.0, 5e5, 0, 20},
    {"LSTR", "LANDSTAR SYSTEM", S::kTrucking, 150, 0.05, 0.014, 0.9, 4e5, 1.0, 25},
    {"ODFL", "OLD DOMINION FREIGHT", S::kTrucking, 170, 0.10, 0.018, 1.1, 1.5e6, 0.6, 30},
    {"UBER", "UBER TECHNOLOGIES", S::kTrucking, 80, 0.10, 0.025, 1.3, 1.8e7, 0, 30},
    {"GATX", "GATX CORP", S::kRailroad, 160, 0.04, 0.014, 0.9, 2.5e5, 1.5, 20},
    // The utility average.
    {"AEP", "AMERICAN ELECTRIC POWER", S::kUtility, 100, 0.03, 0.011, 0.5, 3e6, 3.6, 18},
    {"ED", "CONSOLIDATED EDISON", S::kUtility, 95, 0.02, 0.010, 0.4, 2e6, 3.5, 17},
    {"D", "DOMINION RESOURCES", S::kUtility, 55, 0.02, 0.012, 0.5, 4e6, 4.9, 18},
    {"DUK", "DUKE ENERGY", S::kUtility, 110, 0.03, 0.010, 0.5, 3e6, 3.8, 19},
    {"EIX", "EDISON INTL", S::kUtility, 60, 0.02, 0.015, 0.6, 2.5e6, 5.2, 12},
    {"EXC", "EXELON CORP", S::kUtility, 42, 0.03, 0.012, 0.5, 6e6, 3.7, 16},
    {"FE", "FIRSTENERGY CORP", S::kUtility, 40, 0.03, 0.011, 0.5, 3e6, 4.2, 17},
    {"NEE", "NEXTERA ENERGY", S::kUtility, 75, 0.06, 0.014, 0.7, 9e6, 2.8, 24},
    {"PCG", "PACIFIC GAS & ELECTRIC", S::kUtility, 17, 0.02, 0.018, 0.7, 1.5e7, 0.6, 11},
    {"PEG", "PUBLIC SERVICE ENTERPRISE", S::kUtility, 85, 0.04, 0.012, 0.5, 3e6, 2.9, 21},
    {"SO", "SOUTHERN CO", S::kUtility, 85, 0.03, 0.010, 0.4, 4.5e6, 3.4, 20},
    {"SRE", "SEMPRA ENERGY", S::kUtility, 85, 0.04, 0.012, 0.5, 2.5e6, 3.0, 17},
    {"XEL", "XCEL ENERGY", S::kUtility, 70, 0.04, 0.011, 0.4, 3.5e6, 3.2, 20},
    {"AES", "AES CORP", S::kUtility, 13, 0.02, 0.020, 0.8, 1e7, 5.4, 8},
    {"AWK", "AMERICAN WATER WORKS", S::kUtility, 125, 0.05, 0.011, 0.4, 1.2e6, 2.4, 25},
    // Others.
    {"DEC", "DIGITAL EQUIPMENT CORP", S::kTechnology, 120, 0.04, 0.018, 1.1, 2e6, 0, 22},
    {"BRK.B", "BERKSHIRE HATHAWAY", S::kFinance, 480, 0.08, 0.009, 0.8, 4e6, 0, 22},
    {"AMZN", "AMAZON.COM INC", S::kRetail, 220, 0.12, 0.019, 1.2, 4e7, 0, 40},
    {"F", "FORD MOTOR CO", S::kAutos, 11, 0.01, 0.018, 1.2, 6e7, 5.4, 8},
    {"ORCL", "ORACLE CORP", S::kTechnology, 190, 0.09, 0.019, 1.1, 1e7, 1.0, 35},
    {"PFE", "PFIZER INC", S::kHealth, 26, 0.02, 0.013, 0.6, 3.5e7, 6.5, 12},
    {"WFC", "WELLS FARGO & CO", S::kFinance, 75, 0.05, 0.016, 1.1, 1.5e7, 2.1, 13},
};

// A fund's growth is that of its asset value, what is left of its returns
// after it has paid out its dividends and gains.
constexpr KnownFund kFunds[] = {
    {"FMAGX", "FIDELITY MAGELLAN", 14.5, 3.0, 0.03, 1.05, 0.003},
    {"VFINX", "VANGUARD 500 INDEX", 600, 0, 0.05, 1.0, 0.0005},
    {"AGTHX", "GROWTH FUND OF AMERICA", 80, 5.75, 0.03, 1.05, 0.003},
    {"AIVSX", "INVESTMENT CO OF AMERICA", 60, 5.75, 0.025, 0.95, 0.0025},
    {"FCNTX", "FIDELITY CONTRAFUND", 22, 0, 0.035, 1.0, 0.003},
    {"PRGFX", "T. ROWE PRICE GROWTH", 100, 0, 0.03, 1.1, 0.004},
    {"VWELX", "VANGUARD WELLINGTON", 45, 0, 0.02, 0.65, 0.002},
    {"DODGX", "DODGE & COX STOCK", 280, 0, 0.03, 0.95, 0.003},
    {"JANSX", "JANUS FUND", 45, 0, 0.03, 1.15, 0.004},
};

// After the symbol come the coupon, the year and month of issue, and the year and month of
// maturity. SyntheticSpan takes a bond's trading days from these dates, so T8.75 starts in June
// 1991 and ends before it matures in June 2031. The coupon also appears in the symbol, which is
// matched only as text here, so the two must be kept in step by hand.
constexpr KnownBond kBonds[] = {
    {"T8.75", 8.75, 1991, 6, 2031, 6, 1.0},     // AT&T 8 3/4s of 2031
    {"IBM7.125", 7.125, 1996, 12, 2096, 12, 1.6},  // IBM's hundred-year bond
    {"GE6.75", 6.75, 2002, 3, 2032, 3, 0.8},
    {"XOM2.61", 2.61, 2020, 10, 2030, 10, 0.4},
    {"MSFT3.5", 3.5, 2012, 11, 2042, 11, 0.5},
    {"JPM4.25", 4.25, 2017, 10, 2047, 10, 1.0},
};

// The last number is the spread in percentage points against the 10-year note, whose own row has
// 0. With the note at 4.2 %, TB2Y sits near 4.2 - 0.45 = 3.75 %. TreasuryYield also keys its small
// extra wander by the spread, so two rows with equal spreads would get the same yield every day.
constexpr KnownTreasury kTreasuries[] = {
    {"TB2Y", 2, -0.45},
    {"TB3Y", 3, -0.38},
    {"TB5Y", 5, -0.25},
    {"TB7Y", 7, -0.12},
    {"TB10Y", 10, 0},
    {"TB30Y", 30, 0.35},
};

// Each symbol must be the stock's symbol, one month letter and one strike letter, or
// ReadOptionCode refuses it. IBMAL is a January call with strike digits 60. The stock must also be
// in kStocks: SyntheticSplits looks it up there and reports no splits when it is missing.
constexpr KnownOption kOptions[] = {
    {"IBMAL", "IBM"}, {"IBMAP", "IBM"}, {"IBMMN", "IBM"}, {"GEFR", "GE"},   {"GERP", "GE"},
    {"XOMDV", "XOM"}, {"XOMPT", "XOM"}, {"KOFM", "KO"},   {"BAGT", "BA"},   {"CATLT", "CAT"},
    {"TAE", "T"},
};

// The numbers are the level, the growth, the beta to the market factor and the index's own sigma.
// SPX has sigma 0, so IndexLogValue adds no noise of its own and the index follows its trend and
// the market factor alone. NDX turns a market move of 1 % into about 1.25 %, before its own noise.
constexpr KnownIndex kIndexes[] = {
    {"SPX", "S&P 500 INDEX", 6000, 0.07, 1.0, 0.0},
    {"OEX", "S&P 100 INDEX", 2900, 0.07, 1.0, 0.002},
    {"NDX", "NASDAQ 100 INDEX", 21000, 0.10, 1.25, 0.004},
    {"NYA", "NYSE COMPOSITE INDEX", 20000, 0.05, 0.95, 0.002},
};

using U = Underlying;

// The capitals list delivery months in the usual futures letters: HMUZ is March, June, September
// and December. Decimals must be enough to write one tick, as 1/32 is 0.03125 and needs five. The
// three numbers after them, level, growth and sigma, are 0 where the price follows an index,
// average or bond. CommodityLogValue takes the log of level, so it has a meaning only for the
// kCommodity rows.
constexpr FuturesRoot kRoots[] = {
    {"SP", "S&P 500", U::kIndex, "SPX", "HMUZ", 15, 0.1, 2, 0, 0, 0, 0.02, 0.01, 30000, 80000},
    {"DJ", "DOW JONES INDUSTRIALS", U::kAverage, "IND", "HMUZ", 15, 1, 0, 0, 0, 0, 0.02, 0.01, 20000,
     60000},
    {"US", "TREASURY BONDS", U::kLongBond, "", "HMUZ", 15, 1.0 / 32, 5, 0, 0, 0, -0.01, 0.01, 300000,
     1500000},
    {"TY", "10-YEAR TREASURY NOTES", U::kNote, "", "HMUZ", 15, 1.0 / 32, 5, 0, 0, 0, -0.01, 0.01,
     900000, 3000000},
    {"C", "CORN", U::kCommodity, "", "HKNUZ", 24, 1.0 / 8, 3, 440, 0.02, 0.015, 0.04, 0.04, 250000,
     900000},
    {"W", "WHEAT", U::kCommodity, "", "HKNUZ", 24, 1.0 / 8, 3, 550, 0.02, 0.018, 0.05, 0.04, 80000,
     300000},
    {"S", "SOYBEANS", U::kCommodity, "", "FHKNQUX", 24, 1.0 / 8, 3, 1050, 0.02, 0.013, 0.02, 0.04,
     150000, 600000},
    {"GC", "GOLD", U::kCommodity, "", "GJMQVZ", 24, 0.1, 1, 3000, 0.05, 0.011, 0.045, 0.01, 200000,
     500000},
    {"SI", "SILVER", U::kCommodity, "", "FHKNUZ", 24, 0.005, 3, 35, 0.04, 0.018, 0.045, 0.01, 60000,
     150000},
    {"HG", "COPPER", U::kCommodity, "", "HKNUZ", 24, 0.0005, 4, 4.5, 0.03, 0.015, 0.02, 0.03, 60000,
     200000},
    {"CL", "CRUDE OIL", U::kCommodity, "", "FGHJKMNQUVXZ", 24, 0.01, 2, 65, 0.02, 0.022, 0, 0.06,
     500000, 1500000},
    {"NG", "NATURAL GAS", U::kCommodity, "", "FGHJKMNQUVXZ", 24, 0.001, 3, 3.5, 0.02, 0.03, 0.06, 0.06,
     300000, 900000},
};

// These 30 symbols, the 20 transports and the 15 utilities are written out again in kComposite, so
// a member changed in one list must be changed there too. Each also needs its row in kStocks.
constexpr std::string_view kIndustrials[] = {
    "IBM", "MSFT", "GE",  "XOM", "GM",  "AA", "MMM", "BA",  "CAT", "CVX", "KO",   "DD",   "DIS", "HD",  "HON",
    "INTC", "JNJ", "JPM", "MCD", "MRK", "PG", "T",   "VZ",  "WMT", "AXP", "CSCO", "AAPL", "UNH", "GS",  "NKE"};
constexpr std::string_view kTransports[] = {"UNP",  "CSX",  "NSC", "FDX",  "UPS", "DAL",  "UAL",
                                            "LUV",  "AMR",  "JBHT", "CHRW", "EXPD", "R",   "MATX",
                                            "ALK",  "KEX",  "LSTR", "ODFL", "UBER", "GATX"};
constexpr std::string_view kUtilities[] = {"AEP", "ED",  "D",   "DUK", "EIX", "EXC", "FE", "NEE",
                                           "PCG", "PEG", "SO",  "SRE", "XEL", "AES", "AWK"};
// The composite: the three averages' members together.
constexpr std::string_view kComposite[] = {
    "IBM",  "MSFT", "GE",   "XOM",  "GM",  "AA",   "MMM",  "BA",   "CAT",  "CVX", "KO",  "DD",  "DIS",
    "HD",   "HON",  "INTC", "JNJ",  "JPM", "MCD",  "MRK",  "PG",   "T",    "VZ",  "WMT", "AXP", "CSCO",
    "AAPL", "UNH",  "GS",   "NKE",  "UNP", "CSX",  "NSC",  "FDX",  "UPS",  "DAL", "UAL", "LUV", "AMR",
    "JBHT", "CHRW", "EXPD", "R",    "MATX", "ALK", "KEX",  "LSTR", "ODFL", "UBER", "GATX", "AEP", "ED",
    "D",    "DUK",  "EIX",  "EXC",  "FE",  "NEE",  "PCG",  "PEG",  "SO",   "SRE", "XEL", "AES", "AWK"};

// Each row takes its members from an array above, and the lists differ in length: 30, 20, 15 and
// 65. The DJ futures row refers to IND by its symbol, so renaming it here would break that link.
constexpr KnownAverage kAverages[] = {
    {"IND", "DOW JONES INDUSTRIAL AVERAGE", 44000, kIndustrials},
    {"TRN", "DOW JONES TRANSPORTATION AVERAGE", 16000, kTransports},
    {"UTL", "DOW JONES UTILITY AVERAGE", 1050, kUtilities},
    {"65", "DOW JONES 65 STOCK COMPOSITE AVERAGE", 14000, kComposite},
};

// Compares the whole symbol, case included, and returns the first match, so a duplicate further
// down is never reached. The key picks the field to compare, since futures rows are named by root
// and the others by symbol. Callers pass a span because T cannot be deduced from a plain array
// such as kStocks.
template <typename T, typename Key>
const T* Find(std::span<const T> table, std::string_view symbol, Key key) {
  const auto it = std::find_if(table.begin(), table.end(), [&](const T& t) { return key(t) == symbol; });
  return it == table.end() ? nullptr : &*it;
}

}  // namespace

// These views give the rows in table order without copying them.
std::span<const KnownStock> KnownStocks() { return kStocks; }
std::span<const KnownFund> KnownFunds() { return kFunds; }
std::span<const KnownBond> KnownBonds() { return kBonds; }
std::span<const KnownTreasury> KnownTreasuries() { return kTreasuries; }
std::span<const KnownOption> KnownOptions() { return kOptions; }
std::span<const KnownIndex> KnownIndexes() { return kIndexes; }
std::span<const FuturesRoot> FuturesRoots() { return kRoots; }
std::span<const KnownAverage> KnownAverages() { return kAverages; }

// The caller must already know the class: T is found here but not by FindRoot, while S is a root
// and not a stock.
const KnownStock* FindStock(std::string_view s) {
  return Find(KnownStocks(), s, [](const KnownStock& t) { return t.symbol; });
}
const KnownFund* FindFund(std::string_view s) {
  return Find(KnownFunds(), s, [](const KnownFund& t) { return t.symbol; });
}
const KnownBond* FindBond(std::string_view s) {
  return Find(KnownBonds(), s, [](const KnownBond& t) { return t.symbol; });
}
const KnownTreasury* FindTreasury(std::string_view s) {
  return Find(KnownTreasuries(), s, [](const KnownTreasury& t) { return t.symbol; });
}
const KnownOption* FindOption(std::string_view s) {
  return Find(KnownOptions(), s, [](const KnownOption& t) { return t.symbol; });
}
const KnownIndex* FindIndex(std::string_view s) {
  return Find(KnownIndexes(), s, [](const KnownIndex& t) { return t.symbol; });
}
// Takes the root alone, without a month or year. S, SI and SP stay distinct because the whole text
// is compared.
const FuturesRoot* FindRoot(std::string_view s) {
  return Find(FuturesRoots(), s, [](const FuturesRoot& t) { return t.root; });
}
// Splits the symbol into stock, month letter and strike letter. The result is written only after
// all the checks pass, so on false the caller's out is unchanged.
bool ReadOptionCode(const KnownOption& option, OptionCode& out) {
  const std::string_view s = option.symbol;
  // Exactly two letters must follow the stock's symbol, which also keeps the indexing below in
  // range.
  if (s.size() != option.underlying.size() + 2 || s.substr(0, option.underlying.size()) != option.underlying)
    return false;
  const char month = s[s.size() - 2];
  const char strike = s.back();
  // Months use 24 letters, A to L for calls and M to X for puts, so Y and Z are refused, while
  // strikes use all 26. The strike check also keeps the index into kHalves between 0 and 5.
  if (month < 'A' || month > 'X' || strike < 'A' || strike > 'Z') return false;
  out.right = month <= 'L' ? OptionRight::kCall : OptionRight::kPut;
  // The remainder folds calls and puts onto the same twelve months: D gives 3 % 12 + 1 = 4 and P
  // gives 15 % 12 + 1 = 4, both April.
  out.month = (month - 'A') % 12 + 1;
  static constexpr double kHalves[] = {7.5, 12.5, 17.5, 22.5, 27.5, 32.5};
  // A to T step by 5 and keep only the last two digits: L gives 60, and T gives 100 % 100 = 0. An
  // A may thus stand for 5, 105 or 205, which the letter alone cannot settle. U to Z pick from the
  // halves, V being 12.5.
  out.strike_digits = strike <= 'T' ? (strike - 'A' + 1) * 5 % 100 : kHalves[strike - 'U'];
  return true;
}

// The composite's symbol is the text 65, matched like the others and not read as a number.
const KnownAverage* FindAverage(std::string_view s) {
  return Find(KnownAverages(), s, [](const KnownAverage& t) { return t.symbol; });
}

}  // namespace qmhost
