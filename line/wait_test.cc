/*
 * Runs the line waits, the control filter, the settling pause and the failure handlers against a
 * fake platform whose time moves only when the code idles, pauses or is advanced by a test. A test
 * schedules line text and key presses some seconds ahead, calls the function and then compares the
 * result, the simulated seconds used, the screen and the gathered text. Because the time is
 * simulated, durations are checked exactly and long waits cost nothing. Table tests build a new
 * Line for a case where leftover bytes, keys or counters would disturb the next one.
 */
#include "line/wait.h"

#include <string>
#include <vector>

#include "run/run.h"
#include "run/shared_block.h"
#include "gtest/gtest.h"
#include "platform/fake_platform.h"
#include "platform/files.h"
#include "platform/library.h"

namespace qm {
namespace {

// Records every Idle so that tests can see that waits block instead of spin.
class IdleCountingFake : public FakePlatform {
 public:
  // Notes the request first, then lets the fake carry it out, so idles holds the durations as the
  // wait asked for them, not as they turned out.
  void Idle(double seconds, Wake wake) override {
    idles.emplace_back(seconds, wake);
    FakePlatform::Idle(seconds, wake);
  }
  std::vector<std::pair<double, Wake>> idles;
};

// One line with its run: a fresh one per table case.
struct Line {
  // The line has to be open before text can arrive on it, and rows 3-17 are the window that the
  // waits print into.
  Line() : run(fake, shared) {
    fake.OpenLine(LineSettings{});
    SetWindow(fake.screen, 3, 17);
  }
  IdleCountingFake fake;
  SharedBlock shared;
  // Declared last because members are built in order of declaration and run is given both of the
  // others.
  qm::Run run;
};

class WaitTest : public ::testing::Test {
 protected:
  // Echo is on by default, so most waits here go through the printing path as well.
  int16_t Wait(std::string_view expected, std::string_view alternative, double time_out,
               int16_t echo = -1) {
    return WaitForText(run, expected, alternative, time_out, echo);
  }

  struct ReplyResult {
    int16_t line_count = 0;
    int16_t status = 0;
    std::string reply;
  };
  // The default filter code 28 lies below the end mark's code 30. A filter above 30 would strip
  // the mark from the chunk before it is searched for, and the reply could end only in another
  // way.
  ReplyResult Gather(int16_t line_limit, double time_out = 40, std::string_view expected = "\x1e",
                     int16_t filter = 28) {
    ReplyResult r;
    WaitForReply(run, line_limit, time_out, expected, r.line_count, r.status, r.reply, filter);
    return r;
  }

