/*
 * Tests the page reader against a fake line whose chunks and keys arrive at set times on a fake
 * clock. Each read hands back a status, a page and the pending text, and the checks also look at
 * the bytes sent, the screen rows and the time that passed. Pending text carries over from one
 * read to the next, so the order of reads within a test matters. The cases cover the ways a page
 * can end, the time-out, and keys typed before, during and between chunks.
 */
#include "terminal/service_page.h"

#include <string>
#include <vector>

#include "run/run.h"
#include "run/shared_block.h"
#include "gtest/gtest.h"
#include "platform/fake_platform.h"
#include "platform/library.h"
#include "platform/screen.h"
#include "terminal/terminal_session.h"

namespace qm {
namespace {

// Records every Idle, so that a test can see the reader block instead of spin.
class IdleCountingFake : public FakePlatform {
 public:
  // Records the request first, then passes it on, so that the fake's time and arrivals work as
  // usual.
  void Idle(double seconds, Wake wake) override {
    idles.emplace_back(seconds, wake);
    FakePlatform::Idle(seconds, wake);
  }
  std::vector<std::pair<double, Wake>> idles;
};

struct PageResult {
  int16_t status = 0;
  std::string page;
  std::string pending;
};

class ReadServicePageTest : public ::testing::Test {
 protected:
  ReadServicePageTest() : run(fake, shared) {
    fake.OpenLine(LineSettings{});
    SetWindow(fake.screen, 1, 24);
  }

  // One page, as the session asks for it; pending carries over between calls.
  PageResult Read(int16_t mode = kPagesByMark, int16_t limit = kPageLimit) {
    // Cleared before each read, so that the row checks see only the text this page has shown.
    ClearWindow(fake.screen);
    PageResult r;
    ReadServicePage(run, 40, kEndOfPage, r.status, page, limit, pending, mode);
    r.page = page;
    r.pending = pending;
    return r;
  }

