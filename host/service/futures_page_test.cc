/*
 * Sends request lines to FuturesPages, reads the answers back with the test readers and compares
 * the decoded values with the bars the market itself returns. Replies that are read for prices are
 * first framed as they would arrive, with the request echoed in front and a closing mark behind.
 * The fixture gives a default market and one fixed day; where decimals or a last trading day must
 * be chosen, a test builds its own market from price files held in memory.
 */
#include "host/service/futures_page.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/market/test_days.h"
#include "host/service/history_readers.h"
#include "host/service/page_readers.h"

namespace qmhost {
namespace {

using readers::Filtered;
using readers::FuturesReading;
using readers::ReadFutures;

// The page as it comes back: the request's echo, a line end, the page and a closing code 30, all
// passed through Filtered. A later page of an answer takes "" as its echo.
std::string Reply(const std::string& request, const std::string& page) {
  return Filtered(request + "\r\n" + page + "\x1e");
}

// The one page a short request is answered with.
std::string OnePage(const Market& market, Day today, const std::string& request) {
  const std::vector<std::string> pages = FuturesPages(market, today, request);
  EXPECT_EQ(pages.size(), 1u) << request;
  // EXPECT_EQ doesn't stop the test, so an empty answer must not reach pages[0].
  return pages.empty() ? "" : Reply(request, pages[0]);
}

// The values index has and value of a FuturesReading and the array of expected prices below, so
// the order of all three must match.
enum Field { kHigh, kLow, kOpen, kSettle, kPrevious };

class FuturesPageTest : public ::testing::Test {
 protected:
  Market market;
  Day today = Iso("2026-12-22");
};

// Each request form the quote task makes, read back as it reads it.
TEST_F(FuturesPageTest, PricesReadBackInEveryPriceCode) {
  // code is the price code the record must carry: 5 for 32nds, 3 for eighths, 0 for decimals. The
  // lower case "00a" also shows that the parser raises case, as IssueOf compares with "00A".
  struct Case {
    std::string request;
    Issue issue;
    char code;
    std::vector<Field> fields;
  } cases[] = {
      {"1SPX,00a,HLS", {IssueClass::kIndex, "SPX"}, '0', {kHigh, kLow, kSettle}},  // type X
      {"1US,H27,SP", {IssueClass::kFuture, "USH27"}, '5', {kSettle, kPrevious}},    // digit 1, 2
      {"1C,N27,HLSOP", {IssueClass::kFuture, "CN27"}, '3',
       {kHigh, kLow, kSettle, kOpen, kPrevious}},                                   // digit 5-8
      {"1SP,H27,HLSP", {IssueClass::kFuture, "SPH27"}, '0', {kHigh, kLow, kSettle, kPrevious}},
      {"1DJ,H27,HLSP", {IssueClass::kFuture, "DJH27"}, '0', {kHigh, kLow, kSettle, kPrevious}},
      {"1CL,F27,HLSOP", {IssueClass::kFuture, "CLF27"}, '0', {kHigh, kLow, kSettle, kOpen, kPrevious}},
      {"1GC,G27,HLSP", {IssueClass::kFuture, "GCG27"}, '0', {kHigh, kLow, kSettle, kPrevious}},
      {"1IND,00a,HLS", {IssueClass::kAverage, "IND"}, '0', {kHigh, kLow, kSettle}},
      {"1GCG27,00a,HLS", {IssueClass::kFuture, "GCG27"}, '0', {kHigh, kLow, kSettle}},
  };
  for (const Case& c : cases) {
    const FuturesReading r = ReadFutures(OnePage(market, today, c.request));
    ASSERT_GT(r.mark, 0) << c.request;
    EXPECT_EQ(r.code, c.code) << c.request;
    Bar bar, before;
    ASSERT_TRUE(BarOn(market, c.issue, today, bar));
    ASSERT_TRUE(BarOn(market, c.issue, PreviousMarketDay(today), before));
    const double expected[] = {bar.high, bar.low, bar.open, bar.close, before.close};
    for (int f = 0; f < 5; ++f) {
      const bool wanted = std::find(c.fields.begin(), c.fields.end(), f) != c.fields.end();
      // Checked in both directions: a field not asked for must be missing as well.
      EXPECT_EQ(r.has[f], wanted) << c.request << " field " << f;
      if (wanted) {
        EXPECT_NEAR(r.value[f], expected[f], 1e-6) << c.request << " field " << f;
      }
    }
    EXPECT_FALSE(r.has_volume) << c.request;
    EXPECT_FALSE(r.has_interest) << c.request;
  }
}

TEST_F(FuturesPageTest, VolumeAndOpenInterestByDate) {
  const Issue issue{IssueClass::kFuture, "SPH27"};
  Bar bar;
  ASSERT_TRUE(BarOn(market, issue, today, bar));
  struct Case {
    std::string request;
    bool volume, interest;
  } cases[] = {
      {"2SP,H27,V,20261222,-1", true, false},
      {"2SP,H27,I,20261222,-1", false, true},
      {"2SP,H27,IV,20261222,-1", true, true},
      {"4SPH27,IV,20261222,-1", true, true},  // digit 9: the whole symbol
  };
  for (const Case& c : cases) {
    const FuturesReading r = ReadFutures(OnePage(market, today, c.request));
    ASSERT_GT(r.mark, 0) << c.request;
    EXPECT_EQ(r.has_volume, c.volume) << c.request;
    EXPECT_EQ(r.has_interest, c.interest) << c.request;
    if (c.volume) {
      EXPECT_EQ(r.volume, static_cast<double>(bar.volume)) << c.request;
    }
    if (c.interest) {
      EXPECT_EQ(r.interest, static_cast<double>(bar.open_interest)) << c.request;
    }
    // A zero would match a field that was never filled, so the bar must hold amounts above it.
    EXPECT_GT(bar.volume, 0);
    EXPECT_GT(bar.open_interest, 0);
  }
  // A closed day answers with the trading day before it.
  const std::string reply = OnePage(market, Iso("2026-12-28"), "2SP,H27,V,20261225,-1");
  Bar christmas_eve;
  ASSERT_TRUE(BarOn(market, issue, Iso("2026-12-24"), christmas_eve));
  EXPECT_NE(reply.find("D261224"), std::string::npos) << reply;
  EXPECT_EQ(ReadFutures(reply).volume, static_cast<double>(christmas_eve.volume));
}

// Goes through each number of decimals PriceCodes can encode; the divisor the reader takes from
// the code must be 10 to that power, so 1000 for code "2".
TEST_F(FuturesPageTest, DecimalCodesAreNeverD) {
  for (int decimals = 0; decimals <= 6; ++decimals) {
    Market files;
    files.from_files = true;
    PriceFile f;
    f.kind = IssueClass::kFuture;
    f.decimals = decimals;
    f.bars.push_back({today, 1.5, 2.5, 1.25, 2.125, 10, 20});
    files.files["SPH27"] = f;
    const std::string codes = PriceCodes(files, {IssueClass::kFuture, "SPH27"});
    EXPECT_NE(codes[1], 'D') << decimals;
    const FuturesReading r = ReadFutures(OnePage(files, today, "1SP,H27,HLS"));
    EXPECT_EQ(r.divisor, std::pow(10.0, decimals)) << decimals;
    // With fewer than three decimals the close 2.125 is rounded, at two to 213 and so 2.13, and
    // can't be read back exactly.
    if (decimals >= 3) {
      EXPECT_NEAR(r.value[kSettle], 2.125, 1e-9) << decimals;
    }
  }
}

// 98.5 is 3152 thirty-seconds, 98 whole and 16 over, so 9816; 123.5 is 988 eighths, 123 and 4
// over, so 1234. The 32nds take two digits, which is why 98 1/32 is 9801 and not 981.
TEST_F(FuturesPageTest, CodedPricesOfEachCode) {
  EXPECT_EQ(CodedPrice(98.5, "5A"), 9816);
  EXPECT_EQ(CodedPrice(98.0, "5A"), 9800);
  EXPECT_EQ(CodedPrice(98.03125, "5A"), 9801);
  EXPECT_EQ(CodedPrice(123.5, "3A"), 1234);
  EXPECT_EQ(CodedPrice(123.45, "0C"), 12345);
  EXPECT_EQ(CodedPrice(7, "0A"), 7);
  EXPECT_EQ(CodedPrice(1.234, "02"), 1234);
}

TEST_F(FuturesPageTest, LongRangesComeInPagesAndOnlyTheLastSaysSo) {
  const std::vector<std::string> pages = FuturesPages(market, today, "2SP,H27,HLSVI,20260101,20261222");
  ASSERT_GT(pages.size(), 10u);
  size_t records = 0;
  for (size_t p = 0; p < pages.size(); ++p) {
    const std::string page = Filtered(pages[p]);
    const size_t fs = page.find('\x1c');
    ASSERT_NE(fs, std::string::npos);
    EXPECT_EQ(page[fs + 8], p + 1 == pages.size() ? 'E' : 'C') << p;
    int on_page = 0;
    // Each record opens with one price mark, so counting the marks counts the records.
    for (char c : page) on_page += c == '\x1d';
    EXPECT_LE(on_page, static_cast<int>(kRecordsPerPage));
    EXPECT_LT(std::count(page.begin(), page.end(), '\r'), 25) << p;  // the history task's line limit
    records += static_cast<size_t>(on_page);
  }
  // The sum must equal the number of bars in the range, which fails if a page break loses or
  // repeats a record. The limit of 1000 lies well above the trading days of a year.
  EXPECT_EQ(records, BarsBetween(market, {IssueClass::kFuture, "SPH27"}, Iso("2026-01-01"), today, 1000).size());
  EXPECT_NE(pages.back().find(std::string(FuturesPrompt())), std::string::npos);
}

TEST_F(FuturesPageTest, RefusalsHoldNoPriceMark) {
  // Two kinds of refusal: well formed requests for an issue that isn't available, and lines the
  // parser rejects. Of the latter, "9SP" has an unknown form digit, "1SP" lacks its contract,
  // 2026-12-22 is not a run of digits and -0 is below the least count of 1.
  struct Case {
    const char* request;
    const char* says;
  } cases[] = {
      {"1ZZ9,Z26,HLS", "SYMBOL NOT FOUND"},
      {"1ZZ,H27,HLS", "SYMBOL NOT FOUND"},    // no such root
      {"1SP,A26,HLS", "SYMBOL NOT FOUND"},
      {"1SP,F27,HLS", "SYMBOL NOT FOUND"},    // the index trades no January contract
      {"1SP,Z26,HLS", "SYMBOL NOT FOUND"},    // its last day was 12/18/26
      {"2SP,Z26,S,20261201,20261218", "SYMBOL NOT FOUND"},
      {"1SP,Z28,HLS", "SYMBOL NOT FOUND"},    // not listed yet
      {"1XYZ,00a,HLS", "SYMBOL NOT FOUND"},   // no such index
      {"9SP,Z26,HLS", "INVALID REQUEST"},
      {"1SP", "INVALID REQUEST"},
      {"2SP,H27,V,2026-12-22,-1", "INVALID REQUEST"},
      {"2SP,H27,V,20261222,-0", "INVALID REQUEST"},
  };
  for (const Case& c : cases) {
    const std::string reply = OnePage(market, today, c.request);
    EXPECT_EQ(reply.find('\x1d'), std::string::npos) << c.request;
    EXPECT_NE(reply.find(c.says), std::string::npos) << c.request << ": " << reply;
  }
  // A file's contract trades to its last trading day as the synthetic ones
  // do, and is refused after it as they are.
  Market files;
  files.from_files = true;
  PriceFile f;
  f.kind = IssueClass::kFuture;
  f.bars.push_back({Iso("2026-12-18"), 4800, 4830, 4790, 4812.5, 120000, 450000});
  // The last day ends the contract's trading span, so the same request is answered on 12/18/26 and
  // refused on 12/22/26.
  f.terms.last_day = Iso("2026-12-18");
  files.files["SPZ26"] = f;
  EXPECT_GT(ReadFutures(OnePage(files, Iso("2026-12-18"), "1SP,Z26,HLS")).mark, 0);
  const std::string after = OnePage(files, today, "1SP,Z26,HLS");
  EXPECT_EQ(after.find('\x1d'), std::string::npos);
  EXPECT_NE(after.find("SYMBOL NOT FOUND - SPZ26 EXPIRED 12/18/26"), std::string::npos) << after;
}

// An expired contract is no longer carried: every request for it is
// refused with "SYMBOL", as an unknown one is, and says since when; on its
// last day it still trades.
TEST_F(FuturesPageTest, ExpiredContractsSayWhenTheyExpired) {
  // The range 12/01/26 to 12/17/26 lies before the contract's last day and is refused all the
  // same, because FuturesPages holds the trading span against today and not against the dates
  // asked.
  for (const char* request : {"1SP,Z26,HLSP", "2SP,Z26,V,20261222,-1", "2SP,Z26,HLS,20261201,20261217",
                              "4SPZ26,IV,20261201,20261222", "1SPZ26,00A,HLS"}) {
    const std::string reply = OnePage(market, today, request);
    EXPECT_EQ(reply.find('\x1d'), std::string::npos) << request;
    EXPECT_NE(reply.find("SYMBOL NOT FOUND - SPZ26 EXPIRED 12/18/26"), std::string::npos)
        << request << ": " << reply;
  }
  EXPECT_NE(OnePage(market, today, "1CL,F25,HLS").find(" EXPIRED "), std::string::npos);
  // One not listed yet has not expired.
  const std::string early = OnePage(market, today, "1SP,Z28,HLS");
  EXPECT_NE(early.find("SYMBOL NOT FOUND"), std::string::npos);
  // A today before the span's first day gives the plain message, without a last day.
  EXPECT_EQ(early.find("EXPIRED"), std::string::npos);
  EXPECT_GT(ReadFutures(OnePage(market, Iso("2026-12-18"), "1SP,Z26,HLSP")).mark, 0);
}

TEST_F(FuturesPageTest, DaysAfterTodayAreNotThereYet) {
  // FuturesPages cuts TO back to today, which then lies before FROM, so no bars are left. The
  // answer is a NO DATA page and not a refusal, as the request is well formed and the contract
  // listed.
  const std::string reply = OnePage(market, today, "2SP,H27,HLS,20270101,20270201");
  EXPECT_EQ(reply.find('\x1d'), std::string::npos);
  EXPECT_NE(reply.find("NO DATA"), std::string::npos);
  const size_t fs = reply.find('\x1c');
  ASSERT_NE(fs, std::string::npos);
  EXPECT_EQ(reply[fs + 8], 'E');
}

// The history task's requests: a range of dates with the fields of each
// field code, every page read as its futures reader reads it.
TEST_F(FuturesPageTest, HistoryRangesReadBackWithTheFieldsAsked) {
  // fields is used as a set: each tag is looked up in it, so its order doesn't matter. The row
  // with 261201 shows that six digit dates are read like eight digit ones.
  struct Case {
    std::string request;
    Issue issue;
    std::string fields;
  } cases[] = {
      {"2SP,H27,S,20261201,20261222", {IssueClass::kFuture, "SPH27"}, "S"},
      {"2SP,H27,SV,20261201,20261222", {IssueClass::kFuture, "SPH27"}, "SV"},
      {"2SP,H27,HLS,20261201,20261222", {IssueClass::kFuture, "SPH27"}, "HLS"},
      {"2SP,H27,HLSV,261201,261222", {IssueClass::kFuture, "SPH27"}, "HLSV"},
      {"2SP,H27,HLSO,20261201,20261222", {IssueClass::kFuture, "SPH27"}, "HLSO"},
      {"2SP,H27,HLSOI,20261201,20261222", {IssueClass::kFuture, "SPH27"}, "HLSOI"},
      {"2SP,H27,HLSOV,20261201,20261222", {IssueClass::kFuture, "SPH27"}, "HLSOV"},
      {"2SP,H27,HLSOIV,20261101,20261222", {IssueClass::kFuture, "SPH27"}, "HLSOVI"},
      {"4SPH27,IV,20261201,20261222", {IssueClass::kFuture, "SPH27"}, "VI"},
      {"2SPX,00A,HLSV,20261201,20261222", {IssueClass::kIndex, "SPX"}, "HLSV"},
      {"2US,H27,HLS,20261201,20261222", {IssueClass::kFuture, "USH27"}, "HLS"},
      {"2C,N27,HLSOIV,20261201,20261222", {IssueClass::kFuture, "CN27"}, "HLSOVI"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> pages = FuturesPages(market, today, c.request);
    std::vector<readers::FuturesRecordReading> records;
    for (size_t p = 0; p < pages.size(); ++p) {
      const readers::FuturesPageReading r = readers::ReadFuturesPage(Reply(p ? "" : c.request, pages[p]));
      ASSERT_GT(r.header, 0) << c.request;
      EXPECT_EQ(r.last, p + 1 == pages.size()) << c.request << " page " << p;
      records.insert(records.end(), r.records.begin(), r.records.end());
    }
    // One row starts on 11/01/26 and is known by "1101," in its text; the others start on
    // 12/01/26. A row with another start needs a change here.
    const Day first = Iso(c.request.find("1101,") != std::string::npos ? "2026-11-01" : "2026-12-01");
    // The longest range is 52 calendar days, so the limit of 100 cuts nothing off.
    const std::vector<Bar> bars = BarsBetween(market, c.issue, first, today, 100);
    ASSERT_EQ(records.size(), bars.size()) << c.request;
    for (size_t i = 0; i < records.size(); ++i) {
      const Bar& bar = bars[bars.size() - 1 - i];  // newest first
      const readers::FuturesRecordReading& rec = records[i];
      EXPECT_EQ(rec.date, SlashDate(bar.day)) << c.request;
      // Same order as kFuturesTags. The 0 fills the place of the previous settlement, which none
      // of the rows asks for, so it is not compared.
      const double expected[] = {bar.high, bar.low, bar.close, bar.open, 0,
                                 static_cast<double>(bar.volume), static_cast<double>(bar.open_interest)};
      for (int t = 0; t < 7; ++t) {
        const bool wanted = c.fields.find(readers::kFuturesTags[t]) != std::string::npos;
        EXPECT_EQ(rec.has[t], wanted) << c.request << " " << readers::kFuturesTags[t];
        if (wanted) {
          EXPECT_NEAR(rec.value[t], expected[t], 1e-6) << c.request << " " << readers::kFuturesTags[t];
        }
      }
    }
  }
}

TEST_F(FuturesPageTest, WhichRequestsAreRangesOfDates) {
  // Not ranges: "-1" counts days, a FROM alone has no TO, form 1 takes no dates, and a TO before
  // FROM doesn't parse.
  struct Case {
    const char* request;
    bool range;
  } cases[] = {
      {"2SP,H27,HLS,20261201,20261222", true},  {"4SPH27,IV,261201,261222", true},
      {"2SPX,00A,HLS,20261201,20261222", true}, {"2SP,H27,V,20261222,-1", false},
      {"4SPH27,IV,20261222,-1", false},         {"2SP,H27,HLS,20261201", false},
      {"1SP,H27,HLSP", false},                  {"2SP,H27,HLS,20261222,20261201", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsRangeRequest(c.request), c.range) << c.request;
  const std::string page = Reply("", TechnicalDifficultyPage());
  EXPECT_NE(page.find("TECHNICAL DIF"), std::string::npos);
  // The notice comes ahead of the real answer, so it must not look like a refusal or a page of
  // records: "VALID" would be found in "INVALID REQUEST", and the two codes are the header mark
  // and the price mark.
  for (const char* other : {"SYMBOL", "VALID", "try a", "\x1c", "\x1d"})
    EXPECT_EQ(page.find(other), std::string::npos) << other;
}

}  // namespace
}  // namespace qmhost
