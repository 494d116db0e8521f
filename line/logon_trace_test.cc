// The line trace of every logon path holds no byte of the password: the
// Telenet and Tymnet dialogues (whose password the run knows) and the manual
// logon (where the user types one the program never learns).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "line/logon.h"
#include "line/wait.h"
#include "platform/fake_platform.h"
#include "platform/library.h"
#include "platform/line_trace.h"
#include "run/shared_block.h"

namespace qm {
namespace {

const std::string kPw = "TOPSECRET7";

std::string At(int n) { return std::string(static_cast<size_t>(n), '@'); }

class LogonTraceTest : public ::testing::Test {
 protected:
  LogonTraceTest()
      : trace([this](std::string_view line) { text += line; }, [this] { return fake.Clock(); },
              "2026-12-22 10:00:00", "a test") {
    AttachTrace(fake, &trace);
    fake.OpenLine(LineSettings{});
    shared.BaudCode = "1";
  }

  // What the send lines of the trace show, one after the other.
  std::string SentAsTraced() const {
    std::string out;
    for (size_t at = 0; (at = text.find(" send ", at)) != std::string::npos; ++at) {
      const size_t open = text.find('"', at), close = text.rfind('"', text.find('\n', at));
      out += text.substr(open + 1, close - open - 1);
    }
    return out;
  }

  void ExpectNoPassword() { EXPECT_EQ(text.find(kPw), std::string::npos) << text; }

  std::string text;
  FakePlatform fake;
  LineTrace trace;
  SharedBlock shared;
  qm::Run run{fake, shared};
};

TEST_F(LogonTraceTest, TelenetPasswordIsStarsEveryTime) {
  trace.AddSecret(kPw);
  fake.Reply("\r", "\r\nTELENET 301 12A\r\nTERMINAL=");
  fake.Reply("D1\r", "\r\n@");
  fake.Reply("C QMKHOST\r", "\r\nQMKHOST CONNECTED\r\n???");
  fake.Reply("QUENMARKE\r", "\r\nPASSWORD\r\n" + At(12) + "\r");
  // Refused twice, so that the password goes out three times.
  fake.Reply(kPw + "\r", "\r\nBAD\r\n" + At(12) + "\r");
  fake.Reply(kPw + "\r", "\r\nBAD\r\n" + At(12) + "\r");
  fake.Reply(kPw + "\r", "\r\nENTER QUERY");
  EXPECT_EQ(TelenetLogon(run, kPw), kLogonDone);
  ExpectNoPassword();
  size_t stars = 0;
  for (size_t at = text.find("\"**********\\r\""); at != std::string::npos;
       at = text.find("\"**********\\r\"", at + 1))
    ++stars;
  EXPECT_EQ(stars, 3u) << text;
  EXPECT_NE(text.find("step   logon"), std::string::npos);
  EXPECT_NE(text.find("wait   logon      text for \"QUERY\""), std::string::npos) << text;
  EXPECT_NE(text.find("got    logon      expected (1)"), std::string::npos) << text;
}

TEST_F(LogonTraceTest, TymnetPasswordIsStars) {
  // Not told the secret: the field after the mask is enough.
  fake.Deliver("\r\n-2134-001-\r\nplease type your terminal identifier\r\n", 1);
  fake.Reply("A", "\r\n-2134-001-\r\nplease log in: ");
  fake.Reply("\bQMKLINK;;", "\r\n???");
  fake.Reply("QUENMARKE\r", "\r\npassword " + At(7) + "\r");
  fake.Reply(kPw + "\r", "\r\nENTER QUERY");
  EXPECT_EQ(TymnetLogon(run, kPw), kLogonDone);
  ExpectNoPassword();
  EXPECT_EQ(SentAsTraced(), "A\\x08QMKLINK;;QUENMARKE\\r**********\\r");
}

TEST_F(LogonTraceTest, ManualLogonHidesWhatTheUserTypesIntoTheField) {
  fake.Reply("QUENMARKE\r", "\r\nPASSWORD\r\n" + At(12) + "\r");
  fake.PressKeys("QUENMARKE\r", 1);
  fake.PressKeys(kPw + "\r", 2);
  fake.PressKeys("//RQT\r", 3);
  fake.PressKey(kAltPKey, 4);
  EXPECT_EQ(ManualSession(run, "t", kAltPKey, kAltQKey, kAltMKey), kManualGoOn);
  ExpectNoPassword();
  EXPECT_EQ(fake.sent, "QUENMARKE\r" + kPw + "\r//RQT\r");
  // The name before the field and the request after it are shown as typed.
  EXPECT_EQ(SentAsTraced(), "QUENMARKE\\r**********\\r//RQT\\r");
}

TEST_F(LogonTraceTest, AKnownPasswordEchoedByTheLineIsStarsToo) {
  trace.AddSecret(kPw);
  fake.Deliver("echo " + kPw + " back");
  ReadWaiting(run, CommRetryHandler(run));
  EXPECT_NE(text.find("\"echo ********** back\""), std::string::npos) << text;
}

TEST(LineTraceTest, BytesAreEscapedSoThatEveryControlIsVisible) {
  struct Case {
    std::string bytes, text;
  };
  const Case cases[] = {
      {"AT\r\n", "AT\\r\\n"},
      {std::string("\x1e\x1b\t\0", 4), "\\x1e\\e\\t\\x00"},
      {"say \"hi\" \\", "say \\\"hi\\\" \\\\"},
      {"2*3", "2\\x2a3"},  // a bare star is a masked byte, so a real one is escaped
      {"\x7f\x80", "\\x7f\\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(TraceEscape(c.bytes), c.text) << c.text;
  const std::vector<bool> mask = {false, true, true, false};
  EXPECT_EQ(TraceEscape("a\rbc", &mask), "a**c");
}

TEST(LineTraceTest, FailuresAndTheirCountAreWrittenDown) {
  std::string text;
  FakePlatform fake;
  LineTrace trace([&](std::string_view line) { text += line; }, [&] { return fake.Clock(); }, "t",
                  "a test");
  AttachTrace(fake, &trace);
  SharedBlock shared;
  qm::Run run{fake, shared};
  fake.OpenLine(LineSettings{});
  fake.send_failures = 1;
  fake.Advance(1.5);
  RunStep(fake.errors, CommRetryHandler(run), [&] { fake.LineSend("x"); });
  EXPECT_NE(text.find("    1500 fail   -          error 57 (device I/O error): fake send failure; "
                      "the step is repeated"),
            std::string::npos)
      << text;
  RunStep(fake.errors, MainErrorHandler(run), [] { throw PlatformError{kErrDiskFull, "full"}; });
  EXPECT_NE(text.find("error 61 (disk full): full; the step is skipped"), std::string::npos) << text;
  EXPECT_NE(text.find("count  -          1 failures counted"), std::string::npos) << text;
}

}  // namespace
}  // namespace qm
