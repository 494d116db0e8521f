/*
 * Checks futures pricing at three levels: the conversion of one coded price, the request texts
 * built from an entry, and the whole pass against a scripted service. A pass test lists issues,
 * builds a batch, registers answers under the exact request text and then runs PriceFutures. The
 * outcome is read from the requests sent, the lines written or collected, the notes, task.i and
 * the run status. Table rows that run the pass use their own Session, because this state builds up
 * in the task.
 */
#include "quotes/futures_quotes.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/library.h"
#include "quotes/issue_batches.h"
#include "quotes/quote_testing.h"

namespace qm {
namespace {

using testing_quotes::Answer;
using testing_quotes::Entry;
using testing_quotes::QuoteTaskTest;
using testing_quotes::Session;

// Code 30 at the end makes the reply complete, and ENTER in it lets the pass go on to the prices.
const std::string kEntered = "//FUTURES\rENTER REQUEST\r\x1e";
// A futures reply: the price mark (code 29), the price code, a second code
// character, then the tagged fields.
std::string Prices(const std::string& codes_and_fields) {
  // The mark has to close its literal: a hex escape takes in every hex digit that follows, so with
  // 5A written straight after it this would no longer be code 29.
  return "QUOTE\r\x1d" + codes_and_fields + "\r\x1e";
}

// Positions count from 1, so position 3 of "x:H9824" is the H and the number starts after it. Code
// "5" takes the last two digits as 32nds (98 + 24/32 = 98.75), code "3" the last digit as eighths.
// A value below 1 gets no leading zero.
TEST(ConvertQuotePriceTest, EachPriceCodeReadsItsForm) {
  const struct {
    const char* code;
    std::string reply;  // position 3 is the tag letter, or the field's start for p and v
    double divisor;
    const char* text;
  } cases[] = {
      {"5", "x:H9816 ", 1, "98.50"},     // 98 and 16/32
      {"5", "x:H9800 ", 1, "98.00"},
      {"5", "x:H9801 ", 1, "98.03125"},  // 1/32
      {"5", "x:H9824", 1, "98.75"},
      {"3", "x:H1234 ", 1, "123.50"},  // 123 and 4/8
      {"3", "x:H1230", 1, "123.00"},
      {"0", "x:H12345", 100, "123.45"},
      {"0", "x:H7", 1, "7.00"},
      {"0", "x:H1234567", 1000, "1234.567"},
      {"0", "x:H1234567", 10000000, ".123456"},  // cut to 6 decimals
      {"0", "x:H15", 10, "1.50"},
      {"p", "x   3950.12 99", 1, "3950.12"},  // the 10 characters from position 3
      {"p", "x       3950999", 1, "3950.00"},
      {"p", "x    3950.5", 1, "3950.50"},
      {"p", "x         .5", 1, ".50"},
      {"v", "x  18765432", 1, "18765432"},
      {"v", "x        .5", 1, ".5"},
      {"v", "x          ", 1, "0"},
      {"7", "x:H9816", 1, ""},
      {"", "x:H9816", 1, ""},
  };
  for (const auto& c : cases) {
    QuoteTask task;
    task.reply = c.reply;
    task.decimal_divisor = c.divisor;
    EXPECT_EQ(ConvertQuotePrice(task, c.code, 3), c.text) << c.code << " " << c.reply;
  }
}

// The last character is the price digit, the three before it are the contract and the rest is the
// root: ESZ246 splits into ES, Z24 and 6. Digits 1 and 2 leave out high and low, 5 to 8 add the
// open, and 0 asks the same as 4. Digit 9 sends one request of another form, with root and
// contract undivided.
TEST(FuturesRequestTest, TheDigitChoosesTheFieldsAndTheSecondRequest) {
  const struct {
    const char* entry;
    const char* first;
    const char* second;
  } cases[] = {
      {"ESZ241", "1ES,Z24,SP", ""},
      {"ESZ242", "1ES,Z24,SP", "2ES,Z24,V,20261222,-1"},
      {"ESZ243", "1ES,Z24,HLSP", ""},
      {"ESZ244", "1ES,Z24,HLSP", "2ES,Z24,V,20261222,-1"},
      {"ESZ245", "1ES,Z24,HLSOP", ""},
      {"ESZ246", "1ES,Z24,HLSOP", "2ES,Z24,I,20261222,-1"},
      {"ESZ247", "1ES,Z24,HLSOP", "2ES,Z24,V,20261222,-1"},
      {"ESZ248", "1ES,Z24,HLSOP", "2ES,Z24,IV,20261222,-1"},
      {"ESZ249", "4ESZ24,IV,20261222,-1", ""},
      {"ESZ240", "1ES,Z24,HLSP", "2ES,Z24,V,20261222,-1"},
      {"CLF25X", "1CL,F25,HLSP", "2CL,F25,IV,20261222,-1"},
      {"Z243", "1,Z24,HLSP", ""},  // a root of nothing
  };
  Session s;
  for (const auto& c : cases) {
    EXPECT_EQ(FuturesRequest(s.task, c.entry, true), c.first) << c.entry;
    EXPECT_EQ(SecondFuturesRequest(s.task, c.entry), c.second) << c.entry;
  }
  // A type X entry carries no price digit, so SPX goes out whole; its final X is not cut off as in
  // CLF25X.
  EXPECT_EQ(FuturesRequest(s.task, "SPX", false), "1SPX,00a,HLS");
}

class FuturesPassTest : public QuoteTaskTest {
 protected:
  // A type V batch of the given entries, the database still to be entered.
  void Futures(std::initializer_list<std::string> entries) {
    // The batch is built from the listed entries, so List comes first; quotes.dat must be open
    // before PriceFutures writes a type V line.
    s.List(entries);
    s.OpenQuotes();
    BuildBatch(run, task);
    service.On("//FUTURES", kEntered);
  }
};

TEST_F(FuturesPassTest, AFuturesLineHoldsEveryFieldAtItsColumn) {
  // The digit is the tenth character, after the padded symbol. Digit 6 asks for open interest but
  // no volume, which is why column 62 stays empty.
  Futures({Entry('V', "ESZ24", "ESZ24    6")});
  service.On("1ES,Z24,HLSOP", Prices("5A:H9816:L9801:O9800:S9808"));
  // Code "5" applies to prices only: the count stays 45678 and is not read as 456 and 78/32.
  service.On("2ES,Z24,I,20261222,-1", Prices("5AI45678"));
  PriceFutures(run, task);
  EXPECT_EQ(service.requests,
            (std::vector<std::string>{"//FUTURES", "1ES,Z24,HLSOP", "2ES,Z24,I,20261222,-1"}));
  // Open interest at 12, open at 22, high at 32, low at 42, settlement at
  // 52, the (empty) volume at 62.
  EXPECT_EQ(Quotes(), "VESZ24     45678^    98.00     98.50     98.03125  98.25     \r\n");
  // task.i starts at 1, so after a batch of one it stands just past the last entry.
  EXPECT_EQ(task.i, 2);
  EXPECT_EQ(task.database, Database::kFutures);
}

TEST_F(FuturesPassTest, VolumeAndOpenInterestComeFromTheirRequest) {
  Futures({Entry('V', "ESZ24", "ESZ24    2"), Entry('V', "ESH25", "ESH25    9")});
  // P is ignored while S holds a price: the line shows 98.50 from S9816, not 98.00 from P9800.
  service.On("1ES,Z24,SP", Prices("5A:S9816:P9800"));
  service.On("2ES,Z24,V,20261222,-1", Prices("5AV12345"));
  // Digit 9: one request, volume and open interest from its reply.
  service.On("4ESH25,IV,20261222,-1", Prices("5A:S9900 V2000 I3000"));
  PriceFutures(run, task);
  EXPECT_EQ(service.requests.size(), 4u);
  // V and symbol take 6 columns, so 45 blanks put the settlement at 52. In the second line "3000^"
  // fills 12 to 16 and 35 blanks lead to the same column.
  EXPECT_EQ(Quotes(),
            "VESZ24" + std::string(45, ' ') + "98.50     12345^\r\n"
            "VESH25     3000^" + std::string(35, ' ') + "99.00     2000^\r\n");
}

// One count is enough for a line. The ten settlement columns from 52 then stay blank, so that a
// volume keeps its place at 62.
TEST_F(FuturesPassTest, ADigitNineContractIsWrittenWithTheCountsItAskedFor) {
  const struct {
    const char* name;
    std::string reply;
    std::string line;
  } cases[] = {
      // The host's "4" reply carries only what was asked: volume and open
      // interest, no settlement.
      {"counts only", Prices("5AxD261222:V2000:I3000"),
       "VESH25     3000^" + std::string(35, ' ') + "          2000^"},
      {"open interest only", Prices("5AxD261222:I3000"), "VESH25     3000^" + std::string(45, ' ')},
      {"nothing", Prices("5AxD261222"), "VESH25     . . .               date not available"},
  };
  for (const auto& c : cases) {
    Session t;
    t.List({Entry('V', "ESH25", "ESH25    9")});
    t.OpenQuotes();
    BuildBatch(t.run, t.task);
    t.service.On("//FUTURES", kEntered);
    t.service.On("4ESH25,IV,20261222,-1", c.reply);
    PriceFutures(t.run, t.task);
    EXPECT_EQ(t.Quotes(), c.line + "\r\n") << c.name;
    EXPECT_EQ(t.task.notes, "") << c.name;
  }
}

// P replaces a settlement of zero only if P is not zero itself. A high alone makes no line, and a
// price code that converts to "" counts as no settlement.
TEST_F(FuturesPassTest, ASettlementOfZeroTakesTheOtherPriceOrMakesANote) {
  Futures({Entry('V', "ESZ24", "ESZ24    5"), Entry('V', "ESH25", "ESH25    5"),
           Entry('V', "ESM25", "ESM25    5"), Entry('V', "ESU25", "ESU25    5")});
  service.On("1ES,Z24,HLSOP", Prices("5A:S0:P9816"));
  service.On("1ES,H25,HLSOP", Prices("5A:S0:P0"));
  service.On("1ES,M25,HLSOP", Prices("5A:H9816"));  // no settlement at all
  service.On("1ES,U25,HLSOP", Prices("7A:S9816"));  // a price code nobody knows
  PriceFutures(run, task);
  EXPECT_EQ(Quotes(),
            "VESZ24" + std::string(45, ' ') + "98.50     \r\n"
            "VESH25     . . .               date not available\r\n"
            "VESM25     . . .               date not available\r\n"
            "VESU25     . . .               date not available\r\n");
  EXPECT_EQ(task.i, 5);
}

// The modulo keeps the exponent in 0 to 7, so the divisor lies between 1 and 10000000 whatever the
// character is.
TEST_F(FuturesPassTest, TheSecondCodeCharacterSetsTheDecimalDivisor) {
  const struct {
    const char* codes;
    const char* settlement;
  } cases[] = {
      {"0C", "123.45"},    // C - A = 2: 100
      {"0A", "12345.00"},  // 1
      {"02", "12.345"},    // below "A": 2 + 25 = 27, 27 mod 8 = 3: 1000
      {"0#", "1234.50"},   // not a digit: 0 + 25, 25 mod 8 = 1: 10
      {"0J", "1234.50"},   // J - A = 9, 9 mod 8 = 1: 10
  };
  for (const auto& c : cases) {
    Session t;
    t.List({Entry('X', "SP500", "SPX")});
    t.OpenQuotes();
    BuildBatch(t.run, t.task);
    t.service.On("//FUTURES", kEntered);
    t.service.On("1SPX,00a,HLS", Prices(std::string(c.codes) + ":S12345"));
    PriceFutures(t.run, t.task);
    // ASSERT ends the test here when nothing was collected; index 0 below would then be out of
    // range.
    ASSERT_EQ(t.task.collected_lines.size(), 1u) << c.codes;
    // The symbol takes 6 characters, high and low 10 each, so the settlement starts at offset 26.
    // The expected text is padded to the same 10 characters.
    EXPECT_EQ(t.task.collected_lines[0].substr(26, 10),
              (std::string(c.settlement) + std::string(10, ' ')).substr(0, 10))
        << c.codes;
  }
}

TEST_F(FuturesPassTest, AnIndexWaitsInCollectedLinesWithoutASecondRequest) {
  s.List({Entry('X', "SP500", "SPX"), Entry('X', "NASDAQ", "NDX")});
  s.OpenQuotes();
  BuildBatch(run, task);
  service.On("//FUTURES", kEntered);
  // V999 was not asked for and does not reach the line. C sets the divisor to 100, so 500012
  // becomes 5000.12.
  service.On("1SPX,00a,HLS", Prices("0C:H500012:L498050:S499925 V999"));
  service.On("1NDX,00a,HLS", Prices("0A:H18D5:L17:S18"));
  PriceFutures(run, task);
  EXPECT_EQ(service.requests.size(), 3u);
  ASSERT_EQ(task.collected_lines.size(), 2u);
  EXPECT_EQ(task.collected_lines[0], "SPX   5000.12   4980.50   4999.25             ");
  // "D" reads as "x": 18D5 is 18, not 1800000.
  EXPECT_EQ(task.collected_lines[1], "NDX   18.00     17.00     18.00               ");
  EXPECT_EQ(Quotes(), "");
  EXPECT_EQ(task.i, 3);
}

TEST_F(FuturesPassTest, AReplyWithoutPriceMarkIsAskedOnceMoreThenPassedOver) {
  Futures({Entry('V', "ESZ24", "ESZ24    3"), Entry('V', "ESH25", "ESH25    3")});
  // Answers to the same request are given in the order registered, one per ask. ESZ24 fails both
  // asks; ESH25 gets its prices at the second and leaves no note.
  service.On("1ES,Z24,HLSP", "NO SUCH CONTRACT\r\x1e");
  service.On("1ES,Z24,HLSP", "NO SUCH CONTRACT\r\x1e");
  service.On("1ES,H25,HLSP", "BUSY\r\x1e");
  service.On("1ES,H25,HLSP", Prices("5A:S9816"));
  PriceFutures(run, task);
  EXPECT_EQ(service.requests,
            (std::vector<std::string>{"//FUTURES", "1ES,Z24,HLSP", "1ES,Z24,HLSP", "1ES,H25,HLSP",
                                      "1ES,H25,HLSP"}));
  EXPECT_EQ(Quotes(), "VESH25" + std::string(45, ' ') + "98.50     \r\n");
  EXPECT_EQ(task.i, 3);
  // NO SUCH CONTRACT is not recognised as naming the symbol unknown, so the note is C and not S.
  EXPECT_EQ(task.notes, "ESZ24     C");
  // The service naming the symbol unknown makes it a symbol in error.
  Session t;
  t.List({Entry('V', "ESZ24", "ESZ24    3")});
  t.OpenQuotes();
  BuildBatch(t.run, t.task);
  t.service.On("//FUTURES", kEntered);
  for (int k = 0; k < 2; ++k) t.service.On("1ES,Z24,HLSP", "SYMBOL NOT FOUND\r\x1e");
  PriceFutures(t.run, t.task);
  EXPECT_EQ(t.task.notes, "ESZ24     S");
  EXPECT_EQ(t.task.issues[0], IssueState::kPassedOver);
}

TEST_F(FuturesPassTest, AFailedSecondRequestLeavesTheContractToTheResumeAndEndsThePass) {
  Futures({Entry('V', "ESZ24", "ESZ24    2"), Entry('V', "ESH25", "ESH25    2")});
  service.On("1ES,Z24,SP", Prices("5A:S9816"));
  service.On("2ES,Z24,V,20261222,-1", "V777");  // never completes
  PriceFutures(run, task);
  EXPECT_EQ(task.run_status, kRunTimedOut);
  // Checking the last request holds however often it was repeated, and shows that ESH25 was not
  // asked after it.
  EXPECT_EQ(service.requests.back(), "2ES,Z24,V,20261222,-1");
  // No line without its volume: the contract stays to be priced whole.
  EXPECT_EQ(Quotes(), "");
  EXPECT_EQ(task.i, 1);
  EXPECT_NE(task.issues[0], IssueState::kWritten);
}

// A complete refusal settles the matter at the first ask, while a silent line is asked once more
// before it becomes a time-out.
TEST_F(FuturesPassTest, TheEntryOfTheDatabaseDecidesWhetherAnythingIsAsked) {
  const struct {
    const char* name;
    std::vector<Answer> answers;
    bool esc;
    int16_t status;
  } cases[] = {
      {"closed", {Answer{"//FUTURES\rUNAVAILABLE\r\x1e"}}, false, kRunNoFutures},
      {"Esc before ENTER arrived is Esc", {Answer{""}}, true, kRunEsc},
      // A silent line is no database that refused: a communications problem.
      {"silent twice", {Answer{""}, Answer{""}}, false, kRunTimedOut},
      {"carrier lost", {Answer{"", true}}, false, kRunCarrierLost},
  };
  for (const auto& c : cases) {
    Session t;
    t.List({Entry('V', "ESZ24", "ESZ24    3")});
    // OpenQuotes is not needed here, since these rows end before a futures line could be written.
    BuildBatch(t.run, t.task);
    for (const Answer& a : c.answers) t.service.On("//FUTURES", a);
    if (c.esc) t.fake.PressKey(kEsc, 3);
    PriceFutures(t.run, t.task);
    EXPECT_EQ(t.task.run_status, c.status) << c.name;
    EXPECT_EQ(t.service.requests.back(), "//FUTURES") << c.name;
    EXPECT_EQ(t.task.i, 1) << c.name;
  }
}

TEST_F(FuturesPassTest, TheDatabaseIsEnteredWheneverTheServiceIsInAnother) {
  const struct {
    Database before;
    bool entered;
  } cases[] = {{Database::kFutures, false}, {Database::kNone, true}, {Database::kQuotes, true},
               {Database::kAverages, true}, {Database::kTickvault, true}};
  for (const auto& c : cases) {
    Session t;
    t.List({Entry('V', "ESZ24", "ESZ24    3")});
    BuildBatch(t.run, t.task);
    t.task.database = c.before;
    // Registered for the kFutures row too, where it must stay unused: the comparison of requests
    // below would show a needless entry.
    t.service.On("//FUTURES", kEntered);
    t.service.On("1ES,Z24,HLSP", Prices("5A:S9816"));
    t.OpenQuotes();
    PriceFutures(t.run, t.task);
    const std::vector<std::string> want =
        c.entered ? std::vector<std::string>{"//FUTURES", "1ES,Z24,HLSP"}
                  : std::vector<std::string>{"1ES,Z24,HLSP"};
    EXPECT_EQ(t.service.requests, want) << static_cast<int>(c.before);
    EXPECT_EQ(t.task.database, Database::kFutures);
  }
}

}  // namespace
}  // namespace qm