  IdleCountingFake fake;
  SharedBlock shared;
  qm::Run run;
  // Stale text at the start shows that the reader clears page itself instead of adding to it.
  std::string page = "left from before";
  std::string pending;
};

TEST_F(ReadServicePageTest, TwoMarksInOneChunkGiveTwoPages) {
  fake.Deliver("\r\nPAGE ONE\r\n\x1e\r\nPAGE TWO\r\n\x1eTAIL", 1);
  PageResult first = Read();
  EXPECT_EQ(first.status, kPageDone);
  EXPECT_EQ(first.page, "\r\nPAGE ONE\r\n\x1e");
  EXPECT_EQ(first.pending, "\r\nPAGE TWO\r\n\x1eTAIL");
  EXPECT_EQ(fake.sent, kXoff);
  // CR starts a line, the LF after it shows as a blank, the mark not at all.
  EXPECT_EQ(fake.Row(2), " PAGE ONE");
  EXPECT_EQ(fake.Row(3), "");
  EXPECT_EQ(fake.Row(4), "");

  // The second page is already here: the line is not read and not stopped.
  fake.Deliver("MORE\x1e", 0);
  PageResult second = Read();
  EXPECT_EQ(second.status, kPageDone);
  EXPECT_EQ(second.page, "\r\nPAGE TWO\r\n\x1e");
  EXPECT_EQ(second.pending, "TAIL");
  EXPECT_EQ(fake.sent, kXoff);
  // The 4 letters of MORE and its mark are all still on the line, because the second page came
  // whole out of pending.
  EXPECT_EQ(fake.LineWaiting(), 5);
  EXPECT_EQ(fake.Row(2), " PAGE TWO");

  // What followed the second mark begins the third page, and shows there.
  PageResult third = Read();
  EXPECT_EQ(third.status, kPageDone);
  EXPECT_EQ(third.page, "TAILMORE\x1e");
  EXPECT_EQ(third.pending, "");
  EXPECT_EQ(fake.Row(1), "TAILMORE");
  // Three pages but two XOFFs: only the first and third pages ended inside a chunk read from the
  // line.
  EXPECT_EQ(fake.sent, kXoff + kXoff);
}

TEST_F(ReadServicePageTest, TimeOutCountsFromTheLastChunk) {
  fake.Deliver("A", 1);
  fake.Deliver("B", 30);
  fake.Deliver("C\x1e", 65);
  PageResult r = Read();
  EXPECT_EQ(r.status, kPageDone);
  EXPECT_EQ(r.page, "ABC\x1e");
  // The gaps of 29 and 35 seconds are each below the time-out of 40, though the whole page takes
  // 65.
  EXPECT_DOUBLE_EQ(fake.elapsed, 65);

  fake.Deliver("D", 1);
  fake.Deliver("E\x1e", 45);
  r = Read();
  EXPECT_EQ(r.status, kPageTimeOut);
  EXPECT_EQ(r.page, "D");
  EXPECT_EQ(r.pending, "");
  // Delivery times count from now, 65: D comes at 66 and restarts the wait, which ends at 106,
  // before E is due at 110.
  EXPECT_NEAR(fake.elapsed, 65 + 1 + 40, 1e-6);
}

TEST_F(ReadServicePageTest, QuietLineBlocksUntilTheTimeOut) {
  PageResult r = Read();
  EXPECT_EQ(r.status, kPageTimeOut);
  EXPECT_EQ(r.page, "");
  EXPECT_DOUBLE_EQ(fake.elapsed, 40);
  // A single sleep covers the whole wait; a reader that polled the line would have recorded many.
  ASSERT_EQ(fake.idles.size(), 1u);
  EXPECT_EQ(fake.idles[0].second, Wake::kOnInput);
  EXPECT_EQ(fake.sent, "");
}

TEST_F(ReadServicePageTest, PageEnds) {
  struct Case {
    const char* name;
    std::vector<std::string> chunks;  // one second apart
    int16_t mode;
    int16_t status;
    std::string page;
    std::string pending;
    bool xoff;
  };
  const std::string text = "LINE 1\r\nLINE 2";
  // The split case needs the search to step back into old text: the first chunk leaves 17
  // characters, so the search starts at 17 - 4 = 13 and finds the end at 14. The next page then
  // begins at 14 + 4 = 18, the final CR. In the case with both ends, the mark wins because it is
  // looked for first. In the last case "C" is not in pending, since the page is done at second 2
  // and "C" comes at 3.
  const Case cases[] = {
      {"document end in one chunk", {text + "\r\n\r\n\rNEXT"}, kPagesByDocument, kPageDone,
       text + "\x1e", "\rNEXT", true},
      {"document end split over chunks", {text + "\r\n\r", "\n\rNEXT"}, kPagesByDocument,
       kPageDone, text + "\x1e", "\rNEXT", true},
      {"document end right at the start", {"\r\n\r\n\rNEXT"}, kPagesByDocument, kPageDone,
       "\x1e", "\rNEXT", true},
      {"one blank line is no document end", {text + "\r\n\r\nNEXT"}, kPagesByDocument,
       kPageTimeOut, text + "\r\n\r\nNEXT", "", false},
      {"document end ignored by page mark mode", {text + "\r\n\r\n\rNEXT"}, kPagesByMark,
       kPageTimeOut, text + "\r\n\r\n\rNEXT", "", false},
      {"the mark first in document mode", {text + "\x1e\r\n\r\n\rNEXT"}, kPagesByDocument,
       kPageDone, text + "\x1e", "\r\n\r\n\rNEXT", true},
      {"mark in a later chunk", {"A\r\n", "B\r\n\x1e", "C"}, kPagesByMark, kPageDone,
       "A\r\nB\r\n\x1e", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IdleCountingFake f;
    SharedBlock sh;
    qm::Run r(f, sh);
    f.OpenLine(LineSettings{});
    for (size_t i = 0; i < c.chunks.size(); ++i) f.Deliver(c.chunks[i], 1.0 + i);
    int16_t status = 0;
    std::string pg, pend;
    ReadServicePage(r, 40, kEndOfPage, status, pg, kPageLimit, pend, c.mode);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(pg, c.page);
    EXPECT_EQ(pend, c.pending);
    EXPECT_EQ(f.sent, c.xoff ? kXoff : "");
  }
}

TEST_F(ReadServicePageTest, DocumentEndsOneAfterAnotherFromPending) {
  fake.Deliver("ONE\r\n\r\n\rTWO\r\n\r\n\rTHREE", 1);
  PageResult r = Read(kPagesByDocument);
  EXPECT_EQ(r.page, "ONE\x1e");
  r = Read(kPagesByDocument);
  EXPECT_EQ(r.status, kPageDone);
  EXPECT_EQ(r.page, "\rTWO\x1e");
  EXPECT_EQ(r.pending, "\rTHREE");
  // Still second 1: the second page was cut from pending without waiting on the line.
  EXPECT_DOUBLE_EQ(fake.elapsed, 1);
}

// Lines of 39 characters and a CR: line n ends at position 40 n.
std::string Lines(int from, int count) {
  std::string out;
  for (int n = from; n < from + count; ++n) {
    std::string line = "LINE " + std::to_string(n);
    // Padding to a fixed width lets the cut positions be worked out from the line number alone.
    line.resize(39, '.');
    out += line + "\r";
  }
  return out;
}

TEST_F(ReadServicePageTest, LongPageIsCutAtALineEndBeforeTheLimit) {
  // Limit 200: the cut is at the first CR from position 120 on, the end of
  // line 3; the CR goes, lines 4 to 6 begin the next page.
  fake.Deliver(Lines(1, 6), 1);
  PageResult r = Read(kPagesByMark, 200);
  EXPECT_EQ(r.status, kPageDone);
  EXPECT_EQ(r.page, Lines(1, 2) + Lines(3, 1).substr(0, 39) + "\x1e");
  EXPECT_EQ(r.pending, Lines(4, 3));
  EXPECT_EQ(fake.sent, kXoff);
  EXPECT_EQ(fake.Row(3), Lines(3, 1).substr(0, 39));
  EXPECT_EQ(fake.Row(4), "");

  // The rest shows at the top of the next page.
  r = Read(kPagesByMark, 200);
  EXPECT_EQ(r.status, kPageTimeOut);
  EXPECT_EQ(r.page, Lines(4, 3));
  EXPECT_EQ(fake.Row(1), Lines(4, 1).substr(0, 39));
}

TEST_F(ReadServicePageTest, PageLimitCases) {
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    int16_t mode;
    int16_t status;
    std::string page;
    std::string pending;
  };
  const std::string long_line(300, 'x');
  // Both bounds are exclusive. Five lines make exactly 200 characters and are not cut. Without a
  // CR, 280 characters still wait for one, while 300 are cut at 200 and leave 100 in pending.
  const Case cases[] = {
      {"exactly at the limit", {Lines(1, 5)}, kPagesByMark, kPageTimeOut, Lines(1, 5), ""},
      {"over the limit in a later chunk", {Lines(1, 4), Lines(5, 2)}, kPagesByMark, kPageDone,
       Lines(1, 2) + Lines(3, 1).substr(0, 39) + "\x1e", Lines(4, 3)},
      {"limit holds in document mode", {Lines(1, 6)}, kPagesByDocument, kPageDone,
       Lines(1, 2) + Lines(3, 1).substr(0, 39) + "\x1e", Lines(4, 3)},
      {"line without end cut at the limit", {long_line}, kPagesByMark, kPageDone,
       long_line.substr(0, 200) + "\x1e", long_line.substr(200)},
      {"line without end waits up to 80 beyond", {long_line.substr(0, 280)}, kPagesByMark,
       kPageTimeOut, long_line.substr(0, 280), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IdleCountingFake f;
    SharedBlock sh;
    qm::Run r(f, sh);
    f.OpenLine(LineSettings{});
    for (size_t i = 0; i < c.chunks.size(); ++i) f.Deliver(c.chunks[i], 1.0 + i);
    int16_t status = 0;
    std::string pg, pend;
    ReadServicePage(r, 40, kEndOfPage, status, pg, 200, pend, c.mode);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(pg, c.page);
    EXPECT_EQ(pend, c.pending);
  }
}

TEST_F(ReadServicePageTest, EscWhileTextArrivesEndsThePage) {
  fake.Deliver("PART ONE\r\n", 1);
  fake.PressKey(kEsc, 2);
  fake.Deliver("PART TWO\r\n", 3);
  fake.Deliver("\x1e", 4);
  PageResult r = Read();
  EXPECT_EQ(r.status, kPageEsc);
  // Esc typed at second 2 is read only after the chunk at 3, so that chunk still belongs to the
  // page, and the mark due at 4 is not waited for. No XOFF goes out, as the page did not end
  // inside a chunk.
  EXPECT_EQ(r.page, "PART ONE\r\nPART TWO\r\n");
  EXPECT_DOUBLE_EQ(fake.elapsed, 3);
  EXPECT_TRUE(fake.keys.empty());
  EXPECT_EQ(fake.sent, "");
}

TEST_F(ReadServicePageTest, EscTypedBeforeTheReaderEndsAtOnce) {
  fake.PressKey(kEsc);
  fake.Deliver("TEXT\x1e", 0);
  PageResult r = Read();
  EXPECT_EQ(r.status, kPageEsc);
  EXPECT_EQ(r.page, "");
  // The key is read once before the line is, so Esc leaves all 5 bytes waiting.
  EXPECT_EQ(fake.LineWaiting(), 5);
}

TEST_F(ReadServicePageTest, EscWhileTheLineIsQuietIsLeftForThePrompt) {
  fake.Deliver("PART ONE\r\n", 1);
  fake.PressKey(kEsc, 5);
  PageResult r = Read();
  EXPECT_EQ(r.status, kPageTimeOut);
  EXPECT_EQ(r.page, "PART ONE\r\n");
  EXPECT_NEAR(fake.elapsed, 41, 1e-6);
  EXPECT_EQ(fake.ReadKey(), kEsc);
  // Once woken for the key it leaves unread, the reader sleeps in slices
  // instead of waking for that key over and over.
  int on_input = 0;
  for (const auto& idle : fake.idles) on_input += idle.second == Wake::kOnInput ? 1 : 0;
  // One sleep is ended by the text at second 1, the other by the key at 5. The rest are slices of
  // 0.1 seconds up to 41, about 360 of them, well under the bound of 1000.
  EXPECT_EQ(on_input, 2);
  EXPECT_LT(fake.idles.size(), 1000u);
}

TEST_F(ReadServicePageTest, TextAfterAQuietKeyStillEndsByEsc) {
  // Esc typed on a quiet line is seen once text comes again.
  fake.Deliver("A", 1);
  fake.PressKey(kEsc, 5);
  fake.Deliver("B", 20);
  PageResult r = Read();
  EXPECT_EQ(r.status, kPageEsc);
  EXPECT_EQ(r.page, "AB");
  // With the key held, the reader sleeps in slices of 0.1 seconds and may notice the text up to
  // one slice late.
  EXPECT_NEAR(fake.elapsed, 20, 0.11);
}

TEST_F(ReadServicePageTest, CtrlXIsPassedOn) {
  fake.Deliver("A", 1);
  fake.PressKey(kCtrlX, 1.5);
  fake.Deliver("B", 2);
  fake.Deliver("C\x1e", 3);
  PageResult r = Read();
  EXPECT_EQ(r.status, kPageDone);
  EXPECT_EQ(r.page, "ABC\x1e");
  // Ctrl-X, typed at 1.5, is read after B and sent at once, so it goes out before the XOFF that
  // the mark brings.
  EXPECT_EQ(fake.sent, kCtrlX + kXoff);

  // Also when it was typed before the reader began.
  fake.sent.clear();
  fake.PressKey(kCtrlX);
  fake.Deliver("D\x1e", 1);
  r = Read();
  EXPECT_EQ(r.page, "D\x1e");
  EXPECT_EQ(fake.sent, kCtrlX + kXoff);
}

}  // namespace
}  // namespace qm
