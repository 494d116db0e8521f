#include "quotes/headlines.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/library.h"
#include "quotes/quote_testing.h"

namespace qm {
namespace {

using testing_quotes::Answer;
using testing_quotes::Entry;
using testing_quotes::Page;
using testing_quotes::QuoteTaskTest;

// A headline page: the line holding the mark (code 28) and the next one are
// passed over; the headlines follow, two lines each, the newest day first.
std::string HeadlinePage(std::initializer_list<std::string> headlines) {
  std::string page = "\x1cQMNEWS  LATEST HEADLINES\rDATE  TIME  HEADLINE\r";
  for (const std::string& line : headlines) page += line + "\r";
  return page + "ENTER\r\x1e";
}

class HeadlinesTest : public QuoteTaskTest {
 protected:
  HeadlinesTest() {
    s.List({Entry('S', "IBM", "IBM", 'n'), Entry('S', "GENELEC", "GE", 'n'),
            Entry('S', "FORD", "F", 'n'), Entry('S', "KO", "KO")});
    task.news_list = " IBM 10:30am   F 9:05am      KO 8:00am     ";
    task.date_line = "DATE     12/22/26  14:05:11 EST";
  }
  std::string Headlines() { return fake.files["headline.dat"]; }
};

TEST_F(HeadlinesTest, TheLatestDaysHeadlinesOfEachListedIssueAreCopied) {
  service.On(".IBM 01", HeadlinePage({"12/22 10:30 IBM WINS NAVY CONTRACT", "      WORTH $2 BILLION",
                                      "12/22 09:15 IBM RAISES DIVIDEND", "      BY 5 PERCENT",
                                      "12/21 16:00 IBM NAMES NEW CFO", "      SEARCH ENDS"}));
  service.On(".F 01", HeadlinePage({"12/22 09:05 FORD RECALLS TRUCKS", "      BRAKE FAULT"}));
  EXPECT_EQ(FetchHeadlines(run, task), 0);
  // GE is flagged but has no news listed; KO has news but is not flagged.
  EXPECT_EQ(service.requests, (std::vector<std::string>{".IBM 01", ".F 01"}));
  EXPECT_EQ(Headlines(),
            "DATE     12/22/26  14:05:11 EST\r\n"
            "IBM 10:30am\r\n"
            "12/22 10:30 IBM WINS NAVY CONTRACT\r\n"
            "      WORTH $2 BILLION\r\n"
            "12/22 09:15 IBM RAISES DIVIDEND\r\n"
            "      BY 5 PERCENT\r\n"
            "F 9:05am\r\n"
            "12/22 09:05 FORD RECALLS TRUCKS\r\n"
            "      BRAKE FAULT\r\n");
  EXPECT_FALSE(IsOpen(fake, kChannelFile));
  EXPECT_EQ(task.run_status, kRunGoOn);
}

TEST_F(HeadlinesTest, AfterTickvaultTheNewsDatabaseIsEnteredOnceFirst) {
  task.database = Database::kTickvault;
  shared.IssueList[0] = Entry('S', "GENELEC", "GE", 'n');  // flagged, no news
  service.On("//QMNEWS", Page({"QMNEWS"}));
  service.On(".F 01", HeadlinePage({"12/22 09:05 FORD RECALLS TRUCKS", "      BRAKE FAULT"}));
  EXPECT_EQ(FetchHeadlines(run, task), 0);
  EXPECT_EQ(service.requests, (std::vector<std::string>{"//QMNEWS", ".F 01"}));
  EXPECT_EQ(task.database, Database::kNews);
}

TEST_F(HeadlinesTest, AContinuationTaskWritesAnEmptyFirstLine) {
  task.date_line.clear();
  task.news_list = " F 9:05pm ET";  // a heading runs to its first "m"
  service.On(".F 01", HeadlinePage({"12/22 09:05 FORD RECALLS TRUCKS", "      BRAKE FAULT"}));
  EXPECT_EQ(FetchHeadlines(run, task), 0);
  EXPECT_EQ(Headlines(), "\r\nF 9:05pm\r\n12/22 09:05 FORD RECALLS TRUCKS\r\n      BRAKE FAULT\r\n");
}

TEST_F(HeadlinesTest, AHeadingWithoutMRunsToTheEndOfTheNewsList) {
  task.news_list = " F 9:05        ";
  service.On(".F 01", HeadlinePage({"12/22 09:05 FORD RECALLS TRUCKS", "      BRAKE FAULT"}));
  EXPECT_EQ(FetchHeadlines(run, task), 0);
  EXPECT_EQ(Headlines().substr(0, Headlines().find("12/22 09:05")),
            "DATE     12/22/26  14:05:11 EST\r\nF 9:05\r\n");
}

TEST_F(HeadlinesTest, APageWithoutDateKeepsTheStampOfTheIssueBefore) {
  // IBM's stamp "12/22" is kept for F, whose page holds no "/": its lines
  // are copied while "12/22" still follows, here not at all after the first
  // pair.
  service.On(".IBM 01", HeadlinePage({"12/22 10:30 IBM WINS", "      MORE"}));
  service.On(".F 01", HeadlinePage({"FORD ONE", "  A", "FORD TWO", "  B"}));
  EXPECT_EQ(FetchHeadlines(run, task), 0);
  EXPECT_EQ(Headlines().substr(Headlines().find("F 9:05am")), "F 9:05am\r\nFORD ONE\r\n  A\r\n");

  // The first issue without a date: the empty stamp is found everywhere,
  // so the copy runs to the page's last line end.
  fake.files.clear();
  task.news_list = " F 9:05am      ";
  service.On(".F 01", HeadlinePage({"FORD ONE", "  A", "FORD TWO", "  B"}));
  QuoteTask fresh = task;
  EXPECT_EQ(FetchHeadlines(run, fresh), 0);
  EXPECT_EQ(Headlines(),
            "DATE     12/22/26  14:05:11 EST\r\nF 9:05am\r\nFORD ONE\r\n  A\r\nFORD TWO\r\n  B\r\n"
            "ENTER\r\n");
}

TEST_F(HeadlinesTest, AFailedHeadlineRequestEndsThePassAndKeepsWhatWasWritten) {
  service.On(".IBM 01", HeadlinePage({"12/22 10:30 IBM WINS", "      MORE"}));
  // F: no answer, twice: its headlines are owed.
  EXPECT_EQ(FetchHeadlines(run, task), kReplyIdle);
  EXPECT_EQ(service.requests, (std::vector<std::string>{".IBM 01", ".F 01", ".F 01"}));
  EXPECT_EQ(Headlines(),
            "DATE     12/22/26  14:05:11 EST\r\nIBM 10:30am\r\n12/22 10:30 IBM WINS\r\n      MORE\r\n");
  EXPECT_EQ(task.run_status, kRunGoOn);
}

// The news list named the issue, yet the reply is no headline page (noise
// on the line, a page of another database): the issue is named, not passed
// over in silence, and the pass goes on.
TEST_F(HeadlinesTest, AReplyWithoutAHeadlinePageIsNotedAndThePassGoesOn) {
  service.On(".IBM 01", Page({"INVALID NEWS REQUEST"}));
  service.On(".F 01", HeadlinePage({"12/22 09:05 FORD RECALLS TRUCKS", "      BRAKE FAULT"}));
  EXPECT_EQ(FetchHeadlines(run, task), 0);
  EXPECT_EQ(task.notes, "IBM       C");
  EXPECT_EQ(Headlines(),
            "DATE     12/22/26  14:05:11 EST\r\nF 9:05am\r\n12/22 09:05 FORD RECALLS TRUCKS\r\n"
            "      BRAKE FAULT\r\n");
}

TEST_F(HeadlinesTest, NoHeadlineReplyLeavesAnOlderFileAlone) {
  fake.files["headline.dat"] = "OLD\r\n";
  service.On(".IBM 01", Answer{"", true});
  EXPECT_EQ(FetchHeadlines(run, task), kReplyCarrierLost);
  EXPECT_EQ(Headlines(), "OLD\r\n");
  EXPECT_EQ(service.requests.size(), 1u);
  EXPECT_EQ(task.run_status, kRunGoOn);
}

TEST_F(HeadlinesTest, NothingIsAskedOnADeadLineOrAfterEscAtTheNewsEntry) {
  task.carrier_lost = true;
  EXPECT_EQ(FetchHeadlines(run, task), kReplyCarrierLost);
  EXPECT_TRUE(service.requests.empty());

  task.carrier_lost = false;
  task.database = Database::kTickvault;
  service.On("//QMNEWS", "");
  fake.PressKey(kEsc, fake.elapsed + 3);
  EXPECT_EQ(FetchHeadlines(run, task), kReplyEsc);
  EXPECT_EQ(service.requests, std::vector<std::string>{"//QMNEWS"});
  EXPECT_EQ(fake.files.count("headline.dat"), 0u);
}

}  // namespace
}  // namespace qm