  Line line;
  // References into line, so they must be declared after it.
  IdleCountingFake& fake = line.fake;
  SharedBlock& shared = line.shared;
  qm::Run& run = line.run;
};

// --- WaitForText

TEST_F(WaitTest, TextPrecedenceWithinOneRound) {
  struct Case {
    const char* arrives;
    bool esc;
    int16_t result;
  };
  // Several texts arrive in one chunk, so all the tests of a round succeed together and the last
  // assignment to the result decides. In "CONNECT BUSY NO CARRIER" with Esc the result passes
  // through expected, alternative and carrier lost before the key, read last, makes it kWaitEsc.
  const Case cases[] = {
      {"ATDT\r\nCONNECT 2400\r\n", false, kWaitExpected},
      {"CONNECT BUSY", false, kWaitAlternative},
      {"CONNECT 2400\r\nNO CARRIER\r\n", false, kWaitCarrierLost},
      {"BUSY\r\nNO CARRIER\r\n", false, kWaitCarrierLost},
      {"CONNECT BUSY NO CARRIER", true, kWaitEsc},
      {"CONNECT", true, kWaitEsc},
      {"RING\r\n", false, kWaitTimeOut},
  };
  for (const Case& c : cases) {
    Line l;
    IdleCountingFake& f = l.fake;
    SharedBlock& sb = l.shared;
    qm::Run& r = l.run;
    f.Deliver(c.arrives, 1);
    if (c.esc) f.PressKey(kEsc, 1);
    EXPECT_EQ(WaitForText(r, "CONNECT", "BUSY", 10, -1), c.result) << c.arrives;
    // LastReply holds the bytes as they came, LFs included; the filter applies only to the echo.
    EXPECT_EQ(sb.LastReply, c.arrives) << c.arrives;
    // Text and key come at second 1, so any match ends the wait there; only the case without a
    // match uses up the 10 seconds.
    EXPECT_DOUBLE_EQ(f.elapsed, c.result == kWaitTimeOut ? 10 : 1) << c.arrives;
  }
}

// The search goes back by the text's length less one. When "NECT 1200" arrives, 3 bytes are
// already held and the overlap for "CONNECT" is 6, so it starts at 0 and finds the whole word.
TEST_F(WaitTest, TextSplitOverChunksIsFound) {
  fake.Deliver("CON", 1);
  fake.Deliver("NECT 1200", 2);
  EXPECT_EQ(Wait("CONNECT", kNever3, 30), kWaitExpected);
  EXPECT_DOUBLE_EQ(fake.elapsed, 2);
  EXPECT_EQ(shared.LastReply, "CONNECT 1200");

  // The second wait begins with an empty buffer, and its deliveries count from the present moment,
  // second 2. "NO CARRIER" is found over the split in the same way.
  fake.Deliver("NO CAR", 1);
  fake.Deliver("RIER", 2);
  EXPECT_EQ(Wait("CONNECT", kNever3, 30), kWaitCarrierLost);
}

TEST_F(WaitTest, ZeroTimeOutReadsNothingAndEmptiesLastReply) {
  fake.Deliver("CONNECT");
  shared.LastReply = "from before";
  // The time is checked before the first read, and 0 < 0 is false, so the loop body never runs.
  // The 7 bytes of "CONNECT" stay on the line for the next reader, while LastReply is still
  // replaced by the empty buffer.
  EXPECT_EQ(Wait("CONNECT", kNever3, 0), kWaitTimeOut);
  EXPECT_EQ(shared.LastReply, "");
  EXPECT_EQ(fake.LineWaiting(), 7);
  EXPECT_EQ(Wait("CONNECT", kNever3, -5), kWaitTimeOut);
  EXPECT_DOUBLE_EQ(fake.elapsed, 0);
}

TEST_F(WaitTest, AnEmptyTextIsFoundAtOnce) {
  const struct {
    const char* name;
    const char* expected;
    const char* alternative;
    bool carrier;
    int16_t result;
  } cases[] = {
      // A direct line's connect text: nothing to wait for.
      {"empty expected text", "", kNever3.data(), false, kWaitExpected},
      {"empty alternative", "CONNECT", "", false, kWaitAlternative},
      {"carrier loss still wins", "", kNever3.data(), true, kWaitCarrierLost},
  };
  for (const auto& c : cases) {
    Line l;
    if (c.carrier) l.fake.Deliver("NO CARRIER\r\n");
    // The first round decides without any idling. In the last case the expected text is found too,
    // but the carrier test comes after it and overrides it.
    EXPECT_EQ(WaitForText(l.run, c.expected, c.alternative, 30, -1), c.result) << c.name;
    EXPECT_DOUBLE_EQ(l.fake.elapsed, 0) << c.name;
  }
}

TEST_F(WaitTest, QuietWaitBlocksUntilItsTimeOut) {
  EXPECT_EQ(Wait(kNeverExpected, kNeverAlternative, 30), kWaitTimeOut);
  EXPECT_DOUBLE_EQ(fake.elapsed, 30);
  // One idle for the full 30 seconds: a wait that polled in small steps would end at the same time
  // but leave many entries here.
  ASSERT_EQ(fake.idles.size(), 1u);
  EXPECT_DOUBLE_EQ(fake.idles[0].first, 30);
  EXPECT_EQ(fake.idles[0].second, Wake::kOnInput);
}

TEST_F(WaitTest, WaitSpanningMidnightEndsOnTime) {
  // Starts 10 seconds before midnight, so the wait ends 20 seconds into the next day, when the
  // clock reads less than at the start. Comparing plain clock readings would miss the end.
  fake.day_start = 86400 - 10;
  fake.Deliver("chatter", 5);
  EXPECT_EQ(Wait(kNeverExpected, kNeverAlternative, 30), kWaitTimeOut);
  EXPECT_DOUBLE_EQ(fake.elapsed, 30);
  EXPECT_EQ(shared.LastReply, "chatter");
}

TEST_F(WaitTest, EchoDropsControlsButCrStartsALine) {
  // The literal is split before E because E is a hex digit and would otherwise be read as part of
  // the escape before it.
  fake.Deliver("AB\r\nC\nD\x07\x1b" "E\x1c\r\n", 1);
  Locate(fake.screen, 3, 1);
  EXPECT_EQ(Wait(kNeverExpected, kNeverAlternative, 2), kWaitTimeOut);
  EXPECT_EQ(fake.Row(3), "AB");
  // The LF alone would have started a line had it reached the screen.
  const auto& row4 = fake.screen.cells[3];
  // C and D stand side by side because the LF between them was removed before printing.
  EXPECT_EQ(std::string({static_cast<char>(row4[0].ch), static_cast<char>(row4[1].ch),
                         static_cast<char>(row4[2].ch)}),
            "CDE");
  // Code 28 is the lowest one kept: the filter drops codes strictly below its limit.
  EXPECT_EQ(row4[3].ch, 28);
  EXPECT_EQ(fake.Row(5), "");
  EXPECT_EQ(fake.screen.row, 5);
  EXPECT_EQ(fake.screen.col, 1);
  EXPECT_EQ(shared.LastReply, "AB\r\nC\nD\x07\x1b" "E\x1c\r\n");
}

TEST_F(WaitTest, NoEchoLeavesTheScreenAlone) {
  fake.Deliver("CONNECT", 1);
  Locate(fake.screen, 3, 1);
  // Echo 0 turns off only the printing; the text is still collected and matched.
  EXPECT_EQ(Wait("CONNECT", kNever3, 5, 0), kWaitExpected);
  EXPECT_EQ(fake.Row(3), "");
}

TEST_F(WaitTest, LongNoisyWaitStaysBounded) {
  std::string all;
  for (int i = 0; i < 400; ++i) {
    // The letter and the running number make neighbouring chunks differ, so a piece lost or
    // misplaced by the trimming would show in the comparison with the tail of all.
    std::string chunk(1024, static_cast<char>('a' + i % 26));
    chunk += std::to_string(i);
    all += chunk;
    fake.Deliver(chunk, 0.01 * (i + 1));
  }
  // About 400 KiB arrive within 4 seconds. The buffer is cut to its newest 64 KiB whenever it
  // passes 128 KiB, so the final size lies between the two.
  EXPECT_EQ(Wait(kNeverExpected, kNeverAlternative, 10, 0), kWaitTimeOut);
  EXPECT_LE(shared.LastReply.size(), 128u * 1024);
  EXPECT_GE(shared.LastReply.size(), 64u * 1024);
  ASSERT_LE(shared.LastReply.size(), all.size());
  EXPECT_EQ(shared.LastReply, all.substr(all.size() - shared.LastReply.size()));
}

TEST_F(WaitTest, TextSplitAcrossTheTrimPointIsFound) {
  struct Case {
    const char* head;
    const char* tail;
    int16_t result;
  };
  const Case cases[] = {
      {"CONN", "ECT", kWaitExpected},
      {"NO CARRI", "ER", kWaitCarrierLost},
      {"B", "USY", kWaitAlternative},
  };
  for (const Case& c : cases) {
    Line l;
    IdleCountingFake& f = l.fake;
    SharedBlock& sb = l.shared;
    qm::Run& r = l.run;
    // 200 KiB in one chunk exceed twice the kept size, so the buffer is trimmed between head and
    // tail. The head survives because the trim drops the oldest bytes, and the next search starts
    // from the size after the trim, less the overlap.
    f.Deliver(std::string(200 * 1024, 'x') + c.head, 1);
    f.Deliver(c.tail, 2);
    EXPECT_EQ(WaitForText(r, "CONNECT", "BUSY", 10, 0), c.result) << c.head;
    EXPECT_LE(sb.LastReply.size(), 128u * 1024) << c.head;
    EXPECT_TRUE(sb.LastReply.ends_with(std::string(c.head) + c.tail)) << c.head;
  }
}

// --- WaitForReply

TEST_F(WaitTest, ReplyEndMarkWinsOverLineLimitInOneChunk) {
  fake.Deliver("L1\r\nL2\r\nL3\r\n\x1e", 1);
  // The third CR reaches the limit in the chunk that also brings the mark. The mark sets the
  // status inside the reading loop, and the final choice looks at that before the line limit.
  const ReplyResult r = Gather(3);
  EXPECT_EQ(r.status, kReplyDone);
  EXPECT_EQ(r.line_count, 3);
  EXPECT_EQ(r.reply, "L1\rL2\rL3\r\x1e");
}

TEST_F(WaitTest, ReplyOutcomeAfterTheChunksStop) {
  struct Case {
    const char* name;
    std::vector<std::string> chunks;  // one a second from t=1
    int16_t line_limit;
    int16_t status;
    int16_t line_count;
  };
  // When one chunk satisfies several endings, the end mark goes before the line limit and the
  // limit before carrier loss. Carrier loss needs the CR after "NO CARRIER", so without it the
  // wait runs idle. Unlike the end mark, it is found when split over two chunks, because it is
  // searched in the whole reply with an overlap.
  const Case cases[] = {
      {"line limit", {"A\rB\r", "C\r"}, 3, kReplyLineLimit, 3},
      {"limit before carrier", {"A\rNO CARRIER\r\n"}, 2, kReplyLineLimit, 2},
      {"mark before carrier", {"A\r\x1eNO CARRIER\r\n"}, 20, kReplyDone, 2},
      {"carrier", {"A\r", "NO CARRIER\r\n"}, 20, kReplyCarrierLost, 2},
      {"carrier split", {"A\rNO CAR", "RIER\r\n"}, 20, kReplyCarrierLost, 2},
      {"carrier without CR", {"A\rNO CARRIER"}, 20, kReplyIdle, 1},
      {"quiet", {}, 20, kReplyIdle, 0},
  };
  for (const Case& c : cases) {
    Line l;
    IdleCountingFake& f = l.fake;
    qm::Run& r = l.run;
    std::string all;
    for (size_t i = 0; i < c.chunks.size(); ++i) {
      f.Deliver(c.chunks[i], static_cast<double>(i + 1));
      all += c.chunks[i];
    }
    int16_t lines = 0, status = 0;
    std::string reply;
    WaitForReply(r, c.line_limit, 40, "\x1e", lines, status, reply, 28);
    EXPECT_EQ(status, c.status) << c.name;
    EXPECT_EQ(lines, c.line_count) << c.name;
    // Whatever ended the wait, the reply is all the delivered text after filtering, including the
    // chunk that ended it.
    EXPECT_EQ(reply, StripControls(all, 28)) << c.name;
  }
}

TEST_F(WaitTest, ReplyExpectedTextIsSearchedInEachChunkOnly) {
  fake.Deliver("EN", 1);
  fake.Deliver("TER QUERY\r", 2);
  // "ENTER" is complete in the reply but in neither chunk, so only the idle time-out ends this
  // wait.
  const ReplyResult r = Gather(20, 40, "ENTER");
  EXPECT_EQ(r.status, kReplyIdle);
  EXPECT_EQ(r.reply, "ENTER QUERY\r");

  // The same split text ends a WaitForText.
  fake.Deliver("EN", 1);
  fake.Deliver("TER QUERY\r", 2);
  EXPECT_EQ(Wait("ENTER", kNever1, 40), kWaitExpected);
}

TEST_F(WaitTest, ReplyTimeOutCountsFromTheLastChunk) {
  // Six chunks 30 seconds apart, the last at 151. The mark follows 39 seconds later, just inside
  // the 40, and the total of 190 stays below the overall bound of 400 seconds.
  for (int t = 1; t <= 151; t += 30) fake.Deliver("more\r", t);
  fake.Deliver("\x1e", 190);
  ReplyResult r = Gather(100);
  EXPECT_EQ(r.status, kReplyDone);
  EXPECT_DOUBLE_EQ(fake.elapsed, 190);
  EXPECT_EQ(r.line_count, 6);

  // A gap longer than the time-out ends the wait 40 s after the last chunk.
  const double t0 = fake.elapsed;
  // Times count from now. The mark is due 44 seconds after the page text, 4 too late to be part of
  // this reply.
  fake.Deliver("page\r", 1);
  fake.Deliver("\x1e", 45);
  r = Gather(100);
  EXPECT_EQ(r.status, kReplyIdle);
  EXPECT_DOUBLE_EQ(fake.elapsed - t0, 41);
  EXPECT_EQ(r.reply, "page\r");
}

TEST_F(WaitTest, ADrippingLineEndsTheReplyAtTenTimesItsIdleTimeOut) {
  // One byte a second, never the end mark: each restarts the idle time.
  for (int t = 1; t <= 1000; ++t) fake.Deliver("x", t);
  const ReplyResult r = Gather(40, 40);
  EXPECT_EQ(r.status, kReplyIdle);
  // The last idle is cut to what is left of the bound, so the wait cannot run past 400 seconds;
  // the lower limit allows for one interval between bytes.
  EXPECT_LE(fake.elapsed, 10 * 40.0);
  EXPECT_GE(fake.elapsed, 10 * 40.0 - 1);
}

TEST_F(WaitTest, AReplyBeyondOneMebibyteEndsAsALineLimit) {
  const struct {
    const char* name;
    size_t chunk;
    int chunks;
    int16_t status;
  } cases[] = {
      {"a stream without CR", 64 * 1024, 40, kReplyLineLimit},
      {"just below the bound", 1024 * 1024 - 1, 1, kReplyIdle},
      {"one chunk past it", 1024 * 1024 + 1, 1, kReplyLineLimit},
  };
  for (const auto& c : cases) {
    Line l;
    for (int k = 0; k < c.chunks; ++k) l.fake.Deliver(std::string(c.chunk, 'y'), 0.01 * k);
    int16_t count = 0, status = 0;
    std::string reply;
    WaitForReply(l.run, 40, 40, "\x1e", count, status, reply, 28);
    EXPECT_EQ(status, c.status) << c.name;
    // The size is checked before a read and not within it, so the reply may pass the bound by up
    // to one chunk.
    EXPECT_LE(reply.size(), 1024u * 1024 + c.chunk) << c.name;
    if (c.status == kReplyLineLimit) {
      EXPECT_GE(reply.size(), 1024u * 1024) << c.name;
    }
  }
}

TEST_F(WaitTest, ReplyWaitSpanningMidnightEndsOnTime) {
  fake.day_start = 86400 - 20;
  fake.Deliver("part\r", 10);
  const ReplyResult r = Gather(20);
  EXPECT_EQ(r.status, kReplyIdle);
  // Idle time restarts with the chunk at second 10, so the end is at 10 + 40 = 50, which is 30
  // seconds past midnight.
  EXPECT_DOUBLE_EQ(fake.elapsed, 50);
}

TEST_F(WaitTest, ReplyCtrlXIsSentOnAndEndsTheWait) {
  struct Case {
    const char* name;
    double key_at;
    double chunk_at;
  };
  // On the quiet line the chunk of second 1 has long been taken when the key comes at 5, so the
  // key is found by the read at the top of a round and not by the one after a chunk.
  const Case cases[] = {{"arriving with a chunk", 1, 1}, {"on a quiet line", 5, 1}};
  for (const Case& c : cases) {
    Line l;
    IdleCountingFake& f = l.fake;
    qm::Run& r = l.run;
    f.Deliver("partial page\r", c.chunk_at);
    f.Deliver("rest\r", 20);
    f.PressKey(kCtrlX, c.key_at);
    int16_t lines = 0, status = 0;
    std::string reply;
    WaitForReply(r, 20, 40, "\x1e", lines, status, reply, 28);
    EXPECT_EQ(status, kReplyDone) << c.name;
    // Sent exactly once. The text due at second 20 shows that the wait does not stay for the
    // service's answer.
    EXPECT_EQ(f.sent, "\x18") << c.name;
    EXPECT_DOUBLE_EQ(f.elapsed, c.key_at) << c.name;
  }
}

TEST_F(WaitTest, ReplyEscWhileTextKeepsArriving) {
  for (int t = 1; t <= 100; ++t) fake.Deliver("line " + std::to_string(t) + "\r", t);
  // The key falls between two chunks. Ending at 5.5 and not at 6 shows that a key press wakes the
  // idle, and the five lines received so far are kept.
  fake.PressKey(kEsc, 5.5);
  const ReplyResult r = Gather(1000);
  EXPECT_EQ(r.status, kReplyEsc);
  EXPECT_EQ(r.reply, "line 1\rline 2\rline 3\rline 4\rline 5\r");
  EXPECT_DOUBLE_EQ(fake.elapsed, 5.5);
}

// Esc pressed just as the reply's last chunk came: the key read after that
// chunk is Esc.
class EscWithTheLastChunkFake : public FakePlatform {
 public:
  std::string ReadKey() override {
    // The flag is set in the same expression that yields the key, so Esc is given once, on the
    // first key read after a chunk; other reads go to the fake.
    return received_chunk_ && !esc_given_ ? (esc_given_ = true, kEsc) : FakePlatform::ReadKey();
  }
  std::string LineRead() override {
    received_chunk_ = true;
    return FakePlatform::LineRead();
  }

