/*
 * Tests the built-in symbol tables against each other: symbols must be unique within the tables
 * checked, averages and options must refer to known stocks, and option symbols must decode to the
 * right, month and strike they spell. The last test goes through Lookup with a default Market
 * instead of reading the tables, so it also covers how a symbol is classed as listed, unknown or
 * malformed.
 */
#include "host/market/universe.h"

#include <set>
#include <string>
#include <string_view>

#include "gtest/gtest.h"
#include "host/market/market.h"

namespace qmhost {
namespace {

// T is deduced from the span, and key picks the field to compare, because futures roots are keyed
// by root and the other tables by symbol. The set keeps views, not copies, so key must return text
// that outlives the loop.
template <typename T, typename Key>
void ExpectNoSymbolTwice(std::span<const T> table, Key key, const char* what) {
  std::set<std::string_view> seen;
  for (const T& t : table) EXPECT_TRUE(seen.insert(key(t)).second) << what << " " << key(t);
}

TEST(UniverseTest, NoTableHoldsASymbolTwice) {
  ExpectNoSymbolTwice(KnownStocks(), [](const KnownStock& t) { return t.symbol; }, "stock");
  ExpectNoSymbolTwice(KnownFunds(), [](const KnownFund& t) { return t.symbol; }, "fund");
  ExpectNoSymbolTwice(KnownBonds(), [](const KnownBond& t) { return t.symbol; }, "bond");
  ExpectNoSymbolTwice(KnownTreasuries(), [](const KnownTreasury& t) { return t.symbol; }, "treasury");
  ExpectNoSymbolTwice(KnownOptions(), [](const KnownOption& t) { return t.symbol; }, "option");
  ExpectNoSymbolTwice(KnownIndexes(), [](const KnownIndex& t) { return t.symbol; }, "index");
  ExpectNoSymbolTwice(FuturesRoots(), [](const FuturesRoot& t) { return t.root; }, "root");
}

TEST(UniverseTest, AveragesAreMadeOfKnownStocksAndTheCompositeOfTheOthers) {
  // A multiset counts a stock once for each of the three averages it is in. As the composite must
  // equal it and may hold no member twice, the three can share no stock, and the composite comes
  // to 30 + 20 + 15 = 65 members.
  std::multiset<std::string_view> three;
  for (const KnownAverage& a : KnownAverages()) {
    std::set<std::string_view> members;
    for (std::string_view m : a.members) {
      EXPECT_NE(FindStock(m), nullptr) << a.symbol << " " << m;
      EXPECT_TRUE(members.insert(m).second) << a.symbol << " holds " << m << " twice";
    }
    if (a.symbol != "65") three.insert(a.members.begin(), a.members.end());
  }
  const KnownAverage* composite = FindAverage("65");
  ASSERT_NE(composite, nullptr);
  EXPECT_EQ(std::multiset<std::string_view>(composite->members.begin(), composite->members.end()), three);
  EXPECT_EQ(FindAverage("IND")->members.size(), 30u);
  EXPECT_EQ(FindAverage("TRN")->members.size(), 20u);
  EXPECT_EQ(FindAverage("UTL")->members.size(), 15u);
}

TEST(UniverseTest, OptionSymbolsReadAsTheirStockMonthAndStrike) {
  // digits is the strike less its hundreds. GERP is GE, then R, the sixth put letter counted from
  // M, so June, then P, the sixteenth strike letter, so 16 * 5 = 80. CATLT ends in T, a strike of
  // 100, which leaves 0.
  struct Case {
    const char* symbol;
    OptionRight right;
    int month;
    double digits;
  } cases[] = {
      {"IBMAP", OptionRight::kCall, 1, 80},  {"IBMAL", OptionRight::kCall, 1, 60},
      {"IBMMN", OptionRight::kPut, 1, 70},   {"GERP", OptionRight::kPut, 6, 80},
      {"XOMDV", OptionRight::kCall, 4, 12.5}, {"CATLT", OptionRight::kCall, 12, 0},
  };
  for (const Case& c : cases) {
    const KnownOption* option = FindOption(c.symbol);
    ASSERT_NE(option, nullptr) << c.symbol;
    OptionCode code;
    ASSERT_TRUE(ReadOptionCode(*option, code)) << c.symbol;
    EXPECT_EQ(code.right, c.right) << c.symbol;
    EXPECT_EQ(code.month, c.month) << c.symbol;
    EXPECT_DOUBLE_EQ(code.strike_digits, c.digits) << c.symbol;
  }
  for (const KnownOption& o : KnownOptions()) {
    OptionCode code;
    EXPECT_TRUE(ReadOptionCode(o, code)) << o.symbol;
    EXPECT_NE(FindStock(o.underlying), nullptr) << o.symbol;
  }
  OptionCode code;
  EXPECT_FALSE(ReadOptionCode({"GEAP", "IBM"}, code));   // not the stock's
  EXPECT_FALSE(ReadOptionCode({"IBMYP", "IBM"}, code));  // no month Y
}

// The issues the sample package and the repository's tests and scripts ask
// the host for must be there; others must not.
TEST(UniverseTest, TheSamplePackagesIssuesAreKnown) {
  const Market market;
  // Futures symbols are a root, a month code and a two-digit year: CLF27 is root CL with F for
  // January, CN27 the one-letter root C with N for July.
  const Issue known[] = {
      {IssueClass::kStock, "IBM"},     {IssueClass::kStock, "MSFT"},    {IssueClass::kStock, "GE"},
      {IssueClass::kFund, "FMAGX"},    {IssueClass::kBond, "T8.75"},    {IssueClass::kOption, "IBMAP"},
      {IssueClass::kTreasury, "TB10Y"}, {IssueClass::kStock, "XOM"},    {IssueClass::kFuture, "CLF27"},
      {IssueClass::kAverage, "IND"},   {IssueClass::kAverage, "UTL"},   {IssueClass::kAverage, "TRN"},
      {IssueClass::kAverage, "65"},    {IssueClass::kFuture, "GCG27"},  {IssueClass::kStock, "DEC"},
      {IssueClass::kStock, "GM"},      {IssueClass::kIndex, "SPX"},     {IssueClass::kFuture, "SPH27"},
      {IssueClass::kFuture, "USH27"},  {IssueClass::kFuture, "CN27"},   {IssueClass::kOption, "IBMAL"},
  };
  for (const Issue& issue : known) EXPECT_EQ(Lookup(market, issue), Listing::kListed) << issue.symbol;
  EXPECT_EQ(Lookup(market, {IssueClass::kStock, "ZZZ9"}), Listing::kUnknown);
  EXPECT_EQ(Lookup(market, {IssueClass::kStock, "A!B"}), Listing::kMalformed);
}

}  // namespace
}  // namespace qmhost
