/*
 * Feeds sample quote lines to the parser and the two printers and compares the results with text
 * written out here, so no package folder is needed. One test splits whole lines of the S, W and V
 * forms and compares the rows field by field. Another gives both printers lines that end early,
 * and the last fixes the CSV output exactly.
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
  // Sets only type and issue. What a case does not fill in stays empty and is compared as empty,
  // so a value put in the wrong field fails twice.
  auto row = [](char type, const char* issue) {
    QuoteRow r;
    r.type = type;
    r.issue = issue;
    return r;
  };
  QuoteRow ibm = row('S', "IBM");
  ibm.last = "9.20", ibm.change = "+0.67", ibm.high = "9.26", ibm.low = "8.84";
  ibm.volume = "154606", ibm.yield = "2.92", ibm.ratio = "37", ibm.date = "12/21/26";
  QuoteRow ge = row('S', "GE");  // no yield: the columns keep the P/E in its place
  ge.last = "56.27", ge.change = "+3.37", ge.high = "56.45", ge.low = "55.57";
  ge.volume = "41512", ge.ratio = "36", ge.date = "12/21/26";
  // The ". . ." of a W line is no value: last and change are expected empty.
  QuoteRow xom = row('W', "XOM");
  xom.high = "18.38", xom.low = "18.07", xom.close = "18.18", xom.volume = "58575";
  // In the V form the first number after the issue is the open interest, and the volume comes
  // last. The \x1e byte at the end of the line must not become part of the volume.
  QuoteRow crude = row('V', "CRUDE");
  crude.open_interest = "1234", crude.open = "195.00", crude.high = "197.18";
  crude.low = "193.06", crude.close = "195.15", crude.volume = "69550";
  // Words in place of prices go whole into note, and the price fields stay empty.
  QuoteRow bad = row('W', "NOPE");
  bad.note = "symbol in error";
  const Case cases[] = {
      {"SIBM      9.20       +0.67     9.26     8.84    154606   2.92   37  12/21/26", ibm},
      {"SGE       56.27      +3.37    56.45    55.57     41512          36  12/21/26", ge},
      {"WXOM       . . .               18.38     18.07     18.18     58575", xom},
      {"VCRUDE     1234      195.00    197.18    193.06    195.15    69550\x1e", crude},
      {"WNOPE      . . .               symbol in error", bad},
  };
  for (const Case& c : cases) {
    QuoteRow r;
    ASSERT_TRUE(ParseQuoteLine(c.line, r)) << c.line;
    const QuoteRow& w = c.want;
    EXPECT_EQ(r.type, w.type) << c.line;
    // The fields are listed by hand, so one added to QuoteRow is not compared until it is added
    // here too.
    for (auto [got, want] : {std::pair{&r.issue, &w.issue}, {&r.last, &w.last},
                             {&r.change, &w.change}, {&r.open, &w.open}, {&r.high, &w.high},
                             {&r.low, &w.low}, {&r.close, &w.close}, {&r.volume, &w.volume},
                             {&r.open_interest, &w.open_interest}, {&r.yield, &w.yield},
                             {&r.ratio, &w.ratio}, {&r.date, &w.date}, {&r.note, &w.note}})
      EXPECT_EQ(*got, *want) << c.line;
  }
  QuoteRow r;
  EXPECT_FALSE(ParseQuoteLine("DATE     12/21/26  MONDAY", r));
}

// quotes.dat cut short anywhere (a full disk, a hand edit) is shown as far
// as it goes, never a crash.
TEST(QuotesViewTest, ShortLinesAreShownAsFarAsTheyGo) {
  struct Case {
    std::string text;
    std::string shown;
  };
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
    // For the CSV it is enough that nothing is thrown; the shown text is looked for in the table
    // only.
    EXPECT_NO_THROW(PrintQuotesCsv(csv, c.text)) << c.text;
    EXPECT_NE(table.str().find(c.shown), std::string::npos) << c.text << "\n" << table.str();
  }
}

// The issue "NO,PE" must stand in quotes or its comma would shift the columns after it. The eleven
// columns from last to date are empty, which gives the run of commas before the note.
TEST(QuotesViewTest, CsvQuotesWhatHoldsACommaAndSkipsTheDateLine) {
  std::ostringstream out;
  PrintQuotesCsv(out, "DATE     12/21/26  MONDAY\r\nWNO,PE     . . .               no pricing\r\n");
  EXPECT_EQ(out.str(),
            "type,issue,last,change,open,high,low,close,volume,open_interest,yield,pe,date,note\n"
            "W,\"NO,PE\",,,,,,,,,,,,no pricing\n");
}

}  // namespace
}  // namespace hub
