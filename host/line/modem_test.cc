/*
 * Checks the modem from the caller's side: a test sends characters through a TestCaller and
 * compares what Read returns for the next seconds with the expected echo and results. Where that
 * text cannot show enough, it looks at the call or the mode in c.line.modem. The tables build a
 * fresh caller for each row, so no setting or call carries over. The read lengths are part of the
 * checks, since the connect delay and the escape's guard time decide in which read an answer
 * appears.
 */
#include "host/line/modem.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/line/test_caller.h"

namespace qmhost {
namespace {

struct CommandCase {
  const char* name;
  std::string sent;
  std::string answer;  // echo and results
};

TEST(ModemTest, CommandsAnswerAsAHayesModem) {
  // A verbose result has a CR LF before and after it, following the echoed CR. V0 and Q1 already
  // shape the answer to their own line, while E0 stops the echo only from the next line on. The 60
  // letters are echoed in full although they pass kCommandLimit (40), and "A/" acts without a CR.
  const std::vector<CommandCase> cases = {
      {"reset", "ATZ\r", "ATZ\r\r\nOK\r\n"},
      {"reset and set-up", "ATZ\rATE1V1\r", "ATZ\r\r\nOK\r\nATE1V1\r\r\nOK\r\n"},
      {"lower case", "atz\r", "atz\r\r\nOK\r\n"},
      {"several commands", "AT&F&C1&D2 S0=0 X4 M1 L2\r", "AT&F&C1&D2 S0=0 X4 M1 L2\r\r\nOK\r\n"},
      {"noise before AT", "x+~ATZ\r", "x+~ATZ\r\r\nOK\r\n"},
      {"no AT: echo only", "HELLO\r", "HELLO\r"},
      {"mixed-case At is noise", "At\r", "At\r"},
      {"echo off", "ATE0\rAT\r", "ATE0\r\r\nOK\r\n\r\nOK\r\n"},
      {"numeric results", "ATV0\rATK\r", "ATV0\r0\rATK\r4\r"},
      {"quiet, then reset", "ATQ1\rAT\rATZ\r", "ATQ1\rAT\rATZ\r\r\nOK\r\n"},
      {"unknown command", "ATK\r", "ATK\r\r\nERROR\r\n"},
      {"value out of range", "ATE2\r", "ATE2\r\r\nERROR\r\n"},
      {"register without number", "ATS=3\r", "ATS=3\r\r\nERROR\r\n"},
      {"register value too big", "ATS7=300\r", "ATS7=300\r\r\nERROR\r\n"},
      {"register set and read", "ATS7=60S7?\r", "ATS7=60S7?\r\r\n060\r\n\r\nOK\r\n"},
      {"ampersand without letter", "AT&\r", "AT&\r\r\nERROR\r\n"},
      {"line too long", "AT" + std::string(60, 'E') + "\r",
       "AT" + std::string(60, 'E') + "\r\r\nERROR\r\n"},
      {"backspace edits", "ATK\bZ\r", "ATK\bZ\r\r\nOK\r\n"},
      {"parity bit dropped", "\xc1\xd4\xda\x8d", "ATZ\r\r\nOK\r\n"},
      {"A/ repeats the last line", "ATS7?\rA/", "ATS7?\r\r\n050\r\n\r\nOK\r\nA/\r\n050\r\n\r\nOK\r\n"},
      {"no call to go back to", "ATO\r", "ATO\r\r\nNO CARRIER\r\n"},
      {"nobody calling in", "ATA\r", "ATA\r\r\nNO CARRIER\r\n"},
      {"hang up with no call", "ATH0\r", "ATH0\r\r\nOK\r\n"},
      {"dial staying in command mode", "ATDT5550102;\r", "ATDT5550102;\r\r\nOK\r\n"},
      {"a line feed after CR is echoed only", "ATZ\r\n", "ATZ\r\r\nOK\r\n\n"},
  };
  for (const CommandCase& cc : cases) {
    TestCaller c;
    c.Send(cc.sent);
    EXPECT_EQ(c.Read(5), cc.answer) << cc.name;
  }
}

struct DialCase {
  const char* name;
  std::string setup;  // commands sent first (their answers are not checked)
  std::string dial;
  std::string result;
  bool connected;
};

// BUSY and NO CARRIER wait for the connect delay just as CONNECT does, and commas in the number
// add nothing to it. X0 turns BUSY into NO CARRIER and drops the speed after CONNECT.
TEST(ModemTest, DialAnswersAfterTheConnectDelay) {
  const std::vector<DialCase> cases = {
      {"telenet", "", "ATDT5550102\r", "\r\nCONNECT 2400\r\n", true},
      {"blanks and dashes", "", "ATDT 555-0102\r", "\r\nCONNECT 2400\r\n", true},
      {"pulse, wait and pauses", "", "ATDPW555,01,02\r", "\r\nCONNECT 2400\r\n", true},
      {"direct line", "", "ATD5550103\r", "\r\nCONNECT 2400\r\n", true},
      {"redial", "ATDT5550101;\r", "ATDL\r", "\r\nCONNECT 2400\r\n", true},
      {"unknown number", "", "ATDT5551234\r", "\r\nNO CARRIER\r\n", false},
      {"no number", "", "ATD\r", "\r\nNO CARRIER\r\n", false},
      {"busy number", "", "ATDT5550199\r", "\r\nBUSY\r\n", false},
      {"busy at X0", "ATX0\r", "ATDT5550199\r", "\r\nNO CARRIER\r\n", false},
      {"connect at X0", "ATX0\r", "ATDT5550102\r", "\r\nCONNECT\r\n", true},
      {"numeric connect", "ATV0\r", "ATDT5550102\r", "10\r", true},
  };
  for (const DialCase& dc : cases) {
    TestCaller c;
    c.Send(dc.setup);
    // Takes the set-up's answers out of the way, so that the next read starts with the echo of the
    // dial command.
    c.Read(1);
    c.Send(dc.dial);
    EXPECT_EQ(c.Read(1.9), dc.dial) << dc.name;  // only the echo before the delay
    // Covers 1.9 to 2.1 seconds after dialling: long enough for the result, too short for the
    // Tymnet greeting that follows in the redial row.
    EXPECT_EQ(c.Read(0.2), dc.result) << dc.name;
    EXPECT_EQ(c.line.modem.call.has_value(), dc.connected) << dc.name;
  }
}

// Turns the default book round: an unknown number now connects and the Telenet number is busy, so
// the answers can only come from the config. With no delay, 0.1 second is enough to read them.
TEST(ModemTest, SettingsChangeTheAnswer) {
  HostConfig config;
  config.connect_speed = 1200;
  config.connect_delay = 0;
  config.phone_book["5551234"] = Destination::kTelenet;
  config.phone_book["5550102"] = Destination::kBusy;
  TestCaller c(config);
  c.Send("ATDT5551234\r");
  EXPECT_EQ(c.Read(0.1), "ATDT5551234\r\r\nCONNECT 1200\r\n");
  TestCaller busy(config);
  busy.Send("ATDT5550102\r");
  EXPECT_EQ(busy.Read(0.1), "ATDT5550102\r\r\nBUSY\r\n");
}

TEST(ModemTest, AKeyWhileDiallingGivesUpTheCall) {
  TestCaller c;
  c.Send("ATDT5550102\r");
  c.Read(0.5);
  c.Send("x");
  // The key itself is not echoed, and reading well past the connect delay shows that the abandoned
  // call does not connect later.
  EXPECT_EQ(c.Read(5), "\r\nNO CARRIER\r\n");
  EXPECT_FALSE(c.line.modem.call.has_value());
}

// Connects to the direct line and lets it go quiet.
void Connect(TestCaller& c) {
  // No network logon stands between the direct line and the service. The five seconds cover the
  // connect delay and leave more than the second of silence an escape needs before its first plus.
  c.Send("ATDT5550103\r");
  c.Read(5);
}

TEST(ModemTest, EscapeWithGuardTimeThenHangUp) {
  TestCaller c;
  Connect(c);
  c.SendSpaced("+++", 0.1);
  // The far end echoes the pluses (the modem cannot know yet that they are
  // an escape), and nothing more comes before the guard time has passed.
  EXPECT_EQ(c.Read(0.95), "+++");
  // The guard time of one second runs out inside this read, which spans 0.95 to 1.05 seconds.
  EXPECT_EQ(c.Read(0.1), "\r\nOK\r\n");
  c.Send("ATH0\r");
  EXPECT_EQ(c.Read(1), "ATH0\r\r\nOK\r\n");
  EXPECT_FALSE(c.line.modem.call.has_value());
  // With a held call ATO would answer CONNECT, so NO CARRIER proves that ATH0 dropped it.
  c.Send("ATO\r");
  EXPECT_EQ(c.Read(1), "ATO\r\r\nNO CARRIER\r\n");
}

TEST(ModemTest, EscapeHoldsTheCallUntilBackOnLine) {
  TestCaller c;
  Connect(c);
  c.Send("+++");
  c.Read(1.5);
  c.Send("ATO\r");
  EXPECT_EQ(c.Read(1), "ATO\r\r\nCONNECT 2400\r\n");
  // On line again: the service takes what is typed, after the pluses it
  // took before the escape.
  c.Send("QUENMARKE\r");
  // The service reads the line as "+++QUENMARKE", which is no service name, so it asks again
  // instead of going on to the password.
  EXPECT_EQ(c.Read(1), "QUENMARKE\r\nWHAT SERVICE PLEASE????\r\n");
}

struct EscapeCase {
  const char* name;
  // Seconds between the "Q" and the first plus; an escape needs at least the one-second guard
  // time.
  double silence_before;
  std::string sent;
  double spacing;
  std::string after;  // sent 0.5 second after the pluses
};

TEST(ModemTest, PlusesWithoutTheGuardTimesAreData) {
  const std::vector<EscapeCase> cases = {
      {"no silence before", 0.5, "+++", 0.1, ""},
      {"a character after", 1.5, "+++", 0.1, "x"},
      {"four pluses", 1.5, "++++", 0.1, ""},
      {"pluses too slow", 1.5, "+++", 1.1, ""},
  };
  for (const EscapeCase& ec : cases) {
    TestCaller c;
  Connect(c);
    // Ends the silence left by Connect, so that silence_before alone decides whether the first
    // plus can start an escape.
    c.Send("Q");
    c.Read(ec.silence_before);
    c.SendSpaced(ec.sent, ec.spacing);
    c.Pause(0.5);
    c.Send(ec.after);
    // Outlasts the guard time, so an escape recognised by mistake would have changed the mode by
    // the check below.
    c.Read(3);
    EXPECT_EQ(c.line.modem.mode, ModemMode::kOnline) << ec.name;
    // The pluses went to the service as typing.
    c.Send("\r");
    // The CR completes a line such as "Q+++", and the service's renewed question shows that it was
    // on line to receive it.
    EXPECT_NE(c.Read(1).find("WHAT SERVICE PLEASE????"), std::string::npos) << ec.name;
  }
}

TEST(ModemTest, FarEndClearingTheCallReportsNoCarrier) {
  TestCaller c;
  Connect(c);
  c.Send("QUENMARKE\r");
  c.Read(1);
  c.Send("DEMO123456\r");
  c.Read(1);
  c.Send("DISC\r");
  EXPECT_EQ(c.Read(1), "DISC\r\nDISCONNECTED\r\n\r\nNO CARRIER\r\n");
  // The program's hang-up still gets its answer, in command mode now.
  c.SendSpaced("+++", 0.1);
  c.Pause(1.5);
  c.SendSpaced("ATH0\r", 0.1);
  // With the call gone, the pluses are only noise ahead of "AT": they are echoed, and ATH0 is
  // answered OK although there is nothing to hang up.
  EXPECT_EQ(c.Read(1), "+++ATH0\r\r\nOK\r\n");
  // And the modem dials again.
  c.Send("ATDT5550102\r");
  EXPECT_NE(c.Read(3).find("CONNECT 2400"), std::string::npos);
}

TEST(ModemTest, ResetHangsUpAHeldCall) {
  TestCaller c;
  Connect(c);
  c.Send("+++");
  c.Read(1.5);
  c.Send("ATZ\r");
  EXPECT_EQ(c.Read(1), "ATZ\r\r\nOK\r\n");
  EXPECT_FALSE(c.line.modem.call.has_value());
  // The mode must leave kOnlineCommand together with the call, or the modem would still act as if
  // it held one.
  EXPECT_EQ(c.line.modem.mode, ModemMode::kCommand);
}

}  // namespace
}  // namespace qmhost