 private:
  bool received_chunk_ = false;
  bool esc_given_ = false;
};

TEST(WaitReplyEscTest, AnEscReadWithTheLastChunkEndsTheWaitAsEsc) {
  // Dropped for the complete reply, the key would be lost and the run would
  // go on as if it had never been pressed.
  EscWithTheLastChunkFake fake;
  SharedBlock shared;
  qm::Run run(fake, shared);
  fake.OpenLine(LineSettings{});
  fake.Deliver("page\r\x1e", 2);
  int16_t lines = 0, status = 0;
  std::string reply;
  WaitForReply(run, 20, 40, "\x1e", lines, status, reply, 28);
  // The mark had already set the status to done inside the loop; the key is tested first
  // afterwards and replaces it. The reply is complete all the same.
  EXPECT_EQ(status, kReplyEsc);
  EXPECT_EQ(reply, "page\r\x1e");
}

TEST_F(WaitTest, ReplyEndMarkBlankedOnTheScreenOnly) {
  SetWindow(fake.screen, 3, 17);
  // The literal is split so that B, a hex digit, does not become part of the escape.
  fake.Deliver("A\x1e" "B\x1e", 1);
  const ReplyResult r = Gather(20);
  EXPECT_EQ(r.status, kReplyDone);
  EXPECT_EQ(r.reply, "A\x1e" "B\x1e");
  const auto& row = fake.screen.cells[2];
  EXPECT_EQ(row[0].ch, 'A');
  EXPECT_EQ(row[1].ch, ' ');
  EXPECT_EQ(row[2].ch, 'B');
  // Only the first mark in a chunk is blanked; a second one reaches the screen as character 30.
  EXPECT_EQ(row[3].ch, 30);
}

TEST_F(WaitTest, ReplyClearsTheLineWindowNearItsBottomUnlessKept) {
  struct Case {
    int16_t keep_window;
    int start_row;
    bool cleared;
  };
  // The two CRs move the cursor down two rows. From 14 it reaches 16, past row 15, and the window
  // is cleared unless KeepWindow is set; from 3 it reaches only 5.
  const Case cases[] = {{0, 14, true}, {1, 14, false}, {0, 3, false}};
  for (const Case& c : cases) {
    Line l;
    IdleCountingFake& f = l.fake;
    SharedBlock& sb = l.shared;
    qm::Run& r = l.run;
    sb.KeepWindow = c.keep_window;
    SetWindow(f.screen, 3, 17);
    Locate(f.screen, 5, 1);
    Print(f.screen, "earlier text");
    Locate(f.screen, c.start_row, 1);
    f.Deliver("L1\rL2\r", 1);
    int16_t lines = 0, status = 0;
    std::string reply;
    WaitForReply(r, 2, 40, "\x1e", lines, status, reply, 28);
    EXPECT_EQ(status, kReplyLineLimit);
    if (c.cleared) {
      for (int row = 3; row <= 17; ++row) EXPECT_EQ(f.Row(row), "") << row;
      // Clearing also homes the cursor, so the next chunk starts at the top of the window.
      EXPECT_EQ(f.screen.row, 3);
      EXPECT_EQ(f.screen.col, 1);
    } else {
      EXPECT_EQ(f.Row(5), "earlier text") << c.keep_window;
      EXPECT_EQ(f.Row(c.start_row), "L1") << c.keep_window;
    }
    EXPECT_EQ(f.screen.top, 3);
    EXPECT_EQ(f.screen.bottom, 17);
  }
}

TEST_F(WaitTest, ReplyIdleBlocksInsteadOfSpinning) {
  const ReplyResult r = Gather(20, 40);
  EXPECT_EQ(r.status, kReplyIdle);
  ASSERT_EQ(fake.idles.size(), 1u);
  // The idle asked for is the smaller of the time-out left, 40, and the overall bound left, 400.
  EXPECT_DOUBLE_EQ(fake.idles[0].first, 40);
  EXPECT_EQ(fake.idles[0].second, Wake::kOnInput);
}

// --- StripControls

TEST(StripControlsTest, RemovesCodesBelowTheLimitButKeepsCr) {
  struct Case {
    std::string text;
    int16_t low;
    std::string out;
  };
  // The explicit lengths matter: the first keeps all 11 characters, and the closing NUL could not
  // be appended from a plain literal, which ends at its first NUL. Byte 0xC4 checks that codes are
  // compared unsigned; as a negative char it would count as below 28.
  const std::string mixed = std::string("A\nB\rC\x07\x1b\x1c\x1f\x1e\t", 11) + "\xc4" + std::string(1, '\0');
  // A limit of 0 drops nothing since no code lies below it, and 256 lies above every byte value,
  // so only the CR exception remains.
  const Case cases[] = {
      {mixed, 28, "AB\rC\x1c\x1f\x1e\xc4"},
      {mixed, 32, "AB\rC\xc4"},
      {mixed, 0, mixed},
      {mixed, 256, "\r"},
      {"", 28, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(StripControls(c.text, c.low), c.out) << c.low;
}

// --- SettleLine

TEST_F(WaitTest, SettleOnAQuietLineReturnsAtOnceAndLeavesKeys) {
  fake.PressKey("a");
  SettleLine(run, 0);
  EXPECT_DOUBLE_EQ(fake.elapsed, 0);
  // The key is read only after bytes were found waiting, so on a quiet line it stays in the queue.
  EXPECT_EQ(fake.ReadKey(), "a");
}

TEST_F(WaitTest, SettleDiscardsChatterUntilQuiet) {
  fake.Deliver("OK\r\n");
  fake.Deliver("more", 0.5);
  fake.Deliver("late", 3.5);  // after the line went quiet: kept
  SettleLine(run, 0);
  // "OK" is discarded at 0 and "more" at 1, each followed by a one-second pause; at 2 nothing
  // waits and the function returns.
  EXPECT_DOUBLE_EQ(fake.elapsed, 2);
  EXPECT_EQ(fake.LineWaiting(), 0);
  fake.Advance(2);
  EXPECT_EQ(fake.LineRead(), "late");
}

TEST_F(WaitTest, SettlePausesFirst) {
  fake.Deliver("NO CARRIER\r\n", 1.5);
  SettleLine(run, 2);
  // The text of 1.5 arrives during the opening pause, is discarded at 2, and the pause after it
  // ends on a quiet line at 3.
  EXPECT_DOUBLE_EQ(fake.elapsed, 3);
  EXPECT_EQ(fake.LineWaiting(), 0);
}

TEST_F(WaitTest, SettleEndsOnEsc) {
  fake.Deliver("chatter");
  fake.PressKey(kEsc);
  SettleLine(run, 0);
  EXPECT_DOUBLE_EQ(fake.elapsed, 0);
  // Esc is tested before the round's read, so the 7 bytes stay on the line while the key itself is
  // used up.
  EXPECT_EQ(fake.LineWaiting(), 7);
  EXPECT_EQ(fake.ReadKey(), "");
}

TEST_F(WaitTest, SettleGivesUpOnALineThatNeverStops) {
  // Bytes keep coming for 500 seconds, well past the 120 rounds of one second after which the line
  // is taken as settled.
  for (int i = 0; i < 1000; ++i) fake.Deliver("noise", 0.5 * i);
  SettleLine(run, 0);
  EXPECT_DOUBLE_EQ(fake.elapsed, 120);
}

// --- Failure handling

TEST_F(WaitTest, ReadFailuresAreRepeatedBoundedly) {
  struct Case {
    int16_t failures;
    int16_t counted;
  };
  // A step is run once and then repeated up to kMaxImmediateRepeats times, so it takes one failure
  // more than that to have it skipped and counted. The bytes are still waiting after a skipped
  // read, and a later round reads them; twice that number of failures costs two skipped rounds.
  const Case cases[] = {{1, 0}, {kMaxImmediateRepeats, 0}, {kMaxImmediateRepeats + 1, 1},
                        {2 * (kMaxImmediateRepeats + 1), 2}};
  for (const Case& c : cases) {
    Line l;
    IdleCountingFake& f = l.fake;
    qm::Run& r = l.run;
    f.Deliver("CONNECT", 1);
    f.read_failures = c.failures;
    EXPECT_EQ(WaitForText(r, "CONNECT", kNever3, 30, -1), kWaitExpected) << c.failures;
    EXPECT_EQ(r.State<CommFailures>().count, c.counted) << c.failures;
    EXPECT_EQ(f.read_failures, 0) << c.failures;
  }
}

TEST_F(WaitTest, ALineThatAlwaysFailsStopsTheProgram) {
  fake.Deliver("CONNECT");
  fake.read_failures = INT16_MAX;
  // Each skipped read adds one to the run's counter. Once that passes kMaxCountedFailures,
  // FatalStop leaves the wait as an exception, so no wait code is returned.
  EXPECT_THROW(Wait("CONNECT", kNever3, 30), FatalStop);
  EXPECT_EQ(run.State<CommFailures>().count, kMaxCountedFailures + 1);
  EXPECT_TRUE(fake.errors.handling_off);
}

TEST_F(WaitTest, CtrlXOnADeadLineStillEndsTheWait) {
  fake.Deliver("page\r", 1);
  fake.DropCarrier(1);
  fake.PressKey(kCtrlX, 1);
  const ReplyResult r = Gather(20);
  // The status is set after the send step whether or not it succeeded, so the user's request to
  // stop holds even when the key cannot be passed on.
  EXPECT_EQ(r.status, kReplyDone);
  EXPECT_EQ(run.State<CommFailures>().count, 1);
  EXPECT_EQ(fake.sent, "");
}

TEST_F(WaitTest, CommRetryHandlerCountsAllButARepeatedDeviceError) {
  struct Case {
    int16_t code;
    int16_t repeats;
    Resume resume;
    int16_t counted;
  };
  // Repeats are counted from 0, so kMaxImmediateRepeats - 1 is the last value that still brings a
  // retry. Errors other than device I/O are counted at once.
  const Case cases[] = {
      {kErrDeviceIO, 0, Resume::kRetry, 0},
      {kErrDeviceIO, kMaxImmediateRepeats - 1, Resume::kRetry, 0},
      {kErrDeviceIO, kMaxImmediateRepeats, Resume::kNext, 1},
      {kErrDiskFull, 0, Resume::kNext, 1},
      {kErrSubscript, 0, Resume::kNext, 1},
  };
  for (const Case& c : cases) {
    // The cases share the fixture's run, and the counter lives in the run and not in the handler.
    run.State<CommFailures>().count = 0;
    EXPECT_EQ(CommRetryHandler(run)(c.code, c.repeats), c.resume) << c.code << "/" << c.repeats;
    EXPECT_EQ(run.State<CommFailures>().count, c.counted) << c.code << "/" << c.repeats;
  }
}

TEST_F(WaitTest, CommFailFlagHandlerSkipsWithoutCounting) {
  bool next_ran = false;
  const Handler h = CommFailFlagHandler();
  // RunStep returns false when the handler skipped the step and true when the step ran through.
  EXPECT_FALSE(RunStep(fake.errors, h, [] { throw PlatformError{kErrDeviceIO, "x"}; }));
  next_ran = RunStep(fake.errors, h, [] {});
  EXPECT_TRUE(next_ran);
  EXPECT_EQ(run.State<CommFailures>().count, 0);
}

class SaveTasksTest : public WaitTest {
 protected:
  SaveTasksTest() {
    shared.DataPath = "/qm/";
    record = "N0115262026  IBM     ";
    // Longer than the new record, so a save that overwrote the file in place without shortening it
    // would leave a visible tail.
    fake.files[kPath] = "an older and much longer continuation record";
  }
  std::string record;
  // Makes a new handler for each failure. What limits saving to one time is saved_error in the
  // run's state, so it holds across handlers. The handler keeps a reference to record, which as a
  // member outlives the call.
  bool Fail(bool ignore_subscript, int16_t code) {
    return RunStep(fake.errors, CommSaveTasksHandler(run, ignore_subscript, record),
                   [code] { throw PlatformError{code, "step"}; });
  }
  static constexpr const char* kPath = "/qm/lastupdt.dat";
};

TEST_F(SaveTasksTest, FirstFailureSavesTheTaskRecordOnce) {
  // Stands for a file that a task had open when it failed; the handler closes the channel before
  // it saves.
  OpenFile(fake, kChannelFile, "/qm/quotes.dat", FileMode::kOutput);
  EXPECT_FALSE(Fail(false, kErrDiskFull));
  EXPECT_EQ(fake.files[kPath], "N0115262026  IBM     ");
  EXPECT_EQ(run.State<CommFailures>().saved_error, kErrDiskFull);
  EXPECT_FALSE(IsOpen(fake, kChannelFile));

  // Both the record and the code differ this time, so a second save would show in the file or in
  // saved_error.
  record = "N changed";
  EXPECT_FALSE(Fail(false, kErrDeviceIO));
  EXPECT_EQ(fake.files[kPath], "N0115262026  IBM     ");
  EXPECT_EQ(run.State<CommFailures>().saved_error, kErrDiskFull);
}

TEST_F(SaveTasksTest, FirstEntryPointPassesOverSubscriptErrors) {
  EXPECT_FALSE(Fail(true, kErrSubscript));
  EXPECT_EQ(run.State<CommFailures>().saved_error, 0);
  EXPECT_EQ(fake.files[kPath], "an older and much longer continuation record");

  // The skipped subscript failure did not use up the single save: the next failure of another kind
  // still writes the record.
  EXPECT_FALSE(Fail(true, kErrBadRecordNumber));
  EXPECT_EQ(run.State<CommFailures>().saved_error, kErrBadRecordNumber);
  EXPECT_EQ(fake.files[kPath], record);
}

TEST_F(SaveTasksTest, SecondEntryPointSavesOnSubscriptErrors) {
  EXPECT_FALSE(Fail(false, kErrSubscript));
  EXPECT_EQ(run.State<CommFailures>().saved_error, kErrSubscript);
  EXPECT_EQ(fake.files[kPath], record);
}

TEST_F(SaveTasksTest, AFailedSaveIsCountedAndStillEndsTheTask) {
  // The record is first written to a temporary file, so failing that write leaves the real file
  // untouched.
  fake.write_errors[TemporaryPathFor(kPath)] = kErrDiskFull;
  EXPECT_FALSE(Fail(false, kErrDeviceIO));
  // The code of the failure that started the save is kept, not that of the failed write, which is
  // only counted.
  EXPECT_EQ(run.State<CommFailures>().saved_error, kErrDeviceIO);
  EXPECT_EQ(run.State<CommFailures>().count, 1);
  EXPECT_FALSE(IsOpen(fake, kChannelFile));
  // The older record is left whole.
  EXPECT_EQ(fake.files[kPath], "an older and much longer continuation record");
}

TEST_F(SaveTasksTest, AStopInTheMiddleLeavesTheOldRecordOrTheNewNeverLess) {
  struct Stop {};
  int points = 0;
  // Repeats the save and stops it at file operation 0, then 1, and so on, until a run gets through
  // without being stopped.
  for (int k = 0;; ++k) {
    Line l;
    l.shared.DataPath = "/qm/";
    l.fake.files[kPath] = "an older and much longer continuation record";
    int ops = 0;
    l.fake.on_file_op = [&](const char*, const std::string&) {
      // Stop is not a PlatformError, so the handler's own catch blocks do not take it and no
      // clean-up runs, much as if the program had been cut off at that point.
      if (ops++ == k) throw Stop{};
    };
    bool stopped = false;
    try {
      RunStep(l.fake.errors, CommSaveTasksHandler(l.run, false, record),
              [] { throw PlatformError{kErrDiskFull, "step"}; });
    } catch (const Stop&) {
      stopped = true;
    }
    const std::string& saved = l.fake.files[kPath];
    EXPECT_TRUE(saved == "an older and much longer continuation record" || saved == record)
        << "stop before file operation " << k << ": \"" << saved << "\"";
    // Here k has passed the last file operation, so the save was complete and every earlier point
    // has been tried.
    if (!stopped) break;
    ++points;
  }
  EXPECT_GE(points, 4);  // open, write, sync, rename at least
}

}  // namespace
}  // namespace qm
