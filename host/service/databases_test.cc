/*
 * Runs the whole service through a simulated caller who dials, logs on and types requests, and
 * checks the replies as text or through the page readers. ConfigWith builds a service over a
 * synthetic market, LogOn brings the call to the top prompt, and Exchange sends one line and
 * gathers its answer. The caller's place carries over from one Exchange to the next, so the order
 * of requests within a test matters.
 */
#include "host/service/databases.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/market/test_days.h"
#include "host/service/documents.h"
#include "host/service/page_readers.h"
#include "host/line/test_caller.h"

namespace qmhost {
namespace {

using readers::Filtered;

// 30 is 0x1e, the same byte the expectations write as "\x1e" after a prompt.
constexpr char kMark = 30;

HostConfig ConfigWith(DatabaseSettings settings = {}, uint64_t seed = kDefaultSeed) {
  // A zero date means the test did not choose one. The date is fixed because the expected pages
  // name days such as 12/22/26, which must not move with the clock.
  if (settings.today == 0) settings.today = Iso("2026-12-22");
  HostConfig config;
  config.connect_delay = 0;
  auto market = std::make_shared<Market>();
  market->seed = seed;
  AddDatabases(market, settings, config.service);
  return config;
}

// Dials the direct line and logs on as a person would.
void LogOn(TestCaller& c) {
  c.Send("ATDT5550103\r");
  c.Read(2);
  c.Send("QUENMARKE\r");
  c.Read(1);
  c.Send("DEMO123456\r");
  // A failed ASSERT leaves only this helper, not the test that called it, so the exchanges that
  // follow would then fail too.
  ASSERT_NE(c.Read(1).find("ENTER QUERY\x1e"), std::string::npos);
}

// Sends a request and gathers the reply up to the end-of-page mark, as the
// program does; the reply as the program keeps it, or "" when none came.
std::string Exchange(TestCaller& c, const std::string& request) {
  c.Send(request + "\r");
  // A time-out and a lost carrier both come back as "", so a test that must tell them apart calls
  // Wait itself.
  if (c.Wait(std::string(1, kMark), "xXxXxOOo", 40) != kExpected) return "";
  return Filtered(c.last);
}

bool Holds(const std::string& text, const char* what) { return text.find(what) != std::string::npos; }

TEST(DatabasesTest, TheQuoteTasksRequestsInTurn) {
  TestCaller c(ConfigWith());
  LogOn(c);
  EXPECT_EQ(readers::ReadDateLine(Exchange(c, ",DATE")), "DATE     12/22/26  TUESDAY");
  EXPECT_TRUE(Holds(Exchange(c, "//RQT"), "ENTER"));
  // The reader is given each symbol padded with spaces to ten characters.
  const readers::QuoteTableReading quotes =
      readers::ReadQuoteTable(Exchange(c, "IBM DEC"), {"IBM       ", "DEC       "});
  EXPECT_EQ(quotes.copied.size(), 2u);
  // Tickvault takes four lines to reach its issue prompt: its name, 2 for reports, D for daily,
  // then the number of days and the end date. Leaving the first letter off "aily" and "ssue:" lets
  // them match with or without a capital.
  EXPECT_TRUE(Holds(Exchange(c, "//TICKVAULT"), "FOR DETAILS"));
  EXPECT_TRUE(Holds(Exchange(c, "2"), "aily"));
  EXPECT_TRUE(Holds(Exchange(c, "D"), "End Date"));
  EXPECT_TRUE(Holds(Exchange(c, "1,12/22/26"), "ssue:"));
  const std::string daily = Exchange(c, "IBM");
  EXPECT_EQ(readers::ReadDailyClose(daily).date, "12/22/26");
  EXPECT_TRUE(Holds(daily, "ssue:"));
  EXPECT_FALSE(Exchange(c, "//QMNEWS").empty());
  const readers::HeadlineReading news = readers::ReadHeadlines(Exchange(c, ".IBM 01"));
  EXPECT_GE(news.lines.size(), 2u);
  // The reader's headline lines come in pairs, so an odd count would mean that half of one was
  // lost.
  EXPECT_EQ(news.lines.size() % 2, 0u);
  EXPECT_TRUE(Holds(Exchange(c, "//FUTURES"), "ENTER"));
  EXPECT_GT(readers::ReadFutures(Exchange(c, "1SP,H27,HLSP")).mark, 0);
  EXPECT_TRUE(Holds(Exchange(c, "//QMA"), "ENTER"));
  EXPECT_TRUE(readers::ReadAverage(Exchange(c, "IND 12/22/26")).found);
  EXPECT_TRUE(Holds(ProgramDisconnect(c), "NO CARRIER"));
}

TEST(DatabasesTest, HeadlinesAreAskedFromTheQuoteDatabasesButNotTickvault) {
  TestCaller c(ConfigWith());
  LogOn(c);
  for (const char* database : {"//RQT", "//FUTURES", "//QMA"}) {
    const std::string entry = Exchange(c, database);
    // The prompt is whatever follows the last CR. With no CR in the reply, rfind gives npos,
    // adding 1 wraps it to 0, and the whole reply is taken.
    const std::string prompt = entry.substr(entry.rfind('\r') + 1);
    const std::string reply = Exchange(c, ".IBM 01");
    EXPECT_TRUE(Holds(reply, "\x1c")) << database;
    EXPECT_EQ(reply.substr(reply.rfind('\r') + 1), prompt) << database;
  }
  Exchange(c, "//TICKVAULT");
  Exchange(c, "2");
  Exchange(c, "D");
  Exchange(c, "1,12/22/26");
  // The same request that worked in the three quote databases is here read as an issue symbol, so
  // the answer is a refusal without the 0x1c of a headline page, and the issue prompt returns.
  const std::string reply = Exchange(c, ".IBM 01");
  EXPECT_FALSE(Holds(reply, "\x1c"));
  EXPECT_TRUE(Holds(reply, "Invalid"));
  EXPECT_TRUE(Holds(reply, "ssue:"));
}

// Each database reads only its own forms: the quote task's other requests
// typed in it get that database's refusal, never another's page, and the
// caller stays where it was.
TEST(DatabasesTest, EachDatabaseRefusesTheOthersRequests) {
  // The current quotes show a refused symbol in a field of eight characters, which is why
  // "1SP,H27,HLSP" is expected back as "1SP,H27," before INVALID SYMBOL.
  struct Case {
    const char* database;
    const char* line;
    const char* says;
    const char* never;  // what the reader of the request's own database looks for
  } cases[] = {
      {"//RQT", "1SP,H27,HLSP", "1SP,H27, INVALID SYMBOL", "\x1d"},
      {"//RQT", "IND 12/22/26", "12/22/26 INVALID SYMBOL", "00/S"},
      {"//FUTURES", "IBM DEC", "INVALID REQUEST", "00'S"},
      {"//FUTURES", "IND 12/22/26", "INVALID REQUEST", "00/S"},
      {"//FUTURES", "IBM", "INVALID REQUEST", "YIELD"},
      {"//QMA", "IBM DEC", "SYMBOL NOT FOUND", "00'S"},
      {"//QMA", "1SP,H27,HLSP", "SYMBOL NOT FOUND", "\x1d"},
      {"//QMA", "GM", "SYMBOL NOT FOUND", "DATE REQ"},
      {"//QMNEWS", "IBM DEC", "INVALID NEWS REQUEST", "\x1c"},
      {"//QMNEWS", "1SP,H27,HLSP", "INVALID SYMBOL", "\x1c"},
      {"//QMNEWS", "ZZZ9 01", "ZZZ9: SYMBOL NOT FOUND", "\x1c"},
      {"//QMNEWS", "IBM 100", "INVALID NEWS REQUEST", "\x1c"},
      {"//QMNEWS", "IBM 01 02", "INVALID NEWS REQUEST", "\x1c"},
      {"//QMNEWS", "IBM 00", "INVALID NEWS REQUEST", "\x1c"},
      {"//RQT", ".ZZZ9 01", "ZZZ9: SYMBOL NOT FOUND", "\x1c"},
      {"//FUTURES", ".IBM DEC", "INVALID NEWS REQUEST", "\x1c"},
      {"//QMA", ".A!B 01", "A!B: INVALID SYMBOL", "\x1c"},
  };
  TestCaller c(ConfigWith());
  LogOn(c);
  for (const Case& k : cases) {
    // Entering the database again for each row keeps a row from depending on the one before it,
    // and supplies the prompt to compare with.
    const std::string entry = Exchange(c, k.database);
    const std::string prompt = entry.substr(entry.rfind('\r') + 1);
    const std::string reply = Exchange(c, k.line);
    EXPECT_TRUE(Holds(reply, k.says)) << k.database << " " << k.line << ": " << reply;
    EXPECT_FALSE(Holds(reply, k.never)) << k.database << " " << k.line << ": " << reply;
    EXPECT_EQ(reply.substr(reply.rfind('\r') + 1), prompt) << k.database << " " << k.line;
  }
  // Tickvault reads any line at its issue prompt as an issue.
  Exchange(c, "//TICKVAULT");
  Exchange(c, "2");
  Exchange(c, "D");
  Exchange(c, "1,12/22/26");
  // A refused issue brings the issue prompt back, so the three lines can follow one another
  // without going through the menu again.
  for (const char* line : {"1SP,H27,HLSP", "IBM DEC", "IND 12/22/26"}) {
    const std::string reply = Exchange(c, line);
    EXPECT_TRUE(Holds(reply, "Invalid")) << line << ": " << reply;
    EXPECT_FALSE(Holds(reply, "Cls/Bid")) << line;
    EXPECT_TRUE(Holds(reply, "Enter Issue: \x1e")) << line;
  }
}

// A symbol the market does not know is refused by every database in its
// own words, each holding what its reader looks for.
TEST(DatabasesTest, AnUnknownSymbolIsRefusedByEachDatabaseInItsOwnWords) {
  // The row with ";HELLO P1" is typed in the news but answered by the quote history, which takes
  // its requests wherever the caller is. Contract 00A in the futures rows is the cash index.
  struct Case {
    const char* database;
    const char* line;
    const char* says;
  } cases[] = {
      {"//RQT", "HELLO", "HELLO    SYMBOL NOT FOUND"},
      {"//FUTURES", "1HEL,H27,HLS", "SYMBOL NOT FOUND"},
      {"//FUTURES", "1HELLO,00A,HLS", "SYMBOL NOT FOUND"},
      {"//QMA", "HELLO 12/22/26", "SYMBOL NOT FOUND"},
      {"//QMNEWS", "HELLO 01", "HELLO: SYMBOL NOT FOUND"},
      {"//QMNEWS", ";HELLO P1", "HELLO: SYMBOL NOT FOUND"},
  };
  TestCaller c(ConfigWith());
  LogOn(c);
  for (const Case& k : cases) {
    Exchange(c, k.database);
    EXPECT_TRUE(Holds(Exchange(c, k.line), k.says)) << k.database << " " << k.line;
  }
  // Tickvault stands outside the table of cases because a symbol means nothing to it until the
  // menu, period and range have been answered.
  Exchange(c, "//TICKVAULT");
  Exchange(c, "2");
  Exchange(c, "D");
  Exchange(c, "1,12/22/26");
  EXPECT_TRUE(Holds(Exchange(c, "HELLO"), "Issue HELLO not found."));
}

// A line no handler takes keeps the caller where it was, and its refusal
// ends with that place's prompt.
TEST(DatabasesTest, AnInvalidQueryEndsWithThePromptOfThePlace) {
  TestCaller c(ConfigWith());
  LogOn(c);
  // At the top no database is there to read a symbol, so even a listed one is an invalid query.
  EXPECT_TRUE(Holds(Exchange(c, "IBM"), "INVALID QUERY\r\rENTER QUERY\x1e"));
  Exchange(c, "//FUTURES");
  EXPECT_TRUE(Holds(Exchange(c, "//PV"), "INVALID QUERY\r\rENTER REQUEST\x1e"));
  // The overlong line gets the service's INVALID QUERY and not the INVALID REQUEST with which the
  // futures database refuses a line it has read. The request after it shows that the caller is
  // still in the futures.
  EXPECT_TRUE(Holds(Exchange(c, std::string(200, 'A')), "INVALID QUERY\r\rENTER REQUEST\x1e"));
  EXPECT_GT(readers::ReadFutures(Exchange(c, "1SP,H27,HLSP")).mark, 0);
}

TEST(DatabasesTest, ANameOfNoDatabaseIsAnInvalidQueryEverywhere) {
  TestCaller c(ConfigWith());
  LogOn(c);
  Exchange(c, "//RQT");
  // The current quotes take symbols that begin with "/", so this checks that a name starting "//"
  // is not priced there as one.
  const std::string reply = Exchange(c, "//PV");
  EXPECT_TRUE(Holds(reply, "INVALID QUERY"));
  EXPECT_FALSE(Holds(reply, "00'S"));
  // The caller is still in the current quotes.
  EXPECT_TRUE(Holds(Exchange(c, "IBM"), "00'S"));
}

TEST(DatabasesTest, UnavailableDatabasesAnswerWithoutEnter) {
  DatabaseSettings settings;
  // DatabaseNames holds only the databases that are entered, so those asked by a prefix alone stay
  // up.
  settings.unavailable = DatabaseNames();
  TestCaller c(ConfigWith(settings));
  LogOn(c);
  for (const std::string& name : DatabaseNames()) {
    const std::string reply = Exchange(c, name);
    ASSERT_FALSE(reply.empty()) << name;
    // The replies to an entry are known by ENTER, or by FOR DETAILS for Tickvault. Neither may
    // appear here, or a program would take the database as entered.
    EXPECT_FALSE(Holds(reply, "ENTER")) << name;
    EXPECT_FALSE(Holds(reply, "FOR DETAILS")) << name;
    EXPECT_TRUE(Holds(reply, "try a")) << name;
    // Nothing was entered: a line of symbols is no query.
    EXPECT_TRUE(Holds(Exchange(c, "IBM"), "INVALID QUERY")) << name;
  }
}

TEST(DatabasesTest, OneDatabaseDownLeavesTheOthers) {
  DatabaseSettings settings;
  settings.unavailable = {"//FUTURES"};
  TestCaller c(ConfigWith(settings));
  LogOn(c);
  EXPECT_FALSE(Holds(Exchange(c, "//FUTURES"), "ENTER"));
  EXPECT_TRUE(Holds(Exchange(c, "//QMA"), "ENTER"));
  EXPECT_TRUE(Holds(Exchange(c, "//RQT"), "ENTER"));
}

TEST(DatabasesTest, DropAfterClearsTheCallAtTheNextRequest) {
  // The log-on does not count towards drop_after. With 3, the replies to ",DATE", "//RQT" and
  // "IBM" arrive and "DEC" loses the carrier; with 0 the very first request does. A larger n needs
  // a longer list, since requests[n] is read as well.
  for (int n : {0, 1, 3}) {
    HostConfig config = ConfigWith();
    config.service.drop_after = n;
    TestCaller c(config);
    LogOn(c);
    const std::vector<std::string> requests = {",DATE", "//RQT", "IBM", "DEC", "GM"};
    for (int i = 0; i < n; ++i) EXPECT_FALSE(Exchange(c, requests[i]).empty()) << n;
    c.Send(requests[n] + "\r");
    EXPECT_EQ(c.Wait(std::string(1, kMark), "xXxXxOOo", 40), kCarrierLost) << n;
    EXPECT_FALSE(Holds(c.last, "\x1e")) << n;
    EXPECT_FALSE(ModemOnline(c.line.modem)) << n;
  }
}

TEST(DatabasesTest, MuteAfterFallsSilentButTheModemStillAnswers) {
  HostConfig config = ConfigWith();
  // Two requests are answered and the third meets silence. The wait must end in a time-out, not a
  // lost carrier, because the call itself stays up.
  config.service.mute_after = 2;
  TestCaller c(config);
  LogOn(c);
  EXPECT_FALSE(Exchange(c, ",DATE").empty());
  EXPECT_FALSE(Exchange(c, "//RQT").empty());
  c.Send("IBM\r");
  EXPECT_EQ(c.Wait(std::string(1, kMark), "xXxXxOOo", 40), kTimeOut);
  EXPECT_EQ(c.last, "");  // not even the echo
  c.Send("DISC\r");
  EXPECT_EQ(c.Read(5), "");
  EXPECT_TRUE(ModemOnline(c.line.modem));
  // The modem takes "+++" as its escape only with silence before and after it. The pause gives the
  // first silence and the Read that follows gives the second. DISC went unanswered because it is
  // addressed to the muted service, while the escape and ATH0 are for the modem.
  c.Pause(1.5);
  c.SendSpaced("+++", 0.1);
  EXPECT_NE(c.Read(2).find("OK"), std::string::npos);
  c.Send("ATH0\r");
  EXPECT_NE(c.Read(1).find("OK"), std::string::npos);
}

TEST(DatabasesTest, SameSeedSamePagesOtherSeedOthers) {
  auto pages = [](uint64_t seed) {
    TestCaller c(ConfigWith({}, seed));
    LogOn(c);
    std::vector<std::string> replies;
    for (const char* request : {"//RQT", "IBM DEC GM", "//FUTURES", "1SP,H27,HLSP", "//QMA", "IND 12/22/26",
                                ".IBM 01", "..CP IBM"})
      replies.push_back(Exchange(c, request));
    return replies;
  };
  const std::vector<std::string> a = pages(7), b = pages(7), other = pages(8);
  EXPECT_EQ(a, b);
  // These are the replies with prices and headlines. Replies 0, 2 and 4 only enter a database, so
  // they are not required to differ between seeds.
  for (size_t i : {1, 3, 5, 6}) EXPECT_NE(a[i], other[i]) << i;
}

TEST(DatabasesTest, ADocumentIsHeldByXoffAndGoesOnAfterXon) {
  HostConfig config = ConfigWith();
  TestCaller whole(config);
  LogOn(whole);
  whole.Send("..CP\r");
  // The document is read whole on a first call to give the text that the interrupted one must
  // match.
  const std::string expected = whole.Read(30);
  ASSERT_NE(expected.find(kDocumentPageEnd), std::string::npos);

  TestCaller c(config, 2400);
  LogOn(c);
  c.Send("..CP\r");
  // One second has to catch the document midway, over 100 characters in but short of its end, or
  // XOFF would have nothing to hold back.
  std::string got = c.Read(1);
  EXPECT_GT(got.size(), 100u);
  EXPECT_LT(got.size(), expected.size());
  c.Send("\x13");
  EXPECT_EQ(c.Read(10), "");
  // 0x11 is XON and the 0x13 before it XOFF. Comparing the joined halves with the whole shows that
  // no character was lost or sent twice around the hold.
  c.Send("\x11");
  got += c.Read(30);
  EXPECT_EQ(got, expected);
}

TEST(DatabasesTest, LongAnswersWaitForReturnOrScroll) {
  TestCaller c(ConfigWith());
  LogOn(c);
  Exchange(c, "//TICKVAULT");
  Exchange(c, "2");
  Exchange(c, "D");
  Exchange(c, "100,12/22/26");
  std::string reply = Exchange(c, "IBM");
  int pages = 1;
  // The issue prompt comes only after the last page, so its absence means more are waiting, and
  // the empty request is a bare RETURN. The ASSERT on an empty reply keeps a silent line from
  // looping for ever. The 100 days fill pages of 40, 40 and 20.
  while (!Holds(reply, "ssue:")) {
    EXPECT_FALSE(Holds(reply, "search"));
    reply = Exchange(c, "");
    ASSERT_FALSE(reply.empty());
    ++pages;
  }
  EXPECT_EQ(pages, 3);  // 100 days, 40 to a page
  // In scroll mode the pages come one after the other without a RETURN.
  Exchange(c, "/SCROLL");
  // Exchange would stop at the first mark, and here three pages arrive for one request, so the
  // reply is read by time and its marks are counted.
  c.Send("IBM\r");
  const std::string all = c.Read(5);
  EXPECT_EQ(std::count(all.begin(), all.end(), kMark), 3);
  EXPECT_TRUE(Holds(all, "ssue:"));

  // A futures range is continued by RETURN too.
  Exchange(c, "//FUTURES");
  reply = Exchange(c, "2SP,H27,HLS,20260901,20261222");
  int futures_pages = 1;
  // The character eight places after 0x1c tells whether the answer goes on: 'C' while more pages
  // wait, 'E' on the last. A reply without 0x1c also ends the loop.
  while (reply.find('\x1c') != std::string::npos && reply[reply.find('\x1c') + 8] != 'E') {
    reply = Exchange(c, "");
    ++futures_pages;
  }
  EXPECT_GT(futures_pages, 2);
  EXPECT_TRUE(Holds(reply, "ENTER REQUEST"));
}

// Pages waiting for a RETURN are dropped by any other line, whoever answers
// it: a RETURN after it is then what it would be had no pages waited.
TEST(DatabasesTest, AnyLineButReturnDropsTheWaitingPages) {
  const std::vector<std::string> lines = {"//NOSUCH", ",DATE", ".IBM 01", ";IBM P1", "..CP", std::string(200, 'A')};
  for (const std::string& line : lines) {
    // A new call for each line makes sure that the pages dropped are this round's own.
    TestCaller c(ConfigWith());
    LogOn(c);
    Exchange(c, "//TICKVAULT");
    Exchange(c, "2");
    Exchange(c, "D");
    Exchange(c, "100,12/22/26");
    ASSERT_FALSE(Holds(Exchange(c, "IBM"), "ssue:"));  // page 1 of 3
    // Whoever answers the line, the caller is still at Tickvault's issue prompt. A RETURN there
    // steps back to the date range, while with pages waiting it would have brought the second one.
    EXPECT_TRUE(Holds(Exchange(c, line), "Enter Issue: \x1e")) << line;
    // Back to the range, not page 2.
    EXPECT_TRUE(Holds(Exchange(c, ""), "End Date")) << line;

    Exchange(c, "//FUTURES");
    const std::string first = Exchange(c, "2SP,H27,HLS,20260901,20261222");
    ASSERT_EQ(first[first.find('\x1c') + 8], 'C');
    EXPECT_TRUE(Holds(Exchange(c, line), "ENTER REQUEST\x1e")) << line;
    // With its pages dropped, the futures database answers RETURN with its prompt and no record,
    // hence no 0x1c.
    const std::string after = Exchange(c, "");
    EXPECT_FALSE(Holds(after, "\x1c")) << line;
    EXPECT_TRUE(Holds(after, "ENTER REQUEST\x1e")) << line;
  }
}

TEST(DatabasesTest, InstallReadsTheDataFolderOrRefusesIt) {
  ServiceConfig config;
  std::string error;
  // A failed install must leave both an error text and a config without handlers.
  EXPECT_FALSE(InstallDatabases(1, "/nonexistent/qmhost", {}, config, error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(config.handlers.empty());
  ASSERT_TRUE(InstallDatabases(1, "", {Iso("2026-12-22"), {}}, config, error)) << error;
  EXPECT_FALSE(config.handlers.empty());
}

}  // namespace
}  // namespace qmhost
