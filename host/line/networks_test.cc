#include "host/line/networks.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/line/test_caller.h"

namespace qmhost {
namespace {

const std::string kMask = std::string(12, '@') + "\r";

// Every wait of a logon that goes as it should, from the reset on.
struct LogonCase {
  const char* name;
  std::string baud_code;
  double pace;  // 0: unpaced
};

TEST(TelenetTest, ProgramLogsOnWithEveryWaitAnsweredFirstTime) {
  const std::vector<LogonCase> cases = {
      {"2400 unpaced", "2", 0},
      {"2400 paced", "2", 2400},
      {"1200 paced", "1", 1200},
      {"300 paced", "3", 300},
  };
  for (const LogonCase& lc : cases) {
    TestCaller c({}, lc.pace);
    ProgramSettings p;
    p.baud_code = lc.baud_code;
    ASSERT_EQ(ProgramDial(c, "5550102"), kExpected) << lc.name;
    EXPECT_EQ(ProgramTelenetLogon(c, p), kExpected) << lc.name;
    // "=", "@", "???", the mask, the look before the password, "QUERY".
    EXPECT_EQ(c.results, (std::vector<int>{kExpected, kExpected, kExpected, kExpected, kExpected,
                                           kTimeOut, kExpected}))
        << lc.name;
    const std::string rest = ProgramDisconnect(c);
    EXPECT_NE(rest.find("DISCONNECTED\r\n"), std::string::npos) << lc.name;
    EXPECT_NE(rest.find("NO CARRIER\r\n"), std::string::npos) << lc.name;
    EXPECT_NE(rest.find("+++ATH0\r\r\nOK\r\n"), std::string::npos) << lc.name;
  }
}

TEST(TymnetTest, ProgramLogsOnWithEveryWaitAnsweredFirstTime) {
  const std::vector<LogonCase> cases = {
      {"unpaced", "2", 0},
      {"2400 paced", "2", 2400},
      {"300 paced", "3", 300},
  };
  for (const LogonCase& lc : cases) {
    TestCaller c({}, lc.pace);
    ASSERT_EQ(ProgramDial(c, "5550101"), kExpected) << lc.name;
    // The greeting comes after the carrier, not in the read that saw CONNECT.
    EXPECT_EQ(c.last.find("please"), std::string::npos) << lc.name;
    EXPECT_EQ(ProgramTymnetLogon(c, ProgramSettings{}), kExpected) << lc.name;
    // CONNECT, ":", "???", the mask, "QUERY".
    EXPECT_EQ(c.results, (std::vector<int>{kExpected, kExpected, kExpected, kExpected, kExpected}))
        << lc.name;
    EXPECT_NE(ProgramDisconnect(c).find("NO CARRIER\r\n"), std::string::npos) << lc.name;
  }
}

// The exact texts of each step, which the program's own fixtures copy.
TEST(TelenetTest, SendsTheseTextsAtEachStep) {
  TestCaller c;
  c.Send("ATDT5550102\r");
  EXPECT_EQ(c.Read(2), "ATDT5550102\r\r\nCONNECT 2400\r\n");
  c.Send("@");
  EXPECT_EQ(c.Read(1), "");
  c.Send("\r");
  EXPECT_EQ(c.Read(1), "\r\n\r\nTELENET\r\n555 01A\r\n\r\nTERMINAL=");
  c.Send("D1\r");
  EXPECT_EQ(c.Read(1), "D1\r\n\r\n@");
  c.Send("C QMKHOST\r");
  EXPECT_EQ(c.Read(1), "C QMKHOST\r\n\r\nQMKHOST CONNECTED\r\nWHAT SERVICE PLEASE????\r\n");
  c.Send("QUENMARKE\r");
  EXPECT_EQ(c.Read(1), "QUENMARKE\r\nENTER PASSWORD\r\n" + kMask);
  c.Send("DEMO123456\r");
  EXPECT_EQ(c.Read(1),
            "\r\n\r\n Quenmarke Information Service\r\n"
            " Copyright (C) 1987 Quenmarke Information Services, Inc.\r\n\r\n"
            "ENTER QUERY\x1e");
  c.Send("DISC\r");
  EXPECT_EQ(c.Read(1), "DISC\r\nDISCONNECTED\r\n\r\nQMKHOST DISCONNECTED\r\n\r\nNO CARRIER\r\n");
}

TEST(TymnetTest, SendsTheseTextsAtEachStep) {
  TestCaller c;
  c.Send("ATDT5550101\r");
  EXPECT_EQ(c.Read(2), "ATDT5550101\r\r\nCONNECT 2400\r\n");
  EXPECT_EQ(c.Read(1), "\r\nplease type your terminal identifier\r\n");
  c.Send("A");
  EXPECT_EQ(c.Read(1), "\r\n-3125-007-\r\nplease log in: ");
  c.Send("\bQMKLINK;;");
  EXPECT_EQ(c.Read(1), "QMKLINK\r\nWHAT SERVICE PLEASE????\r\n");
  c.Send("QUENMARKE\r");
  EXPECT_EQ(c.Read(1), "QUENMARKE\r\nENTER PASSWORD\r\n" + kMask);
  c.Send("WRONG12345\r");
  EXPECT_EQ(c.Read(1), "\r\nINVALID PASSWORD\r\nENTER PASSWORD\r\n" + kMask);
}

// Failure paths: each wait as the program sees it.
struct FailureCase {
  const char* name;
  const char* number;
  ProgramSettings program;
  std::vector<int> results;  // every wait after CONNECT
};

TEST(LogonFailureTest, ProgramSeesTheFailureItLooksFor) {
  ProgramSettings unknown_host;
  unknown_host.host_command = "C NOSUCHHOST";
  ProgramSettings unknown_service;
  unknown_service.service_name = "NOSUCHSERVICE";
  ProgramSettings wrong_password;
  wrong_password.password = "WRONG12345";
  ProgramSettings wrong_login;
  wrong_login.tymnet_login = "NOSUCHLOGIN;;";
  const std::vector<FailureCase> cases = {
      // "=", "@", then the "@" prompt back (twice): no "???" ever comes.
      {"telenet unknown host", "5550102", unknown_host,
       {kExpected, kExpected, kAlternative, kAlternative}},
      // The name prompt ("???") comes back instead of the mask, twice.
      {"telenet unknown service", "5550102", unknown_service,
       {kExpected, kExpected, kExpected, kAlternative, kAlternative}},
      // The mask comes back twice; the third refusal clears the call.
      {"telenet wrong password", "5550102", wrong_password,
       {kExpected, kExpected, kExpected, kExpected, kTimeOut, kAlternative, kTimeOut, kAlternative,
        kTimeOut, kCarrierLost}},
      {"tymnet unknown login", "5550101", wrong_login, {kExpected, kAlternative, kAlternative}},
      {"tymnet unknown service", "5550101", unknown_service,
       {kExpected, kExpected, kAlternative, kAlternative}},
      {"tymnet wrong password", "5550101", wrong_password,
       {kExpected, kExpected, kExpected, kAlternative, kAlternative, kCarrierLost}},
  };
  for (const FailureCase& fc : cases) {
    TestCaller c;
    ASSERT_EQ(ProgramDial(c, fc.number), kExpected) << fc.name;
    c.results.clear();
    const bool tymnet = std::string(fc.number) == "5550101";
    const int r = tymnet ? ProgramTymnetLogon(c, fc.program) : ProgramTelenetLogon(c, fc.program);
    EXPECT_NE(r, kExpected) << fc.name;
    EXPECT_EQ(c.results, fc.results) << fc.name;
  }
}

TEST(TelenetTest, UnknownHostAnswersWithThePromptAndNoServicePrompt) {
  TestCaller c;
  c.Send("ATDT5550102\r");
  c.Read(3);
  c.Send("@\r");
  c.Send("D1\r");
  c.Read(1);
  c.Send("C ELSEWHERE\r");
  const std::string answer = c.Read(1);
  EXPECT_EQ(answer, "C ELSEWHERE\r\n\r\nELSEWHERE NOT REACHABLE\r\n\r\n@");
  EXPECT_EQ(answer.find("???"), std::string::npos);
}

TEST(TelenetTest, LearnsTheSpeedFromTwoCharactersAndIgnoresNoise) {
  TestCaller c;
  c.Send("ATDT5550102\r");
  c.Read(3);
  c.Send("\r");
  EXPECT_EQ(c.Read(1), "");
  // Blanks (the program's nudge) and noise at the wrong speed are not counted.
  c.Send(" x\x7f ");
  EXPECT_EQ(c.Read(1), "");
  c.Send("\r");
  EXPECT_NE(c.Read(1).find("TERMINAL="), std::string::npos);
}

TEST(TelenetTest, CommandPromptAnswersEveryLine) {
  TestCaller c;
  c.Send("ATDT5550102\r");
  c.Read(3);
  c.Send("\r\r");
  c.Read(1);
  c.Send("\r");  // no terminal type: the default terminal
  EXPECT_EQ(c.Read(1), "\r\n\r\n@");
  c.Send("\r");
  EXPECT_EQ(c.Read(1), "\r\n@");
  c.Send("D1\r");  // a terminal type typed too late is a bad command
  EXPECT_EQ(c.Read(1), "D1\r\n? INVALID COMMAND\r\n\r\n@");
  c.Send("c qmkhost\r");  // Telenet takes commands in either case
  EXPECT_NE(c.Read(1).find("QMKHOST CONNECTED\r\n"), std::string::npos);
}

TEST(TelenetTest, HangUpCommandClearsTheCall) {
  TestCaller c;
  c.Send("ATDT5550102\r");
  c.Read(3);
  c.Send("\r\r");
  c.Read(1);
  c.Send("D1\rBYE\r");
  const std::string answer = c.Read(1);
  EXPECT_NE(answer.find("TELENET DISCONNECT\r\n\r\nNO CARRIER\r\n"), std::string::npos);
  EXPECT_FALSE(c.line.modem.call.has_value());
}

TEST(TymnetTest, BackspaceTakesBackASecondIdentifier) {
  // The program sends "A" again when ":" is slow; the backspace before the
  // login erases that second "A".
  TestCaller c;
  c.Send("ATDT5550101\r");
  c.Read(4);
  c.Send("A");
  c.Send("A");
  c.Read(1);
  c.Send("\bQMKLINK;;");
  EXPECT_NE(c.Read(1).find("WHAT SERVICE PLEASE????"), std::string::npos);
}

TEST(TymnetTest, LoginPromptAnswersEveryLogin) {
  TestCaller c;
  c.Send("ATDT5550101\r");
  c.Read(4);
  c.Send("\r");  // no identifier yet: the prompt again
  EXPECT_EQ(c.Read(1), "\r\nplease type your terminal identifier\r\n");
  c.Send("a");
  c.Read(1);
  c.Send("\r");  // an empty login: only the prompt
  EXPECT_EQ(c.Read(1), "\r\nplease log in: ");
  c.Send("QMKLINK;SECRET;");  // a network password this login does not have
  const std::string refused = c.Read(1);
  EXPECT_EQ(refused, "QMKLINK\r\nerror, type username\r\nplease log in: ");
  EXPECT_EQ(refused.find("SECRET"), std::string::npos);
  c.Send("qmklink\r");  // a CR ends a login as well as ";;"
  EXPECT_NE(c.Read(1).find("WHAT SERVICE PLEASE????"), std::string::npos);
}

TEST(TymnetTest, IdentifierBeforeTheGreetingSkipsIt) {
  TestCaller c;
  c.Send("ATDT5550101\r");
  c.Read(2);
  c.Send("A");
  EXPECT_EQ(c.Read(3), "\r\n-3125-007-\r\nplease log in: ");
}

}  // namespace
}  // namespace qmhost
