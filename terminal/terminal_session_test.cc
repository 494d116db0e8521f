/*
 * Plays whole terminal sessions against a fake platform with scripted keys, line text and file
 * errors, then checks what was sent, what the screen holds and what reached the capture file. Keys
 * and replies can carry times in seconds, and many cases depend on their order, such as a key
 * pressed before or after a page ends. The fixture serves tests with one session; table tests
 * build a new platform and shared block for each case so that no file, key or screen is carried
 * over. Sent text shows how a page ended: an XOFF goes out when a page end is read from the line,
 * and none when the page times out.
 */
#include "terminal/terminal_session.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "run/run.h"
#include "run/shared_block.h"
#include "gtest/gtest.h"
#include "platform/fake_platform.h"
#include "platform/files.h"
#include "platform/library.h"
#include "platform/screen.h"
#include "terminal/service_page.h"

namespace qm {
namespace {

// The whole of row 24 from column 2 to 79, as it looks with no save label over it.
const std::string kRules(78, static_cast<char>(196));
const std::string kSavedLabel =
    std::string(3, static_cast<char>(196)) + " page saved " + std::string(3, static_cast<char>(196));

// A logged-on line; key input ends once the scripted keys are used up, so a
// session that waits for more ends instead of hanging.
class TerminalSessionTest : public ::testing::Test {
 protected:
  // Starts each test with automatic saving into CAP.TXT; tests that need another mode or no file
  // replace TaskRecord before the session runs.
  TerminalSessionTest() : run(fake, shared) {
    fake.OpenLine(LineSettings{});
    fake.keys_end_when_used_up = true;
    fake.time_limit = 3600;
    shared.TaskRecord = "T1CAP.TXT";
    fake.screen_log = open_memstream(&log_data, &log_size);
  }
  // Closing comes first because the stream still owns and may move the buffer until then; only
  // afterwards can it be freed.
  ~TerminalSessionTest() override {
    std::fclose(fake.screen_log);
    std::free(log_data);
  }

  // Every screen shown while the session waited for a key.
  std::string Log() {
    // open_memstream brings log_data and log_size up to date only on a flush or close, so reading
    // them without this could give old text or a null pointer.
    std::fflush(fake.screen_log);
    return std::string(log_data, log_size);
  }
  // Looking up the name creates an empty entry, so tests that the file was not created ask
  // files.count or files.empty instead.
  std::string& Capture() { return fake.files["CAP.TXT"]; }

