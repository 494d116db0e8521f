#include "line/logon.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "line/call_failure.h"
#include "line/status.h"
#include "line/wait.h"
#include "platform/library.h"
#include "platform/screen.h"

namespace qm {

namespace {


constexpr int16_t kEchoOn = -1;
constexpr double kPromptWait = 10;
constexpr double kServiceWait = 20;
constexpr double kTelenetSlowRound = 6;  // BaudCode "3": 300 baud
constexpr double kTelenetRound = 1;
constexpr int kTelenetRounds = 24;
constexpr double kTymnetGreetingWait = 30;
constexpr int32_t kTymnetGreetingLength = 15;
constexpr double kIdentifierRetryWait = 15;
// Idle returns at once while unread bytes wait, so a wait for more bytes than
// have come must sleep on the clock instead; a short slice keeps it prompt.
constexpr double kGreetingSlice = 0.05;
// Long enough that an idle manual session costs nothing; Idle ends on input.
constexpr double kSessionIdle = 3600;
constexpr int kPasswordLength = 10;

const std::string kQuery = "QUERY";

bool Stopped(int16_t r) { return r == kWaitEsc || r == kWaitCarrierLost; }

// The steps of a dialogue, by whose answer a failure is named.
enum class LogonStep : int8_t {
  kNetwork = 0,   // the network's prompts: terminal, host or login
  kService = 1,   // the service's name prompt
  kPassword = 2,
};

// Notes why a dialogue that stopped at step with result r did not log on:
// the earlier prompt again (the alternative) is a refusal, a time-out
// silence; at the password, a refusal seen on the way decides.
void NoteLogonFailure(Run& run, LogonStep step, int16_t r, bool password_refused = false) {
  CallFailure failure = CallFailure::kNone;
  const bool refused = r == kWaitAlternative;
  if (r == kWaitEsc) {
    failure = CallFailure::kEsc;
  } else if (step == LogonStep::kPassword && password_refused) {
    // A service that refused the password and then hung up (or went quiet)
    // refused the password.
    failure = CallFailure::kPasswordRefused;
  } else if (r == kWaitCarrierLost) {
    failure = CallFailure::kCarrierLost;
  } else if (step == LogonStep::kPassword) {
    failure = refused ? CallFailure::kPasswordRefused : CallFailure::kServiceSilent;
  } else if (step == LogonStep::kService) {
    failure = refused ? CallFailure::kNetworkRefused : CallFailure::kServiceSilent;
  } else {
    failure = refused ? CallFailure::kNetworkRefused : CallFailure::kNetworkSilent;
  }
  NoteCallFailure(run, failure);
}
bool Unanswered(int16_t r) { return r == kWaitTimeOut || r == kWaitAlternative; }

void Send(Run& run, const Handler& handler, std::string_view text) {
  RunStep(run.p.errors, handler, [&] { run.p.LineSend(text); });
}

int16_t Wait(Run& run, std::string_view expected, std::string_view alternative, double seconds) {
  return WaitForText(run, expected, alternative, seconds, kEchoOn);
}

// The password is about to be answered: what came before it has no use on the
// screen any more.
void ClearLineWindow(Run& run) {
  SetLineWindow(run, kWindowKeep);
  ClearWindow(run.p.screen);
}

// One step of a dialogue: sends text and waits seconds; a time-out or the
// earlier prompt again gets the text once more, then waiting for
// retry_expected.
int16_t SendTwice(Run& run, const Handler& handler, const std::string& text,
                  std::string_view expected, std::string_view retry_expected,
                  std::string_view alternative, double seconds = kServiceWait) {
  Send(run, handler, text);
  int16_t r = Wait(run, expected, alternative, seconds);
  if (Unanswered(r)) {
    Send(run, handler, text);
    r = Wait(run, retry_expected, alternative, seconds);
  }
  if (Stopped(r)) ShowStatus(run, kStatusLogonFailed);
  return r;
}

// The password exchange, up to three attempts. Telenet looks at what arrives
// for peek seconds before each attempt (Tymnet passes 0). An Esc or a lost
// carrier in such a look stops the dialogue too: sending the password into a
// dead line or after the user asked to stop would help nobody. was_refused
// tells whether the service asked for the password again.
int16_t SendPassword(Run& run, const Handler& handler, const std::string& password, double peek,
                     std::string_view refused, std::string_view last_refused, bool& was_refused) {
  auto look = [&]() -> int16_t {
    if (peek <= 0) return kWaitTimeOut;
    return Wait(run, kNeverExpected, kNeverAlternative, peek);
  };
  const std::string line = password + "\r";

  int16_t r = look();
  if (Stopped(r)) {
    ShowStatus(run, kStatusLogonFailed);
    return r;
  }
  ShowStatus(run, kStatusPasswordSent);
  Send(run, handler, line);
  ClearLineWindow(run);
  r = Wait(run, kQuery, refused, kServiceWait);
  was_refused = r == kWaitAlternative;
  if (Stopped(r)) {
    ShowStatus(run, kStatusLogonFailed);
    return r;
  }
  if (!Unanswered(r)) return r;

  r = look();
  if (!Stopped(r)) {
    Send(run, handler, line);
    ClearLineWindow(run);
    r = Wait(run, kQuery, refused, kServiceWait);
    was_refused = was_refused || r == kWaitAlternative;
    if (Unanswered(r)) {
      r = look();
      if (!Stopped(r)) {
        // The window keeps the second refusal in view this time.
        Send(run, handler, line);
        r = Wait(run, kQuery, last_refused, kServiceWait);
        was_refused = was_refused || r == kWaitAlternative;
      }
    }
  }
  if (Stopped(r)) ShowStatus(run, kStatusPasswordRefused);
  return r;
}

// Waits until Tymnet has sent its greeting (kTymnetGreetingLength bytes) or
// kTymnetGreetingWait seconds have passed, leaving the bytes for the next wait.
void AwaitTymnetGreeting(Run& run, const Handler& handler) {
  Platform& p = run.p;
  const double start = p.Clock();
  p.Present();
  for (;;) {
    int32_t waiting = 0;
    RunStep(p.errors, handler, [&] { waiting = p.LineWaiting(); });
    if (waiting >= kTymnetGreetingLength) return;
    const double left = kTymnetGreetingWait - ElapsedSince(p, start);
    if (left <= 0) return;
    // With some bytes unread, Idle(kOnInput) would return at once and the
    // loop would spin; only an empty buffer can be waited on for input.
    if (waiting == 0) {
      p.Idle(left, Wake::kOnInput);
    } else {
      p.Idle(std::min(left, kGreetingSlice), Wake::kTimeOnly);
    }
  }
}

}  // namespace

Handler LogonRetryHandler(Run& run) {
  return [&run](int16_t code, int16_t repeats) {
    if (code == kErrDeviceIO && repeats < kMaxImmediateRepeats) return Resume::kRetry;
    CountFailure(run.p.errors, run.State<LogonFailures>().count);
    // A device that fails this often is a dead line: repeating the step
    // would only end in a fatal stop, while skipping it lets the wait that
    // follows see the carrier loss and end the dialogue.
    if (code == kErrDeviceIO) return Resume::kNext;
    return Resume::kRetry;
  };
}

int16_t TelenetLogon(Run& run, const std::string& password) {
  TraceStepOf(run, TraceStep::kLogon);
  const Handler handler = LogonRetryHandler(run);
  const SharedBlock& sh = run.shared;
  const double round = sh.BaudCode == "3" ? kTelenetSlowRound : kTelenetRound;

  ShowStatus(run, kStatusTelenet);
  Pause(run.p, 1);
  // At 2400 baud Telenet learns the speed from an "@".
  Send(run, handler, sh.BaudCode == "2" ? "@" : "\r");
  Pause(run.p, 1);

  int16_t r = kWaitTimeOut;
  for (int k = 1; k <= kTelenetRounds && r == kWaitTimeOut; ++k) {
    Send(run, handler, "\r");
    r = Wait(run, "=", kNever1, round);
    if (k >= 2 && r == kWaitTimeOut) {
      Send(run, handler, " ");
      Pause(run.p, 1);
    }
  }

  LogonStep step = LogonStep::kNetwork;
  if (r == kWaitExpected) {
    // Telenet's "@" prompt comes at once after the terminal type: 10 s.
    r = SendTwice(run, handler, "D1\r", "@", "@", kNever2, kPromptWait);
  }
  if (r == kWaitExpected) {
    ShowStatus(run, kStatusTelenetReached);
    r = SendTwice(run, handler, sh.TelenetHostCommand + "\r", "???", "???", "@");
  }
  if (r == kWaitExpected) {
    step = LogonStep::kService;
    ShowStatus(run, kStatusQuenmarke);
    const std::string mask = std::string(12, '@') + sh.Cr;
    r = SendTwice(run, handler, sh.ServiceName + "\r", mask, mask, "???");
  }
  bool refused = false;
  if (r == kWaitExpected) {
    step = LogonStep::kPassword;
    r = SendPassword(run, handler, password, 1, std::string(12, '@'),
                     std::string(10, '@') + sh.Cr, refused);
  }
  if (r != kLogonDone) NoteLogonFailure(run, step, r, refused);
  return r;
}

int16_t TymnetLogon(Run& run, const std::string& password) {
  TraceStepOf(run, TraceStep::kLogon);
  const Handler handler = LogonRetryHandler(run);
  const SharedBlock& sh = run.shared;

  ShowStatus(run, kStatusTymnet);
  AwaitTymnetGreeting(run, handler);
  Send(run, handler, "A");
  int16_t r = Wait(run, ":", kNever2, kPromptWait);
  if (Unanswered(r)) {
    SendTerminalIdentifier(run, 1);
    r = Wait(run, ":", kNever2, kIdentifierRetryWait);
  }

  LogonStep step = LogonStep::kNetwork;
  if (r == kWaitExpected) {
    ShowStatus(run, kStatusTymnet);
    r = SendTwice(run, handler, "\b" + sh.TymnetLoginText, "???", "???", "in:");
  }
  if (r == kWaitExpected) {
    step = LogonStep::kService;
    ShowStatus(run, kStatusQuenmarke);
    r = SendTwice(run, handler, sh.ServiceName + "\r", std::string(7, '@') + sh.Cr,
                  std::string(8, '@') + sh.Cr, "???");
  }
  bool refused = false;
  if (r == kWaitExpected) {
    step = LogonStep::kPassword;
    const std::string mask(8, '@');
    r = SendPassword(run, handler, password, 0, mask, mask, refused);
  }
  if (r != kLogonDone) NoteLogonFailure(run, step, r, refused);
  return r;
}

void SendTerminalIdentifier(Run& run, double seconds) {
  const Handler handler = LogonRetryHandler(run);
  Pause(run.p, seconds);
  Send(run, handler, "A");
  Pause(run.p, seconds - 1);
}

int16_t ManualSession(Run& run, const std::string& mode, const std::string& alt_p,
                      const std::string& alt_q, const std::string& alt_m) {
  Platform& p = run.p;
  const Handler handler = MainErrorHandler(run);
  bool echo = false;
  TraceStepOf(run, !mode.empty() && mode[0] == 'p' ? TraceStep::kDial : TraceStep::kLogon);

  ShowStatus(run, kStatusBox);
  ShowStatus(run, !mode.empty() && mode[0] == 'p' ? kStatusManualDial : kStatusManualLogon);
  SetLineWindow(run, kWindowFresh);

  for (;;) {
    int32_t waiting = 0;
    RunStep(p.errors, handler, [&] { waiting = p.LineWaiting(); });
    if (waiting > 0) {
      std::string text;
      RunStep(p.errors, handler, [&] { text = p.LineRead(); });
      Print(p.screen, text);
    }
    // The keyboard is read on every round, so that a line that never goes
    // quiet cannot keep the user from leaving; only a key ends the session,
    // never text from the line.
    const std::string key = p.ReadKey();
    if (key == alt_p) return kManualGoOn;
    if (key == alt_q) return kManualQuit;
    if (key == alt_m) {
      echo = !echo;
    } else if (key.size() == 1) {
      RunStep(p.errors, handler, [&] { p.LineSend(key); });
      if (echo) Print(p.screen, key);
    }
    // Nobody can press Alt+Q any more (or the run is being stopped, and
    // every key read gives Esc): leaving is the safe answer.
    if (p.KeysEnded()) return kManualQuit;
    if (waiting > 0 || !key.empty()) continue;
    p.Present();
    p.Idle(kSessionIdle, Wake::kOnInput);
  }
}

void EnterPassword(Run& run, std::string& result) {
  Platform& p = run.p;
  Screen& s = p.screen;
  ShowStatus(run, kStatusBox);
  do {
    Color(s, 15, run.shared.BackColor);
    Locate(s, 22, 9);
    Print(s, "Enter your Quenmarke password: ");
    Color(s, 7, run.shared.BackColor);
    EditField(p, 22, 40, 10, "", result, 0, kFieldMasked, -1, kPasswordLength);
    if (result == run.shared.EscKey) return;
    if (p.trace != nullptr) p.trace->AddSecret(result);
  } while (result.size() != static_cast<size_t>(kPasswordLength));
  ShowStatus(run, kStatusBox);
}

}  // namespace qm
