/*
 * These tests drive the price file reader from CSV text to the market's answers. Most write a
 * temporary folder of files, load it into a fresh Market with LoadPriceFiles, then ask that market
 * for listings, bars, splits, yields and names. The tests of column layouts and of a fund's single
 * price skip the folder and hand text straight to ReadPriceText. Bad input goes through
 * ExpectRefused, which wants one error line and a market without files. The loader's report is
 * checked too, since its exact words are what a user sees.
 */
#include "host/market/price_files.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/market/market_terms.h"
#include "host/market/test_days.h"

namespace qmhost {
namespace {

// A folder of price files that goes away with the test.
class PriceFolder {
 public:
  PriceFolder() {
    // The process id keeps test programs running side by side apart, and the counter keeps apart
    // folders that are alive together within one test, as folder and longer are below.
    path_ = std::filesystem::temp_directory_path() /
            ("qmhost_market_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++));
    std::filesystem::create_directories(path_);
  }
  // The files go with the folder, so a load must be done while its PriceFolder is still in scope.
  ~PriceFolder() { std::filesystem::remove_all(path_); }
  void Write(const std::string& name, const std::string& text) {
    // Binary mode writes the bytes as given, so the \r\n line ends and the byte order mark in the
    // test texts reach the reader unchanged. The stream is a temporary: it closes at the end of
    // the statement, and the file is complete before a load opens it.
    std::ofstream(path_ / name, std::ios::binary) << text;
  }
  std::string path() const { return path_.string(); }

 private:
  // Shared by the folders of the whole process, and counted up as each name is made, so a number
  // is not used twice.
  static inline int counter_ = 0;
  std::filesystem::path path_;
};

// Seven columns, so a row that ends in a comma gives an empty open interest, which must read as 0
// and not as an error.
constexpr const char* kHeader = "date,open,high,low,close,volume,open_interest\n";

// A folder of these files is refused whole, on one line that says expected.
void ExpectRefused(const std::vector<std::pair<std::string, std::string>>& files, const std::string& expected) {
  // Folder and market are new for each call, so one case cannot leave files or prices behind for
  // the next.
  PriceFolder folder;
  for (const auto& [name, text] : files) folder.Write(name, text);
  Market m;
  PriceFolderReport report;
  std::string error;
  EXPECT_FALSE(LoadPriceFiles(folder.path(), m, report, error)) << expected;
  // A search for part of the message, so a case may give just its beginning or its middle.
  EXPECT_NE(error.find(expected), std::string::npos) << error;
  // The loader writes one line per bad file, so the files given here may hold one bad file at
  // most, and a fault must not be reported twice.
  EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
  EXPECT_TRUE(m.files.empty());
}

// The three days every layout below writes, as the market must serve them.
const Bar kDays[] = {
    {20438, 120.5, 123.25, 119.75, 122.125, 4523100, 0},  // 2025-12-16
    {20439, 122, 124, 121.5, 123.5, 3980000, 0},
    {20440, 123.5, 123.75, 118.01, 119, 6000000, 0},
};

// Five texts of the same three days must give the same bars, whatever the column names, column
// order, date format, row order or quoting.
TEST(PriceFilesTest, EveryLayoutUsersHaveGivesTheSameDays) {
  // The expected days are plain day numbers. This ties 20438 to its date first, because the
  // comparisons below mean nothing if the two disagree.
  ASSERT_EQ(kDays[0].day, Iso("2025-12-16"));
  struct Layout {
    const char* name;
    const char* text;
    bool prices;  // open, high and low are in it
    const char* summary;  // what the summary names
  } layouts[] = {
      {"the host's own",
       "date,open,high,low,close,volume,open_interest\n"
       "2025-12-16,120.50,123.25,119.75,122.125,4523100,\n"
       "2025-12-17,122.00,124.00,121.50,123.50,3980000,0\n"
       "2025-12-18,123.50,123.75,118.01,119.00,6000000,0\n",
       true, "close \"close\""},
      {"a downloader's, with an adjusted close it must not take",
       "Date,Open,High,Low,Close,Adj Close,Volume\n"
       "2025-12-16,120.500000,123.250000,119.750000,122.125000,118.019997,4523100\n"
       "2025-12-17,122.000000,124.000000,121.500000,123.500000,119.353996,3980000\n"
       "2025-12-18,123.500000,123.750000,118.010002,119.000000,115.004997,6000000\n",
       true, "not used: \"Adj Close\" (adjusted prices are never mixed"},
      {"closes alone",
       "Date,Close\n2025-12-16,122.125\n2025-12-17,123.5\n2025-12-18,119\n", false,
       "no open (the close), no high or low (the open and close), no volume (0)"},
      {"a broker's, newest first, mm/dd/yyyy, dollars, columns in its own order",
       "Date,Close/Last,Volume,Open,High,Low\r\n"
       "12/18/2025,$119.00,6000000,$123.50,$123.75,$118.01\r\n"
       "12/17/2025,$123.50,3980000,$122.00,$124.00,$121.50\r\n"
       "12/16/2025,$122.125,4523100,$120.50,$123.25,$119.75\r\n",
       true, "(newest first); date from \"Date\" (mm/dd/yyyy)"},
      {"a spreadsheet's, quoted, with thousands commas, a byte order mark and other columns",
       "\xEF\xBB\xBF\"TRADE DATE\",\"Symbol\",\"OPEN\",\"HIGH\",\"LOW\",\"LAST\",\"VOL\"\n"
       "\"12/16/2025\",\"XYZ\",\"120.50\",\"123.25\",\"119.75\",\"122.125\",\"4,523,100\"\n"
       "\"12/17/2025\",\"XYZ\",\"122.00\",\"124.00\",\"121.50\",\"123.50\",\"3,980,000\"\n"
       "\"12/18/2025\",\"XYZ\",\"123.50\",\"123.75\",\"118.01\",\"119.00\",\"6,000,000\"\n"
       ",,,,,,\n",
       true, "not used: \"Symbol\""},
  };
  for (const Layout& l : layouts) {
    // Adds the layout's name to a failure inside the loop, where the line number alone would not
    // tell which text failed.
    SCOPED_TRACE(l.name);
    PriceFile f;
    std::string summary, what;
    std::vector<std::string> warnings;
    int line = 0;
    // The 0 says there is no last trading day to check against. This must be an ASSERT, since the
    // bars are read below.
    ASSERT_TRUE(ReadPriceText(l.text, IssueClass::kStock, 0, f, summary, warnings, line, what))
        << "line " << line << ": " << what;
    EXPECT_NE(summary.find(l.summary), std::string::npos) << summary;
    // Unused columns and the spreadsheet's row of bare commas are no cause for a warning: the
    // columns are told in the summary instead.
    EXPECT_TRUE(warnings.empty());
    ASSERT_EQ(f.bars.size(), 3u);
    EXPECT_EQ(f.decimals, 3);  // 122.125, and the downloader's noise is not a decimal of its prices
    for (size_t i = 0; i < 3; ++i) {
      // The expected bars run oldest first, so the newest-first file passes only if its rows were
      // turned round: its last row, 12/16/2025, must be bars[0].
      const Bar& want = kDays[i];
      const Bar& got = f.bars[i];
      EXPECT_EQ(got.day, want.day) << i;
      // Exact comparison works because 122.125, 123.5 and 119 have exact binary values and the
      // downloader's closes carry no noise.
      EXPECT_DOUBLE_EQ(got.close, want.close) << i;
      // With closes alone, the close stands in for open, high and low: 12/16 is 122.125 four times
      // over, with volume 0.
      if (!l.prices) {
        EXPECT_DOUBLE_EQ(got.open, want.close) << i;
        EXPECT_DOUBLE_EQ(got.high, want.close) << i;
        EXPECT_DOUBLE_EQ(got.low, want.close) << i;
        EXPECT_EQ(got.volume, 0) << i;
        continue;
      }
      // The downloader writes 118.010002 where the day's low is 118.01. The difference of 0.000002
      // is within this tolerance, while a price from a wrong column is not.
      EXPECT_NEAR(got.open, want.open, 1e-5) << i;
      EXPECT_NEAR(got.high, want.high, 1e-5) << i;
      EXPECT_NEAR(got.low, want.low, 1e-5) << i;
      // Also shows that the quoted "4,523,100" is read as the one number 4523100.
      EXPECT_EQ(got.volume, want.volume) << i;
    }
  }
}

TEST(PriceFilesTest, AFundHasOnePriceADayAndEachKindItsOwnTerms) {
  PriceFile f;
  std::string summary, what;
  std::vector<std::string> warnings;
  int line = 0;
  ASSERT_TRUE(ReadPriceText("Date,NAV,High\n2025-12-16,17.71,18.00\n", IssueClass::kFund, 0, f, summary,
                            warnings, line, what))
      << what;
  // The file gives a High of 18.00, but a fund takes its net asset value for the whole bar, so
  // 17.71 must be here.
  EXPECT_DOUBLE_EQ(f.bars[0].high, 17.71);
  EXPECT_DOUBLE_EQ(f.bars[0].open, 17.71);
  EXPECT_NE(summary.find("its one price a day (net asset value) from \"NAV\"; not used: \"High\""),
            std::string::npos)
      << summary;
}

// No file name here has a kind word and there is no index, so the kinds come from the symbols: IBM
// and FMAGX are known issues, SPZ26 has the form of a contract, and NEWCO falls back to a stock.
TEST(PriceFilesTest, FilesGiveTheirDaysAndAddTheirSymbolsEachOfItsKind) {
  PriceFolder folder;
  // Newest first, with a lower-case name and one \r\n line end among \n ones. The Saturday row is
  // dropped, and Monday 12/21 has no row, which gives the two ibm.csv warnings expected below.
  folder.Write("ibm.csv", std::string(kHeader) +
                              "2026-12-22,120.5,123.25,119.75,122.125,4523100,\n"
                              "2026-12-19,1,2,0.5,1.5,100,0\n"  // a Saturday: left out, and said
                              "2026-12-18,118,121,117.5,120,3000000,7\r\n");
  folder.Write("SPZ26.CSV", std::string(kHeader) + "2026-12-17,4800,4830,4790,4812.5,120000,450000\n");
  folder.Write("newco.csv", std::string(kHeader) + "2026-12-18,10,11,9,10.5,1000,\n2026-12-22,10,11,9,10.5,1000,\n");
  folder.Write("FMAGX.csv", "date,close\n2026-12-22,17.71\n");
  // Not a .csv file, so it is passed over: it is neither counted among the four price files nor an
  // error.
  folder.Write("notes.txt", "not a price file");
  Market m;
  PriceFolderReport report;
  std::string error;
  ASSERT_TRUE(LoadPriceFiles(folder.path(), m, report, error)) << error;
  EXPECT_EQ(report.price_files, 4u);
  EXPECT_EQ(Lookup(m, {IssueClass::kStock, "IBM"}), Listing::kListed);
  EXPECT_EQ(Lookup(m, {IssueClass::kStock, "NEWCO"}), Listing::kListed);
  EXPECT_EQ(Lookup(m, {IssueClass::kStock, "NOTES"}), Listing::kUnknown);
  EXPECT_EQ(Lookup(m, {IssueClass::kStock, "ZZZ9"}), Listing::kUnknown);
  // Each file is of one class: NEWCO is no option, SPZ26 no stock.
  EXPECT_EQ(Lookup(m, {IssueClass::kOption, "NEWCO"}), Listing::kUnknown);
  EXPECT_EQ(Lookup(m, {IssueClass::kStock, "SPZ26"}), Listing::kUnknown);
  EXPECT_EQ(Lookup(m, {IssueClass::kFuture, "SPZ26"}), Listing::kListed);
  EXPECT_TRUE(FromFile(m, {IssueClass::kFund, "FMAGX"}));
  // The known issues without a file keep their synthetic prices.
  Bar dec;
  EXPECT_EQ(Lookup(m, {IssueClass::kStock, "DEC"}), Listing::kListed);
  // DEC has no file, so a bar here shows that loading a folder leaves the other issues' synthetic
  // prices in use.
  EXPECT_TRUE(BarOn(m, {IssueClass::kStock, "DEC"}, Iso("2026-12-22"), dec));
  // The finest price decides: 122.125 needs three decimals. The contract's prices need one at
  // most, as in 4812.5, yet it is shown with two.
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
  EXPECT_FALSE(BarOn(m, {IssueClass::kStock, "IBM"}, Iso("2026-12-19"), b));
  // Nothing is given for 12/21, so the latest bar is the one of Friday 12/18. A day before the
  // file's first, such as 12/17, has no bar to fall back on.
  ASSERT_TRUE(LatestBar(m, {IssueClass::kStock, "IBM"}, Iso("2026-12-21"), b));
  EXPECT_EQ(b.day, Iso("2026-12-18"));
  EXPECT_FALSE(LatestBar(m, {IssueClass::kStock, "IBM"}, Iso("2026-12-17"), b));
  // Takes no day: it gives the end of the file's own prices, and fails for an issue without a
  // file.
  ASSERT_TRUE(LastFileBar(m, {IssueClass::kStock, "IBM"}, b));
  EXPECT_EQ(b.day, Iso("2026-12-22"));
  EXPECT_FALSE(LastFileBar(m, {IssueClass::kStock, "DEC"}, b));
  EXPECT_TRUE(SplitsBetween(m, {IssueClass::kStock, "IBM"}, Iso("1970-01-01"), Iso("2059-01-01")).empty());
  // A file's prices come without dividends or earnings, but a known issue
  // keeps its name and terms.
  EXPECT_LT(YieldOn(m, {IssueClass::kStock, "IBM"}, Iso("2026-12-22"), 122.125), 0);
  EXPECT_EQ(PriceEarningsOn(m, {IssueClass::kStock, "IBM"}, Iso("2026-12-22"), 122.125), 0);
  EXPECT_EQ(IssueName(m, {IssueClass::kStock, "IBM"}), "INTL BUSINESS MACHINES");
  EXPECT_EQ(IssueName(m, {IssueClass::kStock, "NEWCO"}), "");
  // The charge is a part of the offer, not of the net asset value: 17.71 / (1 - 0.03) = 18.2577,
  // shown as 18.26.
  EXPECT_DOUBLE_EQ(FundOffer(m, {IssueClass::kFund, "FMAGX"}, 17.71), 18.26);  // its 3 % charge
  // What was read, and what was left out.
  const std::vector<std::string> warned = {
      "ibm.csv: 1 line of days the exchange was closed left out (the first: line 3, 12/19/26)",
      "ibm.csv: 1 trading day from its first to its last without a line, shown NOT TRADED by the quote "
      "history (the first: 12/21/26)",
      "newco.csv: 1 trading day from its first to its last without a line, shown NOT TRADED by the quote "
      "history (the first: 12/21/26)",
  };
  // Comparing the whole list also shows that SPZ26.CSV and FMAGX.csv, with one day each, gave no
  // warning.
  EXPECT_EQ(report.warnings, warned);
  // A second load into the same market and report. Looking at the last warning keeps the check
  // free of what the first load put there.
  PriceFolder longer;
  longer.Write("SPLITCO.csv", "date,close\n2026-12-22,1\n");
  ASSERT_TRUE(LoadPriceFiles(longer.path(), m, report, error)) << error;
  EXPECT_EQ(report.warnings.back(),
            "SPLITCO.csv: the quote task asks current quotes by the first 5 characters of a symbol (SPLIT), so "
            "SPLITCO has no current quote there; its history is asked whole");
  bool said = false;
  // rfind from position 0 tests how the line starts, so the part about the columns, which follows,
  // is left unchecked.
  for (const std::string& r : report.read) said = said || r.rfind("SPZ26.CSV: SPZ26, future, 1 day", 0) == 0;
  EXPECT_TRUE(said);
}

// Bad files: each refused with its file, its line and what is wrong.
TEST(PriceFilesTest, BadFilesAreRefusedWithFileLineAndWhatIsWrong) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"day,open,high,low,price,volume\n2026-12-22,1,2,0.5,1.5,100\n2026-12-21,1,2,0.5,x,100\n",
       "IBM.csv:3: the close \"x\" is not a price"},
      {"Date,Open,High,Low,Adj Close,Volume\n2026-12-22,1,2,0.5,1.5,100\n",
       "IBM.csv:1: the only close is \"Adj Close\", adjusted for splits and dividends"},
      {"Date,Open,High\n2026-12-22,1,2\n", "IBM.csv:1: no column gives the close"},
      {"Date,Close,Last\n2026-12-22,1,2\n", "IBM.csv:1: the columns \"Close\" and \"Last\" both give the close"},
      {"Time,Close\n2026-12-22,1\n", "IBM.csv:1: no column gives the date"},
      {"date,close\n12/22/26,1.5\n", "IBM.csv:2: the date \"12/22/26\" is not a date with a four-digit year"},
      {"date,close\n22/12/2026,1.5\n", "IBM.csv:2: the date \"22/12/2026\" is not a date month first"},
      {"date,close\n2026-02-30,1.5\n", "IBM.csv:2: the date \"2026-02-30\" is not a date (yyyy-mm-dd: no such day)"},
      {"date,close\nyesterday,1.5\n", "IBM.csv:2: the date \"yesterday\" is not a date"},
      {"date,close\n2026-12-21,1\n2026-12-22,1\n2026-12-18,1\n",
       "IBM.csv:4: 12/18/26 comes after 12/22/26, but the days run oldest first from line 2"},
      {"date,close\n2026-12-22,1\n\n2026-12-22,1\n", "IBM.csv:4: 12/22/26 is given twice (first on line 2)"},
      {"Date,Close\n2026-12-22,null\n", "IBM.csv:2: the close \"null\" is not a price"},
      {"Date,Close\n2026-12-22,0\n", "IBM.csv:2: the close \"0\" is not a price"},
      {"Date,Close\n2026-12-22,12345678901\n",
       "IBM.csv:2: the close \"12345678901\" is larger than any price the service shows (9999999)"},
      {"Date,Close,Open\n2026-12-22,1,\n", "IBM.csv:2: the open is empty"},
      {"date,close,volume\n2026-12-22,1.5,-5\n", "IBM.csv:2: the volume \"-5\" is not a whole number"},
      {"date,high,low,close\n2026-12-22,1,2,1.5\n", "IBM.csv:2: the low 2 is above the high 1"},
      {"date,open,high,low,close\n2026-12-22,3,2,0.5,1\n", "IBM.csv:2: the open 3 lies outside the day's low 0.5 and high 2"},
      {"date,open,high,low,close\n2026-12-22,1,2,0.5,3\n", "IBM.csv:2: the close 3 lies outside"},
      {"date,close,volume\n2026-12-22,1.5,1,234\n", "IBM.csv:2: 4 fields, but the header names 3 columns"},
      {"date,close\n\"2026-12-22,1.5\n", "IBM.csv:2: a quoted field is not closed on its line"},
      {"date,close\n", "IBM.csv:1: no prices after the header"},
      {"date,close\n2026-12-19,1.5\n", "IBM.csv:2: no line is of a day the exchange traded"},
      {"", "IBM.csv:1: the file is empty"},
  };
  // An unquoted thousands comma is one trap among these: 1.5,1,234 splits into four fields with
  // the date, against three columns, and is refused rather than read as a volume of 1.
  for (const Case& c : cases) ExpectRefused({{"IBM.csv", c.text}}, c.expected);
  Market m;
  PriceFolderReport report;
  std::string error;
  // A folder that does not exist is an error with a message, not an empty folder that loads
  // nothing.
  EXPECT_FALSE(LoadPriceFiles("/nonexistent/qmhost/folder", m, report, error));
  EXPECT_FALSE(error.empty());
}

