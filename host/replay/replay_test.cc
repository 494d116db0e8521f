/*
 * Parses a small line trace into calls and plays one recorded call back against bytes a program
 * sends. A ReplayPlayer is told of sent bytes through Sent, says through NextDue when the next
 * recorded chunk is ready, and hands it over in TakeDue. Trace times are milliseconds, while the
 * player's clock runs in seconds.
 */
#include "host/replay/replay.h"

#include <gtest/gtest.h>

namespace qmhost {
namespace {

// A trace as qmlink writes it: a dial, its echo and answer, a logon whose
// password is masked, and the far end hanging up.
const char* const kTrace =
    "# qmlink line trace of /p/block.json, begun 2026-12-22 10:00:00 +0000; times in ms\n"
    "       0 note   -          task record \\\"n\\\"\n"
    "       5 open   -          port 1 (exec:qmhost --stdio) at 2400 baud\n"
    "      10 send   dial       \"ATDT1\\r\"\n"
    "      60 recv   dial       \"ATDT1\\r\\r\\n\"\n"
    "    2060 recv   dial       \"CONNECT 2400\\r\\n\"\n"
    "    2100 wait   logon      text for \"@@@@\" or \"???\", 20 s\n"
    "    3000 send   logon      \"**********\\r\"\n"
    "    3500 recv   logon      \"ENTER QUERY\\x1e a \\x2a star\"\n"
    "    4000 hangup logon      the far end hung up\n"
    "    4000 close  logon      the line\n"
    "    5000 open   -          port 1 again\n"
    "    5001 send   dial       \"AT\\r\"\n"
    "    5002 recv   dial       \"OK\\r\\n\"\n";

TEST(ReplayTest, ATraceIsReadIntoItsCalls) {
  std::vector<TracedCall> calls;
  std::string error;
  ASSERT_TRUE(ParseTrace(kTrace, calls, error)) << error;
  ASSERT_EQ(calls.size(), 2u);
  const auto& e = calls[0].events;
  // Only the send, recv and hangup lines become events: three of the exchange up to CONNECT, the
  // logon, its answer and the hang-up. The note, open, wait and close lines add none.
  ASSERT_EQ(e.size(), 6u);
  EXPECT_EQ(e[0].bytes, "ATDT1\r");
  EXPECT_EQ(e[3].kind, TracedEvent::Kind::kSend);
  // The ten stars are masked positions; the carriage return after them is still compared.
  EXPECT_EQ(e[3].masked, std::vector<bool>({true, true, true, true, true, true, true, true, true,
                                            true, false}));
  // A star written as \x2a is data, so it comes back as a plain byte.
  EXPECT_EQ(e[4].bytes, "ENTER QUERY\x1e a * star");
  EXPECT_EQ(e[5].kind, TracedEvent::Kind::kHangUp);
  EXPECT_EQ(calls[1].events.size(), 2u);

  // In turn: a string without its closing quote, an unknown escape, a hex escape with one digit,
  // and a trace that opens no call.
  for (const char* bad : {"1 open - x\n2 recv dial \"ab\n", "1 open - x\n2 send dial \"\\q\"\n",
                          "1 open - x\n2 send dial \"\\x4\"\n", "1 note - nothing\n"}) {
    EXPECT_FALSE(ParseTrace(bad, calls, error)) << bad;
    EXPECT_FALSE(error.empty());
  }
}

TEST(ReplayTest, EachChunkWaitsForWhatWasSentBeforeItAndKeepsItsDelay) {
  std::vector<TracedCall> calls;
  std::string error;
  ASSERT_TRUE(ParseTrace(kTrace, calls, error)) << error;
  ReplayPlayer paced(calls[0], true);
  std::string out;
  bool hang_up = false;
  EXPECT_EQ(paced.NextDue(), kNever);  // nothing before the dial is sent
  paced.Sent("ATD", 1.0);
  EXPECT_EQ(paced.NextDue(), kNever);  // sent in pieces: still short
  paced.Sent("T1\r", 1.5);
  EXPECT_DOUBLE_EQ(paced.NextDue(), 1.55);  // 50 ms after the last byte
  paced.TakeDue(1.6, out, hang_up);
  EXPECT_EQ(out, "ATDT1\r\r\n");
  // Counted from 1.55, when the echo was due, and not from 1.6, when it was taken, so late polling
  // does not add up.
  EXPECT_DOUBLE_EQ(paced.NextDue(), 3.55);  // 2 s after the echo
  out.clear();
  paced.TakeDue(3.6, out, hang_up);
  EXPECT_EQ(out, "CONNECT 2400\r\n");
  // The password differs from the recorded one: it was masked, so it matches.
  paced.Sent("OTHERPASS7\r", 10.0);
  EXPECT_EQ(paced.Difference(), "");
  out.clear();
  // The recorded answer came 500 ms after the logon, so it is due at 10.5; the hang-up follows 500
  // ms later, at 11.0.
  paced.TakeDue(10.5, out, hang_up);
  EXPECT_EQ(out, "ENTER QUERY\x1e a * star");
  EXPECT_FALSE(hang_up);
  paced.TakeDue(11.0, out, hang_up);
  EXPECT_TRUE(hang_up);
  EXPECT_TRUE(paced.Done());

  // Without pacing the delays are dropped but the order stays: both chunks before the logon come
  // at once, and the answer to the logon is held back.
  ReplayPlayer unpaced(calls[0], false);
  unpaced.Sent("ATDT1\r", 1.0);
  out.clear();
  unpaced.TakeDue(1.0, out, hang_up);
  EXPECT_EQ(out, "ATDT1\r\r\nCONNECT 2400\r\n");
}

TEST(ReplayTest, TheFirstDifferentByteIsNamed) {
  std::vector<TracedCall> calls;
  std::string error;
  ASSERT_TRUE(ParseTrace(kTrace, calls, error)) << error;
  ReplayPlayer p(calls[0], false);
  p.Sent("ATDX1\r", 0);
  // Bytes are counted from 1: A, T and D agree, and X stands where T was recorded.
  EXPECT_NE(p.Difference().find("byte 4 differs: the program sent \"X\""), std::string::npos)
      << p.Difference();
  ReplayPlayer q(calls[1], false);
  // The second call records only the three bytes of "AT\r", so the surplus starts at byte 4.
  q.Sent("AT\rMORE", 0);
  EXPECT_NE(q.Difference().find("more than the trace holds, from byte 4: \"MORE\""),
            std::string::npos)
      << q.Difference();
}

}  // namespace
}  // namespace qmhost
