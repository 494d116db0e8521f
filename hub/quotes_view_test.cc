/*
 * Feeds quote-file text to the parser and the CSV and JSON writers and compares what comes out
 * with values worked out by hand; the table is only searched for a fragment. The first test calls
 * ParseQuoteLine directly, and the others go through PrintQuotesTable, PrintQuotesCsv and
 * QuotesJson, which call it for each line. The sample lines are laid out by column, so a blank
 * added or dropped inside one moves its later values into other fields. No state is shared between
 * the tests.
 */
#include "hub/quotes_view.h"

#include <sstream>

#include <gtest/gtest.h>

namespace hub {
namespace {

// Lines of each form as the quote task writes them.
TEST(QuotesViewTest, EachFormIsSplitByItsColumns) {
  struct Case {
    std::string line;
    QuoteRow want;
  };
  // Sets only the type and the issue. The rest keeps QuoteRow's defaults, so a case that names no
  // status expects "ok", and a field it leaves out is expected to be empty.
  auto row = [](char type, const char* issue) {
    QuoteRow r;
    r.type = type;
    r.issue = issue;
    return r;
  };
  // In the line for this row 9.20 starts at column 11, +0.67 at 22 and the date at 69, inside the
  // spans 11-19, 20-26 and 67-80.
  QuoteRow ibm = row('S', "IBM");
  ibm.last = "9.20", ibm.change = "+0.67", ibm.high = "9.26", ibm.low = "8.84";
  ibm.volume = "154606", ibm.yield = "2.92", ibm.ratio = "37", ibm.date = "12/21/26";
  QuoteRow ge = row('S', "GE");  // no yield: the columns keep the P/E in its place
  ge.last = "56.27", ge.change = "+3.37", ge.high = "56.45", ge.low = "55.57";
  ge.volume = "41512", ge.ratio = "36", ge.date = "12/21/26";
  // The marker "  . . ." fills columns 10-16 of this line, so its values are read from column 32
  // on as high, low, close and volume; open interest and open stay empty.
  QuoteRow xom = row('W', "XOM");
  xom.high = "18.38", xom.low = "18.07", xom.close = "18.18", xom.volume = "58575";
  // Without the marker all six form columns count, from open interest at 12 to volume at 62. The
  // line ends in the control character \x1e, which Field drops, so the volume is a bare 69550.
  QuoteRow crude = row('V', "CRUDE");
  crude.open_interest = "1234", crude.open = "195.00", crude.high = "197.18";
  crude.low = "193.06", crude.close = "195.15", crude.volume = "69550";
  QuoteRow bad = row('W', "NOPE");
  // On a marked line, text at column 32 that begins with neither a digit, "-" nor "." becomes the
  // status, and the prices are not read.
  bad.status = "symbol in error";
  // The service's news mark stands between the code and the price; a
  // refused symbol has the service's words in place of its prices.
  QuoteRow hon = row('S', "HON");
  hon.news = true;
  hon.last = "282.06", hon.change = "-4.01", hon.high = "289.62", hon.low = "279.54";
  hon.volume = "30798", hon.yield = "1.56", hon.ratio = "32", hon.date = "12/22/26";
  QuoteRow mistyped = row('S', "AAPLL");
  // The words start at column 11, where the last price would be. A letter there makes the whole
  // rest of the line the status.
  mistyped.status = "SYMBOL NOT FOUND";
  const Case cases[] = {
      {"SIBM      9.20       +0.67     9.26     8.84    154606   2.92   37  12/21/26", ibm},
      {"SGE       56.27      +3.37    56.45    55.57     41512          36  12/21/26", ge},
      {"WXOM       . . .               18.38     18.07     18.18     58575", xom},
      {"VCRUDE     1234      195.00    197.18    193.06    195.15    69550\x1e", crude},
      {"WNOPE      . . .               symbol in error", bad},
      {"SHON     n282.06     -4.01   289.62   279.54     30798   1.56   32  12/22/26", hon},
      {"SAAPLL    SYMBOL NOT FOUND", mistyped},
  };
  for (const Case& c : cases) {
    QuoteRow r;
    // Stops at the first line that is refused, since its fields would say nothing about the
    // columns.
    ASSERT_TRUE(ParseQuoteLine(c.line, r)) << c.line;
    const QuoteRow& w = c.want;
    EXPECT_EQ(r.type, w.type) << c.line;
    EXPECT_EQ(r.news, w.news) << c.line;
    // The element type is deduced from the first pair, which is why only that one is spelled out.
    // The type and the news mark are not strings and are compared above.
    for (auto [got, want] : {std::pair{&r.issue, &w.issue}, {&r.last, &w.last},
                             {&r.change, &w.change}, {&r.open, &w.open}, {&r.high, &w.high},
                             {&r.low, &w.low}, {&r.close, &w.close}, {&r.volume, &w.volume},
                             {&r.open_interest, &w.open_interest}, {&r.yield, &w.yield},
                             {&r.ratio, &w.ratio}, {&r.date, &w.date}, {&r.status, &w.status}})
      EXPECT_EQ(*got, *want) << c.line;
  }
  QuoteRow r;
  // The date line starts with a letter too, so without its own check it would be read as a quote
  // of type D.
  EXPECT_FALSE(ParseQuoteLine("DATE     12/21/26  MONDAY", r));
}

// quotes.dat cut short anywhere (a full disk, a hand edit) is shown as far
// as it goes, never a crash.
TEST(QuotesViewTest, ShortLinesAreShownAsFarAsTheyGo) {
  struct Case {
    std::string text;
    std::string shown;
  };
  // One character is too short for a type and an issue; two or more give a row with empty fields.
  // "VCRUDE   . ." has 12 characters, fewer than the 16 the marker needs, so it is read as a
  // futures line whose open interest is ".".
  const Case cases[] = {
      {"S\r\n", "line not read: S"},
      {"SIBM\r\n", "S IBM"},
      {"WXOM    \r\n", "W XOM"},
      {"VCRUDE   . .\r\n", "V CRUDE"},
      {"DATE     12/24\r\n", "quote date: 12/24"},
  };
  for (const Case& c : cases) {
    std::ostringstream table, csv;
    EXPECT_NO_THROW(PrintQuotesTable(table, c.text)) << c.text;
    EXPECT_NO_THROW(PrintQuotesCsv(csv, c.text)) << c.text;
    // The table opens with its header row, so the expected text is searched for rather than
    // compared whole. The CSV is only required not to throw.
    EXPECT_NE(table.str().find(c.shown), std::string::npos) << c.text << "\n" << table.str();
  }
}

// The CSV a spreadsheet or pandas reads: one column a field, the header
// first, CR LF, numbers plain, dates ISO, the date line's date on every row.
TEST(QuotesViewTest, CsvHasAColumnForEveryFieldAndPlainValues) {
  std::ostringstream out;
  // Each line brings one conversion: "+4.01" loses its sign, ".32" gains a zero, "N.L." becomes
  // empty, "242886^" loses its mark, and the comma in "NO,PE" forces quotes.
  PrintQuotesCsv(out,
                 "DATE     12/21/26  MONDAY\r\n"
                 "SHON     n282.06     +4.01   289.62   279.54     30798   1.56   32  12/21/26\r\n"
                 "OIBMAP    .32        -0.54     1.19      .24        62              12/21/26\r\n"
                 "SAAPLL    SYMBOL NOT FOUND\r\n"
                 "MFMAGX    17.71      -0.09     N.L.                                 12/21/26\r\n"
                 "VCRUDE                         80.91     78.40     80.74     242886^\r\n"
                 "WNO,PE     . . .               no pricing\r\n");
  // Compared whole, so the column order, the number of empty fields and the line ends are all
  // fixed here. The V and W rows have no date of their own but still carry the quote date.
  EXPECT_EQ(out.str(),
            "type,issue,status,news,last,change,open,high,low,close,volume,open_interest,yield,pe,"
            "date,quote_date\r\n"
            "S,HON,ok,true,282.06,4.01,,289.62,279.54,,30798,,1.56,32,2026-12-21,2026-12-21\r\n"
            "O,IBMAP,ok,false,0.32,-0.54,,1.19,0.24,,62,,,,2026-12-21,2026-12-21\r\n"
            "S,AAPLL,SYMBOL NOT FOUND,false,,,,,,,,,,,,2026-12-21\r\n"
            "M,FMAGX,ok,false,17.71,-0.09,,,,,,,,,2026-12-21,2026-12-21\r\n"
            "V,CRUDE,ok,false,,,,80.91,78.40,80.74,242886,,,,,2026-12-21\r\n"
            "W,\"NO,PE\",no pricing,false,,,,,,,,,,,,2026-12-21\r\n");
}

// One document: every quote has every key, numbers are numbers, what a line
// lacks is null; the headlines are grouped under their issue's heading.
TEST(QuotesViewTest, JsonHasEveryKeyForEveryLine) {
  // The gold line ends in blanks where its volume would be, which must give null and not 0 or an
  // empty string.
  const std::string quotes =
      "DATE     12/21/26  MONDAY\r\n"
      "SHON     n282.06     +4.01   289.62   279.54     30798   1.56   32  12/21/26\r\n"
      "XGOLD      . . .               2379.30   2317.10   2360.70             \r\n"
      "SAAPLL    SYMBOL NOT FOUND\r\n";
  // The second line is a heading because it starts with neither a blank nor a date stamp; the two
  // after it belong to it.
  const std::string headlines =
      "DATE     12/21/26  MONDAY\r\nHON 9:40am\r\n12/21 9:40am  HONEYWELL UNVEILS\r\n"
      "              A ROBOT\r\n";
  const Json doc = QuotesJson(quotes, &headlines);
  EXPECT_EQ(doc["quote_date"], "2026-12-21");
  // Must hold before the quotes are indexed below. Four lines give three quotes because the date
  // line is not one.
  ASSERT_EQ(doc["quotes"].size(), 3u);
  for (const Json& q : doc["quotes"]) {
    // Equal size together with every column present also rules out extra keys.
    ASSERT_EQ(q.size(), QuoteColumns().size()) << q.dump();
    for (const std::string& k : QuoteColumns()) EXPECT_TRUE(q.contains(k)) << k;
  }
  const Json& hon = doc["quotes"][0];
  EXPECT_EQ(hon["news"], true);
  EXPECT_EQ(hon["last"], 282.06);
  EXPECT_EQ(hon["change"], 4.01);
  EXPECT_TRUE(hon["open"].is_null());
  EXPECT_EQ(hon["date"], "2026-12-21");
  EXPECT_EQ(doc["quotes"][1]["close"], 2360.7);
  EXPECT_TRUE(doc["quotes"][1]["volume"].is_null());
  EXPECT_EQ(doc["quotes"][2]["status"], "SYMBOL NOT FOUND");
  EXPECT_TRUE(doc["quotes"][2]["last"].is_null());
  ASSERT_EQ(doc["headlines"].size(), 1u);
  EXPECT_EQ(doc["headlines"][0]["symbol"], "HON");
  EXPECT_EQ(doc["headlines"][0]["lines"],
            Json::array({"12/21 9:40am  HONEYWELL UNVEILS", "              A ROBOT"}));
  // A null pointer stands for an absent headline file and gives null; a file without headlines
  // would give an empty array.
  EXPECT_TRUE(QuotesJson(quotes, nullptr)["headlines"].is_null());
}

}  // namespace
}  // namespace hub
