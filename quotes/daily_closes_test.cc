#include "quotes/daily_closes.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/library.h"
#include "quotes/issue_batches.h"
#include "quotes/quote_testing.h"

namespace qm {
namespace {

using testing_quotes::Answer;
using testing_quotes::Cols;
using testing_quotes::Entry;
using testing_quotes::Page;
using testing_quotes::QuoteTaskTest;

// A daily line as TICKVAULT prints it, counted from its date: date 1-8,
// volume 15-25, high 30-39, low 44-53, close 58-67.
std::string DailyLine(const std::string& date, int indent = 0) {
  // The parser looks for the date's first slash as the line's third character and shifts right
  // until it finds it, so the indent moves every column by the same amount.
  const std::string pad(static_cast<size_t>(indent), ' ');
  return pad + Cols({{1, date},
                     {15, "     123456"},
                     {30, "    45.125"},
                     {44, "    44.250"},
                     {58, "    45.000"}});
}

// A symbol page: the header holding "Cls/Bid", a rule line, the daily lines
// (newest first), and the prompt for the next symbol.
std::string SymbolPage(const std::string& daily) {
  // The parser takes the second CR after "Cls/Bid" as the start of the daily line, so the rule
  // line has to be there. The 12/21/26 line is never read, and "Issue:" lets the pass ask for the
  // next symbol.
  return Page({"APPLE INC DAILY HISTORY",
               "Date          Volume       High          Low           Cls/Bid", "--------",
               daily, DailyLine("12/21/26"), "Issue:"});
}

class DailyClosesTest : public QuoteTaskTest {
 protected:
  // Type W issues, the dialogue answering up to the symbol prompt.
  void Daily(std::initializer_list<std::string> entries) {
    // The wording of each page steers the dialogue: "FOR DETAILS" admits the pass, "Daily" makes
    // it send "D", "End Date" makes it send the quote date, and "Issue:" starts the symbols.
    // Changing one of these words drops the requests that depend on it.
    s.List(entries);
    s.OpenQuotes();
    BuildBatch(run, task);
    service.On("//TICKVAULT", Page({"TICKVAULT", "TYPE 1 FOR INTRADAY, 2 FOR DETAILS"}));
    service.On("2", Page({"SELECT D FOR Daily, W FOR Weekly"}));
    service.On("D", Page({"ENTER 1,End Date (MM/DD/YY)"}));
    service.On("1,12/22/26", Page({"Issue:"}));
  }
};

TEST_F(DailyClosesTest, TheDialogueLeadsToOneRequestPerSymbol) {
  Daily({Entry('W', "APPLE", "AAPL"), Entry('W', "MSOFT", "MSFT")});
  service.On("AAPL", SymbolPage(DailyLine("12/22/26")));
  service.On("MSFT", SymbolPage(DailyLine("12/22/26", 2)));  // the date indented
  PriceDailyCloses(run, task);
  EXPECT_EQ(service.requests,
            (std::vector<std::string>{"//TICKVAULT", "2", "D", "1,12/22/26", "AAPL", "MSFT"}));
  // Close form: "  . . ." at 10-16, high 32, low 42, close 52, volume / 100 at 62.
  EXPECT_EQ(Quotes(),
            "WAPPLE     . . .               45.125    44.250    45.000    1234.56\r\n"
            "WMSOFT     . . .               45.125    44.250    45.000    1234.56\r\n");
  EXPECT_EQ(task.i, 3);
  EXPECT_EQ(task.database, Database::kTickvault);
  EXPECT_EQ(task.batch_text, "");
  EXPECT_EQ(task.run_status, kRunGoOn);
}

TEST_F(DailyClosesTest, AnOlderDayIsNotAvailableAndAFarIndentIsNoDailyLine) {
  Daily({Entry('W', "APPLE", "AAPL"), Entry('W', "MSOFT", "MSFT")});
  service.On("AAPL", SymbolPage(DailyLine("12/19/26")));
  // The search for the date moves at most 4 characters, so an indent of 5 leaves it one short.
  // MSOFT is then passed over with a note and gets no line in quotes.dat.
  service.On("MSFT", SymbolPage(DailyLine("12/22/26", 5)));
  PriceDailyCloses(run, task);
  EXPECT_EQ(Quotes(), "WAPPLE     . . .               date not available\r\n");
  EXPECT_EQ(task.i, 3);
}

TEST_F(DailyClosesTest, RejectedSymbolsGetNotesAndTheDialogueIsSettled) {
  // The codes differ from the symbols to show that a rejected line carries the symbol ("WXYZ")
  // while a priced one carries the issue code ("WE").
  Daily({Entry('W', "A", "XYZ"), Entry('W', "B", "BADSYM"), Entry('W', "C", "GONE"),
         Entry('W', "D", "ODD"), Entry('W', "E", "AAPL")});
  service.On("XYZ", Page({"No pricing available for XYZ", "Issue:"}));
  service.On("BADSYM", Page({"Invalid symbol, re-enter"}));
  service.On("BADSYM", Page({"Issue:"}));  // the settling answer
  service.On("GONE", Page({"Symbol not found"}));
  service.On("", Page({"Issue:"}));  // after the 10-second wait
  // Lower-case "invalid" rejects the symbol but calls for no settling request, so this page must
  // bring the prompt itself.
  service.On("ODD", Page({"invalid choice", "Issue:"}));
  service.On("AAPL", SymbolPage(DailyLine("12/22/26")));
  PriceDailyCloses(run, task);
  EXPECT_EQ(service.requests,
            (std::vector<std::string>{"//TICKVAULT", "2", "D", "1,12/22/26", "XYZ", "BADSYM",
                                      "BADSYM", "GONE", "", "ODD", "AAPL"}));
  EXPECT_EQ(Quotes(),
            "WXYZ       . . .               no pricing\r\n"
            "WBADSYM    . . .               symbol in error\r\n"
            "WGONE      . . .               symbol in error\r\n"
            "WODD       . . .               symbol in error\r\n"
            "WE         . . .               45.125    44.250    45.000    1234.56\r\n");
  EXPECT_EQ(task.i, 6);
  EXPECT_EQ(task.run_status, kRunGoOn);
}

TEST_F(DailyClosesTest, TheSettlingWaitsAreSilentAndTheNotFoundOneLastsTenSeconds) {
  Daily({Entry('W', "C", "GONE"), Entry('W', "E", "AAPL")});
  service.On("GONE", Page({"Symbol not found"}));
  service.On("", Page({"Issue:"}));
  service.On("AAPL", SymbolPage(DailyLine("12/22/26")));
  PriceDailyCloses(run, task);
  // Starting at -1 makes a send that never happened fail the checks below.
  double gone_at = -1, cr_at = -1;
  for (const auto& [at, text] : fake.sends) {
    if (text == "GONE\r") gone_at = at;
    if (text == "\r") cr_at = at;
  }
  ASSERT_GE(gone_at, 0);
  // The reply came at 0.5 s; then 10 quiet seconds before the CR.
  EXPECT_NEAR(cr_at - gone_at, 10.5, 0.1);
  EXPECT_EQ(task.i, 3);
}

TEST_F(DailyClosesTest, EscInTheTenSecondSettlingWaitStopsThePass) {
  Daily({Entry('W', "C", "GONE"), Entry('W', "E", "AAPL")});
  service.On("GONE", Page({"Symbol not found"}));
  service.On("", Page({"Issue:"}));
  service.On("AAPL", SymbolPage(DailyLine("12/22/26")));
  double gone_at = -1;
  fake.on_file_op = [&](const char*, const std::string&) {
    // The rejected symbol's note line is written: Esc 3 s into the wait.
    if (gone_at < 0) {
      gone_at = fake.elapsed;
      fake.PressKey(kEsc, fake.elapsed + 3);
    }
  };
  PriceDailyCloses(run, task);
  ASSERT_FALSE(fake.keys_taken.empty());
  EXPECT_LE(fake.keys_taken[0].second - fake.keys_taken[0].first, 0.2);
  EXPECT_EQ(task.run_status, kRunEsc);
  // Nothing is asked after it: not the CR, not the next symbol.
  EXPECT_EQ(service.requests.back(), "GONE");
  EXPECT_EQ(task.issues[1], IssueState::kPending);
}

TEST_F(DailyClosesTest, ADialogueWithoutDetailsKeepsTheBatchForAContinuation) {
  s.List({Entry('W', "APPLE", "AAPL"), Entry('W', "MSOFT", "MSFT"), Entry('S', "IBM", "IBM")});
  s.OpenQuotes();
  BuildBatch(run, task);
  service.On("//TICKVAULT", Page({"TICKVAULT CLOSED"}));
  PriceDailyCloses(run, task);
  EXPECT_EQ(service.requests, std::vector<std::string>{"//TICKVAULT"});
  // This status is negative, which skips the loop that passes over unreached issues; task.i
  // therefore stays at 1 and no notes are made.
  EXPECT_EQ(task.run_status, kRunNoTickvault);
  EXPECT_EQ(task.i, 1);
  EXPECT_EQ(task.issues[0], IssueState::kPending);
  EXPECT_EQ(task.issues[1], IssueState::kPending);
  EXPECT_EQ(task.notes, "");
  EXPECT_EQ(Quotes(), "");
}

TEST_F(DailyClosesTest, IssuesTheDialogueNeverReachesArePassedOverWithANote) {
  s.List({Entry('W', "APPLE", "AAPL"), Entry('W', "MSOFT", "MSFT"), Entry('S', "IBM", "IBM")});
  s.OpenQuotes();
  BuildBatch(run, task);
  service.On("//TICKVAULT", Page({"TICKVAULT", "TYPE 1 FOR INTRADAY, 2 FOR DETAILS"}));
  // This page matches neither "aily" nor "End Date", so the menu walk succeeds without sending
  // more. With no "ssue:" in it, no symbol is asked and both type W issues get the note "t".
  service.On("2", Page({"NO MENU TODAY"}));
  PriceDailyCloses(run, task);
  EXPECT_EQ(service.requests, (std::vector<std::string>{"//TICKVAULT", "2"}));
  EXPECT_EQ(task.run_status, kRunGoOn);
  EXPECT_EQ(task.i, 3);  // the type S issue after the batch is left
  EXPECT_EQ(task.notes, "APPLE     tMSOFT     t");
  EXPECT_EQ(task.issues[2], IssueState::kPending);
  EXPECT_EQ(Quotes(), "");
}

TEST_F(DailyClosesTest, APageWithoutThePromptEndsTheSymbols) {
  Daily({Entry('W', "APPLE", "AAPL"), Entry('W', "MSOFT", "MSFT"), Entry('W', "F", "F")});
  // The page is complete, so APPLE is priced before the missing prompt ends the loop. The other
  // two issues are then passed over.
  service.On("AAPL", Page({"Date Cls/Bid", "--", DailyLine("12/22/26"), "MENU"}));
  PriceDailyCloses(run, task);
  EXPECT_EQ(service.requests.back(), "AAPL");
  EXPECT_EQ(Quotes(), "WAPPLE     . . .               45.125    44.250    45.000    1234.56\r\n");
  EXPECT_EQ(task.i, 4);
  EXPECT_EQ(task.notes, "MSOFT     tF         t");
}

TEST_F(DailyClosesTest, AOneLetterSymbolAtTheEndIsAskedToo) {
  // After "AAPL " only one character of the list is left, the shortest remainder that must still
  // count as a symbol.
  Daily({Entry('W', "APPLE", "AAPL"), Entry('W', "FORD", "F")});
  service.On("AAPL", SymbolPage(DailyLine("12/22/26")));
  service.On("F", SymbolPage(DailyLine("12/22/26")));
  PriceDailyCloses(run, task);
  EXPECT_EQ(service.requests.back(), "F");
  EXPECT_EQ(task.i, 3);
}

TEST_F(DailyClosesTest, AFailedSymbolRequestStillWritesADatedLineItHolds) {
  Daily({Entry('W', "APPLE", "AAPL"), Entry('W', "MSOFT", "MSFT")});
  // The page stops before its end mark.
  service.On("AAPL", "Date Cls/Bid\r--\r" + DailyLine("12/22/26") + "\r");
  PriceDailyCloses(run, task);
  EXPECT_EQ(task.run_status, kRunTimedOut);
  EXPECT_EQ(Quotes(), "WAPPLE     . . .               45.125    44.250    45.000    1234.56\r\n");
  // APPLE is done; MSOFT starts the continuation.
  EXPECT_EQ(task.i, 2);
  EXPECT_EQ(service.requests.back(), "AAPL");
}

TEST_F(DailyClosesTest, EscInTheDialogueStopsThePass) {
  s.List({Entry('W', "APPLE", "AAPL")});
  BuildBatch(run, task);
  service.On("//TICKVAULT", Page({"TYPE 2 FOR DETAILS"}));
  // The empty answer keeps the request waiting until the key press ends it.
  service.On("2", "");
  fake.PressKey(kEsc, 5);
  PriceDailyCloses(run, task);
  EXPECT_EQ(task.run_status, kRunEsc);
  EXPECT_EQ(task.i, 1);
  // The database is set before the first request goes out, so even a stopped dialogue makes the
  // next batch enter its own database again.
  EXPECT_EQ(task.database, Database::kTickvault);
}

}  // namespace
}  // namespace qm