// No partial data: one bad file and the folder is refused whole, each bad
// file named on a line of its own, the market left as it was.
TEST(PriceFilesTest, AFolderWithABadFileServesNothing) {
  PriceFolder folder;
  folder.Write("GOOD.csv", "date,close\n2026-12-22,1.5\n");
  folder.Write("BAD1.csv", "date,close\n2026-12-22,x\n");
  folder.Write("bad2.csv", "date,close\n2026-12-22,1\n2026-12-22,1\n");
  folder.Write("my prices.csv", "date,close\n2026-12-22,1\n");
  // The kind word is cut off and the symbol put in capitals, so this file gives GOOD, just as
  // GOOD.csv does.
  folder.Write("good.stock.csv", "date,close\n2026-12-22,1\n");
  folder.Write("ZZZ.splits.csv", "date,ratio\n2026-12-22,2:1\n");
  Market m;
  // An entry from before the load. A size of 1 afterwards shows both that it was kept and that
  // GOOD.csv, though readable, was not added.
  m.files["OLD"] = PriceFile{};
  PriceFolderReport report;
  std::string error;
  ASSERT_FALSE(LoadPriceFiles(folder.path(), m, report, error));
  EXPECT_EQ(m.files.size(), 1u);
  EXPECT_FALSE(m.from_files);
  const std::string expected[] = {
      "BAD1.csv:2: the close \"x\" is not a price",
      "bad2.csv:3: 12/22/26 is given twice",
      "good.stock.csv: gives GOOD, as GOOD.csv does: keep one",
      "my prices.csv: its name is no symbol",
      "ZZZ.splits.csv: no prices of ZZZ beside it",
  };
  for (const std::string& e : expected) EXPECT_NE(error.find(e), std::string::npos) << e << "\n" << error;
  // Five bad files make five lines with four line breaks between them, so the text does not end in
  // a break and GOOD.csv has no line of its own.
  EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 4) << error;
}

