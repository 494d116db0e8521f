#include "host/line/line_session.h"

#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/line/test_caller.h"

namespace qmhost {
namespace {

// A caller logged on to the service over the direct line.
void LogOn(TestCaller& c) {
  c.Send("ATDT5550103\r");
  c.Read(4);
  c.Send("QUENMARKE\r");
  c.Read(2);
  c.Send("DEMO123456\r");
  c.Read(5);
}

TEST(LineSessionTest, PacingSendsNoFasterThanTheLine) {
  TestCaller c({}, 2400);  // 240 characters a second
  c.Send("ATDT5550103\r");
  std::string echo;
  double t = 0;
  // Watch the first second in tenths: never more than the line could carry.
  while (t < 1) {
    echo += c.Read(0.1);
    t += 0.1;
    EXPECT_LE(echo.size(), static_cast<size_t>(t * 240) + 1);
  }
  EXPECT_EQ(echo.substr(0, 12), "ATDT5550103\r");
}

TEST(LineSessionTest, PacedLineKeepsNoCreditWhileIdle) {
  TestCaller c({}, 300);  // 30 characters a second
  c.Read(100);
  c.Send("ATS7?\r");  // 6 characters of echo and 13 of results
  EXPECT_LE(c.Read(0.5).size(), 16u);
  c.Read(5);
  EXPECT_EQ(LineBacklog(c.line), 0u);
}

TEST(LineSessionTest, XoffHoldsTheServiceUntilXon) {
  TestCaller c;
  LogOn(c);
  c.Send("\x13" "HELLO\r");
  EXPECT_EQ(c.Read(5), "");
  c.Send("\x11");
  EXPECT_EQ(c.Read(1), "HELLO\r\nINVALID QUERY\r\n\r\nENTER QUERY\x1e");
}

TEST(LineSessionTest, XoffOffLineIsNoFlowControl) {
  TestCaller c;
  c.Send("\x13" "ATZ\r");
  EXPECT_EQ(c.Read(1), "\x13" "ATZ\r\r\nOK\r\n");
}

TEST(LineSessionTest, CarrierLossReleasesHeldOutput) {
  TestCaller c;
  LogOn(c);
  c.Send("\x13" "DISC\r");
  EXPECT_EQ(c.Read(1), "DISC\r\nDISCONNECTED\r\n\r\nNO CARRIER\r\n");
}

TEST(LineSessionTest, OutputHeldForeverIsBounded) {
  TestCaller c;
  LogOn(c);
  c.Send("\x13");
  const std::string lines(200000, '\r');  // each CR brings a prompt page
  for (int i = 0; i < 10; ++i) {
    c.Send(lines);
    EXPECT_TRUE(LineWantsInput(c.line));  // held: it must still see the XON
  }
  EXPECT_LE(LineBacklog(c.line), kOutputHardLimit);
  c.Send("\x11");
  EXPECT_FALSE(c.Read(1).empty());
}

TEST(LineSessionTest, LargeBacklogStopsInput) {
  TestCaller c;
  LogOn(c);
  c.Send(std::string(20000, '\r'));  // 13 bytes of page for each
  EXPECT_FALSE(LineWantsInput(c.line));
  c.Read(0);
  EXPECT_TRUE(LineWantsInput(c.line));
}

TEST(LineSessionTest, GarbageInEveryStateNeverGrowsTheLine) {
  std::mt19937 random(20240101);
  const std::vector<std::string> numbers = {"5550101", "5550102", "5550103", "5559999"};
  for (const std::string& number : numbers) {
    TestCaller c;
    c.Send("ATDT" + number + "\r");
    c.Read(4);
    for (int round = 0; round < 200; ++round) {
      std::string junk(1 + random() % 3000, '\0');
      for (char& b : junk) b = static_cast<char>(random());
      c.Send(junk);
      c.Read(0.01 * (random() % 300));
      EXPECT_LE(c.line.modem.line.size(), kCommandLimit);
      ASSERT_LE(LineBacklog(c.line), kOutputHardLimit);
      if (c.line.modem.call) {
        const Call& call = *c.line.modem.call;
        EXPECT_LE(call.telenet.line.text.size(), kNetworkLineLimit);
        EXPECT_LE(call.tymnet.line.text.size(), kNetworkLineLimit);
        EXPECT_LE(call.direct.line.text.size(), kServiceLineLimit);
        EXPECT_LE(call.telenet.service.line.text.size(), kServiceLineLimit);
      }
    }
    // Whatever state the junk left, a reset command still gets its answer
    // once the call is gone.
    c.Read(1.5);
    c.SendSpaced("+++", 0.1);
    c.Read(1.5);
    c.Send("\rATZ\r");
    EXPECT_NE(c.Read(1).find("OK\r\n"), std::string::npos) << number;
  }
}

}  // namespace
}  // namespace qmhost
