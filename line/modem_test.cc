#include "line/modem.h"

#include <string>
#include <utility>
#include <vector>

#include "run/run.h"
#include "run/shared_block.h"
#include "gtest/gtest.h"
#include "line/call_failure.h"
#include "line/wait.h"
#include "platform/fake_platform.h"
#include "platform/library.h"
#include "platform/screen.h"

namespace qm {
namespace {

using Sends = std::vector<std::pair<double, std::string>>;

class ModemTest : public ::testing::Test {
 protected:
  // The run is built from fake and shared, so both must stay declared before it: members are built
  // in the order of their declaration.
  ModemTest() : run(fake, shared) { fake.OpenLine(LineSettings{}); }

  // Checks each send against (moment, text), the moments to within rounding.
  void ExpectSends(const Sends& want) {
    // ASSERT ends this helper on a wrong count, before the loop could index past the end of sends;
    // the calling test still goes on.
    ASSERT_EQ(fake.sends.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_NEAR(fake.sends[i].first, want[i].first, 1e-9) << "send " << i;
      EXPECT_EQ(fake.sends[i].second, want[i].second) << "send " << i;
    }
  }

  FakePlatform fake;
  SharedBlock shared;
  qm::Run run;
};

TEST_F(ModemTest, ResetSendsBackToBack) {
  ResetModem(run, "ATZ\r");
  ExpectSends({{0, "A"}, {0, "T"}, {0, "Z"}, {0, "\r"}});
  EXPECT_EQ(fake.Row(21), "        The program is resetting your modem.");
}

TEST_F(ModemTest, ResetCommaPausesAndDoubledCommaIsSent) {
  ResetModem(run, "AT,,S0=0,Z\r,");
  // The doubled comma goes out as one "," at 0 s, the single one before Z moves the clock to 1,
  // and the last one moves it to 2.
  ExpectSends({{0, "A"}, {0, "T"}, {0, ","}, {0, "S"}, {0, "0"}, {0, "="}, {0, "0"},
               {1, "Z"}, {1, "\r"}});
  EXPECT_DOUBLE_EQ(fake.elapsed, 2);  // the trailing comma pauses too
}

TEST_F(ModemTest, CommandCharactersAreSpacedAndPauseCharacterHandled) {
  SendModemCommand(run, "AB__C_D", '_');
  // "__" is sent as one "_" at 0.3. After C at 0.4 the single "_" waits 1.5 s, to 1.9, and D
  // follows its own 0.1 s later, at 2.0.
  ExpectSends({{0.1, "A"}, {0.2, "B"}, {0.3, "_"}, {0.4, "C"}, {2.0, "D"}});
}

TEST_F(ModemTest, CommandPausesAcrossMidnight) {
  // Starts one second before the end of the day, so the 1.5 s pause runs over the point where a
  // seconds-of-day clock falls back to 0. X is still due at 1.5 + 0.1.
  fake.day_start = 86400 - 1;
  SendModemCommand(run, "_X", '_');
  ExpectSends({{1.6, "X"}});
}

TEST_F(ModemTest, DialSendsPrefixAndNumberWithoutTheNetworkDigit) {
  fake.Reply("\r", "CONNECT 2400\r\n", 4);
  EXPECT_EQ(DialNumber(run, "25551234", "ATDT", "CONNECT"), kDialConnected);
  // The leading 2 is dropped; 4 prefix characters, 7 digits and the CR make the 12 sends below.
  EXPECT_EQ(fake.sent, "ATDT5551234\r");
  ASSERT_EQ(fake.sends.size(), 12u);
  for (size_t i = 0; i < 12; ++i) EXPECT_NEAR(fake.sends[i].first, 0.1 * (i + 1), 1e-9) << i;
  EXPECT_EQ(fake.Row(21), "        The program is waiting for carrier.");
  EXPECT_EQ(fake.Row(25).substr(29, 19), "<Esc> to disconnect");
  EXPECT_EQ(fake.screen.cells[24][29].fg, 15);
  // The modem's answer is echoed at the top of the line window, which the waiting message has just
  // cleared.
  EXPECT_EQ(fake.Row(3), "CONNECT 2400");
}

TEST_F(ModemTest, DialOutcomes) {
  struct Case {
    const char* name;
    const char* answer;  // "" = none
    double esc_at;       // < 0 = no key
    int16_t result;
    double ends_at;
    CallFailure failure;  // what the call notes as its failure
  };
  const double dialled = 0.1 * 10;  // "ATDT" + 5 digits + CR
  const Case cases[] = {
      {"connect", "CONNECT 1200\r\n", -1, kDialConnected, dialled + 3, CallFailure::kNone},
      {"no carrier", "NO CARRIER\r\n", -1, kDialNoAnswer, dialled + 3, CallFailure::kNoCarrier},
      // A busy number ends the call at once, named.
      {"busy", "BUSY\r\n", -1, kDialNoAnswer, dialled + 3, CallFailure::kBusy},
      {"silence", "", -1, kDialNoAnswer, dialled + 30, CallFailure::kNoAnswer},
      {"esc", "", dialled + 5, kDialEsc, dialled + 5, CallFailure::kNone},
  };
  for (const Case& c : cases) {
    FakePlatform f;
    f.OpenLine(LineSettings{});
    SharedBlock sb;
    qm::Run r(f, sb);
    if (*c.answer != '\0') f.Reply("\r", c.answer, 3);
    if (c.esc_at >= 0) f.PressKey(kEsc, c.esc_at);
    EXPECT_EQ(DialNumber(r, "112345", "ATDT", "CONNECT"), c.result) << c.name;
    EXPECT_NEAR(f.elapsed, c.ends_at, 1e-9) << c.name;
    EXPECT_EQ(sb.LastReply, c.answer) << c.name;
    EXPECT_EQ(LastCallFailure(r), c.failure) << c.name;
  }
}

TEST_F(ModemTest, AnEmptyConnectTextIsADirectLineWithNothingToWaitFor) {
  // No answer comes at all: an empty connect text is there at once.
  EXPECT_EQ(DialNumber(run, "112345", "ATDT", ""), kDialConnected);
  EXPECT_NEAR(fake.elapsed, 0.1 * 10, 1e-9);  // the dial's own spacing only
}

TEST_F(ModemTest, TooShortEntryIsNeverDialled) {
  for (const char* entry : {"2", ""}) {
    // Once the network digit is dropped, "2" leaves no number to dial, so nothing is sent and no
    // time passes, though the dialing message is up.
    EXPECT_EQ(DialNumber(run, entry, "ATDT", "CONNECT"), kDialNoAnswer) << entry;
    EXPECT_TRUE(fake.sends.empty()) << entry;
    EXPECT_DOUBLE_EQ(fake.elapsed, 0) << entry;
    EXPECT_EQ(fake.Row(21), "        The program is dialing your modem.") << entry;
  }
}

TEST_F(ModemTest, HangUpPausesAtTheCommaSettlesAndCloses) {
  // The CR goes out at 2.3, so the OK arrives at 2.8, inside the first second of settling, which
  // ends at 3.3.
  fake.Reply("ATH0\r", "OK\r\n", 0.5);
  HangUp(run, "+++,ATH0\r");
  // Here the comma is the pause character of SendModemCommand and waits 1.5 s, not the 1 s of a
  // reset: 0.3 + 1.5 + 0.1 gives A at 1.9.
  ExpectSends({{0.1, "+"}, {0.2, "+"}, {0.3, "+"}, {1.9, "A"}, {2.0, "T"}, {2.1, "H"},
               {2.2, "0"}, {2.3, "\r"}});
  // One second's settle finds the modem's OK, discards it, and a second later
  // the line is quiet.
  EXPECT_NEAR(fake.elapsed, 4.3, 1e-9);
  EXPECT_FALSE(fake.LineIsOpen());
  EXPECT_EQ(fake.line_closes, 1);
  EXPECT_EQ(fake.Row(21), "        The program is hanging up the modem.");
}

TEST_F(ModemTest, ShortHangUpCommandDoesNothing) {
  for (const char* command : {"", "+"}) {
    HangUp(run, command);
    EXPECT_TRUE(fake.LineIsOpen()) << command;
    EXPECT_TRUE(fake.sends.empty()) << command;
    EXPECT_EQ(fake.Row(21), "") << command;
    EXPECT_DOUBLE_EQ(fake.elapsed, 0) << command;
  }
}

TEST_F(ModemTest, HangUpOnADeadLineEnds) {
  fake.DropCarrier();
  HangUp(run, "+++,ATH0\r");
  EXPECT_TRUE(fake.sends.empty());
  // The first character that fails after its repeats ends the command: a
  // dead line costs one counted failure a command, not one a character.
  EXPECT_EQ(run.State<CommFailures>().count, 1);
  // The line is closed even though the command could not be sent.
  EXPECT_FALSE(fake.LineIsOpen());
}

TEST_F(ModemTest, ADeadLineIsNoDialAndIsNotWaitedOn) {
  fake.DropCarrier();
  fake.LineWaiting();  // the hang-up has reached the line
  ResetModem(run, "ATZ\r,ATE1V1\r");
  // Taken after the reset, so the time of the reset's own repeats does not count against the dial.
  const double before = fake.elapsed;
  EXPECT_EQ(DialNumber(run, "25550102", "ATDT", "CONNECT"), kDialNoAnswer);
  EXPECT_LT(fake.elapsed - before, 1.0);  // no 30-second wait for a connect text
  EXPECT_TRUE(fake.sends.empty());
  EXPECT_EQ(run.State<CommFailures>().count, 2);  // the reset, the dial
}

TEST_F(ModemTest, SendFailuresAreRepeated) {
  // Repeats make up for three refused sends: the text arrives once and whole, and nothing is
  // counted.
  fake.send_failures = 3;
  ResetModem(run, "ATZ\r");
  EXPECT_EQ(fake.sent, "ATZ\r");
  EXPECT_EQ(run.State<CommFailures>().count, 0);
}

}  // namespace
}  // namespace qm