TEST(PriceFilesTest, SplitsAndDividendsStandBesideTheirPrices) {
  PriceFolder folder;
  folder.Write("SPLITCO.csv",
               "Date,Close\n2026-08-21,200\n2026-08-24,204\n2026-08-25,101\n2026-08-26,100\n2026-11-02,90\n");
  // The word SPLITS is found in any letter case, and the prices fall from 204 to 101 on the day
  // the split takes effect.
  folder.Write("splitco.SPLITS.csv", "Date,Stock Splits,Announced\n2026-08-25,2:1,2026-07-21\n");
  // Newest first, like a price file may be. The dividend of 08/03 is older than the first price,
  // which is allowed for dividends, while a split must fall on a day that has a price.
  folder.Write("SPLITCO.dividends.csv",
               "Date,Dividends,Payable\n2026-11-02,0.25,2026-11-30\n2026-08-03,0.40,\n");
  Market m;
  PriceFolderReport report;
  std::string error;
  ASSERT_TRUE(LoadPriceFiles(folder.path(), m, report, error)) << error;
  const Issue co{IssueClass::kStock, "SPLITCO"};
  const std::vector<Split> splits = SplitsBetween(m, co, Iso("2026-01-01"), Iso("2026-12-31"));
  ASSERT_EQ(splits.size(), 1u);
  EXPECT_EQ(splits[0].day, Iso("2026-08-25"));
  EXPECT_EQ(splits[0].new_shares, 2);
  EXPECT_EQ(splits[0].old_shares, 1);
  EXPECT_EQ(SplitAnnouncedOn(m, co, Iso("2026-08-25")), Iso("2026-07-21"));
  EXPECT_TRUE(SplitsBetween(m, co, Iso("2026-08-26"), Iso("2026-12-31")).empty());
  // The dividend of 08/03 was of the shares before the split: 0.20 of
  // today's, so 0.25 is a raise.
  const std::vector<Dividend> d = DividendsBetween(m, co, Iso("2026-01-01"), Iso("2026-12-31"));
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].declared, Iso("2026-08-03"));
  // An empty payable date becomes day 0, which stands for not given.
  EXPECT_EQ(d[0].payable, 0);
  // The first dividend has none before it, so its own amount serves as the previous one and it
  // counts as no change.
  EXPECT_DOUBLE_EQ(d[0].previous, 0.40);
  EXPECT_EQ(d[1].payable, Iso("2026-11-30"));
  EXPECT_DOUBLE_EQ(d[1].previous, 0.20);
  // Four times the latest dividend over the price; before the first, none.
  EXPECT_NEAR(YieldOn(m, co, Iso("2026-11-02"), 90), 4 * 0.25 / 90 * 100, 1e-9);
  // The 0.40 declared before the 2 for 1 split counts as 0.20 after it, so the yield is 4 * 0.20 /
  // 100, or 0.8 percent. Without that step it would be twice as high.
  EXPECT_NEAR(YieldOn(m, co, Iso("2026-08-26"), 100), 4 * 0.20 / 100 * 100, 1e-9);
  EXPECT_LT(YieldOn(m, co, Iso("2026-08-01"), 200), 0);
  bool said = false;
  for (const std::string& r : report.read) said = said || r == "splitco.SPLITS.csv: 1 split of SPLITCO (2 for 1 on 08/25/26)";
  EXPECT_TRUE(said);

  struct Case {
    const char* name;
    const char* text;
    const char* expected;
  } cases[] = {
      {"SPLITCO.splits.csv", "date,ratio\n2026-08-22,2:1\n", "SPLITCO.splits.csv:2: the split of 08/22/26 falls on no day of SPLITCO.csv"},
      {"SPLITCO.splits.csv", "date,ratio\n2026-08-25,1:1\n", "SPLITCO.splits.csv:2: the ratio \"1:1\" is none"},
      {"SPLITCO.splits.csv", "date,ratio\n2026-08-25,two\n", "the ratio \"two\" is none"},
      {"SPLITCO.splits.csv", "date,ratio,announced\n2026-08-25,2:1,2026-09-01\n", "announced on 09/01/26, after it took effect"},
      {"SPLITCO.dividends.csv", "date,amount\n2026-08-03,0\n", "SPLITCO.dividends.csv:2: the amount \"0\" is not a dividend"},
      {"SPLITCO.dividends.csv", "date\n2026-08-03\n", "SPLITCO.dividends.csv:1: no column gives the amount"},
  };
  // The price file is good and the same each time, so the one error line must come from the splits
  // or dividends file beside it. 08/22 is a Saturday, hence no day of the prices.
  for (const Case& c : cases)
    ExpectRefused({{"SPLITCO.csv", "Date,Close\n2026-08-21,200\n2026-08-24,204\n2026-08-25,101\n"}, {c.name, c.text}},
                  c.expected);
  // Ratios as the tables write them: new shares for old.
  const std::pair<const char*, std::pair<int, int>> ratios[] = {
      {"3/2", {3, 2}}, {"2-for-1", {2, 1}}, {"2 FOR 1", {2, 1}}, {"1:10", {1, 10}}, {"1.5", {3, 2}}, {"4", {4, 1}}};
  // Ratios end up as whole shares: 1.5 becomes 3 new for 2 old, a lone 4 means 4 for 1, and 1:10
  // is a reverse split that leaves fewer shares.
  for (const auto& [text, want] : ratios) {
    PriceFolder r;
    r.Write("SPLITCO.csv", "Date,Close\n2026-08-25,101\n");
    r.Write("SPLITCO.splits.csv", std::string("date,ratio\n2026-08-25,\"") + text + "\"\n");
    Market one;
    ASSERT_TRUE(LoadPriceFiles(r.path(), one, report, error)) << text << ": " << error;
    // The map is keyed by the symbol in capitals. at(0) throws if no split was stored, so the test
    // fails instead of reading past the end.
    const Split s = one.files["SPLITCO"].splits.at(0);
    EXPECT_EQ(std::make_pair(s.new_shares, s.old_shares), want) << text;
  }
}

