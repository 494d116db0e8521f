#include "host/market/price_files.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/market/market_terms.h"

namespace qmhost {
namespace {

Day Iso(const char* text) {
  Day d = 0;
  EXPECT_TRUE(ParseIsoDate(text, d)) << text;
  return d;
}

// A folder of price files that goes away with the test.
class PriceFolder {
 public:
  PriceFolder() {
    path_ = std::filesystem::temp_directory_path() /
            ("qmhost_market_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++));
    std::filesystem::create_directories(path_);
  }
  ~PriceFolder() { std::filesystem::remove_all(path_); }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(path_ / name, std::ios::binary) << text;
  }
  std::string path() const { return path_.string(); }

 private:
  static inline int counter_ = 0;
  std::filesystem::path path_;
};

constexpr const char* kHeader = "date,open,high,low,close,volume,open_interest\n";

TEST(PriceFilesTest, PriceFilesGiveTheirDaysAndAddTheirSymbols) {
  PriceFolder folder;
  folder.Write("ibm.csv", std::string(kHeader) +
                              "2026-12-22,120.5,123.25,119.75,122.125,4523100,\n"
                              "2026-12-19,1,2,0.5,1.5,100,0\n"  // a Saturday: files are taken as they are
                              "2026-12-18,118,121,117.5,120,3000000,7\r\n");
  folder.Write("SPZ26.CSV", std::string(kHeader) + "2026-12-22,4800,4830,4790,4812.5,120000,450000\n");
  folder.Write("newco.csv", std::string(kHeader) + "2026-12-22,10,11,9,10.5,1000,\n");
  folder.Write("notes.txt", "not a price file");
  Market m;
  std::string error;
  ASSERT_TRUE(LoadPriceFiles(folder.path(), m, error)) << error;
  EXPECT_EQ(Lookup(m, {IssueClass::kStock, "IBM"}), Listing::kListed);
  EXPECT_EQ(Lookup(m, {IssueClass::kStock, "NEWCO"}), Listing::kListed);
  EXPECT_EQ(Lookup(m, {IssueClass::kStock, "NOTES"}), Listing::kUnknown);
  EXPECT_EQ(Lookup(m, {IssueClass::kStock, "ZZZ9"}), Listing::kUnknown);
  // The known issues without a file keep their synthetic prices.
  Bar dec;
  EXPECT_EQ(Lookup(m, {IssueClass::kStock, "DEC"}), Listing::kListed);
  EXPECT_TRUE(BarOn(m, {IssueClass::kStock, "DEC"}, Iso("2026-12-22"), dec));
  EXPECT_EQ(Lookup(m, {IssueClass::kFuture, "SPZ26"}), Listing::kListed);
  EXPECT_EQ(PriceDecimals(m, {IssueClass::kStock, "IBM"}), 3);
  EXPECT_EQ(PriceDecimals(m, {IssueClass::kFuture, "SPZ26"}), 2);

  Bar b;
  ASSERT_TRUE(BarOn(m, {IssueClass::kStock, "IBM"}, Iso("2026-12-22"), b));
  EXPECT_DOUBLE_EQ(b.open, 120.5);
  EXPECT_DOUBLE_EQ(b.high, 123.25);
  EXPECT_DOUBLE_EQ(b.low, 119.75);
  EXPECT_DOUBLE_EQ(b.close, 122.125);
  EXPECT_EQ(b.volume, 4523100);
  EXPECT_EQ(b.open_interest, 0);
  EXPECT_FALSE(BarOn(m, {IssueClass::kStock, "IBM"}, Iso("2026-12-21"), b));
  ASSERT_TRUE(LatestBar(m, {IssueClass::kStock, "IBM"}, Iso("2026-12-21"), b));
  EXPECT_EQ(b.day, Iso("2026-12-19"));
  EXPECT_FALSE(LatestBar(m, {IssueClass::kStock, "IBM"}, Iso("2026-12-17"), b));
  const std::vector<Bar> all =
      BarsBetween(m, {IssueClass::kStock, "IBM"}, Iso("2026-01-01"), Iso("2026-12-31"), 2);
  ASSERT_EQ(all.size(), 2u);  // the latest two kept
  EXPECT_EQ(all[0].day, Iso("2026-12-19"));
  EXPECT_EQ(all[1].day, Iso("2026-12-22"));
  EXPECT_TRUE(SplitsBetween(m, {IssueClass::kStock, "IBM"}, Iso("1970-01-01"), Iso("2059-01-01")).empty());
  // A file's prices come without dividends or earnings.
  EXPECT_LT(YieldOn(m, {IssueClass::kStock, "IBM"}, Iso("2026-12-22"), 122.125), 0);
  EXPECT_EQ(PriceEarningsOn(m, {IssueClass::kStock, "IBM"}, Iso("2026-12-22"), 122.125), 0);
}

TEST(PriceFilesTest, MalformedPriceFilesAreRefusedWithFileAndLine) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"day,open,high,low,close,volume,open_interest\n", "IBM.csv:1: the header"},
      {"date,open,high,low,close,volume,open_interest\n2026-12-22,1,2,0.5,1.5\n", "IBM.csv:2: seven"},
      {"date,open,high,low,close,volume,open_interest\n12/22/26,1,2,0.5,1.5,100,0\n", "IBM.csv:2: the date"},
      {"date,open,high,low,close,volume,open_interest\n2026-12-22,1,x,0.5,1.5,100,0\n", "IBM.csv:2: not a price"},
      {"date,open,high,low,close,volume,open_interest\n\n2026-12-22,1,2,0.5,1.5,-5,0\n", "IBM.csv:3: not a volume"},
      {"date,open,high,low,close,volume,open_interest\n2026-12-22,1,2,0.5,1.5,1,0\n2026-12-22,1,2,0.5,1.5,1,0\n",
       "given twice"},
      {"", "IBM.csv:1: the file is empty"},
  };
  for (const Case& c : cases) {
    PriceFolder folder;
    folder.Write("IBM.csv", c.text);
    Market m;
    std::string error;
    EXPECT_FALSE(LoadPriceFiles(folder.path(), m, error)) << c.expected;
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
  Market m;
  std::string error;
  EXPECT_FALSE(LoadPriceFiles("/nonexistent/qmhost/folder", m, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace qmhost
