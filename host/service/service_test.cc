/*
 * Checks the logon, the refusals and the choice of handler by comparing what the service sends
 * back. Most tests feed characters straight into ServiceReceive through Type and can look at the
 * state between lines; two go through a TestCaller that dials first, so the line's own text and
 * notes are covered too. Expected strings begin with the echo of what was typed, except for
 * passwords, where only the line end comes back.
 */
#include "host/service/service.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/line/test_caller.h"

namespace qmhost {
namespace {

// Spelled out apart from kPasswordMask, so a change to that constant shows up as a failure here.
const std::string kMask = std::string(12, '@') + "\r";

// Feeds typed text to a service directly.
std::string Type(ServiceState& s, const ServiceConfig& config, std::string_view text,
                 Outbox& out) {
  // Only the bytes are reset, so the result is the reply to this text alone, while call_ended
  // stays set once a line has ended the call.
  out.bytes.clear();
  for (char c : text) ServiceReceive(s, config, c, out);
  return out.bytes;
}

// A service past its logon.
ServiceState LoggedOn(const ServiceConfig& config) {
  // The config must keep the default name and password, which are typed here. The opening notice
  // goes to a local outbox and is dropped, so tests start with a clear one.
  ServiceState s;
  Outbox out;
  ServiceStart(s, out);
  Type(s, config, "QUENMARKE\rDEMO123456\r", out);
  EXPECT_EQ(s.step, ServiceStep::kQuery);
  return s;
}

TEST(ServiceTest, DirectLineLogonAsAPersonTypesIt) {
  TestCaller c;
  c.Send("ATDT5550103\r");
  EXPECT_EQ(c.Read(2), "ATDT5550103\r\r\nCONNECT 2400\r\n");
  // The service speaks once the call is set up.
  EXPECT_EQ(c.Read(1), "WHAT SERVICE PLEASE????\r\n");
  c.Send("quenmarke\r");  // names in either case
  EXPECT_EQ(c.Read(1), "quenmarke\r\nENTER PASSWORD\r\n" + kMask);
  // The backspace removes the X, leaving DEMO1234 and then 56, which makes DEMO123456.
  c.Send("DEMO1234X\b56\r");  // a typing slip put right
  const std::string notice = c.Read(1);
  EXPECT_NE(notice.find(" Quenmarke Information Service\r\n"), std::string::npos);
  EXPECT_NE(notice.find("Copyright"), std::string::npos);
  // Twelve characters: the eleven of "ENTER QUERY" and the end-of-page mark.
  EXPECT_EQ(notice.substr(notice.size() - 12), "ENTER QUERY\x1e");
}

TEST(ServiceTest, EmptyNameLinesOnlyBringThePromptBack) {
  ServiceConfig config;
  ServiceState s;
  Outbox out;
  ServiceStart(s, out);
  // Five blank lines exceed the three tries allowed, so the name accepted afterwards proves that
  // none of them was counted.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Type(s, config, "  \r", out), "  \r\nWHAT SERVICE PLEASE????\r\n");
  EXPECT_EQ(Type(s, config, "QUENMARKE\r", out), "QUENMARKE\r\nENTER PASSWORD\r\n" + kMask);
}

// ServiceStart is not called, so the first reply opens with the echo and not with a name prompt.
TEST(ServiceTest, ThreeUnknownNamesClearTheCall) {
  ServiceConfig config;
  ServiceState s;
  Outbox out;
  EXPECT_EQ(Type(s, config, "DOW\r", out), "DOW\r\nWHAT SERVICE PLEASE????\r\n");
  EXPECT_EQ(Type(s, config, "DOW\r", out), "DOW\r\nWHAT SERVICE PLEASE????\r\n");
  EXPECT_FALSE(out.call_ended);
  EXPECT_EQ(Type(s, config, "DOW\r", out), "DOW\r\nSERVICE NOT AVAILABLE\r\n");
  EXPECT_TRUE(out.call_ended);
}

TEST(ServiceTest, WrongPasswordsBringTheMaskBackThenClearTheCall) {
  ServiceConfig config;
  ServiceState s;
  Outbox out;
  Type(s, config, "QUENMARKE\r", out);
  // The leading line end is all that is echoed of the password line.
  const std::string again = "\r\nINVALID PASSWORD\r\nENTER PASSWORD\r\n" + kMask;
  EXPECT_EQ(Type(s, config, "DEMO12345\r", out), again);   // one short
  EXPECT_EQ(Type(s, config, "demo123456\r", out), again);  // case counts
  EXPECT_FALSE(out.call_ended);
  // One character too many: the match must be whole, not just a matching start. As the third
  // failure it also ends the call.
  EXPECT_EQ(Type(s, config, "DEMO1234567\r", out), "\r\nINVALID PASSWORD\r\nDISCONNECTED\r\n");
  EXPECT_TRUE(out.call_ended);
  EXPECT_EQ(s.step, ServiceStep::kEnded);
  // An ended service takes nothing more.
  EXPECT_EQ(Type(s, config, "DEMO123456\r", out), "");
}

TEST(ServiceTest, RightPasswordAfterTwoWrongOnesLogsOn) {
  ServiceConfig config;
  ServiceState s;
  Outbox out;
  // One feed crosses two steps: the name moves the service to the password step, where X and Y use
  // up two of the three tries.
  Type(s, config, "QUENMARKE\rX\rY\r", out);
  EXPECT_NE(Type(s, config, "DEMO123456\r", out).find("ENTER QUERY\x1e"), std::string::npos);
  EXPECT_EQ(s.step, ServiceStep::kQuery);
}

TEST(ServiceTest, PasswordsAreNeverEchoedNorNoted) {
  ServiceConfig config;
  config.passwords.push_back("SECRET0001");
  // One password is on the list and the other is not, so both the accepting and the refusing path
  // are searched for the text they share, "SECRET".
  for (const std::string password : {"SECRET0001", "SECRET0002"}) {
    TestCaller c;
    // Set before dialling, so that the call is answered with the extra password in place.
    c.config().service = config;
    c.Send("ATDT5550103\r");
    c.Read(4);
    c.Send("QUENMARKE\r");
    c.Read(1);
    c.Send(password + "\r");
    const std::string answer = c.Read(1);
    EXPECT_EQ(answer.find("SECRET"), std::string::npos) << password;
    for (const std::string& note : LineTakeNotes(c.line))
      EXPECT_EQ(note.find("SECRET"), std::string::npos) << note;
  }
}

TEST(ServiceTest, QueriesNoHandlerTakesAreRefused) {
  ServiceConfig config;
  ServiceState s = LoggedOn(config);
  Outbox out;
  EXPECT_EQ(Type(s, config, "//RQT\r", out), "//RQT\r\nINVALID QUERY\r\n\r\nENTER QUERY\x1e");
  // An empty line is no error: it brings back the prompt without the refusal text.
  EXPECT_EQ(Type(s, config, "\r", out), "\r\nENTER QUERY\x1e");
  EXPECT_FALSE(out.call_ended);
}

TEST(ServiceTest, DiscEndsTheSessionInAnyCase) {
  for (const char* disc : {"DISC\r", " disc \r"}) {
    ServiceConfig config;
    ServiceState s = LoggedOn(config);
    Outbox out;
    // The typed text already ends in a carriage return, so the echo adds only the line feed.
    EXPECT_EQ(Type(s, config, disc, out), std::string(disc) + "\nDISCONNECTED\r\n") << disc;
    EXPECT_TRUE(out.call_ended) << disc;
  }
}

TEST(ServiceTest, HandlersAnswerByLongestPrefixAndKeepTheirDatabase) {
  ServiceConfig config;
  std::vector<std::string> seen;
  // Builds a handler that logs its tag and the query it was given. The tag is captured by value
  // because the handler outlives this call; seen is shared by reference so that all of them write
  // to one list in order.
  auto handler = [&seen](std::string tag, bool enters) {
    return [&seen, tag, enters](ServiceState& s, std::string_view q) {
      seen.push_back(tag + ":" + std::string(q));
      if (enters) s.database = tag;
      return tag + " PAGE\r\nENTER SYMBOLS";
    };
  };
  // "//RQT" and "//R" overlap on purpose: "//rqt" matches both and must go to the longer.
  config.handlers = {{"//RQT", handler("//RQT", true)},
                     {"//R", handler("//R", false)},
                     {",DATE", handler(",DATE", false)}};
  ServiceState s = LoggedOn(config);
  Outbox out;
  EXPECT_EQ(Type(s, config, "//rqt\r", out), "//rqt\r\n//RQT PAGE\r\nENTER SYMBOLS\x1e");
  Type(s, config, " IBM  DEC \r", out);  // in the database: its handler takes the line
  Type(s, config, ",DATE\r", out);       // a prefix of its own goes to its handler
  Type(s, config, "//RX\r", out);
  // The log shows the ends trimmed but the two inner blanks of "IBM  DEC" kept, and "//RX" going
  // to "//R" although the caller is still in "//RQT".
  EXPECT_EQ(seen, (std::vector<std::string>{"//RQT://rqt", "//RQT:IBM  DEC", ",DATE:,DATE",
                                            "//R://RX"}));
}

TEST(ServiceTest, ALineWithoutEndIsBoundedAndThenRefused) {
  ServiceConfig config;
  ServiceState s = LoggedOn(config);
  Outbox out;
  // 1,048,576 characters with no carriage return, against a limit of 128, so the line stays open
  // until the test ends it below.
  const std::string flood(1 << 20, 'Z');
  Type(s, config, flood, out);
  EXPECT_LE(s.line.text.size(), kServiceLineLimit);
  EXPECT_LE(out.bytes.size(), kServiceLineLimit);  // only what was kept is echoed
  EXPECT_EQ(Type(s, config, "\r", out), "\r\nINVALID QUERY\r\n\r\nENTER QUERY\x1e");
}

TEST(ServiceTest, ExtraUsersLogOnToo) {
  ServiceConfig config;
  // Added behind the default password, so the comparison has to look past the first entry.
  config.passwords.push_back("OTHER00001");
  ServiceState s;
  Outbox out;
  Type(s, config, "QUENMARKE\rOTHER00001\r", out);
  EXPECT_EQ(s.step, ServiceStep::kQuery);
}

}  // namespace
}  // namespace qmhost