TEST(PriceFilesTest, TheKindOfAFileComesFromItsNameItsIndexOrItsSymbol) {
  PriceFolder folder;
  folder.Write("ACMEX.fund.csv", "date,nav\n2026-12-22,10\n");
  folder.Write("ACME7.bond.csv", "date,close\n2026-12-22,98.5\n");
  // A name with spaces is no symbol by itself. The index row makes the file usable: root CL, month
  // 12 (code Z) and year 2026 give CLZ26.
  folder.Write("crude oil dec 2026.csv", "date,settle,open interest\n2026-11-20,71.25,500\n");
  // These prices lie on 32nds: 117.21875 is 117 7/32 and 117.0625 is 117 2/32. That is what the
  // tick check below depends on.
  folder.Write("US-bond.csv", "date,open,high,low,settle\n2026-12-21,117.21875,117.5,117,117.0625\n");
  folder.Write("BILL.csv", "date,close\n2026-12-22,99.5\n");
  folder.Write("ACMEAL.option.csv", "date,close\n2026-12-22,2.5\n");
  folder.Write("ACME.csv", "date,close\n2026-12-22,50\n");
  folder.Write("IND.csv", "date,close\n2026-12-22,44000\n");
  folder.Write("SPX.csv", "date,close\n2026-12-22,6000\n");
  // A row needs to fill in just what its file lacks: an empty cell leaves that term to the file's
  // name or symbol, as with BILL, whose symbol comes from BILL.csv.
  folder.Write("index.csv",
               "File,Symbol,Kind,Month,Year,Coupon,Maturity,Load,Name\n"
               "crude oil dec 2026.csv,CL,future,12,2026,,,,\n"
               "US-bond.csv,USH27,future,,,,,,\n"
               "BILL.csv,,treasury,,,4.5,2028-12-15,,\n"
               "ACMEX.fund.csv,,,,,,,5.75,\n"
               "ACME7.bond.csv,,,,,7,2036-06-15,,\n"
               "ACME.csv,,,,,,,,Acme Widget/Gadget Co\n");
  Market m;
  PriceFolderReport report;
  std::string error;
  ASSERT_TRUE(LoadPriceFiles(folder.path(), m, report, error)) << error;
  const Day today = Iso("2026-12-22");
  EXPECT_EQ(Lookup(m, {IssueClass::kFund, "ACME"}), Listing::kUnknown) << "ACME is ACME.csv's stock";
  EXPECT_TRUE(FromFile(m, {IssueClass::kStock, "ACME"}));
  // The index gives a charge of 5.75 percent of the offer: 10 / (1 - 0.0575) = 10.6101, shown as
  // 10.61.
  EXPECT_DOUBLE_EQ(FundOffer(m, {IssueClass::kFund, "ACMEX"}, 10), 10.61);
  // The name is put in capitals, and its slash becomes a space.
  EXPECT_EQ(IssueName(m, {IssueClass::kStock, "ACME"}), "ACME WIDGET GADGET CO");
  EXPECT_TRUE(FromFile(m, {IssueClass::kBond, "ACME7"}));
  // A corporate bond's yield is its coupon over its price, 7 / 98.5 or about 7.11 percent. The
  // maturity in the index does not enter into it, unlike the treasury issue's below.
  EXPECT_NEAR(YieldOn(m, {IssueClass::kBond, "ACME7"}, today, 98.5), 7 / 98.5 * 100, 1e-9);
  EXPECT_TRUE(FromFile(m, {IssueClass::kTreasury, "BILL"}));
  // This one is a yield to maturity: half a point gained over about two years adds roughly a
  // quarter of a percent to the 4.5 coupon, so the result lies near 4.77.
  const double ytm = YieldOn(m, {IssueClass::kTreasury, "BILL"}, today, 99.5);
  EXPECT_GT(ytm, 4.5);  // below par: above its coupon
  EXPECT_LT(ytm, 5.0);
  EXPECT_TRUE(FromFile(m, {IssueClass::kOption, "ACMEAL"}));
  // IND and SPX have neither a kind word nor an index row, so their symbols alone make them an
  // average and an index.
  EXPECT_TRUE(FromFile(m, {IssueClass::kAverage, "IND"}));
  EXPECT_TRUE(FromFile(m, {IssueClass::kIndex, "SPX"}));
  // The contract's symbol from its root, month and year; its last day the
  // third Friday of its month.
  const Issue crude{IssueClass::kFuture, "CLZ26"};
  ASSERT_TRUE(FromFile(m, crude));
  Day first = 0, last = 0;
  // The span starts at the file's first price but ends at the contract's last trading day,
  // although the file stops at 11/20.
  ASSERT_TRUE(TradingSpan(m, crude, first, last));
  EXPECT_EQ(first, Iso("2026-11-20"));
  EXPECT_EQ(last, Iso("2026-12-18"));
  Bar b;
  // Asked for 12/22, after the contract's last day, the market still gives the bar of 11/20.
  ASSERT_TRUE(LatestBar(m, crude, today, b));
  EXPECT_EQ(b.open_interest, 500);
  // A bond future keeps its price in 32nds when its prices lie on them.
  EXPECT_DOUBLE_EQ(PriceTick(m, {IssueClass::kFuture, "USH27"}), 1.0 / 32);
  EXPECT_DOUBLE_EQ(PriceTick(m, crude), 0.01);
  ASSERT_TRUE(LatestBar(m, {IssueClass::kFuture, "USH27"}, today, b));
  // The fraction must come back whole: cut to two decimals it would be 117.22, which is no 32nd.
  EXPECT_DOUBLE_EQ(b.open, 117.21875);

  struct Case {
    const char* name;
    const char* text;
    const char* index;
    const char* expected;
  } cases[] = {
      {"X.csv", "date,close\n2026-12-22,1\n", "file,kind\nX.csv,share\n", "index.csv:2: the kind \"share\" is none of stock, fund"},
      {"X.csv", "date,close\n2026-12-22,1\n", "file,coupon\nX.csv,5\n", "X.csv: index.csv line 2: a coupon is a bond's or a treasury issue's, not a stock's"},
      {"X.csv", "date,close\n2026-12-22,1\n", "file,kind,month,year\nX.csv,future,13,2026\n", "index.csv:2: the month \"13\" is none"},
      {"X.csv", "date,close\n2026-12-22,1\n", "file,kind\nY.csv,stock\n", "index.csv:2: no file \"Y.csv\""},
      {"X.csv", "date,close\n2026-12-22,1\n", "file,colour\nX.csv,red\n", "index.csv:1: the column \"colour\""},
      {"X.future.csv", "date,close\n2026-12-22,1\n", "", "X.future.csv: a futures contract's symbol is its root, month code and year"},
      {"ABC.average.csv", "date,close\n2026-12-22,1\n", "", "ABC.average.csv: the averages are IND, TRN, UTL and 65"},
      {"CLF26.csv", "date,close\n2026-01-16,70\n2026-01-20,71\n", "",
       "CLF26.csv:3: 01/20/26 is after the contract's last trading day 01/16/26"},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, std::string>> files = {{c.name, c.text}};
    if (*c.index) files.emplace_back("index.csv", c.index);
    ExpectRefused(files, c.expected);
  }
}

}  // namespace
}  // namespace qmhost