  // The platform and the shared block are declared before run because run is constructed from them
  // and members are built in this order.
  FakePlatform fake;
  SharedBlock shared;
  qm::Run run;
  char* log_data = nullptr;
  size_t log_size = 0;
};

// The last case is QUENMARKE plus CR, exactly 10 characters, one short of what ShowFirstPage
// accepts although the name is there.
TEST_F(TerminalSessionTest, FirstPageFromTheLogonText) {
  struct Case {
    const char* name;
    std::string reply;
    bool shown;
  };
  const Case cases[] = {
      {"service name", "\r\nQUENMARKE INFORMATION SERVICE\r\nENTER QUERY\r\n", true},
      {"name in mixed case", "\r\nQuenmarke News\aService\r\n", true},
      {"not naming the service", "\r\nWELCOME TO THE NETWORK\r\nENTER QUERY\r\n", false},
      {"ten characters only", "QUENMARKE\r", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform f;
    SharedBlock sh;
    qm::Run r(f, sh);
    f.OpenLine(LineSettings{});
    f.keys_end_when_used_up = true;
    sh.TaskRecord = "T1CAP.TXT";
    sh.LastReply = c.reply;
    TerminalSession(r);
    if (!c.shown) {
      EXPECT_EQ(f.files["CAP.TXT"], "");
      // Stops at row 23, since the prompt draws on rows 24 and 25 in every case.
      for (int row = 1; row < 24; ++row) EXPECT_EQ(f.Row(row), "") << row;
      continue;
    }
    // Controls other than CR show as blanks, and the page is saved with its
    // mark and a line end.
    std::string page = c.reply;
    for (char& ch : page)
      if (ch == '\n' || ch == '\a') ch = ' ';
    std::string file;
    // A CR in the page reaches the file as CR LF, so the added mark and CR end the file as mark,
    // CR, LF.
    for (char ch : page + "\x1e\r") file += ch == '\r' ? std::string("\r\n") : std::string(1, ch);
    EXPECT_EQ(f.files["CAP.TXT"], file);
    // The reply's opening CR moves the text to row 2. In the first case the text runs from index 1
    // up to the CR at index 31: 30 characters, the first being the blank that replaced the LF.
    EXPECT_EQ(f.Row(2), page.substr(1, page.find('\r', 1) - 1));
  }
}

// The first page is needed here: without a page the save label is still empty, and mode 2 would
// show nothing at column 60.
TEST_F(TerminalSessionTest, PromptShowsTheSaveMode) {
  struct Case {
    const char* record;
    const char* at69;  // 10 cells from row 24, column 69
    const char* at60;  // 16 cells from row 24, column 60
    bool file;
  };
  const std::string rule10(10, static_cast<char>(196));
  const std::string rule16(16, static_cast<char>(196));
  const Case cases[] = {
      {"T1CAP.TXT", " AutoSave", "", true},
      {"T2CAP.TXT", "", "<Alt>S save page", true},
      {"T0CAP.TXT", "", "", true},
      {"T2NONE.", "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    FakePlatform f;
    SharedBlock sh;
    qm::Run r(f, sh);
    f.OpenLine(LineSettings{});
    f.keys_end_when_used_up = true;
    sh.TaskRecord = c.record;
    sh.LastReply = "QUENMARKE INFORMATION SERVICE\r";
    TerminalSession(r);
    // The rule covers columns 2 to 79, so both corner cells of row 24 must stay blank.
    EXPECT_EQ(f.Text(24, 1, 1), "");
    EXPECT_EQ(f.Text(24, 80, 1), "");
    if (*c.at69 != '\0') {
      EXPECT_EQ(f.Text(24, 69, 10), c.at69);
    } else if (*c.at60 != '\0') {
      EXPECT_EQ(f.Text(24, 60, 16), c.at60);
    } else {
      EXPECT_EQ(f.Text(24, 2, 78), kRules);
    }
    EXPECT_EQ(f.Text(25, 1, 16), " Enter Request:");
    EXPECT_EQ(f.Text(25, 60, 16), "<Esc> disconnect");
    // Mode 0 with a file name still creates the file, though no page is ever saved into it.
    EXPECT_EQ(f.files.count("CAP.TXT"), c.file ? 1u : 0u);
    EXPECT_FALSE(IsOpen(f, kChannelFile));
  }
}

TEST_F(TerminalSessionTest, RequestShowsAndSavesItsPage) {
  std::string pending_row;
  // Reads row 25 at the moment the request goes out, because the next prompt overwrites the
  // pending text before the session ends.
  fake.peer = [&](FakePlatform& f, const std::string& text) {
    if (text == "QUOTE IBM\r") pending_row = f.Text(25, 1, 40);
  };
  fake.Reply("QUOTE IBM\r", "\r\nIBM   101 1/2\r\n\x1e", 1);
  fake.PressKeys("QUOTE IBM\r");
  TerminalSession(run);
  EXPECT_EQ(pending_row, "Request pending: QUOTE IBM");
  // The request, XOFF at the page mark, XON once the page is dealt with.
  EXPECT_EQ(fake.sent, "QUOTE IBM\r" + kXoff + kXon);
  EXPECT_EQ(fake.Row(2), " IBM   101 1/2");
  // CR LF pairs from the service are kept as they came, not doubled, and the mark ends the file
  // without the extra line end that the first page gets.
  EXPECT_EQ(Capture(), "\r\nIBM   101 1/2\r\n\x1e");
  EXPECT_FALSE(IsOpen(fake, kChannelFile));
}

// The keys after Esc and DISC would send "X" if the session went on. Lower-case "disc" shows that
// the comparison is exact: it goes out as a request, and its unanswered page times out, hence XON
// without XOFF.
TEST_F(TerminalSessionTest, SessionEnds) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    std::string sent;
  };
  const Case cases[] = {
      {"Esc at the prompt", {kEsc, "X", "\r"}, ""},
      {"DISC typed", {"D", "I", "S", "C", "\r", "X", "\r"}, ""},
      {"disc is a request", {"d", "i", "s", "c", "\r"}, "disc\r" + kXon},
      {"key input ended", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform f;
    SharedBlock sh;
    qm::Run r(f, sh);
    f.OpenLine(LineSettings{});
    f.keys_end_when_used_up = true;
    sh.TaskRecord = "T1NONE.";
    for (const std::string& k : c.keys) f.PressKey(k);
    TerminalSession(r);
    EXPECT_EQ(f.sent, c.sent);
  }
}

// The presses at 5 and 12 seconds save; those at 6 and 13 find the label already changed and add
// nothing. Request B restores the label in between.
TEST_F(TerminalSessionTest, AltSSavesOncePerRequest) {
  shared.TaskRecord = "T2CAP.TXT";
  fake.Reply("A\r", "PAGE A\r\n\x1e", 1);
  fake.Reply("B\r", "PAGE B\r\n\x1e", 1);
  fake.PressKeys("A\r", 0);
  fake.PressKey(kAltSKey, 5);
  fake.PressKey(kAltSKey, 6);
  fake.PressKeys("B\r", 7);
  fake.PressKey(kAltSKey, 12);
  fake.PressKey(kAltSKey, 13);
  TerminalSession(run);
  EXPECT_EQ(Capture(), "PAGE A\r\n\x1ePAGE B\r\n\x1e");
  EXPECT_EQ(fake.Text(24, 60, 18), kSavedLabel);
}

// With no file the save mode stays off, so the key neither writes nor changes the rule, even with
// a page on the screen.
TEST_F(TerminalSessionTest, AltSWithoutCaptureDoesNothing) {
  shared.TaskRecord = "T2NONE.";
  fake.Reply("A\r", "PAGE A\r\n\x1e", 1);
  fake.PressKeys("A\r", 0);
  fake.PressKey(kAltSKey, 5);
  TerminalSession(run);
  EXPECT_TRUE(fake.files.empty());
  EXPECT_EQ(fake.Text(24, 2, 78), kRules);
}

// No request is made, so the saved text can only come from the first page, with its mark and line
// end.
TEST_F(TerminalSessionTest, AltSSavesTheFirstPage) {
  shared.TaskRecord = "T2CAP.TXT";
  shared.LastReply = "QUENMARKE SERVICE\r";
  fake.PressKey(kAltSKey);
  TerminalSession(run);
  EXPECT_EQ(Capture(), "QUENMARKE SERVICE\r\n\x1e\r\n");
}

TEST_F(TerminalSessionTest, EscDuringAReplyAsksWhetherToDisconnect) {
  struct Case {
    const char* answer;
    bool goes_on;
  };
  for (const Case& c : {Case{"N", true}, Case{"n", true}, Case{"Y", false}, Case{"", false}}) {
    SCOPED_TRACE(c.answer);
    FakePlatform f;
    SharedBlock sh;
    qm::Run r(f, sh);
    f.OpenLine(LineSettings{});
    f.keys_end_when_used_up = true;
    sh.TaskRecord = "T1NONE.";
    f.PressKeys("Q\r", 0);
    f.Deliver("LINE 1\r\n", 1);
    f.PressKey(kEsc, 2);
    f.Deliver("LINE 2\r\n", 3);
    // Typed while the page ended: must not answer the question.
    f.PressKey("Y", 3.2);
    if (*c.answer != '\0') {
      f.PressKey(c.answer, 10);
      f.PressKeys("MORE\r", 20);
    }
    TerminalSession(r);
    // MORE going out proves that the session went on. Neither page has a page mark, so each
    // request is followed by XON alone.
    EXPECT_EQ(f.sent, "Q\r" + kXon + (c.goes_on ? "MORE\r" + kXon : ""));
    if (!c.goes_on) {
      // The question is still on row 25 because the prompt is not drawn again once the session is
      // ending.
      EXPECT_EQ(f.Row(25), " Disconnect from Quenmarke (Y/N)");
    }
  }
}

// Esc is pressed at 5 seconds, but no text arrives for the page reader to notice it with, so the
// page runs its full 40 seconds first.
TEST_F(TerminalSessionTest, EscWhileTheLineIsQuietReachesThePrompt) {
  shared.TaskRecord = "T1NONE.";
  fake.PressKeys("Q\r", 0);
  fake.PressKey(kEsc, 5);
  TerminalSession(run);
  // No question: the page timed out and the Esc ended the session at the
  // prompt.
  EXPECT_EQ(fake.sent, "Q\r" + kXon);
  EXPECT_EQ(fake.Text(25, 1, 16), " Enter Request:");
  EXPECT_GE(fake.elapsed, 40);
}

// In the first case 16 characters wait after the first XON, so the loop goes on with "P2 IS HERE"
// from pending, which needs no XOFF. The same 16 still wait, so a third page joins "P3" to them
// and ends at a mark on the line. In the second case 5 are below kMoreToRead, and the loop stops
// after P1.
TEST_F(TerminalSessionTest, PageLoopFollowsWhatWaits) {
  struct Case {
    const char* name;
    std::string after_xon;  // arrives 0.1 seconds after the first XON
    std::string file;
    std::string sent;
  };
  const std::string x = kXoff, o = kXon;
  const Case cases[] = {
      {"more waiting: pending page, then the line", "0123456789 MORE\x1e",
       "P1\x1eP2 IS HERE\x1eP30123456789 MORE\x1e", "Q\r" + x + o + o + x + o + "N\r" + o},
      {"too little waiting: pending dropped", "SHORT", "P1\x1e", "Q\r" + x + o + "N\r" + o},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform f;
    SharedBlock sh;
    qm::Run r(f, sh);
    f.OpenLine(LineSettings{});
    f.keys_end_when_used_up = true;
    sh.TaskRecord = "T1CAP.TXT";
    f.Reply("Q\r", "P1\x1eP2 IS HERE\x1eP3", 1);
    f.Reply(kXon, c.after_xon, 0.1);
    f.PressKeys("Q\r", 0);
    // The next request starts a fresh page: what was left is not shown again.
    f.PressKeys("N\r", 30);
    TerminalSession(r);
    EXPECT_EQ(f.files["CAP.TXT"], c.file);
    EXPECT_EQ(f.sent, c.sent);
  }
}

// Four requests show that the mode lasts: "NEXT" still ends at blank lines after "..CP", and
// "AGAIN" still ends at the mark after "//X".
TEST_F(TerminalSessionTest, DocumentRequestsChangeThePageEnd) {
  // The same reply to every request: a document page end, then a page mark.
  // The mark comes after the blank lines, so that they can end the page
  // first; in document mode it is left on the line when the prompt comes.
  fake.peer = [](FakePlatform& f, const std::string& text) {
    if (text.size() < 2) return;  // XON and XOFF
    f.Deliver("A\r\n\r\n\r", 1);
    // Only two characters, fewer than kMoreToRead, so in document mode they do not start another
    // page.
    f.Deliver("B\x1e", 1.3);
  };
  const char* requests[] = {"..CP 1", "NEXT", "//X", "AGAIN"};
  for (int i = 0; i < 4; ++i) fake.PressKeys(std::string(requests[i]) + "\r", 10.0 * i);
  TerminalSession(run);
  EXPECT_EQ(Capture(),
            "A\x1e"                   // "..CP": ends at the blank lines
            "A\x1e"                   // other requests keep the mode
            "A\r\n\r\n\r\nB\x1e"      // "//": ends at the mark
            "A\r\n\r\n\r\nB\x1e");
  // The tone follows the request's own "..CP", not the mode, so "NEXT" makes none.
  ASSERT_EQ(fake.tones.size(), 1u);
  EXPECT_EQ(fake.tones[0], std::make_pair(300, 1));
}

// The second page is 16 characters with its blank lines, enough to keep the loop going. The notice
// and the tone come once, after the last page, not after each.
TEST_F(TerminalSessionTest, DocumentPagesFollowOneAnother) {
  fake.Reply("..CP AAPL\r", "PAGE 1\r\n\r\n\r", 1);
  fake.Reply(kXon, "PAGE 2 TEXT\r\n\r\n\r", 0.2);
  fake.PressKeys("..CP AAPL\r");
  TerminalSession(run);
  EXPECT_EQ(Capture(), "PAGE 1\x1e\r\nPAGE 2 TEXT\x1e");
  EXPECT_EQ(fake.sent, "..CP AAPL\r" + kXoff + kXon + kXoff + kXon);
  EXPECT_NE(ScreenText(fake.screen).find("\n         END OF DOCUMENT - ENTER RETURN OR ANOTHER COMMAND\n"),
            std::string::npos);
  EXPECT_EQ(fake.tones.size(), 1u);
}

// Key input must stay open here, or the session would end at the prompt instead of reaching the
// 120-second limit. Esc at 130 seconds falls while the page is awaited on a quiet line, so it is
// left for the next prompt and ends the session there.
TEST_F(TerminalSessionTest, EmptyFieldAtTheTimeLimitIsSentAsCr) {
  fake.keys_end_when_used_up = false;
  shared.TaskRecord = "T1NONE.";
  fake.PressKey(kEsc, 130);
  TerminalSession(run);
  ASSERT_EQ(fake.sends.size(), 2u);
  EXPECT_EQ(fake.sends[0], std::make_pair(120.0, std::string("\r")));
  EXPECT_EQ(fake.sends[1].second, kXon);
}

// --- The capture file's name and failures.

TEST_F(TerminalSessionTest, UnsafeNamesAreRefused) {
  // Covers path separators, a parent folder, a control character, a space and an empty name; in
  // all of them the digit asks for saving, so the notice is due.
  const char* records[] = {"T1../up.txt", "T1/tmp/cap.txt", "T2dir/cap.txt", "T1..",
                           "T1cap\x1b.txt", "T1cap file", "T1"};
  for (const char* record : records) {
    SCOPED_TRACE(record);
    FakePlatform f;
    SharedBlock sh;
    qm::Run r(f, sh);
    char* data = nullptr;
    size_t size = 0;
    f.screen_log = open_memstream(&data, &size);
    f.OpenLine(LineSettings{});
    f.keys_end_when_used_up = true;
    sh.TaskRecord = record;
    sh.LastReply = "QUENMARKE SERVICE\r";
    // Answers the notice; without it the wait would swallow the "Q" of the request below.
    f.PressKey("x");
    f.Reply("Q\r", "PAGE\x1e", 1);
    f.PressKeys("Q\r");
    TerminalSession(r);
    std::fclose(f.screen_log);
    const std::string log(data, size);
    std::free(data);
    EXPECT_TRUE(f.files.empty());
    EXPECT_NE(log.find("Capture file cannot be opened. No information will be saved."),
              std::string::npos);
    // Plain rule where " AutoSave " would stand: the mode was turned off, not just the file left
    // out.
    EXPECT_EQ(f.Text(24, 69, 10), std::string(10, static_cast<char>(196)));
    // The session still runs: the request went out.
    EXPECT_EQ(f.sent, "Q\r" + kXoff + kXon);
  }
}

// Mode 0 asks for no saving, so nothing is lost by the refusal and the user is not stopped for a
// key.
TEST_F(TerminalSessionTest, RefusedNameWithoutSavingSaysNothing) {
  shared.TaskRecord = "T0../up.txt";
  TerminalSession(run);
  EXPECT_TRUE(fake.files.empty());
  EXPECT_EQ(Log().find("Capture file"), std::string::npos);
}

TEST_F(TerminalSessionTest, CaptureFileThatCannotBeOpened) {
  fake.open_errors["CAP.TXT"] = kErrPermission;
  fake.PressKey("x");
  fake.Reply("Q\r", "PAGE\x1e", 1);
  fake.PressKeys("Q\r");
  TerminalSession(run);
  EXPECT_NE(Log().find("Capture file cannot be opened."), std::string::npos);
  // Uses count because Capture() would itself add the entry.
  EXPECT_EQ(fake.files.count("CAP.TXT"), 0u);
  EXPECT_EQ(fake.sent, "Q\r" + kXoff + kXon);
}

// Opening for output drops the old text, so a capture holds one session only.
TEST_F(TerminalSessionTest, CaptureFileEmptiedAtStart) {
  Capture() = "OLD SESSION\r\n";
  fake.Reply("Q\r", "NEW\x1e", 1);
  fake.PressKeys("Q\r");
  TerminalSession(run);
  EXPECT_EQ(Capture(), "NEW\x1e");
}

// The first page, longer than the 5 free characters, fails while it is being saved, before any
// prompt. The "x" goes to the notice, and the request after it must run with saving off and leave
// the file empty.
TEST_F(TerminalSessionTest, DiskFullEndsAutoSave) {
  shared.LastReply = "QUENMARKE INFORMATION SERVICE\r";
  fake.disk_free = 5;
  fake.PressKey("x");  // for the disk-full notice
  fake.Reply("Q\r", "PAGE\x1e", 1);
  fake.PressKeys("Q\r");
  TerminalSession(run);
  const std::string log = Log();
  EXPECT_NE(log.find("Disk is full. No more information will be saved."), std::string::npos);
  EXPECT_NE(log.find("Press any key to continue..."), std::string::npos);
  EXPECT_EQ(Capture(), "");
  // No AutoSave label any more, and the request's page was not saved.
  EXPECT_EQ(fake.Text(24, 69, 10), std::string(10, static_cast<char>(196)));
  EXPECT_EQ(fake.sent, "Q\r" + kXoff + kXon);
  EXPECT_FALSE(IsOpen(fake, kChannelFile));
}

// The write error stays in force, so the press at 7 seconds would bring a second notice if saving
// were still on.
TEST_F(TerminalSessionTest, DiskFullOnAltS) {
  shared.TaskRecord = "T2CAP.TXT";
  fake.write_errors["CAP.TXT"] = kErrDiskFull;
  fake.Reply("A\r", "PAGE A\x1e", 1);
  fake.PressKeys("A\r", 0);
  fake.PressKey(kAltSKey, 5);
  fake.PressKey("x", 6);  // for the disk-full notice
  fake.PressKey(kAltSKey, 7);
  TerminalSession(run);
  EXPECT_NE(Log().find("Disk is full."), std::string::npos);
  EXPECT_EQ(Capture(), "");
  // Saving is off: no label on the rule.
  EXPECT_EQ(fake.Text(24, 60, 18), std::string(18, static_cast<char>(196)));
}

}  // namespace
}  // namespace qm
