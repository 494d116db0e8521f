// The history databases through the service, walked as the history task
// walks them: requests in turn, pages read with the task's own readers.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/market/test_days.h"
#include "host/service/databases.h"
#include "host/service/history_days.h"
#include "host/service/history_readers.h"
#include "host/service/page_readers.h"
#include "host/line/test_caller.h"

namespace qmhost {
namespace {

bool Holds(const std::string& text, std::string_view what) { return text.find(what) != std::string::npos; }

HostConfig ConfigWith(DatabaseSettings settings = {}) {
  if (settings.today == 0) settings.today = Iso("2026-12-22");
  HostConfig config;
  config.connect_delay = 0;
  AddDatabases(std::make_shared<Market>(), settings, config.service);
  return config;
}

// The text after the reply's last CR: the prompt it ends with.
std::string PromptOf(const std::string& reply) { return reply.substr(reply.rfind('\r') + 1); }

TEST(HistoryDatabasesTest, QuoteHistoryIsAskedFromWhereverTheCallerIs) {
  TestCaller c(ConfigWith());
  ASSERT_TRUE(DirectLogOn(c));
  EXPECT_EQ(PromptOf(AskService(c, ";IBM P1")), "ENTER QUERY\x1e");
  for (const char* database : {"//RQT", "//FUTURES", "//QMA", "//QMNEWS"}) {
    const std::string prompt = PromptOf(AskService(c, database));
    const std::string reply = AskService(c, ";IBM 12/22/26");
    EXPECT_EQ(readers::ReadHistoryPage(reply).lines.size(), 1u) << database;
    EXPECT_EQ(PromptOf(reply), prompt) << database;
  }
  // In Tickvault, too, and its dialogue goes on where it was.
  AskService(c, "//TICKVAULT");
  AskService(c, "2");
  AskService(c, "D");
  AskService(c, "1,12/22/26");
  EXPECT_EQ(PromptOf(AskService(c, ";IBM P2")), "Enter Issue: \x1e");
  EXPECT_EQ(readers::ReadDailyClose(AskService(c, "IBM")).date, "12/22/26");
}

TEST(HistoryDatabasesTest, EachDatabaseIsDownInItsOwnWay) {
  DatabaseSettings settings;
  settings.unavailable = AllDatabaseNames();
  TestCaller c(ConfigWith(settings));
  ASSERT_TRUE(DirectLogOn(c));
  const std::string history = AskService(c, ";IBM P1");
  EXPECT_TRUE(Holds(history, "TRY AGAIN"));
  EXPECT_FALSE(Holds(history, "00/S"));
  EXPECT_EQ(PromptOf(history), "ENTER QUERY\x1e");
  for (const char* database : {"//QMA", "//FUTURES"}) {
    const std::string reply = AskService(c, database);
    EXPECT_TRUE(Holds(reply, "try a")) << database;
    EXPECT_FALSE(Holds(reply, "ENTER")) << database;
  }
  EXPECT_FALSE(Holds(AskService(c, "//TICKVAULT"), "FOR DETAILS"));

  // The quote history alone down: the others answer.
  settings.unavailable = {"//PV"};
  TestCaller d(ConfigWith(settings));
  ASSERT_TRUE(DirectLogOn(d));
  EXPECT_TRUE(Holds(AskService(d, ";IBM P1"), "TRY AGAIN"));
  EXPECT_TRUE(Holds(AskService(d, "//QMA"), "ENTER"));
  EXPECT_TRUE(Holds(AskService(d, "IND P1"), "00/S"));
  EXPECT_TRUE(Holds(AskService(d, ";IBM P1"), "TRY AGAIN"));
}

// Each database's requests, RETURNs for further pages included, count for
// the call's break and for its silence.
TEST(HistoryDatabasesTest, EveryDatabaseBreaksAndFallsSilentOnCue) {
  const std::vector<std::vector<std::string>> scripts = {
      {";IBM P1", ";IBM P2", ";IBM 26 M"},
      {"//QMA", "IND P1", "IND P2"},
      {"//FUTURES", "2SP,H27,HLS,20260101,20261222", "", ""},
      {"//TICKVAULT", "2", "D", "100,12/22/26", "IBM", ""},
  };
  for (const std::vector<std::string>& script : scripts) {
    for (const bool drop : {true, false}) {
      HostConfig config = ConfigWith();
      const int32_t answered = static_cast<int32_t>(script.size()) - 1;
      (drop ? config.service.drop_after : config.service.mute_after) = answered;
      TestCaller c(config);
      ASSERT_TRUE(DirectLogOn(c));
      for (int32_t i = 0; i < answered; ++i)
        EXPECT_FALSE(AskService(c, script[static_cast<size_t>(i)]).empty()) << script[0] << " " << i;
      c.Send(script.back() + "\r");
      EXPECT_EQ(c.Wait("\x1e", "xXxXxOOo", 40), drop ? kCarrierLost : kTimeOut) << script[0];
      if (!drop) {
        EXPECT_EQ(c.last, "") << script[0];
      }
    }
  }
}

TEST(HistoryDatabasesTest, TheFuturesTechnicalDifficultyComesOnceAHostRun) {
  DatabaseSettings settings;
  settings.technical_difficulty = true;
  const HostConfig config = ConfigWith(settings);
  TestCaller c(config);
  ASSERT_TRUE(DirectLogOn(c));
  AskService(c, "//FUTURES");
  // The quote task's requests are not met by it.
  EXPECT_GT(readers::ReadFutures(AskService(c, "1SP,H27,HLSP")).mark, 0);
  EXPECT_GT(readers::ReadFutures(AskService(c, "2SP,H27,V,20261222,-1")).mark, 0);
  const std::string trouble = AskService(c, "2SP,H27,HLS,20261201,20261222");
  EXPECT_TRUE(Holds(trouble, "TECHNICAL DIF"));
  EXPECT_FALSE(Holds(trouble, "\x1c"));
  // The empty line the history task sends again brings the answer.
  const readers::FuturesPageReading page = readers::ReadFuturesPage(AskService(c, ""));
  EXPECT_TRUE(page.last);
  EXPECT_EQ(page.records.size(), 16u);
  EXPECT_FALSE(Holds(AskService(c, "2SP,H27,HLS,20261201,20261222"), "TECHNICAL DIF"));
  // Once for the host's run: another line does not meet it.
  TestCaller other(config);
  ASSERT_TRUE(DirectLogOn(other));
  AskService(other, "//FUTURES");
  EXPECT_FALSE(Holds(AskService(other, "2SP,H27,HLS,20261201,20261222"), "TECHNICAL DIF"));
}

// The quote-history pass for a daily entry: pages from the one the task
// estimates for its to day, older ones until a line at or before its from
// day; every trading day of the range is read.
TEST(HistoryDatabasesTest, TheQuoteHistoryPassReadsEveryDayOfItsRange) {
  struct Case {
    const char* today;
    const char* from;
    const char* to;
  } cases[] = {
      {"2026-12-22", "2026-11-02", "2026-12-21"},
      {"2027-01-04", "2026-11-20", "2026-12-31"},
      {"2001-09-20", "2001-08-01", "2001-09-19"},
  };
  for (const Case& k : cases) {
    DatabaseSettings settings;
    settings.today = Iso(k.today);
    TestCaller c(ConfigWith(settings));
    ASSERT_TRUE(DirectLogOn(c));
    const Day from = Iso(k.from), to = Iso(k.to);
    std::set<std::string> read;
    Day earliest = to + 1;
    int32_t page = readers::EstimatedHistoryPage(to, settings.today);
    for (; from < earliest && page < 23; ++page) {
      const readers::HistoryPageReading r =
          readers::ReadHistoryPage(AskService(c, ";IBM P" + std::to_string(page)));
      ASSERT_GT(r.header, 0) << k.today;
      for (const readers::HistoryLineReading& l : r.lines) {
        Day day = 0;
        ASSERT_TRUE(ParseSlashDate(l.date, day));
        earliest = std::min(earliest, day);
        if (day >= from && day <= to && l.low != 0) read.insert(l.date);
      }
    }
    std::set<std::string> expected;
    for (const Bar& b : BarsBetween(Market{}, {IssueClass::kStock, "IBM"}, from, to, 100))
      expected.insert(SlashDate(b.day));
    EXPECT_EQ(read, expected) << k.today;
  }
}

// Reads one page at a time as the program's reply wait does: up to the
// first end-of-page mark, the rest kept for the next wait.
class PageWaiter {
 public:
  explicit PageWaiter(TestCaller& c) : c_(c) {}
  std::string Ask(const std::string& request) {
    c_.Send(request + "\r");
    return Next();
  }
  // The next page, waiting for it when none is kept.
  std::string Next() {
    if (kept_.find('\x1e') == std::string::npos) {
      if (c_.Wait("\x1e", "xXxXxOOo", 40) != kExpected) return "";
      kept_ += c_.last;
    }
    const size_t mark = kept_.find('\x1e');
    std::string page = kept_.substr(0, mark + 1);
    kept_.erase(0, mark + 1);
    std::string filtered;
    for (char ch : page) {
      if (static_cast<unsigned char>(ch) >= 28 || ch == '\r') filtered.push_back(ch);
    }
    return filtered;
  }

