/*
 * Plays the logon dialogues, the manual session and the password prompt against FakePlatform, on
 * simulated time. A test opens the line, scripts replies, arrivals and keys, makes one call, then
 * compares the result, the bytes sent, the screen and often the clock. A scripted reply is set off
 * by the text sent and used up by it, so rules with the same trigger answer successive sends in
 * order. The table tests build a new platform, block and run for each case, so no failure count,
 * screen or clock carries over. The texts sent rest on the defaults of SharedBlock.
 */
#include "line/logon.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "line/wait.h"
#include "run/shared_block.h"
#include "platform/fake_platform.h"
#include "platform/library.h"
#include "platform/screen.h"

namespace qm {
namespace {

using Rules = std::vector<std::pair<std::string, std::string>>;

// Ten characters, the one length EnterPassword accepts. No message or prompt contains "TOP", so
// finding it on the screen means that the password leaked.
const std::string kPw = "TOPSECRET7";
const std::string kPwLine = kPw + "\r";
// The length is given because the text begins with a NUL, at which a plain literal would end. With
// two characters the key is no ordinary one, and ManualSession does not send it.
const std::string kF1Key = std::string("\0;", 2);

// The service's password mask; the number of "@" is what the waits tell apart.
std::string At(int n) { return std::string(static_cast<size_t>(n), '@'); }

std::string Times(const std::string& text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

// Counts matches that do not overlap. needle must not be empty, or the search would never move on.
int Count(const std::string& haystack, const std::string& needle) {
  int n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + needle.size()))
    ++n;
  return n;
}

bool Has(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

// Copies of the status box's texts: rewording one in the program means changing it here as well.
const std::string kMsgTelenet = "The program is accessing Telenet.";
const std::string kMsgTelenetReached = "The program has accessed Telenet.";
const std::string kMsgTymnet = "The program is accessing Tymnet.";
const std::string kMsgQuenmarke = "The program has accessed Quenmarke.";
const std::string kMsgPasswordSent = "The program has sent Quenmarke password.";
const std::string kMsgFailed = "Logon not successful.";
const std::string kMsgRefused = "Quenmarke password not accepted.";

// What Telenet and the service answer, step by step.
const std::pair<std::string, std::string> kTerminal{"\r", "\r\nTELENET 301 12A\r\nTERMINAL="};
// The "@" prompt is what TelenetLogon waits for after the terminal type.
const std::pair<std::string, std::string> kNetPrompt{"D1\r", "\r\n@"};
const std::pair<std::string, std::string> kHost{"C QMKHOST\r", "\r\nQMKHOST CONNECTED\r\n???"};
// Twelve "@" and a CR are the full mask the service wait looks for; without the CR it times out.
const std::pair<std::string, std::string> kService{"QUENMARKE\r",
                                                   "\r\nPASSWORD\r\n" + At(12) + "\r"};
// A refusal is the password mask coming back. BAD1 and BAD2 differ so that a test can see which
// refusal is still on the screen.
const std::pair<std::string, std::string> kBad1{kPwLine, "\r\nBAD1\r\n" + At(12) + "\r"};
const std::pair<std::string, std::string> kBad2{kPwLine, "\r\nBAD2\r\n" + At(12) + "\r"};
// "QUERY" ends the password wait with result 1, logged on.
const std::pair<std::string, std::string> kAccepted{kPwLine,
                                                    "\r\nCOPYRIGHT QUENMARKE\r\nENTER QUERY"};
// The first CR sets the speed and the second is round one of the terminal prompt, which is
// answered at once. At 2400 baud an "@" takes the place of the first.
const std::string kTelenetUpToPassword = "\r\rD1\rC QMKHOST\rQUENMARKE\r";

// What Tymnet and the service answer.
const std::string kTymnetGreeting = "\r\n-2134-001-\r\nplease type your terminal identifier\r\n";
// The ":" of "log in:" ends the identifier wait. The greeting above has none, so it cannot be
// taken for this answer.
const std::pair<std::string, std::string> kIdentified{"A", "\r\n-2134-001-\r\nplease log in: "};
const std::pair<std::string, std::string> kLogin{"\bQMKLINK;;", "\r\n???"};
// Seven "@" and a CR satisfy the first service wait but not the second, which wants eight.
const std::pair<std::string, std::string> kTymService{"QUENMARKE\r", "\r\npassword " + At(7) + "\r"};
// Eight "@" are enough for a refusal on Tymnet, in all three attempts and without a CR.
const std::pair<std::string, std::string> kTymBad1{kPwLine, "\r\nBAD1\r\n" + At(8)};
const std::pair<std::string, std::string> kTymBad2{kPwLine, "\r\nBAD2\r\n" + At(8)};
// The backspace goes out in one send with the login name, so the trigger of kLogin begins with it
// too.
const std::string kTymnetUpToPassword = "A\bQMKLINK;;QUENMARKE\r";

enum class Net { kTelenet, kTymnet };

// One run on an open line at 1200 baud, for tests with a single scenario.
class LogonTest : public ::testing::Test {
 protected:
  LogonTest() {
    // The line must be open before a dialogue sends or reads.
    fake.OpenLine(LineSettings{});
    shared.BaudCode = "1";
  }

  void Script(const Rules& rules) {
    for (const auto& [trigger, reply] : rules) fake.Reply(trigger, reply);
  }

  std::string AllRows() { return ScreenText(fake.screen); }

  FakePlatform fake;
  SharedBlock shared;
  // Declared after fake and shared, because it is built from both and members are built in the
  // order of their declaration.
  qm::Run run{fake, shared};
};

// One scripted dialogue and what must come of it. The replies are consumed in the order of rules,
// so repeating a rule is how a case answers a repeated send.
struct DialogueCase {
  const char* name;
  Net net;
  std::string baud;
  std::string greeting;  // Tymnet's, arriving 1 s after the call begins
  Rules rules;
  std::string sent;
  int16_t result;
  std::string message;  // the status box's last message
  double seconds;       // how long the dialogue took: its pauses and waits
};

// Covers the branches of both dialogues that end without Esc or carrier loss: success, a step
// repeated once, and a step that fails twice.
TEST_F(LogonTest, DialoguesSendExactlyTheirTextsAndEndOnTheRightResult) {
  // Replies take no time, so seconds is the sum of pauses and expired waits. Telenet success is 3:
  // one second on either side of the first text and the one-second look before the password. A
  // password never answered is 2 + 3 looks + 3 waits of 20 = 65. On Tymnet the greeting comes at 1
  // and there is no look, so success is 1; an identifier never answered is 1 + 10 + 1 + 15 = 27.
  // Results are 1 for the expected text, 0 for a time-out and -1 for the alternative.
  const std::vector<DialogueCase> cases = {
      {"telenet success", Net::kTelenet, "1", "",
       {kTerminal, kNetPrompt, kHost, kService, kAccepted},
       kTelenetUpToPassword + kPwLine, 1, kMsgPasswordSent, 3},
      {"telenet at 2400 starts with @", Net::kTelenet, "2", "",
       {{"@", kTerminal.second}, kNetPrompt, kHost, kService, kAccepted},
       "@\rD1\rC QMKHOST\rQUENMARKE\r" + kPwLine, 1, kMsgPasswordSent, 3},
      {"telenet terminal prompt after a blank", Net::kTelenet, "1", "",
       {{"\r\r\r \r", kTerminal.second}, kNetPrompt, kHost, kService, kAccepted},
       "\r\r\r \rD1\rC QMKHOST\rQUENMARKE\r" + kPwLine, 1, kMsgPasswordSent, 6},
      {"telenet D1 unanswered once", Net::kTelenet, "1", "",
       {kTerminal, {"D1\rD1\r", "\r\n@"}, kHost, kService, kAccepted},
       "\r\rD1\rD1\rC QMKHOST\rQUENMARKE\r" + kPwLine, 1, kMsgPasswordSent, 13},
      {"telenet D1 never answered", Net::kTelenet, "1", "", {kTerminal}, "\r\rD1\rD1\r", 0,
       kMsgTelenet, 22},
      {"telenet host refused once", Net::kTelenet, "1", "",
       {kTerminal, kNetPrompt, {"C QMKHOST\r", "\r\n@"}, kHost, kService, kAccepted},
       "\r\rD1\rC QMKHOST\rC QMKHOST\rQUENMARKE\r" + kPwLine, 1, kMsgPasswordSent, 3},
      {"telenet host refused twice", Net::kTelenet, "1", "",
       {kTerminal, kNetPrompt, {"C QMKHOST\r", "\r\n@"}, {"C QMKHOST\r", "\r\n@"}},
       "\r\rD1\rC QMKHOST\rC QMKHOST\r", -1, kMsgTelenetReached, 2},
      {"telenet unknown service answered ??? once", Net::kTelenet, "1", "",
       {kTerminal, kNetPrompt, kHost, {"QUENMARKE\r", "\r\n???"}, kService, kAccepted},
       "\r\rD1\rC QMKHOST\rQUENMARKE\rQUENMARKE\r" + kPwLine, 1, kMsgPasswordSent, 3},
      {"telenet unknown service answered ??? twice", Net::kTelenet, "1", "",
       {kTerminal, kNetPrompt, kHost, {"QUENMARKE\r", "\r\n???"}, {"QUENMARKE\r", "\r\n???"}},
       "\r\rD1\rC QMKHOST\rQUENMARKE\rQUENMARKE\r", -1, kMsgQuenmarke, 2},
      {"telenet password mask needs its CR", Net::kTelenet, "1", "",
       {kTerminal, kNetPrompt, kHost, {"QUENMARKE\r", "\r\n" + At(12)}},
       "\r\rD1\rC QMKHOST\rQUENMARKE\rQUENMARKE\r", 0, kMsgQuenmarke, 42},
      {"telenet password refused twice then accepted", Net::kTelenet, "1", "",
       {kTerminal, kNetPrompt, kHost, kService, kBad1, kBad2, kAccepted},
       kTelenetUpToPassword + Times(kPwLine, 3), 1, kMsgPasswordSent, 5},
      {"telenet third refusal seen by ten @ and CR", Net::kTelenet, "1", "",
       {kTerminal, kNetPrompt, kHost, kService, kBad1, kBad2, {kPwLine, "\r\n" + At(10) + "\r"}},
       kTelenetUpToPassword + Times(kPwLine, 3), -1, kMsgPasswordSent, 5},
      // Twelve "@" without the CR are a refusal to the first two waits only.
      {"telenet third refusal without CR times out", Net::kTelenet, "1", "",
       {kTerminal, kNetPrompt, kHost, kService, kBad1, kBad2, {kPwLine, "\r\n" + At(12)}},
       kTelenetUpToPassword + Times(kPwLine, 3), 0, kMsgPasswordSent, 25},
      {"telenet password never answered", Net::kTelenet, "1", "",
       {kTerminal, kNetPrompt, kHost, kService}, kTelenetUpToPassword + Times(kPwLine, 3), 0,
       kMsgPasswordSent, 65},

      {"tymnet success", Net::kTymnet, "1", kTymnetGreeting,
       {kIdentified, kLogin, kTymService, kAccepted}, kTymnetUpToPassword + kPwLine, 1,
       kMsgPasswordSent, 1},
      // A greeting that already holds the ":" answers the first identifier:
      // the greeting wait must leave it for the identifier's wait.
      {"tymnet greeting left for the identifier wait", Net::kTymnet, "1",
       "\r\nterminal identifier:\r\n", {kLogin, kTymService, kAccepted},
       kTymnetUpToPassword + kPwLine, 1, kMsgPasswordSent, 1},
      {"tymnet identifier sent again", Net::kTymnet, "1", kTymnetGreeting,
       {{"AA", kIdentified.second}, kLogin, kTymService, kAccepted},
       "AA\bQMKLINK;;QUENMARKE\r" + kPwLine, 1, kMsgPasswordSent, 12},
      {"tymnet identifier never answered", Net::kTymnet, "1", kTymnetGreeting, {}, "AA", 0,
       kMsgTymnet, 27},
      {"tymnet login prompt again, then ???", Net::kTymnet, "1", kTymnetGreeting,
       {kIdentified, {"\bQMKLINK;;", "\r\nplease log in:"}, kLogin, kTymService, kAccepted},
       "A\bQMKLINK;;\bQMKLINK;;QUENMARKE\r" + kPwLine, 1, kMsgPasswordSent, 1},
      {"tymnet login prompt twice", Net::kTymnet, "1", kTymnetGreeting,
       {kIdentified, {"\bQMKLINK;;", "\r\nplease log in:"},
        {"\bQMKLINK;;", "\r\nplease log in:"}},
       "A\bQMKLINK;;\bQMKLINK;;", -1, kMsgTymnet, 1},
      {"tymnet service ??? then eight @", Net::kTymnet, "1", kTymnetGreeting,
       {kIdentified, kLogin, {"QUENMARKE\r", "\r\n???"}, {"QUENMARKE\r", "\r\n" + At(8) + "\r"},
        kAccepted},
       kTymnetUpToPassword + "QUENMARKE\r" + kPwLine, 1, kMsgPasswordSent, 1},
      // The second service wait looks for eight "@": seven no longer do.
      {"tymnet service ??? then seven @", Net::kTymnet, "1", kTymnetGreeting,
       {kIdentified, kLogin, {"QUENMARKE\r", "\r\n???"}, kTymService},
       kTymnetUpToPassword + "QUENMARKE\r", 0, kMsgQuenmarke, 21},
      {"tymnet service ??? twice", Net::kTymnet, "1", kTymnetGreeting,
       {kIdentified, kLogin, {"QUENMARKE\r", "\r\n???"}, {"QUENMARKE\r", "\r\n???"}},
       kTymnetUpToPassword + "QUENMARKE\r", -1, kMsgQuenmarke, 1},
      {"tymnet password refused twice then accepted", Net::kTymnet, "1", kTymnetGreeting,
       {kIdentified, kLogin, kTymService, kTymBad1, kTymBad2, kAccepted},
       kTymnetUpToPassword + Times(kPwLine, 3), 1, kMsgPasswordSent, 1},
      {"tymnet password refused three times", Net::kTymnet, "1", kTymnetGreeting,
       {kIdentified, kLogin, kTymService, kTymBad1, kTymBad2, kTymBad2},
       kTymnetUpToPassword + Times(kPwLine, 3), -1, kMsgPasswordSent, 1},
  };
  for (const DialogueCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform f;
    SharedBlock sh;
    sh.BaudCode = c.baud;
    qm::Run r(f, sh);
    f.OpenLine(LineSettings{});
    // Arriving at second 1 and longer than 15 bytes, the greeting ends the greeting wait at once,
    // which is the 1 in the Tymnet times.
    if (!c.greeting.empty()) f.Deliver(c.greeting, 1);
    for (const auto& [trigger, reply] : c.rules) f.Reply(trigger, reply);

    const int16_t result = c.net == Net::kTelenet ? TelenetLogon(r, kPw) : TymnetLogon(r, kPw);

    EXPECT_EQ(result, c.result);
    // Comparing the whole stream catches a send too many or out of order, not just a missing one.
    EXPECT_EQ(f.sent, c.sent);
    // Joined because the message may stand on any row of the box.
    const std::string status = f.Row(21) + f.Row(22) + f.Row(23) + f.Row(24);
    EXPECT_TRUE(Has(status, c.message)) << status;
    // What the service shows is echoed; what the program sends never is.
    EXPECT_FALSE(Has(ScreenText(f.screen), kPw));
    // LastReply is checked as well, since what the line sent is kept there apart from the screen.
    EXPECT_FALSE(Has(sh.LastReply, kPw));
    // No case here makes the device fail, and a time-out or a refusal is not a failure to the
    // handler.
    EXPECT_EQ(r.State<LogonFailures>().count, 0);
    EXPECT_DOUBLE_EQ(f.elapsed, c.seconds);
  }
}

// The window is cleared after the first and the second send but not after the third. So the second
// send wipes BAD1, while BAD2, the answer to it, stays in view beside the acceptance.
TEST_F(LogonTest, PasswordAttemptsClearTheWindowExceptTheLast) {
  for (Net net : {Net::kTelenet, Net::kTymnet}) {
    SCOPED_TRACE(net == Net::kTelenet ? "telenet" : "tymnet");
    FakePlatform f;
    SharedBlock sh;
    sh.BaudCode = "1";
    qm::Run r(f, sh);
    f.OpenLine(LineSettings{});
    if (net == Net::kTelenet) {
      for (const auto& [t, reply] : Rules{kTerminal, kNetPrompt, kHost, kService, kBad1, kBad2,
                                          kAccepted})
        f.Reply(t, reply);
      // Fatal, because the window proves nothing unless all three attempts were made.
      ASSERT_EQ(TelenetLogon(r, kPw), 1);
    } else {
      f.Deliver(kTymnetGreeting, 1);
      for (const auto& [t, reply] :
           Rules{kIdentified, kLogin, kTymService, kTymBad1, kTymBad2, kAccepted})
        f.Reply(t, reply);
      ASSERT_EQ(TymnetLogon(r, kPw), 1);
    }
    std::string window;
    // Rows 3 to 17 are the line window, between the rules on rows 2 and 18.
    for (int row = 3; row <= 17; ++row) window += f.Row(row) + "\n";
    EXPECT_FALSE(Has(window, "BAD1")) << window;
    EXPECT_TRUE(Has(window, "BAD2")) << window;
    EXPECT_TRUE(Has(window, "ENTER QUERY")) << window;
  }
}

// With no answer at all the dialogue must run through its 24 rounds and return the time-out,
// without going on to the terminal type.
TEST_F(LogonTest, SilentTelenetGetsTwentyFourRoundsThenFailsQuietly) {
  struct Case {
    std::string baud;
    std::string first;
    double round;
  };
  // BaudCode decides two things: "2" opens with "@" instead of CR, and "3" waits 6 s a round
  // instead of 1. An empty code behaves like "1".
  for (const Case& c : {Case{"1", "\r", 1}, Case{"2", "@", 1}, Case{"3", "\r", 6},
                        Case{"", "\r", 1}}) {
    SCOPED_TRACE("BaudCode \"" + c.baud + "\"");
    FakePlatform f;
    SharedBlock sh;
    sh.BaudCode = c.baud;
    qm::Run r(f, sh);
    f.OpenLine(LineSettings{});

    EXPECT_EQ(TelenetLogon(r, kPw), 0);
    // The opening text, the CR of round one, then a CR and a blank for each of rounds 2 to 24,
    // which makes 23 pairs.
    EXPECT_EQ(f.sent, c.first + "\r" + Times("\r ", 23));
    const std::string status = f.Row(21) + f.Row(22);
    EXPECT_TRUE(Has(status, kMsgTelenet)) << status;
    // A time-out is neither Esc nor carrier loss, so the failure message must not appear.
    EXPECT_FALSE(Has(status, kMsgFailed));

    // Each round waits its prompt time; from the second on a blank and a
    // one-second pause follow.
    std::vector<double> crs;
    // Starts at 1 to leave out the opening text, which may be a CR itself and would be counted as
    // a round.
    for (size_t i = 1; i < f.sends.size(); ++i) {
      if (f.sends[i].second == "\r") crs.push_back(f.sends[i].first);
      if (f.sends[i].second == " ") {
        ASSERT_FALSE(crs.empty());
        // The blank goes out when the round's wait has run out, so it follows its CR by exactly
        // that wait.
        EXPECT_NEAR(f.sends[i].first - crs.back(), c.round, 1e-6);
      }
    }
    // Fatal, because the checks below index into crs.
    ASSERT_EQ(crs.size(), 24u);
    // The one-second pause after the opening text.
    EXPECT_NEAR(crs[0] - f.sends[0].first, 1, 1e-6);
    // Round one sends no blank and has no pause, so the next CR follows after the wait alone.
    EXPECT_NEAR(crs[1] - crs[0], c.round, 1e-6);
    // Later rounds add the pause after the blank: 2 s from CR to CR at BaudCode "1", 7 s at "3".
    for (size_t i = 2; i < crs.size(); ++i) EXPECT_NEAR(crs[i] - crs[i - 1], c.round + 1, 1e-6);
  }
}

enum class Act { kEsc, kDrop };

// One interruption, set off by a chosen send of an otherwise complete dialogue.
struct InterruptCase {
  const char* name;
  Net net;
  std::string trigger;  // the send that sets off the interruption
  // Counts from 1 and only sends equal to trigger: kPwLine with 2 is the second password.
  int occurrence;       // which such send
  Act act;
  // Seconds from that send. With 0 the interruption meets the wait right after it; with 0.5 it
  // falls into the one-second look before the next password.
  double delay;
  std::string sent;
  int16_t result;
  std::string message;
  // Device failures counted by the logon handler.
  int16_t logon_errors;
};

// After an Esc (-2) or a lost carrier (-4) no further step may be tried, and the message must fit
// the step that was reached.
TEST_F(LogonTest, EscAndCarrierLossStopTheDialogueAtOnce) {
  const std::string pw2 = Times(kPwLine, 2);
  const std::string pw3 = Times(kPwLine, 3);
  // The message marks the step: up to the terminal prompt or identifier the opening message stays,
  // from there to the first password it is "Logon not successful.", and from the look before the
  // second password on it is "Quenmarke password not accepted."
  const std::vector<InterruptCase> cases = {
      // The terminal-prompt round shows no message; a carrier lost while the
      // program pauses leaves the next CR to a dead line, which is given up.
      {"telenet esc at terminal prompt", Net::kTelenet, "\r", 1, Act::kEsc, 0, "\r\r", -2,
       kMsgTelenet, 0},
      {"telenet carrier lost before the first round", Net::kTelenet, "\r", 1, Act::kDrop, 0,
       "\r", -4, kMsgTelenet, 1},
      {"telenet carrier lost in the first round", Net::kTelenet, "\r", 2, Act::kDrop, 0, "\r\r",
       -4, kMsgTelenet, 0},
      {"telenet esc at D1", Net::kTelenet, "D1\r", 1, Act::kEsc, 0, "\r\rD1\r", -2, kMsgFailed,
       0},
      {"telenet carrier lost at D1", Net::kTelenet, "D1\r", 1, Act::kDrop, 0, "\r\rD1\r", -4,
       kMsgFailed, 0},
      {"telenet esc at host", Net::kTelenet, "C QMKHOST\r", 1, Act::kEsc, 0, "\r\rD1\rC QMKHOST\r",
       -2, kMsgFailed, 0},
      {"telenet carrier lost at host", Net::kTelenet, "C QMKHOST\r", 1, Act::kDrop, 0,
       "\r\rD1\rC QMKHOST\r", -4, kMsgFailed, 0},
      {"telenet esc at service", Net::kTelenet, "QUENMARKE\r", 1, Act::kEsc, 0,
       kTelenetUpToPassword, -2, kMsgFailed, 0},
      // Once the mask has come, the one-second look before the password.
      {"telenet esc before the password", Net::kTelenet, "QUENMARKE\r", 1, Act::kEsc, 0.5,
       kTelenetUpToPassword, -2, kMsgFailed, 0},
      {"telenet carrier lost before the password", Net::kTelenet, "QUENMARKE\r", 1, Act::kDrop,
       0.5, kTelenetUpToPassword, -4, kMsgFailed, 0},
      {"telenet esc at first password", Net::kTelenet, kPwLine, 1, Act::kEsc, 0,
       kTelenetUpToPassword + kPwLine, -2, kMsgFailed, 0},
      {"telenet carrier lost at first password", Net::kTelenet, kPwLine, 1, Act::kDrop, 0,
       kTelenetUpToPassword + kPwLine, -4, kMsgFailed, 0},
      {"telenet esc before second password", Net::kTelenet, kPwLine, 1, Act::kEsc, 0.5,
       kTelenetUpToPassword + kPwLine, -2, kMsgRefused, 0},
      {"telenet esc at second password", Net::kTelenet, kPwLine, 2, Act::kEsc, 0,
       kTelenetUpToPassword + pw2, -2, kMsgRefused, 0},
      {"telenet carrier lost at second password", Net::kTelenet, kPwLine, 2, Act::kDrop, 0,
       kTelenetUpToPassword + pw2, -4, kMsgRefused, 0},
      {"telenet esc at third password", Net::kTelenet, kPwLine, 3, Act::kEsc, 0,
       kTelenetUpToPassword + pw3, -2, kMsgRefused, 0},

      // The identifier steps show no message, and an Esc there is not
      // followed by a second identifier.
      {"tymnet esc at identifier", Net::kTymnet, "A", 1, Act::kEsc, 0, "A", -2, kMsgTymnet, 0},
      {"tymnet carrier lost at identifier", Net::kTymnet, "A", 1, Act::kDrop, 0, "A", -4,
       kMsgTymnet, 0},
      {"tymnet esc at login", Net::kTymnet, "\bQMKLINK;;", 1, Act::kEsc, 0, "A\bQMKLINK;;", -2,
       kMsgFailed, 0},
      {"tymnet carrier lost at service", Net::kTymnet, "QUENMARKE\r", 1, Act::kDrop, 0,
       kTymnetUpToPassword, -4, kMsgFailed, 0},
      {"tymnet esc at first password", Net::kTymnet, kPwLine, 1, Act::kEsc, 0,
       kTymnetUpToPassword + kPwLine, -2, kMsgFailed, 0},
      {"tymnet esc at second password", Net::kTymnet, kPwLine, 2, Act::kEsc, 0,
       kTymnetUpToPassword + pw2, -2, kMsgRefused, 0},
      {"tymnet carrier lost at third password", Net::kTymnet, kPwLine, 3, Act::kDrop, 0,
       kTymnetUpToPassword + pw3, -4, kMsgRefused, 0},
  };
  for (const InterruptCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform f;
    SharedBlock sh;
    sh.BaudCode = "1";
    qm::Run r(f, sh);
    f.OpenLine(LineSettings{});
    // The script would carry the dialogue through two refusals to success, so one that failed to
    // stop would show up as extra text in sent.
    const Rules rules =
        c.net == Net::kTelenet
            ? Rules{kTerminal, kNetPrompt, kHost, kService, kBad1, kBad2, kAccepted}
            : Rules{kIdentified, kLogin, kTymService, kTymBad1, kTymBad2, kAccepted};
    for (const auto& [trigger, reply] : rules) f.Reply(trigger, reply);
    if (c.net == Net::kTymnet) f.Deliver(kTymnetGreeting, 1);
    int seen = 0;
    f.peer = [&](FakePlatform& fp, const std::string& text) {
      // The order of the tests matters: seen goes up only for a send that equals the trigger.
      if (text != c.trigger || ++seen != c.occurrence) return;
      if (c.act == Act::kEsc) {
        // PressKey takes a time on the clock, hence the addition; DropCarrier takes the delay
        // itself.
        fp.PressKey(kEsc, fp.elapsed + c.delay);
      } else {
        fp.DropCarrier(c.delay);
      }
    };

    const int16_t result = c.net == Net::kTelenet ? TelenetLogon(r, kPw) : TymnetLogon(r, kPw);

    EXPECT_EQ(result, c.result);
    EXPECT_EQ(f.sent, c.sent);
    const std::string status = f.Row(21) + f.Row(22);
    EXPECT_TRUE(Has(status, c.message)) << status;
    // It is 1 only where the carrier is gone before a send: that send is repeated up to the limit,
    // counted once and skipped, and the following wait reports the loss.
    EXPECT_EQ(r.State<LogonFailures>().count, c.logon_errors);
    // A single counted failure must not switch error handling off.
    EXPECT_FALSE(f.errors.handling_off);
  }
}

// The service's mask is shown on the screen, but the password the program sent must be found
// neither there nor in LastReply.
TEST_F(LogonTest, PasswordNeverOnScreenEvenWhenTheServiceEchoesAMask) {
  // A service that answers the password with its mask, as a real one does.
  const std::pair<std::string, std::string> mask{kPwLine, "\r\n" + At(12)};
  // Twelve "@" without a CR refuse the first two attempts. The third wait wants ten "@" and a CR,
  // so it times out and the result is 0.
  Script({kTerminal, kNetPrompt, kHost, kService, mask, mask, mask});
  EXPECT_EQ(TelenetLogon(run, kPw), 0);
  EXPECT_EQ(Count(fake.sent, kPwLine), 3);
  EXPECT_FALSE(Has(AllRows(), kPw));
  // Looks for a part of the password as well, which the full comparison above would miss.
  EXPECT_FALSE(Has(AllRows(), "TOPSECRET"));
  EXPECT_FALSE(Has(shared.LastReply, kPw));
}

TEST_F(LogonTest, BriefSendFailuresAreRepeatedWithoutCounting) {
  Script({kTerminal, kNetPrompt, kHost, kService, kAccepted});
  // Five failures stay within the immediate repeats, so the handler neither counts them nor skips
  // a step.
  fake.send_failures = 5;
  EXPECT_EQ(TelenetLogon(run, kPw), 1);
  // The text stands in sent once, so a failed send leaves nothing behind and its repeat adds no
  // duplicate.
  EXPECT_EQ(fake.sent, kTelenetUpToPassword + kPwLine);
  EXPECT_EQ(run.State<LogonFailures>().count, 0);
}

// Calls the handler directly, with the error code and the number of repeats so far, to check both
// sides of its limit.
TEST_F(LogonTest, RetryHandlerRepeatsDeviceErrorsAndCountsTheRest) {
  struct Case {
    int16_t code;
    int16_t repeats;
    Resume resume;
    int16_t counted;
  };
  // A device error is repeated uncounted up to kMaxImmediateRepeats - 1; at the limit it is
  // counted and the step skipped. Other errors are counted the first time and still repeated,
  // whatever the number of repeats.
  for (const Case& c : {Case{kErrDeviceIO, 0, Resume::kRetry, 0},
                        Case{kErrDeviceIO, kMaxImmediateRepeats - 1, Resume::kRetry, 0},
                        Case{kErrDeviceIO, kMaxImmediateRepeats, Resume::kNext, 1},
                        Case{kErrDiskFull, 0, Resume::kRetry, 1},
                        Case{kErrFileNotFound, 7, Resume::kRetry, 1}}) {
    SCOPED_TRACE(std::to_string(c.code) + " after " + std::to_string(c.repeats));
    FakePlatform f;
    SharedBlock sh;
    qm::Run r(f, sh);
    const Handler h = LogonRetryHandler(r);
    EXPECT_EQ(h(c.code, c.repeats), c.resume);
    EXPECT_EQ(r.State<LogonFailures>().count, c.counted);
    // The logon dialogues keep their own counter: neither the one for communication failures nor
    // the main handler's may move.
    EXPECT_EQ(r.State<CommFailures>().count, 0);
    EXPECT_EQ(r.main_errors, 0);
  }

  const Handler h = LogonRetryHandler(run);
  // Begins one below the limit: the first failure reaches it and handling stays on, the second
  // goes past it and switches handling off.
  run.State<LogonFailures>().count = kMaxCountedFailures - 1;
  h(kErrDiskFull, 0);
  EXPECT_FALSE(fake.errors.handling_off);
  h(kErrDiskFull, 0);
  EXPECT_TRUE(fake.errors.handling_off);
}

TEST_F(LogonTest, TymnetWaitsForFifteenCharactersOrThirtySeconds) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, std::string>> arrivals;
    double identifier_at;
  };
  // Fourteen bytes are one short and cost the full 30 s. In the last case 8 + 8 = 16 bytes pass
  // the mark at second 5, so the count runs over everything unread and not over one arrival.
  const std::vector<Case> cases = {
      {"silent line", {}, 30},
      {"fourteen characters", {{1, std::string(14, 'x')}}, 30},
      {"fifteen characters", {{3, std::string(15, 'x')}}, 3},
      {"a whole greeting", {{2, kTymnetGreeting}}, 2},
      {"fifteen in two pieces", {{1, std::string(8, 'x')}, {5, std::string(8, 'x')}}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform f;
    SharedBlock sh;
    qm::Run r(f, sh);
    f.OpenLine(LineSettings{});
    for (const auto& [at, bytes] : c.arrivals) f.Deliver(bytes, at);
    // Nothing answers the identifier, so it is sent twice and the logon times out.
    EXPECT_EQ(TymnetLogon(r, kPw), 0);
    ASSERT_FALSE(f.sends.empty());
    EXPECT_EQ(f.sends[0].second, "A");
    // With some bytes unread the wait sleeps in slices of 0.05 s, so it may notice the rest that
    // much late; 0.06 leaves room for one slice.
    EXPECT_NEAR(f.sends[0].first, c.identifier_at, 0.06);
    EXPECT_EQ(f.sent, "AA");
    EXPECT_TRUE(Has(f.Row(21), kMsgTymnet));
  }
}

TEST_F(LogonTest, TerminalIdentifierPausesAroundItsA) {
  struct Case {
    double seconds;
    double sent_at;
    double ends_at;
  };
  // The pause after the "A" is one second shorter than the one before it: with 3 it goes out at 3
  // and the call ends at 3 + 2 = 5; with 1 there is no pause after it.
  for (const Case& c : {Case{1, 1, 1}, Case{3, 3, 5}}) {
    SCOPED_TRACE(c.seconds);
    FakePlatform f;
    SharedBlock sh;
    qm::Run r(f, sh);
    f.OpenLine(LineSettings{});
    SendTerminalIdentifier(r, c.seconds);
    ASSERT_EQ(f.sends.size(), 1u);
    EXPECT_EQ(f.sends[0].second, "A");
    EXPECT_NEAR(f.sends[0].first, c.sent_at, 1e-6);
    EXPECT_NEAR(f.elapsed, c.ends_at, 1e-6);
  }
}

// --- Manual session.

class ManualSessionTest : public LogonTest {
 protected:
  // Passes the platform's own key codes, which ManualSession takes as parameters.
  int16_t Session(const std::string& mode) {
    return ManualSession(run, mode, kAltPKey, kAltQKey, kAltMKey);
  }
};

TEST_F(ManualSessionTest, AltPAndAltQEndTheSessionInEitherMode) {
  struct Case {
    std::string mode;
    std::string key;
    int16_t result;
    std::string instructions;
  };
  // Only a mode that begins with "p" is a dial. An empty mode is a logon, and the last case makes
  // sure that it is not indexed.
  for (const Case& c : {Case{"p", kAltPKey, 0, "Begin your manual dial."},
                        Case{"p", kAltQKey, -1, "Begin your manual dial."},
                        Case{"t", kAltPKey, 0, "Begin your manual logon procedures."},
                        Case{"t", kAltQKey, -1, "Begin your manual logon procedures."},
                        Case{"", kAltPKey, 0, "Begin your manual logon procedures."}}) {
    SCOPED_TRACE("mode \"" + c.mode + "\"");
    FakePlatform f;
    SharedBlock sh;
    qm::Run r(f, sh);
    f.OpenLine(LineSettings{});
    f.PressKey(c.key);
    EXPECT_EQ(ManualSession(r, c.mode, kAltPKey, kAltQKey, kAltMKey), c.result);
    EXPECT_TRUE(Has(f.Row(21), c.instructions)) << f.Row(21);
    // The rules on rows 2 and 18 frame the line window: one blank, then 78 dashes.
    EXPECT_EQ(f.Row(2), " " + std::string(78, '-'));
    EXPECT_EQ(f.Row(18), " " + std::string(78, '-'));
    // The keys that end the session belong to the program and must not reach the line.
    EXPECT_TRUE(f.sent.empty());
  }
}

// Echo starts off, so "ab" is sent unseen. F1, Home and Alt+S are not single characters and are
// dropped. The first Alt+M turns the echo on for "cd", the second turns it off before "ef" and the
// CR.
TEST_F(ManualSessionTest, OrdinaryKeysGoOutAndAltMTogglesTheirEcho) {
  fake.PressKeys("ab");
  fake.PressKey(kF1Key);
  fake.PressKey(kHomeKey);
  fake.PressKey(kAltMKey);
  fake.PressKeys("cd");
  fake.PressKey(kAltSKey);
  fake.PressKey(kAltMKey);
  fake.PressKeys("ef\r");
  fake.PressKey(kAltPKey);
  EXPECT_EQ(Session("p"), 0);
  EXPECT_EQ(fake.sent, "abcdef\r");
  EXPECT_EQ(fake.Row(3), "cd");
  // Stays empty because the final CR was sent but not echoed.
  EXPECT_EQ(fake.Row(4), "");
}

TEST_F(ManualSessionTest, LineTextIsShownAsItCame) {
  // The byte 1 is a control character to a terminal, but must appear as its code page sign.
  fake.Deliver("HELLO\r\nW\x01RLD", 1);
  // A second after the text, so that the text is on the screen before the session ends.
  fake.PressKey(kAltPKey, 2);
  EXPECT_EQ(Session("t"), 0);
  std::string smiley;
  AppendUtf8(smiley, Cp437ToUnicode(1));
  EXPECT_EQ(fake.Row(3), "HELLO");
  EXPECT_EQ(fake.Row(4), "W" + smiley + "RLD");
}

TEST_F(ManualSessionTest, OnlyAKeyEndsTheSession) {
  // Line text that spells the code of Alt+P is text, not the user's key.
  fake.Deliver(kAltPKey, 1);
  // The session must still be running at second 5. Had the line text at second 1 counted as Alt+P,
  // the result would be 0 and the clock would stand at 1.
  fake.PressKey(kAltQKey, 5);
  EXPECT_EQ(Session("t"), -1);
  EXPECT_NEAR(fake.elapsed, 5, 1e-6);
}

TEST_F(ManualSessionTest, WaitsIdleUntilTheUserActs) {
  fake.PressKey(kAltPKey, 100);
  EXPECT_EQ(Session("t"), 0);
  // The session sleeps until input comes, for up to an hour at a time, so ending at exactly 100
  // shows that the key cut the sleep short.
  EXPECT_NEAR(fake.elapsed, 100, 1e-6);
}

// Once no key can come any more, the session must not wait for one. The end of input is tested
// after the key is handled, so "x" and "y" are still sent.
TEST_F(ManualSessionTest, EndedKeyInputLeavesTheSessionAsAltQ) {
  fake.keys_end_when_used_up = true;
  fake.PressKeys("xy");
  EXPECT_EQ(Session("t"), -1);
  EXPECT_EQ(fake.sent, "xy");
}

TEST_F(ManualSessionTest, SendFailuresGoToTheMainHandler) {
  // The carrier is gone before the keys at second 1, so each of the three sends fails.
  fake.DropCarrier();
  fake.PressKeys("abc", 1);
  fake.PressKey(kAltPKey, 2);
  EXPECT_EQ(Session("t"), 0);
  // One error for each lost key, counted by the main handler and not the logon one. The session
  // goes on regardless until Alt+P ends it with 0.
  EXPECT_EQ(run.main_errors, 3);
  EXPECT_EQ(run.State<LogonFailures>().count, 0);
  EXPECT_TRUE(fake.sent.empty());
  // The modem's own message came in over the line and was shown like other text.
  EXPECT_EQ(fake.Row(3), "NO CARRIER");
}

// --- Password prompt.

TEST_F(LogonTest, EnterPasswordTakesOnlyTenCharacters) {
  struct Case {
    const char* name;
    // An entry is typed character by character, except kEsc, which is pressed as one key.
    std::vector<std::string> keys;
    bool keys_end;
    std::string result;
    std::string field;  // what the entry field shows at the end
  };
  // A short entry brings up an empty field again. "TOPSECRET77" has eleven characters; the field
  // ignores the last, which leaves the valid ten. The field is blank after success because the box
  // is redrawn, and shows "***" when Esc comes after three characters.
  const std::vector<Case> cases = {
      {"ten characters", {"TOPSECRET7\r"}, false, kPw, std::string(10, ' ')},
      {"nine are refused", {"TOPSECRET\r", "TOPSECRET7\r"}, false, kPw, std::string(10, ' ')},
      {"empty is refused", {"\r", "TOPSECRET7\r"}, false, kPw, std::string(10, ' ')},
      {"the field takes ten at most", {"TOPSECRET77\r"}, false, kPw, std::string(10, ' ')},
      {"esc while typing", {"TOP", kEsc}, false, kEsc, "***       "},
      {"esc after a short one", {"TOPSECRET\r", kEsc}, false, kEsc, std::string(10, ' ')},
      {"key input ends", {"TOPSECRET\r"}, true, kEsc, std::string(10, ' ')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform f;
    SharedBlock sh;
    qm::Run r(f, sh);
    // With this set, running out of keys acts as Esc, so the last case ends instead of asking for
    // ever.
    f.keys_end_when_used_up = c.keys_end;
    for (const std::string& k : c.keys) {
      if (k == kEsc) {
        f.PressKey(k);
      } else {
        f.PressKeys(k);
      }
    }
    // A leftover value must be replaced, whichever way the prompt ends.
    std::string result = "stale";
    EnterPassword(r, result);
    EXPECT_EQ(result, c.result);
    std::string field;
    // Screen rows and columns count from 1 but cells from 0: index 21 is row 22, and columns 40 to
    // 49 are the ten places of the field.
    for (int col = 40; col < 50; ++col) field += static_cast<char>(f.screen.cells[21][col - 1].ch);
    EXPECT_EQ(field, c.field);
    // The prompt stays only when the user left with Esc.
    EXPECT_EQ(Has(f.Row(22), "Enter your Quenmarke password: "), result == kEsc);
    // Three letters are enough to show that typed characters reach the screen only as "*".
    EXPECT_FALSE(Has(ScreenText(f.screen), "TOP"));
  }
}

}  // namespace
}  // namespace qm