 private:
  TestCaller& c_;
  std::string kept_;
};

// The Tickvault pass as the history task makes it, in page mode (a CR after
// each page without "ssue:") and in scroll mode ("/SCROLL", nothing sent
// between pages), over entries whose periods and ranges change.
TEST(HistoryDatabasesTest, TheTickvaultPassInBothModes) {
  struct Entry {
    char period;
    std::string range;
    std::string symbol;
    size_t lines;  // the lines its pages must give (weekday holidays included)
    bool refused;
  };
  // Trading days and weekday holidays of 01/02/26 to 12/21/26.
  size_t days = 0;
  for (Day d = Iso("2026-01-02"); d <= Iso("2026-12-21"); ++d) days += Weekday(d) != 0 && Weekday(d) != 6;
  const std::vector<Entry> entries = {
      {'D', "01/02/26,12/21/26", "IBM", days, false},
      {'D', "01/02/26,12/21/26", "-IBMAL", days, false},
      {'D', "01/02/26,12/21/26", "ZZZ9", 0, true},
      {'W', "01/02/26,12/21/26", "IBM", 52, false},
      {'M', "01/02/26,12/21/26", "110", 12, false},
      {'M', "01/01/99,12/31/00", "IBM", 24, false},
      {'D', "12/01/26,12/21/26", "A!B", 0, true},
  };
  for (const bool scroll : {false, true}) {
    TestCaller c(ConfigWith());
    ASSERT_TRUE(DirectLogOn(c));
    PageWaiter w(c);
    std::string reply = w.Ask("//TICKVAULT");
    ASSERT_TRUE(Holds(reply, "FOR DETAILS"));
    reply = w.Ask("2");
    if (scroll) reply = w.Ask("/SCROLL");
    char previous_period = ' ';
    std::string previous_range = " ";
    for (const Entry& e : entries) {
      const std::string what = std::string(1, e.period) + " " + e.symbol + (scroll ? " scroll" : " page");
      if (Holds(reply, "ssue:") && ((e.period != previous_period && previous_period != ' ') ||
                                    (e.range != previous_range && previous_range != " ")))
        reply = w.Ask("");
      if (Holds(reply, "End Date") && e.period != previous_period && previous_period != ' ')
        reply = w.Ask("");
      if (Holds(reply, "aily") && e.period != previous_period) reply = w.Ask(std::string(1, e.period));
      if (Holds(reply, "End Date")) reply = w.Ask(e.range);
      ASSERT_TRUE(Holds(reply, "Issue:")) << what << "\n" << reply;
      previous_period = e.period;
      previous_range = e.range;
      size_t lines = 0;
      reply = w.Ask(e.symbol);
      for (int pages = 1;; ++pages) {
        ASSERT_FALSE(reply.empty()) << what;
        ASSERT_LT(pages, 20) << what;
        if (Holds(reply, "not found") || Holds(reply, "Invalid")) {
          EXPECT_TRUE(e.refused) << what;
          if (!Holds(reply, "ssue:")) reply = w.Ask("");
          break;
        }
        lines += readers::ReadTickvaultPage(reply).size();
        if (Holds(reply, "ssue:")) break;
        reply = scroll ? w.Next() : w.Ask("");
      }
      EXPECT_EQ(lines, e.lines) << what;
    }
    ASSERT_TRUE(Holds(reply, "ssue:"));
    EXPECT_TRUE(Holds(w.Ask("/T"), "FOR DETAILS"));
  }
}

}  // namespace
}  // namespace qmhost
